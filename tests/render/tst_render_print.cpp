/*
 * Drives the print service without a printer or a user: a callback takes the place of the print
 * dialog and sends the output to a PDF file in a temporary folder. One source PDF and small grey
 * pictures of its pages are made once, before the tests, and then only read. A printed page is
 * identified by finding the source picture it differs from least, which shows page choice, order
 * and copies without comparing exact pixels. The preview test instead lets the real dialog open
 * and closes it from a timer.
 */
#include "base/errors.h"
#include "base/run_task.h"
#include "puzzle/puz_file.h"
#include "render/puz_renderer.h"
#include "render/ui/print_service.h"
#include "testsupport/sample_crossword.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QApplication>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>
#include <QTimer>

#include <poppler-qt6.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace wordlark;

namespace {

// Three pages: the first with the grid, two more of clues.
QByteArray threePagePdf() {
    wordlark::test::PuzBuilder builder = wordlark::test::sampleCrossword(15, 15, 3);
    for (QByteArray &clue : builder.clues)
        clue = QByteArray("A very long clue about larks and their songs at dawn. ").repeated(9).trimmed();
    return PuzRenderer::render(PuzFile::parse(builder.build()), u"Tuesday, March 5, 2024"_s);
}

// Stands in for the print dialog: the "printer" writes a PDF file.
struct PdfFilePrinter {
    // Tests fill these fields by position, so their order matters. The last two are written by the
    // callback for the test to read afterwards.
    QString path;
    // Pages count from 1; 0 means that no range is set on the printer, and toPage is then ignored.
    int fromPage = 0;
    int toPage = 0;
    int copies = 1;
    bool collate = true;
    bool accept = true;
    int offeredPages = 0;
    QString documentName;

    PrintService::ChoosePrinter chooser() {
        // Captures this object by pointer, so it must outlive the print call that uses the
        // callback.
        return [this](QPrinter &printer, int pages, QWidget *) {
            offeredPages = pages;
            // Read here to show that the service has named the document before the user gets to
            // choose.
            documentName = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            printer.setResolution(100);
            printer.setPageSize(QPageSize(QPageSize::Letter));
            // Letter paper without margins keeps the output the same size as the source pages,
            // which the picture comparison needs.
            printer.setPageMargins(QMarginsF());
            if (fromPage > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(fromPage, toPage);
            }
            printer.setCopyCount(copies);
            printer.setCollateCopies(collate);
            // False stands for a cancelled dialog, given after the printer is fully set up, so a
            // service that ignored the answer would leave a file behind.
            return accept;
        };
    }
};

// Each page as a small grey picture, to tell the pages apart.
QList<QImage> thumbnails(Poppler::Document &document) {
    document.setRenderHint(Poppler::Document::Antialiasing);
    document.setRenderHint(Poppler::Document::TextAntialiasing);
    QList<QImage> pictures;
    for (int i = 0; i < document.numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page(document.page(i));
        const QImage image = page->renderToImage(50, 50);
        // At 50 dpi a Letter page is 425 × 550 pixels, reduced here to 85 × 110. The smoothing
        // averages out small shifts in how text is drawn. Grey with 8 bits gives one byte per
        // pixel, as difference() expects.
        pictures.append(image.scaled(image.size() / 5, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_Grayscale8));
    }
    return pictures;
}

// Mean difference of two pictures of one size, from 0 to 255.
double difference(const QImage &a, const QImage &b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Rows are fetched one at a time because QImage pads them to a multiple of four bytes: 85
        // pixels take 88 bytes.
        const uchar *lineA = a.constScanLine(y);
        const uchar *lineB = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            sum += qAbs(int(lineA[x]) - int(lineB[x]));
    }
    return sum / (a.width() * a.height());
}

} // namespace

class TestRenderPrint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void printsChosenPages_data();
    void printsChosenPages();
    void cancelPrintsNothing();
    void failuresComeBackAsText_data();
    void failuresComeBackAsText();
    void previewShowsEveryPage();

private:
    QByteArray m_pdf;
    QList<QImage> m_pages;
};

// Qt Test runs this before the other slots and their data functions, so the rows below can already
// use m_pdf.
void TestRenderPrint::initTestCase() {
    m_pdf = threePagePdf();
    const auto document = Poppler::Document::loadFromData(m_pdf);
    QVERIFY(document);
    m_pages = thumbnails(*document);
    // The page ranges and expected lists of the tests assume exactly three pages.
    QCOMPARE(m_pages.size(), 3);
}

