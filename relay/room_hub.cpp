/*
 * Keeps the rooms and carries frames between a host and its joiners. The instance its host last
 * came through owns a room; an instance with joiners of a room owned elsewhere keeps a Room of its
 * own with ownerInstance set, and trades ClusterMessages with the owner. m_hosts and m_joiners
 * lead from a connection to its Room or Joiner, and they, the per-client room counts and
 * m_roomsElsewhere have to change together with m_rooms. Ended rooms and joiners pass through
 * retire(), so code further up the stack can finish with them.
 */
#include "relay/room_hub.h"

#include "base/outside_json.h"
#include "relay/room_codes.h"

#include <QCryptographicHash>
#include <QUrlQuery>
#include <QVarLengthArray>

namespace wordlark {

namespace {

namespace reasons {
const char *const kUnknownRoom = "There is no game with that code. Check the code and try again.";
const char *const kRoomFull = "This game is full.";
const char *const kHostAway = "The host lost the connection for a moment. Try again shortly.";
const char *const kHostTooOld = "This copy of WORDLARK is out of date. Update it to host games online.";
const char *const kHostTooNew = "The WORDLARK server does not know this version yet. Try again later.";
const char *const kRoomEnded = "That online game has ended.";
const char *const kTooManyRooms =
    "Too many games were started from your network. Wait a minute and try again.";
const char *const kTooManyOpenRooms = "Too many games are open from your network. End one and try again.";
const char *const kServerFull = "The WORDLARK server is busy. Try again in a few minutes.";
} // namespace reasons

// Fresh codes tried before a host is told the server is busy; with 31^6
// codes, a second try is already rare.
constexpr int kCodeAttempts = 8;
// What a joiner may send while its room is looked up: its hello, and a few
// more that an unadmitted joiner sends in vain.
constexpr qsizetype kEarlyFrames = 4;
// Room codes are 6 characters; anything much longer names no room.
constexpr qsizetype kLongestCode = 16;

QByteArray encode(const Json &message) {
    return QByteArray::fromStdString(message.dump());
}

// Adds `utf8` (valid UTF-8) as a JSON string: the envelope around every frame
// a joiner sends is written without a JSON library, as that is the hot path.
void appendJsonString(QByteArray &out, QByteArrayView utf8) {
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    // Bytes that need no escape are copied in runs, and runStart marks the first one not yet
    // copied. For a"b the run a goes out at index 1, the escaped quote follows, and runStart
    // becomes 2, which leaves b to the append after the loop.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // Unsigned, because bytes of multi-byte characters are 0x80 and above; as negative chars
        // they would pass for control characters and be escaped.
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.data() + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
    }
    out.append(utf8.data() + runStart, utf8.size() - runStart);
    out.append('"');
}

// The cid goes in without escaping. newCid() makes it of base-36 digits, after the instance's name
// in a cluster, so that name must not hold a character JSON has to escape.
QByteArray fromEnvelope(const QByteArray &cid, QByteArrayView text) {
    QByteArray envelope;
    // The fixed parts and quotes take 31 bytes, so a text without escapes fits into one
    // allocation.
    envelope.reserve(text.size() + cid.size() + 32);
    envelope.append(R"({"t":"from","cid":")");
    envelope.append(cid);
    envelope.append(R"(","data":)");
    appendJsonString(envelope, text);
    envelope.append('}');
    return envelope;
}

QByteArray openEnvelope(const QByteArray &cid, const QString &who) {
    return encode(Json{{"t", "open"}, {"cid", cid.toStdString()}, {"who", toStd(who)}});
}

// The directory is given this hash while the token stays with the hub and the host. takeOverRoom()
// hashes what a host presents and compares the two hashes.
QByteArray tokenHash(const QByteArray &token) {
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex();
}

const QByteArray kAway = R"({"t":"away"})";

const QByteArray kBack = R"({"t":"back"})";

} // namespace

// A joiner connected to this instance; those on other instances are mere entries in Room::remote.
// The room's map owns it, m_joiners points to it by connection, and `room` is a plain pointer back
// that holds while the joiner is in that map.
struct RoomHub::Joiner {
    QByteArray cid;
    WebSocketConnection *connection = nullptr;
    Room *room = nullptr;
    // Decides whether the host's "all" frames reach the joiner. Frames sent to it alone arrive
    // either way, so the host can answer a hello before it admits.
    bool admitted = false;
    // An unadmitted joiner has one message, its hello.
    bool spoke = false;
    QTimer admitTimer;
};

// One of two kinds. Owned here, it uses `host`, `token` and `remote`; owned elsewhere, `host`
// stays null and `remote` empty, and it serves the joiners connected here. adoptRoom() and
// onMoved() turn one kind into the other in place, so the local joiners keep their connections.
struct RoomHub::Room {
    QString code;
    // The client that opened it.
    QString owner;
    QByteArray token;
    WebSocketConnection *host = nullptr;
    // Whether the joiners here were last told "away". It is mostly changed through std::exchange,
    // so that a change is announced once however many events report it.
    bool awayAnnounced = false;
    // Owned here: how long the host may stay away. Owned elsewhere: how long
    // the joiners here wait for a host whose instance is gone.
    QTimer away;
    // Joiners connected here.
    std::map<QByteArray, std::unique_ptr<Joiner>> joiners;
    // Owned here: joiners connected to other instances, and the instance of each.
    std::map<QByteArray, QByteArray> remote;
    // The instance that owns the room; empty when that is this one.
    QByteArray ownerInstance;

    bool ownedHere() const { return ownerInstance.isEmpty(); }
    // Joiners' frames reach nobody now.
    bool hostMissing() const { return ownedHere() ? host == nullptr : awayAnnounced; }
};

