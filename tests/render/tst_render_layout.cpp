/*
 * Checks where a printed puzzle's title, grid and clues land by reading the layout's drawing list,
 * without painting. A PuzBuilder's bytes go through PuzFile::parse into a PrintLayout, and run()
 * gives pages made of text, rectangle and circle drawings. Helpers pick drawings out by type, and
 * recognise the parts of a page by line width, size, face or colour, so a change of those values
 * in the layout must be followed here. Positions are in points, growing right and down, with text
 * placed by its baseline; the printable area runs from 36 to 576 across and ends at 756 down.
 */
#include "base/errors.h"
#include "puzzle/puz_file.h"
#include "render/print_layout.h"
#include "testsupport/puz_builder.h"
#include "testsupport/sample_crossword.h"
#include "testsupport/test_registry.h"

#include <QRectF>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;
using namespace wordlark;
using wordlark::test::PuzBuilder;

namespace {

// For differences that should come out near zero, such as a right edge minus 576, where a relative
// comparison would not help.
constexpr qreal kEpsilon = 0.001;

// Title and byline on one line each: the grid starts below the byline.
constexpr qreal kGridTopWithByline = 36 + 0.92 * 22 + 4 + 12 + 12;

// Every square is open, so each square of the top row starts a down word and each of the left
// column an across word.
PuzBuilder openGrid(int width, int height) {
    PuzBuilder builder;
    builder.width = width;
    builder.height = height;
    builder.solution = QByteArray(width * height, 'A');
    builder.title = "Open Grid";
    builder.author = "Ada Setter";
    return builder;
}

template <typename Op> QList<Op> opsOf(const PrintPage &page) {
    QList<Op> found;
    for (const PrintDraw &draw : page)
        if (const Op *op = std::get_if<Op>(&draw))
            found.append(*op);
    return found;
}

QList<PrintText> textsOf(const QList<PrintPage> &pages) {
    QList<PrintText> texts;
    for (const PrintPage &page : pages)
        texts += opsOf<PrintText>(page);
    return texts;
}

// The outline is the rectangle with line width 1.2; the squares inside are stroked at 0.45. qFatal
// ends the whole test program, as there is no rectangle to return.
PrintRect outlineOf(const PrintPage &page) {
    for (const PrintRect &rect : opsOf<PrintRect>(page))
        if (rect.lineWidth == 1.2)
            return rect;
    qFatal("no grid outline");
}

// Puzzle, fonts and layout kept together so the layout's references stay valid.
struct Printout {
    explicit Printout(const PuzBuilder &builder, std::optional<QString> dateLabel = std::nullopt)
        : puzzle(PuzFile::parse(builder.build())), fonts(PrintFonts::load()),
          layout(puzzle, fonts, std::move(dateLabel)) {}

    QList<PrintPage> run() const { return layout.run(); }

    // Members are initialised in this order whatever the initialiser list says, so the layout has
    // to stay below the puzzle and fonts it is built from.
    PuzFile puzzle;
    PrintFonts fonts;
    PrintLayout layout;
};

// The clue drawings: what follows the grid's outline on the first page,
// apart from the grey copyright line, and everything on further pages.
QList<PrintText> clueTextsOf(const QList<PrintPage> &pages) {
    QList<PrintText> texts;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // This depends on drawing order: header and grid numbers come before the outline, clues
        // after it. Further pages have no outline, so there everything counts from the start.
        bool afterGrid = p > 0;
        for (const PrintDraw &draw : pages[p]) {
            if (const PrintRect *rect = std::get_if<PrintRect>(&draw); rect && rect->lineWidth == 1.2)
                afterGrid = true;
            const PrintText *text = std::get_if<PrintText>(&draw);
            if (afterGrid && text && text->colour == QColor(Qt::black))
                texts.append(*text);
        }
    }
    return texts;
}

// The clue size is the size of the clue numbers, which are the bold texts
// outside the grid below the header.
qreal clueSizeOf(const QList<PrintPage> &pages) {
    // The heading is set 1.5 points larger than the clues, so a heading of 7.5 means clues of 6.
    for (const PrintText &text : textsOf(pages))
        if (text.text == u"ACROSS"_s)
            return text.size - 1.5;
    qFatal("no ACROSS heading");
}

// An empty clue is expected in print as a single dash.
QString clueText(const QString &text) {
    return text.isEmpty() ? u"-"_s : text;
}

} // namespace

