/*
 * Turns generated puzzles into PDF bytes and reads them back through Poppler, so the checks rest
 * on a separate PDF reader and not on the renderer's own view of its output. Expected text
 * positions and page counts come from running the layout on the same puzzle, fonts and date; grid
 * positions are worked out by hand in points. The last test writes a file and passes it to
 * command-line tools. Each test builds its own puzzle and the only shared state is a constant
 * date, so the tests can run in any order.
 */
#include "puzzle/puz_file.h"
#include "render/print_layout.h"
#include "render/puz_renderer.h"
#include "testsupport/puz_builder.h"
#include "testsupport/sample_crossword.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <poppler-qt6.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace wordlark;
using wordlark::test::PuzBuilder;

namespace {

const QString kDate = u"Tuesday, March 5, 2024"_s;

// Returns null when Poppler can't load the bytes, so callers check the result before using it. The
// hints matter only for pages turned into images.
std::unique_ptr<Poppler::Document> open(const QByteArray &pdf) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (document) {
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
    }
    return document;
}

// Nine repeats make each clue 413 characters after trimming, which pushes the clues past the first
// page. The page tests search for a phrase from this text, so the two must change together.
PuzBuilder overflowing() {
    PuzBuilder builder = wordlark::test::sampleCrossword(15, 15, 7);
    for (QByteArray &clue : builder.clues)
        clue = QByteArray("A very long clue about larks and their songs. ").repeated(9).trimmed();
    return builder;
}

// The two thresholds leave a gap: a grey from 64 to 192 is neither dark nor light, so a
// half-covered edge pixel fails whichever check is made.
bool isDark(QRgb pixel) {
    return qGray(pixel) < 64;
}
bool isLight(QRgb pixel) {
    return qGray(pixel) > 192;
}

} // namespace

class TestRenderPdf : public QObject {
    Q_OBJECT

private slots:
    void documentIsValid();
    void textLandsWhereLaidOut();
    void gridSquaresArePainted();
    void everyPageRenders();
    void externalToolsAccept();
};

void TestRenderPdf::documentIsValid() {
    PuzBuilder builder = wordlark::test::sampleCrossword(15, 15);
    // The ampersand and angle brackets test escaping: the info dictionary must return them plain,
    // while the XML metadata must hold them as entities.
    builder.title = "Larks & <Owls>";
    builder.author = "Ada Setter";
    const QByteArray pdf = PuzRenderer::render(PuzFile::parse(builder.build()), kDate);
    const auto document = open(pdf);
    QVERIFY(document);
    QCOMPARE(document->numPages(), 1);
    const std::unique_ptr<Poppler::Page> page(document->page(0));
    QCOMPARE(page->pageSizeF(), QSizeF(612, 792));

    QCOMPARE(document->info(u"Title"_s), u"Larks & <Owls>"_s);
    const QString metadata = document->metadata();
    QVERIFY2(metadata.contains(u"<rdf:li>Ada Setter</rdf:li>"_s), qPrintable(metadata));
    QVERIFY(metadata.contains(u"Larks &amp; &lt;Owls&gt;"_s));

    QStringList fonts;
    for (const Poppler::FontInfo &font : document->fonts()) {
        QVERIFY2(font.isEmbedded(), qPrintable(font.name()));
        // An embedded subset carries a tag and a plus sign before its font name; taking the last
        // section drops the tag and leaves an untagged name as it is.
        fonts.append(font.name().section(u'+', -1));
    }
    // Sorted so that the comparison doesn't depend on the order in which Poppler lists the fonts.
    fonts.sort();
    QCOMPARE(fonts, (QStringList{u"RobotoCondensed-Bold"_s, u"RobotoCondensed-Regular"_s}));

    // A null rectangle asks for the text of the whole page.
    const QString text = page->text(QRectF());
    for (const QString &expected : {u"Larks & <Owls>"_s, kDate, u"By Ada Setter"_s, u"ACROSS"_s, u"DOWN"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected));
}

void TestRenderPdf::textLandsWhereLaidOut() {
    const PuzFile puzzle = PuzFile::parse(wordlark::test::sampleCrossword(15, 15).build());
    const PrintFonts fonts = PrintFonts::load();
    // Must get the same puzzle, fonts and date as the render below, or the positions no longer
    // describe the PDF.
    const QList<PrintPage> pages = PrintLayout(puzzle, fonts, kDate).run();
    const auto document = open(PuzRenderer::render(puzzle, kDate));
    QVERIFY(document);
    const std::unique_ptr<Poppler::Page> page(document->page(0));
    std::vector<std::unique_ptr<Poppler::TextBox>> words = page->textList();

    // Every single-word text of the layout is found in the PDF where it was
    // placed: same start, baseline inside the word's box.
    int checked = 0;
    for (const PrintDraw &draw : pages.first()) {
        const PrintText *text = std::get_if<PrintText>(&draw);
        // Poppler returns one box per word, so a text with spaces would match no single box.
        if (!text || text->text.contains(u' '))
            continue;
        const auto found = std::find_if(words.begin(), words.end(), [&](const auto &word) {
            const QRectF box = word->boundingBox();
            // A word may occur several times on the page, so text and place must match together.
            // The left edge may differ by 0.6 points; y grows downwards and is the baseline.
            return word->text() == text->text && qAbs(box.left() - text->x) < 0.6 && box.top() < text->y &&
                   box.bottom() > text->y - 1;
        });
        QVERIFY2(found != words.end(),
                 qPrintable(u"%1 at %2, %3"_s.arg(text->text).arg(text->x).arg(text->y)));
        ++checked;
    }
    // Without this, a layout with few or no single-word texts would pass while checking almost
    // nothing.
    QVERIFY(checked > 100);

    // The date ends at the right margin.
    const auto year =
        std::find_if(words.begin(), words.end(), [](const auto &word) { return word->text() == u"2024"_s; });
    QVERIFY(year != words.end());
    // The page is 612 points wide, so 576 leaves a right margin of 36.
    QVERIFY(qAbs((*year)->boundingBox().right() - 576) < 0.6);
}

