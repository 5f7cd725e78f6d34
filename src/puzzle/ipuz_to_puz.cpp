/*
 * Converts an ipuz crossword document into the bytes of a .puz file. The input is unwrapped and
 * parsed as JSON, its kind, size and grid shapes are checked, and then squares, texts and clues
 * are read into one PuzContents that writePuz turns into bytes. The order matters: the shape
 * checks make the later indexing by row and column valid, and the clues can be placed only after
 * the answers are filled, because an empty answer is what marks a block. Input that can't be
 * converted ends in a FormatError.
 */
#include "puzzle/ipuz_to_puz.h"
#include "puzzle/puz_format.h"

#include "base/errors.h"
#include "base/outside_json.h"
#include "puzzle/ascii_answer.h"
#include "puzzle/clean_text.h"
#include "puzzle/clue_placement.h"
#include "puzzle/puz_file.h"
#include "puzzle/puz_writer.h"

#include <QHash>
#include <QRegularExpression>

#include <limits>
#include <map>
#include <optional>

namespace wordlark {

namespace {

// What the .puz reader accepts; a bigger result could never be opened.
constexpr qsizetype kSniffLength = 4096;
// Searched for near the start of the bytes as a cheap test before any parsing.
constexpr QLatin1StringView kIpuzDomain("ipuz.org");
constexpr QLatin1StringView kCrosswordKind("ipuz.org/crossword");

// Being noreturn, it lets callers use a value straight after the check that would have failed on
// it.
[[noreturn]] void fail(const QString &message) {
    throw FormatError(message);
}

// A missing key and a non-object both give a shared null value, so lookups can be chained without
// checks. Otherwise the reference points into `object`, which must outlive it.
const Json &member(const Json &object, const char *key) {
    static const Json none;
    if (!object.is_object())
        return none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

// Accepts whole numbers and texts that hold one, so 15 and "15" are equal; fractions such as 1.5,
// texts such as "12a" and other types give nothing.
std::optional<qint64> _int(const Json &v) {
    // Tested first because is_number_integer() is true for unsigned values as well, and a huge one
    // read as signed would turn negative. It is capped at the largest qint64 instead.
    if (v.is_number_unsigned()) {
        const auto value = v.get<quint64>();
        return value > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                   : qint64(value);
    }
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_string()) {
        bool ok = false;
        const qint64 value = toQString(v.get_ref<const std::string &>()).toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

// Names are case-sensitive. An unknown one gives a null string, which _entities takes as the sign
// to leave the reference alone.
QString namedEntity(const QString &name) {
    static const QHash<QString, QString> table{
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("mdash"), QStringLiteral("\u2014")},
        {QStringLiteral("ndash"), QStringLiteral("\u2013")},
        {QStringLiteral("hellip"), QStringLiteral("\u2026")},
        {QStringLiteral("rsquo"), QStringLiteral("\u2019")},
        {QStringLiteral("lsquo"), QStringLiteral("\u2018")},
        {QStringLiteral("rdquo"), QStringLiteral("\u201D")},
        {QStringLiteral("ldquo"), QStringLiteral("\u201C")},
    };
    return table.value(name);
}

// Clamping turns control codes into a space, so &#10; adds no line break, and keeps the value
// within Unicode's range.
QString characterFromCode(qint64 code) {
    const auto clamped = char32_t(std::clamp<qint64>(code, 32, 0x10FFFF));
    // Surrogate codes name no character on their own.
    if (clamped >= 0xD800 && clamped <= 0xDFFF)
        return QString(QChar(QChar::ReplacementCharacter));
    return QString::fromUcs4(&clamped, 1);
}

// Replaces character references in a single pass, so decoded text is not decoded again: "&amp;lt;"
// becomes "&lt;" and not "<".
QString _entities(const QString &text) {
    static const QRegularExpression reference(
        QStringLiteral("&(#x[0-9A-Fa-f]{1,6}|#[0-9]{1,7}|[A-Za-z]{2,8});"));
    QString out;
    // End of the last replaced reference in `text`. A skipped reference doesn't move it, so its
    // characters are copied along with the next stretch.
    qsizetype copied = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString middle = match.captured(1);
        QString replacement;
        if (middle.startsWith(QLatin1String("#x")))
            replacement = characterFromCode(middle.mid(2).toLongLong(nullptr, 16));
        else if (middle.startsWith(QLatin1Char('#')))
            replacement = characterFromCode(middle.mid(1).toLongLong());
        else
            replacement = namedEntity(middle);
        if (replacement.isNull())
            continue; // unknown names stay as written
        out += QStringView(text).sliced(copied, match.capturedStart() - copied);
        out += replacement;
        copied = match.capturedEnd();
    }
    out += QStringView(text).sliced(copied);
    return out;
}

// Turns a JSON text with simple HTML into plain text; a value that is not a text gives an empty
// string.
QString _text(const Json &v) {
    if (!v.is_string())
        return {};
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]{0,200}>"));
    QString text = toQString(v.get_ref<const std::string &>());
    // Goes before the tag removal, which would otherwise delete the breaks along with the other
    // tags.
    text.replace(lineBreak, QStringLiteral("\n"));
    text.remove(tag);
    // References are decoded after the tags are gone, so "&lt;b&gt;" survives as a visible "<b>".
    // Cleaning comes last because a reference can also produce an invisible character.
    return cleanText(_entities(text), 4000, {.multiline = true});
}

// Makes a licence identifier readable: "CC-BY-SA-4.0" becomes "CC BY-SA 4.0" and "CC0-1.0" becomes
// "CC0 1.0". Any other text is returned unchanged.
QString _licenseName(const QString &license) {
    static const QRegularExpression creativeCommons(QStringLiteral("^CC-([A-Z-]+)-(\\d\\.\\d)$"));
    static const QRegularExpression publicDomain(QStringLiteral("^CC0-(\\d\\.\\d)$"));
    if (const auto match = creativeCommons.match(license); match.hasMatch())
        return QStringLiteral("CC %1 %2").arg(match.captured(1), match.captured(2));
    if (const auto match = publicDomain.match(license); match.hasMatch())
        return QStringLiteral("CC0 ") + match.captured(1);
    return license;
}

QString unwrap(const QByteArray &bytes) {
    QString text = QString::fromUtf8(bytes).trimmed();
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1).trimmed();
    // Strips a function-call wrapper: five characters in front and one behind, six in all, so
    // "ipuz({})" becomes "{}".
    if (text.startsWith(QLatin1String("ipuz(")) && text.endsWith(QLatin1Char(')')))
        text = text.mid(5, text.size() - 6);
    return text;
}

