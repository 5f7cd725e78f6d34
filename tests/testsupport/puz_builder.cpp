/*
 * Assembles a .puz file in memory: a 52-byte header, the solution grid, the player's grid,
 * NUL-terminated strings, then extra sections. The fields are read when build() runs, so they can
 * be changed until then, but generating clues reads the grid at once and needs its size and
 * solution set first. A lock code replaces the stored solution with its scrambled form and leaves
 * the field itself as it was.
 */
#include "testsupport/puz_builder.h"

#include "testsupport/puz_checksums.h"

namespace wordlark::test {

namespace {

// Low byte first: 300 (0x012C) is stored as 2C 01. Both bytes must already exist.
void putU16(QByteArray &bytes, int at, int value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
}

bool isBlock(char square) {
    return square == '.' || square == ':';
}

// Shift each letter by the code digit of its position, cut the deck at the
// round's digit, riffle the halves; once per digit.
QByteArray scrambleLetters(QByteArray letters, int code) {
    const int digits[4] = {code / 1000, code / 100 % 10, code / 10 % 10, code % 10};
    const qsizetype length = letters.size();
    for (const int digit : digits) {
        // With "ABCD" and code 1234, the first round shifts to "BDFH", cuts one letter to "DFHB"
        // and riffles to "HDBF". The letters must be A to Z and not empty, as the cut takes a
        // remainder by their count.
        for (qsizetype i = 0; i < length; ++i)
            letters[i] = char('A' + (letters[i] - 'A' + digits[i % 4]) % 26);
        const qsizetype cut = digit % length;
        letters = letters.mid(cut) + letters.left(cut);
        const qsizetype half = length / 2;
        QByteArray riffled;
        for (qsizetype i = 0; i < half; ++i)
            riffled += QByteArray(1, letters[half + i]) + letters[i];
        // With an odd count the last letter has no partner and stays last.
        if (length % 2)
            riffled += letters.back();
        letters = riffled;
    }
    return letters;
}

} // namespace

PuzBuilder &PuzBuilder::withGeneratedClues() {
    clues.clear();
    auto block = [&](int i) { return isBlock(solution.at(i)); };
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const int i = row * width + column;
            if (block(i))
                continue;
            // A word starts after a border or block and needs a second open square, so single
            // squares get no clue. Across comes before down in the same square; the default 2x2
            // grid yields Across 1, Down 2, Down 3, Across 4, a running count and not grid
            // numbers.
            const bool across = (column == 0 || block(i - 1)) && column + 1 < width && !block(i + 1);
            const bool down = (row == 0 || block(i - width)) && row + 1 < height && !block(i + width);
            if (across)
                clues.append("Across clue " + QByteArray::number(clues.size() + 1));
            if (down)
                clues.append("Down clue " + QByteArray::number(clues.size() + 1));
        }
    }
    return *this;
}

PuzBuilder &PuzBuilder::addSection(const QByteArray &name, const QByteArray &data) {
    sections.append({name, data, std::nullopt});
    return *this;
}

QByteArray PuzBuilder::build() const {
    QByteArray bytes(52, '\0');
    // The explicit length keeps the closing NUL, at which a plain C string would end.
    bytes.replace(2, 12, QByteArray("ACROSS&DOWN\0", 12));
    bytes.replace(0x18, 4, QByteArray("1.3\0", 4));
    bytes[0x2C] = char(width);
    bytes[0x2D] = char(height);
    putU16(bytes, 0x2E, clueCount.value_or(int(clues.size())));
    putU16(bytes, 0x30, 1);
    QByteArray stored = solution;
    if (lockCode) {
        QList<int> squares;
        QByteArray letters;
        // Column by column, "ABCD" in a 2x2 grid is read as "ACBD"; squares remembers where each
        // letter goes back.
        for (int column = 0; column < width; ++column)
            for (int row = 0; row < height; ++row)
                if (const int i = row * width + column; !isBlock(solution.at(i))) {
                    squares.append(i);
                    letters += solution.at(i);
                }
        const QByteArray scrambled = scrambleLetters(letters, *lockCode);
        for (qsizetype k = 0; k < squares.size(); ++k)
            stored[squares[k]] = scrambled[k];
        // Taken from the letters before scrambling, so a reader can tell whether its unlocking
        // gave the right ones.
        putU16(bytes, 0x1E, lockChecksum.value_or(puzChecksum(letters)));
        putU16(bytes, 0x32, 4);
    }
    bytes += stored;
    QByteArray fill = solution;
    // The player's grid starts empty: blocks are kept, other squares become '-'.
    for (char &c : fill)
        c = isBlock(c) ? c : '-';
    bytes += fill;
    for (const QByteArray &text : {title, author, copyright})
        bytes += text + '\0';
    for (const QByteArray &clue : clues)
        bytes += clue + '\0';
    bytes += notes + '\0';
    for (const Section &section : sections) {
        // The name must have four bytes for the length to land behind it; the last two bytes of
        // the head stay zero.
        QByteArray head = section.name.left(4);
        head.append(4, '\0');
        putU16(head, 4, section.declaredLength.value_or(int(section.data.size())));
        bytes += head + section.data + '\0';
    }
    return prefix + bytes;
}

} // namespace wordlark::test
