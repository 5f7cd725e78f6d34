#pragma once

#include "base/clock.h"
#include "relay/rate_limiter.h"
#include "relay/relay_metrics.h"
#include "relay/relay_options.h"
#include "relay/web_socket_connection.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace wordlark {

// The rooms of the relay: one host and its joiners each, and the envelopes
// that carry session messages between them.
class RoomHub : public QObject {
    Q_OBJECT
public:
    // Oldest and newest session protocol version the relay carries.
    static constexpr int kMinVersion = 2;
    static constexpr int kMaxVersion = 3;

    RoomHub(const RelayOptions &options, const Clock &clock, RelayMetrics &metrics,
            QObject *parent = nullptr);
    ~RoomHub() override;

    // An accepted connection to "/host?v=…[&resume=CODE.TOKEN]".
    void addHost(WebSocketConnection *connection, const QString &client, const QByteArray &query);
    // An accepted connection to "/join/CODE"; false when no room has the code.
    bool addJoiner(WebSocketConnection *connection, const QString &client, const QByteArray &code);
    // Ends every room; joiners get {"t":"end","reason": reason}, hosts
    // {"t":"refused","reason": reason}, which tells them not to resume.
    void endAll(const QString &reason);
    // Tells an accepted connection why it is turned away, and closes it.
    void refuse(WebSocketConnection *connection, const QByteArray &label, const QString &reason);

    RelayGauges gauges() const;

private:
    struct Joiner;
    struct Room;

    void openRoom(WebSocketConnection *connection, const QString &client);
    void resumeRoom(WebSocketConnection *connection, const QString &resume);
    void attachHost(Room &room, WebSocketConnection *connection);
    void onHostText(WebSocketConnection *connection, const QByteArray &text);
    void onHostGone(WebSocketConnection *connection);
    void onJoinerText(WebSocketConnection *connection, const QByteArray &text);
    void dropJoiner(Joiner &joiner, quint16 closeCode, const QByteArray &closeReason);
    void endRoom(Room &room, const QByteArray *data, quint16 closeCode);
    void toHost(Room &room, const QByteArray &message);
    void toJoiners(Room &room, const QByteArray &message);
    void retire(std::variant<std::unique_ptr<Joiner>, std::shared_ptr<Room>> item);

    const RelayOptions &m_options;
    const Clock &m_clock;
    RelayMetrics &m_metrics;
    RateLimiter m_roomLimit;
    QHash<QString, std::shared_ptr<Room>> m_rooms;
    QHash<WebSocketConnection *, Room *> m_hosts;
    QHash<WebSocketConnection *, Joiner *> m_joiners;
    // Open rooms by the client that opened them.
    QHash<QString, int> m_roomsByClient;
    quint64 m_nextCid = 0;
    std::vector<std::variant<std::unique_ptr<Joiner>, std::shared_ptr<Room>>> m_retired;
};

} // namespace wordlark
