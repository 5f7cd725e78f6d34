#pragma once

#include "game/game.h"
#include "puzzle/puz_file.h"
#include "testsupport/puz_builder.h"

#include <QStringList>

namespace wordlark::test {

// A puzzle with generated clues; `rebus` puts " 0:<rebus>;" on the given square.
inline PuzFile makePuzzle(int width, int height, const QByteArray &solution, int rebusSquare = -1,
                          const QByteArray &rebus = {}) {
    PuzBuilder builder;
    builder.width = width;
    builder.height = height;
    builder.solution = solution;
    builder.withGeneratedClues();
    if (rebusSquare >= 0) {
        QByteArray grid(width * height, '\0');
        grid[rebusSquare] = 1;
        builder.addSection("GRBS", grid);
        builder.addSection("RTBL", " 0:" + rebus + ";");
    }
    return PuzFile::parse(builder.build());
}

// C A T      1A CAT, 3A ROW, 1D CAR, 2D TOW; squares 3 and 5 are down-only,
// A . O      1 and 7 across-only, 4 is the block.
// R O W
inline PuzFile catGrid() {
    return makePuzzle(3, 3, "CATA.OROW");
}

// One across word of five letters and no down words.
inline PuzFile rowOfFive() {
    return makePuzzle(5, 1, "ABCDE");
}

// One character a square: '-' (or '.') leaves it empty.
inline QStringList fillPattern(const QString &pattern) {
    QStringList fill;
    for (const QChar c : pattern)
        fill.append(c == QLatin1Char('-') || c == QLatin1Char('.') ? QString() : QString(c));
    return fill;
}

} // namespace wordlark::test
