/*
 * Has the tool turn puzzle files into PDF printouts and reads the results back with Poppler. The
 * data functions hold command lines with placeholder words, because the temporary folder does not
 * exist until a row runs; the tests put real paths in, start the tool without a platform setting,
 * and check the status and what was written. Refused input must give a message and no PDF.
 */
#include "testsupport/puz_builder.h"
#include "testsupport/sample_crossword.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"
#include "tool_run.h"

#include <QTest>

#include <poppler-qt6.h>

#include <memory>

using namespace wordlark;

namespace {

// Without QT_QPA_PLATFORM: the tool must draw offscreen by itself, without being told.
test::ToolRun runWithoutPlatformSetting(const QStringList &arguments) {
    // This is a copy, so removing the variable affects the child process and not the test program
    // itself.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    return test::runTool(arguments, environment);
}

} // namespace

class ToolPdfTest : public QObject {
    Q_OBJECT

private slots:
    void writesThePrintout_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("dated");

        QTest::newRow("with a date") << QStringList{"pdf", "IN", "OUT", "--date", "Tuesday, March 5, 2024"}
                                     << true;
        // The option may stand before the file names; its value must not be taken for one of them.
        QTest::newRow("date first") << QStringList{"pdf", "--date", "Tuesday, March 5, 2024", "IN", "OUT"}
                                    << true;
        QTest::newRow("without a date") << QStringList{"pdf", "IN", "OUT"} << false;
    }

    void writesThePrintout() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, dated);

        test::TempFolder folder;
        test::PuzBuilder builder = test::sampleCrossword(15, 15);
        builder.title = "Larks at Dawn";
        const QString out = folder.filePath("printouts/larks.pdf");
        // The match is case-sensitive, so the command word "pdf" and the date label stay as they
        // are.
        arguments.replaceInStrings("IN", folder.write("larks.puz", builder.build()));
        arguments.replaceInStrings("OUT", out);
        const test::ToolRun run = runWithoutPlatformSetting(arguments);
        QCOMPARE(run.status, 0);
        const QString printed = run.lines.join(u'\n');
        QVERIFY2(printed.contains(out), qPrintable(printed));

        const auto document = Poppler::Document::load(out);
        // Loading gives null for a file that is not a readable PDF; checking here keeps the next
        // lines from using it.
        QVERIFY(document);
        QCOMPARE(document->numPages(), 1);
        QCOMPARE(document->info("Title"), QString("Larks at Dawn"));
        // Declared after the document, so it is destroyed before the document it came from.
        const std::unique_ptr<Poppler::Page> page(document->page(0));
        // An empty rectangle asks for the text of the whole page.
        const QString text = page->text(QRectF());
        QVERIFY(text.contains("Larks at Dawn"));
        // Works both ways: the label must be there when it was given and absent when it was not.
        QCOMPARE(text.contains("Tuesday, March 5, 2024"), dated);
    }

    // Status 2 marks a command line that is incomplete, 1 a puzzle that could not be printed. The
    // message is only a part of what the tool writes to its error output.
    void refusesBadInput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        QTest::newRow("no files") << QStringList{"pdf"} << 2 << "Usage:";
        QTest::newRow("one file") << QStringList{"pdf", "IN"} << 2 << "Usage:";
        QTest::newRow("date without label")
            << QStringList{"pdf", "IN", "OUT", "--date"} << 2 << "--date needs";
        QTest::newRow("not a puzzle")
            << QStringList{"pdf", "BAD", "OUT"} << 1 << "Not an Across Lite .puz file";
        QTest::newRow("missing puzzle") << QStringList{"pdf", "MISSING", "OUT"} << 1 << "Could not make";
    }

    void refusesBadInput() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);

        test::TempFolder folder;
        // A valid puzzle for the usage rows, so that they can fail only because of their
        // arguments.
        folder.write("good.puz", test::PuzBuilder{}.build());
        folder.write("bad.puz", "not a crossword at all, just some text here......");
        arguments.replaceInStrings("IN", folder.filePath("good.puz"));
        arguments.replaceInStrings("BAD", folder.filePath("bad.puz"));
        arguments.replaceInStrings("MISSING", folder.filePath("missing.puz"));
        arguments.replaceInStrings("OUT", folder.filePath("out.pdf"));
        const test::ToolRun run = runWithoutPlatformSetting(arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        // The output path was free at the start, so a file here would mean the tool wrote
        // something despite the error.
        QVERIFY(!folder.exists("out.pdf"));
    }
};

WORDLARK_TEST(ToolPdfTest)
#include "tst_tool_pdf.moc"
