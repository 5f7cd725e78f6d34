/*
 * Converts ipuz documents to .puz bytes and checks what PuzFile reads back, or the exact text of
 * the refusal. Many tests change one 3 × 3 base document with a merge patch, convert it through
 * convertAndRead(), which also checks the checksums, and compare answers, circles, texts or clues.
 * Others call writePuz directly and compare bytes at fixed offsets. Random and damaged documents
 * use fixed seeds, so a failing round can be repeated. Further tests cover time limits, reading
 * from disk, the command-line tool and the shipped puzzles.
 */
#include "tst_ipuz.h"

#include "base/errors.h"
#include "base/json.h"
#include "puzzle/ipuz_to_puz.h"
#include "puzzle/puz_file.h"
#include "puzzle/puz_writer.h"
#include "puzzle/read_crossword_file.h"
#include "testsupport/hostile_json.h"
#include "testsupport/puz_checksums.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <stdexcept>

using namespace wordlark;

namespace {

// A 3 × 3 grid with one block, numbered 1 (across and down), 2, 3 (down),
// 4, 5 (across); its clues in .puz order are 1A 1D 2D 3D 4A 5A.
const char *const kBase = R"({
  "version": "http://ipuz.org/v2",
  "kind": ["http://ipuz.org/crossword#1"],
  "dimensions": {"width": 3, "height": 3},
  "title": "Tiny",
  "author": "Ann",
  "puzzle": [[1, 2, 3], [4, 0, 0], [5, 0, "#"]],
  "solution": [["C", "A", "T"], ["A", "R", "E"], ["B", "E", "#"]],
  "clues": {
    "Across": [[1, "Pet"], [4, "Exist"], [5, "Live"]],
    "Down": [[1, "Taxi"], [2, "Exist"], [3, "Tea"]]
  }
})";

// Parses afresh on each call, so a test can change its document without touching another's.
Json baseDocument() {
    return Json::parse(kBase);
}

// The base document with an RFC 7396 merge patch applied (null removes a key).
QByteArray patched(const QByteArray &patch) {
    // Objects are merged key by key, but an array in the patch replaces the old one whole. A patch
    // with width 0 keeps the height of 3, while a patch to one square has to repeat the whole
    // grid. A null inside an array stays a null and removes nothing.
    Json document = baseDocument();
    document.merge_patch(Json::parse(patch.toStdString()));
    return QByteArray::fromStdString(document.dump());
}

// Throws on bad checksums because QVERIFY cannot be used in a function that returns a value. The
// exception leaves the test and fails it.
PuzFile convertAndRead(const QByteArray &document, const QString &credit = {}) {
    const QByteArray puz = ipuzToPuz(document, credit);
    const QStringList problems = test::puzChecksumProblems(puz);
    if (!problems.isEmpty())
        throw std::runtime_error("checksums: " + problems.join(QStringLiteral(", ")).toStdString());
    return PuzFile::parse(puz);
}

// Catches FormatError and nothing else, so a different exception still fails the test. The text
// for success lets a test expect a clean conversion too, as manyKeys does.
QString formatError(const std::function<void()> &run) {
    try {
        run();
    } catch (const FormatError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

Json randomValue(QRandomGenerator &random, int depth);

QString randomText(QRandomGenerator &random) {
    // Mixes harmless letters with text that is awkward to convert: tags, a reference to a null
    // character, one to a lone surrogate, one beyond Unicode, and characters outside Latin-1. Up
    // to five pieces are joined, so broken tags and references also meet.
    static const QStringList pieces{
        QStringLiteral("a"),     QStringLiteral("Z"),
        QStringLiteral("#"),     QStringLiteral("."),
        QStringLiteral(" "),     QStringLiteral("é"),
        QStringLiteral("—"),     QStringLiteral("<i>"),
        QStringLiteral("<br/>"), QStringLiteral("&amp;"),
        QStringLiteral("&#0;"),  QStringLiteral("&#xD800;"),
        QStringLiteral("😀"),     QStringLiteral("circle"),
        QStringLiteral("15"),    QStringLiteral("-3"),
        QStringLiteral("\t"),    QStringLiteral("\u200B"),
        QStringLiteral("ß"),     QStringLiteral("ipuz.org/crossword"),
        QStringLiteral("<"),     QStringLiteral("&#99999999;"),
    };
    QString text;
    for (int i = random.bounded(6); i > 0; --i)
        text += pieces.at(random.bounded(int(pieces.size())));
    return text;
}

Json randomValue(QRandomGenerator &random, int depth) {
    // Names that ipuz documents use, so random objects get past the first lookups and reach the
    // code for cells, styles and clues.
    static const char *const keys[] = {"kind",   "dimensions", "width",     "height", "puzzle",  "solution",
                                       "block",  "cell",       "style",     "barred", "shapebg", "value",
                                       "title",  "license",    "x:license", "clues",  "Across",  "Down:Down",
                                       "number", "clue",       "notes",     "intro"};
    // Cases 0 to 5 are plain values, 6 is an array and 7 an object. Below depth 3 just the first
    // six can be drawn, which ends the recursion. Text has two cases and so comes up twice as
    // often as a number of either kind.
    switch (random.bounded(depth > 3 ? 6 : 8)) {
    case 0:
        return nullptr;
    case 1:
        return random.bounded(2) == 1;
    case 2:
        // Gives -5 to 69, which covers both sides of the accepted grid sizes, 1 to 60.
        return random.bounded(-5, 70);
    case 3:
        return random.generateDouble() * 100;
    case 4:
    case 5:
        return toStd(randomText(random));
    case 6: {
        Json array = Json::array();
        for (int i = random.bounded(5); i > 0; --i)
            array.push_back(randomValue(random, depth + 1));
        return array;
    }
    default: {
        Json object = Json::object();
        // A name drawn twice overwrites its first value, so the object may hold fewer members than
        // the count drawn.
        for (int i = random.bounded(5); i > 0; --i)
            object[keys[random.bounded(int(std::size(keys)))]] = randomValue(random, depth + 1);
        return object;
    }
    }
}

// Replaces, removes or adds one value somewhere inside `document`.
void mutate(Json &document, QRandomGenerator &random) {
    Json *node = &document;
    // Walks down from the root and goes one level deeper two times out of three. It stops early at
    // a plain value or an empty container, and may also stop at the root, where the whole document
    // can be replaced.
    while ((node->is_array() || node->is_object()) && !node->empty() && random.bounded(3) != 0) {
        auto child = node->begin();
        std::advance(child, random.bounded(int(node->size())));
        node = &*child;
    }
    // An action that does not suit the node falls through to replacement: removing a member from
    // an array, for example, swaps the array for a random value.
    const int action = random.bounded(3);
    if (action == 0 && node->is_object() && !node->empty())
        node->erase(node->begin());
    else if (action == 1 && node->is_array())
        node->push_back(randomValue(random, 2));
    else
        *node = randomValue(random, 2);
}

// Checks one conversion attempt: a clean refusal, or a file the reader takes
// whose checksums hold. Anything else (a crash, another exception) fails.
void expectSafeConversion(const QByteArray &bytes) {
    QByteArray puz;
    try {
        puz = ipuzToPuz(bytes);
    } catch (const FormatError &) {
        return;
    }
    const QStringList problems = test::puzChecksumProblems(puz);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(", "))));
    // Stands outside the try block on purpose: if the reader refused a file that the converter had
    // just made, that must count as a failure and not as a clean refusal.
    PuzFile::parse(puz);
}

