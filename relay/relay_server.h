#pragma once

#include "base/clock.h"
#include "relay/cluster_link.h"
#include "relay/join_guard.h"
#include "relay/process_health.h"
#include "relay/rate_limiter.h"
#include "relay/relay_metrics.h"
#include "relay/relay_options.h"
#include "relay/room_hub.h"
#include "relay/web_socket_connection.h"

#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>

namespace wordlark {

// The relay: accepts connections, answers /healthz and /metrics, serves the
// TV page at /tv, hands WebSocket connections to the rooms, and closes
// connections that went quiet.
class RelayServer : public QObject {
    Q_OBJECT
public:
    explicit RelayServer(RelayOptions options, const Clock &clock = systemClock(), QObject *parent = nullptr);
    ~RelayServer() override;

    // False, with errorString(), when the address or the TLS files fail.
    bool listen();
    QString errorString() const { return m_error; }
    quint16 port() const;
    // "ws://" or "wss://" with the address and port listened on.
    QString url() const;
    // The port of --admin-listen; 0 when /metrics is on the public address.
    quint16 adminPort() const;

    // Stops accepting, ends every room with `reason` (hosts are refused with
    // it, so they do not try to resume here), and emits stopped() when the
    // last connection is gone (or the grace time is over).
    void shutdown(const QString &reason);
    // With other instances: stops accepting and lets every host resume its
    // room elsewhere, then stops as shutdown() does once no room is left
    // here (or the drain limit is over). Alone, the same as shutdown().
    void drain(const QString &reason);
    bool clustered() const { return m_cluster != nullptr; }

    const RelayMetrics &metrics() const { return m_metrics; }
    RelayGauges gauges() const;

signals:
    void stopped();

private:
    bool listenAdmin();
    void onPendingConnections();
    // Counts a new socket against the caps on connections; false, with the
    // socket turned away, when it is over one.
    bool admit(QTcpSocket *socket);
    bool claimAddress(QObject *owner, const QString &client);
    void claimShared(QObject *owner, const QString &client, std::function<void(bool)> done);
    void serve(QTcpSocket *socket);
    void serveOnceClaimed(QTcpSocket *socket, const QString &client);
    void turnAway(QTcpSocket *socket, const QByteArray &answer);
    void respondTooMany(WebSocketConnection *connection);
    WebSocketConnection *adopt(QTcpSocket *socket, QSet<WebSocketConnection *> &into);
    void onRequest(WebSocketConnection *connection, const HttpRequest &request);
    void onAdminRequest(WebSocketConnection *connection, const HttpRequest &request);
    bool answerPlainRequest(WebSocketConnection *connection, const HttpRequest &request, bool withMetrics);
    void join(WebSocketConnection *connection, const QHostAddress &address, const QString &client,
              const QByteArray &code);
    void proceed(WebSocketConnection *connection, const HttpRequest &request, const QHostAddress &address,
                 const QString &client, bool withinRate);
    void sweep();
    void stopAccepting();
    void closeEverything(const QString &reason);
    void checkStopped();

    RelayOptions m_options;
    const Clock &m_clock;
    RelayMetrics m_metrics;
    RateLimiter m_connectionLimit;
    std::unique_ptr<ClusterLink> m_cluster;
    JoinGuard m_joinGuard;
    RoomHub m_hub;
    LoopLagProbe m_lag;
    // Sockets open now, in all and by client; their owners release them when
    // destroyed, so these outlive the servers below.
    int m_openSockets = 0;
    QHash<QString, int> m_socketsByClient;
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<QTcpServer> m_adminServer;
    QSet<WebSocketConnection *> m_connections;
    QSet<WebSocketConnection *> m_adminConnections;
    QTimer m_sweep;
    QTimer m_stopDeadline;
    QTimer m_drainCheck;
    qint64 m_drainUntilMs = 0;
    QString m_drainReason;
    QString m_error;
    bool m_tls = false;
    bool m_draining = false;
    bool m_stopping = false;
    bool m_stopped = false;
};

} // namespace wordlark
