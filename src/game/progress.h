#pragma once

#include "app/settings.h"

#include <QMap>
#include <QString>

namespace wordlark {

class Game;

// What the library shows of one puzzle's progress file.
struct SolveSummary {
    double progress = 0; // filled fraction 0..1; 1 once solved
    int elapsed = 0;     // whole seconds
};

// One JSON file per puzzle, named after the puzzle's key, so progress follows
// a puzzle across renames and machines. The folder defaults to the one beside
// the settings file.
class Progress {
public:
    static QString filePath(const QString &key, const QString &folder = Settings::progressFolder());

    // Writes the whole file through a temporary one; write failures are thrown.
    static void save(const Game &game, const QString &libraryId,
                     const QString &folder = Settings::progressFolder());

    // Restores a freshly built game. Never throws: stops at the first bad value,
    // keeping what was applied, and returns true only when the whole file was.
    static bool load(Game &game, const QString &folder = Settings::progressFolder());

    // Puzzle key -> summary for every readable progress file; bad files are skipped.
    static QMap<QString, SolveSummary> summaries(const QString &folder = Settings::progressFolder());

    // Deletes the puzzle's file when there is one.
    static void clear(const QString &key, const QString &folder = Settings::progressFolder());
};

} // namespace wordlark
