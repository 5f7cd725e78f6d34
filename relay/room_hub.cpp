#include "relay/room_hub.h"

#include "base/outside_json.h"
#include "relay/room_codes.h"

#include <QTimer>
#include <QUrlQuery>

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

QByteArray encode(const Json &message) {
    return QByteArray::fromStdString(message.dump());
}

// Adds `utf8` (valid UTF-8) as a JSON string: the envelope around every frame
// a joiner sends is written without a JSON library, as that is the hot path.
void appendJsonString(QByteArray &out, QByteArrayView utf8) {
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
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

QByteArray cidText(quint64 number) {
    return QByteArray::number(number, 36);
}

} // namespace

struct RoomHub::Joiner {
    QByteArray cid;
    WebSocketConnection *connection = nullptr;
    Room *room = nullptr;
    bool admitted = false;
    // An unadmitted joiner has one message, its hello.
    bool spoke = false;
    QTimer admitTimer;
};

struct RoomHub::Room {
    QString code;
    // The client that opened it.
    QString owner;
    QByteArray token;
    WebSocketConnection *host = nullptr;
    bool awayAnnounced = false;
    QTimer away;
    std::map<QByteArray, std::unique_ptr<Joiner>> joiners;
};

RoomHub::RoomHub(const RelayOptions &options, const Clock &clock, RelayMetrics &metrics, QObject *parent)
    : QObject(parent), m_options(options), m_clock(clock), m_metrics(metrics),
      m_roomLimit(clock, options.roomsPerMinute) {}

RoomHub::~RoomHub() = default;

void RoomHub::refuse(WebSocketConnection *connection, const QByteArray &label, const QString &reason) {
    m_metrics.refuse(label);
    connection->sendText(encode(Json{{"t", "refused"}, {"reason", toStd(reason)}}));
    connection->close(PolicyViolation, label);
}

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
    if (m_rooms.size() >= m_options.maxRooms) {
        refuse(connection, "rooms_total", QString::fromUtf8(reasons::kServerFull));
        return;
    }
    if (m_roomsByClient.value(client) >= m_options.roomsPerAddress) {
        refuse(connection, "rooms_per_address", QString::fromUtf8(reasons::kTooManyOpenRooms));
        return;
    }
    if (!m_roomLimit.allow(client)) {
        refuse(connection, "room_rate", QString::fromUtf8(reasons::kTooManyRooms));
        return;
    }
    auto room = std::make_shared<Room>();
    do {
        room->code = newRoomCode();
    } while (m_rooms.contains(room->code));
    room->token = newResumeToken();
    room->owner = client;
    ++m_roomsByClient[client];
    room->away.setSingleShot(true);
    connect(&room->away, &QTimer::timeout, this,
            [this, raw = room.get()] { endRoom(*raw, nullptr, GoingAway); });
    m_rooms.insert(room->code, room);
    ++m_metrics.roomsOpened;
    attachHost(*room, connection);
    connection->sendText(
        encode(Json{{"t", "room"}, {"code", toStd(room->code)}, {"resume", room->token.toStdString()}}));
}

void RoomHub::resumeRoom(WebSocketConnection *connection, const QString &resume) {
    const qsizetype dot = resume.lastIndexOf(QLatin1Char('.'));
    const auto found = dot < 0 ? m_rooms.constEnd() : m_rooms.constFind(resume.left(dot).toUpper());
    if (found == m_rooms.constEnd() || !sameSecret(found.value()->token, resume.mid(dot + 1).toLatin1())) {
        refuse(connection, "resume_failed", QString::fromUtf8(reasons::kRoomEnded));
        return;
    }
    Room &room = *found.value();
    if (WebSocketConnection *previous = std::exchange(room.host, nullptr)) {
        // The host noticed the drop before we did: its old connection is stale.
        m_hosts.remove(previous);
        previous->close(Normal, "replaced");
    }
    room.away.stop();
    attachHost(room, connection);
    ++m_metrics.roomsResumed;
    Json joiners = Json::array();
    for (const auto &[cid, joiner] : room.joiners)
        joiners.push_back(cid.toStdString());
    connection->sendText(encode(Json{{"t", "room"},
                                     {"code", toStd(room.code)},
                                     {"resume", room.token.toStdString()},
                                     {"resumed", true},
                                     {"joiners", joiners}}));
    if (std::exchange(room.awayAnnounced, false))
        toJoiners(room, R"({"t":"back"})");
}