class TestRenderLayout : public QObject {
    Q_OBJECT

private slots:
    void gridCells_data();
    void gridCells();
    void gridSquares();
    void titleAndDate_data();
    void titleAndDate();
    void titleWidth_data();
    void titleWidth();
    void notesParagraphs();
    void copyrightMovesTheColumnsDown();
    void wrapWords_data();
    void wrapWords();
    void wrapSplitsLongWords_data();
    void wrapSplitsLongWords();
    void clueFlowPositions();
    void typicalPuzzleFitsOnePage_data();
    void typicalPuzzleFitsOnePage();
    void oversizedClueListOverflows();
    void clueTooTallForAnyColumnFails();
};

// The cell is the smallest of three limits: 24 points, 353.7 points shared by the columns, and 64%
// of the height below the header shared by the rows. For 15 columns that is 353.7 / 15 = 23.58;
// for 5 it would be 70.74, so 24 holds. Numbers are 0.32 of the cell, kept between 4 and 7: 24
// gives 7.68 and so 7, while 60 columns give 1.89 and so 4.
void TestRenderLayout::gridCells_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qreal>("cell");
    QTest::addColumn<qreal>("numberSize");

    // The header ends at 84.24, which leaves 671.76 points; 64% of that over 40 rows is about
    // 10.75 a square.
    const qreal tallCell = 0.64 * (756 - kGridTopWithByline) / 40;
    QTest::newRow("5x5 stops at 24") << 5 << 5 << 24.0 << 7.0;
    QTest::newRow("15x15") << 15 << 15 << 23.58 << 7.0;
    QTest::newRow("21x21") << 21 << 21 << 353.7 / 21 << 0.32 * 353.7 / 21;
    QTest::newRow("tall grid takes 64% of the height") << 8 << 40 << tallCell << 4.0;
    QTest::newRow("60x60 numbers no smaller than 4") << 60 << 60 << 353.7 / 60 << 4.0;
}

void TestRenderLayout::gridCells() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qreal, cell);
    QFETCH(qreal, numberSize);

    const QList<PrintPage> pages = Printout(openGrid(width, height)).run();
    const PrintRect outline = outlineOf(pages.first());
    QVERIFY(qAbs(outline.width / width - cell) < kEpsilon);
    QVERIFY(qAbs(outline.height / height - cell) < kEpsilon);
    QVERIFY(qAbs(outline.x + outline.width - 576) < kEpsilon);
    QVERIFY(qAbs(outline.y - kGridTopWithByline) < kEpsilon);
    QVERIFY(outline.y + outline.height <= 756);

    // Grid numbers are the regular texts inside the outline.
    int numbers = 0;
    // Clues beside the grid fail the test on x, those below it the test on y, and clue numbers are
    // bold.
    for (const PrintText &text : opsOf<PrintText>(pages.first())) {
        if (text.face != PrintFace::Regular || text.x < outline.x || text.y < outline.y)
            continue;
        if (text.y > outline.y + outline.height)
            continue;
        QVERIFY2(qAbs(text.size - numberSize) < kEpsilon, qPrintable(text.text));
        ++numbers;
    }
    // The corner square starts both an across and a down word but holds one number, so 5x5 gives 5
    // + 5 - 1 = 9.
    QCOMPARE(numbers, width + height - 1);
}

