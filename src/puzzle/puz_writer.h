#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace wordlark {

// What a .puz file holds. Per-square lists are in row-major order.
struct PuzContents {
    QStringList answers; // "" for a block, else 1..10 characters of A–Z and 0–9
    QString author;
    QList<bool> circles; // one flag per square
    QStringList clues;   // in .puz order: across before down, by number
    QString copyright;
    int height = 0;
    QString notes;
    QString title;
    int width = 0;
};

// Across Lite .puz bytes with every standard checksum: version 1.3 with
// Latin-1 texts, or version 2.0 with UTF-8 texts when any text needs more; a rebus
// table when any answer is longer than one letter and circle flags when any
// square is circled. Throws FormatError when the puzzle has more distinct
// rebus answers than the format can index, and std::invalid_argument when
// the contents break the rules above.
QByteArray writePuz(const PuzContents &contents);

} // namespace wordlark
