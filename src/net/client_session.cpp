/*
 * Runs the joining side of a shared game over a Pipe. _start sends the hello and waits on
 * m_welcome, which _onText settles from the host's welcome or refusal; after a welcome, messages
 * go to _onMessage. The welcome's contents stay in the m_initial fields until attach loads them
 * into a Game, so attach comes after a successful join. While the host is away, local edits
 * collect in m_pendingEdits, and _onSync replays them over the host's state.
 */
#include "net/client_session.h"

#include "base/errors.h"
#include "net/one_shot.h"
#include "net/player_names.h"
#include "net/sealed_pipe.h"
#include "net/session_protocol.h"
#include "puzzle/clean_text.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <climits>

namespace wordlark {

namespace {

constexpr int kMaxPendingEdits = 2000;
constexpr qint64 kMaxElapsed = 31'536'000;
const char *const kBadGame = "The host sent a game WORDLARK couldn't read.";

// A square's text from the host: upper-cased when it is up to 10 characters
// of letters and digits, else empty.
QString squareText(const Json &value) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9]{0,10}$"));
    const std::optional<QString> text = textOf(value);
    if (!text || text->size() > 10)
        return {};
    // Upper-casing can lengthen text, as ß becomes SS, so the pattern checks the length again: ten
    // of them give 20 characters and so an empty result, while "ab1" gives "AB1".
    const QString upper = text->toUpper();
    return pattern.match(upper).hasMatch() ? upper : QString();
}

} // namespace

ClientSession::ClientSession(std::unique_ptr<Pipe> pipe) : m_pipe(std::move(pipe)) {
    m_welcome = new OneShot(this);
    connect(m_pipe.get(), &Pipe::received, this, &ClientSession::_onText);
    connect(m_pipe.get(), &Pipe::ended, this, &ClientSession::_onPipeEnded);
}

ClientSession::~ClientSession() {
    // m_pipe is destroyed before the QObject base drops its connections, so a signal sent while it
    // goes down would otherwise reach a half-destroyed session.
    if (m_pipe)
        disconnect(m_pipe.get(), nullptr, this, nullptr);
}

QCoro::Task<std::unique_ptr<ClientSession>> ClientSession::join(QString address, quint16 port, QString name,
                                                                int color, QString code, LanTimings timings) {
    QCoro::Task<std::unique_ptr<SealedPipe>> opening = SealedPipe::open(
        address, port, QString::fromUtf8("join"), QString::fromLatin1(texts::kCannotReachLan), code, timings);
    std::unique_ptr<SealedPipe> pipe = co_await std::move(opening);
    Json hello{{"t", "hello"}, {"v", kProtocolVersion}, {"name", toStd(cleanName(name))}, {"color", color}};
    co_return co_await _start(std::move(pipe), std::move(hello), timings.answer);
}

QCoro::Task<std::unique_ptr<ClientSession>> ClientSession::_start(std::unique_ptr<Pipe> pipe, Json hello,
                                                                  std::chrono::milliseconds welcomeWait) {
    std::unique_ptr<ClientSession> session(new ClientSession(std::move(pipe)));
    session->_send(hello);
    if (!co_await session->m_welcome->wait(welcomeWait)) {
        // A settled wait failed for a known reason, such as a refusal or a closed pipe; an
        // unsettled one ran out of time. Throwing then destroys the session along with its pipe.
        const QString error = session->m_welcome->settled() ? session->m_welcome->error()
                                                            : QString::fromLatin1(texts::kHostSilent);
        session->m_pipe->close();
        throw UserError(error);
    }
    co_return session;
}

void ClientSession::_onText(const QString &text) {
    // The size is checked before decoding, so an oversized message is never parsed. Failing
    // m_welcome serves a _start that is still waiting, and the ended reason serves a game already
    // under way.
    if (text.size() > kMaxJoinerText) {
        setEndedReason(
            QStringLiteral("The host sent something WORDLARK couldn't read, so you left the game."));
        m_welcome->fail(QString::fromLatin1(kBadGame));
        m_pipe->close();
        notify();
        return;
    }
    const std::optional<Json> message = _decode(text);
    if (!message)
        return;
    // Until the welcome succeeds, only welcome and refused count and other types are dropped.
    // Afterwards a second welcome goes to _onMessage, which ignores it.
    if (m_welcome->succeeded()) {
        _onMessage(*message);
        return;
    }
    const Json &type = field(*message, "t");
    if (type == "welcome") {
        if (_onWelcome(*message))
            m_welcome->succeed();
        else
            m_welcome->fail(QString::fromLatin1(kBadGame));
    } else if (type == "refused") {
        m_welcome->fail(_reason(field(*message, "reason")));
    }
}

