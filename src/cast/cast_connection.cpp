/*
 * Talks to a Cast device over TLS: open() connects, launches the app and returns a connection
 * ready for send(). Outgoing JSON is framed and written by _send(); incoming bytes are gathered by
 * _onData(), cut into frames and handed to _onMessage(), which answers pings, notices the app's
 * end and matches replies to requests by their id. A connection ends once, either by close() or
 * through _ended() when the link or the app is lost, and both fail the waiting requests and give
 * up the socket.
 */
#include "cast/cast_connection.h"

#include "base/errors.h"
#include "base/service_addresses.h"
#include "cast/open_tls.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QtEndian>

#include <qcoro/qcorosignal.h>

#include <optional>

namespace wordlark {

namespace detail {

// A request waiting for its reply. Completion is delivered through the event
// loop so that the waiting flow never resumes inside a socket handler.
class PendingRequest : public QObject {
    Q_OBJECT
public:
    // Stays true once set: the first outcome wins, and a later reply or failure is ignored.
    bool settled() const { return reply || failure; }
    void complete(Json message) {
        settle([&] { reply = std::move(message); });
    }
    void fail(QString text) {
        settle([&] { failure = std::move(text); });
    }

    std::optional<Json> reply;
    std::optional<QString> failure;

signals:
    void done();

private:
    template <typename F> void settle(F store) {
        if (settled())
            return;
        store();
        // Queued, so done() arrives after the current handler has returned. If the waiter is
        // destroyed first, Qt drops the call.
        QMetaObject::invokeMethod(this, &PendingRequest::done, Qt::QueuedConnection);
    }
};

} // namespace detail

namespace {

QString typeOf(const Json &message) {
    const auto it = message.find("type");
    return it != message.end() && it->is_string() ? toQString(it->get<std::string>()) : QString();
}

QString stringField(const Json &object, const char *key) {
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? toQString(it->get<std::string>()) : QString();
}

// Returns a reference into `status`, or to a shared empty array when the list is missing or
// malformed, so `status` must outlive its use.
const Json &applicationsOf(const Json &status) {
    static const Json kNone = Json::array();
    const auto statusIt = status.find("status");
    if (statusIt == status.end() || !statusIt->is_object())
        return kNone;
    const auto apps = statusIt->find("applications");
    return apps != statusIt->end() && apps->is_array() ? *apps : kNone;
}

// Texts for the user; kept out of the coroutines, where g++ 12 trips over QStringLiteral.
QString unreachableText(const QString &name) {
    return QStringLiteral("Could not reach ") + name +
           QStringLiteral(". Make sure it is on and on the same network.");
}

QString launchRefusedText(const QString &name) {
    return name + QStringLiteral(" could not start WORDLARK. While it is in testing, it only runs on "
                                 "Chromecasts registered in the Google Cast console.");
}

QString notStartedText(const QString &name) {
    return name + QStringLiteral(" did not start WORDLARK.");
}

QString noAnswerText(const QString &name) {
    return name + QStringLiteral(" did not answer.");
}

// {"type": type}
Json typed(const char *type) {
    Json message = Json::object();
    message["type"] = type;
    return message;
}

Json launchMessage(const QString &appId) {
    Json message = typed("LAUNCH");
    message["appId"] = toStd(appId);
    return message;
}

// A refusal comes in two shapes: a reason of NOT_FOUND in a reply of whatever type, or the type
// LAUNCH_ERROR.
bool launchRefused(const Json &reply) {
    return stringField(reply, "reason") == QStringLiteral("NOT_FOUND") ||
           typeOf(reply) == QStringLiteral("LAUNCH_ERROR");
}

} // namespace

// Takes ownership of a socket that open() has already connected. The random number in the sender
// id keeps apart several senders talking to the same device.
CastConnection::CastConnection(CastDevice device, CastConnectionOptions options, QSslSocket *socket)
    : m_device(std::move(device)), m_options(std::move(options)), m_socket(socket),
      m_senderId(QStringLiteral("sender-") + QString::number(QRandomGenerator::system()->bounded(1 << 30))) {
    if (m_options.appId.isEmpty())
        m_options.appId = services::castAppId();
    m_socket->setParent(this);
    connect(m_socket, &QIODevice::readyRead, this, &CastConnection::_onData);
    connect(m_socket, &QAbstractSocket::disconnected, this, &CastConnection::_ended);
    // An error and the disconnect that follows may both arrive; _ended() copes with being called
    // twice.
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &CastConnection::_ended);
    m_heartbeat.setInterval(m_options.heartbeatInterval);
    connect(&m_heartbeat, &QTimer::timeout, this,
            [this] { _send(castns::kHeartbeat, kPlatformReceiver, typed("PING")); });
}

CastConnection::~CastConnection() {
    // Nothing waits on a request once the connection is gone; open() owns it
    // while it has requests of its own.
    failPending(lostText());
}

