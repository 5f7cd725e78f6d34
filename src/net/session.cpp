/*
 * Holds the behaviour hosts and joiners have in common: local edits and cursor moves of the
 * attached game go out through the virtual _sendEdit and _announceCursor, and received edits and
 * cursors are checked here before use. attach() hooks into the game's callback and its changed
 * signal, and dispose() undoes both. Once an ended reason is set, cursor moves are no longer
 * announced.
 */
#include "net/session.h"

#include "net/session_protocol.h"

namespace wordlark {

void Session::attach(Game *game) {
    // Otherwise a game attached earlier would still trigger _onGameChanged.
    if (m_game)
        disconnect(m_game, nullptr, this, nullptr);
    m_game = game;
    game->onLocalEdit = [this](const CellEdit &edit) { _sendEdit(edit); };
    connect(game, &Game::changed, this, &Session::_onGameChanged);
    _onGameChanged();
}

void Session::dispose() {
    m_disposed = true;
    if (m_game) {
        disconnect(m_game, nullptr, this, nullptr);
        // The callback captures this session, so the game must not keep it.
        m_game->onLocalEdit = nullptr;
    }
}

QList<Player> Session::others() const {
    QList<Player> result;
    for (const Player &player : m_players) {
        if (player.id != m_myId)
            result.append(player);
    }
    return result;
}

QString Session::hostName() const {
    for (const Player &player : m_players) {
        if (player.host)
            return player.name;
    }
    // With no player flagged as host, the first in the roster stands in.
    return m_players.isEmpty() ? QString() : m_players.first().name;
}

// The result points into m_players and is valid only until that list changes.
const Player *Session::player(const QString &id) const {
    for (const Player &player : m_players) {
        if (player.id == id)
            return &player;
    }
    return nullptr;
}

Player *Session::findPlayer(const QString &id) {
    return const_cast<Player *>(std::as_const(*this).player(id));
}

void Session::notify() {
    if (!m_disposed)
        emit changed();
}

void Session::setEndedReason(const QString &reason) {
    // The first reason wins; later ones are ignored.
    if (!m_endedReason)
        m_endedReason = reason;
}

void Session::_onGameChanged() {
    if (!m_game || m_endedReason)
        return;
    const int cursor = m_game->cursor();
    const bool across = m_game->across();
    if (cursor == m_lastCursor && across == m_lastAcross)
        return;
    m_lastCursor = cursor;
    m_lastAcross = across;
    if (Player *me = findPlayer(m_myId)) {
        me->cursor = cursor;
        me->across = across;
    }
    _announceCursor(cursor, across);
}

std::optional<int> Session::_cursor(const Json &value) const {
    // Without a game last is -1, so only -1 passes; with 225 squares the range is -1 to 224.
    const int last = m_game ? m_game->squareCount() - 1 : -1;
    const std::optional<qint64> cursor = intIn(value, -1, last);
    if (!cursor)
        return std::nullopt;
    return int(*cursor);
}

std::optional<CellEdit> Session::_applyEdit(const Json &message) {
    if (!m_game)
        return std::nullopt;
    const std::optional<qint64> index = intIn(field(message, "i"), 0, m_game->squareCount() - 1);
    const std::optional<QString> text = textOf(field(message, "v"));
    const std::optional<QString> value = text ? cellValue(*text) : std::nullopt;
    const std::optional<qint64> mark = intIn(field(message, "m"), 0, 2);
    // isBlack comes last because it needs an index already known to lie on the board.
    if (!index || !value || !mark || m_game->isBlack(int(*index)))
        return std::nullopt;
    const CellEdit edit{int(*index), *value, Mark(*mark), isTrue(field(message, "p"))};
    m_game->applyRemote(edit);
    return edit;
}

Json editMessage(const CellEdit &edit) {
    return Json{{"t", "edit"},
                {"i", edit.index},
                {"v", toStd(edit.value)},
                {"m", int(edit.mark)},
                {"p", edit.pencil}};
}

} // namespace wordlark

#include "moc_session.cpp"
