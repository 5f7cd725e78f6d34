/*
 * Plays the receiving end of a Cast connection for tests. Bytes from the client collect in a
 * buffer, are cut into length-prefixed frames, parsed by protobuf, recorded, answered if they ask
 * for a launch, and then announced by messageReceived. One client is kept at a time, and a newer
 * connection takes the place of the older one. Tests steer the answers through the public launch,
 * appId and transportId fields and can also send messages or raw bytes of their own.
 */
#include "fake_cast_device.h"

#include "base/outside_json.h"
#include "base/service_addresses.h"
#include "cast/cast_message.h"

#include "cast_message_check.pb.h"

#include <QtEndian>

namespace wordlark::test {

namespace {

QString text(const std::string &utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

// Gives an empty string when "type" is missing or is not a string, so callers can compare without
// checking the payload first.
QString FakeCastDevice::Message::type() const {
    const auto it = payload.find("type");
    return it != payload.end() && it->is_string() ? text(it->get<std::string>()) : QString();
}

FakeCastDevice::FakeCastDevice(QObject *parent)
    : QObject(parent), appId(services::castAppId()), m_certificate(SelfSignedCertificate::create()) {
    // The certificate is created in the initializer list and set here, before listen() can let a
    // client in that needs it for the TLS handshake.
    m_server.setSslConfiguration(m_certificate.serverConfiguration());
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &FakeCastDevice::onConnection);
}

// The pointer turns null by itself if the socket is already gone. Deleting it here ends its
// signals while the buffer and message list they use still exist.
FakeCastDevice::~FakeCastDevice() {
    if (m_client)
        delete m_client.data();
}

// With port 0 the system picks a free port, so port() and device() are useful only after this
// call.
bool FakeCastDevice::listen(const QHostAddress &address, quint16 port) {
    return m_server.listen(address, port);
}

CastDevice FakeCastDevice::device(const QString &name) const {
    CastDevice device;
    device.id = QStringLiteral("fake-") + name;
    device.name = name;
    device.address = m_server.serverAddress();
    device.port = m_server.serverPort();
    device.model = QStringLiteral("Fake Cast");
    return device;
}

// Keeps the order of arrival. A message without a type matches an empty type.
QList<FakeCastDevice::Message> FakeCastDevice::received(const QString &ns, const QString &type) const {
    QList<Message> matching;
    for (const Message &message : m_received)
        if (message.ns == ns && message.type() == type)
            matching += message;
    return matching;
}

QByteArray FakeCastDevice::frame(const QString &source, const QString &destination, const QString &ns,
                                 const Json &payload) {
    checkproto::CastMessage message;
    message.set_protocol_version(checkproto::CastMessage::CASTV2_1_0);
    message.set_source_id(source.toStdString());
    message.set_destination_id(destination.toStdString());
    message.set_namespace_(ns.toStdString());
    message.set_payload_type(checkproto::CastMessage::STRING);
    message.set_payload_utf8(payload.dump());
    const std::string bytes = message.SerializeAsString();
    // The prefix is a big-endian length that does not count itself: a body of 300 bytes gets 00 00
    // 01 2C and makes a frame of 304 bytes.
    QByteArray framed(4, '\0');
    qToBigEndian<quint32>(quint32(bytes.size()), framed.data());
    return framed + QByteArray::fromStdString(bytes);
}

void FakeCastDevice::send(const QString &source, const QString &destination, const QString &ns,
                          const Json &payload) {
    sendRaw(frame(source, destination, ns, payload));
}

// Without a client the bytes are dropped. Raw bytes let a test send broken or partial frames,
// which frame() would not produce.
void FakeCastDevice::sendRaw(const QByteArray &bytes) {
    if (m_client) {
        m_client->write(bytes);
        m_client->flush();
    }
}

Json FakeCastDevice::status(const QList<QPair<QString, QString>> &apps, std::optional<qint64> requestId) {
    Json list = Json::array();
    for (const auto &[app, transport] : apps) {
        Json entry = {{"appId", app.toStdString()}, {"displayName", "App"}, {"sessionId", "session-7"}};
        // An empty transport leaves the key out altogether, which is how the NoTransport answer is
        // made.
        if (!transport.isEmpty())
            entry["transportId"] = transport.toStdString();
        list.push_back(entry);
    }
    Json message = {{"type", "RECEIVER_STATUS"},
                    {"status", {{"applications", list}, {"volume", {{"level", 1.0}}}}}};
    // Left out when the status answers no request, as when a test reports a change on the device
    // unasked.
    if (requestId)
        message["requestId"] = *requestId;
    return message;
}

void FakeCastDevice::closeClient() {
    if (m_client)
        m_client->disconnectFromHost();
}

void FakeCastDevice::onConnection() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        if (m_client)
            m_client->deleteLater();
        m_client = qobject_cast<QSslSocket *>(socket);
        // Half a frame from the previous client must not be joined to the first bytes of the new
        // one.
        m_buffer.clear();
        connect(m_client, &QIODevice::readyRead, this, &FakeCastDevice::onData);
    }
}

void FakeCastDevice::onData() {
    m_buffer += m_client->readAll();
    // One read may hold part of a frame or several frames. With 10 bytes buffered and a length of
    // 8, the frame needs 12, so the bytes wait for the next read.
    while (m_buffer.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
        if (quint32(m_buffer.size()) < length + 4)
            return;
        checkproto::CastMessage parsed;
        const bool ok = parsed.ParseFromArray(m_buffer.constData() + 4, int(length));
        // The frame is removed before the result is looked at, so one that cannot be parsed is
        // skipped and the next one still gets read.
        m_buffer.remove(0, length + 4);
        if (!ok)
            continue;
        // A payload that is not JSON becomes an empty object, so the message is still recorded,
        // with an empty type.
        Message message{
            text(parsed.source_id()), text(parsed.destination_id()), text(parsed.namespace_()),
            tryParseOutsideJson(QByteArray::fromStdString(parsed.payload_utf8())).value_or(Json::object())};
        // Recording and answering come before the signal, so a listener already finds the message
        // in received().
        m_received += message;
        answer(message);
        emit messageReceived();
    }
}

// Launch requests are the one thing answered; other messages are just recorded. The reply goes
// back to the sender's id with its request number, or -1 if it gave no integer.
void FakeCastDevice::answer(const Message &message) {
    if (message.ns != castns::kReceiver || message.type() != QStringLiteral("LAUNCH"))
        return;
    const Json &id = field(message.payload, "requestId");
    const qint64 requestId = id.is_number_integer() ? id.get<qint64>() : -1;
    const QString platform = kPlatformReceiver;
    // The field is read when the request arrives, so a test can change it up to that moment.
    switch (launch) {
    case Launch::Start:
        send(platform, message.source, castns::kReceiver, status({{appId, transportId}}, requestId));
        break;
    case Launch::NotFound:
        send(platform, message.source, castns::kReceiver,
             Json{{"type", "LAUNCH_ERROR"}, {"reason", "NOT_FOUND"}, {"requestId", requestId}});
        break;
    case Launch::OtherApp:
        send(platform, message.source, castns::kReceiver,
             status({{QStringLiteral("CC1AD845"), QStringLiteral("web-1")}}, requestId));
        break;
    case Launch::NoTransport:
        send(platform, message.source, castns::kReceiver, status({{appId, QString()}}, requestId));
        break;
    case Launch::Silent:
        break;
    case Launch::Close:
        closeClient();
        break;
    }
}

} // namespace wordlark::test

#include "moc_fake_cast_device.cpp"
