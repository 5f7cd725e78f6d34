#include "relay/redis_cluster_link.h"

#include "relay/redis_scripts.h"

#include <QRandomGenerator>

namespace wordlark {

namespace {

constexpr qint64 kLimitWindowMs = 60'000;
// Heartbeats an instance may miss before the others count it as gone.
constexpr int kMissedHeartbeats = 3;
// Each client's count of connections open here is written afresh once in
// this many heartbeats: a tenth of them at each, so no beat holds Redis up
// long.
constexpr quint64 kRefreshBeats = 10;

QByteArray directoryKey(const char *kind, const QString &name) {
    return QByteArray("wordlark:") + kind + ':' + name.toUtf8();
}

QByteArray channelOf(const QByteArray &instance) {
    return "wordlark:to:" + instance;
}

QByteArray redisClientName(const QByteArray &instance) {
    return "wordlark-" + instance;
}

QByteArray newInstanceName() {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name;
    for (int i = 0; i < 5; ++i)
        name.append(alphabet[QRandomGenerator::system()->bounded(36)]);
    return name;
}

} // namespace

RedisClusterLink::RedisClusterLink(const RedisAddress &address, const RelayOptions &options,
                                   const Clock &clock, QObject *parent)
    : ClusterLink(parent), m_options(options), m_clock(clock), m_instance(newInstanceName()),
      m_commands(address), m_bus(address) {
    connect(&m_bus, &RedisClient::messageReceived, this,
            [this](const QByteArray &, const QByteArray &payload) {
                if (const auto message = ClusterMessage::decode(payload))
                    emit received(*message);
            });
    // Its connection is how the others tell at once that it is gone.
    m_commands.setName(redisClientName(m_instance));
    m_bus.subscribe(channelOf(m_instance));
    m_commands.open();
    m_bus.open();
}

qint64 RedisClusterLink::roomTtlMs() const {
    return qint64(m_options.hostAway.count()) + instanceTtlMs() * 2;
}

qint64 RedisClusterLink::instanceTtlMs() const {
    return qint64(m_options.clusterHeartbeat.count()) * kMissedHeartbeats;
}

qint64 RedisClusterLink::openCountTtlMs() const {
    return qint64(m_options.clusterHeartbeat.count()) * qint64(kRefreshBeats + kMissedHeartbeats);
}

QByteArray RedisClusterLink::now() const {
    return QByteArray::number(m_clock.now().toMSecsSinceEpoch());
}

QByteArray RedisClusterLink::eventName() {
    return m_instance + '.' + QByteArray::number(m_events++, 36);
}

void RedisClusterLink::script(const char *text, const QByteArrayList &keys, const QByteArrayList &arguments,
                              RedisClient::Callback done) {
    QByteArrayList command{"EVAL", QByteArray(text), QByteArray::number(keys.size())};
    command += keys;
    command += arguments;
    m_commands.command(command, std::move(done));
}

void RedisClusterLink::allowConnection(const QString &client, std::function<void(bool)> done) {
    script(redis_scripts::kAllowEvent, {directoryKey("rate:connection", client)},
           {now(), QByteArray::number(kLimitWindowMs), QByteArray::number(m_options.connectionsPerMinute),
            eventName()},
           [done = std::move(done)](const RedisReply &reply) {
               // Without Redis the limit cannot be counted: the connection
               // is let through rather than every player turned away.
               done(reply.kind != RedisReply::Kind::Integer || reply.integer == 1);
           });
}

void RedisClusterLink::claimConnection(const QString &client, int limit, std::function<void(bool)> done) {
    // Counted here at once, so that a heartbeat written before the answer
    // counts it as Redis does.
    ++m_openByClient[client];
    script(redis_scripts::kClaimConnection, {directoryKey("open", client)},
           {m_instance, QByteArray::number(limit), QByteArray::number(openCountTtlMs())},
           [this, client, done = std::move(done)](const RedisReply &reply) {
               const bool answered = reply.kind == RedisReply::Kind::Integer;
               // Refused, the heartbeat may have counted it meanwhile.
               if (!answered || reply.integer != 1)
                   m_unsureClients.insert(client);
               // Without Redis only this instance's own count holds.
               const bool allowed = !answered || reply.integer == 1;
               if (!allowed)
                   forgetConnection(client);
               done(allowed);
           });
}

void RedisClusterLink::releaseConnection(const QString &client) {
    forgetConnection(client);
    script(redis_scripts::kReleaseConnection, {directoryKey("open", client)}, {m_instance},
           [this, client](const RedisReply &reply) {
               if (reply.kind != RedisReply::Kind::Integer)
                   m_unsureClients.insert(client);
           });
}

void RedisClusterLink::forgetConnection(const QString &client) {
    const auto found = m_openByClient.find(client);
    if (found != m_openByClient.end() && --found.value() <= 0)
        m_openByClient.erase(found);
}

void RedisClusterLink::joinTurn(const QList<CountedNetwork> &networks, qint64 spacingMs, qint64 longestMs,
                                std::function<void(std::optional<qint64>)> done) {
    QByteArrayList keys;
    QByteArrayList arguments{now(), QByteArray::number(kLimitWindowMs), QByteArray::number(spacingMs),
                             QByteArray::number(longestMs)};
    for (const CountedNetwork &network : networks) {
        keys << directoryKey("misses", network.key);
        arguments << QByteArray::number(network.limit);
    }
    for (const CountedNetwork &network : networks)
        keys << directoryKey("turn", network.key);
    script(redis_scripts::kJoinTurn, keys, arguments, [done = std::move(done)](const RedisReply &reply) {
        done(reply.kind == RedisReply::Kind::Integer ? std::optional<qint64>(reply.integer) : std::nullopt);
    });
}

void RedisClusterLink::joinMissed(const QList<CountedNetwork> &networks) {
    QByteArrayList keys;
    QByteArrayList arguments{now(), QByteArray::number(kLimitWindowMs), eventName()};
    for (const CountedNetwork &network : networks) {
        keys << directoryKey("misses", network.key);
        arguments << QByteArray::number(network.limit);
    }
    script(redis_scripts::kJoinMissed, keys, arguments);
}

void RedisClusterLink::reserveRoom(const QString &code, const QByteArray &tokenHash, const QString &client,
                                   std::function<void(Reservation)> done) {
    const QByteArray entry = m_instance + ' ' + tokenHash + ' ' + client.toUtf8();
    script(redis_scripts::kReserveRoom,
           {directoryKey("room", code), directoryKey("rate:room", client), directoryKey("rooms-of", client),
            "wordlark:rooms"},
           {entry, QByteArray::number(roomTtlMs()), now(), QByteArray::number(kLimitWindowMs),
            QByteArray::number(m_options.roomsPerMinute), QByteArray::number(m_options.roomsPerAddress),
            code.toUtf8(), eventName()},
           [done = std::move(done)](const RedisReply &reply) {
               if (reply.kind != RedisReply::Kind::Text)
                   done(Reservation::Unavailable);
               else if (reply.text == "ok")
                   done(Reservation::Reserved);
               else if (reply.text == "taken")
                   done(Reservation::CodeTaken);
               else if (reply.text == "rate")
                   done(Reservation::RateLimited);
               else
                   done(Reservation::TooManyOpen);
           });
}

void RedisClusterLink::findRoom(const QString &code, std::function<void(std::optional<DirectoryRoom>)> done) {
    auto found = std::make_shared<std::optional<DirectoryRoom>>();
    script(redis_scripts::kFindRoom, {directoryKey("room", code)}, {}, [found](const RedisReply &reply) {
        if (reply.kind != RedisReply::Kind::Array || reply.elements.size() != 2)
            return;
        DirectoryRoom room;
        room.entry = reply.elements[0].text;
        const QByteArrayList parts = room.entry.split(' ');
        if (parts.size() != 3)
            return;
        room.owner = parts[0];
        room.tokenHash = parts[1];
        room.client = QString::fromUtf8(parts[2]);
        room.ownerAlive = reply.elements[1].integer == 1;
        *found = room;
    });
    // An instance killed a moment ago still has its key, but Redis has
    // already seen its connection end.
    m_commands.command({"CLIENT", "LIST"}, [found, done = std::move(done)](const RedisReply &reply) {
        if (*found && (*found)->ownerAlive)
            (*found)->ownerAlive = reply.kind == RedisReply::Kind::Text &&
                                   reply.text.contains(" name=" + redisClientName((*found)->owner) + ' ');
        done(*found);
    });
}

void RedisClusterLink::takeOver(const QString &code, const DirectoryRoom &seen,
                                std::function<void(std::optional<Members>)> done) {
    const QByteArray entry = m_instance + ' ' + seen.tokenHash + ' ' + seen.client.toUtf8();
    script(redis_scripts::kTakeOver,
           {directoryKey("room", code), directoryKey("members", code), "wordlark:rooms"},
           {seen.entry, entry, QByteArray::number(roomTtlMs()), now(), code.toUtf8()},
           [done = std::move(done)](const RedisReply &reply) {
               if (reply.kind != RedisReply::Kind::Array) {
                   done(std::nullopt);
                   return;
               }
               Members members;
               for (size_t i = 0; i + 1 < reply.elements.size(); i += 2)
                   members.emplace_back(reply.elements[i].text, reply.elements[i + 1].text);
               done(std::move(members));
           });
}

void RedisClusterLink::releaseRoom(const QString &code, const QString &client) {
    script(redis_scripts::kReleaseRoom,
           {directoryKey("room", code), directoryKey("members", code), directoryKey("rooms-of", client),
            "wordlark:rooms"},
           {m_instance + ' ', code.toUtf8()});
}

void RedisClusterLink::addMember(const QString &code, const QByteArray &cid) {
    const QByteArray members = directoryKey("members", code);
    m_commands.command({"HSET", members, cid, m_instance});
    m_commands.command({"PEXPIRE", members, QByteArray::number(roomTtlMs())});
}

void RedisClusterLink::removeMember(const QString &code, const QByteArray &cid) {
    m_commands.command({"HDEL", directoryKey("members", code), cid});
}

void RedisClusterLink::send(const QByteArray &instance, const ClusterMessage &message) {
    ClusterMessage stamped = message;
    stamped.sender = m_instance;
    m_commands.command({"PUBLISH", channelOf(instance), stamped.encode()});
}

void RedisClusterLink::heartbeat(const QList<OwnedRoom> &owned, const QSet<QByteArray> &watched,
                                 std::function<void(const QSet<QByteArray> &gone)> done) {
    QByteArrayList arguments{
        QByteArray::number(instanceTtlMs()),  QByteArray::number(roomTtlMs()), now(), m_instance,
        QByteArray::number(openCountTtlMs()), QByteArray::number(owned.size())};
    for (const OwnedRoom &room : owned)
        arguments << room.code.toUtf8() << room.client.toUtf8();
    // The counts Redis may have wrong, and this beat's share of the others.
    const quint64 share = m_beats++ % kRefreshBeats;
    QByteArrayList counts;
    for (auto it = m_openByClient.cbegin(); it != m_openByClient.cend(); ++it) {
        if (m_unsureClients.contains(it.key()) || qHash(it.key()) % kRefreshBeats == share)
            counts << it.key().toUtf8() << QByteArray::number(it.value());
    }
    for (const QString &client : std::as_const(m_unsureClients)) {
        if (!m_openByClient.contains(client))
            counts << client.toUtf8() << "0";
    }
    arguments << QByteArray::number(counts.size() / 2) << counts;
    for (const QByteArray &instance : watched)
        arguments << instance;
    script(redis_scripts::kHeartbeat,
           {directoryKey("instance", QString::fromLatin1(m_instance)), "wordlark:rooms"}, arguments,
           [this, written = m_unsureClients, done = std::move(done)](const RedisReply &reply) {
               QSet<QByteArray> gone;
               if (reply.kind == RedisReply::Kind::Array && !reply.elements.empty()) {
                   m_unsureClients -= written;
                   m_directorySize = reply.elements[0].integer;
                   for (size_t i = 1; i < reply.elements.size(); ++i)
                       gone.insert(reply.elements[i].text);
               }
               done(gone);
           });
}

} // namespace wordlark

#include "moc_redis_cluster_link.cpp"