// Refuses broken JSON and also valid JSON whose top level is not an object, so the callers can
// look up members directly.
Json parseDocument(const QString &text) {
    std::optional<Json> document = tryParseOutsideJson(text.toUtf8());
    if (!document || !document->is_object())
        fail(QStringLiteral("Not a readable .ipuz file"));
    return std::move(*document);
}

bool isCrossword(const Json &document) {
    const Json &kind = member(document, "kind");
    if (!kind.is_array())
        return false;
    // One matching entry is enough, and it is searched for the name rather than compared, so a
    // version or a more specific kind after it is accepted.
    return std::any_of(kind.begin(), kind.end(), [](const Json &item) {
        return item.is_string() && toQString(item.get_ref<const std::string &>()).contains(kCrosswordKind);
    });
}

// A side that is missing or not a whole number is refused with the same message as one outside 1
// to kMaxPuzSide.
int gridSide(const Json &dimensions, const char *key) {
    const std::optional<qint64> side = _int(member(dimensions, key));
    if (!side || *side < 1 || *side > kMaxPuzSide)
        fail(QStringLiteral("Grid size is out of range"));
    return int(*side);
}

// Demands exactly `height` rows of exactly `width` cells. The loops over the squares index rows
// and cells without further checks and rely on this.
bool hasShape(const Json &grid, int width, int height) {
    if (!grid.is_array() || grid.size() != size_t(height))
        return false;
    return std::all_of(grid.begin(), grid.end(),
                       [width](const Json &row) { return row.is_array() && row.size() == size_t(width); });
}