RoomHub::RoomHub(const RelayOptions &options, const Clock &clock, RelayMetrics &metrics, ClusterLink *cluster,
                 QObject *parent)
    : QObject(parent), m_options(options), m_clock(clock), m_metrics(metrics), m_cluster(cluster),
      m_roomLimit(clock, options.roomsPerMinute) {
    // Without a link no heartbeat runs, rooms are all owned here and `remote` stays empty, which
    // is why code such as toElsewhere() may use m_cluster without a check.
    if (!m_cluster)
        return;
    connect(m_cluster, &ClusterLink::received, this, &RoomHub::onClusterMessage);
    connect(&m_heartbeat, &QTimer::timeout, this, &RoomHub::heartbeat);
    m_heartbeat.start(m_options.clusterHeartbeat);
    // Others look this instance up as soon as it has rooms.
    heartbeat();
}

// Defined here, where Room and Joiner are complete, as destroying the retired joiners needs their
// full type.
RoomHub::~RoomHub() = default;

// The sentence for the player travels as a message, since a WebSocket close reason holds at most
// 123 bytes; the short label serves as close reason and as metrics label. The message has to go
// out before the close.
void RoomHub::refuse(WebSocketConnection *connection, const QByteArray &label, const QString &reason) {
    m_metrics.refuse(label);
    connection->sendText(encode(Json{{"t", "refused"}, {"reason", toStd(reason)}}));
    connection->close(PolicyViolation, label);
}

// The version is checked before a room is touched: a missing, non-numeric or too low `v` counts as
// too old. A `resume` that is present but empty still goes to resumeRoom(), which refuses it, so a
// failed resume does not silently open a second room.
void RoomHub::addHost(WebSocketConnection *connection, const QString &client, const QByteArray &query) {
    const QUrlQuery parameters(QString::fromLatin1(query));
    bool numeric = false;
    const int version = parameters.queryItemValue(QStringLiteral("v")).toInt(&numeric);
    if (!numeric || version < kMinVersion) {
        refuse(connection, "version", QString::fromUtf8(reasons::kHostTooOld));
        return;
    }
    if (version > kMaxVersion) {
        refuse(connection, "version", QString::fromUtf8(reasons::kHostTooNew));
        return;
    }
    if (parameters.hasQueryItem(QStringLiteral("resume")))
        resumeRoom(connection, parameters.queryItemValue(QStringLiteral("resume")));
    else
        openRoom(connection, client);
}

void RoomHub::openRoom(WebSocketConnection *connection, const QString &client) {
    // maxRooms bounds this instance alone, while a client's limits count across all instances when
    // there is a link.
    if (ownedRooms() >= m_options.maxRooms) {
        refuse(connection, "rooms_total", QString::fromUtf8(reasons::kServerFull));
        return;
    }
    if (m_cluster) {
        // The client's open rooms and rooms per minute count on every instance.
        reserveRoom(connection, client, 1);
        return;
    }
    if (m_roomsByClient.value(client) >= m_options.roomsPerAddress) {
        refuse(connection, "rooms_per_address", QString::fromUtf8(reasons::kTooManyOpenRooms));
        return;
    }
    // Asked last, so a client already refused for its open rooms does not reach the rate limiter.
    if (!m_roomLimit.allow(client)) {
        refuse(connection, "room_rate", QString::fromUtf8(reasons::kTooManyRooms));
        return;
    }
    QString code;
    // Alone, m_rooms knows each open room, so looking there is enough to keep codes unique. With
    // 31^6, about 887 million codes, and 5,000 rooms open, a draw meets a used code about once in
    // 177,500 times.
    do {
        code = m_options.newRoomCode();
    } while (m_rooms.contains(code));
    Room &room = createRoom(code, newResumeToken(), client);
    ++m_metrics.roomsOpened;
    attachHost(room, connection);
    sendRoom(room, connection);
}

// Draws a new code and token for each attempt and creates the room only when the directory has
// reserved the code. Attempts count from 1 and a taken code is retried while attempt is below
// kCodeAttempts, so at most eight are made before the host hears that the server is busy.
void RoomHub::reserveRoom(QPointer<WebSocketConnection> connection, const QString &client, int attempt) {
    const QString code = m_options.newRoomCode();
    const QByteArray token = newResumeToken();
    m_cluster->reserveRoom(
        code, tokenHash(token), client,
        [this, connection, client, attempt, code, token](ClusterLink::Reservation reservation) {
            // The host may have left while the directory was asked. The pointer covers a deleted
            // connection, isOpen() one that is closing.
            const bool waiting = connection && connection->isOpen();
            switch (reservation) {
            case ClusterLink::Reservation::Reserved:
                if (!waiting || m_rooms.contains(code)) {
                    // When the host has left, the reservation is given back, or the code would
                    // stay taken with no room behind it.
                    m_cluster->releaseRoom(code, client);
                    return;
                }
                {
                    Room &room = createRoom(code, token, client);
                    ++m_metrics.roomsOpened;
                    attachHost(room, connection);
                    sendRoom(room, connection);
                }
                return;
            case ClusterLink::Reservation::CodeTaken:
                if (waiting && attempt < kCodeAttempts)
                    reserveRoom(connection, client, attempt + 1);
                else if (waiting)
                    refuse(connection, "rooms_total", QString::fromUtf8(reasons::kServerFull));
                return;
            case ClusterLink::Reservation::RateLimited:
                if (waiting)
                    refuse(connection, "room_rate", QString::fromUtf8(reasons::kTooManyRooms));
                return;
            case ClusterLink::Reservation::TooManyOpen:
                if (waiting)
                    refuse(connection, "rooms_per_address", QString::fromUtf8(reasons::kTooManyOpenRooms));
                return;
            case ClusterLink::Reservation::Unavailable:
                if (waiting)
                    refuse(connection, "directory", QString::fromUtf8(reasons::kServerFull));
                return;
            }
        });
}

// Makes a room owned here that has no host yet; the caller attaches one or starts the away timer.
// The count raised for the client is lowered again by endRoom() or onMoved(). The reference stays
// good while the room is in m_rooms.
RoomHub::Room &RoomHub::createRoom(const QString &code, const QByteArray &token, const QString &client) {
    auto room = std::make_shared<Room>();
    room->code = code;
    room->token = token;
    room->owner = client;
    ++m_roomsByClient[client];
    room->away.setSingleShot(true);
    // The lambda holds a plain pointer because the timer is part of the room and cannot fire after
    // it. A shared_ptr would be kept by the room's own timer, and the room would never be freed.
    connect(&room->away, &QTimer::timeout, this,
            [this, raw = room.get()] { endRoom(*raw, nullptr, GoingAway); });
    m_rooms.insert(code, room);
    return *room;
}

