#include "testsupport/puz_builder.h"
#include "testsupport/sample_crossword.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QProcess>
#include <QTest>

#include <poppler-qt6.h>

#include <memory>

using namespace wordlark;

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run runTool(const QStringList &arguments) {
    QProcess tool;
    // The tool must draw offscreen by itself, without being told.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(WORDLARK_TOOL_PATH), arguments);
    if (!tool.waitForFinished(30000))
        return {};
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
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
        arguments.replaceInStrings("IN", folder.write("larks.puz", builder.build()));
        arguments.replaceInStrings("OUT", out);
        const Run run = runTool(arguments);
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(out), qPrintable(run.out));

        const auto document = Poppler::Document::load(out);
        QVERIFY(document);
        QCOMPARE(document->numPages(), 1);
        QCOMPARE(document->info("Title"), QString("Larks at Dawn"));
        const std::unique_ptr<Poppler::Page> page(document->page(0));
        const QString text = page->text(QRectF());
        QVERIFY(text.contains("Larks at Dawn"));
        QCOMPARE(text.contains("Tuesday, March 5, 2024"), dated);
    }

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
        folder.write("good.puz", test::PuzBuilder{}.build());
        folder.write("bad.puz", "not a crossword at all, just some text here......");
        arguments.replaceInStrings("IN", folder.filePath("good.puz"));
        arguments.replaceInStrings("BAD", folder.filePath("bad.puz"));
        arguments.replaceInStrings("MISSING", folder.filePath("missing.puz"));
        arguments.replaceInStrings("OUT", folder.filePath("out.pdf"));
        const Run run = runTool(arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!folder.exists("out.pdf"));
    }
};

WORDLARK_TEST(ToolPdfTest)
#include "tst_tool_pdf.moc"