// Takes the first key named "license" or ending in ":license", which also finds one under a
// namespace prefix. The search stops there even if its text turns out empty.
QString licenseOf(const Json &document) {
    for (const auto &[key, value] : document.items()) {
        if (key == "license" || QByteArrayView(key).endsWith(":license"))
            return _licenseName(_text(value));
    }
    return {};
}

// A clue number or a square's label as the document writes it: a positive
// integer (in a number or a text) or any other non-empty text; nothing for
// 0, empty text and other values.
std::optional<QString> _label(const Json &v) {
    // Numbers are normalised so that clue and grid agree however each writes them: 7, "7" and "07"
    // all become "7". A "0" ends here too and is not taken as a text label.
    if (const std::optional<qint64> number = _int(v))
        return *number > 0 ? std::optional<QString>(QString::number(*number)) : std::nullopt;
    if (!v.is_string())
        return std::nullopt;
    const QString text = toQString(v.get_ref<const std::string &>()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Clue texts by the label the document gives each; a later clue with the
// same label replaces an earlier one.
using ClueMap = std::map<QString, QString>;

// Reads clues written as a pair, such as [1, "Text"], or as an object with a "clue" member.
// Entries in another form or without a usable label are skipped.
void readClueList(const Json &list, ClueMap &clues) {
    if (!list.is_array())
        return;
    for (const Json &clue : list) {
        std::optional<QString> label;
        QString text;
        if (clue.is_array() && clue.size() >= 2) {
            label = _label(clue[0]);
            text = _text(clue[1]);
        } else if (clue.is_object() && clue.contains("clue")) {
            // "label" counts only when the object has no "number" at all; an unusable number does
            // not fall back to it.
            label = _label(member(clue, clue.contains("number") ? "number" : "label"));
            text = _text(clue["clue"]);
        }
        if (label)
            clues[*label] = text;
    }
}

struct DirectionClues {
    ClueMap across;
    ClueMap down;
};

DirectionClues readClues(const Json &document) {
    DirectionClues clues;
    const Json &lists = member(document, "clues");
    if (!lists.is_object())
        return clues;
    for (const auto &[key, list] : lists.items()) {
        // "Across", or "Across:" followed by the list's heading.
        const QString name = toQString(key);
        // Without a colon indexOf() gives -1, and left(-1) returns the whole name, so "Down" and
        // "Down:Vertical" both end up as "down".
        const QString direction = name.left(name.indexOf(QLatin1Char(':'))).trimmed().toLower();
        if (direction == QLatin1String("across"))
            readClueList(list, clues.across);
        else if (direction == QLatin1String("down"))
            readClueList(list, clues.down);
    }
    return clues;
}

// The square where the document writes each label (the first one, when a
// label is written twice); empty when the grid carries no numbers.
QHash<QString, int> writtenLabels(const Json &document, const PuzContents &contents) {
    // Needs the answers filled in already, since they tell which squares are blocks.
    QHash<QString, int> labels;
    const Json &puzzle = member(document, "puzzle");
    for (int row = 0; row < contents.height; ++row) {
        for (int column = 0; column < contents.width; ++column) {
            const int i = row * contents.width + column;
            // A block's marker is a non-empty text and would otherwise be taken for a label,
            // making an unnumbered grid look numbered.
            if (contents.answers.at(i).isEmpty())
                continue;
            const Json &c = puzzle[row][column];
            // A cell is either the label itself or an object that holds it under "cell".
            if (const std::optional<QString> label = _label(c.is_object() ? member(c, "cell") : c))
                if (!labels.contains(*label))
                    labels.insert(*label, i);
        }
    }
    return labels;
}

// Each clue goes to the square where the document writes its number. A grid
// without numbers is taken to be numbered the standard way, and a clue whose
// number that numbering lacks in its direction is dropped.
QStringList placeClues(const Json &document, const PuzContents &contents) {
    const int n = contents.width * contents.height;
    QList<bool> blocks(n);
    // readSquares leaves the answer empty for blocks and refuses an empty one elsewhere, so
    // emptiness alone tells them apart.
    for (int i = 0; i < n; ++i)
        blocks[i] = contents.answers.at(i).isEmpty();
    const QHash<QString, int> written = writtenLabels(document, contents);
    QHash<QString, int> acrossLabels = written;
    QHash<QString, int> downLabels = written;
    // Only here do the two maps differ. If number 2 starts just a down word, it enters downLabels
    // alone, and an across clue 2 finds no square. With written labels both maps are equal, and
    // cluesInPuzOrder throws for a clue whose square starts no word in its direction.
    if (written.isEmpty()) {
        const Numbering numbering = numberGrid(contents.width, contents.height, blocks, {});
        for (int i = 0; i < n; ++i) {
            const int number = numbering.numbers.at(i);
            if (numbering.across.count(number))
                acrossLabels.insert(QString::number(number), i);
            if (numbering.down.count(number))
                downLabels.insert(QString::number(number), i);
        }
    }
    const DirectionClues clues = readClues(document);
    QList<PlacedClue> placed;
    for (const auto &[list, labels, across] :
         {std::tuple{&clues.across, &acrossLabels, true}, std::tuple{&clues.down, &downLabels, false}}) {
        // The map sorts labels as text, "10" before "2"; that does no harm, as cluesInPuzOrder
        // arranges the clues by square.
        for (const auto &[label, text] : *list) {
            const auto square = labels->constFind(label);
            if (square != labels->constEnd()) // else a number the grid never shows
                placed.append({*square, across, text});
        }
    }
    return cluesInPuzOrder(contents.width, contents.height, blocks, placed);
}

// Fills the answers and circles of `contents`; a block gets an empty answer.
void readSquares(const Json &document, const std::string &block, PuzContents &contents) {
    // Expects both grids to have passed hasShape, and `answers` and `circles` to hold one entry
    // per square already.
    const Json &puzzle = member(document, "puzzle");
    const Json &solution = member(document, "solution");
    const int width = contents.width;
    const auto isBlockMarker = [&block](const Json &value) {
        return value.is_string() && value.get_ref<const std::string &>() == block;
    };
    for (int row = 0; row < contents.height; ++row) {
        for (int column = 0; column < width; ++column) {
            // Squares are numbered row by row: in a grid 15 wide, row 2 and column 3 give 2 * 15 +
            // 3 = 33.
            const int i = row * width + column;
            const Json &c = puzzle[row][column];
            // Skipping leaves the answer empty, which makes the square a block. The marker may
            // stand alone or under "cell".
            if (c.is_null() || isBlockMarker(c) || (c.is_object() && isBlockMarker(member(c, "cell"))))
                continue;
            if (const Json &style = member(c, "style"); style.is_object()) {
                // Any value but null counts as bars, and the whole puzzle is refused instead of
                // being converted without them.
                if (!member(style, "barred").is_null())
                    fail(QStringLiteral("Barred grids aren't supported yet"));
                if (member(style, "shapebg") == "circle")
                    contents.circles[i] = true;
            }
            const Json &cell = solution[row][column];
            const Json &s = cell.is_object() ? member(cell, "value") : cell;
            // The solution can make a block as well: a null or the marker here leaves the answer
            // empty, even if the puzzle grid shows an open square.
            if (s.is_null() || isBlockMarker(s))
                continue;
            // A value that is not a text is written out as JSON first, so the number 5 becomes the
            // answer "5".
            const QString answer = asciiAnswer(s.is_string() ? toQString(s.get_ref<const std::string &>())
                                                             : toQString(s.dump()));
            // Left empty, the square would count as a block from here on and change the numbering
            // of the grid.
            if (answer.isEmpty())
                fail(QStringLiteral("An answer square is empty"));
            contents.answers[i] = answer;
        }
    }
}

// Empty items are left out so that they don't add blank lines between the others.
QString joinParagraphs(const QStringList &items) {
    QStringList kept;
    for (const QString &item : items) {
        if (!item.isEmpty())
            kept.append(item);
    }
    return kept.join(QStringLiteral("\n\n"));
}

} // namespace

// A quick guess from the first bytes, without parsing: true does not promise that ipuzToPuz will
// accept the file.
bool looksLikeIpuz(const QByteArray &bytes) {
    // Steps over a UTF-8 byte order mark, then over whitespace.
    qsizetype at = bytes.size() >= 3 && bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < bytes.size() &&
           (bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == ' '))
        ++at;
    // A document starts with the brace of its object or with the "i" of the "ipuz(" wrapper.
    if (at >= bytes.size() || (bytes[at] != '{' && bytes[at] != 'i'))
        return false;
    // Latin-1 maps each byte to one character, so cutting the sample in the middle of a UTF-8
    // sequence does no harm.
    return QString::fromLatin1(QByteArrayView(bytes).sliced(at).first(qMin(kSniffLength, bytes.size() - at)))
        .contains(kIpuzDomain);
}

