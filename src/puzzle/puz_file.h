#pragma once

#include "base/errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>

namespace wordlark {

// A locked .puz whose unlocking code could not be found: its stored letters
// are scrambled and must never be played as answers.
class LockedPuzzleError : public FormatError {
public:
    using FormatError::FormatError;
};

// Clue numbers of a grid. The maps iterate in ascending number order, which is
// also the order in which the numbers were handed out.
struct Numbering {
    QList<int> numbers;            // one per square, 0 where none
    std::map<int, QString> across; // number -> clue text
    std::map<int, QString> down;   // number -> clue text
};

// A crossword in the Across Lite .puz format, parsed. Immutable; made only by
// parse(). Square index i = row × width + column. A locked solution is read
// unlocked, and the blocks of diagramless puzzles (":") read as "." blocks;
// the identity keeps the stored block markers so keys stay as they were.
class PuzFile {
public:
    // Throws FormatError with one of the reader's messages (LockedPuzzleError
    // for a locked solution that no code opens).
    static PuzFile parse(const QByteArray &bytes);

    // True when the bytes carry the .puz magic (used to sniff imports).
    static bool looksLikePuz(const QByteArray &bytes);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int squareCount() const { return m_width * m_height; }
    const QString &solution() const { return m_solution; }
    const QString &title() const { return m_title; }
    const QString &author() const { return m_author; }
    const QString &copyright() const { return m_copyright; }
    const QString &notes() const { return m_notes; }
    const QStringList &clues() const { return m_clues; }
    const QList<bool> &circles() const { return m_circles; }
    const QStringList &answers() const { return m_answers; }
    const QString &identity() const { return m_identity; }

    bool isBlock(int index) const { return m_solution.at(index) == QLatin1Char('.'); }

    // 16 lowercase hexadecimal digits identifying the puzzle across machines.
    QString key() const;

    // Recomputed on each call.
    Numbering number() const;

private:
    PuzFile() = default;

    int m_width = 0;
    int m_height = 0;
    QString m_solution;
    QString m_title;
    QString m_author;
    QString m_copyright;
    QString m_notes;
    QStringList m_clues;
    QList<bool> m_circles;
    QStringList m_answers;
    QString m_identity;
};

// What a library listing shows of a .puz file, read without building its grid
// and clues. Accepts and refuses exactly the files PuzFile::parse does, with the
// same texts and key.
struct PuzSummary {
    int width = 0;
    int height = 0;
    QString title;
    QString author;
    QString copyright;
    QString notes;
    QString key;

    // Throws FormatError with one of the reader's messages.
    static PuzSummary read(const QByteArray &bytes);
};

// Numbers a grid given its block flags (one per square), handing out `clues`
// in order; PuzFile::number() and the .ipuz converter share it.
Numbering numberGrid(int width, int height, const QList<bool> &blocks, const QStringList &clues);

// 64-bit FNV-1a over UTF-16 code units, as 16 lowercase hexadecimal digits.
QString fnv1aKey(const QString &text);

} // namespace wordlark