QCoro::Task<std::unique_ptr<CastConnection>> CastConnection::open(CastDevice device,
                                                                  CastConnectionOptions options) {
    auto socket = std::make_unique<QSslSocket>();
    if (!co_await openTls(socket.get(), device.address, quint16(device.port), options.connectTimeout))
        throw UserError(unreachableText(device.name));

    // From here the connection owns the socket. Until this release, a failure above destroys it
    // through the unique_ptr.
    std::unique_ptr<CastConnection> connection(new CastConnection(device, options, socket.release()));
    CastConnection &self = *connection;
    // The device expects a virtual connection to its platform receiver before other messages, so
    // this goes out ahead of the launch request.
    self._send(castns::kConnection, kPlatformReceiver, typed("CONNECT"));
    self.m_heartbeat.start();

    std::optional<QString> failure;
    try {
        // Uses the connection's own copy of the options, where the constructor has filled in a
        // missing app id; the local `options` may still have it empty.
        const Json reply = co_await self._request(launchMessage(self.m_options.appId));
        for (const Json &app : applicationsOf(reply)) {
            if (stringField(app, "appId") != self.m_options.appId)
                continue;
            self.m_transportId = stringField(app, "transportId");
            self.m_sessionId = stringField(app, "sessionId");
            break;
        }
        // The link can drop after the reply was stored but before this coroutine resumed, so
        // having a transport id is not enough.
        if (!self.m_transportId.isEmpty() && !self.m_ended) {
            // The launched app is a separate endpoint and needs a CONNECT of its own before it
            // takes messages.
            self._send(castns::kConnection, self.m_transportId, typed("CONNECT"));
            co_return std::move(connection);
        }
        if (self.m_ended)
            failure = self.lostText();
        else if (launchRefused(reply))
            failure = launchRefusedText(device.name);
        else
            failure = notStartedText(device.name);
    } catch (const UserError &error) {
        failure = error.message();
    }
    // Passes false so that no STOP is sent. If the connection has already ended, this does
    // nothing.
    self.close(false);
    throw UserError(*failure);
}

// Sends a request under a fresh id and waits for the reply carrying the same id. Throws UserError
// when the connection is lost or no reply comes within requestTimeout.
QCoro::Task<Json> CastConnection::_request(Json message) {
    if (m_ended)
        throw UserError(lostText());
    // Copied because the connection may be destroyed during the wait, while the last error text
    // still needs the name.
    const QString name = m_device.name;
    const qint64 id = m_nextRequestId++;
    // Lives in the coroutine's frame while m_pending holds a bare pointer to it, so the entry must
    // be gone before this function ends.
    detail::PendingRequest waiter;
    m_pending.insert(id, &waiter);
    message["requestId"] = id;
    _send(castns::kReceiver, kPlatformReceiver, message);

    QPointer<CastConnection> self(this);
    // A failed write settles the waiter inside _send(), in which case there is nothing to wait
    // for.
    if (!waiter.settled())
        co_await qCoro(&waiter, &detail::PendingRequest::done, m_options.requestTimeout);
    // Needed after a reply or a timeout; after a loss the table has already been emptied. If the
    // connection is gone, its members must not be touched.
    if (self)
        m_pending.remove(id);
    if (waiter.failure)
        throw UserError(*waiter.failure);
    // Neither outcome was stored, so the wait timed out.
    if (!waiter.reply)
        throw UserError(noAnswerText(name));
    co_return std::move(*waiter.reply);
}

// Messages for the app are dropped silently until its transport id is known, and again after the
// connection has ended.
void CastConnection::send(const Json &message) {
    if (!m_transportId.isEmpty())
        _send(castns::kApplication, m_transportId, message);
}

void CastConnection::_send(const QString &ns, const QString &destination, const Json &message) {
    // close() marks the connection ended before it sends its farewell, so STOP and CLOSE must
    // still pass here.
    if (m_ended) {
        const QString type = typeOf(message);
        if (type != QStringLiteral("STOP") && type != QStringLiteral("CLOSE"))
            return;
    }
    if (!m_socket)
        return;
    // Invalid UTF-8 is replaced instead of making dump() throw in the middle of a send.
    const std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    const QByteArray frame =
        frameCastMessage(encodeCastMessage(m_senderId, destination, ns, QByteArray::fromStdString(text)));
    if (m_socket->write(frame) != frame.size())
        _ended();
}

