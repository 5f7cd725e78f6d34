#include "relay/redis_client.h"

#include <QSocketNotifier>
#include <QUrl>

#include <hiredis/async.h>
#include <hiredis/hiredis.h>

namespace wordlark {

namespace {

constexpr int kRedisRetryMs = 500;

RedisReply copyReply(const redisReply *reply) {
    RedisReply out;
    if (!reply)
        return out;
    switch (reply->type) {
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
        out.kind = RedisReply::Kind::Text;
        out.text = QByteArray(reply->str, qsizetype(reply->len));
        break;
    case REDIS_REPLY_ERROR:
        out.kind = RedisReply::Kind::Error;
        out.text = QByteArray(reply->str, qsizetype(reply->len));
        break;
    case REDIS_REPLY_INTEGER:
        out.kind = RedisReply::Kind::Integer;
        out.integer = reply->integer;
        break;
    case REDIS_REPLY_ARRAY:
        out.kind = RedisReply::Kind::Array;
        out.elements.reserve(reply->elements);
        for (size_t i = 0; i < reply->elements; ++i)
            out.elements.push_back(copyReply(reply->element[i]));
        break;
    default:
        out.kind = RedisReply::Kind::Nil;
    }
    return out;
}

RedisClient *clientOf(const redisAsyncContext *context) {
    return static_cast<RedisClient *>(context->data);
}

} // namespace

// The library's hooks: it asks for read and write readiness, and tells when
// a connection is up or gone.
struct RedisEvents {
    static void addRead(void *client) { static_cast<RedisClient *>(client)->setReading(true); }
    static void delRead(void *client) { static_cast<RedisClient *>(client)->setReading(false); }
    static void addWrite(void *client) { static_cast<RedisClient *>(client)->setWriting(true); }
    static void delWrite(void *client) { static_cast<RedisClient *>(client)->setWriting(false); }
    static void cleanup(void *client) { static_cast<RedisClient *>(client)->dropNotifiers(); }
    static void onConnect(const redisAsyncContext *context, int status) {
        if (RedisClient *client = clientOf(context))
            client->onConnected(status);
    }
    static void onDisconnect(const redisAsyncContext *context, int) {
        if (RedisClient *client = clientOf(context))
            client->onDisconnected();
    }
    static void onReply(redisAsyncContext *context, void *reply, void *id) {
        if (RedisClient *client = clientOf(context))
            client->onReply(quint64(reinterpret_cast<quintptr>(id)), reply);
    }
    static void onSubscription(redisAsyncContext *context, void *reply, void *) {
        if (RedisClient *client = clientOf(context))
            client->onSubscriptionReply(reply);
    }
};

std::optional<RedisAddress> RedisAddress::parse(const QString &url, QString *error) {
    const QUrl parsed(url, QUrl::StrictMode);
    RedisAddress address;
    if (parsed.scheme() == QLatin1String("unix") && !parsed.path().isEmpty() && parsed.host().isEmpty()) {
        address.socketPath = parsed.path();
        return address;
    }
    if (parsed.scheme() == QLatin1String("redis") && !parsed.host().isEmpty() &&
        (parsed.path().isEmpty() || parsed.path() == QLatin1String("/")) && parsed.userInfo().isEmpty()) {
        address.host = parsed.host();
        address.port = parsed.port(6379);
        return address;
    }
    if (error)
        *error = QStringLiteral("--redis wants redis://HOST:PORT or unix:///PATH, got \"%1\"").arg(url);
    return std::nullopt;
}

QString RedisAddress::display() const {
    return socketPath.isEmpty() ? QStringLiteral("redis://%1:%2").arg(host).arg(port)
                                : QStringLiteral("unix://") + socketPath;
}

std::optional<QString> RedisClient::probe(const RedisAddress &address, int timeoutMs) {
    const timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    redisContext *context =
        address.socketPath.isEmpty()
            ? redisConnectWithTimeout(address.host.toUtf8().constData(), address.port, timeout)
            : redisConnectUnixWithTimeout(address.socketPath.toUtf8().constData(), timeout);
    if (!context)
        return QStringLiteral("Could not reach Redis at %1").arg(address.display());
    std::optional<QString> failure;
    if (context->err) {
        failure = QStringLiteral("Could not reach Redis at %1: %2")
                      .arg(address.display(), QString::fromUtf8(context->errstr));
    } else {
        redisSetTimeout(context, timeout);
        auto *reply = static_cast<redisReply *>(redisCommand(context, "PING"));
        if (!reply || reply->type == REDIS_REPLY_ERROR)
            failure = QStringLiteral("Redis at %1 did not answer: %2")
                          .arg(address.display(),
                               reply ? QString::fromUtf8(reply->str) : QString::fromUtf8(context->errstr));
        if (reply)
            freeReplyObject(reply);
    }
    redisFree(context);
    return failure;
}

RedisClient::RedisClient(RedisAddress address, QObject *parent)
    : QObject(parent), m_address(std::move(address)) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRedisRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &RedisClient::connectNow);
}

RedisClient::~RedisClient() {
    m_connected = false;
    if (redisAsyncContext *context = std::exchange(m_context, nullptr)) {
        // Answers still owed are dropped without calling anybody back.
        context->data = nullptr;
        redisAsyncFree(context);
    }
    m_callbacks.clear();
}