void RoomHub::sendRoom(Room &room, WebSocketConnection *connection) {
    connection->sendText(
        encode(Json{{"t", "room"}, {"code", toStd(room.code)}, {"resume", room.token.toStdString()}}));
}

// `resume` has the form CODE.TOKEN, split at the last dot; the code is put in upper case, the
// token is taken as it is. A room owned here is settled here. One that is unknown, or known as
// owned elsewhere, goes to the directory if there is a link.
void RoomHub::resumeRoom(WebSocketConnection *connection, const QString &resume) {
    const qsizetype dot = resume.lastIndexOf(QLatin1Char('.'));
    const QString code = dot < 0 ? QString() : resume.left(dot).toUpper();
    const QByteArray token = resume.mid(dot + 1).toLatin1();
    const auto found = dot < 0 ? m_rooms.constEnd() : m_rooms.constFind(code);
    if (found != m_rooms.constEnd() && found.value()->ownedHere()) {
        // A wrong token gets the same answer as a room that does not exist, so the reply does not
        // tell whether the code is in use.
        if (!sameSecret(found.value()->token, token)) {
            refuse(connection, "resume_failed", QString::fromUtf8(reasons::kRoomEnded));
            return;
        }
        resumeHere(*found.value(), connection);
        return;
    }
    if (!m_cluster || dot < 0 || code.size() > kLongestCode) {
        refuse(connection, "resume_failed", QString::fromUtf8(reasons::kRoomEnded));
        return;
    }
    takeOverRoom(connection, code, token);
}

void RoomHub::resumeHere(Room &room, WebSocketConnection *connection) {
    if (WebSocketConnection *previous = std::exchange(room.host, nullptr)) {
        // The host noticed the drop before we did: its old connection is stale.
        m_hosts.remove(previous);
        previous->close(Normal, "replaced");
    }
    // Left running, this timer would end the room although its host is back.
    room.away.stop();
    attachHost(room, connection);
    ++m_metrics.roomsResumed;
    // Joiners may have come or gone while the host was cut off, so it gets the ids of all present,
    // here and on other instances, to compare with its own list.
    Json joiners = Json::array();
    for (const auto &[cid, joiner] : room.joiners)
        joiners.push_back(cid.toStdString());
    for (const auto &[cid, instance] : room.remote)
        joiners.push_back(cid.toStdString());
    connection->sendText(encode(Json{{"t", "room"},
                                     {"code", toStd(room.code)},
                                     {"resume", room.token.toStdString()},
                                     {"resumed", true},
                                     {"joiners", joiners}}));
    // The host has its room message before the joiners hear "back" and start to send. If the new
    // connection replaced a stale one that nobody had noticed, they were never told "away" and
    // hear nothing now.
    if (std::exchange(room.awayAnnounced, false)) {
        toJoiners(room, kBack);
        toElsewhere(room, ClusterMessage{ClusterMessage::Kind::Back, room.code, {}, {}, {}});
    }
}

// The host comes back through this instance to a room another one owned:
// the directory moves the room here, once its token is proven.
void RoomHub::takeOverRoom(QPointer<WebSocketConnection> connection, const QString &code,
                           const QByteArray &token) {
    // Goes in two steps, each with an answer that may come after the host has left: read the
    // directory's entry and check the token against its hash, then move the room, given the entry
    // that was read.
    m_cluster->findRoom(code, [this, connection, code, token](std::optional<DirectoryRoom> found) {
        if (!connection || !connection->isOpen())
            return;
        // An entry that still names this instance is refused, because resumeRoom() comes here only
        // after finding no room of that code owned here.
        if (!found || found->owner == m_cluster->instance() ||
            !sameSecret(found->tokenHash, tokenHash(token))) {
            refuse(connection, "resume_failed", QString::fromUtf8(reasons::kRoomEnded));
            return;
        }
        m_cluster->takeOver(code, *found, [this, connection, code, token, seen = *found](auto members) {
            const bool waiting = connection && connection->isOpen();
            if (!members) {
                if (waiting)
                    refuse(connection, "resume_failed", QString::fromUtf8(reasons::kRoomEnded));
                return;
            }
            // The room is adopted even when the host has dropped again: the directory now names
            // this instance, so the room has to be here for the host's next try.
            adoptRoom(waiting ? connection.data() : nullptr, code, token, seen, *members);
        });
    });
}

void RoomHub::adoptRoom(WebSocketConnection *connection, const QString &code, const QByteArray &token,
                        const DirectoryRoom &seen, const ClusterLink::Members &members) {
    // The room may be owned here already, kept here for its joiners, or not known here at all.
    // `seen` is the directory's entry from before the move and still names the old owner;
    // `members` maps joiner ids to their instances.
    Room *room = m_rooms.value(code).get();
    if (room && room->ownedHere()) {
        // Resumed here twice at once; the room is here already.
        if (connection)
            resumeHere(*room, connection);
        return;
    }
    if (room) {
        // Its joiners here stay; the room is this instance's now.
        room->ownerInstance.clear();
        // The room leaves the count of rooms elsewhere and enters its client's count, which
        // createRoom() does for a room that is new here.
        --m_roomsElsewhere;
        room->away.stop();
        room->token = token;
        room->owner = seen.client;
        ++m_roomsByClient[seen.client];
    } else {
        room = &createRoom(code, token, seen.client);
    }
    for (const auto &[cid, instance] : members) {
        // Joiners on this instance are in room->joiners already; listed in `remote` as well they
        // would count twice towards joinersPerRoom.
        if (instance != m_cluster->instance())
            room->remote.emplace(cid, instance);
    }
    ++m_metrics.roomsTakenOver;
    // Every instance with joiners, and the one that owned the room, learn
    // where it is now, and whether the host was cut off with its instance.
    QSet<QByteArray> instances{seen.owner};
    for (const auto &[cid, instance] : room->remote)
        instances.insert(instance);
    // hostThere is false when the host dropped during the move, ownerLost is true when the old
    // owner had stopped beating. onMoved() on the other instances decides by these two what their
    // joiners hear.
    const MoveNotice notice{connection != nullptr, !seen.ownerAlive};
    for (const QByteArray &instance : std::as_const(instances))
        m_cluster->send(instance, ClusterMessage{ClusterMessage::Kind::Moved, code, {}, {}, notice.encode()});
    // The joiners here are told "away" even when the host is back, so that resumeHere() follows it
    // with "back". Those on other instances get the same pair from onMoved().
    if (notice.ownerLost && !std::exchange(room->awayAnnounced, true))
        toJoiners(*room, kAway);
    if (connection) {
        resumeHere(*room, connection);
        return;
    }
    if (!std::exchange(room->awayAnnounced, true))
        toJoiners(*room, kAway);
    // Without a host the room waits as if the host had just left: 50 s by default, then the timer
    // ends it.
    room->away.start(m_options.hostAway);
}

