#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct redisAsyncContext;
class QSocketNotifier;

namespace wordlark {

// Where a Redis server listens: "redis://HOST:PORT" or "unix:///PATH".
struct RedisAddress {
    QString host;
    int port = 6379;
    QString socketPath;

    // None, with `error` set, for anything else.
    static std::optional<RedisAddress> parse(const QString &url, QString *error);
    QString display() const;
};

// One reply, copied out of the library's own structure.
struct RedisReply {
    enum class Kind { Failed, Nil, Text, Integer, Array, Error };
    Kind kind = Kind::Failed;
    QByteArray text; // Text, Error and status replies
    long long integer = 0;
    std::vector<RedisReply> elements;

    bool ok() const { return kind != Kind::Failed && kind != Kind::Error; }
};

// An asynchronous Redis connection on the Qt event loop (hiredis, with socket
// notifiers as its event adapter). It reconnects by itself; commands sent
// while it is down fail at once. A client used for subscribe() carries
// nothing else, as Redis asks.
class RedisClient : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const RedisReply &)>;

    explicit RedisClient(RedisAddress address, QObject *parent = nullptr);
    ~RedisClient() override;

    // Blocks at most `timeoutMs` for a first answer to PING; the error text
    // otherwise. Used once at start-up, so a relay that cannot reach Redis
    // says so instead of listening.
    static std::optional<QString> probe(const RedisAddress &address, int timeoutMs);

    // The name other Redis clients see in CLIENT LIST, set on every connection.
    void setName(const QByteArray &name) { m_name = name; }
    void open();
    bool isConnected() const { return m_connected; }
    // `done` may be empty; it is never called after the client is gone.
    void command(const QByteArrayList &arguments, Callback done = {});
    // Every message on the channel arrives through messageReceived(), also
    // after a reconnection.
    void subscribe(const QByteArray &channel);
    // Commands written but not yet answered.
    int pending() const { return int(m_callbacks.size()); }

signals:
    void connected();
    void disconnected();
    void messageReceived(const QByteArray &channel, const QByteArray &payload);

private:
    friend struct RedisEvents;

    void connectNow();
    void onConnected(int status);
    void onDisconnected();
    void onReply(quint64 id, const void *reply);
    void onSubscriptionReply(const void *reply);
    void sendSubscribe(const QByteArray &channel);
    void setReading(bool on);
    void setWriting(bool on);
    void dropNotifiers();

    RedisAddress m_address;
    QByteArray m_name;
    redisAsyncContext *m_context = nullptr;
    std::unique_ptr<QSocketNotifier> m_read;
    std::unique_ptr<QSocketNotifier> m_write;
    bool m_connected = false;
    QTimer m_retry;
    quint64 m_nextId = 1;
    QHash<quint64, Callback> m_callbacks;
    QByteArrayList m_channels;
};

} // namespace wordlark