void RoomHub::attachHost(Room &room, WebSocketConnection *connection) {
    room.host = connection;
    m_hosts.insert(connection, &room);
    connection->setFrameRate(m_options.hostFramesPerSecond, m_options.hostFramesPerSecond * 2);
    connect(connection, &WebSocketConnection::textReceived, this,
            [this, connection](const QByteArray &text) { onHostText(connection, text); });
    connect(connection, &WebSocketConnection::finished, this, [this, connection] { onHostGone(connection); });
}

bool RoomHub::addJoiner(WebSocketConnection *connection, const QString &client, const QByteArray &code) {
    const auto found = m_rooms.constFind(QString::fromLatin1(code).toUpper());
    if (found == m_rooms.constEnd()) {
        refuse(connection, "unknown_room", QString::fromUtf8(reasons::kUnknownRoom));
        return false;
    }
    Room &room = *found.value();
    if (!room.host) {
        refuse(connection, "host_away", QString::fromUtf8(reasons::kHostAway));
        return true;
    }
    if (int(room.joiners.size()) >= m_options.joinersPerRoom) {
        refuse(connection, "room_full", QString::fromUtf8(reasons::kRoomFull));
        return true;
    }
    auto joiner = std::make_unique<Joiner>();
    joiner->cid = cidText(m_nextCid++);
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
    const QByteArray cid = joiner->cid;
    room.joiners.emplace(cid, std::move(joiner));
    connect(connection, &WebSocketConnection::textReceived, this,
            [this, connection](const QByteArray &text) { onJoinerText(connection, text); });
    connect(connection, &WebSocketConnection::finished, this, [this, connection] {
        if (Joiner *gone = m_joiners.value(connection))
            dropJoiner(*gone, Normal, {});
    });
    toHost(room, encode(Json{{"t", "open"}, {"cid", cid.toStdString()}, {"who", toStd(client)}}));
    return true;
}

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
    const auto stringField = [&field](const char *key) -> const std::string * {
        const Json *value = field(key);
        return value && value->is_string() ? &value->get_ref<const std::string &>() : nullptr;
    };
    const auto joinerOf = [&](const char *key) -> Joiner * {
        const std::string *cid = stringField(key);
        if (!cid)
            return nullptr;
        const auto it = room->joiners.find(QByteArray::fromStdString(*cid));
        return it == room->joiners.end() ? nullptr : it->second.get();
    };
    const std::string *type = stringField("t");
    if (!type)
        return;
    if (*type == "to") {
        const std::string *data = stringField("data");
        if (Joiner *joiner = joinerOf("cid"); joiner && data)
            joiner->connection->sendText(QByteArrayView(data->data(), qsizetype(data->size())));
    } else if (*type == "all") {
        const std::string *data = stringField("data");
        if (!data)
            return;
        const Joiner *except = joinerOf("except");
        const QByteArray frame =
            WebSocketConnection::textFrame(QByteArrayView(data->data(), qsizetype(data->size())));
        for (const auto &[cid, joiner] : room->joiners) {
            if (joiner->admitted && joiner.get() != except)
                joiner->connection->sendFrame(frame);
        }
    } else if (*type == "admit") {
        if (Joiner *joiner = joinerOf("cid")) {
            joiner->admitted = true;
            joiner->admitTimer.stop();
        }
    } else if (*type == "kick") {
        if (Joiner *joiner = joinerOf("cid"))
            dropJoiner(*joiner, Normal, "removed");
    } else if (*type == "end") {
        const std::string *data = stringField("data");
        const QByteArray bytes = data ? QByteArray::fromStdString(*data) : QByteArray();
        endRoom(*room, data ? &bytes : nullptr, Normal);
    }
}