void TestRenderLayout::gridSquares() {
    PuzBuilder builder = openGrid(3, 3);
    builder.solution = "AB.CDEFGH";
    // GEXT holds one byte per square, and 0x80 marks a circle, here on square 0. The explicit
    // length of 9 is needed because the array would otherwise end at its first zero byte.
    builder.addSection("GEXT", QByteArray("\x80\0\0\0\0\0\0\0\0", 9));
    const QList<PrintPage> pages = Printout(builder).run();
    const PrintPage &page = pages.first();
    const qreal left = 576 - 3 * 24;
    const qreal top = kGridTopWithByline;

    QList<PrintRect> filled;
    int stroked = 0;
    for (const PrintRect &rect : opsOf<PrintRect>(page)) {
        // The outline is neither filled nor 0.45 wide, so it falls through both tests. That leaves
        // the one black square and eight open ones.
        if (rect.filled)
            filled.append(rect);
        else if (rect.lineWidth == 0.45)
            ++stroked;
    }
    QCOMPARE(filled.size(), 1);
    QCOMPARE(QRectF(filled[0].x, filled[0].y, filled[0].width, filled[0].height),
             QRectF(left + 2 * 24, top, 24, 24));
    QCOMPARE(stroked, 8);

    const QList<PrintCircle> circles = opsOf<PrintCircle>(page);
    QCOMPARE(circles.size(), 1);
    QCOMPARE(circles[0].centreX, left + 12);
    QCOMPARE(circles[0].centreY, top + 12);
    QCOMPARE(circles[0].radius, 0.47 * 24);

    // Square 0 is 1 (across and down), square 3 (row 1, column 0) is 3.
    bool sawOne = false;
    bool sawThree = false;
    for (const PrintText &text : opsOf<PrintText>(page)) {
        // B starts a down word and takes 2, so the next number, 3, falls to C at the start of the
        // second row. Checking the size keeps out clue numbers, which are set at the clue size.
        if (text.text == u"1"_s && text.size == 7) {
            QCOMPARE(text.x, left + 1.3);
            QCOMPARE(text.y, top + 0.95 * 7);
            sawOne = true;
        }
        if (text.text == u"3"_s && text.size == 7) {
            QCOMPARE(text.x, left + 1.3);
            QCOMPARE(text.y, top + 24 + 0.95 * 7);
            sawThree = true;
        }
    }
    QVERIFY(sawOne && sawThree);
}

void TestRenderLayout::titleAndDate_data() {
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("dateLabel");
    QTest::addColumn<QString>("printedTitle");

    QTest::newRow("titled, no date") << QByteArray("Monday Themeless") << QString() << u"Monday Themeless"_s;
    QTest::newRow("untitled") << QByteArray() << QString() << u"Untitled"_s;
    QTest::newRow("untitled with date") << QByteArray() << u"Tuesday, March 5, 2024"_s << u"Untitled"_s;
    QTest::newRow("titled with date")
        << QByteArray("Sunday Giant") << u"Sunday, March 10, 2024"_s << u"Sunday Giant"_s;
}

void TestRenderLayout::titleAndDate() {
    QFETCH(QByteArray, title);
    QFETCH(QString, dateLabel);
    QFETCH(QString, printedTitle);

    PuzBuilder builder = openGrid(5, 5);
    builder.title = title;
    const std::optional<QString> date = dateLabel.isEmpty() ? std::nullopt : std::optional(dateLabel);
    const Printout printout(builder, date);
    const QList<PrintText> texts = opsOf<PrintText>(printout.run().first());

    const PrintText &first = texts.at(0);
    QCOMPARE(first.text, printedTitle);
    QCOMPARE(first.face, PrintFace::Bold);
    QCOMPARE(first.size, 22.0);
    QCOMPARE(first.x, 36.0);
    QCOMPARE(first.y, 36 + 0.92 * 22);

    int dates = 0;
    // Without a date the label is empty, so the loop looks for empty texts and must find none.
    for (const PrintText &text : texts) {
        if (text.text != dateLabel)
            continue;
        ++dates;
        QCOMPARE(text.face, PrintFace::Bold);
        QCOMPARE(text.size, 15.0);
        QCOMPARE(text.y, first.y);
        QVERIFY(qAbs(text.x + printout.layout.width(PrintFace::Bold, dateLabel, 15) - 576) < kEpsilon);
    }
    QCOMPARE(dates, date ? 1 : 0);
}

void TestRenderLayout::titleWidth_data() {
    QTest::addColumn<bool>("withDate");
    QTest::addColumn<int>("extraWords");
    QTest::addColumn<int>("titleLines");

    // The rows share one title, measured in the test body, so they hold for whatever widths the
    // font has.
    QTest::newRow("522 points fit one line") << false << 0 << 1;
    QTest::newRow("one word more wraps") << false << 1 << 2;
    QTest::newRow("a date leaves less room") << true << 0 << 2;
}

