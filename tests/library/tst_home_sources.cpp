// The home screen and the puzzle sources: the check at start, the sources
// page opened from the header, and the check after it closes.
#include "app/ui/busy_indicator.h"
#include "app/ui/page_bar.h"
#include "game/ui/toggle_switch.h"
#include "home_fixture.h"
#include "library/dialog_driver.h"
#include "library/ui/home_widgets.h"
#include "sources/source_checks.h"
#include "sources/ui/add_feed_dialog.h"
#include "sources/ui/source_card.h"
#include "sources/ui/sources_page.h"
#include "testsupport/loopback_http_server.h"
#include "testsupport/run_task.h"
#include "testsupport/test_registry.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

using namespace wordlark;
using test::HttpResponse;

namespace {

// The grid is the same for each call and only the title differs. The library shows this title from
// inside the file, not the feed's item title, so tests look for "Sunrise Grid" and not "First".
QByteArray puzzle(const QByteArray &title) {
    test::PuzBuilder builder = test::sampleCrossword(5, 5, 7);
    builder.title = title;
    return builder.build();
}

// A site on loopback: a catalog of one feed with two puzzles.
struct Site {
    test::LoopbackHttpServer server;

    // A failed listen throws, so no test goes on with a site that cannot answer.
    explicit Site(bool onByDefault, int feedDelayMs = 0) {
        if (!server.listen())
            throw std::runtime_error("no loopback server");
        // The enclosure paths are relative, so a check has to resolve them against the feed's
        // address before it can fetch a puzzle.
        HttpResponse feed = HttpResponse::text(
            "<rss><channel><title>Daily</title>"
            "<item><title>First</title><enclosure url=\"/p/1.puz\"/></item>"
            "<item><title>Second</title><enclosure url=\"/p/2.puz\"/></item></channel></rss>");
        // Only the feed is held back. The catalog has no delay set, so a page can already show the
        // source's card while its feed is still on the way.
        feed.delayMs = feedDelayMs;
        server.serve("/feed.xml", feed);
        server.serve("/p/1.puz", HttpResponse::text(puzzle("Sunrise Grid")));
        server.serve("/p/2.puz", HttpResponse::text(puzzle("Evening Grid")));
        const Json source = {{"id", "daily"},    {"name", "Daily"},
                             {"kind", "rss"},    {"url", server.url("/feed.xml").toStdString()},
                             {"official", true}, {"onByDefault", onByDefault}};
        server.serve("/sources.json",
                     HttpResponse::text(QByteArray::fromStdString(Json{{"sources", {source}}}.dump())));
    }
    QUrl catalog() const { return QUrl(server.url("/sources.json")); }
    // Counts exact path matches over the server's running log. Nothing here resets that log, so a
    // test compares running totals or subtracts an earlier count.
    int requests(const QByteArray &path) const {
        int count = 0;
        for (const test::HttpRequest &request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }
};

bool hasTitle(HomeState &state, const QString &title) {
    for (const Entry &entry : state.entries()) {
        if (entry.title == title)
            return true;
    }
    return false;
}

// Gives null when another page is on top, so the tests use it both to reach the page and to see
// that it has closed.
SourcesPage *sourcesPage(test::HomeFixture &f) {
    return qobject_cast<SourcesPage *>(f.app->navigator()->top());
}

} // namespace

// Tests that need the home screen declare the Site before the HomeFixture. Locals are destroyed in
// reverse order, so the server outlives the app that talks to it.
class HomeSourcesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("TZ", "UTC"); }

    void theCheckAtStartBringsNewPuzzles() {
        Site site(true);
        test::HomeFixture f({}, QSize(1200, 800), site.catalog());
        QTRY_VERIFY_WITH_TIMEOUT(hasTitle(f.state(), "Sunrise Grid") && hasTitle(f.state(), "Evening Grid"),
                                 15000);
        QCOMPARE(f.notice(), "2 new puzzles from your sources.");
        QCOMPARE(f.page->sources().lastAutoCheck, std::optional(f.clock.now()));
        // Loading the state again shows that the time was written to disk as well as kept in
        // memory, which the spacing of checks needs after a restart.
        QCOMPARE(SourcesState::load().lastAutoCheck, std::optional(f.clock.now()));
        QVERIFY(f.page->header()->sourcesButton()->isEnabled());
    }

    // Drives SourceChecks directly with a fake clock, so three hours pass without waiting. The
    // catalog request count tells whether a check really ran.
    void automaticChecksAreSpacedThreeHours() {
        Site site(false);
        test::FakeClock clock;
        test::TempFolder folder;
        FetchEnvironment environment;
        environment.clock = &clock;
        environment.catalog = site.catalog();
        environment.sourcesFile = folder.filePath("sources.json");
        auto state = std::make_shared<SourcesState>();
        SourceChecks checks(state, environment);
        // Returns the total so far, not the requests of this one check; an unchanged number means
        // the check was turned down.
        const auto check = [&](bool automatic) {
            SourceChecks::Request request;
            request.libraryPath = folder.path();
            request.automatic = automatic;
            test::runTask(checks.check(request));
            return site.requests("/sources.json");
        };
        QCOMPARE(check(true), 1);
        // At 10799 of 10800 seconds the automatic check is still refused, and the count stays at
        // 1.
        clock.advanceSeconds(3 * 3600 - 1);
        QCOMPARE(check(true), 1);
        QCOMPARE(check(false), 2); // a manual check always runs, and starts the wait again
        // The wait now runs from the manual check. 21598 seconds have passed since the first check
        // but only 10799 since the manual one, so it is still too early. One more second makes
        // exactly 10800, which is enough.
        clock.advanceSeconds(3 * 3600 - 1);
        QCOMPARE(check(true), 2);
        clock.advanceSeconds(1);
        QCOMPARE(check(true), 3);
        QCOMPARE(state->lastAutoCheck, std::optional(clock.now()));
        QVERIFY(!checks.running());
    }

    // The 1.5 second feed delay keeps the check at start running long enough to open the page and
    // look at it in the middle of that check.
    void theCheckAtStartAndThePageAreOneCheck() {
        Site site(true, 1500);
        test::HomeFixture f({}, QSize(1200, 800), site.catalog());
        QTRY_VERIFY_WITH_TIMEOUT(f.page->sourceChecks().running(), 10000);
        f.page->header()->sourcesButton()->click();
        SourcesPage *page = sourcesPage(f);
        QVERIFY(page);
        // The card comes with the catalog the check fetched.
        QTRY_VERIFY_WITH_TIMEOUT(page->card("daily") && page->card("daily")->busyIndicator()->isVisible(),
                                 10000);
        // This pointer is used again after the check ends, so the page must keep the same card
        // object while results come in.
        SourceCard *card = page->card("daily");
        QCOMPARE(page->statusText(), "Checking Daily\u2026");
        QVERIFY(!page->addFeedButton()->isEnabled());
        page->check("daily"); // refused: the check at start runs
        // The id stays empty although a check is running, so it does not report the check at
        // start.
        QVERIFY(!page->checkingId());
        QTRY_VERIFY_WITH_TIMEOUT(!f.page->sourceChecks().running(), 15000);
        QVERIFY(card->checkButton()->isVisible() && card->checkButton()->isEnabled());
        QVERIFY(page->addFeedButton()->isEnabled());
        QCOMPARE(page->card("daily")->statusLabel()->text(), "2 in your library");
        // One feed request in total proves that opening the page and the refused call fetched
        // nothing a second time.
        QCOMPARE(site.requests("/feed.xml"), 1);
    }

    void closingThePageChecksOnlyAfterChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("checks"); // catalog requests after the page closed
        QTest::newRow("nothing") << "" << 0;
        QTest::newRow("switch") << "switch" << 1;
        // An added feed is checked while the page is still open, so closing has nothing left to
        // fetch, although the sources did change.
        QTest::newRow("feed added and checked") << "feed" << 0;
    }
    void closingThePageChecksOnlyAfterChanges() {
        QFETCH(QString, change);
        QFETCH(int, checks);
        Site site(false);
        site.server.serve("/mine.xml",
                          HttpResponse::text("<rss><channel><title>Mine</title><item><title>M</title>"
                                             "<enclosure url=\"/p/m.puz\"/></item></channel></rss>"));
        site.server.serve("/p/m.puz", HttpResponse::text(puzzle("Mine")));
        test::HomeFixture f({}, QSize(1200, 800), site.catalog());
        // A check that has not begun also counts as not running. The request count rules that case
        // out, so the check at start is truly over before the page opens.
        QTRY_VERIFY_WITH_TIMEOUT(!f.state().scanning() && site.requests("/sources.json") == 1 &&
                                     !f.page->sourceChecks().running(),
                                 10000);
        f.page->openSources();
        SourcesPage *page = sourcesPage(f);
        QVERIFY(page);
        if (change == "switch") {
            QTest::mouseClick(page->card("daily")->toggle(), Qt::LeftButton);
        } else if (change == "feed") {
            QObject watch;
            // The handler is set up before the click that opens the dialog, so it is ready to fill
            // in the address and confirm.
            test::onDialog<AddFeedDialog>(&watch, [&](AddFeedDialog *dialog) {
                dialog->addressField()->setText(site.server.url("/mine.xml"));
                dialog->addButton()->click();
            });
            page->addFeedButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(page->statusText(), "1 new puzzle.", 10000);
        }
        // Taken after the change, so that only requests made from closing the page onwards are
        // counted.
        const int before = site.requests("/sources.json");
        QTest::keyClick(page, Qt::Key_Escape);
        QTRY_VERIFY(!sourcesPage(f));
        // Gives a check time to begin after the page closes. Without the pause, the next line
        // could pass before a check had started, and the rows that expect 0 would prove little.
        QTest::qWait(200);
        QTRY_VERIFY_WITH_TIMEOUT(!f.page->sourceChecks().running(), 10000);
        QCOMPARE(site.requests("/sources.json") - before, checks);
    }

    // From the home screen: open the sources, switch a source on, go back, and
    // its puzzles arrive in the library.
    void switchingASourceOnFromHome() {
        Site site(false);
        test::HomeFixture f({}, QSize(1200, 800), site.catalog());
        QVERIFY(f.scanned());
        QTRY_VERIFY_WITH_TIMEOUT(site.requests("/sources.json") == 1 && !f.page->sourceChecks().running(),
                                 10000);
        // The source is off, so the check at start read the catalog but brought in no puzzles.
        QVERIFY(!hasTitle(f.state(), "Sunrise Grid"));
        f.page->header()->sourcesButton()->click();
        SourcesPage *page = sourcesPage(f);
        QVERIFY(page);
        QVERIFY(!page->card("daily")->toggle()->isChecked());
        QTest::mouseClick(page->card("daily")->toggle(), Qt::LeftButton);
        QTest::mouseClick(page->bar()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!sourcesPage(f));
        QTRY_VERIFY_WITH_TIMEOUT(hasTitle(f.state(), "Sunrise Grid") && hasTitle(f.state(), "Evening Grid"),
                                 15000);
        QCOMPARE(f.notice(), QString()); // a manual check shows no notice of its own
    }

    void theCompactMenuOpensTheSources() {
        Site site(false);
        test::HomeFixture f({}, QSize(600, 800), site.catalog());
        QVERIFY(f.scanned());
        // At 600 pixels wide the home page turns compact, and the sources are reached through a
        // menu action instead of the header button.
        QTRY_VERIFY(f.page->isCompact());
        QAction *action = f.page->header()->sourcesAction();
        QVERIFY(action && action->isEnabled());
        QCOMPARE(action->text(), "Puzzle sources");
        action->trigger();
        // Checked without waiting, so the action must open the page before trigger() returns.
        QVERIFY(sourcesPage(f));
    }
};

WORDLARK_TEST(HomeSourcesTest)
#include "tst_home_sources.moc"
