/*
 * Turns environment variables into settings for the hosting and the joining side. Both sides get
 * the discovery port from one helper, so a single variable moves them together. The variables are
 * read anew on each call.
 */
#include "net/lan_overrides.h"

#include <QtGlobal>

namespace wordlark {

namespace {

QString variable(const char *name) {
    return qEnvironmentVariable(name).trimmed();
}

std::optional<quint16> discoveryPort() {
    bool ok = false;
    const uint port = variable("WORDLARK_LAN_DISCOVERY_PORT").toUInt(&ok);
    // A larger number would wrap in the quint16 cast: 70000 would become 4464.
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

// Entries that do not parse are dropped singly; with none left the result is nullopt, not an empty
// list.
std::optional<QList<QHostAddress>> announceTargets() {
    QList<QHostAddress> targets;
    for (const QString &part : variable("WORDLARK_LAN_ANNOUNCE_TO").split(u',', Qt::SkipEmptyParts)) {
        const QHostAddress address(part.trimmed());
        if (!address.isNull())
            targets.append(address);
    }
    if (targets.isEmpty())
        return std::nullopt;
    return targets;
}

} // namespace

HostEnvironment hostEnvironmentFromOverrides() {
    HostEnvironment environment;
    environment.announcer.targets = announceTargets();
    if (const std::optional<quint16> port = discoveryPort())
        environment.announcer.port = *port;
    if (const QHostAddress listen(variable("WORDLARK_LAN_LISTEN")); !listen.isNull())
        environment.listenAddress = listen;
    return environment;
}

BrowserSettings browserSettingsFromOverrides() {
    BrowserSettings settings;
    if (const std::optional<quint16> port = discoveryPort())
        settings.port = *port;
    return settings;
}

} // namespace wordlark