void TestRenderLayout::titleWidth() {
    QFETCH(bool, withDate);
    QFETCH(int, extraWords);
    QFETCH(int, titleLines);

    const PrintFonts fonts = PrintFonts::load();
    const auto width = [&](const QString &text) { return fonts.emWidth(PrintFace::Bold, text) * 22; };
    // The widest run of words that still fits 522 points.
    QString title = u"Lark"_s;
    // The loop stops just before the word that would pass 522, so adding one extra word must wrap
    // the title.
    while (width(title + u" Lark"_s) <= 522)
        title += u" Lark"_s;
    QVERIFY(width(title) > 500);
    for (int i = 0; i < extraWords; ++i)
        title += u" Lark"_s;

    PuzBuilder builder = openGrid(5, 5);
    builder.title = title.toUtf8();
    const Printout printout(builder, withDate ? std::optional(u"Tuesday, March 5, 2024"_s) : std::nullopt);
    int lines = 0;
    for (const PrintText &text : opsOf<PrintText>(printout.run().first())) {
        if (text.size != 22)
            continue;
        QCOMPARE(text.y, 36 + 0.92 * 22 + lines * 22 * 1.08);
        ++lines;
    }
    QCOMPARE(lines, titleLines);
}

void TestRenderLayout::notesParagraphs() {
    PuzBuilder builder = openGrid(5, 5);
    builder.author = "Ada Setter";
    const QByteArray longParagraph = QByteArray("Every theme answer hides a bird. ").repeated(8).trimmed();
    // Runs of blank lines separate the paragraphs; they must not come out as lines of their own.
    builder.notes = "Welcome back.\n\n\n\n" + longParagraph + "\n\nThe end.";
    const Printout printout(builder);
    const QList<PrintPage> pages = printout.run();

    QStringList info;
    QList<qreal> baselines;
    for (const PrintText &text : opsOf<PrintText>(pages.first())) {
        // Clue text is set to the right of its number, so x == 36 with the regular face picks out
        // the byline and the notes.
        if (text.size == 10 && text.face == PrintFace::Regular && text.x == 36 &&
            text.y < kGridTopWithByline + 60) {
            info.append(text.text);
            baselines.append(text.y);
        }
    }
    QVERIFY(info.size() >= 5);
    QCOMPARE(info.first(), u"By Ada Setter"_s);
    QCOMPARE(info.at(1), u"Note: Welcome back."_s);
    QVERIFY(info.at(2).startsWith(u"Every theme answer"_s));
    QCOMPARE(info.last(), u"The end."_s);
    QCOMPARE(info.filter(u"Note:"_s).size(), 1);
    for (qsizetype i = 0; i < info.size(); ++i) {
        QVERIFY2(!info[i].trimmed().isEmpty(), "no empty lines between paragraphs");
        QVERIFY(printout.layout.width(PrintFace::Regular, info[i], 10) <= 540);
        // Byline and notes share one run of 12-point steps: the first baseline is 72.24, the next
        // 84.24. The gap between paragraphs adds nothing.
        QCOMPARE(baselines[i], 36 + 0.92 * 22 + 4 + 12 * (i + 1));
    }
    // The long paragraph wraps, and no word is lost doing so.
    const QStringList middle = info.mid(2, info.size() - 3);
    QVERIFY(middle.size() >= 2);
    QCOMPARE(middle.join(u' '), QString::fromUtf8(longParagraph));
    // The grid starts 12 points under the last line, so longer notes push it down.
    QCOMPARE(outlineOf(pages.first()).y, baselines.last() + 12);
}

void TestRenderLayout::copyrightMovesTheColumnsDown() {
    for (const bool withCopyright : {false, true}) {
        PuzBuilder builder = wordlark::test::sampleCrossword(15, 15);
        builder.copyright = withCopyright ? QByteArray("(c) 2024 Lark Press") : QByteArray();
        const Printout printout(builder);
        const QList<PrintPage> pages = printout.run();
        const PrintRect outline = outlineOf(pages.first());
        const qreal bottom = outline.y + outline.height;
        // The below-grid columns start at the grid's left edge.
        qreal columnTop = 1000;
        // A column's first baseline lies one text size below its top, so y - size gives the top
        // back, and the minimum over the columns is where they start.
        for (const PrintText &text : clueTextsOf(pages))
            if (text.y > bottom && text.x >= outline.x - kEpsilon)
                columnTop = std::min(columnTop, text.y - text.size);
        if (!withCopyright) {
            QCOMPARE(columnTop, bottom + 10);
            continue;
        }
        QCOMPARE(columnTop, bottom + 17);
        const QList<PrintText> texts = opsOf<PrintText>(pages.first());
        const auto copyright = std::find_if(texts.begin(), texts.end(), [](const PrintText &text) {
            return text.text == u"(c) 2024 Lark Press"_s;
        });
        QVERIFY(copyright != texts.end());
        QCOMPARE(copyright->colour, QColor(117, 117, 117));
        QCOMPARE(copyright->size, 7.5);
        QCOMPARE(copyright->y, bottom + 9);
        QVERIFY(qAbs(copyright->x + printout.layout.width(PrintFace::Bold, copyright->text, 7.5) - 576) <
                kEpsilon);
    }
}

