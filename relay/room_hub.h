#pragma once

#include "base/clock.h"
#include "relay/cluster_link.h"
#include "relay/rate_limiter.h"
#include "relay/relay_metrics.h"
#include "relay/relay_options.h"
#include "relay/web_socket_connection.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace wordlark {

// The rooms of the relay: one host and its joiners each, and the envelopes
// that carry session messages between them. With a cluster link, a room's
// joiners may be connected to other instances, and a host may resume its
// room on any instance.
class RoomHub : public QObject {
    Q_OBJECT
public:
    // Oldest and newest session protocol version the relay carries.
    static constexpr int kMinVersion = 2;
    static constexpr int kMaxVersion = 3;

    RoomHub(const RelayOptions &options, const Clock &clock, RelayMetrics &metrics,
            ClusterLink *cluster = nullptr, QObject *parent = nullptr);
    ~RoomHub() override;

    // An accepted connection to "/host?v=…[&resume=CODE.TOKEN]".
    void addHost(WebSocketConnection *connection, const QString &client, const QByteArray &query);
    // An accepted connection to "/join/CODE"; `unknown` runs when no room
    // has the code.
    void addJoiner(WebSocketConnection *connection, const QString &client, const QByteArray &code,
                   const std::function<void()> &unknown);
    // Ends every room; joiners get {"t":"end","reason": reason}, hosts
    // {"t":"refused","reason": reason}, which tells them not to resume.
    void endAll(const QString &reason);
    // Closes every host's connection so that it resumes its room on another
    // instance; the joiners stay.
    void releaseHosts();
    // Drops every joiner connected here.
    void dropAllJoiners();
    // Rooms whose host belongs here (connected or expected back).
    int ownedRooms() const { return int(m_rooms.size()) - m_roomsElsewhere; }
    // Tells an accepted connection why it is turned away, and closes it.
    void refuse(WebSocketConnection *connection, const QByteArray &label, const QString &reason);

    RelayGauges gauges() const;

private:
    struct Joiner;
    struct Room;

    void openRoom(WebSocketConnection *connection, const QString &client);
    void reserveRoom(QPointer<WebSocketConnection> connection, const QString &client, int attempt);
    Room &createRoom(const QString &code, const QByteArray &token, const QString &client);
    void sendRoom(Room &room, WebSocketConnection *connection);
    void resumeRoom(WebSocketConnection *connection, const QString &resume);
    void resumeHere(Room &room, WebSocketConnection *connection);
    void takeOverRoom(QPointer<WebSocketConnection> connection, const QString &code, const QByteArray &token);
    void adoptRoom(WebSocketConnection *connection, const QString &code, const QByteArray &token,
                   const DirectoryRoom &seen, const ClusterLink::Members &members);
    void attachHost(Room &room, WebSocketConnection *connection);
    void findElsewhere(QPointer<WebSocketConnection> connection, const QString &client, const QString &code,
                       const std::function<void()> &unknown);
    void admitJoiner(Room &room, WebSocketConnection *connection, const QString &client);
    void onHostText(WebSocketConnection *connection, const QByteArray &text);
    void onHostGone(WebSocketConnection *connection);
    void onJoinerText(WebSocketConnection *connection, const QByteArray &text);
    void onClusterMessage(const ClusterMessage &message);
    void onOwnerMessage(Room &room, const ClusterMessage &message);
    void onMoved(Room &room, const QByteArray &owner, MoveNotice notice);
    void dropJoiner(Joiner &joiner, quint16 closeCode, const QByteArray &closeReason);
    void endRoom(Room &room, const QByteArray *data, quint16 closeCode);
    void sendToJoiner(Room &room, const QByteArray &cid, const QByteArray &data);
    void toHost(Room &room, const QByteArray &message);
    void toJoiners(Room &room, const QByteArray &message);
    void toElsewhere(Room &room, ClusterMessage message);
    void hostAwayElsewhere(Room &room);
    void heartbeat();
    void onInstancesGone(const QSet<QByteArray> &gone);
    QByteArray newCid();
    void retire(std::variant<std::unique_ptr<Joiner>, std::shared_ptr<Room>> item);

    const RelayOptions &m_options;
    const Clock &m_clock;
    RelayMetrics &m_metrics;
    ClusterLink *m_cluster;
    RateLimiter m_roomLimit;
    // Rooms owned here, and rooms owned elsewhere that have joiners here.
    QHash<QString, std::shared_ptr<Room>> m_rooms;
    int m_roomsElsewhere = 0;
    QHash<WebSocketConnection *, Room *> m_hosts;
    QHash<WebSocketConnection *, Joiner *> m_joiners;
    // Open rooms by the client that opened them.
    QHash<QString, int> m_roomsByClient;
    quint64 m_nextCid = 0;
    QTimer m_heartbeat;
    std::vector<std::variant<std::unique_ptr<Joiner>, std::shared_ptr<Room>>> m_retired;
};

} // namespace wordlark
