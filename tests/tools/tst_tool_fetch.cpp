/*
 * Runs the built tool as a separate process against a loopback site and judges it by exit status,
 * printed lines, library files and saved state. Each fetch test prepares an app folder, passed
 * through environment variables, and a library folder, then lets the tool work on both. The server
 * lives in the test process, so the event loop has to keep turning while the tool runs. Built-in
 * sources are switched off in the state file beforehand.
 */
#include "base/json.h"
#include "sources/sources_state.h"
#include "testsupport/loopback_http_server.h"
#include "testsupport/puz_builder.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"
#include "tool_run.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace wordlark;
using test::HttpResponse;

namespace {

// The title makes the files differ: the same title gives the same bytes, which the duplicate case
// below depends on.
QByteArray puz(const QByteArray &title) {
    test::PuzBuilder builder;
    builder.title = title;
    return builder.withGeneratedClues().build();
}

QByteArray json(const Json &value) {
    return QByteArray::fromStdString(value.dump());
}

} // namespace

// wordlark-tool fetch against a web site on loopback: the catalog, one feed
// and one source that answers with an error.
class ToolFetchTest : public QObject {
    Q_OBJECT

private:
    // Points the tool's home and settings into m_app, so a run neither reads nor changes the
    // user's own files.
    test::ToolRun runFetch(const QStringList &arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WORDLARK_HOME"), m_app.path());
        environment.insert(QStringLiteral("WORDLARK_SETTINGS"),
                           m_app.filePath(QStringLiteral("settings.json")));
        return test::runTool(arguments, environment);
    }

    // One test object serves all test functions, so this folder and its contents carry over
    // between runs; fetchesIntoTheLibrary relies on that for its second fetch.
    test::TempFolder m_app;

private slots:
    // Four outcomes in one run: One is new, Two is already in the library under another name,
    // old.puz is due for removal, and the source "broken" fails. That gives the expected "1 new
    // puzzle, 1 removed." and one error line.
    void fetchesIntoTheLibrary() {
        test::TempFolder library;
        test::LoopbackHttpServer site;
        QVERIFY(site.listen());
        const std::string feedUrl = site.url(QStringLiteral("/feed.xml")).toStdString();
        // Nothing is served for /none.puz, which makes the source "broken" answer with the 404
        // expected below.
        site.serve("/sources.json",
                   HttpResponse::text(json({{"sources",
                                             {{{"id", "daily"},
                                               {"name", "Daily"},
                                               {"kind", "rss"},
                                               {"url", feedUrl},
                                               {"onByDefault", true}},
                                              {{"id", "broken"},
                                               {"name", "Broken"},
                                               {"kind", "latest"},
                                               {"url", site.url(QStringLiteral("/none.puz")).toStdString()},
                                               {"onByDefault", true}}}}})));
        site.serve("/feed.xml", HttpResponse::text("<rss><channel><title>Daily</title>"
                                                   "<item><title>One</title><link>/one.puz</link></item>"
                                                   "<item><title>Two</title><link>/two.puz</link></item>"
                                                   "</channel></rss>"));
        site.serve("/one.puz", HttpResponse::text(puz("One")));
        // Byte for byte the puzzle written to Added/ below, though the feed calls it Two, so it
        // must be recognised by content and not by name.
        site.serve("/two.puz", HttpResponse::text(puz("Already here")));
        library.write(QStringLiteral("Added/Already here.puz"), puz("Already here"));
        // A puzzle the source brought earlier and the user has finished since.
        library.write(QStringLiteral("Sources/Daily/old.puz"), puz("Old"));
        // Together with the "finished" retention and the file record in the state below, this
        // completion is what lets the tool remove Sources/Daily/old.puz.
        m_app.write(QStringLiteral("settings.json"), json({{"completed", {{"old", "2024-03-05"}}}}));
        Json states = {
            {"daily",
             {{"keep", "finished"}, {"files", {{"Sources/Daily/old.puz", "2024-03-01T10:00:00.000"}}}}}};
        // Should the catalog fail, the built-in sources must not go to the maker's site.
        for (const PuzzleSource &builtIn : builtInCatalog())
            states[toStd(builtIn.id)] = {{"on", false}};
        m_app.write(QStringLiteral("sources.json"), json({{"states", states}}));

        test::ToolRun run = runFetch({QStringLiteral("fetch"), library.path(), QStringLiteral("--catalog"),
                                      site.url(QStringLiteral("/sources.json"))});
        // One failing source does not make the run fail: the status stays 0 and the error is
        // printed as a line of its own.
        QCOMPARE(run.status, 0);
        QCOMPARE(run.lines, (QStringList{"1 new puzzle, 1 removed.",
                                         "Broken: The website answered with an error (404)."}));
        // Progress goes to standard error, so the lines compared above hold results only.
        QVERIFY(run.errors.contains(QStringLiteral("Checking Daily\u2026")));
        const QStringList files = library.files();
        // old.puz is gone and Two was not saved a second time, leaving the file in Added/ and the
        // new puzzle.
        QCOMPARE(files.size(), 2);
        QVERIFY(files.contains(QStringLiteral("Added/Already here.puz")));
        // files() is sorted, so Added/ comes first and the entry under Sources/ is at index 1. The
        // pattern takes any date, because the feed gives none.
        QVERIFY(QRegularExpression(QStringLiteral("^Sources/Daily/\\d{4}-\\d\\d-\\d\\d - One\\.puz$"))
                    .match(files.at(1))
                    .hasMatch());

        const Json saved = Json::parse(m_app.read(QStringLiteral("sources.json")).toStdString());
        QVERIFY(saved["lastAutoCheck"].is_string());
        // Both feed links count as seen, including the duplicate that was not kept; otherwise it
        // would be fetched again on each check.
        QCOMPARE(saved["states"]["daily"]["seen"].size(), std::size_t(2));
        QCOMPARE(toQString(saved["states"]["broken"]["lastError"].get<std::string>()),
                 QStringLiteral("The website answered with an error (404)."));

        // Nothing new the second time.
        run = runFetch({QStringLiteral("fetch"), library.path(), QStringLiteral("--catalog"),
                        site.url(QStringLiteral("/sources.json"))});
        QCOMPARE(run.status, 0);
        // Only the first line is compared here, so the result does not depend on what is printed
        // about the broken source.
        QCOMPARE(run.lines.first(), QStringLiteral("0 new puzzles, 0 removed."));
        QCOMPARE(library.files().size(), 2);
    }

