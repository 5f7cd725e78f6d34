#pragma once

#include "game/remote_view.h"

#include <QList>

namespace wordlark {

class Game;
struct Word;

// How one clue tile looks.
struct ClueTileLook {
    enum class Background { none, current, crossing, player };
    enum class Bar { none, local, player };

    Background background = Background::none;
    Bar bar = Bar::none;
    int playerColor = 0;        // colour index of the first other player, when used
    bool emphasised = false;    // the current word's clue is semi-bold
    bool greyed = false;        // a full word other than the current one
    QList<RemotePlayer> others; // avatars, in roster order

    bool operator==(const ClueTileLook &) const = default;
};

ClueTileLook clueTileLook(const Game &game, const Word &word, const RemoteView &remote);

// The crossing word pinned above the list, or null when it is absent or in the
// direction of the list shown.
const Word *pinnedCrossing(const Game &game, bool showingAcross);

// The list offset that puts a tile at 35 % of the free height of the list
// (0 % puts its top at the top, 100 % its bottom at the bottom), kept in range.
double clueScrollOffset(double tileTop, double tileHeight, double viewportHeight, double maxOffset);

inline constexpr double kClueScrollAlignment = 0.35;
inline constexpr int kClueScrollMs = 220;

} // namespace wordlark
