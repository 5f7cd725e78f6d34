/*
 * Decides who gets into the host's game, applies what players send and passes the results on. A
 * joiner's text enters at _onLinkMessage, which hands it to _onHello until the link carries a
 * playerId and afterwards reads it as an edit or a cursor move. Results leave through _broadcast,
 * with one send per direct link and one shared envelope for the relay links. m_links maps the ids
 * of players and screens to their links, while m_players and m_spectators tell which kind an id
 * is, so admitting, removing and closing have to keep the three in step.
 */
#include "net/host_session.h"

#include "net/direct_link.h"
#include "net/lan_listener.h"
#include "net/player_names.h"
#include "net/relay_link.h"
#include "net/session_protocol.h"

#include <QRandomGenerator>
#include <QTimer>
#include <QWebSocket>

namespace wordlark {

namespace {

// Counted against m_spectators alone, so screens take no player's place.
constexpr int kMaxScreens = 4;

Json refusedMessage(const QString &reason) {
    return Json{{"t", "refused"}, {"reason", toStd(reason)}};
}

} // namespace

HostSession::HostSession(QString name, int color, QByteArray puzBytes, QString title, HostMode mode,
                         HostEnvironment environment, QObject *parent)
    : Session(parent), m_mode(mode), m_env(std::move(environment)), m_puzBytes(std::move(puzBytes)),
      m_title(std::move(title)) {
    // Set here once; setCodeRequired leaves a global game alone, so it stays on.
    if (m_mode.global)
        m_mode.codeRequired = true;
    // Encoded once, because each welcome carries the whole puzzle.
    m_puzBase64 = m_puzBytes.toBase64();
    // _sendEdit and _announceCursor write this same id as a literal, so the three must change
    // together. The host is in m_players but has no entry in m_links.
    m_myId = QStringLiteral("host");
    Player me;
    me.id = m_myId;
    me.name = std::move(name);
    me.color = color;
    me.host = true;
    m_players.append(me);
    // The upper bound is exclusive, so the code runs from 1000 to 9999 and has four digits without
    // a leading zero. In a global game the relay's room code replaces it.
    m_code = QString::number(QRandomGenerator::system()->bounded(1000, 10000));
    m_gameId = _randomId(10);
}

HostSession::~HostSession() {
    // Sockets that outlive the session (they close in their own time) must
    // not report to it any more.
    for (const std::shared_ptr<DirectLink> &link : m_directLinks) {
        // The link holds a QPointer, which is null once the socket has been destroyed.
        if (QWebSocket *socket = link->socket())
            socket->disconnect(this);
    }
}

QCoro::Task<> HostSession::start() {
    // Global is tested first because lan defaults to true: a mode with both set goes to the relay
    // only.
    if (m_mode.global)
        co_await _startGlobal();
    else if (m_mode.lan)
        _startLocal();
}

// --- The host's own changes ---------------------------------------------------

void HostSession::_sendEdit(const CellEdit &edit) {
    // The host has no link of its own, so no exception is needed to keep the edit from coming
    // back.
    Json message = editMessage(edit);
    message["by"] = "host";
    _broadcast(message);
}

void HostSession::_announceCursor(int cursor, bool across) {
    _broadcast(Json{{"t", "presence"}, {"id", "host"}, {"cursor", cursor}, {"across", across}});
    notify();
}

void HostSession::renameSelf(const QString &name, int color) {
    if (Player *me = findPlayer(m_myId)) {
        me->name = cleanName(name);
        me->color = color;
    }
    _broadcastPlayers();
    notify();
}

void HostSession::setAssists(bool assists, bool autocheck) {
    m_assists = assists;
    m_autocheck = autocheck;
    _broadcast(Json{{"t", "settings"}, {"assists", assists}, {"autocheck", autocheck}});
    notify();
}

// Key offers from now on follow the new value. A LAN link that agreed its key without the code and
// says hello after this was turned on is refused in _onHello.
void HostSession::setCodeRequired(bool value) {
    if (m_mode.global)
        return;
    m_mode.codeRequired = value;
    notify();
}

void HostSession::removePlayer(const QString &id) {
    const auto found = m_links.find(id);
    if (found == m_links.end() || id == m_myId)
        return;
    // A copy of the pointer keeps the link alive whatever the calls below do to the map; the entry
    // is erased by id for the same reason, not through the iterator.
    const std::shared_ptr<Link> link = found->second;
    link->send(encodeMessage(Json{{"t", "end"}, {"reason", texts::kRemovedNow}}));
    // The ban goes by peer address, not by player id, since a returning joiner would get a new id.
    // Anyone else with that address is refused too.
    m_removed.insert(link->peerAddress());
    link->close();
    m_players.removeIf([&](const Player &player) { return player.id == id; });
    m_spectators.remove(id);
    m_links.erase(id);
    _broadcastPlayers();
    notify();
}

// --- Links ------------------------------------------------------------------

void HostSession::_onLinkMessage(std::shared_ptr<Link> link, const QString &text) {
    // Checked before decoding, so an oversized text costs no parsing. It ends the link, whereas a
    // text that does not decode is merely ignored.
    if (text.size() > kMaxHostText) {
        link->close();
        return;
    }
    const std::optional<Json> message = _decode(text);
    if (!message)
        return;
    // A playerId means the hello was accepted. A second hello then matches neither type below and
    // has no effect.
    if (link->playerId) {
        const QString &id = *link->playerId;
        // Screens only watch: whatever they send after joining is dropped.
        if (m_spectators.contains(id))
            return;
        const Json &type = field(*message, "t");
        if (type == "edit") {
            // An edit that _applyEdit turns down is not echoed. An accepted one goes to its sender
            // as well, unlike a cursor move, and its author is taken from the link rather than
            // from the message.
            if (const std::optional<CellEdit> edit = _applyEdit(*message)) {
                Json echo = editMessage(*edit);
                echo["by"] = toStd(id);
                _broadcast(echo);
            }
        } else if (type == "presence") {
            Player *sender = findPlayer(id);
            const std::optional<int> cursor = _cursor(field(*message, "cursor"));
            if (!sender || !cursor)
                return;
            sender->cursor = *cursor;
            sender->across = boolOf(field(*message, "across")).value_or(true);
            _broadcast(Json{{"t", "presence"},
                            {"id", toStd(id)},
                            {"cursor", sender->cursor},
                            {"across", sender->across}},
                       id);
            notify();
        }
        return;
    }
    // After a refusal the reason has already been sent and the empty result closes the link here.
    // A first message other than a hello closes it without a reason.
    link->playerId = _onHello(link, *message);
    if (!link->playerId)
        link->close();
}

std::optional<QString> HostSession::_refuse(Link &link, const QString &reason) {
    link.send(encodeMessage(refusedMessage(reason)));
    return std::nullopt;
}

// The checks run from cheap and general to specific, and nothing is registered until all have
// passed. The limit on wrong codes comes before the code itself: the fifth wrong one is still
// answered as wrong, but the sixth hello within the window is refused even with the right code.
std::optional<QString> HostSession::_onHello(const std::shared_ptr<Link> &link, const Json &hello) {
    if (field(hello, "t") != "hello")
        return std::nullopt;
    auto *relay = dynamic_cast<RelayLink *>(link.get());
    // A hello without a usable version counts as 0. Direct links had theirs checked with the key
    // offer, so only relay joiners are tested here.
    const qint64 version = intIn(field(hello, "v"), 0, 65'536).value_or(0);
    if (relay && version < 2)
        return _refuse(*link, texts::joinerOutOfDate());
    if (relay && version > kProtocolVersion)
        return _refuse(*link, texts::hostOutOfDate());
    const QString peer = link->peerAddress();
    if (m_removed.contains(peer))
        return _refuse(*link, QString::fromLatin1(texts::kRemovedBefore));
    if (_recentBadCodes(peer) >= kBadCodeLimit)
        return _refuse(*link, QString::fromLatin1(texts::kTooManyCodes));
    const bool spectator = boolOf(field(hello, "spectator")).value_or(false);
    // Screens may come through the relay in every mode, players only in a global game.
    if (relay && !spectator && !m_mode.global)
        return _refuse(*link, QString::fromLatin1(m_mode.lan ? texts::kOnlySameWifi : texts::kNotOpen));
    if (relay && m_roomCode) {
        const std::optional<QString> code = textOf(field(hello, "code"));
        // Only the joiner's side is upper-cased, so "abcd" matches a room code of "ABCD".
        if (!code || code->toUpper() != *m_roomCode) {
            _recordBadCode(peer);
            return _refuse(*link, QString::fromLatin1(texts::kWrongCode));
        }
    }
    // A direct link proves the code through its key agreement, not through a field in the hello.
    if (auto *direct = dynamic_cast<DirectLink *>(link.get());
        direct && m_mode.codeRequired && !direct->codeUsed)
        return _refuse(*link, QString::fromLatin1(texts::kWrongCode));
    if (spectator)
        return _addSpectator(link);
    // The host is in m_players and counts towards the limit.
    if (m_players.size() >= kMaxPlayers)
        return _refuse(*link, QString::fromLatin1(texts::kFull));

    Player player;
    player.id = _randomId(8);
    player.name = cleanName(field(hello, "name"));
    player.color = int(intIn(field(hello, "color"), 0, 7).value_or(0));
    // Registering comes before the welcome so that the roster in it already contains the newcomer,
    // who is then left out of the roster broadcast.
    m_players.append(player);
    m_links[player.id] = link;
    _admitOnRelay(*link);
    link->send(_welcome(player.id, false));
    _broadcastPlayers(player.id);
    notify();
    return player.id;
}

// Screens appear in no roster, so the players are not told about them. With four present, a fifth
// is refused.
std::optional<QString> HostSession::_addSpectator(const std::shared_ptr<Link> &link) {
    if (m_spectators.size() >= kMaxScreens)
        return _refuse(*link, QString::fromLatin1(texts::kTooManyScreens));
    const QString id = QStringLiteral("tv") + _randomId(6);
    m_spectators.insert(id);
    m_links[id] = link;
    _admitOnRelay(*link);
    link->send(_welcome(id, true));
    notify();
    return id;
}

void HostSession::_admitOnRelay(Link &link) {
    if (auto *relay = dynamic_cast<RelayLink *>(&link); relay && m_relayWire)
        m_relayWire->add(encodeMessage(Json{{"t", "admit"}, {"cid", toStd(relay->cid())}}));
}

// Fill and marks have one entry per cell, pencil lists only the indices that are set: pencil in
// cells 0 and 3 gives [0, 3].
void HostSession::_addGameState(Json &message) const {
    Json fill = Json::array();
    Json marks = Json::array();
    Json pencil = Json::array();
    // Without a game the joiner gets lists that fit no grid and keeps its own.
    if (m_game) {
        for (const QString &value : m_game->fill())
            fill.push_back(toStd(value));
        for (const Mark mark : m_game->marks())
            marks.push_back(int(mark));
        for (int i = 0; i < m_game->pencil().size(); ++i) {
            if (m_game->pencil().at(i))
                pencil.push_back(i);
        }
    }
    message["fill"] = std::move(fill);
    message["marks"] = std::move(marks);
    message["pencil"] = std::move(pencil);
}

QString HostSession::_welcome(const QString &id, bool spectator) const {
    Json welcome{{"t", "welcome"}, {"id", toStd(id)}, {"puz", m_puzBase64.toStdString()}};
    _addGameState(welcome);
    welcome["players"] = _playersJson();
    welcome["assists"] = m_assists;
    welcome["autocheck"] = m_autocheck;
    welcome["elapsed"] = m_game ? m_game->elapsedSeconds() : 0;
    if (spectator)
        welcome["spectator"] = true;
    return encodeMessage(welcome);
}

Json HostSession::_playersJson() const {
    Json players = Json::array();
    for (const Player &player : m_players)
        players.push_back(player.toJson());
    return players;
}

// With two direct and three relay receivers this makes two sends and one envelope, which holds the
// encoded text as a string. The exception is a player id here but a cid in the envelope. If the
// excluded joiner is the only one on the relay, no envelope goes out. While the relay wire is down
// its joiners miss the message, and _resumed makes up for that with a sync.
void HostSession::_broadcast(const Json &message, const std::optional<QString> &except) {
    const QString text = encodeMessage(message);
    bool relayReceivers = false;
    std::optional<QString> exceptCid;
    // A send may close a link and change the map, so walk a copy.
    const auto links = m_links;
    for (const auto &[id, link] : links) {
        auto *relay = dynamic_cast<RelayLink *>(link.get());
        if (except && id == *except) {
            if (relay)
                exceptCid = relay->cid();
            continue;
        }
        if (relay)
            relayReceivers = true;
        else
            link->send(text);
    }
    if (relayReceivers && m_relayWire) {
        Json envelope{{"t", "all"}, {"data", toStd(text)}};
        if (exceptCid)
            envelope["except"] = toStd(*exceptCid);
        m_relayWire->add(encodeMessage(envelope));
    }
}

void HostSession::_broadcastPlayers(const std::optional<QString> &except) {
    _broadcast(Json{{"t", "players"}, {"players", _playersJson()}}, except);
}

void HostSession::_onLinkClosed(const std::shared_ptr<Link> &link) {
    if (!link->playerId)
        return;
    const QString id = *link->playerId;
    const auto found = m_links.find(id);
    // False once removePlayer has erased the entry; the late close of that link then finds neither
    // screen nor player and changes nothing.
    const bool current = found != m_links.end() && found->second == link;
    if (m_spectators.contains(id)) {
        if (!current)
            return;
        m_spectators.remove(id);
        m_links.erase(found);
        notify();
        return;
    }
    if (m_players.removeIf([&](const Player &player) { return player.id == id; }) == 0)
        return;
    if (current)
        m_links.erase(found);
    _broadcastPlayers();
    notify();
}

qsizetype HostSession::_recentBadCodes(const QString &peer) {
    return m_badCodes.count(peer, m_env.clock->monotonicMs());
}

// Fed by wrong room codes in relay hellos and by LAN frames that fail to open when the code was
// part of the key. The monotonic clock keeps the window unaffected by changes to the system time.
void HostSession::_recordBadCode(const QString &peer) {
    m_badCodes.record(peer, m_env.clock->monotonicMs());
}

// --- Closing ----------------------------------------------------------------

void HostSession::close() {
    // Set first, because newcomers, the end of the relay wire and a running resume all check it.
    m_closed = true;
    const QString end =
        encodeMessage(Json{{"t", "end"}, {"reason", toStd(hostName() + QStringLiteral(" ended the game."))}});
    // One message covers all relay joiners; the loops below therefore skip their links.
    if (m_relayWire)
        m_relayWire->add(encodeMessage(Json{{"t", "end"}, {"data", toStd(end)}}));
    const auto links = m_links;
    for (const auto &[id, link] : links) {
        if (!dynamic_cast<RelayLink *>(link.get()))
            link->send(end);
    }
    if (m_announcer)
        m_announcer->stop();
    for (const auto &[id, link] : links) {
        if (!dynamic_cast<RelayLink *>(link.get()))
            link->close();
    }
    m_links.clear();
    m_relayLinks.clear();
    if (m_listener)
        m_listener->close();
    // Connections still in their key offer are dropped with the listener.
    m_directLinks.clear();
    // The timer belongs to the wire, not to this session, and its lambda holds the wire, so the
    // delayed close still happens if the session is destroyed first.
    if (const std::shared_ptr<Wire> wire = m_relayWire) {
        QTimer::singleShot(m_env.relayCloseDelay, wire.get(), [wire] { wire->close(); });
    }
    setEndedReason(QStringLiteral("Hosting stopped."));
}

} // namespace wordlark

#include "moc_host_session.cpp"