void TestRenderLayout::wrapWords_data() {
    QTest::addColumn<QString>("text");
    // The limit is given as a text whose measured width is used, so the rows do not depend on font
    // metrics. In the first row text and limit are equal: an exact fit stays on one line.
    QTest::addColumn<QString>("widthOf");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("fits") << u"alpha beta"_s << u"alpha beta"_s << QStringList{u"alpha beta"_s};
    QTest::newRow("breaks between words")
        << u"alpha beta gamma"_s << u"alpha beta"_s << QStringList{u"alpha beta"_s, u"gamma"_s};
    QTest::newRow("white space collapses")
        << u"  alpha \t\n beta  "_s << u"alpha beta"_s << QStringList{u"alpha beta"_s};
    QTest::newRow("empty text is one empty line") << QString() << u"alpha"_s << QStringList{QString()};
    QTest::newRow("only spaces is one empty line") << u"   "_s << u"alpha"_s << QStringList{QString()};
}

void TestRenderLayout::wrapWords() {
    QFETCH(QString, text);
    QFETCH(QString, widthOf);
    QFETCH(QStringList, lines);

    const Printout printout(openGrid(3, 3));
    const qreal maxWidth = printout.layout.width(PrintFace::Regular, widthOf, 10);
    QCOMPARE(printout.layout.wrap(PrintFace::Regular, text, 10, maxWidth), lines);
}

void TestRenderLayout::wrapSplitsLongWords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("maxWidth");

    QTest::newRow("word wider than the column") << u"Supercalifragilisticexpialidocious"_s << 40.0;
    QTest::newRow("between other words") << u"a Supercalifragilisticexpialidocious b"_s << 40.0;
    // With no room for even one letter each line still takes one, so wrapping moves forward and
    // ends.
    QTest::newRow("column narrower than a letter") << u"WIDE"_s << 1.0;
    QTest::newRow("negative width") << u"abc def"_s << -5.0;
}

void TestRenderLayout::wrapSplitsLongWords() {
    QFETCH(QString, text);
    QFETCH(qreal, maxWidth);

    const Printout printout(openGrid(3, 3));
    const PrintLayout &layout = printout.layout;
    const QStringList lines = layout.wrap(PrintFace::Regular, text, 10, maxWidth);
    QVERIFY(lines.size() > 1);
    // Nothing is dropped: the lines give back every character in order.
    QString joined = lines.join(QString());
    // Spaces are taken out of both sides, because a break between words drops the space and a
    // break inside a word adds none.
    joined.remove(u' ');
    QString expected = text;
    expected.remove(u' ');
    QCOMPARE(joined, expected);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // A single character may be wider than the column, since a line cannot hold less.
        QVERIFY2(line.size() == 1 || layout.width(PrintFace::Regular, line, 10) <= maxWidth,
                 qPrintable(line));
        // Each piece of a split word is the longest that fits.
        if (!text.contains(u' ') && i + 1 < lines.size() && line.size() > 1)
            QVERIFY(layout.width(PrintFace::Regular, line + lines[i + 1].left(1), 10) > maxWidth);
    }
}

