#pragma once

#include "net/ping_watch.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QWebSocketServer>

#include <chrono>

class QTcpSocket;
class QWebSocket;

namespace wordlark {

// Loopback, link-local and the private IPv4 ranges (10/8, 172.16/12,
// 192.168/16); every other address is not on the local network.
bool isLocalNetwork(const QHostAddress &address);

// The host's LAN listener: one TCP port that refuses peers outside the local
// network, answers plain requests with a short JSON description, and upgrades
// WebSocket requests on any path.
class LanListener : public QObject {
    Q_OBJECT
public:
    explicit LanListener(PingTimings ping = {}, QObject *parent = nullptr);
    ~LanListener() override;

    // False with errorString() when the port cannot be opened.
    bool listen(const QHostAddress &address, quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    // Stops listening and drops every connection it still owns.
    void close();

    // Decides which peers count as local; tests use it to play a remote peer.
    std::function<bool(const QHostAddress &)> isLocal = isLocalNetwork;

signals:
    // An upgraded connection; the receiver takes ownership.
    void connected(QWebSocket *socket);

private:
    void onNewConnection();
    void onRequestData(QTcpSocket *socket);
    void answerAndClose(QTcpSocket *socket, const QByteArray &status, const QByteArray &body);
    // The connection an upgraded WebSocket runs on, no longer tracked.
    QPointer<QTcpSocket> takeUpgraded(const QWebSocket &socket);

    QTcpServer m_server;
    QWebSocketServer m_upgrader;
    // Connections still sending their request head, oldest first.
    QList<QPointer<QTcpSocket>> m_waiting;
    // Connections handed to the upgrader, until their WebSocket comes out.
    QList<QPointer<QTcpSocket>> m_upgrading;
    PingTimings m_ping;
};

} // namespace wordlark
