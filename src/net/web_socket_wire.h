#pragma once

#include "net/ping_watch.h"
#include "net/wire.h"

#include <QList>
#include <QWebSocket>

#include <chrono>
#include <memory>
#include <optional>

namespace wordlark {

// A Wire on a WebSocket client connection. Texts and the end are handed on in
// arrival order once someone listens, so a frame that comes with the
// handshake is not lost while the caller is still wiring itself up. A
// connection that stops answering pings ends like a closed one.
class WebSocketWire final : public Wire {
    Q_OBJECT
public:
    explicit WebSocketWire(PingTimings ping = {}, QObject *parent = nullptr);
    ~WebSocketWire() override;

    void add(const QString &text) override;
    void close() override;

    QWebSocket &socket() { return m_socket; }

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    void onText(const QString &text);
    void onDisconnected();
    void scheduleFlush();
    void flush();

    QWebSocket m_socket;
    PingWatch *m_pingWatch;
    // Texts not handed on yet; none marks the end.
    QList<std::optional<QString>> m_inbox;
    bool m_listened = false;
    bool m_flushScheduled = false;
    bool m_ended = false;
    bool m_finished = false;
};

// Opens a WebSocket wire to `url`, pinged as `ping` says; null when it is not
// open within `timeout`.
QCoro::Task<std::shared_ptr<Wire>> connectWebSocketWire(QUrl url, std::chrono::milliseconds timeout,
                                                        PingTimings ping = {});

// Opens WebSocket wires pinged as `ping` says.
WireConnector webSocketConnector(PingTimings ping = {});

} // namespace wordlark
