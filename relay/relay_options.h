#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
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

    qint64 hostMessageBytes = 2 * 1024 * 1024;
    qint64 joinerMessageBytes = 64 * 1024;
    int joinersPerRoom = 24;
    int connectionsPerMinute = 60; // per client address
    int roomsPerMinute = 10;       // per client address
    // Beyond these rates a connection's reading pauses until it slows down.
    double hostFramesPerSecond = 2000;
    double joinerFramesPerSecond = 100;
    // Unread output beyond this drops a connection.
    qint64 maxBacklogBytes = 8 * 1024 * 1024;

    std::chrono::milliseconds pingInterval{20'000};
    // Connections that answered none of this many pings in a row are closed.
    int missedPings = 2;
    std::chrono::milliseconds hostAway{50'000};
    std::chrono::milliseconds admitWait{15'000};
    // For the request head (and the TLS handshake before it).
    std::chrono::milliseconds headTimeout{10'000};
    std::chrono::milliseconds closeGrace{2'000};
};

// --help was asked for.
struct RelayHelp {
    QString text;
};

// The options from a command line (program name first), the help text, or the
// text of what is wrong with the line.
std::variant<RelayOptions, RelayHelp, QString> parseRelayOptions(const QStringList &arguments);

} // namespace wordlark
