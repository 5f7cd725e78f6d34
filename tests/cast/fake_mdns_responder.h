#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QObject>
#include <QUdpSocket>

namespace wordlark::test {

// The machine's loopback interface, the only one tests ask on.
inline QNetworkInterface loopbackInterface() {
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces())
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            return interface;
    qFatal("no loopback interface");
}

// Stands in for the devices that answer mDNS questions, on 127.0.0.1 only:
// every question is answered with the datagrams queued for its round (the last
// round's answers repeat for later questions).
class FakeMdnsResponder : public QObject {
public:
    FakeMdnsResponder() {
        m_socket.bind(QHostAddress::LocalHost, 0);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram question = m_socket.receiveDatagram();
                questions += question.data();
                const auto replies = rounds.value(qMin(questions.size(), rounds.size()) - 1);
                for (const QByteArray &reply : replies)
                    m_socket.writeDatagram(reply, question.senderAddress(), quint16(question.senderPort()));
            }
        });
    }
    quint16 port() const { return m_socket.localPort(); }

    QList<QList<QByteArray>> rounds;
    QList<QByteArray> questions;

private:
    QUdpSocket m_socket;
};

} // namespace wordlark::test
