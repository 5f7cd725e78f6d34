#pragma once

#include "base/clock.h"
#include "base/json.h"
#include "net/lan_timings.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace wordlark {

inline constexpr quint16 kDiscoveryPort = 47823;

// The machine's IPv4 and IPv6 interface addresses, loopback and link-local
// left out; empty when the interfaces cannot be listed.
QStringList localAddresses();

// Where announcements go: the limited broadcast, loopback, and the .255 of
// every IPv4 interface address.
QList<QHostAddress> broadcastTargets();

// A network as an address and a prefix length.
using Subnet = QPair<QHostAddress, int>;

// The networks this machine's interfaces are on.
QList<Subnet> localSubnets();

// A game's description, from a host's sealed info answer.
struct GameInfo {
    QString host;
    QString title;
    int players = 0;
    bool code = false;
    int color = 0;

    static std::optional<GameInfo> parse(const Json &map);
    bool operator==(const GameInfo &) const = default;
};

// One game heard on the network.
struct GameAnnouncement {
    QString id;
    int port = 0;
    QHostAddress address;
    std::optional<GameInfo> info;
    bool outdated = false;
    qint64 lastSeenMs = 0;
    std::optional<qint64> lastAskedMs;

    // None for anything that is not a current or an old-style announcement.
    static std::optional<GameAnnouncement> parse(const QByteArray &datagram);
};

// Asks a host for its game's description over a short sealed connection.
// Throws UserError.
QCoro::Task<GameInfo> askGameInfo(QHostAddress address, quint16 port, LanTimings timings = {});

struct AnnouncerSettings {
    // None: broadcastTargets(), computed at start.
    std::optional<QList<QHostAddress>> targets;
    quint16 port = kDiscoveryPort;
    std::chrono::milliseconds interval{1000};
};

// A LAN host's announcement, sent once a second while it hosts.
class Announcer : public QObject {
    Q_OBJECT
public:
    explicit Announcer(AnnouncerSettings settings = {}, QObject *parent = nullptr);

    void start(const QString &gameId, quint16 port);
    void stop();
    const QList<QHostAddress> &targets() const { return m_targets; }

private:
    void announce();

    AnnouncerSettings m_settings;
    QUdpSocket m_socket;
    QTimer m_timer;
    QList<QHostAddress> m_targets;
    QByteArray m_current;
    QByteArray m_legacy;
};

struct BrowserSettings {
    QHostAddress address = QHostAddress::AnyIPv4;
    quint16 port = kDiscoveryPort;
    std::chrono::milliseconds sweep{1000};
    Clock *clock = &systemClock();
    // Announcements count only from loopback and these networks. None:
    // localSubnets(), read at start and at every sweep.
    std::optional<QList<Subnet>> subnets;
    // Hosts being asked for their description at once.
    int maxAsks = 8;
    std::function<QCoro::Task<GameInfo>(QHostAddress, quint16)> ask = [](QHostAddress address, quint16 port) {
        return askGameInfo(address, port);
    };
};

// The join dialog's list of games on the local network.
class GameBrowser : public QObject {
    Q_OBJECT
public:
    explicit GameBrowser(BrowserSettings settings = {}, QObject *parent = nullptr);
    ~GameBrowser() override;

    void start();
    void dispose();

    // The games with a description, by host name.
    QList<GameAnnouncement> games() const;
    const std::optional<QString> &error() const { return m_error; }
    quint16 port() const { return m_socket.localPort(); }
    // Every entry, described or not (outdated ones included).
    const QHash<QString, GameAnnouncement> &entries() const { return m_entries; }

    // Handles one datagram as if it had arrived from `sender`.
    void handleDatagram(const QByteArray &datagram, const QHostAddress &sender);

signals:
    void changed();

private:
    void readDatagrams();
    void sweep();
    void readSubnets();
    bool isNearby(const QHostAddress &sender) const;
    void _ask(const QString &id);
    QCoro::Task<> askAbout(QString id, QHostAddress address, quint16 port);

    BrowserSettings m_settings;
    QUdpSocket m_socket;
    QTimer m_timer;
    QHash<QString, GameAnnouncement> m_entries;
    QSet<QString> m_asking;
    QList<Subnet> m_subnets;
    std::optional<QString> m_error;
    bool m_listening = false;
};

} // namespace wordlark