void TestRenderPdf::gridSquaresArePainted() {
    PuzBuilder builder;
    builder.width = 3;
    builder.height = 3;
    // Squares run row by row, giving AB., CDE and FG. with a dot for black. The black squares are
    // therefore the last ones of rows 0 and 2.
    builder.solution = "AB.CDEFG.";
    const QByteArray pdf = PuzRenderer::render(PuzFile::parse(builder.build()), std::nullopt);
    const auto document = open(pdf);
    QVERIFY(document);
    const std::unique_ptr<Poppler::Page> page(document->page(0));
    // Two points per pixel: coordinates in points are pixel × 2.
    const QImage image = page->renderToImage(144, 144);
    QCOMPARE(image.size(), QSize(1224, 1584));

    // A 3 × 3 grid of 24-point squares, right-aligned, below the title and
    // the byline.
    const qreal left = 576 - 72;
    // The sum is 84.24 points from the top of the page. Any change to the title or byline spacing
    // in the layout moves the grid and needs the same change here.
    const qreal top = 36 + 0.92 * 22 + 4 + 12 + 12;
    const auto centre = [&](int row, int column) {
        // Samples two points below the middle of the square. For row 0, column 2 that is (564,
        // 98.24) in points, so pixel (1128, 196).
        return image.pixel(int(2 * (left + column * 24 + 12)), int(2 * (top + row * 24 + 14)));
    };
    QVERIFY(isDark(centre(0, 2)));
    QVERIFY(isDark(centre(2, 2)));
    QVERIFY(isLight(centre(1, 1)));
    QVERIFY(isLight(centre(2, 0)));
    // The outline and the thin cell borders.
    QVERIFY(isDark(image.pixel(int(2 * left), int(2 * (top + 30)))));
    // The line between the first two columns, at x = 528 points; 40 points down falls inside the
    // second row, away from the horizontal lines.
    QVERIFY(isDark(image.pixel(int(2 * (left + 24)), int(2 * (top + 40)))));
    // Outside the grid, to its right, the page is blank.
    QVERIFY(isLight(image.pixel(int(2 * 590), int(2 * (top + 30)))));
}

void TestRenderPdf::everyPageRenders() {
    const PuzFile puzzle = PuzFile::parse(overflowing().build());
    const PrintFonts fonts = PrintFonts::load();
    const qsizetype laidOut = PrintLayout(puzzle, fonts, std::nullopt).run().size();
    // Makes sure the long clues really spill over; with one page the loop below would prove
    // little.
    QVERIFY(laidOut > 1);
    const auto document = open(PuzRenderer::render(puzzle, std::nullopt));
    QVERIFY(document);
    QCOMPARE(document->numPages(), int(laidOut));
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page(document->page(i));
        QCOMPARE(page->pageSizeF(), QSizeF(612, 792));
        QVERIFY(page->text(QRectF()).contains(u"larks and their songs"_s));
        QVERIFY(!page->renderToImage(36, 36).isNull());
    }
}

void TestRenderPdf::externalToolsAccept() {
    const QString pdffonts = QStandardPaths::findExecutable(u"pdffonts"_s);
    const QString pdftoppm = QStandardPaths::findExecutable(u"pdftoppm"_s);
    if (pdffonts.isEmpty() || pdftoppm.isEmpty())
        QSKIP("pdffonts and pdftoppm (poppler-utils) are not installed");

    wordlark::test::TempFolder folder;
    const QString path =
        folder.write(u"printout.pdf"_s, PuzRenderer::render(PuzFile::parse(overflowing().build()), kDate));

    QProcess fontsProcess;
    fontsProcess.start(pdffonts, {path});
    // False if the tool fails to start or is still running after 20 seconds.
    QVERIFY(fontsProcess.waitForFinished(20000));
    QCOMPARE(fontsProcess.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(fontsProcess.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4); // two heading lines, then one line per font
    for (const QString &line : lines.mid(2)) {
        const QStringList fields = line.simplified().split(u' ');
        QVERIFY2(fields.first().endsWith(u"RobotoCondensed-Regular"_s) ||
                     fields.first().endsWith(u"RobotoCondensed-Bold"_s),
                 qPrintable(line));
        // Counted from the end because a font type may itself contain spaces. The last five fields
        // are emb, sub, uni and the two numbers of the object ID.
        QCOMPARE(fields.at(fields.size() - 5), u"yes"_s); // emb
    }

    QProcess render;
    render.start(pdftoppm, {u"-r"_s, u"20"_s, u"-png"_s, path, folder.filePath(u"page"_s)});
    QVERIFY(render.waitForFinished(20000));
    QCOMPARE(render.exitCode(), 0);
    // The tool can print warnings and still exit with 0, so its error output is checked too.
    QVERIFY2(render.readAllStandardError().isEmpty(), "pdftoppm reported problems");
    const QStringList pngs = QDir(folder.path()).entryList({u"page*.png"_s});
    const auto document = Poppler::Document::load(path);
    // The tool writes one picture per page, so the file count must equal the page count Poppler
    // reads from the same file.
    QCOMPARE(pngs.size(), document->numPages());
    QVERIFY(pngs.size() > 1);
    for (const QString &png : pngs)
        QVERIFY(!QImage(folder.filePath(png)).isNull());
}

WORDLARK_TEST(TestRenderPdf)
#include "tst_render_pdf.moc"
