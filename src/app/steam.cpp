/*
 * Connects to the Steam client library at run time and runs its callbacks from a timer. start()
 * loads the library, resolves the functions it cannot do without and initialises Steam, and only
 * then stores the library and the timer. The timer's existence is what marks the link as running.
 * stop() undoes this and is also called by the destructor.
 */
#include "app/steam.h"

#include "base/paths.h"

#include <QCoreApplication>
#include <QDir>

#include <vector>

namespace wordlark {

namespace {

using InitFlat = int (*)(char *errorMessage);
using RunCallbacks = void (*)();
using Shutdown = void (*)();
using SteamFriends = void *(*)();
using GetPersonaName = const char *(*)(void *friends);

constexpr int kErrorBufferSize = 1024;
constexpr int kCallbackIntervalMs = 100;

} // namespace

Steam::Steam(Store store, QString libraryPath, QObject *parent)
    : QObject(parent), m_store(store), m_libraryPath(std::move(libraryPath)) {}

Steam::~Steam() {
    stop();
}

QString Steam::defaultLibraryPath() {
#if defined(Q_OS_WIN)
    const QString name = QStringLiteral("steam_api64.dll");
#elif defined(Q_OS_MACOS)
    const QString name = QStringLiteral("libsteam_api.dylib");
#else
    const QString name = QStringLiteral("libsteam_api.so");
#endif
    return joinPath(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()), name);
}

void Steam::start() {
    if (m_store != Store::steam || m_callbacks)
        return;
    // Held locally until initialisation succeeds, so each early return leaves the object in its
    // stopped state.
    auto library = std::make_unique<QLibrary>(m_libraryPath);
    if (!library->load())
        return;
    const auto init = reinterpret_cast<InitFlat>(library->resolve("SteamAPI_InitFlat"));
    const auto runCallbacks = reinterpret_cast<RunCallbacks>(library->resolve("SteamAPI_RunCallbacks"));
    if (!init || !runCallbacks)
        return;

    std::vector<char> errorMessage(kErrorBufferSize, 0);
    // Zero is Steam's success result; on failure the call writes its message into the buffer.
    if (init(errorMessage.data()) != 0)
        return;
    errorMessage.clear();

    m_library = std::move(library);
    m_callbacks = std::make_unique<QTimer>();
    m_callbacks->setInterval(kCallbackIntervalMs);
    connect(m_callbacks.get(), &QTimer::timeout, this, [runCallbacks] { runCallbacks(); });
    m_callbacks->start();

    const auto friendsOf = reinterpret_cast<SteamFriends>(m_library->resolve("SteamAPI_SteamFriends_v018"));
    const auto personaOf =
        reinterpret_cast<GetPersonaName>(m_library->resolve("SteamAPI_ISteamFriends_GetPersonaName"));
    // From here on nothing is essential: if a function or the name is missing, the link keeps
    // running without a persona name.
    void *friends = friendsOf ? friendsOf() : nullptr;
    if (friends && personaOf) {
        if (const char *name = personaOf(friends))
            m_personaName = QString::fromUtf8(name);
    }
}

void Steam::stop() {
    if (!m_callbacks)
        return;
    // The timer goes first, so that no callback runs after the shutdown call. The persona name
    // stays available.
    m_callbacks->stop();
    m_callbacks.reset();
    if (const auto shutdown = reinterpret_cast<Shutdown>(m_library->resolve("SteamAPI_Shutdown")))
        shutdown();
}

} // namespace wordlark

#include "moc_steam.cpp"
