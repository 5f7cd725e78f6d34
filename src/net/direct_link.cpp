#include "net/direct_link.h"

#include <QTimer>

namespace wordlark {

namespace {

constexpr int kLingerMs = 5000;

// Dotted text for IPv4 peers, also when they arrive as IPv4-mapped IPv6.
QString addressText(const QHostAddress &address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

DirectLink::DirectLink(QWebSocket *socket)
    : m_socket(socket), m_peerAddress(addressText(socket->peerAddress())) {}

DirectLink::~DirectLink() {
    if (!m_socket)
        return;
    // Whatever was sent last (an end, a refusal) still goes out: the socket
    // closes in its own time and then deletes itself.
    QWebSocket *socket = m_socket;
    socket->disconnect();
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kLingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
    else
        socket->close();
}

void DirectLink::send(const QString &text) {
    if (m_socket && channel)
        m_socket->sendBinaryMessage(channel->seal(text));
}

void DirectLink::sendPlain(const QString &text) {
    if (m_socket)
        m_socket->sendTextMessage(text);
}

void DirectLink::close() {
    if (m_socket)
        m_socket->close();
}

void DirectLink::abort() {
    if (m_socket)
        m_socket->abort();
}

} // namespace wordlark
