#include "puzzle/jpz_to_puz.h"
#include "puzzle/puz_format.h"

#include "archive/aes_zip.h"
#include "archive/zip_archive.h"
#include "base/errors.h"
#include "puzzle/ascii_answer.h"
#include "puzzle/clean_text.h"
#include "puzzle/clue_placement.h"
#include "puzzle/puz_writer.h"

#include <QHash>
#include <QXmlStreamReader>

#include <optional>

namespace wordlark {

namespace {

constexpr qsizetype kJpzSniffLength = 4096;
// Real documents nest a handful of levels.
constexpr int kMaxDepth = 64;

[[noreturn]] void failUnreadable() {
    throw FormatError(QStringLiteral("Not a readable .jpz file"));
}

QString localName(QStringView qualified) {
    return qualified.sliced(qualified.lastIndexOf(QLatin1Char(':')) + 1).toString();
}

QString attribute(const QXmlStreamAttributes &attributes, QLatin1StringView name) {
    for (const QXmlStreamAttribute &a : attributes)
        if (localName(a.qualifiedName()) == name)
            return a.value().toString();
    return {};
}

// "3" or "1-5" (1-based, as written), or nothing.
std::optional<std::pair<int, int>> range(const QString &text) {
    const QStringList ends = text.trimmed().split(QLatin1Char('-'));
    if (ends.isEmpty() || ends.size() > 2)
        return std::nullopt;
    bool firstOk = false;
    bool lastOk = false;
    const int first = ends.first().trimmed().toInt(&firstOk);
    const int last = ends.last().trimmed().toInt(&lastOk);
    if (!firstOk || !lastOk)
        return std::nullopt;
    return std::pair{first, last};
}

QString paragraphs(const QString &text) {
    return cleanText(text, 4000, {.multiline = true});
}

struct Cell {
    bool seen = false;
    bool block = false;
    std::optional<QString> solution;
    QString label;
    bool circled = false;
};

// Where a word starts and, once known, which way it runs.
struct Word {
    std::optional<std::pair<int, int>> start; // column, row (0-based)
    std::optional<bool> across;
};

struct Clue {
    QString word;
    QString number;
    QString text;
    std::optional<bool> listAcross; // from the heading of its list
};

struct Document {
    bool crossword = false;
    int width = 0;
    int height = 0;
    QList<Cell> cells;
    QHash<QString, Word> words;
    QList<Clue> clues;
    QString title;
    QString author;
    QString copyright;
    QString description;
    QString instructions;
};

// Reads the document in one pass, keeping only what the conversion needs.
class Reader {
public:
    explicit Reader(const QByteArray &xml) : m_xml(xml) { m_xml.setNamespaceProcessing(false); }

    Document read() {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::DTD:
                // Real files declare nothing, and declarations are where entity tricks live.
                failUnreadable();
            case QXmlStreamReader::StartElement:
                start();
                break;
            case QXmlStreamReader::EndElement:
                end();
                break;
            case QXmlStreamReader::Characters:
                if (m_capture)
                    *m_capture += m_xml.text();
                break;
            default:
                break;
            }
        }
        if (m_xml.hasError() || !m_rootSeen)
            failUnreadable();
        return std::move(m_document);
    }

private:
    QString parent() const { return m_path.size() >= 2 ? m_path.at(m_path.size() - 2) : QString(); }

    void capture(QString *target) {
        if (m_capture)
            return;
        m_capture = target;
        m_captureDepth = m_path.size();
    }

    void start() {
        const QString name = localName(m_xml.qualifiedName());
        m_path.append(name);
        if (m_path.size() > kMaxDepth)
            failUnreadable();
        if (m_capture)
            return; // markup inside a text
        if (m_path.size() == 1) {
            if (name != QLatin1String("crossword-compiler-applet") &&
                name != QLatin1String("crossword-compiler") && name != QLatin1String("rectangular-puzzle"))
                failUnreadable();
            m_rootSeen = true;
            return;
        }
        const QXmlStreamAttributes attributes = m_xml.attributes();
        const QString up = parent();
        if (up == QLatin1String("metadata")) {
            if (name == QLatin1String("title"))
                capture(&m_document.title);
            else if (name == QLatin1String("creator"))
                capture(&m_document.author);
            else if (name == QLatin1String("copyright"))
                capture(&m_document.copyright);
            else if (name == QLatin1String("description"))
                capture(&m_document.description);
        } else if (name == QLatin1String("instructions")) {
            capture(&m_document.instructions);
        } else if (name == QLatin1String("crossword") && up == QLatin1String("rectangular-puzzle")) {
            m_document.crossword = true;
        } else if (name == QLatin1String("grid") && up == QLatin1String("crossword")) {
            startGrid(attributes);
        } else if (name == QLatin1String("cell") && up == QLatin1String("grid")) {
            readCell(attributes);
        } else if (name == QLatin1String("word") && up == QLatin1String("crossword")) {
            startWord(attributes);
        } else if (name == QLatin1String("cells") && up == QLatin1String("word")) {
            addWordCells(attributes);
        } else if (name == QLatin1String("clues") && up == QLatin1String("crossword")) {
            m_listAcross.reset();
        } else if (name == QLatin1String("title") && up == QLatin1String("clues")) {
            m_listTitle.clear();
            capture(&m_listTitle);
        } else if (name == QLatin1String("clue") && up == QLatin1String("clues")) {
            m_document.clues.append({attribute(attributes, QLatin1String("word")),
                                     attribute(attributes, QLatin1String("number")).trimmed(), QString(),
                                     m_listAcross});
            capture(&m_document.clues.last().text);
        }
    }