void TestRenderPrint::printsChosenPages_data() {
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<int>("toPage");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    // These indexes count from 0 while the range counts from 1, so pages 2 to 3 become 1 and 2.
    QTest::addColumn<QList<int>>("printed"); // source page of each printed page

    QTest::newRow("every page") << 0 << 0 << 1 << true << QList<int>{0, 1, 2};
    QTest::newRow("a range") << 2 << 3 << 1 << true << QList<int>{1, 2};
    // A range that starts inside the document is cut at its end: 3 to 9 prints page 3 alone.
    QTest::newRow("range past the end") << 3 << 9 << 1 << true << QList<int>{2};
    QTest::newRow("two collated copies") << 1 << 2 << 2 << true << QList<int>{0, 1, 0, 1};
    QTest::newRow("two copies, not collated") << 1 << 2 << 2 << false << QList<int>{0, 0, 1, 1};
}

void TestRenderPrint::printsChosenPages() {
    QFETCH(int, fromPage);
    QFETCH(int, toPage);
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(QList<int>, printed);

    wordlark::test::TempFolder folder;
    PdfFilePrinter printer{folder.filePath(u"out.pdf"_s), fromPage, toPage, copies, collate};
    QVERIFY(runTask(PrintService(printer.chooser()).print(m_pdf, u"Larks at Dawn"_s)));
    QCOMPARE(printer.offeredPages, 3);
    QCOMPARE(printer.documentName, u"Larks at Dawn"_s);

    const auto output = Poppler::Document::load(printer.path);
    QVERIFY(output);
    QCOMPARE(output->info(u"Title"_s), u"Larks at Dawn"_s);
    QCOMPARE(output->numPages(), int(printed.size()));
    // Each printed page looks like its source page and like no other.
    const QList<QImage> &sources = m_pages;
    const QList<QImage> outputs = thumbnails(*output);
    for (qsizetype i = 0; i < printed.size(); ++i) {
        // Checked first because difference() walks both pictures with the size of one.
        QCOMPARE(outputs[i].size(), sources[0].size());
        QList<double> differences;
        for (const QImage &picture : sources)
            differences.append(difference(outputs[i], picture));
        const auto closest = std::min_element(differences.begin(), differences.end()) - differences.begin();
        QCOMPARE(closest, qsizetype(printed[i]));
        // Being the closest isn't enough, since a blank or damaged page also has a closest source;
        // the mean difference must stay below 8 of 255.
        QVERIFY2(differences[closest] < 8, qPrintable(QString::number(differences[closest])));
    }
}

void TestRenderPrint::cancelPrintsNothing() {
    wordlark::test::TempFolder folder;
    PdfFilePrinter printer{folder.filePath(u"out.pdf"_s)};
    printer.accept = false;
    // Cancelling is reported as a false result, not as an error.
    QVERIFY(!runTask(PrintService(printer.chooser()).print(m_pdf, u"Larks"_s)));
    QVERIFY(!folder.exists(u"out.pdf"_s));
}

void TestRenderPrint::failuresComeBackAsText_data() {
    QTest::addColumn<QByteArray>("pdf");
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<QString>("message");

    QTest::newRow("not a PDF") << QByteArray("ACROSS&DOWN, not a PDF") << 0 << u"the PDF could not be read"_s;
    QTest::newRow("no bytes") << QByteArray() << 0 << u"the PDF could not be read"_s;
    // The range becomes 5 to 6, wholly beyond the three pages, so nothing is left to print and an
    // error is expected, unlike a range that only ends too late.
    QTest::newRow("range beyond the pages") << m_pdf << 5 << u"the chosen pages are not in the PDF"_s;
}

void TestRenderPrint::failuresComeBackAsText() {
    QFETCH(QByteArray, pdf);
    QFETCH(int, fromPage);
    QFETCH(QString, message);

    wordlark::test::TempFolder folder;
    PdfFilePrinter printer{folder.filePath(u"out.pdf"_s), fromPage, fromPage + 1};
    try {
        runTask(PrintService(printer.chooser()).print(pdf, u"Larks"_s));
        // Reached only if no error was thrown, so a silent success fails the test.
        QFAIL("printing should have failed");
    } catch (const Error &error) {
        QCOMPARE(error.message(), message);
    }
}

void TestRenderPrint::previewShowsEveryPage() {
    // Stays -1 if the timer finds no preview, which the final comparison then reports.
    int shownPages = -1;
    // Has to be queued before preview(), which blocks while its dialog is open; the timer then
    // fires inside the dialog's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto *preview = dialog->findChild<QPrintPreviewWidget *>())
            shownPages = preview->pageCount();
        // Closes the dialog so that preview() can return, with false because nothing was printed.
        dialog->reject();
    });
    QVERIFY(!PrintService().preview(m_pdf, u"Larks"_s));
    QCOMPARE(shownPages, 3);
}

WORDLARK_TEST(TestRenderPrint)
#include "tst_render_print.moc"
