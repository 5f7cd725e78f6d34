#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace wordlark {

// True for the two block markers of a .puz solution: "." and, in diagramless
// puzzles, ":".
inline bool isPuzBlock(char square) {
    return square == '.' || square == ':';
}

// Undoes Across Lite's solution lock. The lock scrambles the letters of the
// solution, read column by column with blocks left out, under a 4-digit code;
// the header keeps the checksum of the letters before scrambling. Tries every
// code against that checksum and gives the solution unscrambled (blocks where
// they were), or nothing when no code fits or the grid holds squares the lock
// cannot have scrambled.
std::optional<QByteArray> unlockSolution(QByteArrayView scrambled, int width, int height, quint16 checksum);

} // namespace wordlark
