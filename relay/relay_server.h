#pragma once

#include "base/clock.h"
#include "relay/rate_limiter.h"
#include "relay/relay_metrics.h"
#include "relay/relay_options.h"
#include "relay/room_hub.h"
#include "relay/web_socket_connection.h"

#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTimer>

#include <memory>

namespace wordlark {

// The relay: accepts connections, answers /healthz and /metrics, hands
// WebSocket connections to the rooms, and closes connections that went quiet.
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

    // Ends every room with `reason`, stops accepting, and emits stopped() when
    // the last connection is gone (or the grace time is over).
    void shutdown(const QString &reason);

    const RelayMetrics &metrics() const { return m_metrics; }
    RelayGauges gauges() const;

signals:
    void stopped();

private:
    void onPendingConnections();
    void adopt(QTcpSocket *socket);
    void onRequest(WebSocketConnection *connection, const HttpRequest &request);
    void sweep();
    void checkStopped();

    RelayOptions m_options;
    const Clock &m_clock;
    RelayMetrics m_metrics;
    RateLimiter m_connectionLimit;
    RoomHub m_hub;
    std::unique_ptr<QTcpServer> m_server;
    QSet<WebSocketConnection *> m_connections;
    QTimer m_sweep;
    QTimer m_stopDeadline;
    QString m_error;
    bool m_tls = false;
    bool m_stopping = false;
    bool m_stopped = false;
};

} // namespace wordlark
