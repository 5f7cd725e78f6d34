#pragma once

#include "base/clock.h"
#include "net/lan_discovery.h"
#include "net/lan_timings.h"
#include "net/link.h"
#include "net/recent_events.h"
#include "net/session.h"
#include "net/web_socket_wire.h"
#include "net/wire.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class QWebSocket;

namespace wordlark {

class Announcer;
class DirectLink;
class LanListener;
class OneShot;
class RelayLink;

// How a host runs, fixed at creation: Local Wi-Fi (lan), Global (global) or
// TV only (neither).
struct HostMode {
    bool global = false;
    bool lan = true;
    bool codeRequired = false;
};

// What a host reaches for outside itself; tests replace all of it.
struct HostEnvironment {
    Clock *clock = &systemClock();
    // Connecting to the relay, and then waiting for its room.
    std::chrono::milliseconds waitLimit{10'000};
    // The relay wire stays open this long after the game's end was sent.
    std::chrono::milliseconds relayCloseDelay{3'000};
    // Opens the host's relay wire; unset, the relay counts as unreachable.
    WireConnector connectWire = webSocketConnector();
    // Resuming a dropped relay connection: attempts within this window, the
    // pause before the first, doubling up to the longest.
    std::chrono::milliseconds resumeWindow{50'000};
    std::chrono::milliseconds firstResumeDelay{1'000};
    std::chrono::milliseconds longestResumeDelay{8'000};
    // Waits between resume attempts; tests move their clock instead.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds delay) {
        return QCoro::sleepFor(delay);
    };

    // LAN hosting: where the listener listens, its pings, and the announcer.
    QHostAddress listenAddress = QHostAddress::AnyIPv4;
    quint16 listenPort = 0;
    LanTimings lan;
    AnnouncerSettings announcer;
};

// The host of a shared game: admits and refuses joiners, relays edits and
// cursors between them, and ends the game for everyone.
class HostSession : public Session {
    Q_OBJECT
public:
    HostSession(QString name, int color, QByteArray puzBytes, QString title, HostMode mode = {},
                HostEnvironment environment = {}, QObject *parent = nullptr);
    ~HostSession() override;

    // Global: connect to the relay; Local Wi-Fi: start LAN hosting; TV only:
    // nothing until castCode().
    QCoro::Task<> start();

    void renameSelf(const QString &name, int color);
    void setAssists(bool assists, bool autocheck);
    // Ignored in a global game; players already admitted stay.
    void setCodeRequired(bool value);
    void removePlayer(const QString &id);
    // The room code screens join with, connecting to the relay when needed.
    // Throws UserError with the relay's failure.
    QCoro::Task<QString> castCode();
    // Ends the game for everyone.
    void close();

    bool global() const { return m_mode.global; }
    bool lan() const { return m_mode.lan; }
    bool codeRequired() const { return m_mode.codeRequired; }
    const QString &code() const { return m_code; }
    const QString &gameId() const { return m_gameId; }
    const QString &title() const { return m_title; }
    const std::optional<QString> &startError() const { return m_startError; }
    const std::optional<QString> &roomCode() const { return m_roomCode; }
    const std::optional<QString> &resumeToken() const { return m_resumeToken; }
    bool reconnecting() const { return m_reconnecting; }
    bool closed() const { return m_closed; }
    int spectatorCount() const { return int(m_spectators.size()); }
    bool hasLink(const QString &id) const { return m_links.contains(id); }
    // The LAN listener's port; 0 when there is none.
    quint16 port() const;
    // This machine's LAN addresses, known once LAN hosting started.
    const QStringList &localAddresses() const { return m_localAddresses; }

protected:
    void _sendEdit(const CellEdit &edit) override;
    void _announceCursor(int cursor, bool across) override;

private:
    // Wrong codes a peer may make within a minute.
    static constexpr int kBadCodeLimit = 5;
    static constexpr qint64 kBadCodeWindowMs = 60'000;
    // Info requests a peer may make within ten seconds; a browser asks every five.
    static constexpr int kInfoRequestLimit = 10;
    static constexpr qint64 kInfoRequestWindowMs = 10'000;
    // LAN connections that have not joined yet; a newcomer beyond this
    // pushes one out.
    static constexpr int kMaxUnjoinedLinks = 32;

    // Links.
    void _onLinkMessage(std::shared_ptr<Link> link, const QString &text);
    std::optional<QString> _onHello(const std::shared_ptr<Link> &link, const Json &hello);
    std::optional<QString> _refuse(Link &link, const QString &reason);
    std::optional<QString> _addSpectator(const std::shared_ptr<Link> &link);
    void _admitOnRelay(Link &link);
    QString _welcome(const QString &id, bool spectator) const;
    // The game's "fill", "marks" and "pencil", added to a welcome or a sync.
    void _addGameState(Json &message) const;
    void _broadcast(const Json &message, const std::optional<QString> &except = std::nullopt);
    void _broadcastPlayers(const std::optional<QString> &except = std::nullopt);
    void _onLinkClosed(const std::shared_ptr<Link> &link);
    qsizetype _recentBadCodes(const QString &peer);
    void _recordBadCode(const QString &peer);
    Json _playersJson() const;

    // LAN.
    void _startLocal();
    void _onDirectConnected(QWebSocket *socket);
    void _onDirectData(const std::shared_ptr<DirectLink> &link, const QByteArray &data, bool binary);
    void _onKeyOffer(const std::shared_ptr<DirectLink> &link, const QByteArray &frame, bool binary);
    void _onInfo(const std::shared_ptr<DirectLink> &link, const QString &text);
    void _onDirectClosed(const std::shared_ptr<DirectLink> &link);
    // Drops a direct link at once, without a closing handshake.
    void _dropDirect(const std::shared_ptr<DirectLink> &link);
    void _makeRoomForNewcomer();

    // Relay.
    QCoro::Task<> _startGlobal();
    QCoro::Task<std::optional<QString>> _connectRelay();
    // _connectRelay, shared with every caller that comes while it runs.
    QCoro::Task<std::optional<QString>> _sharedConnect();
    void _listenRelay(const std::shared_ptr<Wire> &wire, std::shared_ptr<OneShot> roomWaiter,
                      std::function<void(const QString &)> onRefused);
    void _onRelayMessage(const std::shared_ptr<Wire> &wire, OneShot &roomWaiter,
                         const std::function<void(const QString &)> &onRefused, const QString &text);
    void _relayFinished(Wire *wire, OneShot &roomWaiter);
    void _relayLost();
    QCoro::Task<> _reconnect();
    void _resumed(const std::shared_ptr<Wire> &wire, const Json &room);

    HostMode m_mode;
    HostEnvironment m_env;
    QByteArray m_puzBytes;
    QByteArray m_puzBase64;
    QString m_title;
    QString m_code;
    QString m_gameId;
    std::optional<QString> m_startError;
    bool m_closed = false;

    std::map<QString, std::shared_ptr<Link>> m_links;
    QSet<QString> m_spectators;
    RecentEvents m_badCodes{kBadCodeWindowMs};
    RecentEvents m_infoRequests{kInfoRequestWindowMs};
    QSet<QString> m_removed;

    std::unique_ptr<LanListener> m_listener;
    std::unique_ptr<Announcer> m_announcer;
    std::set<std::shared_ptr<DirectLink>> m_directLinks;
    quint64 m_nextArrival = 0;
    QStringList m_localAddresses;

    std::shared_ptr<Wire> m_relayWire;
    std::optional<QString> m_roomCode;
    std::optional<QString> m_resumeToken;
    // The relay refused the open room on this wire (it is shutting down):
    // when the wire ends there is nothing to resume.
    struct RelayFarewell {
        const Wire *wire;
        QString reason;
    };
    std::optional<RelayFarewell> m_relayFarewell;
    bool m_reconnecting = false;
    std::map<QString, std::shared_ptr<RelayLink>> m_relayLinks;
    std::shared_ptr<OneShot> m_pendingConnect;
    // Settled when the latest resume attempt ends.
    std::shared_ptr<OneShot> m_resuming;
};

} // namespace wordlark