// Frames are a 4-byte big-endian length and then that many bytes. A read may bring part of a frame
// or several, so leftovers stay in m_buffer: a length of 10 waits until 14 bytes are there.
void CastConnection::_onData() {
    if (!m_socket)
        return;
    m_buffer += m_socket->readAll();
    // m_ended is tested on each round because handling one message can end the connection, and the
    // frames after it are then ignored.
    while (!m_ended && m_buffer.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
        // Checked before waiting for the body, so a huge announced length cannot make the buffer
        // grow to match it.
        if (length > kMaxCastFrame) {
            _ended();
            return;
        }
        if (quint32(m_buffer.size()) < length + 4)
            return;
        const QByteArray bytes = m_buffer.mid(4, length);
        m_buffer.remove(0, length + 4);
        // The frame is already out of the buffer, so one that cannot be decoded is skipped and the
        // stream stays aligned.
        if (const auto message = decodeCastMessage(bytes))
            _onMessage(*message);
    }
}

void CastConnection::_onMessage(const CastMessage &message) {
    const QString type = typeOf(message.payload);
    if (message.ns == castns::kHeartbeat && type == QStringLiteral("PING")) {
        _send(castns::kHeartbeat, message.sourceId, typed("PONG"));
        return;
    }
    if (message.ns == castns::kConnection && type == QStringLiteral("CLOSE")) {
        // A CLOSE from any endpoint other than our app does not end the connection.
        if (!m_transportId.isEmpty() && message.sourceId == m_transportId) {
            _ended();
            return;
        }
    }
    if (message.ns == castns::kReceiver && type == QStringLiteral("RECEIVER_STATUS") &&
        !m_transportId.isEmpty()) {
        const Json &apps = applicationsOf(message.payload);
        // A status that no longer lists our transport id means that the app has stopped, for
        // example because another one replaced it. Before the launch has finished there is no id
        // to look for, so the check is skipped.
        const bool ours = std::any_of(apps.begin(), apps.end(), [this](const Json &app) {
            return stringField(app, "transportId") == m_transportId;
        });
        if (!ours)
            _ended();
    }
    const auto requestId = message.payload.find("requestId");
    if (requestId != message.payload.end() && requestId->is_number_integer()) {
        // An unknown id gives a null pointer, so late replies and statuses that nobody asked for
        // are ignored.
        if (detail::PendingRequest *waiter = m_pending.value(requestId->get<qint64>()))
            waiter->complete(message.payload);
    }
}

// Handles an end that this side did not ask for. The callback runs last, when the requests have
// been failed and the socket released, and at most once.
void CastConnection::_ended() {
    m_ended = true;
    m_heartbeat.stop();
    failPending(lostText());
    releaseSocket(false);
    if (m_endNotified)
        return;
    m_endNotified = true;
    if (m_onEnded)
        m_onEnded();
}

// Ends the connection on purpose. With `stopApp` the device is also told to stop the app;
// otherwise this sender merely leaves it.
void CastConnection::close(bool stopApp) {
    if (m_ended)
        return;
    m_ended = true;
    // Set in advance so that a failed write below, which leads to _ended(), does not report our
    // own close as a loss.
    m_endNotified = true;
    m_heartbeat.stop();
    if (stopApp && !m_sessionId.isEmpty()) {
        Json stop = typed("STOP");
        stop["sessionId"] = toStd(m_sessionId);
        // Numbered like other requests but never entered in m_pending, since nobody waits for the
        // answer.
        stop["requestId"] = m_nextRequestId++;
        _send(castns::kReceiver, kPlatformReceiver, stop);
    }
    if (!m_transportId.isEmpty())
        _send(castns::kConnection, m_transportId, typed("CLOSE"));
    failPending(lostText());
    releaseSocket(true);
}

void CastConnection::failPending(const QString &reason) {
    // The table is emptied before the waiters are told, so no pointer stays behind to a waiter
    // whose coroutine has finished.
    const auto pending = std::exchange(m_pending, {});
    for (detail::PendingRequest *waiter : pending)
        waiter->fail(reason);
}

void CastConnection::releaseSocket(bool graceful) {
    // Clearing the member first makes later sends and repeated releases do nothing.
    QSslSocket *socket = std::exchange(m_socket, nullptr);
    if (!socket)
        return;
    // Its signals must no longer reach us, or the planned disconnect would count as a loss.
    // Without a parent, it can also outlive this object long enough to deliver the last messages.
    socket->disconnect(this);
    socket->setParent(nullptr);
    if (!graceful || socket->state() == QAbstractSocket::UnconnectedState) {
        // Deferred because this may be running inside one of the socket's own signals.
        socket->deleteLater();
        return;
    }
    // Let the last messages leave before the socket goes; a peer that never
    // takes them does not keep it alive for long.
    socket->flush();
    // Connected before disconnectFromHost(), which may emit disconnected at once when nothing is
    // left to write.
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(m_options.connectTimeout, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

QString CastConnection::lostText() const {
    return QStringLiteral("The connection to ") + m_device.name + QStringLiteral(" was lost.");
}

} // namespace wordlark

#include "cast_connection.moc"

#include "moc_cast_connection.cpp"
