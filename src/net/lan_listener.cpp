#include "net/lan_listener.h"

#include "net/session_protocol.h"

#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

namespace wordlark {

namespace {

// A request head longer than this, or one that does not arrive in time, is
// not a request we answer.
constexpr qsizetype kMaxRequestHead = 16 * 1024;
constexpr int kRequestHeadTimeoutMs = 10'000;
// Connections still sending their request head; a newcomer beyond this
// pushes out the oldest, so a flood cannot hold every slot.
constexpr qsizetype kMaxWaitingHeads = 64;

bool inRange(quint32 address, quint32 network, int bits) {
    const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
    return (address & mask) == (network & mask);
}

bool isUpgrade(const QByteArray &head) {
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        if (line.left(colon).trimmed().toLower() == "upgrade" &&
            line.mid(colon + 1).trimmed().toLower().contains("websocket"))
            return true;
    }
    return false;
}

} // namespace

bool isLocalNetwork(const QHostAddress &address) {
    if (address.isNull())
        return false;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        return inRange(v4, 0x7F000000, 8) || inRange(v4, 0xA9FE0000, 16) || inRange(v4, 0x0A000000, 8) ||
               inRange(v4, 0xAC100000, 12) || inRange(v4, 0xC0A80000, 16);
    }
    return address.isLoopback() || address.isLinkLocal();
}

LanListener::LanListener(PingTimings ping, QObject *parent)
    : QObject(parent), m_upgrader(QStringLiteral("WORDLARK"), QWebSocketServer::NonSecureMode), m_ping(ping) {
    m_upgrader.setMaxPendingConnections(64);
    connect(&m_server, &QTcpServer::newConnection, this, &LanListener::onNewConnection);
    connect(&m_upgrader, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *socket = m_upgrader.nextPendingConnection()) {
            socket->setParent(nullptr);
            // A WebSocket does not free the connection it was upgraded from:
            // the connection goes with it.
            if (const QPointer<QTcpSocket> carrier = takeUpgraded(*socket))
                carrier->setParent(socket);
            socket->setMaxAllowedIncomingMessageSize(quint64(kMaxHostText));
            socket->setMaxAllowedIncomingFrameSize(quint64(kMaxHostText));
            (new PingWatch(socket, m_ping))->start();
            emit connected(socket);
        }
    });
}

LanListener::~LanListener() = default;

bool LanListener::listen(const QHostAddress &address, quint16 port) {
    return m_server.listen(address, port);
}

void LanListener::close() {
    m_server.close();
    // Connections still reading their request head belong to the server;
    // upgraded ones belong to whoever took them.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->abort();
}

void LanListener::onNewConnection() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (!isLocal(socket->peerAddress())) {
            answerAndClose(socket, "403 Forbidden", {});
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequestData(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        m_waiting.removeIf([](const QPointer<QTcpSocket> &waiting) { return !waiting; });
        if (m_waiting.size() >= kMaxWaitingHeads)
            m_waiting.takeFirst()->abort();
        m_waiting.append(socket);
        // Handed over sockets outlive the listener, so the timer is the listener's.
        QTimer::singleShot(kRequestHeadTimeoutMs, this, [this, waiting = QPointer<QTcpSocket>(socket)] {
            // Answered or handed over sockets are no longer ours to time out.
            if (waiting && m_waiting.removeOne(waiting))
                waiting->abort();
        });
        onRequestData(socket);
    }
}

void LanListener::onRequestData(QTcpSocket *socket) {
    // Peek, so that an upgrade can read the untouched request.
    const QByteArray head = socket->peek(kMaxRequestHead + 4);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > kMaxRequestHead)
            socket->abort();
        return;
    }
    m_waiting.removeOne(socket);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    if (isUpgrade(head.left(end))) {
        // From here the upgrade, then its WebSocket, reads the socket.
        disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->setParent(nullptr);
        m_upgrading.removeIf([](const QPointer<QTcpSocket> &upgrading) { return !upgrading; });
        m_upgrading.append(socket);
        // Keystrokes are tiny frames that must not wait for the peer's
        // delayed acknowledgement.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_upgrader.handleConnection(socket);
        return;
    }
    answerAndClose(socket, "200 OK", R"({"app":"wordlark","v":3,"code":false})");
}

QPointer<QTcpSocket> LanListener::takeUpgraded(const QWebSocket &socket) {
    for (qsizetype i = 0; i < m_upgrading.size(); ++i) {
        const QPointer<QTcpSocket> &carrier = m_upgrading.at(i);
        if (carrier && carrier->peerPort() == socket.peerPort() &&
            carrier->peerAddress() == socket.peerAddress())
            return m_upgrading.takeAt(i);
    }
    return nullptr;
}

void LanListener::answerAndClose(QTcpSocket *socket, const QByteArray &status, const QByteArray &body) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater, Qt::UniqueConnection);
    QByteArray response = "HTTP/1.1 " + status + "\r\n";
    if (!body.isEmpty())
        response += "Content-Type: application/json\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    socket->readAll();
    socket->write(response);
    socket->disconnectFromHost();
}

} // namespace wordlark

#include "moc_lan_listener.cpp"