void RoomHub::attachHost(Room &room, WebSocketConnection *connection) {
    room.host = connection;
    m_hosts.insert(connection, &room);
    connection->setFrameRate(m_options.hostFramesPerSecond, m_options.hostFramesPerSecond * 2);
    // The slots carry the connection and not the room. Once the room has ended or the host was
    // replaced, m_hosts has no entry for it, so a late frame or a late finished does nothing.
    connect(connection, &WebSocketConnection::textReceived, this,
            [this, connection](const QByteArray &text) { onHostText(connection, text); });
    connect(connection, &WebSocketConnection::finished, this, [this, connection] { onHostGone(connection); });
}

void RoomHub::addJoiner(WebSocketConnection *connection, const QString &client, const QByteArray &code,
                        const std::function<void()> &unknown) {
    // Codes are kept in upper case, so a player who types abc234 finds ABC234.
    const QString upper = QString::fromLatin1(code).toUpper();
    // This also finds a room owned elsewhere that already has a joiner here, which saves asking
    // the directory.
    if (const auto found = m_rooms.constFind(upper); found != m_rooms.constEnd()) {
        admitJoiner(*found.value(), connection, client);
        return;
    }
    if (!m_cluster || upper.size() > kLongestCode) {
        // Counted before the answer leaves, so the client's next join sees it.
        unknown();
        refuse(connection, "unknown_room", QString::fromUtf8(reasons::kUnknownRoom));
        return;
    }
    findElsewhere(connection, client, upper, unknown);
}

// Asks the directory who owns the room, sets up this instance's part of it if need be, and admits
// the joiner there. `unknown` is called only when there is no such room.
void RoomHub::findElsewhere(QPointer<WebSocketConnection> connection, const QString &client,
                            const QString &code, const std::function<void()> &unknown) {
    // The joiner may speak (its hello) before the room is found: that is kept.
    auto early = std::make_shared<QByteArrayList>();
    const QMetaObject::Connection keeping =
        connect(connection, &WebSocketConnection::textReceived, this, [early](const QByteArray &text) {
            // The first four frames are kept and later ones dropped, which bounds what a waiting
            // client can make the relay hold.
            if (early->size() < kEarlyFrames)
                early->append(text);
        });
    m_cluster->findRoom(
        code, [this, connection, client, code, unknown, early, keeping](std::optional<DirectoryRoom> found) {
            // Comes before admitJoiner() connects its own slot, so that a frame is handled by one
            // of the two and not by both.
            disconnect(keeping);
            if (!connection || !connection->isOpen())
                return;
            Room *room = m_rooms.value(code).get();
            // Another joiner of the room may have arrived here meanwhile.
            if (!room && (!found || found->owner == m_cluster->instance())) {
                // An entry that names this instance ends here too, as m_rooms has just shown that
                // no such room is here.
                unknown();
                refuse(connection, "unknown_room", QString::fromUtf8(reasons::kUnknownRoom));
                return;
            }
            // The code was right, so `unknown` is not called. The joiner is asked to try again, as
            // the host may still resume through another instance.
            if (!room && !found->ownerAlive) {
                refuse(connection, "host_away", QString::fromUtf8(reasons::kHostAway));
                return;
            }
            if (!room) {
                // Built without createRoom(), which would count the room towards its client here
                // as well as at the owner. The away timer is only prepared; it starts when the
                // owner is found to be gone.
                auto elsewhere = std::make_shared<Room>();
                elsewhere->code = code;
                elsewhere->owner = found->client;
                elsewhere->ownerInstance = found->owner;
                elsewhere->away.setSingleShot(true);
                connect(&elsewhere->away, &QTimer::timeout, this,
                        [this, raw = elsewhere.get()] { endRoom(*raw, nullptr, GoingAway); });
                m_rooms.insert(code, elsewhere);
                ++m_roomsElsewhere;
                room = elsewhere.get();
            }
            admitJoiner(*room, connection, client);
            // admitJoiner() may have refused the connection, and then the kept frames are dropped.
            // Otherwise they pass through onJoinerText() like later ones, which lets just the
            // first through before admission.
            if (m_joiners.contains(connection)) {
                for (const QByteArray &text : std::as_const(*early))
                    onJoinerText(connection, text);
            }
        });
}