    void end() {
        if (m_capture && m_path.size() == m_captureDepth) {
            if (m_capture == &m_listTitle) {
                const QString heading = m_listTitle.toLower();
                if (heading.contains(QLatin1String("across")))
                    m_listAcross = true;
                else if (heading.contains(QLatin1String("down")))
                    m_listAcross = false;
            }
            m_capture = nullptr;
        }
        if (!m_path.isEmpty())
            m_path.removeLast();
    }

    void startGrid(const QXmlStreamAttributes &attributes) {
        bool widthOk = false;
        bool heightOk = false;
        const int width = attribute(attributes, QLatin1String("width")).trimmed().toInt(&widthOk);
        const int height = attribute(attributes, QLatin1String("height")).trimmed().toInt(&heightOk);
        if (!widthOk || !heightOk || width < 1 || width > kMaxPuzSide || height < 1 || height > kMaxPuzSide ||
            m_document.width != 0)
            throw FormatError(QStringLiteral("Grid size is out of range"));
        m_document.width = width;
        m_document.height = height;
        m_document.cells = QList<Cell>(width * height);
    }

    // The square of 1-based coordinates, checked against the grid.
    int square(int x, int y) const {
        if (x < 1 || x > m_document.width || y < 1 || y > m_document.height)
            throw FormatError(QStringLiteral("The puzzle grid doesn't match the puzzle size"));
        return (y - 1) * m_document.width + (x - 1);
    }

    void readCell(const QXmlStreamAttributes &attributes) {
        bool xOk = false;
        bool yOk = false;
        const int x = attribute(attributes, QLatin1String("x")).trimmed().toInt(&xOk);
        const int y = attribute(attributes, QLatin1String("y")).trimmed().toInt(&yOk);
        if (!xOk || !yOk)
            throw FormatError(QStringLiteral("The puzzle grid doesn't match the puzzle size"));
        Cell &cell = m_document.cells[square(x, y)];
        cell.seen = true;
        const QString type = attribute(attributes, QLatin1String("type"));
        if (type == QLatin1String("void"))
            throw FormatError(QStringLiteral("Only rectangular grids are supported"));
        if (type == QLatin1String("block")) {
            cell.block = true;
            return;
        }
        for (const char *bar : {"top-bar", "bottom-bar", "left-bar", "right-bar"}) {
            if (attribute(attributes, QLatin1String(bar)) == QLatin1String("true"))
                throw FormatError(QStringLiteral("Barred grids aren't supported yet"));
        }
        if (attributes.hasAttribute(QLatin1String("solution")))
            cell.solution = attribute(attributes, QLatin1String("solution"));
        cell.label = attribute(attributes, QLatin1String("number")).trimmed();
        cell.circled = attribute(attributes, QLatin1String("background-shape")) == QLatin1String("circle");
    }

    void startWord(const QXmlStreamAttributes &attributes) {
        m_wordId = attribute(attributes, QLatin1String("id"));
        m_document.words.insert(m_wordId, Word{});
        addWordCells(attributes);
    }

    // Cells of the current word: a run ("x" or "y" a range) or one square.
    void addWordCells(const QXmlStreamAttributes &attributes) {
        const auto xs = range(attribute(attributes, QLatin1String("x")));
        const auto ys = range(attribute(attributes, QLatin1String("y")));
        if (!xs || !ys)
            return;
        Word &word = m_document.words[m_wordId];
        if (!word.start) {
            word.start = std::pair{xs->first - 1, ys->first - 1};
            if (xs->first != xs->second)
                word.across = true;
            else if (ys->first != ys->second)
                word.across = false;
        } else if (!word.across) {
            word.across = ys->first - 1 == word.start->second;
        }
    }

    QXmlStreamReader m_xml;
    Document m_document;
    QStringList m_path;
    bool m_rootSeen = false;
    QString *m_capture = nullptr;
    qsizetype m_captureDepth = 0;
    QString m_listTitle;
    std::optional<bool> m_listAcross;
    QString m_wordId;
};

// Where the markup starts, past a byte-order mark and white space (an XML
// declaration must come first, and some files put a line break before it).
qsizetype markupStart(const QByteArray &bytes) {
    qsizetype at = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < bytes.size() && QByteArrayView(" \t\r\n").contains(bytes.at(at)))
        ++at;
    return at;
}

