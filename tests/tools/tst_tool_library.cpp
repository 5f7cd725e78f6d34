/*
 * Checks the tool's "import" and "scan" commands against folders made for each test. Import copies
 * puzzles from picked files into a library folder and prints a summary; scan then prints one JSON
 * array describing that folder, so the second run shows what the first left on disk. An encrypted
 * archive covers the passphrase option. The order of the runs matters, since they share one
 * library.
 */
#include "base/json.h"
#include "testsupport/puz_builder.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"
#include "tool_run.h"

#include <QTest>

using namespace wordlark;

using test::dump;
using test::runTool;
using test::ToolRun;

namespace {

QByteArray puz(const QByteArray &title, const QByteArray &solution) {
    test::PuzBuilder builder;
    builder.title = title;
    builder.solution = solution;
    builder.copyright = "\xa9 March 5, 2024";
    return builder.withGeneratedClues().build();
}

} // namespace

class ToolLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void scansAndImports() {
        test::TempFolder library;
        test::TempFolder picked;
        library.write("2024-01-02 - Old.puz", puz("", "ABCD"));
        library.write("print.pdf", "%PDF");
        // "again.puz" has the same content as the puzzle already in the library, so it counts as a
        // duplicate despite its different name.
        const QStringList files{picked.write("new.puz", puz("New", "WXYZ")),
                                picked.write("again.puz", puz("", "ABCD")), picked.write("notes.txt", "x")};

        ToolRun run = runTool({"import", library.path(), files.at(0), files.at(1), files.at(2)});
        // Duplicates and skipped files do not make an import fail.
        QCOMPARE(run.status, 0);
        QCOMPARE(
            run.lines,
            (QStringList{QStringLiteral("Added 1 puzzle \u00b7 1 already in your library \u00b7 1 skipped."),
                         "notes.txt: not a .puz, .ipuz, .pdf or .zip file"}));

        run = runTool({"scan", library.path()});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.lines.size(), 1);
        const Json entries = Json::parse(run.lines.first().toStdString());
        // Old, the PDF and the imported puzzle. The later date is expected first and the undated
        // PDF last.
        QCOMPARE(entries.size(), size_t(3));
        std::vector<std::string> keys;
        for (const auto &[key, value] : entries[0].items())
            keys.push_back(key);
        QCOMPARE(keys, (std::vector<std::string>{"stem", "title", "author", "notes", "copyright", "size",
                                                 "date", "puzPath", "pdfPath", "officialPdfPath", "key"}));
        QCOMPARE(dump(entries[0]["stem"]), dump(Json("new")));
        QCOMPARE(dump(entries[0]["date"]), dump(Json("2024-03-05")));
        QCOMPARE(dump(entries[0]["puzPath"]), dump(Json(toStd(library.filePath("Added/new.puz")))));
        QCOMPARE(dump(entries[1]["title"]), dump(Json("Old")));
        QCOMPARE(dump(entries[1]["date"]), dump(Json("2024-01-02")));
        QVERIFY(entries[1]["key"].is_string());
        QCOMPARE(dump(entries[2]["stem"]), dump(Json("print")));
        // A PDF without a puzzle has no date or key, given as null, while its size is an empty
        // string.
        QCOMPARE(dump(entries[2]["date"]), dump(Json(nullptr)));
        QCOMPARE(dump(entries[2]["key"]), dump(Json(nullptr)));
        QCOMPARE(dump(entries[2]["size"]), dump(Json("")));
    }

    void asksForPassphrase() {
        test::TempFolder library;
        const QString archive = QStringLiteral(WORDLARK_LIBRARY_DATA "/aes256.zip");
        // Both failed tries use the same library as the last one. That one still reports a puzzle
        // added, not one already there, so the failures left no copy behind.
        QCOMPARE(runTool({"import", library.path(), archive}).status, 1);
        QCOMPARE(runTool({"import", library.path(), archive, "--passphrase", "nope"}).status, 1);
        const ToolRun run = runTool({"import", library.path(), archive, "--passphrase", "crossword"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.lines, QStringList{"Added 1 puzzle."});
    }
};

WORDLARK_TEST(ToolLibraryTest)
#include "tst_tool_library.moc"
