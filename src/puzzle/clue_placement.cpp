/*
 * Numbers the grid, ties each clue to its starting square, then walks the squares in index order
 * to produce the list, across before down where both start.
 */
#include "puzzle/clue_placement.h"

#include "base/errors.h"
#include "puzzle/puz_file.h"

#include <QHash>

namespace wordlark {

QStringList cluesInPuzOrder(int width, int height, const QList<bool> &blocks,
                            const QList<PlacedClue> &clues) {
    const Numbering numbering = numberGrid(width, height, blocks, {});
    QHash<int, QString> across;
    QHash<int, QString> down;
    for (const PlacedClue &clue : clues) {
        // A square outside the grid gets 0, the same as one that starts no word, so one check
        // refuses both.
        const int number = clue.square >= 0 && clue.square < numbering.numbers.size()
                               ? numbering.numbers.at(clue.square)
                               : 0;
        const bool startsWord = clue.across ? numbering.across.count(number) : numbering.down.count(number);
        if (number == 0 || !startsWord)
            throw FormatError(QStringLiteral("This puzzle's clue numbers don't match its grid"));
        (clue.across ? across : down).insert(clue.square, clue.text);
    }
    if (across.isEmpty() && down.isEmpty())
        throw FormatError(QStringLiteral("This puzzle has no clues that fit its grid"));

    QStringList ordered;
    for (int i = 0; i < numbering.numbers.size(); ++i) {
        const int number = numbering.numbers.at(i);
        if (number == 0)
            continue;
        // value() gives an empty text for a word without a clue; skipping the word instead would
        // shift every later clue onto the wrong word.
        if (numbering.across.count(number))
            ordered.append(across.value(i));
        if (numbering.down.count(number))
            ordered.append(down.value(i));
    }
    return ordered;
}

} // namespace wordlark
