#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace wordlark::test {

// A TCP proxy on 127.0.0.1 in front of a local port, for faults a test injects:
// it can cut every connection and turn new ones away.
class TcpProxy : public QObject {
    Q_OBJECT
public:
    explicit TcpProxy(quint16 targetPort, QObject *parent = nullptr);

    // Listens with a system-chosen port; false on failure.
    bool listen();
    quint16 port() const { return m_server.serverPort(); }

    // Drops every connection at once, as a network outage would.
    void cutAll();
    // Stops passing data on every current connection without closing it, as
    // a link that died silently; later connections pass as usual.
    void stallAll();
    // While refusing, new connections are closed as soon as they arrive.
    void setRefusing(bool refusing) { m_refusing = refusing; }
    int accepted() const { return m_accepted; }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        std::shared_ptr<bool> stalled = std::make_shared<bool>(false);
    };

    void onConnection();

    quint16 m_targetPort;
    QTcpServer m_server;
    QList<Pair> m_pairs;
    bool m_refusing = false;
    int m_accepted = 0;
};

} // namespace wordlark::test