// Enters the joiner and tells the host, which has admitWait, 15 s by default, to answer with
// "admit" before the timer drops the joiner. A missing host is checked first, as nobody could
// admit.
void RoomHub::admitJoiner(Room &room, WebSocketConnection *connection, const QString &client) {
    if (room.hostMissing()) {
        refuse(connection, "host_away", QString::fromUtf8(reasons::kHostAway));
        return;
    }
    // The owner counts the joiners of a room owned elsewhere.
    if (room.ownedHere() && int(room.joiners.size() + room.remote.size()) >= m_options.joinersPerRoom) {
        // Joiners here and elsewhere count together: with a limit of 24, 20 here and 4 elsewhere
        // leave no place. Those still waiting for admission count too, so a burst of hellos cannot
        // overfill the room.
        refuse(connection, "room_full", QString::fromUtf8(reasons::kRoomFull));
        return;
    }
    auto joiner = std::make_unique<Joiner>();
    joiner->cid = newCid();
    joiner->connection = connection;
    joiner->room = &room;
    joiner->admitTimer.setSingleShot(true);
    connect(&joiner->admitTimer, &QTimer::timeout, this, [this, raw = joiner.get()] {
        m_metrics.refuse("not_admitted");
        dropJoiner(*raw, PolicyViolation, "not admitted");
    });
    joiner->admitTimer.start(m_options.admitWait);
    connection->setFrameRate(m_options.joinerFramesPerSecond, m_options.joinerFramesPerSecond * 5);
    m_joiners.insert(connection, joiner.get());
    // Copied because the joiner is moved into the map on the next line while its id is still
    // needed below.
    const QByteArray cid = joiner->cid;
    room.joiners.emplace(cid, std::move(joiner));
    connect(connection, &WebSocketConnection::textReceived, this,
            [this, connection](const QByteArray &text) { onJoinerText(connection, text); });
    // Looks the joiner up at the time of the signal. dropJoiner() and endRoom() take the entry out
    // before they close the connection, so one they closed is not dropped a second time.
    connect(connection, &WebSocketConnection::finished, this, [this, connection] {
        if (Joiner *gone = m_joiners.value(connection))
            dropJoiner(*gone, Normal, {});
    });
    // An instance that takes the room over fills `remote` from this list in the directory.
    if (m_cluster)
        m_cluster->addMember(room.code, cid);
    if (room.ownedHere())
        toHost(room, openEnvelope(cid, client));
    else
        m_cluster->send(room.ownerInstance,
                        ClusterMessage{ClusterMessage::Kind::Open, room.code, cid, {}, client.toUtf8()});
}

// Carries out the host's commands. Text that is not a JSON object, has no string "t" or names
// another command is ignored and the host stays connected; so is a command for a joiner that is
// not there.
void RoomHub::onHostText(WebSocketConnection *connection, const QByteArray &text) {
    Room *room = m_hosts.value(connection);
    if (!room)
        return;
    const Json message = tryParseOutsideJson(text).value_or(Json());
    if (!message.is_object())
        return;
    const auto field = [&message](const char *key) -> const Json * {
        const auto it = message.find(key);
        return it == message.end() ? nullptr : &*it;
    };
    // A value of the wrong type reads as absent, so a numeric "cid" gives an empty id, which no
    // joiner has. The pointer leads into `message` and is good only while that lives.
    const auto stringField = [&field](const char *key) -> const std::string * {
        const Json *value = field(key);
        return value && value->is_string() ? &value->get_ref<const std::string &>() : nullptr;
    };
    const auto cidOf = [&](const char *key) -> QByteArray {
        const std::string *cid = stringField(key);
        return cid ? QByteArray::fromStdString(*cid) : QByteArray();
    };
    const auto joinerOf = [&](const char *key) -> Joiner * {
        const auto it = room->joiners.find(cidOf(key));
        return it == room->joiners.end() ? nullptr : it->second.get();
    };
    const auto instanceOf = [&](const QByteArray &cid) -> const QByteArray * {
        const auto it = room->remote.find(cid);
        return it == room->remote.end() ? nullptr : &it->second;
    };
    const std::string *type = stringField("t");
    if (!type)
        return;
    if (*type == "to") {
        if (const std::string *data = stringField("data"))
            sendToJoiner(*room, cidOf("cid"), QByteArray::fromStdString(*data));
    } else if (*type == "all") {
        const std::string *data = stringField("data");
        if (!data)
            return;
        const Joiner *except = joinerOf("except");
        // Frames from a server are not masked, so one frame has the right bytes for each receiver
        // and is built once.
        const QByteArray frame =
            WebSocketConnection::textFrame(QByteArrayView(data->data(), qsizetype(data->size())));
        for (const auto &[cid, joiner] : room->joiners) {
            if (joiner->admitted && joiner.get() != except)
                joiner->connection->sendFrame(frame);
        }
        // The other instances apply the exception and the admitted check to their own joiners, so
        // the excepted id goes along even when it is not a joiner here.
        if (!room->remote.empty())
            toElsewhere(*room, ClusterMessage{ClusterMessage::Kind::All,
                                              room->code,
                                              cidOf("except"),
                                              {},
                                              QByteArray::fromStdString(*data)});
    } else if (*type == "admit") {
        // The flag and the timer of a joiner elsewhere live on its own instance, so the admission
        // is passed on there.
        if (Joiner *joiner = joinerOf("cid")) {
            joiner->admitted = true;
            joiner->admitTimer.stop();
        } else if (const QByteArray cid = cidOf("cid"); const QByteArray *instance = instanceOf(cid)) {
            m_cluster->send(*instance, ClusterMessage{ClusterMessage::Kind::Admit, room->code, cid, {}, {}});
        }
    } else if (*type == "kick") {
        // The host hears "close" for a kicked joiner either way: from dropJoiner() here, or when
        // the joiner's own instance has dropped it and sends Close back.
        if (Joiner *joiner = joinerOf("cid"))
            dropJoiner(*joiner, Normal, "removed");
        else if (const QByteArray cid = cidOf("cid"); const QByteArray *instance = instanceOf(cid))
            m_cluster->send(*instance, ClusterMessage{ClusterMessage::Kind::Kick, room->code, cid, {}, {}});
    } else if (*type == "end") {
        const std::string *data = stringField("data");
        const QByteArray bytes = data ? QByteArray::fromStdString(*data) : QByteArray();
        // A null pointer means no last frame at all, while an empty "data" string still sends an
        // empty one, so the two are kept apart.
        endRoom(*room, data ? &bytes : nullptr, Normal);
    }
}

// Looks among the local joiners, then the remote ones. An id in neither is dropped silently, as
// the joiner may have left while the host's message was under way.
void RoomHub::sendToJoiner(Room &room, const QByteArray &cid, const QByteArray &data) {
    if (const auto local = room.joiners.find(cid); local != room.joiners.end())
        local->second->connection->sendText(data);
    else if (const auto remote = room.remote.find(cid); remote != room.remote.end())
        m_cluster->send(remote->second, ClusterMessage{ClusterMessage::Kind::To, room.code, cid, {}, data});
}

