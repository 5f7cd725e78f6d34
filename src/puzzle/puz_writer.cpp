#include "puzzle/puz_writer.h"
#include "puzzle/puz_format.h"

#include "base/errors.h"
#include "puzzle/puz_checksum.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace wordlark {

namespace {

// A rebus grid byte is the table index + 1, and 0 means "no rebus".
constexpr int kMaxRebusAnswers = 255;

void putU16(QByteArray &bytes, qsizetype at, quint16 value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

bool isAnswerCharacter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

void checkContents(const PuzContents &contents) {
    if (contents.width < 1 || contents.width > kMaxPuzSide || contents.height < 1 ||
        contents.height > kMaxPuzSide)
        throw std::invalid_argument("writePuz: grid size out of range");
    const qsizetype n = qsizetype(contents.width) * contents.height;
    if (contents.answers.size() != n || contents.circles.size() != n)
        throw std::invalid_argument("writePuz: per-square lists do not match the grid");
    if (contents.clues.size() > 2 * n)
        throw std::invalid_argument("writePuz: more clues than the grid can number");
    for (const QString &answer : contents.answers) {
        if (answer.size() > kMaxPuzAnswerLength ||
            !std::all_of(answer.begin(), answer.end(), isAnswerCharacter))
            throw std::invalid_argument("writePuz: an answer is not 1..10 of A-Z and 0-9");
    }
}

QByteArray section(const char *name, const QByteArray &data) {
    QByteArray bytes(name, 4);
    bytes.append(4, '\0');
    putU16(bytes, 4, quint16(data.size()));
    putU16(bytes, 6, puzChecksum(data, 0));
    return bytes + data + '\0';
}

// The texts in file order, encoded; all Latin-1 when every character allows
// it (what most .puz software expects), otherwise all UTF-8, which other
// software reads as such only in a file of version 2.0.
struct EncodedTexts {
    bool utf8 = false;
    QByteArray title;
    QByteArray author;
    QByteArray copyright;
    QList<QByteArray> clues;
    QByteArray notes;
};

EncodedTexts encodeTexts(const PuzContents &contents) {
    QStringList all{contents.title, contents.author, contents.copyright, contents.notes};
    all += contents.clues;
    const bool latin1 = std::all_of(all.begin(), all.end(), [](const QString &text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    });
    auto encode = [latin1](const QString &text) { return latin1 ? text.toLatin1() : text.toUtf8(); };
    EncodedTexts texts{!latin1, encode(contents.title), encode(contents.author), encode(contents.copyright),
                       {},      encode(contents.notes)};
    for (const QString &clue : contents.clues)
        texts.clues.append(encode(clue));
    return texts;
}

quint16 textChecksum(const EncodedTexts &texts, quint16 seed) {
    for (const QByteArray *text : {&texts.title, &texts.author, &texts.copyright}) {
        if (!text->isEmpty())
            seed = puzChecksum(*text + '\0', seed);
    }
    for (const QByteArray &clue : texts.clues)
        seed = puzChecksum(clue, seed);
    if (!texts.notes.isEmpty())
        seed = puzChecksum(texts.notes + '\0', seed);
    return seed;
}

} // namespace

QByteArray writePuz(const PuzContents &contents) {
    checkContents(contents);
    const int n = contents.width * contents.height;

    QByteArray solution(n, '.');
    QByteArray fill(n, '.');
    QByteArray rebusGrid(n, '\0');
    QByteArray circleFlags(n, '\0');
    QStringList rebusAnswers;
    QHash<QString, int> rebusIndex;
    bool anyCircle = false;
    for (int i = 0; i < n; ++i) {
        if (contents.circles.at(i)) {
            circleFlags[i] = char(0x80);
            anyCircle = true;
        }
        const QString &answer = contents.answers.at(i);
        if (answer.isEmpty())
            continue;
        solution[i] = char(answer.at(0).unicode());
        fill[i] = '-';
        if (answer.size() < 2)
            continue;
        auto found = rebusIndex.constFind(answer);
        if (found == rebusIndex.constEnd()) {
            if (rebusAnswers.size() == kMaxRebusAnswers)
                throw FormatError(QStringLiteral("This puzzle has more than 255 different rebus answers"));
            found = rebusIndex.insert(answer, int(rebusAnswers.size()));
            rebusAnswers.append(answer);
        }
        rebusGrid[i] = char(found.value() + 1);
    }

    const EncodedTexts texts = encodeTexts(contents);
    QByteArray header(kPuzHeaderSize, '\0');
    header.replace(0x02, 11, "ACROSS&DOWN");
    header.replace(0x18, 3, texts.utf8 ? "2.0" : "1.3");
    header[0x2C] = char(contents.width);
    header[0x2D] = char(contents.height);
    putU16(header, 0x2E, quint16(contents.clues.size()));
    putU16(header, 0x30, 1);
    putU16(header, 0x32, 0);

    const quint16 headerSum = puzChecksum(QByteArrayView(header).sliced(0x2C, 8), 0);
    const std::array<quint16, 4> sums{headerSum, puzChecksum(solution, 0), puzChecksum(fill, 0),
                                      textChecksum(texts, 0)};
    const quint16 fileSum = textChecksum(texts, puzChecksum(fill, puzChecksum(solution, headerSum)));
    putU16(header, 0x00, fileSum);
    putU16(header, 0x0E, headerSum);
    static constexpr char kMask[] = "ICHEATED";
    for (int k = 0; k < 4; ++k) {
        header[0x10 + k] = char(kMask[k] ^ (sums[k] & 0xFF));
        header[0x14 + k] = char(kMask[k + 4] ^ (sums[k] >> 8));
    }

    QByteArray bytes = header + solution + fill;
    for (const QByteArray *text : {&texts.title, &texts.author, &texts.copyright})
        bytes += *text + '\0';
    for (const QByteArray &clue : texts.clues)
        bytes += clue + '\0';
    bytes += texts.notes + '\0';

    if (!rebusAnswers.isEmpty()) {
        QByteArray table;
        for (int index = 0; index < rebusAnswers.size(); ++index)
            table += QString::number(index).rightJustified(2, QLatin1Char(' ')).toLatin1() + ':' +
                     rebusAnswers.at(index).toLatin1() + ';';
        bytes += section("GRBS", rebusGrid);
        bytes += section("RTBL", table);
    }
    if (anyCircle)
        bytes += section("GEXT", circleFlags);
    return bytes;
}

} // namespace wordlark