void RoomHub::onHostGone(WebSocketConnection *connection) {
    Room *room = m_hosts.take(connection);
    if (!room || room->host != connection)
        return;
    room->host = nullptr;
    room->awayAnnounced = true;
    toJoiners(*room, R"({"t":"away"})");
    room->away.start(m_options.hostAway);
}

void RoomHub::onJoinerText(WebSocketConnection *connection, const QByteArray &text) {
    Joiner *joiner = m_joiners.value(connection);
    if (!joiner || !joiner->room->host)
        return;
    if (!joiner->admitted && std::exchange(joiner->spoke, true))
        return;
    QByteArray envelope;
    envelope.reserve(text.size() + joiner->cid.size() + 32);
    envelope.append(R"({"t":"from","cid":")");
    envelope.append(joiner->cid);
    envelope.append(R"(","data":)");
    appendJsonString(envelope, text);
    envelope.append('}');
    joiner->room->host->sendText(envelope);
}

void RoomHub::dropJoiner(Joiner &joiner, quint16 closeCode, const QByteArray &closeReason) {
    Room &room = *joiner.room;
    const auto it = room.joiners.find(joiner.cid);
    if (it == room.joiners.end())
        return;
    Joiner &gone = *it->second;
    m_joiners.remove(gone.connection);
    gone.connection->close(closeCode, closeReason);
    toHost(room, R"({"t":"close","cid":")" + gone.cid + R"("})");
    retire(std::move(it->second));
    room.joiners.erase(it);
}

void RoomHub::endRoom(Room &room, const QByteArray *data, quint16 closeCode) {
    std::shared_ptr<Room> keep = m_rooms.take(room.code);
    if (!keep)
        return;
    if (const auto owned = m_roomsByClient.find(room.owner);
        owned != m_roomsByClient.end() && --owned.value() <= 0)
        m_roomsByClient.erase(owned);
    room.away.stop();
    const QByteArray frame = data ? WebSocketConnection::textFrame(*data) : QByteArray();
    for (const auto &[cid, joiner] : room.joiners) {
        m_joiners.remove(joiner->connection);
        if (data)
            joiner->connection->sendFrame(frame);
        joiner->connection->close(closeCode, "game over");
    }
    for (auto &[cid, joiner] : room.joiners)
        retire(std::move(joiner));
    room.joiners.clear();
    if (WebSocketConnection *host = std::exchange(room.host, nullptr)) {
        m_hosts.remove(host);
        host->close(closeCode, "game over");
    }
    retire(std::move(keep));
}

void RoomHub::endAll(const QString &reason) {
    const QByteArray data = encode(Json{{"t", "end"}, {"reason", toStd(reason)}});
    const QByteArray refusal = encode(Json{{"t", "refused"}, {"reason", toStd(reason)}});
    const QList<std::shared_ptr<Room>> rooms = m_rooms.values();
    for (const std::shared_ptr<Room> &room : rooms) {
        toHost(*room, refusal);
        endRoom(*room, &data, GoingAway);
    }
}

void RoomHub::toHost(Room &room, const QByteArray &message) {
    if (room.host)
        room.host->sendText(message);
}

void RoomHub::toJoiners(Room &room, const QByteArray &message) {
    const QByteArray frame = WebSocketConnection::textFrame(message);
    for (const auto &[cid, joiner] : room.joiners)
        joiner->connection->sendFrame(frame);
}

// Rooms and joiners are freed later: the timer that ends one may be running.
void RoomHub::retire(std::variant<std::unique_ptr<Joiner>, std::shared_ptr<Room>> item) {
    m_retired.push_back(std::move(item));
    if (m_retired.size() == 1)
        QMetaObject::invokeMethod(
            this, [this] { m_retired.clear(); }, Qt::QueuedConnection);
}

RelayGauges RoomHub::gauges() const {
    RelayGauges gauges;
    gauges.rooms = int(m_rooms.size());
    for (const std::shared_ptr<Room> &room : m_rooms)
        gauges.roomsAway += room->host ? 0 : 1;
    gauges.hosts = int(m_hosts.size());
    gauges.joiners = int(m_joiners.size());
    return gauges;
}

} // namespace wordlark