// A dropped host does not end its room: the away timer gives it hostAway, 50 s by default, to
// resume. The comparison with room->host leaves alone a room that has another connection by now.
void RoomHub::onHostGone(WebSocketConnection *connection) {
    Room *room = m_hosts.take(connection);
    if (!room || room->host != connection)
        return;
    room->host = nullptr;
    room->awayAnnounced = true;
    toJoiners(*room, kAway);
    toElsewhere(*room, ClusterMessage{ClusterMessage::Kind::Away, room->code, {}, {}, {}});
    room->away.start(m_options.hostAway);
}

void RoomHub::onJoinerText(WebSocketConnection *connection, const QByteArray &text) {
    Joiner *joiner = m_joiners.value(connection);
    // Frames are dropped and not queued while the host is missing. This comes before the next
    // check, so a hello lost that way does not use up the joiner's one message.
    if (!joiner || joiner->room->hostMissing())
        return;
    // std::exchange gives back the old value: false for the first frame, which passes, and true
    // for the ones after it, which are dropped. Once the joiner is admitted, `spoke` is not looked
    // at.
    if (!joiner->admitted && std::exchange(joiner->spoke, true))
        return;
    Room &room = *joiner->room;
    // room.host cannot be null here, since hostMissing() was false for a room owned here.
    if (room.ownedHere())
        room.host->sendText(fromEnvelope(joiner->cid, text));
    else
        m_cluster->send(room.ownerInstance,
                        ClusterMessage{ClusterMessage::Kind::From, room.code, joiner->cid, {}, text});
}

// Open, From and Close are meant for a room's owner, Moved announces a new one, and the rest come
// from an owner and go to onOwnerMessage(). A message may arrive after its room has ended or
// moved, so the cases check that it still applies.
void RoomHub::onClusterMessage(const ClusterMessage &message) {
    using Kind = ClusterMessage::Kind;
    Room *room = m_rooms.value(message.code).get();
    switch (message.kind) {
    case Kind::Open:
        if (!room || !room->ownedHere() || !room->host) {
            // The joiner is already entered on its own instance, so a refusal has to travel back
            // to undo that. The payload is the label, a space and the sentence; the receiver
            // splits at the first space, so a label must not contain one.
            const QByteArray reason = room && room->ownedHere()
                                          ? QByteArray("host_away ") + reasons::kHostAway
                                          : QByteArray("unknown_room ") + reasons::kRoomEnded;
            m_cluster->send(message.sender,
                            ClusterMessage{Kind::Refuse, message.code, message.cid, {}, reason});
        } else if (int(room->joiners.size() + room->remote.size()) >= m_options.joinersPerRoom) {
            m_cluster->send(message.sender, ClusterMessage{Kind::Refuse,
                                                           message.code,
                                                           message.cid,
                                                           {},
                                                           QByteArray("room_full ") + reasons::kRoomFull});
        } else {
            // Entered before the host is told, so that the host's answer finds the joiner's
            // instance.
            room->remote.emplace(message.cid, message.sender);
            toHost(*room, openEnvelope(message.cid, QString::fromUtf8(message.payload)));
        }
        return;
    case Kind::From:
        // Frames of a joiner that is not in `remote`, because it was refused or has left, do not
        // reach the host.
        if (room && room->ownedHere() && room->host && room->remote.count(message.cid))
            room->host->sendText(fromEnvelope(message.cid, message.payload));
        return;
    case Kind::Close:
        // erase() gives the number removed, so the host hears "close" only for a joiner that was
        // still entered.
        if (room && room->ownedHere() && room->remote.erase(message.cid))
            toHost(*room, R"({"t":"close","cid":")" + message.cid + R"("})");
        return;
    case Kind::Moved:
        if (room)
            onMoved(*room, message.sender, MoveNotice::decode(message.payload));
        return;
    default:
        // Only the owner speaks for a room; an instance that lost it is not heard.
        if (room && !room->ownedHere() && room->ownerInstance == message.sender)
            onOwnerMessage(*room, message);
    }
}

void RoomHub::onOwnerMessage(Room &room, const ClusterMessage &message) {
    using Kind = ClusterMessage::Kind;
    // Null below when the joiner left while the message was on its way; that is normal and the
    // message is dropped.
    const auto local = room.joiners.find(message.cid);
    Joiner *joiner = local == room.joiners.end() ? nullptr : local->second.get();
    switch (message.kind) {
    case Kind::To:
        if (joiner)
            joiner->connection->sendText(message.payload);
        return;
    case Kind::All: {
        const QByteArray frame = WebSocketConnection::textFrame(message.payload);
        for (const auto &[cid, each] : room.joiners) {
            if (each->admitted && cid != message.cid)
                each->connection->sendFrame(frame);
        }
        return;
    }
    case Kind::Admit:
        if (joiner) {
            joiner->admitted = true;
            joiner->admitTimer.stop();
        }
        return;
    case Kind::Kick:
        if (joiner)
            dropJoiner(*joiner, Normal, "removed");
        return;
    case Kind::Refuse:
        if (joiner) {
            // "room_full This game is full." splits into the label room_full, for the metrics and
            // the close, and the sentence shown to the player.
            const qsizetype space = message.payload.indexOf(' ');
            const QByteArray label = message.payload.left(space);
            m_metrics.refuse(label);
            joiner->connection->sendText(
                encode(Json{{"t", "refused"}, {"reason", message.payload.mid(space + 1).toStdString()}}));
            // dropJoiner() also sends Close to the owner, which never entered this id and so
            // ignores it.
            dropJoiner(*joiner, PolicyViolation, label);
        }
        return;
    case Kind::End: {
        // "CODE" or "CODE+" when the room's last frame comes along.
        const bool withData = message.cid.endsWith('+');
        // An End concerns no single joiner, so its cid field carries the close code: "1001+" is
        // 1001 with a last frame in the payload, "1001" the same without one. Text that is no
        // number reads as 0 and becomes Normal.
        const auto closeCode = quint16(message.cid.chopped(withData ? 1 : 0).toUInt());
        endRoom(room, withData ? &message.payload : nullptr, closeCode ? closeCode : quint16(Normal));
        return;
    }
    case Kind::Away:
        if (!std::exchange(room.awayAnnounced, true))
            toJoiners(room, kAway);
        return;
    case Kind::Back:
        // onInstancesGone() may have started this timer; left running it would end the room here
        // although its host is back.
        room.away.stop();
        if (std::exchange(room.awayAnnounced, false))
            toJoiners(room, kBack);
        return;
    default:
        return;
    }
}