void RedisClient::open() {
    if (!m_context && !m_retry.isActive())
        connectNow();
}

void RedisClient::connectNow() {
    redisAsyncContext *context = m_address.socketPath.isEmpty()
                                     ? redisAsyncConnect(m_address.host.toUtf8().constData(), m_address.port)
                                     : redisAsyncConnectUnix(m_address.socketPath.toUtf8().constData());
    if (!context || context->err) {
        if (context)
            redisAsyncFree(context);
        m_retry.start();
        return;
    }
    context->data = this;
    context->ev.data = this;
    context->ev.addRead = RedisEvents::addRead;
    context->ev.delRead = RedisEvents::delRead;
    context->ev.addWrite = RedisEvents::addWrite;
    context->ev.delWrite = RedisEvents::delWrite;
    context->ev.cleanup = RedisEvents::cleanup;
    m_context = context;
    const int fd = context->c.fd;
    m_read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    m_read->setEnabled(false);
    connect(m_read.get(), &QSocketNotifier::activated, this, [this] {
        if (m_context)
            redisAsyncHandleRead(m_context);
    });
    m_write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    m_write->setEnabled(false);
    connect(m_write.get(), &QSocketNotifier::activated, this, [this] {
        if (m_context)
            redisAsyncHandleWrite(m_context);
    });
    redisAsyncSetConnectCallback(context, RedisEvents::onConnect);
    redisAsyncSetDisconnectCallback(context, RedisEvents::onDisconnect);
    // The connection completes once the socket is writable.
    setWriting(true);
    if (!m_name.isEmpty())
        command({"CLIENT", "SETNAME", m_name});
}

void RedisClient::onConnected(int status) {
    if (status != REDIS_OK) {
        // The library frees the context after this call.
        m_context = nullptr;
        m_retry.start();
        return;
    }
    m_connected = true;
    for (const QByteArray &channel : std::as_const(m_channels))
        sendSubscribe(channel);
    emit connected();
}

void RedisClient::onDisconnected() {
    m_context = nullptr;
    const bool was = std::exchange(m_connected, false);
    m_retry.start();
    if (was)
        emit disconnected();
}

void RedisClient::command(const QByteArrayList &arguments, Callback done) {
    // While connecting, the library holds commands until the connection is up.
    if (!m_context) {
        if (done)
            done(RedisReply{});
        return;
    }
    std::vector<const char *> argv;
    std::vector<size_t> lengths;
    argv.reserve(size_t(arguments.size()));
    lengths.reserve(size_t(arguments.size()));
    for (const QByteArray &argument : arguments) {
        argv.push_back(argument.constData());
        lengths.push_back(size_t(argument.size()));
    }
    const quint64 id = m_nextId++;
    // Also an empty callback, so that pending() counts every command.
    m_callbacks.insert(id, std::move(done));
    const int status =
        redisAsyncCommandArgv(m_context, RedisEvents::onReply, reinterpret_cast<void *>(quintptr(id)),
                              int(argv.size()), argv.data(), lengths.data());
    if (status != REDIS_OK) {
        if (Callback failed = m_callbacks.take(id))
            failed(RedisReply{});
    }
}

void RedisClient::onReply(quint64 id, const void *reply) {
    Callback done = m_callbacks.take(id);
    if (done)
        done(copyReply(static_cast<const redisReply *>(reply)));
}

void RedisClient::subscribe(const QByteArray &channel) {
    if (m_channels.contains(channel))
        return;
    m_channels.append(channel);
    if (m_connected)
        sendSubscribe(channel);
}

void RedisClient::sendSubscribe(const QByteArray &channel) {
    const char *argv[] = {"SUBSCRIBE", channel.constData()};
    const size_t lengths[] = {9, size_t(channel.size())};
    redisAsyncCommandArgv(m_context, RedisEvents::onSubscription, nullptr, 2, argv, lengths);
}

void RedisClient::onSubscriptionReply(const void *raw) {
    const auto *reply = static_cast<const redisReply *>(raw);
    // ["message", channel, payload]; the subscription's own confirmation is
    // ["subscribe", channel, count].
    if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements != 3)
        return;
    const redisReply *kind = reply->element[0];
    if (kind->type != REDIS_REPLY_STRING || QByteArrayView(kind->str, qsizetype(kind->len)) != "message")
        return;
    emit messageReceived(QByteArray(reply->element[1]->str, qsizetype(reply->element[1]->len)),
                         QByteArray(reply->element[2]->str, qsizetype(reply->element[2]->len)));
}

void RedisClient::setReading(bool on) {
    if (m_read)
        m_read->setEnabled(on);
}

void RedisClient::setWriting(bool on) {
    if (m_write)
        m_write->setEnabled(on);
}

// Called from inside the library, possibly from a notifier's own signal.
void RedisClient::dropNotifiers() {
    for (std::unique_ptr<QSocketNotifier> *notifier : {&m_read, &m_write}) {
        if (QSocketNotifier *gone = notifier->release()) {
            gone->setEnabled(false);
            gone->disconnect(this);
            gone->deleteLater();
        }
    }
}

} // namespace wordlark

#include "moc_redis_client.cpp"
