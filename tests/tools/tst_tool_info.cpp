/*
 * Runs the tool's "info" command on small puzzles and checks the JSON it prints, one value per
 * line and file. runInfo starts the tool and parses its lines, so the tests work on values and an
 * exit status instead of raw text. Good files, unreadable files and a call without files are told
 * apart by status 0, 1 and 2.
 */
#include "base/json.h"
#include "testsupport/puz_builder.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"
#include "tool_run.h"

#include <QTest>

using namespace wordlark;

namespace {

using test::dump;
using test::runTool;

// The tool's output, a JSON value per line.
struct InfoRun {
    int status;
    QList<Json> lines;
};

InfoRun runInfo(const QStringList &arguments) {
    const test::ToolRun run = runTool(arguments);
    InfoRun info{run.status, {}};
    // Parsing throws on a line that is not JSON, so stray output cannot pass unnoticed.
    for (const QString &line : run.lines)
        info.lines.append(Json::parse(line.toStdString()));
    return info;
}

} // namespace

class ToolInfoTest : public QObject {
    Q_OBJECT

private slots:
    void describesPuzzles() {
        test::TempFolder folder;
        test::PuzBuilder b;
        b.width = 3;
        b.height = 2;
        b.solution = "CAT.OX";
        b.title = "Pets";
        b.notes = "Have fun";
        b.clues = {"Feline", "Two down", "Three down", "Yoke animal"};
        // One byte per cell, and only the first is set, which gives the single true in "circles"
        // below. The length is spelled out because the zero bytes would otherwise end the string
        // early.
        b.addSection("GEXT", QByteArray("\x80\0\0\0\0\0", 6));
        const QString path = folder.write("pets.puz", b.build());

        const InfoRun run = runInfo({"info", path});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.lines.size(), 1);
        const Json &info = run.lines[0];
        // Collected in iteration order, so the comparison covers the order of the keys as well as
        // their names.
        std::vector<std::string> keys;
        for (const auto &[key, value] : info.items())
            keys.push_back(key);
        QCOMPARE(keys, (std::vector<std::string>{"key", "title", "author", "copyright", "notes", "width",
                                                 "height", "clues", "numbering", "answers", "circles"}));
        QCOMPARE(dump(info["title"]), "\"Pets\"");
        QCOMPARE(info["width"].get<int>(), 3);
        QCOMPARE(dump(info["numbering"]),
                 R"({"across":{"1":"Feline","4":"Yoke animal"},"down":{"2":"Two down","3":"Three down"}})");
        // The black square keeps its place as an empty string, so index = row * width + column: O
        // is at 1 * 3 + 1 = 4.
        QCOMPARE(dump(info["answers"]), R"(["C","A","T","","O","X"])");
        QCOMPARE(dump(info["circles"]), R"([true,false,false,false,false,false])");
        QCOMPARE(info["key"].get<std::string>().size(), size_t(16));
    }

    void reportsUnreadableFilesAndFails() {
        test::TempFolder folder;
        const QString good = folder.write("good.puz", test::PuzBuilder{}.build());
        const QString bad = folder.write("bad.puz", "not a crossword at all, just some text here......");
        // The good file comes first and the missing one last: a failure gives its own line and
        // does not stop the rest, yet one failure is enough for status 1.
        const InfoRun run = runInfo({"info", good, bad, folder.filePath("missing.puz")});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.lines.size(), 3);
        QCOMPARE(dump(run.lines[0]["key"]), "\"1d126df00b13fb6c\"");
        QCOMPARE(dump(run.lines[1]),
                 dump({{"file", bad.toStdString()}, {"error", "Not an Across Lite .puz file"}}));
        QVERIFY(run.lines[2].contains("error"));
    }

    void usageWithoutFiles() { QCOMPARE(runTool({"info"}).status, 2); }
};

WORDLARK_TEST(ToolInfoTest)
#include "tst_tool_info.moc"
