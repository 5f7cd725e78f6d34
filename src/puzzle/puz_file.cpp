#include "puzzle/puz_file.h"
#include "puzzle/puz_format.h"

#include "base/errors.h"
#include "puzzle/clean_text.h"
#include "puzzle/locked_solution.h"

#include <QStringDecoder>

#include <map>
#include <optional>

namespace wordlark {

namespace {

constexpr int kMaxSections = 32;
constexpr int kRebusValueLength = 10;
constexpr QByteArrayView kMagic("ACROSS&DOWN");
constexpr qsizetype kMagicAt = 2;
// Some publishers' files carry a few bytes before the file proper; other
// readers skip them, within a small bound.
constexpr qsizetype kMaxPrefix = 64;
// The header's scrambled-state flag of a locked solution.
constexpr int kLockedFlag = 0x0004;

// Where the magic sits: at its own offset, or after a short prefix; -1 when
// it is not found.
qsizetype magicOffset(QByteArrayView bytes) {
    const QByteArrayView head = bytes.first(qMin(bytes.size(), kMagicAt + kMaxPrefix + kMagic.size()));
    return head.size() > kMagicAt ? head.indexOf(kMagic, kMagicAt) : -1;
}

int readU16(const QByteArray &bytes, qsizetype at) {
    return quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8);
}

QString decodeUtf8OrLatin1(QByteArrayView raw) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(raw);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(raw);
}

// Reads NUL-terminated strings; past the end every string is empty.
class StringReader {
public:
    StringReader(const QByteArray &bytes, qsizetype position) : m_bytes(bytes), m_position(position) {}

    QString next() {
        if (m_position >= m_bytes.size())
            return {};
        qsizetype end = m_bytes.indexOf('\0', m_position);
        if (end < 0)
            end = m_bytes.size();
        const QByteArrayView raw(m_bytes.constData() + m_position, end - m_position);
        m_position = end + 1;
        return decodeUtf8OrLatin1(raw);
    }

    void skip() {
        if (m_position >= m_bytes.size())
            return;
        const qsizetype end = m_bytes.indexOf('\0', m_position);
        m_position = end < 0 ? m_bytes.size() : end + 1;
    }

    qsizetype position() const { return m_position; }

private:
    const QByteArray &m_bytes;
    qsizetype m_position;
};

struct ExtraSections {
    std::optional<QByteArray> circleFlags; // GEXT
    std::optional<QByteArray> rebusGrid;   // GRBS
    std::map<int, QString> rebusTable;     // RTBL
};

QString rebusValue(const QString &text) {
    QString value;
    for (const QChar c : text.toUpper()) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            value += c;
    }
    return value.left(kRebusValueLength);
}

void readRebusTable(QByteArrayView data, std::map<int, QString> &table) {
    const QStringList items = QString::fromLatin1(data).split(QLatin1Char(';'));
    for (const QString &item : items) {
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        bool ok = false;
        const int key = item.left(colon).trimmed().toInt(&ok);
        const QString value = rebusValue(item.mid(colon + 1));
        if (ok && key >= 0 && key <= 255 && !value.isEmpty())
            table[key] = value;
    }
}

ExtraSections readExtraSections(const QByteArray &bytes, qsizetype position, int squares) {
    ExtraSections sections;
    for (int read = 0; read < kMaxSections; ++read) {
        if (bytes.size() - position < 8)
            break;
        const QByteArray name = bytes.mid(position, 4);
        const int length = readU16(bytes, position + 4);
        const qsizetype dataStart = position + 8;
        if (dataStart + length > bytes.size())
            break;
        const QByteArrayView data(bytes.constData() + dataStart, length);
        if (name == "GEXT" && length == squares)
            sections.circleFlags = data.toByteArray();
        else if (name == "GRBS" && length == squares)
            sections.rebusGrid = data.toByteArray();
        else if (name == "RTBL")
            readRebusTable(data, sections.rebusTable);
        position = dataStart + length + 1;
    }
    return sections;
}

// The checks every reader of the format makes before trusting the header.
// `file` is the file proper, a prefix skipped; `solution` is what the squares
// hold once unlocked, "." and ":" both marking blocks.
struct Header {
    QByteArray file;
    int width = 0;
    int height = 0;
    int clueCount = 0;
    QByteArray solution;

    int squares() const { return width * height; }
    qsizetype stringsStart() const { return kPuzHeaderSize + 2 * squares(); }
};

Header readHeader(const QByteArray &original) {
    if (original.size() > kMaxPuzFileSize)
        throw FormatError(QStringLiteral("File is too large to be a crossword"));
    const qsizetype magic = magicOffset(original);
    Header header;
    header.file = magic > kMagicAt ? original.sliced(magic - kMagicAt) : original;
    const QByteArray &bytes = header.file;
    if (magic < 0 || bytes.size() < kPuzHeaderSize)
        throw FormatError(QStringLiteral("Not an Across Lite .puz file"));

    header.width = quint8(bytes[0x2C]);
    header.height = quint8(bytes[0x2D]);
    if (header.width == 0 || header.width > kMaxPuzSide || header.height == 0 || header.height > kMaxPuzSide)
        throw FormatError(QStringLiteral("Grid size is out of range"));
    const int n = header.squares();
    header.clueCount = readU16(bytes, 0x2E);
    if (header.clueCount > 2 * n)
        throw FormatError(QStringLiteral("Too many clues for the grid"));
    if (bytes.size() < kPuzHeaderSize + 2 * n)
        throw FormatError(QStringLiteral("File is cut short"));

    header.solution = bytes.mid(kPuzHeaderSize, n);
    for (const char byte : std::as_const(header.solution)) {
        if (quint8(byte) < 0x20 || quint8(byte) > 0x7E)
            throw FormatError(QStringLiteral("Unreadable answer grid"));
    }
    if (readU16(bytes, 0x32) & kLockedFlag) {
        std::optional<QByteArray> unlocked =
            unlockSolution(header.solution, header.width, header.height, quint16(readU16(bytes, 0x1E)));
        if (!unlocked)
            throw LockedPuzzleError(QStringLiteral("This puzzle is locked, and no code unlocks its answers"));
        header.solution = std::move(*unlocked);
    }
    return header;
}