// The room's host resumed on `owner`.
void RoomHub::onMoved(Room &room, const QByteArray &owner, MoveNotice notice) {
    // This instance owned the room until now, so it gives up what an owner keeps: the host's
    // connection, the place in the client's count and the list of remote joiners. If no joiner is
    // connected here, the room goes altogether.
    if (room.ownedHere()) {
        // The host's connection here went stale unnoticed, or it is away.
        if (WebSocketConnection *host = std::exchange(room.host, nullptr)) {
            m_hosts.remove(host);
            host->close(Normal, "replaced");
        }
        if (const auto owned = m_roomsByClient.find(room.owner);
            owned != m_roomsByClient.end() && --owned.value() <= 0)
            m_roomsByClient.erase(owned);
        room.remote.clear();
        ++m_roomsElsewhere;
        if (room.joiners.empty()) {
            --m_roomsElsewhere;
            retire(m_rooms.take(room.code));
            return;
        }
    }
    // From here on frames go to the new owner, and onClusterMessage() no longer listens to the old
    // one.
    room.ownerInstance = owner;
    room.away.stop();
    // Frames sent to a lost instance are gone: joiners hold theirs until the
    // host's catch-up.
    if (notice.ownerLost && !std::exchange(room.awayAnnounced, true))
        toJoiners(room, kAway);
    // When the owner was lost and the host is there, a flag that starts as false becomes true
    // above and false again below, so the joiners get "away" and at once "back". Without a host
    // they stay away until the new owner sends Back.
    if (!notice.hostThere) {
        if (!std::exchange(room.awayAnnounced, true))
            toJoiners(room, kAway);
    } else if (std::exchange(room.awayAnnounced, false)) {
        toJoiners(room, kBack);
    }
}

// Takes a joiner out of all places that know it: the connection map, the host's view, the
// directory and the room. The admission timer, a kick, a refusal, a lost connection and shutdown
// all come through here.
void RoomHub::dropJoiner(Joiner &joiner, quint16 closeCode, const QByteArray &closeReason) {
    Room &room = *joiner.room;
    const auto it = room.joiners.find(joiner.cid);
    if (it == room.joiners.end())
        return;
    Joiner &gone = *it->second;
    m_joiners.remove(gone.connection);
    gone.connection->close(closeCode, closeReason);
    if (room.ownedHere())
        toHost(room, R"({"t":"close","cid":")" + gone.cid + R"("})");
    else
        m_cluster->send(room.ownerInstance,
                        ClusterMessage{ClusterMessage::Kind::Close, room.code, gone.cid, {}, {}});
    if (m_cluster)
        m_cluster->removeMember(room.code, gone.cid);
    // Moved out before the erase, which would otherwise destroy the joiner and with it the timer
    // that may be calling this.
    retire(std::move(it->second));
    room.joiners.erase(it);
    // Nothing keeps a room owned elsewhere here once its last joiner left.
    if (!room.ownedHere() && room.joiners.empty()) {
        --m_roomsElsewhere;
        room.away.stop();
        // retire() holds on to the room until the event loop turns, so a caller's reference does
        // not dangle on return.
        retire(m_rooms.take(room.code));
    }
}

// take() removes the room and also guards against a second end: timer, host and shutdown can all
// lead here, and the later one finds nothing. `keep` holds the room alive while `room` is still
// used.
void RoomHub::endRoom(Room &room, const QByteArray *data, quint16 closeCode) {
    std::shared_ptr<Room> keep = m_rooms.take(room.code);
    if (!keep)
        return;
    if (room.ownedHere()) {
        if (const auto owned = m_roomsByClient.find(room.owner);
            owned != m_roomsByClient.end() && --owned.value() <= 0)
            m_roomsByClient.erase(owned);
        if (m_cluster) {
            // Sent while `remote` is still filled, since toElsewhere() reads the instances from
            // it.
            toElsewhere(room, ClusterMessage{ClusterMessage::Kind::End,
                                             room.code,
                                             QByteArray::number(closeCode) + (data ? "+" : ""),
                                             {},
                                             data ? *data : QByteArray()});
            // Only the owner releases the code in the directory; an instance that merely held
            // joiners leaves it alone.
            m_cluster->releaseRoom(room.code, room.owner);
        }
    } else {
        --m_roomsElsewhere;
    }
    room.away.stop();
    const QByteArray frame = data ? WebSocketConnection::textFrame(*data) : QByteArray();
    for (const auto &[cid, joiner] : room.joiners) {
        // Goes before the close, so that a finished signal finds no joiner and the host is not
        // told of each departure while the room ends.
        m_joiners.remove(joiner->connection);
        if (data)
            joiner->connection->sendFrame(frame);
        joiner->connection->close(closeCode, "game over");
    }
    for (auto &[cid, joiner] : room.joiners)
        retire(std::move(joiner));
    room.joiners.clear();
    room.remote.clear();
    if (WebSocketConnection *host = std::exchange(room.host, nullptr)) {
        // The same order for the host: onHostGone() then finds no room and does not start the away
        // timer.
        m_hosts.remove(host);
        host->close(closeCode, "game over");
    }
    retire(std::move(keep));
}

