#pragma once

#include "relay/relay_server.h"
#include "testsupport/redis_server.h"
#include "testsupport/relay_peer.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace wordlark::test {

// Timings short enough for tests; limits as shipped, but for those on one address.
inline RelayOptions quickRelayOptions() {
    RelayOptions options;
    options.listenPort = 0;
    options.hostAway = std::chrono::milliseconds(400);
    options.admitWait = std::chrono::milliseconds(400);
    options.headTimeout = std::chrono::milliseconds(300);
    options.closeGrace = std::chrono::milliseconds(200);
    options.clusterHeartbeat = std::chrono::milliseconds(100);
    // Every test client comes from 127.0.0.1.
    options.connectionsPerMinute = 1000;
    options.roomsPerMinute = 1000;
    options.connectionsPerAddress = 10'000;
    options.roomsPerAddress = 1000;
    return options;
}

// The relay the room tests talk to: one instance, or, when the environment
// sets WORDLARK_RELAY_CLUSTER, three instances in this process sharing rooms
// through a redis-server of the test's own. Each url() then names the next
// instance, so the host and the joiners of a room are spread over all three.
class TestRelay {
public:
    static bool clustered() { return qEnvironmentVariableIsSet("WORDLARK_RELAY_CLUSTER"); }

    explicit TestRelay(RelayOptions options = quickRelayOptions(), const Clock &clock = systemClock(),
                       bool cluster = clustered()) {
        int count = 1;
        if (cluster) {
            m_redis = std::make_unique<RedisServer>();
            options.redisUrl = m_redis->url();
            count = 3;
        }
        for (int i = 0; i < count; ++i) {
            auto server = std::make_unique<RelayServer>(options, clock);
            if (!server->listen())
                qWarning("relay did not start: %s", qPrintable(server->errorString()));
            m_servers.push_back(std::move(server));
        }
    }

    QString url() { return m_servers[m_next++ % m_servers.size()]->url(); }
    quint16 port() { return m_servers[m_next++ % m_servers.size()]->port(); }
    // None for one instance.
    RedisServer *redis() const { return m_redis.get(); }
    RelayServer &instance(size_t index) { return *m_servers.at(index); }
    size_t size() const { return m_servers.size(); }

    // Over all instances.
    RelayMetrics metrics() const {
        RelayMetrics sum;
        for (const auto &server : m_servers) {
            const RelayMetrics &one = server->metrics();
            sum.traffic.framesIn += one.traffic.framesIn;
            sum.traffic.framesOut += one.traffic.framesOut;
            sum.traffic.bytesIn += one.traffic.bytesIn;
            sum.traffic.bytesOut += one.traffic.bytesOut;
            sum.roomsOpened += one.roomsOpened;
            sum.roomsResumed += one.roomsResumed;
            sum.roomsTakenOver += one.roomsTakenOver;
            sum.joinsSlowed += one.joinsSlowed;
            for (auto it = one.refusals.cbegin(); it != one.refusals.cend(); ++it)
                sum.refusals[it.key()] += it.value();
        }
        return sum;
    }
    RelayGauges gauges() const {
        RelayGauges sum;
        for (const auto &server : m_servers) {
            const RelayGauges one = server->gauges();
            sum.rooms += one.rooms;
            sum.roomsAway += one.roomsAway;
            sum.roomsElsewhere += one.roomsElsewhere;
            sum.hosts += one.hosts;
            sum.joiners += one.joiners;
            sum.connections += one.connections;
        }
        return sum;
    }

    // Shuts the instances down one after another; true when each stopped.
    // The others first hear what one that stops tells them.
    bool shutdown(const QString &reason) {
        bool allStopped = true;
        for (const auto &server : m_servers) {
            QSignalSpy stopped(server.get(), &RelayServer::stopped);
            server->shutdown(reason);
            allStopped = (stopped.wait(3000) || stopped.size() == 1) && allStopped;
            allStopped = QTest::qWaitFor([this] { return gauges().roomsElsewhere == 0; }, 2000) && allStopped;
        }
        return allStopped;
    }

private:
    std::unique_ptr<RedisServer> m_redis;
    std::vector<std::unique_ptr<RelayServer>> m_servers;
    size_t m_next = 0;
};

inline std::unique_ptr<RelayServer> startRelay(RelayOptions options = quickRelayOptions(),
                                               const Clock &clock = systemClock()) {
    auto server = std::make_unique<RelayServer>(std::move(options), clock);
    if (!server->listen())
        qWarning("relay did not start: %s", qPrintable(server->errorString()));
    return server;
}

inline std::unique_ptr<TestRelay> startRelays(RelayOptions options = quickRelayOptions(),
                                              const Clock &clock = systemClock()) {
    return std::make_unique<TestRelay>(std::move(options), clock);
}

// An open room: its host, code and resume token.
struct Room {
    std::unique_ptr<RelayPeer> host;
    QString code;
    QString token;
};

// `server`: a RelayServer or a TestRelay.
template <typename Relay> Room openRoom(Relay &server) {
    Room room;
    room.host = std::make_unique<RelayPeer>(server.url() + QStringLiteral("/host?v=3"));
    const Json message = room.host->next();
    if (message.value("t", "") == "room") {
        room.code = jsonString(field(message, "code"));
        room.token = jsonString(field(message, "resume"));
    }
    return room;
}

// A joiner connected to the room; its cid as the host saw it.
struct Joined {
    std::unique_ptr<RelayPeer> peer;
    std::string cid;
};

template <typename Relay> Joined join(Relay &server, Room &room, bool admit = true) {
    Joined joined;
    joined.peer = std::make_unique<RelayPeer>(server.url() + QStringLiteral("/join/") + room.code);
    const Json open = room.host->next();
    if (open.value("t", "") == "open")
        joined.cid = jsonString(field(open, "cid")).toStdString();
    if (admit) {
        room.host->send(Json{{"t", "admit"}, {"cid", joined.cid}});
        // The relay keeps a host's order: once this arrives, the admission counted.
        room.host->send(Json{{"t", "to"}, {"cid", joined.cid}, {"data", "welcome"}});
        if (joined.peer->nextText() != QStringLiteral("welcome"))
            joined.cid.clear();
    }
    return joined;
}

} // namespace wordlark::test
