#pragma once

#include "game/game.h"

#include <QHash>
#include <QList>
#include <QString>

namespace wordlark {

// Another player as the clue list shows them on a word.
struct RemotePlayer {
    QString name;
    int color = 0; // index into the player colours

    bool operator==(const RemotePlayer &) const = default;
};

// Where the other players of a shared game are: the words they are on, their
// cursors and the squares of their words. Colours are player colour indices.
class RemoteView {
public:
    RemoteView() = default;

    // `others` is any list of players with name, color, cursor and across, in
    // roster order.
    template <class Players> RemoteView(const Game &game, const Players &others) {
        for (const auto &player : others)
            add(game, player.name, player.color, player.cursor, player.across);
    }

    // Adds one player; a cursor outside the grid adds nothing, and a cursor on
    // a square without words only marks the cursor.
    void add(const Game &game, const QString &name, int color, int cursor, bool across);

    // The players on a word of the game, in roster order.
    QList<RemotePlayer> playersOn(const Word &word) const { return m_perWord.value(&word); }
    // Square -> colour index of the player whose cursor is there.
    const QHash<int, int> &othersCursors() const { return m_cursors; }
    // Square -> colour index of the player whose word covers it (the later
    // player wins a square).
    const QHash<int, int> &highlights() const { return m_highlights; }
    bool isEmpty() const { return m_cursors.isEmpty(); }

private:
    QHash<const Word *, QList<RemotePlayer>> m_perWord;
    QHash<int, int> m_cursors;
    QHash<int, int> m_highlights;
};

} // namespace wordlark
