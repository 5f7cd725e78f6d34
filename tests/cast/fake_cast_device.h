#pragma once

#include "base/json.h"
#include "cast/cast_device.h"
#include "testsupport/self_signed_certificate.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>

namespace wordlark::test {

// A Cast receiver on 127.0.0.1 for tests: TLS with a certificate made for the
// run, 4-byte framed messages read and written by libprotobuf, and a receiver
// that answers LAUNCH the way the test asks.
class FakeCastDevice : public QObject {
    Q_OBJECT
public:
    enum class Launch {
        Start,       // RECEIVER_STATUS listing our application
        NotFound,    // LAUNCH_ERROR with reason NOT_FOUND
        OtherApp,    // RECEIVER_STATUS listing only someone else's application
        NoTransport, // RECEIVER_STATUS listing our application without a transport id
        Silent,      // no answer at all
        Close,       // the socket is closed instead of answering
    };

    struct Message {
        QString source;
        QString destination;
        QString ns;
        Json payload;
        QString type() const;
    };

    explicit FakeCastDevice(QObject *parent = nullptr);
    ~FakeCastDevice() override;

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    CastDevice device(const QString &name = QStringLiteral("Living Room")) const;

    Launch launch = Launch::Start;
    QString appId; // the application the device starts; defaults to this build's
    QString transportId = QStringLiteral("web-7");
    QString sessionId = QStringLiteral("session-7");

    const QList<Message> &received() const { return m_received; }
    QList<Message> received(const QString &ns, const QString &type) const;
    bool clientConnected() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
    int connections() const { return m_connections; }

    // One message, framed, written by protobuf.
    static QByteArray frame(const QString &source, const QString &destination, const QString &ns,
                            const Json &payload);
    void send(const QString &source, const QString &destination, const QString &ns, const Json &payload);
    void sendRaw(const QByteArray &bytes);
    // RECEIVER_STATUS listing the given (appId, transportId) pairs.
    static Json status(const QList<QPair<QString, QString>> &apps, std::optional<qint64> requestId = {});
    void closeClient();

signals:
    void messageReceived();

private:
    void onConnection();
    void onData();
    void answer(const Message &message);

    QSslServer m_server;
    SelfSignedCertificate m_certificate;
    QPointer<QSslSocket> m_client;
    QByteArray m_buffer;
    QList<Message> m_received;
    int m_connections = 0;
};

} // namespace wordlark::test