    // The program keeps its sources state open while the tool runs: changes
    // saved on either side, one after the other or during the tool's run, all stay.
    void theProgramAndTheToolKeepEachOthersRecords_data() {
        QTest::addColumn<bool>("interleaved");
        QTest::newRow("one after the other") << false;
        QTest::newRow("interleaved") << true;
    }
    // `program` stands for the running application: it loads the state before the tool starts and
    // never reloads it, so its copy knows nothing of the tool's work when it saves. Plain
    // overwriting by either side would lose records in at least one of the two rows.
    void theProgramAndTheToolKeepEachOthersRecords() {
        QFETCH(bool, interleaved);
        test::TempFolder library;
        test::TempFolder app;
        test::LoopbackHttpServer site;
        QVERIFY(site.listen());
        // Builds a catalog entry whose name equals its id. It captures `site`, whose port is only
        // known after listen().
        const auto feedSource = [&](const char *id, const char *path) {
            return Json{{"id", id},
                        {"name", id},
                        {"kind", "rss"},
                        {"url", site.url(QString::fromLatin1(path)).toStdString()},
                        {"onByDefault", true}};
        };
        site.serve(
            "/sources.json",
            HttpResponse::text(json(
                {{"sources", {feedSource("first", "/first.xml"), feedSource("second", "/second.xml")}}})));
        site.serve("/first.xml", HttpResponse::text("<rss><channel><item><title>A</title>"
                                                    "<link>/a.puz</link></item></channel></rss>"));
        // The second feed answers late, so the program saves while the tool runs.
        HttpResponse late = HttpResponse::text("<rss><channel><item><title>B</title>"
                                               "<link>/b.puz</link></item></channel></rss>");
        // The delay leaves a window of about 1.5 seconds between the tool saving the first source
        // and finishing the second.
        late.delayMs = interleaved ? 1500 : 0;
        site.serve("/second.xml", late);
        site.serve("/a.puz", HttpResponse::text(puz("A")));
        site.serve("/b.puz", HttpResponse::text(puz("B")));
        // Starts as an object, so the file holds {} rather than null even if the loop adds
        // nothing.
        Json states = Json::object();
        for (const PuzzleSource &builtIn : builtInCatalog())
            states[toStd(builtIn.id)] = {{"on", false}};
        app.write(QStringLiteral("sources.json"), json({{"states", states}}));
        const QString sourcesFile = app.filePath(QStringLiteral("sources.json"));

        // The program has the state open from the start.
        SourcesState program = SourcesState::load(sourcesFile);
        // Touches both sources: a retention for "second", and for "first" a seen address that its
        // feed does not list. Each later check can thus tell which side wrote a value.
        const auto programChanges = [&] {
            program.of(QStringLiteral("second")).keep = Retention::parse(QStringLiteral("newest:10"));
            program.of(QStringLiteral("first")).markSeen(QStringLiteral("https://browse.example/x.puz"));
            program.save(sourcesFile);
        };

        // Started directly instead of through runTool, which returns only after the tool has ended
        // and would leave no moment to save in between.
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WORDLARK_HOME"), app.path());
        environment.insert(QStringLiteral("WORDLARK_SETTINGS"),
                           app.filePath(QStringLiteral("settings.json")));
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(WORDLARK_TOOL_PATH),
                   {QStringLiteral("fetch"), library.path(), QStringLiteral("--catalog"),
                    site.url(QStringLiteral("/sources.json"))});
        // The wait polls the file on disk and processes events meanwhile, so the server can answer
        // the tool. When it succeeds, "first" is recorded and "second" is still to come.
        if (interleaved) {
            // Once the tool has saved the first source, the program saves its changes.
            QTRY_VERIFY_WITH_TIMEOUT(
                SourcesState::load(sourcesFile).states.value(QStringLiteral("first")).files.size() == 1,
                20000);
            programChanges();
        }
        // Waiting this way rather than blocking keeps the server on this thread answering until
        // the tool exits.
        QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, 30000);
        QCOMPARE(tool.exitCode(), 0);
        // In this row the stale copy is saved last, so save() has to keep what the tool wrote to
        // the file since it was loaded.
        if (!interleaved)
            programChanges();

        const SourcesState saved = SourcesState::load(sourcesFile);
        const SourceState first = saved.states.value(QStringLiteral("first"));
        const SourceState second = saved.states.value(QStringLiteral("second"));
        // The file records come from the tool alone; the program's copy had none when it saved.
        QCOMPARE(first.files.size(), 1);
        QCOMPARE(second.files.size(), 1);
        // The next two checks need both sides' entries in one list: the tool saw /a.puz, the
        // program marked the other address.
        QVERIFY(first.wasSeen(site.url(QStringLiteral("/a.puz"))));
        QVERIFY(first.wasSeen(QStringLiteral("https://browse.example/x.puz")));
        QVERIFY(second.wasSeen(site.url(QStringLiteral("/b.puz"))));
        // Set by the program. In the interleaved row the tool saves "second" after this change and
        // must not put its older value back.
        QCOMPARE(second.keep.keep(), QStringLiteral("newest:10"));
        // Written by the tool; the state file the program loaded had no such value.
        QVERIFY(saved.lastAutoCheck);
        QCOMPARE(library.files().size(), 2);
    }

    // Status 2 stands for a command line that is wrong in itself, status 1 for a well-formed one
    // whose library folder does not exist.
    void refusesBadArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::newRow("no library") << QStringList{"fetch"} << 2;
        QTest::newRow("catalog not a web address")
            << QStringList{"fetch", ".", "--catalog", "ftp://x.example/s"} << 2;
        QTest::newRow("catalog without value") << QStringList{"fetch", ".", "--catalog"} << 2;
        // The catalog address is valid in form, so the folder is the argument this row puts to the
        // test.
        QTest::newRow("not a folder")
            << QStringList{"fetch", "/no/such/folder", "--catalog", "http://127.0.0.1:9/s"} << 1;
    }
    void refusesBadArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QCOMPARE(runFetch(arguments).status, status);
    }
};

// Registers the class with the shared main during static initialization. The .moc include after it
// is needed because a Q_OBJECT class defined in a source file has no header from which its
// meta-object code could be built.
WORDLARK_TEST(ToolFetchTest)
#include "tst_tool_fetch.moc"
