#include "puzzle/locked_solution.h"

#include "puzzle/puz_checksum.h"

#include <QList>

#include <algorithm>
#include <array>

namespace wordlark {

namespace {

constexpr int kAlphabet = 26;
constexpr int kCodes = 10000;

using Digits = std::array<int, 4>;

Digits digitsOf(int code) {
    return {code / 1000, code / 100 % 10, code / 10 % 10, code % 10};
}

// One code applied backwards to `letters` (values 0..25), using `spare` as
// scratch space; the result is left in `letters`.
void unscramble(QByteArray &letters, QByteArray &spare, const Digits &digits) {
    const qsizetype length = letters.size();
    const qsizetype half = length / 2;
    char *out = letters.data();
    char *scratch = spare.data();
    for (int round = 3; round >= 0; --round) {
        // Undo the riffle: odd positions held the first half, even ones the second.
        for (qsizetype i = 0; i < half; ++i)
            scratch[i] = out[2 * i + 1];
        for (qsizetype i = 0; 2 * i < length; ++i)
            scratch[half + i] = out[2 * i];
        // Undo the cut (rotate right by the round's digit) and the shift (each
        // letter went forward by the digit at its position).
        const qsizetype cut = digits[round] % length;
        for (qsizetype i = 0; i < length; ++i) {
            const qsizetype to = i + cut < length ? i + cut : i + cut - length;
            const int letter = scratch[i] - digits[to % 4];
            out[to] = char(letter < 0 ? letter + kAlphabet : letter);
        }
    }
}

quint16 letterChecksum(const QByteArray &letters) {
    quint16 sum = 0;
    for (const char letter : letters) {
        sum = quint16((sum >> 1) | ((sum & 1) << 15));
        sum = quint16(sum + 'A' + letter);
    }
    return sum;
}

int vowels(const QByteArray &letters) {
    int count = 0;
    for (const char letter : letters)
        count += letter == 0 || letter == 'E' - 'A' || letter == 'I' - 'A' || letter == 'O' - 'A' ||
                 letter == 'U' - 'A';
    return count;
}

} // namespace

std::optional<QByteArray> unlockSolution(QByteArrayView scrambled, int width, int height, quint16 checksum) {
    QList<int> squares; // the letter squares, column by column
    QByteArray letters;
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) {
            const int i = row * width + column;
            const char square = scrambled[i];
            if (isPuzBlock(square))
                continue;
            if (square < 'A' || square > 'Z')
                return std::nullopt;
            squares.append(i);
            letters.append(char(square - 'A'));
        }
    }
    if (letters.isEmpty())
        return std::nullopt;

    // The checksum has 16 bits, so among 10,000 codes a wrong one fits now and
    // then. Real fill has far more vowels than a wrong unscrambling, which
    // smears the letters over the alphabet: the fitting reading with the most
    // vowels wins.
    std::optional<QByteArray> best;
    int bestVowels = -1;
    QByteArray work(letters.size(), Qt::Uninitialized);
    QByteArray spare(letters.size(), Qt::Uninitialized);
    for (int code = 0; code < kCodes; ++code) {
        std::copy(letters.cbegin(), letters.cend(), work.begin());
        unscramble(work, spare, digitsOf(code));
        if (letterChecksum(work) != checksum)
            continue;
        if (const int count = vowels(work); count > bestVowels) {
            best = work;
            bestVowels = count;
        }
    }
    if (!best)
        return std::nullopt;
    QByteArray solution = scrambled.toByteArray();
    for (qsizetype k = 0; k < squares.size(); ++k)
        solution[squares[k]] = char('A' + best->at(k));
    return solution;
}

} // namespace wordlark
