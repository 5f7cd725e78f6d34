#pragma once

#include <QList>
#include <QString>

namespace wordlark {

// One across or down entry of the grid.
struct Word {
    int number = 0;
    bool across = true;
    QList<int> cells; // square indices in reading order; at least 2
    QString clue;

    // "12A", "3D".
    QString label() const { return QString::number(number) + (across ? QLatin1Char('A') : QLatin1Char('D')); }

    bool operator==(const Word &) const = default;
};

} // namespace wordlark
