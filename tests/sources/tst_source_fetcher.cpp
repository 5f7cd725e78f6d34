/*
 * Checks how puzzle sources are fetched into a library folder, using a web server on the loopback
 * address, temporary folders and a clock the tests move by hand. A typical test builds a Fixture,
 * serves puzzles or a feed, publishes a catalog, runs check(), then compares the report, the
 * request log, the files on disk and the SourcesState. The same state object lives through a
 * test's successive checks, so a second check() shows what the first one remembered. Serving has
 * to come before the check that needs it, because an address with nothing behind it answers 404.
 * Retention, browsing, single downloads and probing are also called directly, without a full
 * check.
 */
#include "base/errors.h"
#include "library/library_store.h"
#include "puzzle/puz_file.h"
#include "sources/source_fetcher.h"
#include "testsupport/fake_clock.h"
#include "testsupport/loopback_http_server.h"
#include "testsupport/puz_builder.h"
#include "testsupport/run_task.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"
#include "testsupport/zip_builder.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

using namespace wordlark;
using test::HttpResponse;

namespace {

// Equal titles must give puzzles with equal keys: tests serve these bytes and later call this
// again with the same title to work out the key the fetcher should have stored.
QByteArray puzzleBytes(const QByteArray &title) {
    test::PuzBuilder builder;
    builder.title = title;
    builder.withGeneratedClues();
    return builder.build();
}

// One item of the served feed. The title is the item's own, which can differ from the title inside
// the puzzle file behind the link.
struct FeedEntry {
    QByteArray title;
    QByteArray link; // as written in the enclosure: relative to the feed
    QDateTime date;
    QByteArray description = {};
};

// Text goes into the XML unescaped, so a caller that wants markup in a description has to pass
// entities such as &lt;b&gt; itself. Dates are converted to UTC and written in ISO form with a
// trailing Z, whatever the zone of the QDateTime passed in.
QByteArray rssFeed(const QByteArray &title, const QList<FeedEntry> &entries) {
    QByteArray xml = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" + title + "</title>";
    for (const FeedEntry &entry : entries) {
        xml += "<item><title>" + entry.title + "</title><enclosure url=\"" + entry.link +
               "\" type=\"application/octet-stream\"/><pubDate>" +
               entry.date.toUTC().toString(Qt::ISODate).toUtf8() + "</pubDate><description>" +
               entry.description + "</description></item>";
    }
    return xml + "</channel></rss>";
}

// The fallback name is built from the id, and the name becomes the folder under Sources: id "feed"
// without a name saves into "Sources/Source feed". The source is on by default, so a check visits
// it unless the state or the test switches it off.
PuzzleSource makeSource(const QString &id, SourceKind kind, const QString &url, const QString &name = {}) {
    PuzzleSource source;
    source.id = id;
    source.name = name.isEmpty() ? QStringLiteral("Source ") + id : name;
    source.kind = kind;
    source.url = url;
    source.onByDefault = true;
    return source;
}

// A library, a sources file, a loopback web site with the catalog, and a clock
// that starts on Tuesday 5 March 2024, 09:30.
class Fixture {
public:
    Fixture() {
        // Throwing here stops the test at once; without a server each later request would fail and
        // be mistaken for a result of the fetcher.
        if (!server.listen())
            throw std::runtime_error("no loopback server");
        // The environment keeps a pointer to this object's own clock, so moving the clock between
        // checks is visible to the fetcher. A Fixture must therefore stay where it was built and
        // not be copied.
        environment.clock = &clock;
        environment.catalog = QUrl(server.url(QStringLiteral("/sources.json")));
        environment.sourcesFile = app.filePath(QStringLiteral("sources.json"));
        // Should a test's catalog fail, the built-in sources must not go to the maker's site.
        for (const PuzzleSource &builtIn : builtInCatalog())
            state.of(builtIn.id).on = false;
    }

    // Replaces the whole catalog, not just one entry, so a later call drops the sources of an
    // earlier one. A test that never publishes leaves the catalog address answering 404.
    void publish(const QList<PuzzleSource> &sources) {
        Json list = Json::array();
        for (const PuzzleSource &source : sources)
            list.push_back(source.toJson());
        server.serve("/sources.json",
                     HttpResponse::text(QByteArray::fromStdString(Json{{"sources", list}}.dump()),
                                        "application/json"));
    }
    // Serves a puzzle titled `title` at `path`.
    void servePuzzle(const QByteArray &path, const QByteArray &title) {
        server.serve(path, HttpResponse::text(puzzleBytes(title), "application/octet-stream"));
    }
    // Puts a fresh copy of the feed at the same address. Changing `entries` afterwards has no
    // effect on what is served until this is called again.
    void serveFeed(const QList<FeedEntry> &entries, const QByteArray &title = "Daily Feed") {
        server.serve("/feed.xml", HttpResponse::text(rssFeed(title, entries), "application/rss+xml"));
    }
    // A feed source at /feed.xml with `count` items, newest first, an hour apart,
    // whose puzzles are served at /p/1.puz …
    PuzzleSource feedOf(int count, const QString &name = QStringLiteral("Daily Feed")) {
        // Item i is dated i hours before the clock's time. Starting at 09:30 on 5 March, item 1 is
        // at 08:30, item 8 at 01:30, and item 10 at 23:30 on 4 March. Items are called "Item n"
        // and their puzzles "Puzzle n", so a file name shows which of the two titles was used.
        for (int i = 1; i <= count; ++i) {
            const QByteArray n = QByteArray::number(i);
            entries.append({"Item " + n, "/p/" + n + ".puz", clock.now().addSecs(-3600 * i)});
            servePuzzle("/p/" + n + ".puz", "Puzzle " + n);
        }
        serveFeed(entries);
        const PuzzleSource source = makeSource(QStringLiteral("feed"), SourceKind::rss,
                                               server.url(QStringLiteral("/feed.xml")), name);
        publish({source});
        return source;
    }

    // Runs one check to its end and returns its report. The state is passed by pointer and changed
    // in place, while the two callbacks look into the stem sets at the moment they are called, so
    // a test can alter the sets between checks. Passing an id limits the check to that source.
    SourcesReport check(std::optional<QString> only = {}) {
        return test::runTask(checkSources(
            library.path(), &state, [this](const QString &stem) { return finishedStems.contains(stem); },
            [this](const QString &stem) { return startedStems.contains(stem); }, knownKeys,
            [this](const QString &text) { statusTexts.append(text); }, std::move(only), environment));
    }

    // Requested paths of puzzle files (not the catalog or feeds), in order.
    QStringList puzzleRequests() const {
        // Failed requests are listed too, which is how tests count retries. The suffix test
        // includes the dot, so "/p/tiny.ipuz" and "/p/day.jpz" are not matched.
        QStringList paths;
        for (const test::HttpRequest &request : server.requests())
            if (request.path.endsWith(".puz"))
                paths.append(QString::fromUtf8(request.path));
        return paths;
    }