// The host is refused, so it does not try to resume here, and the joiners get "end" as their last
// frame. The list is a copy because endRoom() takes rooms out of m_rooms. Rooms owned elsewhere
// live on and are left to dropAllJoiners().
void RoomHub::endAll(const QString &reason) {
    const QByteArray data = encode(Json{{"t", "end"}, {"reason", toStd(reason)}});
    const QByteArray refusal = encode(Json{{"t", "refused"}, {"reason", toStd(reason)}});
    const QList<std::shared_ptr<Room>> rooms = m_rooms.values();
    for (const std::shared_ptr<Room> &room : rooms) {
        if (!room->ownedHere())
            continue;
        toHost(*room, refusal);
        endRoom(*room, &data, GoingAway);
    }
}

// The entries in m_hosts are left in place, unlike in endRoom(), so that onHostGone() marks each
// room away and starts its timer. keys() is a copy, which that handler may shrink m_hosts under.
void RoomHub::releaseHosts() {
    // Going away, not refused: the host resumes its room on another instance.
    const QList<WebSocketConnection *> hosts = m_hosts.keys();
    for (WebSocketConnection *host : hosts)
        host->close(GoingAway, "moving");
}

// Run after endAll(), this meets only joiners of rooms owned elsewhere. values() is a copy because
// dropJoiner() removes from m_joiners; it also lets go of a room when its last joiner here leaves.
void RoomHub::dropAllJoiners() {
    const QList<Joiner *> joiners = m_joiners.values();
    for (Joiner *joiner : joiners)
        dropJoiner(*joiner, GoingAway, "shutting down");
}

void RoomHub::toHost(Room &room, const QByteArray &message) {
    if (room.host)
        room.host->sendText(message);
}

// Joiners not admitted yet are included, since they too are waiting for the host.
void RoomHub::toJoiners(Room &room, const QByteArray &message) {
    const QByteArray frame = WebSocketConnection::textFrame(message);
    for (const auto &[cid, joiner] : room.joiners)
        joiner->connection->sendFrame(frame);
}

// Once to every other instance holding joiners of a room owned here.
void RoomHub::toElsewhere(Room &room, ClusterMessage message) {
    if (room.remote.empty())
        return;
    // Several joiners may share an instance: with A, A and B in `remote` two messages go out, and
    // each instance passes its own to the joiners it holds. The first four names need no heap
    // memory.
    QVarLengthArray<QByteArray, 4> told;
    for (const auto &[cid, instance] : room.remote) {
        if (told.contains(instance))
            continue;
        told.append(instance);
        m_cluster->send(instance, message);
    }
}

// Reports the rooms owned here and names the instances this one depends on: those holding joiners
// of its rooms and those owning rooms its joiners are in. onInstancesGone() hears which of them
// stopped.
void RoomHub::heartbeat() {
    QList<ClusterLink::OwnedRoom> owned;
    QSet<QByteArray> watched;
    for (const std::shared_ptr<Room> &room : std::as_const(m_rooms)) {
        if (room->ownedHere()) {
            owned.append({room->code, room->owner});
            for (const auto &[cid, instance] : room->remote)
                watched.insert(instance);
        } else {
            watched.insert(room->ownerInstance);
        }
    }
    m_cluster->heartbeat(owned, watched, [this](const QSet<QByteArray> &gone) { onInstancesGone(gone); });
}

// Instances that stopped beating: their joiners have left, and the hosts of
// the rooms they owned may come back through another instance.
void RoomHub::onInstancesGone(const QSet<QByteArray> &gone) {
    if (gone.isEmpty())
        return;
    const QList<std::shared_ptr<Room>> rooms = m_rooms.values();
    for (const std::shared_ptr<Room> &room : rooms) {
        if (room->ownedHere()) {
            // erase() gives the next entry, so the iterator is moved on by hand only past entries
            // that stay.
            for (auto it = room->remote.begin(); it != room->remote.end();) {
                if (!gone.contains(it->second)) {
                    ++it;
                    continue;
                }
                // Copied because the erase destroys the key, which is needed for the two calls
                // after it.
                const QByteArray cid = it->first;
                it = room->remote.erase(it);
                // The lost instance cannot take its joiners off the directory's list any more, so
                // the owner does it.
                m_cluster->removeMember(room->code, cid);
                toHost(*room, R"({"t":"close","cid":")" + cid + R"("})");
            }
        } else if (gone.contains(room->ownerInstance)) {
            if (!std::exchange(room->awayAnnounced, true))
                toJoiners(*room, kAway);
            // With the defaults the joiners here wait 50 s + 3 x 1 s = 53 s for the host to turn
            // up elsewhere. A running timer is left alone, because an instance reported gone on
            // several beats would otherwise push the end back each time.
            if (!room->away.isActive())
                room->away.start(m_options.hostAway + 3 * m_options.clusterHeartbeat);
        }
    }
}

// Base 36 keeps ids short: 35 is z and 36 is 10. The counter only goes up here, so an id that has
// left is not given to a later joiner.
QByteArray RoomHub::newCid() {
    const QByteArray number = QByteArray::number(m_nextCid++, 36);
    // Connection ids name their instance, so they are unique across instances.
    return m_cluster ? m_cluster->instance() + number : number;
}

// Rooms and joiners are freed later: the timer that ends one may be running.
void RoomHub::retire(std::variant<std::unique_ptr<Joiner>, std::shared_ptr<Room>> item) {
    m_retired.push_back(std::move(item));
    // Only the first item of a batch queues the clearing; items added before it runs are freed by
    // the same call.
    if (m_retired.size() == 1)
        QMetaObject::invokeMethod(
            this, [this] { m_retired.clear(); }, Qt::QueuedConnection);
}

// Joiners and hosts are counted where they are connected, and a room counts as away only at its
// owner, so figures from several instances can be added up without counting one twice.
RelayGauges RoomHub::gauges() const {
    RelayGauges gauges;
    gauges.rooms = ownedRooms();
    gauges.roomsElsewhere = m_roomsElsewhere;
    for (const std::shared_ptr<Room> &room : m_rooms)
        gauges.roomsAway += room->ownedHere() && !room->host ? 1 : 0;
    gauges.hosts = int(m_hosts.size());
    gauges.joiners = int(m_joiners.size());
    if (m_cluster)
        gauges.directoryRooms = m_cluster->directorySize();
    return gauges;
}

} // namespace wordlark

#include "moc_room_hub.cpp"