// The solution as the game reads it: every block a ".".
QString playedSolution(const QByteArray &solution) {
    QString played = QString::fromLatin1(solution);
    played.replace(QLatin1Char(':'), QLatin1Char('.'));
    return played;
}

QString identityOf(const Header &header, const QString &rawTitle, const QString &rawAuthor) {
    return QString::number(header.width) + QChar(0x00D7) + QString::number(header.height) + QLatin1Char('|') +
           QString::fromLatin1(header.solution) + QLatin1Char('|') + rawTitle.trimmed() + QLatin1Char('|') +
           rawAuthor.trimmed();
}

QString cleanTitle(const QString &raw) {
    return cleanText(raw, 120);
}
QString cleanAuthor(const QString &raw) {
    return cleanText(raw, 120);
}
QString cleanCopyright(const QString &raw) {
    return cleanText(raw, 200);
}
QString cleanNotes(const QString &raw) {
    return cleanText(raw, 4000, {.multiline = true});
}

} // namespace

bool PuzFile::looksLikePuz(const QByteArray &bytes) {
    const qsizetype magic = magicOffset(bytes);
    return magic >= 0 && bytes.size() >= magic + kMagic.size() + 1;
}

PuzSummary PuzSummary::read(const QByteArray &bytes) {
    const Header header = readHeader(bytes);
    StringReader strings(header.file, header.stringsStart());
    const QString rawTitle = strings.next();
    const QString rawAuthor = strings.next();
    const QString rawCopyright = strings.next();
    for (int i = 0; i < header.clueCount; ++i)
        strings.skip();
    return PuzSummary{.width = header.width,
                      .height = header.height,
                      .title = cleanTitle(rawTitle),
                      .author = cleanAuthor(rawAuthor),
                      .copyright = cleanCopyright(rawCopyright),
                      .notes = cleanNotes(strings.next()),
                      .key = fnv1aKey(identityOf(header, rawTitle, rawAuthor))};
}

PuzFile PuzFile::parse(const QByteArray &bytes) {
    const Header header = readHeader(bytes);
    PuzFile puz;
    puz.m_width = header.width;
    puz.m_height = header.height;
    const int n = header.squares();
    const int clueCount = header.clueCount;
    puz.m_solution = playedSolution(header.solution);

    StringReader strings(header.file, header.stringsStart());
    const QString rawTitle = strings.next();
    const QString rawAuthor = strings.next();
    const QString rawCopyright = strings.next();
    puz.m_clues.reserve(clueCount);
    for (int i = 0; i < clueCount; ++i)
        puz.m_clues.append(cleanText(strings.next(), 500));
    const QString rawNotes = strings.next();

    puz.m_title = cleanTitle(rawTitle);
    puz.m_author = cleanAuthor(rawAuthor);
    puz.m_copyright = cleanCopyright(rawCopyright);
    puz.m_notes = cleanNotes(rawNotes);

    const ExtraSections sections = readExtraSections(header.file, strings.position(), n);

    puz.m_circles.resize(n, false);
    puz.m_answers.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (sections.circleFlags)
            puz.m_circles[i] = (quint8(sections.circleFlags->at(i)) & 0x80) != 0;
        const QChar letter = puz.m_solution.at(i);
        if (letter == QLatin1Char('.')) {
            puz.m_answers.append(QString());
            continue;
        }
        if (sections.rebusGrid) {
            const int b = quint8(sections.rebusGrid->at(i));
            const auto found = b > 0 ? sections.rebusTable.find(b - 1) : sections.rebusTable.end();
            if (found != sections.rebusTable.end()) {
                puz.m_answers.append(found->second);
                continue;
            }
        }
        puz.m_answers.append(QString(letter.toUpper()));
    }

    puz.m_identity = identityOf(header, rawTitle, rawAuthor);
    return puz;
}

QString fnv1aKey(const QString &text) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 0x100000001b3ULL;
    }
    return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

QString PuzFile::key() const {
    return fnv1aKey(m_identity);
}

Numbering PuzFile::number() const {
    QList<bool> blocks(squareCount());
    for (int i = 0; i < squareCount(); ++i)
        blocks[i] = isBlock(i);
    return numberGrid(m_width, m_height, blocks, m_clues);
}

Numbering numberGrid(int width, int height, const QList<bool> &blocks, const QStringList &clues) {
    Numbering numbering;
    numbering.numbers.resize(width * height, 0);
    int running = 0;
    int clueIndex = 0;
    auto nextClue = [&]() { return clueIndex < clues.size() ? clues.at(clueIndex++) : QString(); };
    auto isBlock = [&](int i) { return blocks.at(i); };

    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const int i = row * width + column;
            if (isBlock(i))
                continue;
            const bool startsAcross =
                (column == 0 || isBlock(i - 1)) && column + 1 < width && !isBlock(i + 1);
            const bool startsDown =
                (row == 0 || isBlock(i - width)) && row + 1 < height && !isBlock(i + width);
            if (!startsAcross && !startsDown)
                continue;
            numbering.numbers[i] = ++running;
            if (startsAcross)
                numbering.across[running] = nextClue();
            if (startsDown)
                numbering.down[running] = nextClue();
        }
    }
    return numbering;
}

} // namespace wordlark