bool looksLikeJpzXml(const QByteArray &bytes) {
    const qsizetype at = markupStart(bytes);
    if (at >= bytes.size() || bytes.at(at) != '<')
        return false;
    const QByteArrayView head =
        QByteArrayView(bytes).sliced(at).first(qMin(kJpzSniffLength, bytes.size() - at));
    return head.contains("crossword-compiler") || head.contains("rectangular-puzzle");
}

bool isZip(const QByteArray &bytes) {
    return bytes.size() >= 5 && bytes.startsWith("PK\x03\x04");
}

// The document a zipped .jpz holds: its first file.
QByteArray unzipped(const QByteArray &bytes) {
    try {
        for (const ZipEntry &entry : readZipDirectory(bytes)) {
            if (entry.name.endsWith(QLatin1Char('/')) || entry.name.startsWith(QLatin1String("__MACOSX/")))
                continue;
            if (entry.size > kMaxJpzSize)
                throw FormatError(QStringLiteral("File is too large to be a crossword"));
            return entry.read(bytes, kMaxJpzSize, std::nullopt);
        }
    } catch (const ZipPasswordNeeded &) {
    } catch (const ZipPasswordWrong &) {
    } catch (const FormatError &error) {
        if (error.message() == QLatin1String("too large to be a crossword") ||
            error.message() == QLatin1String("File is too large to be a crossword"))
            throw FormatError(QStringLiteral("File is too large to be a crossword"));
    }
    failUnreadable();
}

PuzContents convert(const Document &document, const QString &credit) {
    if (!document.crossword)
        throw FormatError(QStringLiteral("Not a crossword (only .jpz crosswords are supported)"));
    if (document.width == 0)
        throw FormatError(QStringLiteral("Grid size is out of range"));
    PuzContents contents;
    contents.width = document.width;
    contents.height = document.height;
    const int n = document.width * document.height;
    contents.answers = QStringList(n);
    contents.circles = QList<bool>(n, false);
    bool anySolution = false;
    for (const Cell &cell : document.cells) {
        if (!cell.seen)
            throw FormatError(QStringLiteral("The puzzle grid doesn't match the puzzle size"));
        anySolution = anySolution || (!cell.block && cell.solution);
    }
    QHash<QString, int> labels;
    for (int i = 0; i < n; ++i) {
        const Cell &cell = document.cells.at(i);
        if (cell.block)
            continue;
        if (!anySolution)
            throw FormatError(QStringLiteral("This puzzle has no answers to check against"));
        const QString answer = asciiAnswer(cell.solution.value_or(QString()));
        if (answer.isEmpty())
            throw FormatError(QStringLiteral("An answer square is empty"));
        contents.answers[i] = answer;
        contents.circles[i] = cell.circled;
        if (!cell.label.isEmpty() && !labels.contains(cell.label))
            labels.insert(cell.label, i);
    }

    QList<PlacedClue> placed;
    for (const Clue &clue : document.clues) {
        const auto word = document.words.constFind(clue.word);
        std::optional<int> square;
        std::optional<bool> across = clue.listAcross;
        if (word != document.words.constEnd() && word->start) {
            const auto [column, row] = *word->start;
            if (column < 0 || column >= document.width || row < 0 || row >= document.height)
                throw FormatError(QStringLiteral("The puzzle grid doesn't match the puzzle size"));
            square = row * document.width + column;
            if (word->across)
                across = word->across;
        } else if (const auto labelled = labels.constFind(clue.number); labelled != labels.constEnd()) {
            square = *labelled;
        }
        if (square && across)
            placed.append({*square, *across, paragraphs(clue.text)});
    }
    QList<bool> blocks(n);
    for (int i = 0; i < n; ++i)
        blocks[i] = contents.answers.at(i).isEmpty();
    contents.clues = cluesInPuzOrder(contents.width, contents.height, blocks, placed);

    contents.title = paragraphs(document.title);
    contents.author = paragraphs(document.author);
    contents.copyright = paragraphs(document.copyright);
    QStringList notes;
    for (const QString &part :
         {paragraphs(document.description), paragraphs(document.instructions), cleanText(credit, 600)})
        if (!part.isEmpty())
            notes.append(part);
    contents.notes = notes.join(QStringLiteral("\n\n"));
    return contents;
}

} // namespace

bool looksLikeJpz(const QByteArray &bytes) {
    if (!isZip(bytes))
        return looksLikeJpzXml(bytes);
    try {
        return looksLikeJpzXml(unzipped(bytes));
    } catch (const FormatError &) {
        return false;
    }
}

QByteArray jpzToPuz(const QByteArray &bytes, const QString &credit) {
    if (bytes.size() > kMaxJpzSize)
        throw FormatError(QStringLiteral("File is too large to be a crossword"));
    QByteArray xml = isZip(bytes) ? unzipped(bytes) : bytes;
    xml.remove(0, markupStart(xml));
    const QByteArray puz = writePuz(convert(Reader(xml).read(), credit));
    if (puz.size() > kMaxPuzFileSize)
        throw FormatError(QStringLiteral("File is too large to be a crossword"));
    return puz;
}

} // namespace wordlark
