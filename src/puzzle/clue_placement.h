#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace wordlark {

// A clue of a converted document, on the square where its word starts.
struct PlacedClue {
    int square = 0;
    bool across = true;
    QString text;
};

// The clue list of a .puz file for a grid given its block flags: each clue
// goes to the word that starts on its square in its direction, words without
// a clue get an empty text, and a later clue for a word replaces an earlier
// one. Throws FormatError when a clue's square starts no word in its
// direction (the grid's own numbering could only show it on another word)
// and when no clue is left to show.
QStringList cluesInPuzOrder(int width, int height, const QList<bool> &blocks, const QList<PlacedClue> &clues);

} // namespace wordlark