    // Kept apart from the folder with the sources file, so library.files() lists puzzles and
    // nothing the fetcher writes about itself.
    test::TempFolder library;
    test::TempFolder app;
    test::LoopbackHttpServer server;
    test::FakeClock clock;
    FetchEnvironment environment;
    SourcesState state;
    // Keys of puzzles that count as already owned; a download whose key is in here is not saved.
    QSet<QString> knownKeys;
    // Stems are file names without folder and ".puz", for example "2024-03-05 - Puzzle 4". A
    // puzzle may be in both this set and startedStems, and then counts as finished for retention.
    QSet<QString> finishedStems;
    QSet<QString> startedStems;
    QStringList statusTexts;
    QList<FeedEntry> entries;
};

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data", if there is one. Tests build their own Fixture or temporary folder, so none
// depends on files or state left by another.
class SourceFetcherTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Feed dates are UTC and name the files; the clock is local time.
        qputenv("TZ", "UTC");
    }

    // A source checked for the first time takes the four newest of its ten items and marks all ten
    // as seen, so the six left out don't arrive at the next check. The second half moves on a day
    // and tells new items from late arrivals with old dates.
    void newFeedThenNextDay() {
        Fixture f;
        const PuzzleSource source = f.feedOf(10);
        const SourcesReport first = f.check();
        QCOMPARE(first.added, 4);
        QVERIFY(first.errors.isEmpty());
        QCOMPARE(f.puzzleRequests(), QStringList({"/p/1.puz", "/p/2.puz", "/p/3.puz", "/p/4.puz"}));
        // value() returns a copy, which the reference keeps alive. It is a snapshot of the first
        // check and does not follow the second, which is why later lines look the state up again.
        const SourceState &state = f.state.states.value(QStringLiteral("feed"));
        QCOMPARE(state.seen.size(), 10);
        QCOMPARE(state.files.size(), 4);
        QCOMPARE(state.links.size(), 4);
        QVERIFY(!state.lastError);
        QCOMPARE(state.lastChecked, f.clock.now());
        // The status text appears once per source visited, not once per puzzle: four downloads,
        // one line.
        QCOMPARE(f.statusTexts, QStringList({QStringLiteral("Checking Daily Feed\u2026")}));
        QVERIFY(f.library.exists(QStringLiteral("Sources/Daily Feed/2024-03-05 - Puzzle 1.puz")));
        QCOMPARE(state.links.value(f.server.url(QStringLiteral("/p/1.puz"))),
                 QStringLiteral("Sources/Daily Feed/2024-03-05 - Puzzle 1.puz"));

        // A day later two items are new, and one new item is dated long before
        // the last check: it is passed over.
        f.clock.advanceSeconds(24 * 3600);
        // Each prepend goes on top, so the feed ends up as 12, 11, Old, 1 and so on. The clock now
        // shows 6 March 09:30 and Old is dated 1 March 09:30. The last check was 5 March 09:30,
        // and two days before that, 3 March 09:30, is the limit autoSince() gives, so Old falls
        // behind it.
        f.entries.prepend({"Old", "/p/old.puz", f.clock.now().addDays(-5)});
        f.entries.prepend({"Item 11", "/p/11.puz", f.clock.now().addSecs(-3600)});
        f.entries.prepend({"Item 12", "/p/12.puz", f.clock.now().addSecs(-1800)});
        f.servePuzzle("/p/11.puz", "Puzzle 11");
        f.servePuzzle("/p/12.puz", "Puzzle 12");
        f.servePuzzle("/p/old.puz", "Old puzzle");
        f.serveFeed(f.entries);
        // The request log is never cleared, so its length before the check marks where the new
        // requests begin.
        const qsizetype before = f.puzzleRequests().size();
        const SourcesReport second = f.check();
        QCOMPARE(second.added, 2);
        QCOMPARE(f.puzzleRequests().mid(before), QStringList({"/p/12.puz", "/p/11.puz"}));
        // Passing an item over still marks it as seen, so it isn't weighed again at later checks.
        QVERIFY(
            f.state.states.value(QStringLiteral("feed")).wasSeen(f.server.url(QStringLiteral("/p/old.puz"))));
        QVERIFY(f.library.exists(QStringLiteral("Sources/Daily Feed/2024-03-06 - Puzzle 12.puz")));

        // Everything was saved beside the settings, after each source.
        const SourcesState reloaded = SourcesState::load(f.environment.sourcesFile);
        // Ten links from the first check and three from the second make 13, read back from disk
        // and not from the object in memory. The catalog is stored in the same file, which lets a
        // later check work when the web copy can't be fetched.
        QCOMPARE(reloaded.states.value(QStringLiteral("feed")).seen.size(), 13);
        QVERIFY(reloaded.catalog);
        QCOMPARE(reloaded.catalog->first().id, source.id);
    }

    // A source is in error when none of its puzzles could be downloaded. One success among three
    // is enough to leave it without an error, and then just the downloaded link is marked as seen.
    void failedPuzzleDownloads_data() {
        QTest::addColumn<int>("failing"); // of 3 items, the first `failing` answer 404
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("seen");
        QTest::newRow("all fail") << 3 << QStringLiteral("Its puzzles couldn't be downloaded just now.") << 0;
        QTest::newRow("some fail") << 2 << QString() << 1;
    }
    // Covers the difference between a link that failed and one that was handled: a 404 leaves the
    // link unseen so it can be retried, while a saved puzzle is not requested again.
    void failedPuzzleDownloads() {
        QFETCH(int, failing);
        QFETCH(QString, error);
        QFETCH(int, seen);
        Fixture f;
        f.feedOf(3);
        // Serving at the same path again replaces the puzzle that feedOf() put there. Items are
        // numbered from 1 and newest first, so the newest ones fail.
        for (int i = 1; i <= failing; ++i) {
            HttpResponse missing = HttpResponse::text("gone");
            missing.status = 404;
            f.server.serve("/p/" + QByteArray::number(i) + ".puz", missing);
        }
        const SourcesReport report = f.check();
        const SourceState &state = f.state.states.value(QStringLiteral("feed"));
        QCOMPARE(state.lastError.value_or(QString()), error);
        // The state holds the bare message, while the report puts the source's name in front so
        // that several sources can be told apart in one list.
        QCOMPARE(report.errors, error.isEmpty() ? QStringList() : QStringList({"Daily Feed: " + error}));
        QCOMPARE(state.seen.size(), seen);
        QCOMPARE(report.added, 3 - failing);
        // The time of the check is recorded even when every download failed.
        QVERIFY(state.lastChecked);

        // The failed links are tried again at the next check.
        f.clock.advanceSeconds(3600);
        const qsizetype before = f.puzzleRequests().size();
        f.check();
        // With three failures three requests follow, with two failures two: the link that worked
        // is left alone. An hour later the items are still within the two-day margin.
        QCOMPARE(f.puzzleRequests().size() - before, failing);
    }

    // An .ipuz puzzle is converted before it is stored, so the library holds one .puz file named
    // by the puzzle's own title, and the feed item's description ends up in the notes.
    void ipuzIsSavedAsPuzWithItsCredit() {
        Fixture f;
        const Json ipuz{{"version", "http://ipuz.org/v2"},
                        {"kind", {"http://ipuz.org/crossword#1"}},
                        {"dimensions", {{"width", 3}, {"height", 3}}},
                        {"title", "Tiny"},
                        {"puzzle", {{1, 2, 3}, {4, 0, 0}, {5, 0, "#"}}},
                        {"solution", {{"C", "A", "T"}, {"A", "R", "E"}, {"B", "E", "#"}}},
                        {"clues",
                         {{"Across", {{1, "Pet"}, {4, "Exist"}, {5, "Live"}}},
                          {"Down", {{1, "Taxi"}, {2, "Exist"}, {3, "Tea"}}}}}};
        f.server.serve("/p/tiny.ipuz", HttpResponse::text(QByteArray::fromStdString(ipuz.dump())));
        // The description reaches the fetcher as "By Ann <b>for all</b>" once the XML entities are
        // decoded. The tags must then be dropped, which leaves "By Ann for all" in the notes.
        f.entries = {
            {"Item", "/p/tiny.ipuz", f.clock.now().addSecs(-60), "By Ann &lt;b&gt;for all&lt;/b&gt;"}};
        f.serveFeed(f.entries);
        f.publish(
            {makeSource(QStringLiteral("feed"), SourceKind::rss, f.server.url(QStringLiteral("/feed.xml")))});
        QCOMPARE(f.check().added, 1);
        const QString file = QStringLiteral("Sources/Source feed/2024-03-05 - Tiny.puz");
        QCOMPARE(f.library.files(), QStringList{file});
        const PuzFile saved = PuzFile::parse(f.library.read(file));
        QCOMPARE(saved.title(), QStringLiteral("Tiny"));
        // This looks for the credit inside the notes and does not demand that the notes hold
        // nothing else; the .jpz test below compares them whole.
        QVERIFY2(saved.notes().contains(QStringLiteral("By Ann for all")), qPrintable(saved.notes()));
    }

    // A feed item's .jpz, zipped as publishers serve it, is converted with its credit.
    void zippedJpzIsSavedAsPuz() {
        Fixture f;
        const QByteArray jpz =
            "<crossword-compiler><rectangular-puzzle><metadata><title>Jpz day</title></metadata><crossword>"
            "<grid width=\"2\" height=\"2\"><cell x=\"1\" y=\"1\" solution=\"O\" number=\"1\"/>"
            "<cell x=\"2\" y=\"1\" solution=\"N\" number=\"2\"/><cell x=\"1\" y=\"2\" solution=\"E\" "
            "number=\"3\"/>"
            "<cell x=\"2\" y=\"2\" type=\"block\"/></grid><clues><title>Across</title><clue "
            "number=\"1\">One</clue>"
            "</clues></crossword></rectangular-puzzle></crossword-compiler>";
        // The address ends in .jpz but the body is a zip archive with the XML inside, so the
        // fetcher has to unpack it before converting.
        f.server.serve("/p/day.jpz", HttpResponse::text(test::ZipBuilder().add("day.xml", jpz).build()));
        f.entries = {{"Item", "/p/day.jpz", f.clock.now().addSecs(-60), "By Bo"}};
        f.serveFeed(f.entries);
        f.publish(
            {makeSource(QStringLiteral("feed"), SourceKind::rss, f.server.url(QStringLiteral("/feed.xml")))});
        QCOMPARE(f.check().added, 1);
        const QString file = QStringLiteral("Sources/Source feed/2024-03-05 - Jpz day.puz");
        QCOMPARE(f.library.files(), QStringList{file});
        const PuzFile saved = PuzFile::parse(f.library.read(file));
        // Answers run row by row through the 2 by 2 grid: O and N, then E and the block, which
        // shows up as an empty string.
        QCOMPARE(saved.answers(), QStringList({"O", "N", "E", ""}));
        QCOMPARE(saved.notes(), QStringLiteral("By Bo"));
    }

    // A page that arrives with status 200 but holds no puzzle is treated differently from a 404.
    // It raises no error and the link is marked as seen, so the source isn't asked for the same
    // page day after day.
    void htmlBehindPuzzleLinkIsSkippedOnce() {
        Fixture f;
        f.entries = {{"Broken", "/p/page.puz", f.clock.now().addSecs(-60)}};
        f.serveFeed(f.entries);
        f.server.serve("/p/page.puz",
                       HttpResponse::text("<html><body>Download here</body></html>", "text/html"));
        const PuzzleSource source =
            makeSource(QStringLiteral("feed"), SourceKind::rss, f.server.url(QStringLiteral("/feed.xml")));
        f.publish({source});

        const SourcesReport report = f.check();
        QCOMPARE(report.added, 0);
        QVERIFY(report.errors.isEmpty());
        const QString link = f.server.url(QStringLiteral("/p/page.puz"));
        QVERIFY(f.state.of(source.id).wasSeen(link));
        // Two more checks on two later days bring the total to three, yet the log still holds the
        // single request of the first.
        for (int day = 1; day <= 2; ++day) {
            f.clock.advanceSeconds(24 * 3600);
            f.check();
        }
        QCOMPARE(f.puzzleRequests(), QStringList({"/p/page.puz"}));

        // Asked for by hand, it is a skip named after the item.
        FeedItem item{.title = QStringLiteral("Broken"), .date = {}, .credit = {}, .links = {QUrl(link)}};
        // A direct download doesn't stop at the seen mark: the link is fetched again and the
        // outcome is returned to the caller as a skip with its reason, not thrown and not dropped
        // in silence.
        const ImportResult result =
            test::runTask(downloadFeedItem(f.library.path(), source, &f.state, item, f.environment));
        QCOMPARE(result.skipped, QStringList({"Broken: not a crossword file"}));
        QCOMPARE(f.library.files(), QStringList());
    }

    // The rows set which dates a dated source asks for, given the time of the last check. Days are
    // numbered as in Qt, Monday 1 to Sunday 7, and an empty list stands for every day. Dates are
    // requested from oldest to newest.
    void datedWindows_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("daysSinceLastCheck"); // -1: never checked
        QTest::addColumn<QStringList>("requested");
        const QDateTime wednesday(QDate(2024, 3, 6), QTime(10, 0));
        // The window of a first check is seven days, 29 February to 6 March, and the one Sunday in
        // it is 3 March.
        QTest::newRow("first check, Sundays only") << "/d/{yyyy}-{mm}-{dd}.puz" << QList<int>{7} << wednesday
                                                   << -1 << QStringList{"/d/2024-03-03.puz"};
        QTest::newRow("first check, every day")
            << "/d/{yyyy}-{mm}-{dd}.puz" << QList<int>{} << wednesday << -1
            << QStringList{"/d/2024-02-29.puz", "/d/2024-03-01.puz", "/d/2024-03-02.puz", "/d/2024-03-03.puz",
                           "/d/2024-03-04.puz", "/d/2024-03-05.puz", "/d/2024-03-06.puz"};
        // 15 June 2005 is a Wednesday, day 3, and the one Wednesday in its seven-day window. Year
        // 2005 must be written as "05", with its leading zero.
        QTest::newRow("two-digit year")
            << "/d/{yy}{mm}{dd}.puz" << QList<int>{3} << QDateTime(QDate(2005, 6, 15), QTime(8, 0)) << -1
            << QStringList{"/d/050615.puz"};
        // The window starts on the day of the last check, 5 March, and not after it, because that
        // day's puzzle may have come out later than the check.
        QTest::newRow("a day later") << "/d/{yyyy}{mm}{dd}.puz" << QList<int>{} << wednesday << 1
                                     << QStringList{"/d/20240305.puz", "/d/20240306.puz"};
        // Here the last check was at 07:00 on the same day, yet yesterday is still asked for: the
        // window reaches back at least one day.
        QTest::newRow("three hours later") << "/d/{yyyy}{mm}{dd}.puz" << QList<int>{} << wednesday << 0
                                           << QStringList{"/d/20240305.puz", "/d/20240306.puz"};
        QStringList fifteen;
        // A long pause is cut to fifteen dates: 20 days would reach back to 15 February, but the
        // list starts at 21 February and ends at 6 March. The single quotes in the format keep the
        // "d" of "/d/" from being read as the day number.
        for (int offset = 14; offset >= 0; --offset)
            fifteen.append(wednesday.date().addDays(-offset).toString(QStringLiteral("'/d/'yyyyMMdd'.puz'")));
        QTest::newRow("after a 20-day pause")
            << "/d/{yyyy}{mm}{dd}.puz" << QList<int>{} << wednesday << 20 << fifteen;
    }
    // Nothing is served at the dated addresses, so the log lists the full window with no date
    // dropped for having been saved earlier.
    void datedWindows() {
        QFETCH(QString, pattern);
        QFETCH(QList<int>, days);
        QFETCH(QDateTime, now);
        QFETCH(int, daysSinceLastCheck);
        QFETCH(QStringList, requested);
        Fixture f;
        f.clock.setNow(now);
        PuzzleSource source = makeSource(QStringLiteral("dated"), SourceKind::dated, f.server.url(pattern));
        source.days = days;
        f.publish({source});
        // Zero means three hours ago, which at these times is still the same date. With -1 neither
        // branch runs and lastChecked stays empty, as for a source that was never visited.
        if (daysSinceLastCheck == 0)
            f.state.of(source.id).lastChecked = now.addSecs(-3 * 3600);
        else if (daysSinceLastCheck > 0)
            f.state.of(source.id).lastChecked = now.addDays(-daysSinceLastCheck);
        const SourcesReport report = f.check();
        QCOMPARE(f.puzzleRequests(), requested);
        // Every date failed (404), yet a dated source reports no error.
        QVERIFY(report.errors.isEmpty());
        QVERIFY(!f.state.of(source.id).lastError);
        // A date that answered 404 isn't marked as seen, so it can be asked for again while it is
        // within the window.
        QVERIFY(f.state.of(source.id).seen.isEmpty());
    }

    // Of the seven dates in the first window just 5 March has a puzzle, and finding one is enough
    // for the check to succeed.
    void datedSavesOnceAndRetriesFailures() {
        Fixture f;
        f.clock.setNow(QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
        const PuzzleSource source = makeSource(QStringLiteral("dated"), SourceKind::dated,
                                               f.server.url(QStringLiteral("/d/{yyyy}{mm}{dd}.puz")));
        f.publish({source});
        f.servePuzzle("/d/20240305.puz", "");
        QCOMPARE(f.check().added, 1);
        // Untitled: the file is named after the source, on the puzzle's date.
        QCOMPARE(f.library.files(), QStringList({"Sources/Source dated/2024-03-05 - Source dated.puz"}));

        f.clock.advanceSeconds(24 * 3600);
        const qsizetype before = f.puzzleRequests().size();
        f.check();
        // 6 March answered 404 the day before and is tried again together with the new date. 5
        // March, already saved, is not requested.
        QCOMPARE(f.puzzleRequests().mid(before), QStringList({"/d/20240306.puz", "/d/20240307.puz"}));
    }

    // A latest source has one fixed address whose content changes, so a seen link can't tell old
    // from new. The key of the downloaded puzzle is compared with the stored lastKey instead, and
    // the file takes the day of the check as its date.
    void latestByKey() {
        Fixture f;
        const PuzzleSource source = makeSource(QStringLiteral("latest"), SourceKind::latest,
                                               f.server.url(QStringLiteral("/today.puz")));
        f.publish({source});
        f.servePuzzle("/today.puz", "Monday");
        QCOMPARE(f.check().added, 1);
        const QString key = PuzFile::parse(puzzleBytes("Monday")).key();
        QCOMPARE(f.state.of(source.id).lastKey, key);

        f.clock.advanceSeconds(3 * 3600);
        const SourcesReport same = f.check();
        QCOMPARE(same.added, 0);
        QCOMPARE(f.state.of(source.id).lastKey, key);
        QCOMPARE(f.state.of(source.id).files.size(), 1);
        // The unchanged puzzle was downloaded a second time, since its key can't be known before
        // that, but nothing was saved.
        QCOMPARE(f.puzzleRequests().size(), 2);

        // The clock goes from 12:30 on 5 March to 12:30 on 6 March, which gives the Tuesday puzzle
        // its later file date.
        f.clock.advanceSeconds(24 * 3600);
        f.servePuzzle("/today.puz", "Tuesday");
        QCOMPARE(f.check().added, 1);
        QCOMPARE(f.state.of(source.id).lastKey, PuzFile::parse(puzzleBytes("Tuesday")).key());
        QCOMPARE(f.library.files(), QStringList({"Sources/Source latest/2024-03-05 - Monday.puz",
                                                 "Sources/Source latest/2024-03-06 - Tuesday.puz"}));
    }

    // Each row is a way for a whole source to fail, with the message the user gets. The kind
    // travels as an int and is cast back to SourceKind in the test.
    void sourceErrors_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const int rss = int(SourceKind::rss);
        const int latest = int(SourceKind::latest);
        QTest::newRow("feed missing")
            << rss << 404 << QByteArray("no") << "The website answered with an error (404).";
        QTest::newRow("feed unreadable")
            << rss << 200 << QByteArray("<rss><channel>") << "Couldn't reach it just now.";
        // 2097153 is 2 × 1024 × 1024 + 1. The blanks could not be parsed as a feed either, so the
        // message shows that size is judged before content.
        QTest::newRow("feed too large")
            << rss << 200 << QByteArray(2097153, ' ') << "That file is too large.";
        // At a latest address a web page is an error of the source. Behind a feed item's link the
        // same kind of answer is a quiet skip.
        QTest::newRow("latest not a crossword")
            << latest << 200 << QByteArray("<html></html>") << "Couldn't reach it just now.";
        // The first 55 bytes of a real puzzle file: too short to be read as a whole puzzle, and
        // reported with the same message as a page that is no crossword at all.
        QTest::newRow("latest unreadable puzzle")
            << latest << 200 << puzzleBytes("Cut").left(55) << "Couldn't reach it just now.";
        QTest::newRow("latest server error")
            << latest << 500 << QByteArray("oops") << "The website answered with an error (500).";
    }
    // One source that fails must not stop those after it. The broken one comes first in the
    // catalog, so the good one is reached after the failure.
    void sourceErrors() {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Fixture f;
        HttpResponse response = HttpResponse::text(body);
        response.status = status;
        f.server.serve("/address", response);
        const PuzzleSource broken =
            makeSource(QStringLiteral("broken"), SourceKind(kind), f.server.url(QStringLiteral("/address")),
                       QStringLiteral("Broken"));
        const PuzzleSource good =
            makeSource(QStringLiteral("good"), SourceKind::latest, f.server.url(QStringLiteral("/good.puz")));
        f.servePuzzle("/good.puz", "Good");
        f.publish({broken, good});
        // Both sources start with an old message, which tells apart three outcomes: replaced by
        // the new error, cleared by success, or left as it was.
        f.state.of(broken.id).lastError = QStringLiteral("old");
        f.state.of(good.id).lastError = QStringLiteral("old");

        const SourcesReport report = f.check();
        QCOMPARE(report.errors, QStringList({"Broken: " + error}));
        QCOMPARE(f.state.of(broken.id).lastError, error);
        QVERIFY(f.state.of(broken.id).lastChecked);
        // The other source is still checked, and its old error is cleared.
        QCOMPARE(report.added, 1);
        QVERIFY(!f.state.of(good.id).lastError);
    }

    // The four sources cover the two defaults with and without a user's choice. An explicit `on`
    // in the state beats onByDefault in either direction; without one the default decides. That
    // leaves a and c to be checked.
    void checksOnlySourcesThatAreOn() {
        Fixture f;
        QList<PuzzleSource> sources;
        for (const char *id : {"a", "b", "c", "d"}) {
            const QString name = QString::fromLatin1(id);
            sources.append(makeSource(name, SourceKind::latest, f.server.url("/" + name + ".puz")));
            f.servePuzzle("/" + QByteArray(id) + ".puz", "Puzzle " + QByteArray(id));
        }
        sources[1].onByDefault = false; // off by default, never switched
        sources[2].onByDefault = false;
        f.state.of(QStringLiteral("c")).on = true;  // switched on
        f.state.of(QStringLiteral("d")).on = false; // switched off
        f.publish(sources);
        QCOMPARE(f.check().added, 2);
        QCOMPARE(f.puzzleRequests(), QStringList({"/a.puz", "/c.puz"}));

        f.state.of(QStringLiteral("a")).lastKey.reset();
        f.state.of(QStringLiteral("c")).lastKey.reset();
        // The source a is on as well, but naming c keeps the check to c, so a single request is
        // added to the log.
        f.check(QStringLiteral("c"));
        QCOMPARE(f.puzzleRequests(), QStringList({"/a.puz", "/c.puz", "/c.puz"}));
        // A source that is off isn't touched at all; not even the time of the check is noted for
        // it.
        QVERIFY(!f.state.of(QStringLiteral("b")).lastChecked);
    }

    // The catalog from an earlier fetch stands in when the web copy can't be had. Its sources are
    // still checked, and the failed fetch neither overwrites the stored list nor shows up as a
    // missing puzzle.
    void catalogKeptWhenItCannotBeFetched() {
        Fixture f;
        const PuzzleSource stored =
            makeSource(QStringLiteral("stored"), SourceKind::latest, f.server.url(QStringLiteral("/s.puz")));
        f.state.catalog = QList<PuzzleSource>{stored};
        f.servePuzzle("/s.puz", "Stored");
        const SourcesReport report = f.check(); // the catalog answers 404
        QCOMPARE(report.added, 1);
        QCOMPARE(f.state.catalog, QList<PuzzleSource>{stored});
    }

    // Duplicates are found by the puzzle's key, not by address or file name. A key saved early in
    // a check counts as known for the sources after it, and the caller's knownKeys counts from the
    // start. Of three sources, just the first saves a file.
    void oneCheckNeverSavesAPuzzleTwice() {
        Fixture f;
        const PuzzleSource first =
            makeSource(QStringLiteral("one"), SourceKind::latest, f.server.url(QStringLiteral("/one.puz")));
        const PuzzleSource second =
            makeSource(QStringLiteral("two"), SourceKind::latest, f.server.url(QStringLiteral("/two.puz")));
        f.servePuzzle("/one.puz", "Same");
        f.servePuzzle("/two.puz", "Same");
        f.servePuzzle("/three.puz", "Known");
        f.knownKeys.insert(PuzFile::parse(puzzleBytes("Known")).key());
        const PuzzleSource third = makeSource(QStringLiteral("three"), SourceKind::latest,
                                              f.server.url(QStringLiteral("/three.puz")));
        f.publish({first, second, third});
        QCOMPARE(f.check().added, 1);
        // A puzzle turned away as a duplicate is still marked as seen at its address, though it
        // added no file.
        QVERIFY(f.state.of(second.id).wasSeen(second.url));
        QVERIFY(f.state.of(third.id).files.isEmpty());
    }

    // The state can change while a download is under way, because the check shares it with the
    // rest of the program. An entry removed meanwhile must not come back when the download ends,
    // neither in memory nor in the saved file.
    void feedRemovedWhileItIsFetched() {
        Fixture f;
        f.feedOf(3);
        // Empties the catalog that feedOf() had published while leaving its feed and puzzles on
        // the server, so the two custom sources below are the ones checked.
        f.publish({});
        PuzzleSource feed = makeSource(QStringLiteral("custom-1"), SourceKind::rss,
                                       f.server.url(QStringLiteral("/feed.xml")));
        feed.custom = true;
        PuzzleSource later = makeSource(QStringLiteral("custom-2"), SourceKind::latest,
                                        f.server.url(QStringLiteral("/p/2.puz")));
        later.custom = true;
        f.state.custom = {feed, later};
        f.state.of(feed.id).on = true;
        f.state.of(later.id).on = true;
        // The user removes both feeds on the sources screen while the first
        // one's first puzzle downloads.
        f.server.route("/p/1.puz", [&f, feed, later](const test::HttpRequest &) {
            // Runs while the server answers, in the middle of check(). Code that kept a reference
            // into the state or the custom list across the download would now point at something
            // that is gone.
            f.state.custom.clear();
            f.state.states.remove(feed.id);
            f.state.states.remove(later.id);
            return HttpResponse::text(puzzleBytes("Puzzle 1"));
        });
        const SourcesReport report = f.check();
        // The puzzle in flight is still saved and counted. The feed's other two items and the
        // later source are not requested, as the log below confirms.
        QCOMPARE(report.added, 1);
        QVERIFY(report.errors.isEmpty());
        QVERIFY(!f.state.states.contains(feed.id));
        QVERIFY(!f.state.states.contains(later.id));
        QCOMPARE(f.puzzleRequests(), QStringList{"/p/1.puz"});
        QVERIFY(!SourcesState::load(f.environment.sourcesFile).states.contains(feed.id));

        // The same while one item is fetched from the browse page.
        FeedItem item{.title = QStringLiteral("One"),
                      .date = {},
                      .credit = {},
                      .links = {QUrl(f.server.url(QStringLiteral("/p/1.puz"))),
                                QUrl(f.server.url(QStringLiteral("/p/2.puz")))}};
        // The source is handed over by value although the state no longer lists it, and the route
        // removes its entry again during the download. One puzzle is saved and no entry may be
        // left behind.
        const ImportResult result =
            test::runTask(downloadFeedItem(f.library.path(), feed, &f.state, item, f.environment));
        QCOMPARE(result.added, 1);
        QVERIFY(!f.state.states.contains(feed.id));
    }

    // Each row gives the names that go in and the one path that must come out. The file name uses
    // the puzzle's title, then the item's, then the source's, taking the first that isn't empty.
    void fileNamesInTheSourceFolder_data() {
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QByteArray>("puzzleTitle");
        QTest::addColumn<QByteArray>("itemTitle");
        QTest::addColumn<QString>("file");
        QTest::newRow("puzzle title") << "Daily" << QByteArray("Sunday Special") << QByteArray("Item")
                                      << "Sources/Daily/2024-03-05 - Sunday Special.puz";
        QTest::newRow("item title when untitled") << "Daily" << QByteArray() << QByteArray("Item title")
                                                  << "Sources/Daily/2024-03-05 - Item title.puz";
        QTest::newRow("source name when both empty")
            << "Daily" << QByteArray() << QByteArray() << "Sources/Daily/2024-03-05 - Daily.puz";
        // Characters that can't be used become spaces and runs of spaces shrink to one: "My:
        // Feed/Daily" turns into "My Feed Daily". The slash must not survive, or it would open
        // another folder level.
        QTest::newRow("colons and slashes")
            << "My: Feed/Daily" << QByteArray("Monday: A/B") << QByteArray("Item")
            << "Sources/My Feed Daily/2024-03-05 - Monday A B.puz";
        QTest::newRow("only unusable characters")
            << "???" << QByteArray("Title") << QByteArray() << "Sources/Feed/2024-03-05 - Title.puz";
    }
    void fileNamesInTheSourceFolder() {
        QFETCH(QString, sourceName);
        QFETCH(QByteArray, puzzleTitle);
        QFETCH(QByteArray, itemTitle);
        QFETCH(QString, file);
        Fixture f;
        f.entries = {{itemTitle, "/p/1.puz", QDateTime(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC)}};
        f.serveFeed(f.entries);
        f.servePuzzle("/p/1.puz", puzzleTitle);
        f.publish({makeSource(QStringLiteral("feed"), SourceKind::rss,
                              f.server.url(QStringLiteral("/feed.xml")), sourceName)});
        QCOMPARE(f.check().added, 1);
        QCOMPARE(f.library.files(), QStringList{file});
        // The state records the same relative path that is on disk, which is what retention and
        // deletion later use to find the file.
        QCOMPARE(f.state.of(QStringLiteral("feed")).files.keys(), QStringList{file});
    }

    // East of UTC, a feed date late on 5 March (UTC) is already 6 March local
    // time; the file still takes the day the feed wrote.
    void feedDayIsTheWrittenDayEastOfUtc() {
        qputenv("TZ", "Europe/Berlin");
        // A failing QCOMPARE returns from the test early, so the zone is put back by a scope
        // guard; otherwise the tests after this one would run in Berlin time.
        const auto restore = qScopeGuard([] { qputenv("TZ", "UTC"); });
        Fixture f;
        f.entries = {{"Late", "/p/1.puz", QDateTime(QDate(2024, 3, 5), QTime(23, 30), QTimeZone::utc())}};
        f.serveFeed(f.entries);
        // Checks the test's own helper first: 23:30 UTC is 00:30 on 6 March in Berlin, and the
        // feed must carry the UTC form for this test to mean anything.
        QVERIFY(rssFeed("x", f.entries).contains("<pubDate>2024-03-05T23:30:00Z</pubDate>"));
        f.servePuzzle("/p/1.puz", "Late one");
        f.publish({makeSource(QStringLiteral("feed"), SourceKind::rss,
                              f.server.url(QStringLiteral("/feed.xml")), QStringLiteral("Daily"))});
        QCOMPARE(f.check().added, 1);
        QCOMPARE(f.library.files(), QStringList{"Sources/Daily/2024-03-05 - Late one.puz"});
    }

    // The rules to be read from the rows: a started puzzle is kept even when it is over the limit,
    // and being finished cancels that protection. The limit picks out the rest by age or count.
    void retention_data() {
        QTest::addColumn<QString>("keep");
        QTest::addColumn<QList<int>>("agesInHours"); // one file per age: "f0" … in this order
        QTest::addColumn<QStringList>("started");
        QTest::addColumn<QStringList>("finished");
        QTest::addColumn<QStringList>("deleted");
        // Ages of 0, 24, 48 and so on up to 264 hours, so f0 is the newest and f11 the oldest.
        QList<int> twelve;
        for (int i = 0; i < 12; ++i)
            twelve.append(i * 24);
        QTest::newRow("all") << "all" << twelve << QStringList() << QStringList() << QStringList();
        QTest::newRow("newest 10") << "newest:10" << twelve << QStringList() << QStringList()
                                   << QStringList{"f10", "f11"};
        // Both files beyond the tenth are started and not finished, so all twelve stay:
        // "newest:10" is not a hard ceiling.
        QTest::newRow("newest 10, oldest started")
            << "newest:10" << twelve << QStringList{"f10", "f11"} << QStringList() << QStringList();
        QTest::newRow("newest 10, oldest finished") << "newest:10" << twelve << QStringList{"f10", "f11"}
                                                    << QStringList{"f10", "f11"} << QStringList{"f10", "f11"};
        // The boundary belongs to the deleted side: 6 × 24 + 23 = 167 hours is kept, while exactly
        // 7 × 24 = 168 hours is removed.
        QTest::newRow("days 7") << "days:7" << QList<int>{0, 6 * 24 + 23, 7 * 24, 30 * 24} << QStringList()
                                << QStringList() << QStringList{"f2", "f3"};
        QTest::newRow("days 7, one started") << "days:7" << QList<int>{0, 7 * 24, 30 * 24}
                                             << QStringList{"f2"} << QStringList() << QStringList{"f1"};
        // Age plays no part here. f0 is started but unfinished and stays; f1, both started and
        // finished, goes along with f2.
        QTest::newRow("finished") << "finished" << QList<int>{0, 1, 2} << QStringList{"f0", "f1"}
                                  << QStringList{"f1", "f2"} << QStringList{"f1", "f2"};
    }
    // Calls applyRetention() on a state filled by hand, with no server or download, so file ages
    // can be set to the hour.
    void retention() {
        QFETCH(QString, keep);
        QFETCH(QList<int>, agesInHours);
        QFETCH(QStringList, started);
        QFETCH(QStringList, finished);
        QFETCH(QStringList, deleted);
        test::TempFolder library;
        const LibraryStore store(library.path());
        const QDateTime now(QDate(2024, 3, 5), QTime(9, 30));
        SourceState state;
        state.keep = Retention::parse(keep);
        for (qsizetype i = 0; i < agesInHours.size(); ++i) {
            const QString path = QStringLiteral("Sources/Feed/f%1.puz").arg(i);
            library.write(path, "x");
            state.files.insert(path, now.addSecs(-3600LL * agesInHours.at(i)));
        }
        // Turns a list into the kind of predicate applyRetention() takes. The list is captured by
        // value because the returned function outlives the call that made it.
        const auto inSet = [](const QStringList &stems) {
            return [stems](const QString &stem) { return stems.contains(stem); };
        };
        QCOMPARE(applyRetention(state, store, inSet(finished), inSet(started), now), deleted.size());
        for (qsizetype i = 0; i < agesInHours.size(); ++i) {
            const QString stem = QStringLiteral("f%1").arg(i);
            const QString path = QStringLiteral("Sources/Feed/") + stem + QStringLiteral(".puz");
            // The file and its entry in the state must go or stay together; one without the other
            // would leave a stray file or a dead record.
            QCOMPARE(library.exists(path), !deleted.contains(stem));
            QCOMPARE(state.files.contains(path), !deleted.contains(stem));
        }
    }

    // The library is the "lib" folder inside the temporary one, so "../keep.puz" names a file that
    // really exists outside it and whose survival can be checked.
    void retentionForgetsFilesThatAreGone() {
        test::TempFolder library;
        const QString outside = library.write(QStringLiteral("keep.puz"), "x");
        const LibraryStore store(library.path() + QStringLiteral("/lib"));
        library.write(QStringLiteral("lib/Sources/Feed/there.puz"), "x");
        SourceState state;
        state.keep = Retention::parse(QStringLiteral("days:7"));
        const QDateTime now(QDate(2024, 3, 5), QTime(9, 30));
        const QDateTime longAgo = now.addDays(-100);
        // Paths come from a file anyone can edit; those that would leave the
        // library are forgotten, never deleted.
        for (const char *path : {"Sources/Feed/there.puz", "Sources/Feed/gone.puz", "../keep.puz",
                                 "C:/keep.puz", "Sources/Feed/a:b.puz"})
            state.files.insert(QString::fromLatin1(path), longAgo);
        const auto never = [](const QString &) { return false; };
        // All five entries are 100 days old and past the seven-day limit. The result counts files
        // really deleted, which is the one under "there.puz"; the vanished file and the three
        // unusable paths are dropped from the state without being counted.
        QCOMPARE(applyRetention(state, store, never, never, now), 1);
        QVERIFY(state.files.isEmpty());
        QVERIFY(QFile::exists(outside));
        QVERIFY(!library.exists(QStringLiteral("lib/Sources/Feed/there.puz")));
    }

    // Retention runs as part of each check, not just when called directly, and its deletions are
    // reported as `removed`.
    void checkAppliesRetention() {
        Fixture f;
        f.feedOf(6);
        // Set before the first check, so the rule is already in force when the source saves its
        // first files.
        f.state.of(QStringLiteral("feed")).keep = Retention::parse(QStringLiteral("finished"));
        f.startedStems.insert(QStringLiteral("2024-03-05 - Puzzle 4"));
        const SourcesReport report = f.check();
        QCOMPARE(report.added, 4);
        QCOMPARE(report.removed, 0);
        f.finishedStems.insert(QStringLiteral("2024-03-05 - Puzzle 4"));
        f.clock.advanceSeconds(3600);
        // The puzzle is now both started and finished, so it goes. No new one takes its place:
        // items 5 and 6 were marked as seen by the first check, leaving 4 - 1 = 3 files.
        QCOMPARE(f.check().removed, 1);
        QCOMPARE(f.state.of(QStringLiteral("feed")).files.size(), 3);
        QVERIFY(!f.library.exists(QStringLiteral("Sources/Daily Feed/2024-03-05 - Puzzle 4.puz")));
    }

    // Deleting a source's puzzles clears its files and links but must leave the seen marks, or the
    // next check would download the same puzzles again.
    void deleteAllThenCheck() {
        Fixture f;
        f.feedOf(5);
        QCOMPARE(f.check().added, 4);
        // A live reference, unlike a copy taken with value(): the call to deleteSourcePuzzles()
        // below works on the fixture's own state.
        SourceState &state = f.state.of(QStringLiteral("feed"));
        QCOMPARE(linksInLibrary(f.library.path(), state).size(), 4);
        f.library.write(QStringLiteral("Added/mine.puz"), "x");
        // A path written by hand that points outside the library is not touched.
        state.links.insert(QStringLiteral("https://x.example/a.puz"), QStringLiteral("../outside.puz"));

        // Four files are counted. The hand-written entry adds nothing to the number but is removed
        // from the links with the others, and a puzzle in another folder of the library stays.
        QCOMPARE(deleteSourcePuzzles(f.library.path(), state), 4);
        QCOMPARE(f.library.files(), QStringList{"Added/mine.puz"});
        QVERIFY(state.files.isEmpty());
        QVERIFY(state.links.isEmpty());
        QVERIFY(linksInLibrary(f.library.path(), state).isEmpty());

        f.clock.advanceSeconds(24 * 3600);
        const qsizetype before = f.puzzleRequests().size();
        // Nothing is added and nothing is even requested, which shows that the seen marks survived
        // the deletion.
        QCOMPARE(f.check().added, 0);
        QCOMPARE(f.puzzleRequests().size(), before);
    }

    // Item 8 lies beyond the four that a first check would take, so picking it by hand is a way to
    // reach older puzzles. Browsing gets the source alone and no state.
    void browseAndDownloadOneItem() {
        Fixture f;
        const PuzzleSource source = f.feedOf(10);
        const Feed feed = test::runTask(browseFeed(source));
        QCOMPARE(feed.items.size(), 10);
        // Positions count from 0, so at(7) is "Item 8", whose puzzle sits at /p/8.puz.
        const ImportResult result = test::runTask(
            downloadFeedItem(f.library.path(), source, &f.state, feed.items.at(7), f.environment));
        QCOMPARE(result.added, 1);
        QCOMPARE(linksInLibrary(f.library.path(), f.state.of(source.id)),
                 QSet<QString>{f.server.url(QStringLiteral("/p/8.puz"))});
        QVERIFY(f.library.exists(QStringLiteral("Sources/Daily Feed/2024-03-05 - Puzzle 8.puz")));

        HttpResponse missing = HttpResponse::text("gone");
        missing.status = 404;
        f.server.serve("/p/9.puz", missing);
        // For a single item chosen by the user a failed download is thrown as a UserError, whereas
        // check() collects failures in its report and goes on.
        QVERIFY_THROWS_EXCEPTION(UserError, test::runTask(downloadFeedItem(f.library.path(), source, &f.state,
                                                                           feed.items.at(8), f.environment)));
    }

    // Addresses starting with a slash are turned into loopback addresses; the rest are passed as
    // typed and must be refused by their form alone, so no request leaves the machine.
    void probeErrors_data() {
        QTest::addColumn<QString>("address"); // a path on the loopback server, or a text as typed
        QTest::addColumn<QString>("error");
        const QString notALink =
            QStringLiteral("That doesn't look like a web link. It should start with https://");
        QTest::newRow("no scheme") << "example.com/feed.xml" << notALink;
        QTest::newRow("ftp") << "ftp://example.com/feed.xml" << notALink;
        QTest::newRow("no host") << "https:///feed.xml" << notALink;
        QTest::newRow("empty") << "   " << notALink;
        QTest::newRow("HTML page") << "/page.html"
                                   << "That link isn't an RSS or Atom feed.";
        // The text "<rss>" occurs in the page, but within an HTML comment. Its mere presence must
        // not make the page a feed, and the message differs from that for a page without it.
        QTest::newRow("feed mentioned in HTML") << "/tricky.html"
                                                << "Not an RSS or Atom feed";
        QTest::newRow("missing") << "/missing.xml"
                                 << "The website answered with an error (404).";
    }
    void probeErrors() {
        QFETCH(QString, address);
        QFETCH(QString, error);
        Fixture f;
        f.server.serve("/page.html",
                       HttpResponse::text("<!doctype html><html><body>Hi</body></html>", "text/html"));
        f.server.serve("/tricky.html", HttpResponse::text("<html><!-- <rss> --></html>", "text/html"));
        const QString text = address.startsWith(QLatin1Char('/')) ? f.server.url(address) : address;
        // Other exception types are not caught here and so fail the test. QFAIL covers the
        // opposite case, in which the probe returns normally.
        try {
            test::runTask(probeFeed(text));
            QFAIL("the probe succeeded");
        } catch (const UserError &caught) {
            QCOMPARE(caught.message(), error);
        }
    }

    // Probing turns a typed address into a ready source without adding it to any state. Spaces
    // around the address are trimmed, and the source starts switched off by default and marked as
    // custom.
    void probeMakesACustomSource() {
        Fixture f;
        f.feedOf(3);
        const QString address = f.server.url(QStringLiteral("/feed.xml"));
        const auto [source, count] =
            test::runTask(probeFeed(QStringLiteral("  ") + address + QStringLiteral(" ")));
        QCOMPARE(count, 3);
        QCOMPARE(source.name, QStringLiteral("Daily Feed"));
        QCOMPARE(source.url, address);
        QCOMPARE(source.kind, SourceKind::rss);
        // Scheme and host alone: the port and the path of the feed's address are left out.
        QCOMPARE(source.homepage, QStringLiteral("http://127.0.0.1"));
        QVERIFY(source.custom && !source.official && !source.onByDefault);
        QVERIFY(
            QRegularExpression(QStringLiteral("^custom-[1-9a-f][0-9a-f]{0,7}$")).match(source.id).hasMatch());
        // The id is worked out from the address, so probing the same feed twice gives the same id
        // and its stored state is found again.
        QCOMPARE(test::runTask(probeFeed(address)).first.id, source.id);
        QVERIFY(PuzzleSource::fromJson(source.toJson()));

        // Ids once handed out must never change between versions.
        QCOMPARE(customFeedId(QStringLiteral("https://a.example/feed.xml")),
                 QStringLiteral("custom-f9de9899"));
        // Two addresses that differ by one character must not share an id, or the two feeds would
        // share one state.
        QVERIFY(customFeedId(QStringLiteral("https://a.example/feed2.xml")) !=
                customFeedId(QStringLiteral("https://a.example/feed.xml")));
    }

    // An empty channel title falls back to the host, again without its port, so the source still
    // has a name to show and to build its folder from.
    void untitledFeedIsNamedAfterItsHost() {
        Fixture f;
        f.feedOf(1);
        f.serveFeed(f.entries, "");
        QCOMPARE(test::runTask(probeFeed(f.server.url(QStringLiteral("/feed.xml")))).first.name,
                 QStringLiteral("127.0.0.1"));
    }

    // The limit for automatic downloads lies two days before the last check, so items that show up
    // late with a slightly older date are still taken. A source that was never checked has no
    // limit at all.
    void autoSinceIsTwoDaysBefore() {
        const QDateTime at(QDate(2024, 3, 5), QTime(9, 30));
        QCOMPARE(autoSince(at), QDateTime(QDate(2024, 3, 3), QTime(9, 30)));
        QVERIFY(!autoSince(std::nullopt));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp file and not
// in a header.
WORDLARK_TEST(SourceFetcherTest)
#include "tst_source_fetcher.moc"