void TestRenderLayout::clueFlowPositions() {
    PuzBuilder builder = openGrid(3, 3);
    builder.author.clear();
    const QByteArray longClue =
        QByteArray("Song of a lark heard over the fields at dawn, ").repeated(3).trimmed();
    // In numbering order: 1 across, 1 down, 2 down, 3 down, 4 across, 5 across.
    builder.clues = {"Alpha", "One down", "Two down", "Three down", longClue, "Beta"};
    const Printout printout(builder);
    const PrintLayout &layout = printout.layout;
    const QList<PrintText> texts = clueTextsOf(printout.run());

    // Ten points fit; the first column is left of the grid, 225 points wide.
    const qreal size = 10;
    // The 72 is three squares of 24. From 36 to the grid at 504 there are 468 points; less 18 for
    // the gaps that is two columns of 225.
    const qreal columnWidth = (576 - 72 - 36 - 18) / 2.0;
    // Each clue keeps room for three digits. Numbers end flush right in it, and the text starts
    // three points further on.
    const qreal numberWidth = layout.width(PrintFace::Bold, u"000"_s, size);
    const qreal textX = 36 + numberWidth + 3;
    // y is the top of the next item. Without an author there is no byline, and the first column
    // starts at 36 + 20.24 + 4 + 12 = 72.24.
    qreal y = 36 + 0.92 * 22 + 4 + 12;
    // A heading is centred in its column and takes 11.5 * 1.5 = 17.25 points of height.
    const auto heading = [&](const PrintText &text, const QString &word) {
        QCOMPARE(text.text, word);
        QCOMPARE(text.face, PrintFace::Bold);
        QCOMPARE(text.size, size + 1.5);
        QCOMPARE(text.x, 36 + (columnWidth - layout.width(PrintFace::Bold, word, size + 1.5)) / 2);
        QCOMPARE(text.y, y + size + 1.5);
        y += (size + 1.5) * 1.5;
    };
    qsizetype at = 0;
    // Reads one label and then its lines, moving the running index past them. A clue of one line
    // takes 11.3 + 2.8 = 14.1 points.
    const auto clue = [&](const QString &number, const QStringList &lines) {
        const PrintText &label = texts.at(at++);
        QCOMPARE(label.text, number);
        QCOMPARE(label.face, PrintFace::Bold);
        QCOMPARE(label.x + layout.width(PrintFace::Bold, number, size), 36 + numberWidth);
        QCOMPARE(label.y, y + size);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const PrintText &line = texts.at(at++);
            QCOMPARE(line.text, lines[i]);
            QCOMPARE(line.face, PrintFace::Regular);
            QCOMPARE(line.x, textX);
            QCOMPARE(line.y, y + size + i * 1.13 * size);
        }
        y += lines.size() * 1.13 * size + 0.28 * size;
    };

    heading(texts.at(at++), u"ACROSS"_s);
    clue(u"1"_s, {u"Alpha"_s});
    // The expected lines come from wrap() itself, which has tests of its own; what is checked here
    // is the width it is given and where the lines go.
    const QStringList wrapped =
        layout.wrap(PrintFace::Regular, QString::fromUtf8(longClue), size, columnWidth - numberWidth - 3);
    QVERIFY(wrapped.size() > 1);
    clue(u"4"_s, wrapped);
    clue(u"5"_s, {u"Beta"_s});
    y += 0.9 * size;
    heading(texts.at(at++), u"DOWN"_s);
    clue(u"1"_s, {u"One down"_s});
    clue(u"2"_s, {u"Two down"_s});
    clue(u"3"_s, {u"Three down"_s});
    QCOMPARE(at, texts.size());
}

void TestRenderLayout::typicalPuzzleFitsOnePage_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<qreal>("smallest");
    QTest::addColumn<qreal>("largest");

    QTest::newRow("5x5 at the largest size") << 5 << 10.0 << 10.0;
    QTest::newRow("15x15 daily") << 15 << 6.0 << 10.0;
    QTest::newRow("21x21 Sunday") << 21 << 6.0 << 10.0;
}

void TestRenderLayout::typicalPuzzleFitsOnePage() {
    QFETCH(int, size);
    QFETCH(qreal, smallest);
    QFETCH(qreal, largest);

    const Printout printout(wordlark::test::sampleCrossword(size, size), u"Tuesday, March 5, 2024"_s);
    const QList<PrintPage> pages = printout.run();
    QCOMPARE(pages.size(), 1);
    const qreal clueSize = clueSizeOf(pages);
    QVERIFY2(clueSize >= smallest && clueSize <= largest, qPrintable(QString::number(clueSize)));
    // Clue sizes go in quarter points, which binary fractions hold exactly: 8.25 * 4 is 33 with no
    // remainder.
    QCOMPARE(std::fmod(clueSize * 4, 1.0), 0.0);

    // Every text stays on the page and clear of the grid.
    const PrintRect outline = outlineOf(pages.first());
    const QRectF grid(outline.x, outline.y, outline.width, outline.height);
    for (const PrintText &text : opsOf<PrintText>(pages.first())) {
        const qreal width = printout.layout.width(text.face, text.text, text.size);
        QVERIFY2(text.x >= 36 - kEpsilon && text.x + width <= 576 + kEpsilon, qPrintable(text.text));
        QVERIFY2(text.y <= 756, qPrintable(text.text));
    }
    QStringList clueLines;
    for (const PrintText &text : clueTextsOf(pages)) {
        const qreal width = printout.layout.width(text.face, text.text, text.size);
        // The box runs from the baseline up by the text size, so parts of letters below the line
        // are not covered.
        QVERIFY2(!grid.intersects(QRectF(text.x, text.y - text.size, width, text.size)),
                 qPrintable(text.text));
        if (text.face == PrintFace::Regular)
            clueLines.append(text.text);
    }
    // All clues, across then down, in order and whole.
    const Numbering numbering = printout.puzzle.number();
    QStringList clues;
    for (const auto &[number, clue] : numbering.across)
        clues.append(clueText(clue));
    for (const auto &[number, clue] : numbering.down)
        clues.append(clueText(clue));
    // Joining with spaces undoes the wrapping, so every clue must match word for word.
    QCOMPARE(clueLines.join(u' '), clues.join(u' '));
}

