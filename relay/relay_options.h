#pragma once

#include "relay/room_codes.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

namespace wordlark {

// Everything an operator can set on the command line. The defaults suit one
// relay serving many small games.
struct RelayOptions {
    QHostAddress listenAddress = QHostAddress::LocalHost;
    quint16 listenPort = 8790;
    // TLS when both are set; plain ws:// is meant for a TLS-terminating proxy.
    QString certificateFile;
    QString keyFile;
    // Connections from these addresses name the client in X-Forwarded-For.
    QList<QHostAddress> trustedProxies;
    // Where /metrics is served instead of the public address, when set.
    std::optional<QHostAddress> adminAddress;
    quint16 adminPort = 0;
    // Several instances share rooms through this Redis server when set.
    QString redisUrl;

    qint64 hostMessageBytes = 2 * 1024 * 1024;
    qint64 joinerMessageBytes = 64 * 1024;
    int joinersPerRoom = 24;
    int connectionsPerMinute = 60; // per client address
    int roomsPerMinute = 10;       // per client address
    // Open at once. A client address is an IPv4 address or an IPv6 /64.
    int maxConnections = 10'000;
    int connectionsPerAddress = 100;
    int maxRooms = 5'000;
    int roomsPerAddress = 20;
    // Joins naming no open room, per minute, beyond which the joins of that
    // address, IPv6 /64 or /48 are let through one per wrongCodeSpacing.
    int wrongCodesPerAddress = 10;
    int wrongCodesPer64 = 20;
    int wrongCodesPer48 = 60;
    std::chrono::milliseconds wrongCodeSpacing{1'000};
    // Beyond these rates a connection's reading pauses until it slows down.
    double hostFramesPerSecond = 2000;
    double joinerFramesPerSecond = 100;
    // Unsent output beyond this drops a connection: room for the largest host
    // message and what follows it while it is on its way.
    qint64 maxBacklogBytes = 2 * 1024 * 1024 + 512 * 1024;

    std::chrono::milliseconds pingInterval{20'000};
    // Connections that answered none of this many pings in a row are closed.
    int missedPings = 2;
    std::chrono::milliseconds hostAway{50'000};
    std::chrono::milliseconds admitWait{15'000};
    // For the TLS handshake, the request head and the upgrade.
    std::chrono::milliseconds headTimeout{10'000};
    std::chrono::milliseconds closeGrace{2'000};
    // With Redis: how often an instance says it is alive (three missed
    // beats count as gone), and how long a drain waits for its hosts to
    // resume elsewhere.
    std::chrono::milliseconds clusterHeartbeat{1'000};
    std::chrono::milliseconds drainLimit{60'000};
    // Where room codes come from; tests draw from a few to make codes meet.
    std::function<QString()> newRoomCode = wordlark::newRoomCode;
};

// --help was asked for.
struct RelayHelp {
    QString text;
};

// The options from a command line (program name first), the help text, or the
// text of what is wrong with the line.
std::variant<RelayOptions, RelayHelp, QString> parseRelayOptions(const QStringList &arguments);

} // namespace wordlark