QString joinAnswers(const PuzFile &puz) {
    // A block has an empty answer, so the base grid, which ends in one, gives "C,A,T,A,R,E,B,E,"
    // with a comma at the end.
    return puz.answers().join(QLatin1Char(','));
}

// One character for each square, row by row. Circles on the first square and at the end of the
// second row of a 3 × 3 grid give "o....o...".
QString circlePattern(const PuzFile &puz) {
    QString pattern;
    for (const bool circled : puz.circles())
        pattern += circled ? QLatin1Char('o') : QLatin1Char('.');
    return pattern;
}

} // namespace

void TestIpuz::looksLikeIpuz_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("expected");
    const QByteArray document = kBase;
    QTest::newRow("bare") << document << true;
    QTest::newRow("byte-order mark and whitespace") << "\xEF\xBB\xBF \t\r\n" + document << true;
    QTest::newRow("JSONP") << "ipuz(" + document + ")" << true;
    QTest::newRow("no ipuz domain") << QByteArray(R"({"kind":["crossword"]})") << false;
    QTest::newRow("starts like an array") << "[" + document + "]" << false;
    // The padding alone fills 4096 bytes, so the domain lies beyond the part that is searched.
    QTest::newRow("domain past the first 4096 bytes")
        << "{\"pad\":\"" + QByteArray(4096, 'x') + "\",\"kind\":[\"http://ipuz.org/crossword\"]}" << false;
    // The length is given because the bytes contain nulls, at which a plain C string would end.
    QTest::newRow(".puz bytes") << QByteArray("\0\0ACROSS&DOWN\0", 14) << false;
    QTest::newRow("empty") << QByteArray() << false;
    // Input may be shorter than the three-byte mark that is looked for.
    QTest::newRow("half a byte-order mark") << QByteArray("\xEF\xBB") << false;
}

void TestIpuz::looksLikeIpuz() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, expected);
    // The test method has the same name and would hide the function without the namespace.
    QCOMPARE(wordlark::looksLikeIpuz(bytes), expected);
}

void TestIpuz::wrappers_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray document = kBase;
    QTest::newRow("JSONP") << "ipuz(" + document + ")";
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + document;
    QTest::newRow("byte-order mark, whitespace and JSONP") << "\xEF\xBB\xBF\n ipuz(" + document + ")\r\n";
}

void TestIpuz::wrappers() {
    QFETCH(QByteArray, bytes);
    // Comparing whole files shows that a wrapper leaves no trace in the result.
    QCOMPARE(ipuzToPuz(bytes), ipuzToPuz(kBase));
}

