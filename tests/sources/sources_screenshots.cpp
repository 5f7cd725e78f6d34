// Renders the sources page, the browse page and the add-feed dialog to PNG
// files for looking at them:
//   sources_screenshots <folder>
// Wide and compact, in the light and the dark theme, against a web site on loopback.
#include "app/theme_choice.h"
#include "sources/ui/add_feed_dialog.h"
#include "sources/ui/browse_page.h"
#include "sources/ui/source_card.h"
#include "sources_fixture.h"
#include "testsupport/screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>

using namespace wordlark;
using test::HttpResponse;
using test::ServedItem;
using test::SourcesFixture;

namespace {

// Set in main() before the first fixture is made, and read by save().
QString g_folder;

// The shots here keep the default of 300 ms. Feeds meant to be caught while loading therefore
// answer far later, after 1500 ms or more.
void save(QWidget *widget, const QString &name, int settleMs = 300) {
    test::saveScreenshot(widget, g_folder, name, settleMs);
}

// Gives each source a different condition, so one page shows them side by side: checked with
// files, checked with an error, left off by default, and added by the user. Call it before open().
void fillSources(SourcesFixture &f) {
    PuzzleSource starter =
        SourcesFixture::source(QStringLiteral("wordlark-starter"), QStringLiteral("WORDLARK Starter Pack"),
                               f.url("/starter.xml"), true, true);
    starter.by = QStringLiteral("Various constructors (credited in each puzzle)");
    starter.about =
        QStringLiteral("Free puzzles their makers have shared for anyone to use, picked by WORDLARK.");
    starter.homepage = QStringLiteral("https://wordlark.example/feeds");
    PuzzleSource maker = SourcesFixture::source(QStringLiteral("ann"), QStringLiteral("Ann Lee Crosswords"),
                                                f.url("/ann.xml"), false, true);
    maker.by = QStringLiteral("Ann Lee");
    maker.about = QStringLiteral("Every puzzle Ann has posted is here, and new ones arrive on their own.");
    maker.homepage = QStringLiteral("https://ann.example");
    PuzzleSource weekly = SourcesFixture::source(QStringLiteral("weekly"), QStringLiteral("Weekly Cryptic"),
                                                 f.url("/weekly.xml"));
    weekly.by = QStringLiteral("Bo Stone");
    f.publish({starter, maker, weekly});
    // The user's own feed isn't part of the published catalog; it goes into the state's separate
    // custom list.
    PuzzleSource mine = SourcesFixture::source(QStringLiteral("custom-1"),
                                               QStringLiteral("My Club's Puzzles"), f.url("/club.xml"));
    mine.custom = true;
    mine.homepage = f.url("");
    f.state->custom.append(mine);
    SourceState &starterState = f.state->of(starter.id);
    starterState.lastChecked = f.clock.now();
    // Records Sources/Starter/0.puz to 11.puz in the state only; no such files are written to the
    // library.
    for (int i = 0; i < 12; ++i)
        starterState.files.insert(QStringLiteral("Sources/Starter/%1.puz").arg(i), f.clock.now());
    SourceState &makerState = f.state->of(maker.id);
    makerState.lastChecked = f.clock.now();
    // The same wording a download gives for status 404, so the card shows a message of realistic
    // length.
    makerState.lastError = QStringLiteral("The website answered with an error (404).");
    f.state->of(weekly.id).links.insert(QStringLiteral("https://x.example/1.puz"),
                                        QStringLiteral("Sources/W/1.puz"));
    f.state->of(mine.id).on = true;
    f.state->of(mine.id).keep = Retention::parse(QStringLiteral("newest:30"));
    // Answers late, so the check of this feed is still running when shot.
    f.serveFeed("/club.xml", "Club", {{"One", {"/p/1.puz"}}}, 4000);
}

// Picks awkward cases for the list: a title that has to wrap, an item with neither title nor date,
// and one with two files. The dates are out of order on purpose of sorting: Monday, Tuesday, none,
// then the Saturday before.
QList<ServedItem> browseItems() {
    return {{"Monday Mini", {"/b/1.puz"}, "Mon, 04 Mar 2024 08:00:00 GMT"},
            {"Tuesday Themeless: a long title that goes on to show how it wraps",
             {"/b/2.puz"},
             "Tue, 05 Mar 2024 08:00:00 GMT"},
            {"", {"/b/3.puz"}, ""},
            {"Weekend Warm-up", {"/b/4.puz", "/b/5.puz"}, "Sat, 02 Mar 2024 08:00:00 GMT"}};
}

// Takes ten shots per size, so 20 per theme and 40 for a whole run. The suffix, such as
// "compact-dark", keeps their names apart.
void renderAll(ThemeMode mode, const QString &theme) {
    for (const bool compact : {false, true}) {
        const QString suffix = (compact ? QStringLiteral("compact-") : QStringLiteral("wide-")) + theme;
        // The wide size equals the one the fixture already gives its window; only the compact one
        // changes it.
        const QSize size = compact ? QSize(400, 800) : QSize(1100, 800);
        {
            // Each group has a scope of its own because two fixtures must not overlap: they share
            // one environment variable, and the destructor of the first would unset it under the
            // second.
            SourcesFixture f;
            themeChoice().setMode(mode);
            f.app->resize(size);
            fillSources(f);
            SourcesPage *page = f.open();
            save(f.app.get(), QStringLiteral("sources-") + suffix);
            // Returns with the check still running. The two shots that follow take about 300 ms
            // each, well inside the 4000 ms the club feed waits.
            page->check(QStringLiteral("custom-1"));
            save(f.app.get(), QStringLiteral("sources-checking-") + suffix);
            page->scrollArea()->ensureWidgetVisible(page->addFeedButton());
            save(f.app.get(), QStringLiteral("sources-bottom-") + suffix);
            // The check must not outlive the fixture it reports to.
            while (f.checks->running())
                test::settle(50);
        }
        {
            SourcesFixture f;
            themeChoice().setMode(mode);
            f.app->resize(size);
            // 1500 ms leaves time for the loading shot, yet the wait for the loaded one stays
            // short.
            f.serveFeed("/feed.xml", "Daily", browseItems(), 1500);
            HttpResponse slow = HttpResponse::text(test::puzzleBytes("Slow"));
            slow.delayMs = 60000;
            // Must follow serveFeed(), which has already put a quick answer at this path; this
            // replaces it with one that takes a minute.
            f.site.serve("/b/2.puz", slow);
            // Makes Monday's puzzle look already fetched: the file in the library and the link
            // recorded in the state name the same path, Sources/Daily/1.puz.
            f.folder.write(QStringLiteral("library/Sources/Daily/1.puz"), test::puzzleBytes("One"));
            f.state->of(QStringLiteral("daily"))
                .links.insert(f.url("/b/1.puz"), QStringLiteral("Sources/Daily/1.puz"));
            f.publish({SourcesFixture::source(QStringLiteral("daily"), QStringLiteral("Daily Crosswords"),
                                              f.url("/feed.xml"), true)});
            f.open()->browse(QStringLiteral("daily"));
            // Read straight after browse(), which must have pushed its page by the time it
            // returns.
            auto *page = qobject_cast<BrowsePage *>(f.app->navigator()->top());
            save(f.app.get(), QStringLiteral("browse-loading-") + suffix);
            while (page->isLoading())
                test::settle(50);
            save(f.app.get(), QStringLiteral("browse-loaded-") + suffix);
            // Items come newest first, so row 0 is Tuesday's, dated 5 March, whose file is the
            // slow /b/2.puz. The shot thus finds it still downloading.
            page->get(0);
            save(f.app.get(), QStringLiteral("browse-downloading-") + suffix);
        }
        {
            SourcesFixture f;
            themeChoice().setMode(mode);
            f.app->resize(size);
            // Nothing is served at /gone.xml, so loading the feed ends in an error.
            f.publish({SourcesFixture::source(QStringLiteral("gone"), QStringLiteral("Gone Feed"),
                                              f.url("/gone.xml"), true)});
            f.open()->browse(QStringLiteral("gone"));
            auto *page = qobject_cast<BrowsePage *>(f.app->navigator()->top());
            while (page->isLoading())
                test::settle(50);
            save(f.app.get(), QStringLiteral("browse-error-") + suffix);
        }
        {
            SourcesFixture f;
            themeChoice().setMode(mode);
            f.app->resize(size);
            // Served directly and not through serveFeed(), as its puzzle is never asked for: the
            // dialog closes long before the minute is up.
            HttpResponse slow = HttpResponse::text(test::rssFeed("Slow", {{"One", {"/p/1.puz"}}}));
            slow.delayMs = 60000;
            f.site.serve("/slow.xml", slow);
            f.site.serve("/page.html", HttpResponse::text("<html></html>", "text/html"));
            {
                // The dialog lives on the stack but is given the app's window, so it must be
                // destroyed before that window is. The inner scope sees to it.
                AddFeedDialog dialog(f.app.get());
                save(&dialog, QStringLiteral("add-feed-") + suffix);
                dialog.addressField()->setText(f.url("/page.html"));
                dialog.submit();
                // The error appears only once the answer has been read, so wait for that before
                // the shot.
                while (dialog.isBusy())
                    test::settle(50);
                save(&dialog, QStringLiteral("add-feed-error-") + suffix);
                dialog.addressField()->setText(f.url("/slow.xml"));
                // No wait this time: the shot is meant to catch the dialog while it is busy.
                dialog.submit();
                save(&dialog, QStringLiteral("add-feed-busy-") + suffix);
            }
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    // Without an argument the files go to the current folder.
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_folder);
    renderAll(ThemeMode::Light, QStringLiteral("light"));
    renderAll(ThemeMode::Dark, QStringLiteral("dark"));
    return 0;
}
