/*
 * Turns the store name fixed at build time into a Store value. The match is exact and
 * case-sensitive, so "Steam" gives direct.
 */
#include "app/store.h"

#include "wordlark/build_settings.h"

namespace wordlark {

Store storeFromName(const QString &name) {
    if (name == QLatin1String("play"))
        return Store::play;
    if (name == QLatin1String("microsoft"))
        return Store::microsoft;
    if (name == QLatin1String("steam"))
        return Store::steam;
    return Store::direct;
}

Store currentStore() {
    return storeFromName(QString::fromUtf8(build::kStoreName));
}

} // namespace wordlark