void TestIpuz::refusals_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("message");

    const QString notReadable = QStringLiteral("Not a readable .ipuz file");
    const QString notCrossword = QStringLiteral("Not a crossword (only ipuz crosswords are supported)");
    const QString size = QStringLiteral("Grid size is out of range");
    const QString puzzleShape = QStringLiteral("The puzzle grid doesn't match the puzzle size");
    const QString answersShape = QStringLiteral("The answers grid doesn't match the puzzle size");

    QByteArray tooLarge = kBase;
    // Pads the document to 2097153 bytes, one more than 2 MiB. Spaces after the closing brace are
    // valid JSON, so the size is the sole reason to refuse it.
    tooLarge += QByteArray(2097152 - tooLarge.size() + 1, ' ');
    QTest::newRow("2 MiB + 1 byte") << tooLarge << QStringLiteral("File is too large to be a crossword");
    QTest::newRow("syntax error") << QByteArray(R"({"kind": [)") << notReadable;
    QTest::newRow("not an object") << QByteArray("[1, 2]") << notReadable;
    QTest::newRow("unclosed JSONP") << "ipuz(" + QByteArray(kBase) << notReadable;
    QTest::newRow("kind missing") << patched(R"({"kind": null})") << notCrossword;
    QTest::newRow("kind a single string")
        << patched(R"({"kind": "http://ipuz.org/crossword#1"})") << notCrossword;
    QTest::newRow("kind a sudoku") << patched(R"({"kind": ["http://ipuz.org/sudoku#1"]})") << notCrossword;
    QTest::newRow("no dimensions") << patched(R"({"dimensions": null})") << size;
    QTest::newRow("width 0") << patched(R"({"dimensions": {"width": 0}})") << size;
    QTest::newRow("height 61") << patched(R"({"dimensions": {"height": 61}})") << size;
    QTest::newRow("width not a number") << patched(R"({"dimensions": {"width": "three"}})") << size;
    // A fraction is refused, not rounded to a usable width.
    QTest::newRow("width a fraction") << patched(R"({"dimensions": {"width": 3.5}})") << size;
    QTest::newRow("puzzle missing") << patched(R"({"puzzle": null})") << puzzleShape;
    QTest::newRow("puzzle one row short") << patched(R"({"puzzle": [[1, 2, 3], [4, 0, 0]]})") << puzzleShape;
    QTest::newRow("puzzle row too wide")
        << patched(R"({"puzzle": [[1, 2, 3, 0], [4, 0, 0], [5, 0, "#"]]})") << puzzleShape;
    QTest::newRow("solution missing")
        << patched(R"({"solution": null})") << QStringLiteral("This puzzle has no answers to check against");
    QTest::newRow("solution a string") << patched(R"({"solution": "CAT"})") << answersShape;
    QTest::newRow("solution row too narrow")
        << patched(R"({"solution": [["C","A","T"],["A","R"],["B","E","#"]]})") << answersShape;
    QTest::newRow("barred square")
        << patched(R"({"puzzle": [[1, 2, {"cell": 3, "style": {"barred": "R"}}], [4, 0, 0], [5, 0, "#"]]})")
        << QStringLiteral("Barred grids aren't supported yet");
    // Punctuation is dropped from answers, which leaves nothing of "?!". An open square without an
    // answer is refused rather than turned into a block.
    QTest::newRow("answer of only punctuation")
        << patched(R"({"solution": [["C","A","T"],["A","?!","E"],["B","E","#"]]})")
        << QStringLiteral("An answer square is empty");
    // With "." as the marker, "#" is an ordinary answer made of punctuation, so it ends up empty
    // like the row above.
    QTest::newRow("\"#\" where the block marker is \".\"")
        << patched(R"({"block": "."})") << QStringLiteral("An answer square is empty");

    // 256 squares with 256 different rebus answers cannot be indexed by one byte each.
    Json many = baseDocument();
    many["dimensions"] = {{"width", 16}, {"height", 16}};
    many["puzzle"] = Json::array();
    many["solution"] = Json::array();
    for (int row = 0; row < 16; ++row) {
        Json puzzleRow = Json::array();
        Json solutionRow = Json::array();
        for (int column = 0; column < 16; ++column) {
            puzzleRow.push_back(0);
            // Gives R0 to R255, the last from 15 * 16 + 15. Having at least two characters makes
            // each of them a rebus.
            solutionRow.push_back("R" + std::to_string(row * 16 + column));
        }
        many["puzzle"].push_back(puzzleRow);
        many["solution"].push_back(solutionRow);
    }
    QTest::newRow("256 different rebus answers")
        << QByteArray::fromStdString(many.dump())
        << QStringLiteral("This puzzle has more than 255 different rebus answers");
}

void TestIpuz::refusals() {
    QFETCH(QByteArray, document);
    QFETCH(QString, message);
    QCOMPARE(formatError([&] { ipuzToPuz(document); }), message);
}

void TestIpuz::squares_data() {
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("circles");

    const QString plain = QStringLiteral("C,A,T,A,R,E,B,E,");
    const QString none = QStringLiteral(".........");
    QTest::newRow("plain") << QByteArray("{}") << plain << none;
    // Sizes written as text are taken, even with a space in front.
    QTest::newRow("width and height as strings")
        << QByteArray(R"({"dimensions": {"width": "3", "height": " 3"}})") << plain << none;
    // A null in the puzzle grid is an omitted square and becomes a block, even though the solution
    // has a C there.
    QTest::newRow("omitted square over a letter")
        << QByteArray(R"({"puzzle": [[null, 2, 3], [4, 0, 0], [5, 0, "#"]]})")
        << QStringLiteral(",A,T,A,R,E,B,E,") << none;
    // The null turns the centre into a block, so 4 Across and 2 Down no longer exist. The clue
    // lists are replaced to match, since clues for those two would point at squares that start no
    // such word.
    QTest::newRow("null solution square")
        << QByteArray(
               R"({"solution": [["C","A","T"],["A",null,"E"],["B","E","#"]], "clues": {"Across": [[1, "Pet"], [5, "Live"]], "Down": [[1, "Taxi"], [3, "Tea"]]}})")
        << QStringLiteral("C,A,T,A,,E,B,E,") << none;
    QTest::newRow("block marker \".\"")
        << QByteArray(
               R"({"block": ".", "puzzle": [[1,2,3],[4,0,0],[5,0,"."]], "solution": [["C","A","T"],["A","R","E"],["B","E","."]]})")
        << plain << none;
    QTest::newRow("block as a cell object")
        << QByteArray(R"({"puzzle": [[1,2,3],[4,0,0],[5,0,{"cell": "#"}]]})") << plain << none;
    // The puzzle grid decides: a block there wins over the S in the solution.
    QTest::newRow("block over a letter")
        << QByteArray(R"({"solution": [["C","A","T"],["A","R","E"],["B","E","S"]]})") << plain << none;
    QTest::newRow("solution values in objects")
        << QByteArray(
               R"({"solution": [[{"value": "C"},"A","T"],["A",{"value": "R"},"E"],["B","E",{"value": "#"}]]})")
        << plain << none;
    // One letter may become two, so Æ, ß and œ turn their squares into rebus squares with AE, SS
    // and OE.
    QTest::newRow("accented and lower-case letters")
        << QByteArray(R"({"solution": [["é","a","t"],["Æ","ß","œ"],["Ñ","e","#"]]})")
        << QStringLiteral("E,A,T,AE,SS,OE,N,E,") << none;
    // Without the hyphen and the cedilla the answer is JEANFRANCOIS, twelve letters, and it is cut
    // to the first ten. The cut has to happen before writing, because writePuz refuses eleven
    // letters.
    QTest::newRow("hyphenated twelve-letter answer")
        << QByteArray(R"({"solution": [["C","A","T"],["A","Jean-François","E"],["B","E","#"]]})")
        << QStringLiteral("C,A,T,A,JEANFRANCO,E,B,E,") << none;
    QTest::newRow("rebus, digits and numbers")
        << QByteArray(R"({"solution": [["heart","A","7"],["A",4,"E"],["B","heart","#"]]})")
        << QStringLiteral("HEART,A,7,A,4,E,B,HEART,") << none;
    // A barred entry of null counts as no bars, so this grid is converted, while the one with "R"
    // in refusals_data is not.
    QTest::newRow("circles")
        << QByteArray(
               R"({"puzzle": [[{"cell": 1, "style": {"shapebg": "circle"}},2,3],[4,0,{"cell": 0, "style": {"shapebg": "circle", "barred": null}}],[5,0,"#"]]})")
        << plain << QStringLiteral("o....o...");
    // Just a shapebg of "circle" inside a style object draws a circle. A style that is itself the
    // text "circle" is ignored.
    QTest::newRow("other styles draw no circle")
        << QByteArray(
               R"({"puzzle": [[{"cell": 1, "style": "circle"},{"cell": 2, "style": {"shapebg": "square"}},3],[4,0,0],[5,0,"#"]]})")
        << plain << none;
}

void TestIpuz::squares() {
    QFETCH(QByteArray, patch);
    QFETCH(QString, answers);
    QFETCH(QString, circles);
    const PuzFile puz = convertAndRead(patched(patch));
    QCOMPARE(joinAnswers(puz), answers);
    QCOMPARE(circlePattern(puz), circles);
}

void TestIpuz::texts_data() {
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QString>("copyright");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("firstClue");

    // Known names and numeric references are decoded and tags removed. An unknown name, and a
    // reference without its semicolon, stay as they were typed.
    QTest::newRow("tags and entities in a clue")
        << QByteArray(
               R"({"clues": {"Across": [[1, "<i>Salt</i> &amp; pepper&hellip; &mdash; &rsquo;&#233;t&#xE9;&bogus; &amp"]]}})")
        << QString() << QString() << QString() << QStringLiteral("Salt & pepper… — ’été&bogus; &amp");
    // A line break tag becomes a line feed in the notes but a space in a clue, which is a single
    // line.
    QTest::newRow("line break tags")
        << QByteArray(R"({"intro": "One<br/>Two<BR >Three<br>Four", "clues": {"Across": [[1, "A<br />B"]]}})")
        << QString() << QString() << QStringLiteral("One\nTwo\nThree\nFour") << QStringLiteral("A B");
    // References to control characters come out as spaces, so no null gets into a format whose
    // texts end at a null.
    QTest::newRow("control characters from references")
        << QByteArray(R"({"clues": {"Across": [[1, "a&#0;b&#x1;c"]]}})") << QString() << QString()
        << QString() << QStringLiteral("a b c");
    QTest::newRow("unterminated tag stays") << QByteArray(R"({"clues": {"Across": [[1, "1 < 2"]]}})")
                                            << QString() << QString() << QString() << QStringLiteral("1 < 2");
    QTest::newRow("licence without copyright")
        << QByteArray(R"({"license": "CC-BY-NC-4.0"})") << QString() << QStringLiteral("Ann, CC BY-NC 4.0")
        << QStringLiteral("License: CC BY-NC 4.0") << QStringLiteral("Pet");
    QTest::newRow("licence beside a copyright")
        << QByteArray(R"({"copyright": "© 2024 Ann", "license": "CC-BY-SA-4.0"})") << QString()
        << QStringLiteral("© 2024 Ann") << QStringLiteral("License: CC BY-SA 4.0") << QStringLiteral("Pet");
    QTest::newRow("public domain licence and no author")
        << QByteArray(R"({"author": null, "license": "CC0-1.0"})") << QString() << QStringLiteral("CC0 1.0")
        << QStringLiteral("License: CC0 1.0") << QStringLiteral("Pet");
    // Depends on Json keeping its keys in the order they were added. Sorted keys would put
    // "license" before "org.example:license" and give CC BY 4.0 instead of MIT.
    QTest::newRow("first licence key in document order")
        << QByteArray(R"({"org.example:license": "MIT", "license": "CC-BY-4.0"})") << QString()
        << QStringLiteral("Ann, MIT") << QStringLiteral("License: MIT") << QStringLiteral("Pet");
    QTest::newRow("licence that is not text")
        << QByteArray(R"({"license": 4})") << QString() << QString() << QString() << QStringLiteral("Pet");
    // The notes are put together in a fixed order, intro, notes, licence and credit, with a blank
    // line between parts. The credit has its tabs and spaces tidied like the rest.
    QTest::newRow("intro, notes, licence and credit")
        << QByteArray(R"({"intro": "  Hello  there ", "notes": "<p>Enjoy</p>", "license": "Free"})")
        << QStringLiteral("From\tthe   paper") << QStringLiteral("Ann, Free")
        << QStringLiteral("Hello there\n\nEnjoy\n\nLicense: Free\n\nFrom the paper") << QStringLiteral("Pet");
}

void TestIpuz::texts() {
    QFETCH(QByteArray, patch);
    QFETCH(QString, credit);
    QFETCH(QString, copyright);
    QFETCH(QString, notes);
    QFETCH(QString, firstClue);
    const PuzFile puz = convertAndRead(patched(patch), credit);
    QCOMPARE(puz.title(), QStringLiteral("Tiny"));
    QCOMPARE(puz.copyright(), copyright);
    QCOMPARE(puz.notes(), notes);
    // Gives an empty text if there are no clues, so the comparison fails instead of reading past
    // the list.
    QCOMPARE(puz.clues().value(0), firstClue);
}

void TestIpuz::clues_data() {
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("clues"); // 1A 1D 2D 3D 4A 5A

    // A .puz file stores clues without numbers, and a clue is known just by its place in the list.
    // A word without a clue therefore has to leave an empty entry, or the clues after it would
    // move to the wrong words.
    QTest::newRow("plain keys") << QByteArray("{}") << QStringLiteral("Pet|Taxi|Exist|Tea|Exist|Live");
    // The part before the colon names the direction, whatever its case and the spaces around it.
    QTest::newRow("keys with a label after a colon")
        << QByteArray(
               R"({"clues": {"Across": null, "Down": null, "Across:Across": [[1, "A1"]], " down : Down": [[3, "D3"]]}})")
        << QStringLiteral("A1|||D3||");
    QTest::newRow("other directions ignored")
        << QByteArray(R"({"clues": {"Down": null, "Diagonal": [[1, "X"]], "Across": [[1, "A1"]]}})")
        << QStringLiteral("A1|||||");
    // Clues are placed by number and not by their order in the list, so 4 may come before 1.
    QTest::newRow("clue objects and numbers as text")
        << QByteArray(
               R"({"clues": {"Across": [{"number": "4", "clue": "A4"}, {"number": 1, "clue": "A1"}], "Down": null}})")
        << QStringLiteral("A1||||A4|");
    QTest::newRow("a later clue replaces an earlier one")
        << QByteArray(R"({"clues": {"Across": [[1, "first"], [1, "second"]], "Down": null}})")
        << QStringLiteral("second|||||");
    // Just [5, "A5"] has both a usable number and a text. The others lack one of them or name a 9
    // that the grid does not have, and Down is an object instead of a list. Five empty entries are
    // left before A5.
    QTest::newRow("malformed clues dropped")
        << QByteArray(
               R"({"clues": {"Across": [[1], {"number": 4}, "A5", ["x", "bad"], [9, "nowhere"], [5, "A5"]], "Down": {"1": "D1"}}})")
        << QStringLiteral("|||||A5");
    QTest::newRow("no numbers in the grid: standard numbering")
        << QByteArray(R"({"puzzle": [[0, 0, 0], [0, 0, 0], [0, 0, "#"]]})")
        << QStringLiteral("Pet|Taxi|Exist|Tea|Exist|Live");
    QTest::newRow("numbers as text and in cell objects")
        << QByteArray(R"({"puzzle": [[{"cell": "1"}, "2", 3], [" 4 ", 0, ""], [{"cell": 5}, "0", "#"]]})")
        << QStringLiteral("Pet|Taxi|Exist|Tea|Exist|Live");
    // The document numbers 4 Across as 9 and 5 Across as 4: clues follow their squares.
    QTest::newRow("numbers of the document's own")
        << QByteArray(
               R"({"puzzle": [[1, 2, 3], [9, 0, 0], [4, 0, "#"]], "clues": {"Across": [[1, "Pet"], [9, "Exist"], [4, "Live"]]}})")
        << QStringLiteral("Pet|Taxi|Exist|Tea|Exist|Live");
    // A label serves in place of a number, as text or as a number, and both clue forms may stand
    // in one list.
    QTest::newRow("lists headed \"Across:\" and \"Down:\" with label numbers")
        << QByteArray(
               R"({"clues": {"Across": null, "Down": null, "Across:Horizontal": [{"label": "1", "clue": "A1"}, {"label": "5", "clue": "A5"}], "Down:Vertical": [{"label": 3, "clue": "D3"}, ["2", "D2"]]}})")
        << QStringLiteral("A1||D2|D3||A5");
    // A number that is nowhere in the grid is dropped while other clues fit. A number that is
    // shown, but on a square that starts no such word, refuses the whole puzzle, as
    // unplaceableClues checks.
    QTest::newRow("a number the grid never shows is dropped")
        << QByteArray(R"({"clues": {"Across": [[1, "A1"], [8, "nowhere"]], "Down": null}})")
        << QStringLiteral("A1|||||");
}

void TestIpuz::clues() {
    QFETCH(QByteArray, patch);
    QFETCH(QString, clues);
    const PuzFile puz = convertAndRead(patched(patch));
    QCOMPARE(puz.clues().join(QLatin1Char('|')), clues);
}

void TestIpuz::unplaceableClues_data() {
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("message");
    const QString mismatch = QStringLiteral("This puzzle's clue numbers don't match its grid");
    const QString none = QStringLiteral("This puzzle has no clues that fit its grid");
    // 2 starts only a down word, so a 2 Across would have to land on another word.
    QTest::newRow("across clue on a down-only square")
        << QByteArray(R"({"clues": {"Across": [[1, "Pet"], [2, "Wrong"]]}})") << mismatch;
    // The document numbers a square in the middle of a word.
    QTest::newRow("number inside a word")
        << QByteArray(R"({"puzzle": [[1, 2, 3], [4, 6, 0], [5, 0, "#"]], "clues": {"Down": [[6, "Mid"]]}})")
        << mismatch;
    QTest::newRow("clues not an object") << QByteArray(R"({"clues": [[1, "A1"]]})") << none;
    QTest::newRow("no clue lists") << QByteArray(R"({"clues": null})") << none;
    QTest::newRow("only other directions")
        << QByteArray(R"({"clues": {"Across": null, "Down": null, "Diagonal": [[1, "X"]]}})") << none;
    // The grid shows just 7 and 9, while the base clues run from 1 to 5. Each clue is dropped, and
    // a puzzle left without clues is refused.
    QTest::newRow("numbers the grid never shows")
        << QByteArray(R"({"puzzle": [[7, 7, 7], [0, "x", 0], [9, 0, "#"]]})") << none;
}

void TestIpuz::unplaceableClues() {
    QFETCH(QByteArray, patch);
    QFETCH(QString, message);
    QCOMPARE(formatError([&] { ipuzToPuz(patched(patch)); }), message);
}

void TestIpuz::textEncoding_data() {
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QByteArray>("title");   // as stored in the file
    QTest::addColumn<QByteArray>("version"); // the header's version text

    QTest::newRow("Latin-1 when every text allows it")
        << QByteArray(R"({"title": "Café", "notes": "ÿ and ©"})") << QByteArray("Caf\xE9")
        << QByteArray("1.3");
    // A file has one encoding for its texts. The dash in the clue does not exist in Latin-1, so
    // the é of the title is stored as two bytes as well.
    QTest::newRow("one dash in a clue makes every text UTF-8")
        << QByteArray(R"({"title": "Café", "clues": {"Down": [[3, "Tea — hot"]]}})")
        << QByteArray("Caf\xC3\xA9") << QByteArray("2.0");
    QTest::newRow("characters beyond the BMP")
        << QByteArray(R"({"title": "Café", "notes": "😀"})") << QByteArray("Caf\xC3\xA9") << QByteArray("2.0");
}

void TestIpuz::textEncoding() {
    QFETCH(QByteArray, patch);
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, version);
    const QByteArray document = patched(patch);
    const QByteArray puz = ipuzToPuz(document);
    const int n = 9;
    // The title follows the 52-byte header and two grids of n bytes, so it starts at 52 + 18 = 70.
    // Including the null in the comparison catches a title that runs on too long.
    QCOMPARE(puz.mid(52 + 2 * n, title.size() + 1), title + '\0');
    QCOMPARE(puz.mid(0x18, 4), version + '\0');
    const PuzFile read = convertAndRead(document);
    QCOMPARE(read.title(), QStringLiteral("Café"));
}

void TestIpuz::writerLayout() {
    PuzContents contents;
    contents.width = 3;
    contents.height = 2;
    contents.answers = {QStringLiteral("HEART"), QStringLiteral("A"), QStringLiteral("DIAMOND"), QString(),
                        QStringLiteral("HEART"), QStringLiteral("7")};
    contents.circles = {false, true, false, false, false, false};
    contents.title = QStringLiteral("Suits");
    contents.clues = {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")};
    const QByteArray puz = writePuz(contents);

    QCOMPARE(puz.mid(2, 12), QByteArray("ACROSS&DOWN\0", 12));
    QCOMPARE(puz.mid(0x18, 4), QByteArray("1.3\0", 4));
    // Width 3, height 2 and then the clue count of 3 as two bytes, low byte first.
    QCOMPARE(puz.mid(0x2C, 8), QByteArray("\x03\x02\x03\x00\x01\x00\x00\x00", 8));
    // First the solution, with the first letter of each rebus and "." for the block, then the
    // player's grid with "-" for squares not filled in. Together they take bytes 52 to 63.
    QCOMPARE(puz.mid(52, 12), QByteArray("HAD.H7---.--"));
    QCOMPARE(puz.mid(64, 18), QByteArray("Suits\0\0\0c1\0c2\0c3\0\0", 18));
    // A section has an eight-byte header, four of them its name, then its data and a null. The
    // data therefore starts at 90 and the next section at 90 + 6 + 1 = 97.
    QCOMPARE(puz.mid(82, 4), QByteArray("GRBS"));
    // One byte for each square: 0 for a plain answer, otherwise the number in the table below plus
    // one. Both HEART squares hold 1 and share entry 0, and DIAMOND holds 2 for entry 1.
    QCOMPARE(puz.mid(90, 7), QByteArray("\x01\x00\x02\x00\x01\x00\x00", 7));
    QCOMPARE(puz.mid(97, 4), QByteArray("RTBL"));
    QCOMPARE(puz.mid(105, 20), QByteArray(" 0:HEART; 1:DIAMOND;"));
    QCOMPARE(puz.mid(126, 4), QByteArray("GEXT"));
    // The second square is the circled one, marked by the 0x80 bit.
    QCOMPARE(puz.mid(134, 6), QByteArray("\x00\x80\x00\x00\x00\x00", 6));
    QCOMPARE(test::puzChecksumProblems(puz), QStringList());

    const PuzFile read = PuzFile::parse(puz);
    QCOMPARE(read.answers(), contents.answers);
    QCOMPARE(read.circles(), contents.circles);

    // A plain grid needs no extra sections at all.
    contents.answers = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                        QString(),           QStringLiteral("D"), QStringLiteral("E")};
    contents.circles = QList<bool>(6, false);
    const QByteArray plain = writePuz(contents);
    // Header, two grids of six squares and the same 18 bytes of text as above, with nothing after
    // them.
    QCOMPARE(plain.size(), 52 + 12 + 18);
    QCOMPARE(test::puzChecksumProblems(plain), QStringList());
}

// Texts in and beyond Latin-1 come back from the writer as they went in,
// under the version that tells other software how to decode them.
void TestIpuz::writerTextRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("version");
    // ÿ is the last character of Latin-1, so this row sits right at the edge of version 1.3.
    QTest::newRow("Latin-1") << QStringLiteral("Tøyen, ÿ, © and ß") << QByteArray("1.3");
    QTest::newRow("plain ASCII") << QStringLiteral("Sunday") << QByteArray("1.3");
    QTest::newRow("Latin Extended") << QStringLiteral("Tōkyō and Łódź") << QByteArray("2.0");
    QTest::newRow("Cyrillic") << QStringLiteral("Кроссворд") << QByteArray("2.0");
    QTest::newRow("emoji") << QStringLiteral("Fun 😀") << QByteArray("2.0");
}

void TestIpuz::writerTextRoundTrip() {
    QFETCH(QString, text);
    QFETCH(QByteArray, version);
    PuzContents contents;
    contents.width = 2;
    contents.height = 2;
    contents.answers = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    contents.circles = QList<bool>(4, false);
    contents.title = text;
    contents.author = text + QStringLiteral(" (author)");
    // Adds a character outside ASCII to the plain row too, which must still come out as 1.3.
    contents.copyright = QStringLiteral("© ") + text;
    contents.notes = text + QStringLiteral("\n\nMore");
    contents.clues = {text, QStringLiteral("b"), QStringLiteral("c"), text};
    const QByteArray puz = writePuz(contents);
    QCOMPARE(puz.mid(0x18, 4), version + '\0');
    QCOMPARE(test::puzChecksumProblems(puz), QStringList());
    const PuzFile read = PuzFile::parse(puz);
    QCOMPARE(read.title(), contents.title);
    QCOMPARE(read.author(), contents.author);
    QCOMPARE(read.copyright(), contents.copyright);
    QCOMPARE(read.notes(), contents.notes);
    QCOMPARE(read.clues(), contents.clues);
}

void TestIpuz::rebusLimit_data() {
    QTest::addColumn<int>("distinct");
    QTest::addColumn<bool>("accepted");
    // The grid of rebus bytes uses 0 for "no rebus", which leaves 1 to 255 for the table.
    QTest::newRow("255") << 255 << true;
    QTest::newRow("256") << 256 << false;
}

void TestIpuz::rebusLimit() {
    QFETCH(int, distinct);
    QFETCH(bool, accepted);
    PuzContents contents;
    contents.width = 20;
    contents.height = 20;
    // The 400 squares repeat R0 up to R254 or R255. The first case fits just because equal answers
    // share one entry.
    for (int i = 0; i < 400; ++i)
        contents.answers.append(QStringLiteral("R%1").arg(i % distinct));
    contents.circles = QList<bool>(400, false);
    // The writer checks the limit itself, with the same message that the converter gives in
    // refusals.
    if (!accepted) {
        QCOMPARE(formatError([&] { writePuz(contents); }),
                 QStringLiteral("This puzzle has more than 255 different rebus answers"));
        return;
    }
    const PuzFile read = PuzFile::parse(writePuz(contents));
    QCOMPARE(read.answers(), contents.answers);
}

void TestIpuz::writerRejectsBadContents_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("circleCount");
    QTest::addColumn<int>("clueCount");
    const QStringList four{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                           QStringLiteral("D")};
    // The height is 2 in each row, so with width 0 an empty answer list has the right length. The
    // width itself has to be refused.
    QTest::newRow("width 0") << 0 << QStringList() << 0 << 0;
    QTest::newRow("answers short") << 2 << four.mid(1) << 4 << 0;
    QTest::newRow("circles short") << 2 << four << 3 << 0;
    // Four squares can start at most one across and one down word each, so 9 clues are more than
    // this grid could have.
    QTest::newRow("too many clues") << 2 << four << 4 << 9;
    // The converter turns answers into capitals and shortens them before it writes. The writer
    // expects that to be done and treats anything else as the caller's mistake, hence
    // invalid_argument and not FormatError.
    QTest::newRow("lower-case answer")
        << 2 << QStringList{QStringLiteral("a"), four[1], four[2], four[3]} << 4 << 0;
    QTest::newRow("eleven letters") << 2
                                    << QStringList{QStringLiteral("ABCDEFGHIJK"), four[1], four[2], four[3]}
                                    << 4 << 0;
}

void TestIpuz::writerRejectsBadContents() {
    QFETCH(int, width);
    QFETCH(QStringList, answers);
    QFETCH(int, circleCount);
    QFETCH(int, clueCount);
    PuzContents contents;
    contents.width = width;
    contents.height = 2;
    contents.answers = answers;
    contents.circles = QList<bool>(circleCount, false);
    contents.clues = QStringList(clueCount, QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, writePuz(contents));
}

// Random grids with rebus squares, circles and texts in and beyond Latin-1:
// the reader gets back every answer, circle, text and clue, and the
// checksums hold.
void TestIpuz::randomPuzzlesRoundTrip() {
    // The seed fixes the grids, and so how many different rebus answers the large first one holds.
    // More than 255 would be refused, so a new seed may need smaller grids.
    QRandomGenerator random(20240611);
    // Contains no tags, references or double spaces, so tidying leaves the sentences alone and
    // they can be compared as they are.
    const QStringList words{QStringLiteral("Sun"), QStringLiteral("café"), QStringLiteral("naïve"),
                            QStringLiteral("—"),   QStringLiteral("😀"),    QStringLiteral("Ōtake"),
                            QStringLiteral("42")};
    auto sentence = [&] {
        QStringList picked;
        for (int i = 1 + random.bounded(4); i > 0; --i)
            picked.append(words.at(random.bounded(int(words.size()))));
        return picked.join(QLatin1Char(' '));
    };
    for (int round = 0; round < 150; ++round) {
        const int width = 1 + random.bounded(round == 0 ? 60 : 13);
        // The first round uses the largest accepted height, 60. Later grids have 1 to 13 rows and
        // columns, which also yields grids without a single word.
        const int height = round == 0 ? 60 : 1 + random.bounded(13);
        Json document = baseDocument();
        document["dimensions"] = {{"width", width}, {"height", height}};
        document["puzzle"] = Json::array();
        document["solution"] = Json::array();
        QStringList answers;
        QList<bool> circles;
        for (int row = 0; row < height; ++row) {
            Json puzzleRow = Json::array();
            Json solutionRow = Json::array();
            for (int column = 0; column < width; ++column) {
                QString answer;
                if (random.bounded(5) != 0) {
                    // One open square in four is a rebus of 2 to 10 characters, up to the longest
                    // that the writer takes. A rebus uses just A, B and C, so short ones tend to
                    // repeat and share a table entry.
                    const int length = random.bounded(4) == 0 ? 2 + random.bounded(9) : 1;
                    for (int k = 0; k < length; ++k)
                        answer += QChar(
                            u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[random.bounded(length > 1 ? 3 : 36)]);
                }
                const bool circled = !answer.isEmpty() && random.bounded(8) == 0;
                answers.append(answer);
                circles.append(circled);
                if (answer.isEmpty()) {
                    puzzleRow.push_back("#");
                    solutionRow.push_back("#");
                } else {
                    // The grid shows no numbers, so the converter falls back to standard
                    // numbering, the same that numberGrid gives below.
                    puzzleRow.push_back(circled ? Json{{"cell", 0}, {"style", {{"shapebg", "circle"}}}}
                                                : Json(0));
                    // Lower case here and capitals in answers: the converter has to raise them for
                    // the comparison to hold.
                    solutionRow.push_back(toStd(answer.toLower()));
                }
            }
            document["puzzle"].push_back(puzzleRow);
            document["solution"].push_back(solutionRow);
        }
        QList<bool> blocks;
        for (const QString &answer : answers)
            blocks.append(answer.isEmpty());
        // Tells which words the grid has, so that each of them gets a clue with the right number.
        const Numbering numbering = numberGrid(width, height, blocks, {});
        std::map<int, QString> across, down;
        Json acrossList = Json::array(), downList = Json::array();
        for (const auto &[number, unused] : numbering.across) {
            across[number] = sentence();
            acrossList.push_back({number, toStd(across[number])});
        }
        for (const auto &[number, unused] : numbering.down) {
            down[number] = sentence();
            // Down clues are written as objects and across clues as pairs, so both forms are tried
            // in each document.
            downList.push_back({{"number", number}, {"clue", toStd(down[number])}});
        }
        // Down is put first to show that the order of the lists does not affect where clues go.
        document["clues"] = {{"Down", downList}, {"Across", acrossList}};
        const QString title = sentence();
        const QString author = sentence();
        document["title"] = toStd(title);
        document["author"] = toStd(author);

        const QByteArray bytes = QByteArray::fromStdString(document.dump());
        // In a grid such as 1 × 1 no word starts anywhere. The converter must refuse it for want
        // of clues, so the round checks that instead of reading a file.
        if (across.empty() && down.empty()) {
            QCOMPARE(formatError([&] { ipuzToPuz(bytes); }),
                     QStringLiteral("This puzzle has no clues that fit its grid"));
            continue;
        }
        const PuzFile puz = convertAndRead(bytes);
        QCOMPARE(puz.width(), width);
        QCOMPARE(puz.height(), height);
        QCOMPARE(puz.answers(), answers);
        QCOMPARE(puz.circles(), circles);
        QCOMPARE(puz.title(), title);
        QCOMPARE(puz.author(), author);
        const Numbering read = puz.number();
        // The counts are compared first. The loops below look at the expected words alone and
        // would not notice extra ones.
        QCOMPARE(read.across.size(), across.size());
        QCOMPARE(read.down.size(), down.size());
        for (const auto &[number, text] : across)
            QCOMPARE(read.across.at(number), text);
        for (const auto &[number, text] : down)
            QCOMPARE(read.down.at(number), text);
    }
}

// Broken documents never crash the converter: each one is refused with a
// format error or gives a file the reader takes.
void TestIpuz::randomAndMutatedDocuments() {
    QRandomGenerator random(7);
    for (int round = 0; round < 1500; ++round) {
        // Each third round starts from a random value, the others from the valid document, which
        // gets further into the converter before something is wrong.
        Json document = round % 3 == 0 ? randomValue(random, 0) : baseDocument();
        for (int k = random.bounded(1, 4); k > 0; --k)
            mutate(document, random);
        QByteArray bytes = QByteArray::fromStdString(document.dump());
        if (round % 2 == 1) {
            // Byte-level damage: flips, cuts and stray JSON punctuation.
            for (int k = random.bounded(1, 4); k > 0 && !bytes.isEmpty(); --k) {
                const int at = random.bounded(int(bytes.size()));
                switch (random.bounded(3)) {
                case 0:
                    bytes[at] = char(random.bounded(256));
                    break;
                case 1:
                    bytes.remove(at, random.bounded(1, 8));
                    break;
                default:
                    // The string has ten characters, so the draw of 0 to 9 leaves out its closing
                    // null.
                    bytes.insert(at, "{}[]\",:#0\\"[random.bounded(10)]);
                }
            }
        }
        expectSafeConversion(bytes);
        // A failed check inside expectSafeConversion returns from that helper alone, so the loop
        // has to look for it and stop. The round and the fixed seed are enough to make the same
        // document again.
        if (QTest::currentTestFailed()) {
            qWarning("round %d: %s", round, bytes.left(400).constData());
            return;
        }
    }
}

void TestIpuz::deepNesting() {
    const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
    Json document = baseDocument();
    document["solution"][0][0] = "@";
    QByteArray bytes = QByteArray::fromStdString(document.dump());
    // The nesting is put into the finished text, so the test itself does not build or write out a
    // value 200,000 levels deep.
    bytes.replace("\"@\"", deep);
    QCOMPARE(formatError([&] { ipuzToPuz(bytes); }), QStringLiteral("Not a readable .ipuz file"));

    // A shallow structure in a solution square still reads as its JSON text.
    QCOMPARE(joinAnswers(
                 convertAndRead(patched(R"({"solution": [[[["c"]],"A","T"],["A","R","E"],["B","E","#"]]})"))),
             QStringLiteral("C,A,T,A,R,E,B,E,"));
}

void TestIpuz::manyKeys_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("allowedMs");
    const QByteArray base(kBase);
    QTest::newRow("100,000 keys in one object, refused in 1000 ms")
        << "{" + test::manyKeyMembers(100'000) + "," + base.mid(base.indexOf('{') + 1)
        << QStringLiteral("Not a readable .ipuz file") << 1000;
    QByteArray clues;
    for (int i = 0; i < 100; ++i)
        clues += R"({"number":1,"clue":"Pet",)" + test::manyKeyMembers(998) + "},";
    QByteArray crowded = patched(R"({"clues": {"Across": ["@"]}})");
    crowded.replace("\"@\"", clues + R"([4,"Exist"],[5,"Live"])");
    QTest::newRow("100 clue objects of 1,000 keys, read in 1000 ms")
        << crowded << QStringLiteral("(no error)") << 1000;
}

void TestIpuz::manyKeys() {
    QFETCH(QByteArray, document);
    QFETCH(QString, error);
    QFETCH(int, allowedMs);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(formatError([&] { ipuzToPuz(document); }), error);
    // Read straight after the conversion. The large documents were built in the data method and do
    // not count towards the time.
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed < allowedMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
}

void TestIpuz::readCrosswordFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow(".ipuz") << QStringLiteral("a.ipuz") << QByteArray(kBase) << QString();
    QTest::newRow(".IPUZ") << QStringLiteral("a.IPUZ") << QByteArray(kBase) << QString();
    QTest::newRow("broken .ipuz") << QStringLiteral("b.ipuz") << QByteArray("{")
                                  << QStringLiteral("Not a readable .ipuz file");
    // About 1.5 million spaces keep the file below the 2 MiB limit for .ipuz files.
    QTest::newRow("large .ipuz within its own limit")
        << QStringLiteral("c.ipuz") << QByteArray(kBase) + QByteArray(1500000, ' ') << QString();
    QTest::newRow(".puz kept as it is") << QStringLiteral("d.puz") << ipuzToPuz(kBase) << QString();
}

void TestIpuz::readCrosswordFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    test::TempFolder folder;
    const QString path = folder.write(name, content);
    if (!error.isEmpty()) {
        QCOMPARE(formatError([&] { wordlark::readCrosswordFile(path); }), error);
        return;
    }
    // One expected value serves the rows without an error: .ipuz files are converted to it, and
    // the .puz file already has these bytes and must come back unchanged.
    QCOMPARE(wordlark::readCrosswordFile(path), ipuzToPuz(kBase));
}

void TestIpuz::convertTool() {
    test::TempFolder folder;
    const QString good = folder.write(QStringLiteral("good.ipuz"), kBase);
    const QString bad = folder.write(QStringLiteral("bad.ipuz"), patched(R"({"kind": "crossword"})"));
    auto run = [](const QStringList &arguments) {
        // Runs the built program as a separate process, so the exit code and the error output are
        // the ones a user would see.
        QProcess tool;
        tool.start(QStringLiteral(WORDLARK_TOOL), arguments);
        tool.waitForFinished(30000);
        return std::pair{tool.exitCode(), QString::fromUtf8(tool.readAllStandardError())};
    };

    const auto [status, err] =
        run({QStringLiteral("convert"), good, folder.filePath(QStringLiteral("out/good.puz"))});
    QCOMPARE(status, 0);
    QCOMPARE(err, QString());
    QCOMPARE(folder.read(QStringLiteral("out/good.puz")), ipuzToPuz(kBase));

    const auto [badStatus, badErr] =
        run({QStringLiteral("convert"), bad, folder.filePath(QStringLiteral("bad.puz"))});
    QCOMPARE(badStatus, 1);
    QCOMPARE(badErr, QStringLiteral("Not a crossword (only ipuz crosswords are supported)\n"));
    // A refused conversion must not leave an output file behind.
    QVERIFY(!folder.exists(QStringLiteral("bad.puz")));

    const auto [missingStatus, missingErr] =
        run({QStringLiteral("convert"), folder.filePath(QStringLiteral("none.ipuz")),
             folder.filePath(QStringLiteral("x.puz"))});
    QCOMPARE(missingStatus, 1);
    // Just the start is compared, which keeps the temporary path out of the test.
    QVERIFY(missingErr.startsWith(QStringLiteral("Could not read")));
}

void TestIpuz::samplePuzzles_data() {
    QTest::addColumn<QString>("path");
    const QDir folder(QStringLiteral(WORDLARK_PUZZLES_DIR));
    // Makes a row for each file found, so a new sample is checked without a change here.
    for (const QString &name : folder.entryList({QStringLiteral("*.ipuz")}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(name)) << folder.filePath(name);
}

// The shipped puzzles are what a newcomer sees first: each must convert
// cleanly, be credited, have a clue for every word and repeat no answer.
void TestIpuz::samplePuzzles() {
    QFETCH(QString, path);
    const QByteArray bytes = wordlark::readCrosswordFile(path);
    QCOMPARE(test::puzChecksumProblems(bytes), QStringList());
    const PuzFile puz = PuzFile::parse(bytes);
    QVERIFY(puz.width() >= 5 && puz.width() <= 9 && puz.height() >= 5 && puz.height() <= 9);
    QVERIFY(!puz.title().isEmpty());
    QVERIFY(!puz.author().isEmpty());
    QVERIFY(!puz.copyright().isEmpty());

    const Numbering numbering = puz.number();
    QStringList words;
    // Every word spans three squares or more.
    auto addWord = [&](int start, int step, int squares) {
        // A failed check returns from the lambda alone. The test is marked as failed, but the loop
        // goes on and the word is missing from words.
        QVERIFY2(squares >= 3,
                 qPrintable(QStringLiteral("a %1-square word at square %2").arg(squares).arg(start)));
        QString word;
        // The step is 1 for an across word and the grid's width for a down word, which moves one
        // row at a time.
        for (int k = 0; k < squares; ++k)
            word += puz.answers().at(start + k * step);
        words.append(word);
    };
    for (int i = 0; i < puz.squareCount(); ++i) {
        const int number = numbering.numbers.at(i);
        if (number == 0)
            continue;
        const int row = i / puz.width();
        const int column = i % puz.width();
        if (numbering.across.count(number)) {
            QVERIFY2(!numbering.across.at(number).isEmpty(),
                     qPrintable(QStringLiteral("%1 Across").arg(number)));
            int squares = 0;
            // The limit on the column stops the word at the edge. Without it the count would run
            // on into the next row.
            while (column + squares < puz.width() && !puz.isBlock(i + squares))
                ++squares;
            addWord(i, 1, squares);
        }
        if (numbering.down.count(number)) {
            QVERIFY2(!numbering.down.at(number).isEmpty(), qPrintable(QStringLiteral("%1 Down").arg(number)));
            int squares = 0;
            while (row + squares < puz.height() && !puz.isBlock(i + squares * puz.width()))
                ++squares;
            addWord(i, puz.width(), squares);
        }
    }
    // Each word found in the grid has exactly one clue in the file, with none left over.
    QCOMPARE(puz.clues().size(), words.size());
    for (const QString &word : words)
        QVERIFY2(words.count(word) == 1, qPrintable(QStringLiteral("%1 appears twice").arg(word)));
    // No unchecked squares: every open square lies in an across and a down word.
    for (int i = 0; i < puz.squareCount(); ++i) {
        if (puz.isBlock(i))
            continue;
        const int row = i / puz.width();
        const int column = i % puz.width();
        // The column is tested before the neighbour is read, because square i - 1 of the first
        // column is the end of the row above. One open neighbour is enough, as words shorter than
        // three squares have failed already.
        const bool inAcross =
            (column > 0 && !puz.isBlock(i - 1)) || (column + 1 < puz.width() && !puz.isBlock(i + 1));
        const bool inDown = (row > 0 && !puz.isBlock(i - puz.width())) ||
                            (row + 1 < puz.height() && !puz.isBlock(i + puz.width()));
        QVERIFY2(inAcross && inDown, qPrintable(QStringLiteral("square %1 is unchecked").arg(i)));
    }
}

void TestIpuz::samplesCoverCirclesAndRebus() {
    const QDir folder(QStringLiteral(WORDLARK_PUZZLES_DIR));
    const QStringList names = folder.entryList({QStringLiteral("*.ipuz")}, QDir::Files);
    // Also catches a wrong or empty folder, for which samplePuzzles would have no files to check.
    QVERIFY(names.size() >= 4);
    bool circles = false;
    bool rebus = false;
    for (const QString &name : names) {
        const PuzFile puz = PuzFile::parse(wordlark::readCrosswordFile(folder.filePath(name)));
        circles = circles || puz.circles().contains(true);
        // An answer of more than one character is a rebus.
        rebus = rebus || std::any_of(puz.answers().begin(), puz.answers().end(),
                                     [](const QString &answer) { return answer.size() > 1; });
    }
    QVERIFY(circles);
    QVERIFY(rebus);
}

// The class is declared in the header, so its moc output is a moc_ file and not a .moc file.
WORDLARK_TEST(TestIpuz)

#include "moc_tst_ipuz.cpp"
