// A stand-in for the Steam client library with the same entry points; its
// behaviour is set through environment variables read at initialisation.
#include <cstdlib>
#include <cstring>

namespace {
int g_callbacks = 0;
int g_shutdowns = 0;
int g_friends = 0;
} // namespace

extern "C" {

__attribute__((visibility("default"))) int SteamAPI_InitFlat(char *errorMessage) {
    for (int i = 0; i < 1024; ++i) {
        if (errorMessage[i] != 0)
            return 99; // the buffer must arrive zero-filled
    }
    const char *result = std::getenv("FAKE_STEAM_INIT_RESULT");
    if (result && std::strcmp(result, "0") != 0) {
        std::strcpy(errorMessage, "Steam is not running");
        return std::atoi(result);
    }
    return 0;
}

__attribute__((visibility("default"))) void SteamAPI_RunCallbacks() {
    ++g_callbacks;
}
__attribute__((visibility("default"))) void SteamAPI_Shutdown() {
    ++g_shutdowns;
}

__attribute__((visibility("default"))) void *SteamAPI_SteamFriends_v018() {
    return std::getenv("FAKE_STEAM_NO_FRIENDS") ? nullptr : &g_friends;
}

__attribute__((visibility("default"))) const char *SteamAPI_ISteamFriends_GetPersonaName(void *friends) {
    return friends == &g_friends ? std::getenv("FAKE_STEAM_PERSONA") : nullptr;
}

__attribute__((visibility("default"))) int fake_steam_callbacks() {
    return g_callbacks;
}
__attribute__((visibility("default"))) int fake_steam_shutdowns() {
    return g_shutdowns;
}
}
