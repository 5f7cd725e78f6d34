#include "net/web_socket_wire.h"

#include "net/session_protocol.h"

#include <QMetaMethod>
#include <QPointer>

#include <qcoro/qcorowebsocket.h>

namespace wordlark {

namespace {

// Above the longest text a joiner reads, so the session itself decides about
// an oversized one (UTF-8 takes up to three bytes per character).
constexpr quint64 kMaxIncomingBytes = quint64(kMaxJoinerText) * 3 + 1024;

} // namespace

WebSocketWire::WebSocketWire(PingTimings ping, QObject *parent)
    : Wire(parent), m_pingWatch(new PingWatch(&m_socket, ping)) {
    m_socket.setMaxAllowedIncomingMessageSize(kMaxIncomingBytes);
    m_socket.setMaxAllowedIncomingFrameSize(kMaxIncomingBytes);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &WebSocketWire::onText);
    connect(&m_socket, &QWebSocket::disconnected, this, &WebSocketWire::onDisconnected);
    connect(&m_socket, &QWebSocket::connected, m_pingWatch, &PingWatch::start);
}

WebSocketWire::~WebSocketWire() {
    m_socket.disconnect(this);
    m_socket.abort();
}

void WebSocketWire::add(const QString &text) {
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.sendTextMessage(text);
}

void WebSocketWire::close() {
    m_socket.close();
}

void WebSocketWire::connectNotify(const QMetaMethod &signal) {
    if (signal == QMetaMethod::fromSignal(&Wire::received)) {
        m_listened = true;
        scheduleFlush();
    }
}

void WebSocketWire::onText(const QString &text) {
    m_inbox.append(text);
    scheduleFlush();
}

void WebSocketWire::onDisconnected() {
    if (std::exchange(m_ended, true))
        return;
    m_inbox.append(std::nullopt);
    scheduleFlush();
}

void WebSocketWire::scheduleFlush() {
    if (!m_listened || m_flushScheduled || m_inbox.isEmpty())
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, &WebSocketWire::flush, Qt::QueuedConnection);
}

void WebSocketWire::flush() {
    m_flushScheduled = false;
    // A listener may drop the wire while it is being told something.
    QPointer<WebSocketWire> alive(this);
    while (alive && !m_inbox.isEmpty()) {
        const std::optional<QString> next = m_inbox.takeFirst();
        if (next) {
            emit received(*next);
        } else if (!std::exchange(m_finished, true)) {
            emit finished();
        }
    }
}

QCoro::Task<std::shared_ptr<Wire>> connectWebSocketWire(QUrl url, std::chrono::milliseconds timeout,
                                                        PingTimings ping) {
    auto wire = std::make_shared<WebSocketWire>(ping);
    // Once open, the wire is handed over even if the server has already said
    // its piece and closed: a refusal is kept for the listener.
    if (!co_await qCoro(wire->socket()).open(url, timeout))
        co_return std::shared_ptr<Wire>();
    co_return std::shared_ptr<Wire>(std::move(wire));
}

WireConnector webSocketConnector(PingTimings ping) {
    return [ping](QUrl url, std::chrono::milliseconds timeout) {
        return connectWebSocketWire(std::move(url), timeout, ping);
    };
}

} // namespace wordlark

#include "moc_web_socket_wire.cpp"
