/*
 * Records each player's cursor, word squares and word for lookup by square or word.
 */
#include "game/remote_view.h"

namespace wordlark {

void RemoteView::add(const Game &game, const QString &name, int color, int cursor, bool across) {
    if (cursor < 0 || cursor >= game.squareCount())
        return;
    m_cursors.insert(cursor, color);
    const Word *word = across ? game.acrossOf(cursor) : game.downOf(cursor);
    if (!word)
        word = across ? game.downOf(cursor) : game.acrossOf(cursor);
    if (!word)
        return;
    for (const int cell : word->cells)
        m_highlights.insert(cell, color);
    // Keyed by address, so lookups need the game's own Word, not a copy.
    m_perWord[word].append(RemotePlayer{name, color});
}

} // namespace wordlark