void TestRenderLayout::oversizedClueListOverflows() {
    PuzBuilder builder = wordlark::test::sampleCrossword(15, 15);
    for (QByteArray &clue : builder.clues)
        clue = QByteArray("A very long clue about larks and their songs. ").repeated(9).trimmed();
    const Printout printout(builder);
    const QList<PrintPage> pages = printout.run();
    QVERIFY(pages.size() > 1);
    // Six points is as small as clues get here; after that the layout goes on to another page.
    QCOMPARE(clueSizeOf(pages), 6.0);

    // Further pages hold four columns of 128.25 points, 137.25 apart.
    for (qsizetype p = 1; p < pages.size(); ++p) {
        QVERIFY(!pages[p].isEmpty());
        for (const PrintText &text : opsOf<PrintText>(pages[p])) {
            const qreal width = printout.layout.width(text.face, text.text, text.size);
            // Four columns of 128.25 with three gaps of 9 fill the 540 points. Dividing by the
            // step of 137.25 gives the column: x = 180 gives 144 / 137.25, so column 1, starting
            // at 173.25.
            const int column = int((text.x - 36) / 137.25);
            QVERIFY(column >= 0 && column < 4);
            const qreal columnLeft = 36 + column * 137.25;
            QVERIFY2(text.x + width <= columnLeft + 128.25 + kEpsilon, qPrintable(text.text));
            QVERIFY(text.y > 36 && text.y <= 756);
            QVERIFY(text.size == 6 || text.size == 7.5);
        }
        QVERIFY(opsOf<PrintRect>(pages[p]).isEmpty());
    }

    // Each clue's number appears once, and every clue word arrives.
    const Numbering numbering = printout.puzzle.number();
    int numbers = 0;
    QStringList clueLines;
    for (const PrintText &text : clueTextsOf(pages)) {
        // Leaves out the headings, so that bold texts can be counted as clue numbers.
        if (text.size != 6)
            continue;
        if (text.face == PrintFace::Bold)
            ++numbers;
        else
            clueLines.append(text.text);
    }
    QCOMPARE(numbers, int(numbering.across.size() + numbering.down.size()));
    QStringList clues;
    for (const auto &[number, clue] : numbering.across)
        clues.append(clue);
    for (const auto &[number, clue] : numbering.down)
        clues.append(clue);
    QCOMPARE(clueLines.join(u' '), clues.join(u' '));
}

void TestRenderLayout::clueTooTallForAnyColumnFails() {
    // A grid three squares wide leaves columns about one point wide below
    // it; a long clue wrapped there is a letter per line, taller than any page.
    PuzBuilder builder = openGrid(3, 40);
    // The clues are filled in first, since the loop only replaces those already in the list.
    builder.withGeneratedClues();
    for (QByteArray &clue : builder.clues)
        clue = QByteArray("Larks sing at dawn over the fields. ").repeated(13).trimmed();
    const Printout printout(builder);
    try {
        printout.run();
        QFAIL("the layout should have failed");
    } catch (const Error &error) {
        // The message is compared as well, so that an Error from some other cause does not pass.
        QCOMPARE(error.message(), u"a clue is too long to fit on a page"_s);
    }
}

WORDLARK_TEST(TestRenderLayout)
#include "tst_render_layout.moc"