void ClientSession::_onPipeEnded() {
    m_welcome->fail(QStringLiteral("The host closed the connection."));
    setEndedReason(QStringLiteral("Lost the connection to the host."));
    notify();
}

// The id, puz, fill and players fields are required, and a false return makes _start throw; the
// other fields fall back to defaults. Members are written only once the required fields and the
// Base64 have passed, so a rejected welcome changes nothing.
bool ClientSession::_onWelcome(const Json &welcome) {
    const std::optional<QString> id = textOf(field(welcome, "id"));
    static const QRegularExpression idPattern(QStringLiteral("^[a-z0-9]{1,16}$"));
    const std::optional<QString> puz = textOf(field(welcome, "puz"));
    const Json &fill = field(welcome, "fill");
    const Json &players = field(welcome, "players");
    if (!id || !idPattern.match(*id).hasMatch() || !puz || !fill.is_array() || !players.is_array())
        return false;
    auto decoded = QByteArray::fromBase64Encoding(puz->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;

    m_puzBytes = *decoded;
    m_myId = *id;
    m_initialFill.clear();
    for (const Json &value : fill)
        m_initialFill.append(squareText(value));
    m_initialMarks.clear();
    if (const Json &marks = field(welcome, "marks"); marks.is_array()) {
        for (const Json &value : marks)
            m_initialMarks.append(int(intIn(value, 0, 2).value_or(0)));
    }
    m_initialPencil.clear();
    if (const Json &pencil = field(welcome, "pencil"); pencil.is_array()) {
        // Pencil is a list of square indexes, not one value per square, so a bad entry can be
        // skipped without shifting the rest. The range is checked against the grid in attach,
        // where the square count is known.
        for (const Json &value : pencil) {
            if (const std::optional<qint64> index = intIn(value, INT_MIN, INT_MAX))
                m_initialPencil.append(int(*index));
        }
    }
    m_initialElapsed = int(intIn(field(welcome, "elapsed"), 0, kMaxElapsed).value_or(0));
    m_assists = boolOf(field(welcome, "assists")).value_or(false);
    m_autocheck = boolOf(field(welcome, "autocheck")).value_or(false);
    _setPlayers(players);
    return true;
}

// Replaces the whole player list, so pointers into the old one don't outlast this call. At most
// the first kMaxPlayers entries are read, counting those that fail to parse. Ids a, b, a leave two
// players: the second a, then b.
void ClientSession::_setPlayers(const Json &list) {
    QList<Player> players;
    for (size_t i = 0; i < list.size() && i < size_t(kMaxPlayers); ++i) {
        const std::optional<Player> player = Player::parse(list.at(i));
        if (!player)
            continue;
        // Keyed by id: a repeated id takes the first one's place.
        const auto same = std::find_if(players.begin(), players.end(),
                                       [&](const Player &other) { return other.id == player->id; });
        if (same == players.end())
            players.append(*player);
        else
            *same = *player;
    }
    m_players = players;
}

// Loads the welcome's state before the base class attaches. Fill and marks go in only when both
// lists have one entry per square; if either length differs, just the elapsed time is set.
void ClientSession::attach(Game *game) {
    const int squares = game->squareCount();
    if (m_initialFill.size() == squares && m_initialMarks.size() == squares) {
        game->setFill(m_initialFill);
        QList<Mark> marks;
        marks.reserve(squares);
        for (const int mark : std::as_const(m_initialMarks))
            marks.append(Mark(mark));
        game->setMarks(marks);
        QList<bool> pencil(squares, false);
        for (const int index : std::as_const(m_initialPencil)) {
            // This reads the fill set above, so the order matters: a pencil flag is kept only on a
            // square that has text.
            if (index >= 0 && index < squares && !game->fill().at(index).isEmpty())
                pencil[index] = true;
        }
        game->setPencil(pencil);
    }
    game->setElapsedSeconds(m_initialElapsed);
    Session::attach(game);
}

void ClientSession::close() {
    setEndedReason(QStringLiteral("You left the game."));
    m_pipe->close();
}

void ClientSession::_send(const Json &message) {
    if (m_endedReason)
        return;
    m_pipe->add(encodeMessage(message));
}

void ClientSession::_sendEdit(const CellEdit &edit) {
    // Edits made while the host is away wait in order until _onSync resends them; once
    // kMaxPendingEdits are queued, later ones aren't added.
    if (m_hostAway) {
        if (m_pendingEdits.size() < kMaxPendingEdits)
            m_pendingEdits.append(edit);
        return;
    }
    _send(editMessage(edit));
}

void ClientSession::_announceCursor(int cursor, bool across) {
    _send(Json{{"t", "presence"}, {"cursor", cursor}, {"across", across}});
}

void ClientSession::_onMessage(const Json &message) {
    const Json &type = field(message, "t");
    if (type == "edit") {
        _applyEdit(message);
        return;
    }
    if (type == "sync") {
        _onSync(message);
        return;
    }
    if (type == "presence") {
        const std::optional<QString> id = textOf(field(message, "id"));
        Player *player = id && *id != m_myId ? findPlayer(*id) : nullptr;
        const std::optional<int> cursor = _cursor(field(message, "cursor"));
        if (!player || !cursor)
            return;
        player->cursor = *cursor;
        player->across = boolOf(field(message, "across")).value_or(true);
    } else if (type == "players") {
        if (!field(message, "players").is_array())
            return;
        _setPlayers(field(message, "players"));
    } else if (type == "settings") {
        m_assists = boolOf(field(message, "assists")).value_or(false);
        m_autocheck = boolOf(field(message, "autocheck")).value_or(false);
    } else if (type == "away") {
        m_hostAway = true;
    } else if (type == "back") {
        // New edits go out again from here, but queued ones stay in m_pendingEdits until the next
        // accepted sync.
        m_hostAway = false;
    } else if (type == "end") {
        const std::optional<QString> reason = textOf(field(message, "reason"));
        const QString cleaned = reason ? cleanText(*reason, 160) : QString();
        setEndedReason(cleaned.trimmed().isEmpty() ? QStringLiteral("The host ended the game.") : cleaned);
    } else {
        return;
    }
    notify();
}

// Brings the game in line with a full snapshot from the host. A snapshot whose fill or marks don't
// have one entry per square is dropped whole, leaving m_hostAway and the queued edits as they
// were.
void ClientSession::_onSync(const Json &message) {
    if (!m_game)
        return;
    const int squares = m_game->squareCount();
    const Json &fill = field(message, "fill");
    const Json &marks = field(message, "marks");
    if (!fill.is_array() || !marks.is_array() || int(fill.size()) != squares || int(marks.size()) != squares)
        return;
    QSet<int> pencilled;
    if (const Json &pencil = field(message, "pencil"); pencil.is_array()) {
        for (const Json &value : pencil) {
            if (const std::optional<qint64> index = intIn(value, 0, squares - 1))
                pencilled.insert(int(*index));
        }
    }
    for (int i = 0; i < squares; ++i) {
        if (m_game->isBlack(i))
            continue;
        const QString value = squareText(fill.at(i));
        const Mark mark = Mark(intIn(marks.at(i), 0, 2).value_or(0));
        const bool pencil = pencilled.contains(i) && !value.isEmpty();
        if (value != m_game->fill().at(i) || mark != m_game->marks().at(i) ||
            pencil != m_game->pencil().at(i))
            m_game->applyRemote(CellEdit{i, value, mark, pencil});
    }
    if (const Json &players = field(message, "players"); players.is_array())
        _setPlayers(players);
    // This is cleared first because _sendEdit would otherwise queue each edit again. Say the
    // player typed A in square 5 while the host was away and the snapshot has that square empty:
    // the loop above clears it, then the one below puts A back and sends it to the host.
    m_hostAway = false;
    const QList<CellEdit> pending = std::exchange(m_pendingEdits, {});
    for (const CellEdit &edit : pending) {
        m_game->applyRemote(edit);
        _sendEdit(edit);
    }
    notify();
}

} // namespace wordlark

#include "moc_client_session.cpp"