QByteArray ipuzToPuz(const QByteArray &bytes, const QString &credit) {
    // Checked before parsing, so an oversized file costs no decoding work.
    if (bytes.size() > kMaxIpuzSize)
        fail(QStringLiteral("File is too large to be a crossword"));
    const Json document = parseDocument(unwrap(bytes));
    if (!isCrossword(document))
        fail(QStringLiteral("Not a crossword (only ipuz crosswords are supported)"));

    PuzContents contents;
    const Json &dimensions = member(document, "dimensions");
    if (!dimensions.is_object())
        fail(QStringLiteral("Grid size is out of range"));
    contents.width = gridSide(dimensions, "width");
    contents.height = gridSide(dimensions, "height");
    const Json &blockValue = member(document, "block");
    // "#" marks a block when the document names no marker of its own or gives one that isn't a
    // text.
    const std::string block = blockValue.is_string() ? blockValue.get<std::string>() : std::string("#");

    if (!hasShape(member(document, "puzzle"), contents.width, contents.height))
        fail(QStringLiteral("The ") + QStringLiteral("puzzle") +
             QStringLiteral(" grid doesn't match the puzzle size"));
    // hasShape would refuse a missing solution too, but with a message about sizes; this one tells
    // the user that the answers are absent.
    if (member(document, "solution").is_null())
        fail(QStringLiteral("This puzzle has no answers to check against"));
    if (!hasShape(member(document, "solution"), contents.width, contents.height))
        fail(QStringLiteral("The ") + QStringLiteral("answers") +
             QStringLiteral(" grid doesn't match the puzzle size"));

    const int n = contents.width * contents.height;
    // Starts as n empty answers, that is, all blocks; readSquares fills in the open squares.
    contents.answers = QStringList(n);
    contents.circles = QList<bool>(n, false);
    readSquares(document, block, contents);

    contents.title = _text(member(document, "title"));
    contents.author = _text(member(document, "author"));
    contents.copyright = _text(member(document, "copyright"));
    const QString license = licenseOf(document);
    if (contents.copyright.isEmpty() && !license.isEmpty())
        contents.copyright =
            contents.author.isEmpty() ? license : contents.author + QStringLiteral(", ") + license;
    contents.notes = joinParagraphs({_text(member(document, "intro")), _text(member(document, "notes")),
                                     license.isEmpty() ? QString() : QStringLiteral("License: ") + license,
                                     cleanText(credit, 600)});

    // Runs after readSquares because the blocks, and with them the numbering, are derived from the
    // answers.
    contents.clues = placeClues(document, contents);

    QByteArray puz = writePuz(contents);
    // The limit on the input doesn't bound the output, so the finished file is measured as well.
    if (puz.size() > kMaxPuzFileSize)
        fail(QStringLiteral("File is too large to be a crossword"));
    return puz;
}

} // namespace wordlark
