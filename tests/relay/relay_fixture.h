#pragma once

#include "relay/relay_server.h"
#include "testsupport/relay_peer.h"

#include <QTest>

#include <memory>

namespace wordlark::test {

// Timings short enough for tests; limits as shipped, but for those on one address.
inline RelayOptions quickRelayOptions() {
    RelayOptions options;
    options.listenPort = 0;
    options.hostAway = std::chrono::milliseconds(400);
    options.admitWait = std::chrono::milliseconds(400);
    options.headTimeout = std::chrono::milliseconds(300);
    options.closeGrace = std::chrono::milliseconds(200);
    // Every test client comes from 127.0.0.1.
    options.connectionsPerMinute = 1000;
    options.roomsPerMinute = 1000;
    options.connectionsPerAddress = 10'000;
    options.roomsPerAddress = 1000;
    return options;
}

// An open room: its host, code and resume token.
struct Room {
    std::unique_ptr<RelayPeer> host;
    QString code;
    QString token;
};

inline std::unique_ptr<RelayServer> startRelay(RelayOptions options = quickRelayOptions(),
                                               const Clock &clock = systemClock()) {
    auto server = std::make_unique<RelayServer>(std::move(options), clock);
    if (!server->listen())
        qWarning("relay did not start: %s", qPrintable(server->errorString()));
    return server;
}

inline Room openRoom(RelayServer &server) {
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

inline Joined join(RelayServer &server, Room &room, bool admit = true) {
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
