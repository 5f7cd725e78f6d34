/*
 * Relays bytes between each accepted client and a connection of its own to the target port on
 * loopback. onConnection pairs the two sockets and wires their signals, so the data moves only
 * while the thread's event loop runs. m_pairs lets cutAll and stallAll reach the sockets later.
 */
#include "testsupport/tcp_proxy.h"

namespace wordlark::test {

TcpProxy::TcpProxy(quint16 targetPort, QObject *parent) : QObject(parent), m_targetPort(targetPort) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpProxy::onConnection);
}

bool TcpProxy::listen() {
    return m_server.listen(QHostAddress::LocalHost);
}

// The list is emptied first, so the loop works on its own copy whatever slots abort() sets off.
// Sockets closed earlier have been deleted by then and show up as null.
void TcpProxy::cutAll() {
    const QList<Pair> pairs = std::exchange(m_pairs, {});
    for (const Pair &pair : pairs) {
        if (pair.client)
            pair.client->abort();
        if (pair.upstream)
            pair.upstream->abort();
    }
}

// Each flag is shared with the pump lambda of its pair, so setting it here takes effect there.
void TcpProxy::stallAll() {
    for (const Pair &pair : std::as_const(m_pairs))
        *pair.stalled = true;
}

void TcpProxy::onConnection() {
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        client->setParent(this);
        // A refused connection is not counted in m_accepted and never reaches the target port.
        if (m_refusing) {
            client->abort();
            client->deleteLater();
            continue;
        }
        ++m_accepted;
        auto *upstream = new QTcpSocket(this);
        const Pair pair{client, upstream};
        m_pairs.append(pair);
        // What the client sends before the upstream connection is up waits in its socket.
        const auto pump = [stalled = pair.stalled](QTcpSocket *from, QTcpSocket *to) {
            if (!*stalled && to->state() == QAbstractSocket::ConnectedState)
                to->write(from->readAll());
        };
        // The other socket is the context object: once it is destroyed the lambda, which holds raw
        // pointers, no longer runs.
        connect(client, &QTcpSocket::readyRead, upstream, [=] { pump(client, upstream); });
        connect(upstream, &QTcpSocket::readyRead, client, [=] { pump(upstream, client); });
        // Forwards what the client sent early; without it those bytes would wait for the client's
        // next readyRead.
        connect(upstream, &QTcpSocket::connected, client, [=] { pump(client, upstream); });
        // Either side ending closes both. Deletion is deferred because this runs inside a signal
        // of one of the sockets.
        const auto closeBoth = [client, upstream] {
            client->disconnectFromHost();
            upstream->disconnectFromHost();
            client->deleteLater();
            upstream->deleteLater();
        };
        connect(client, &QTcpSocket::disconnected, this, closeBoth);
        connect(upstream, &QTcpSocket::disconnected, this, closeBoth);
        // An upstream that never connected emits no disconnected signal, so a refused target is
        // noticed here.
        connect(upstream, &QTcpSocket::errorOccurred, this, closeBoth);
        upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
    }
}

} // namespace wordlark::test

#include "moc_tcp_proxy.cpp"
