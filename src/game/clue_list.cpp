/*
 * Decides how a clue tile looks, which crossing word is pinned and how far the list scrolls,
 * keeping no state: the answers come from the arguments alone.
 */
#include "game/clue_list.h"

#include "game/game.h"

#include <algorithm>

namespace wordlark {

ClueTileLook clueTileLook(const Game &game, const Word &word, const RemoteView &remote) {
    ClueTileLook look;
    look.others = remote.playersOn(word);
    const Word *current = game.currentWord();
    const Word *crossing = game.crossingWord();
    // Words are compared by address, so `word` must be an element of the game's own list; a copy
    // would never match.
    const bool isCurrent = current == &word;
    if (!look.others.isEmpty())
        look.playerColor = look.others.first().color;

    if (isCurrent)
        look.background = ClueTileLook::Background::current;
    else if (crossing == &word)
        look.background = ClueTileLook::Background::crossing;
    else if (!look.others.isEmpty())
        look.background = ClueTileLook::Background::player;

    if (isCurrent)
        look.bar = ClueTileLook::Bar::local;
    else if (!look.others.isEmpty())
        look.bar = ClueTileLook::Bar::player;

    look.emphasised = isCurrent;
    look.greyed = !isCurrent && game.wordFilled(word);
    return look;
}

const Word *pinnedCrossing(const Game &game, bool showingAcross) {
    const Word *crossing = game.crossingWord();
    return crossing && crossing->across != showingAcross ? crossing : nullptr;
}

double clueScrollOffset(double tileTop, double tileHeight, double viewportHeight, double maxOffset) {
    // A tile 100 high at 600 in a viewport of 500 gives 600 - 400 * 0.35 = 460.
    const double offset = tileTop - (viewportHeight - tileHeight) * kClueScrollAlignment;
    // The inner max keeps the upper bound at 0 or more, as std::clamp needs it not to be below the
    // lower one.
    return std::clamp(offset, 0.0, std::max(0.0, maxOffset));
}

} // namespace wordlark
