/*
 * Drives the puzzle source screens through their widgets and checks what the user sees against
 * what is stored. The tests that need an app build their own SourcesFixture, fill its catalog,
 * state, library folder and local web site, and only then open the page, so the cards start from
 * that data. Network work finishes later on the event loop, so results are awaited with the QTRY
 * macros, while busy states are checked straight after a click against delayed answers. Saved
 * changes are confirmed by loading the sources file afresh instead of trusting the state in
 * memory.
 */
#include "app/ui/busy_indicator.h"
#include "app/ui/dialog_frame.h"
#include "app/ui/page_bar.h"
#include "game/ui/toggle_switch.h"
#include "library/dialog_driver.h"
#include "sources/source_texts.h"
#include "sources/ui/add_feed_dialog.h"
#include "sources/ui/browse_page.h"
#include "sources/ui/source_card.h"
#include "sources_fixture.h"
#include "testsupport/test_registry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace wordlark;
using test::HttpResponse;
using test::ServedItem;
using test::SourcesFixture;

namespace {

// Which heading a card sits under: 0 "From WORDLARK", 1 "Puzzle makers", 2 "Your feeds".
int groupOf(SourcesPage *page, QWidget *card) {
    // Both positions are mapped into page coordinates because cards and headings may have
    // different parents; mapTo needs the page to be an ancestor of each.
    const int y = card->mapTo(page, QPoint(0, 0)).y();
    int group = -1;
    // The last heading above the card wins, so headings must be listed from top to bottom. With
    // headings at 0, 200 and 400, a card at 250 gives 1. A card above them all gives -1.
    for (int i = 0; i < page->headings().size(); ++i) {
        if (page->headings().at(i)->mapTo(page, QPoint(0, 0)).y() < y)
            group = i;
    }
    return group;
}

// Matches the whole label exactly and returns null when no button has it, so a caller that clicks
// the result at once relies on the label being present.
QPushButton *buttonLabelled(QWidget *parent, const QString &text) {
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for its
// namesake, which then runs once per row with fresh local objects.
class SourcesScreensTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before the other slots, so dates turned into local time, such as "Mar 5, 2024" in
    // browsingAFeed, don't shift by a day with the machine's time zone.
    void initTestCase() { qputenv("TZ", "UTC"); }

    void reportSentences_data() {
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QString>("sentence");
        // A zero count of added puzzles still gets a sentence, while zero removed or zero errors
        // add nothing. The rows also cover singular and plural forms of each part.
        QTest::newRow("nothing") << 0 << 0 << 0 << "No new puzzles.";
        QTest::newRow("cleared and unreachable")
            << 0 << 2 << 1 << "No new puzzles. 2 old ones cleared out. 1 source couldn't be reached.";
        QTest::newRow("ones") << 1 << 1 << 0 << "1 new puzzle. 1 old one cleared out.";
        QTest::newRow("many") << 3 << 0 << 2 << "3 new puzzles. 2 sources couldn't be reached.";
    }
    void reportSentences() {
        QFETCH(int, added);
        QFETCH(int, removed);
        QFETCH(int, errors);
        QFETCH(QString, sentence);
        SourcesReport report;
        report.added = added;
        report.removed = removed;
        // Only the number of errors reaches the sentence, not their text: two entries give "2
        // sources couldn't be reached."
        for (int i = 0; i < errors; ++i)
            report.errors.append(QStringLiteral("Feed: down"));
        QCOMPARE(reportSentence(report), sentence);
    }

    // Three sources cover the main card states: a catalog source that is on and failing, one that
    // is off but has a file, and a custom feed that works.
    void cardsKeepTheirGroupsAndShowTheirState() {
        SourcesFixture f;
        PuzzleSource maker = SourcesFixture::source("maker", "Ann Lee", f.url("/maker.xml"));
        maker.by = "Ann Lee";
        maker.about = "Every puzzle Ann has made.";
        maker.homepage = "https://ann.example";
        PuzzleSource off = SourcesFixture::source("off", "Off <b>feed</b>", f.url("/off.xml"));
        off.by = "Bo";
        f.publish({maker, off});
        PuzzleSource mine = SourcesFixture::source("custom-1", "Mine", f.url("/mine.xml"));
        mine.custom = true;
        f.state->custom.append(mine);
        f.state->of("maker").on = true;
        f.state->of("maker").lastError = "The website answered with an error (404).";
        // No on value is set for this source, so its toggle follows the default. The error is
        // stored to prove that an off card keeps it hidden.
        f.state->of("off").lastError = "Hidden while off";
        f.state->of("off").files.insert("Sources/Off/a.puz", f.clock.now());
        f.state->of("custom-1").on = true;
        f.state->of("custom-1").lastChecked = f.clock.now();
        f.state->of("custom-1").files.insert("Sources/Mine/a.puz", f.clock.now());
        SourcesPage *page = f.open();
        QTRY_VERIFY(page->isVisible());

        QCOMPARE(page->bar()->title(), "Puzzle sources");
        QStringList headings;
        for (QLabel *heading : page->headings())
            headings.append(heading->text());
        QCOMPARE(headings, (QStringList{"From WORDLARK", "Puzzle makers", "Your feeds"}));
        QCOMPARE(page->cards().size(), 3);
        // The three cards fall in groups 1, 1 and 2, which leaves "From WORDLARK" without a card;
        // its heading is still expected to show.
        QCOMPARE(groupOf(page, page->card("maker")), 1);
        QCOMPARE(groupOf(page, page->card("off")), 1);
        QCOMPARE(groupOf(page, page->card("custom-1")), 2);
        QVERIFY(page->headings().at(0)->isVisible());

        SourceCard *on = page->card("maker");
        // This source has both by and about, and about wins. The off source has only by, so its
        // card falls back to "Bo".
        QCOMPARE(on->bylineLabel()->text(), "Every puzzle Ann has made.");
        QVERIFY(on->checkButton()->isVisible());
        QVERIFY(on->keepBox()->isVisible());
        QCOMPARE(on->statusLabel()->text(), "The website answered with an error (404).");
        QVERIFY(on->websiteButton() && on->websiteButton()->isVisible());
        // No files are recorded for this source, so there is nothing to delete and the button
        // stays hidden.
        QVERIFY(!on->deleteButton()->isVisible());
        // For a catalog source the remove button doesn't exist at all, so callers must test the
        // pointer before using it. The custom card below has one.
        QVERIFY(!on->removeButton());

        SourceCard *offCard = page->card("off");
        QCOMPARE(offCard->nameLabel()->text(), "Off <b>feed</b>");
        // The name comes from outside the app. With QLabel's default automatic format the tags
        // would be rendered as bold text instead of being shown as typed.
        QCOMPARE(offCard->nameLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(offCard->bylineLabel()->text(), "Bo");
        QVERIFY(!offCard->toggle()->isChecked());
        QVERIFY(!offCard->checkButton()->isVisible());
        QVERIFY(!offCard->keepBox()->isVisible());
        QVERIFY(!offCard->statusLabel()->isVisible());
        // Deleting depends on recorded files, not on the switch: one file is enough to offer it on
        // a card that is off. Browsing stays available too.
        QVERIFY(offCard->deleteButton()->isVisible());
        QVERIFY(offCard->browseButton()->isVisible());

        SourceCard *custom = page->card("custom-1");
        // With no error stored, the status counts the recorded files, here one. An error takes
        // this place on the maker card.
        QCOMPARE(custom->statusLabel()->text(), "1 in your library");
        QVERIFY(custom->removeButton() && custom->removeButton()->isVisible());
    }

    void switchesAndRulesAreSavedAndMarkTheChange() {
        SourcesFixture f;
        f.publish({SourcesFixture::source("a", "Alpha", f.url("/a.xml"), true)});
        SourcesPage *page = f.open();
        SourceCard *card = page->card("a");
        QVERIFY(!page->changed());
        QVERIFY(!card->keepBox()->isVisible());
        QTest::mouseClick(card->toggle(), Qt::LeftButton);
        // The stored switch is optional: it holds a value once the user has chosen, which keeps a
        // choice apart from the catalog's default.
        QCOMPARE(f.state->of("a").on, std::optional<bool>(true));
        QVERIFY(page->changed());
        QVERIFY(card->keepBox()->isVisible());
        QCOMPARE(card->statusLabel()->text(), "Not checked yet");
        // Emits the signal that a user's pick would send, without opening the list. Index 4 has to
        // stand for "days:7", so reordering the choices breaks this step.
        card->keepBox()->activated(4);
        QCOMPARE(f.state->of("a").keep.keep(), "days:7");
        // Switching off stores an explicit false instead of clearing the choice, and the keep rule
        // picked above survives it.
        QTest::mouseClick(card->toggle(), Qt::LeftButton);
        QCOMPARE(f.state->of("a").on, std::optional<bool>(false));
        const SourcesState saved = SourcesState::load(f.sourcesFile());
        QCOMPARE(saved.states.value("a").on, std::optional<bool>(false));
        QCOMPARE(saved.states.value("a").keep.keep(), "days:7");
    }

    void checkingOneSourceDisablesEveryCheck() {
        SourcesFixture f;
        // The 400 ms delay holds the check open long enough for the busy state to be examined
        // before any answer arrives.
        const QString slow =
            f.serveFeed("/slow.xml", "Slow", {{"One", {"/p/1.puz"}}, {"Two", {"/p/2.puz"}}}, 400);
        const QString other = f.serveFeed("/other.xml", "Other", {{"Three", {"/p/3.puz"}}});
        f.publish({SourcesFixture::source("slow", "Slow", slow, true, true),
                   SourcesFixture::source("other", "Other", other, true, true)});
        SourcesPage *page = f.open();
        page->card("slow")->checkButton()->click();
        // These checks run without returning to the event loop, so the click itself must set the
        // checking id, the first status text and the disabled buttons. The text naming the source
        // comes later and is awaited.
        QCOMPARE(page->checkingId(), std::optional<QString>("slow"));
        QCOMPARE(page->statusText(), "Checking\u2026");
        QVERIFY(page->card("slow")->busyIndicator()->isVisible());
        QVERIFY(!page->card("slow")->checkButton()->isVisible());
        QVERIFY(!page->card("other")->checkButton()->isEnabled());
        QVERIFY(!page->addFeedButton()->isEnabled());
        QTRY_COMPARE(page->statusText(), "Checking Slow\u2026");
        page->card("other")->checkButton()->click(); // disabled: nothing happens
        QTRY_COMPARE_WITH_TIMEOUT(page->statusText(), "2 new puzzles.", 10000);
        QVERIFY(!page->checkingId());
        // One report and no request for the other feed show that the click on the disabled button
        // was dropped, not queued until the first check ended.
        QCOMPARE(f.reports.size(), 1);
        QCOMPARE(f.requestsFor("/other.xml"), 0);
        QVERIFY(page->card("other")->checkButton()->isEnabled());
        QVERIFY(page->addFeedButton()->isEnabled());
        QCOMPARE(page->card("slow")->statusLabel()->text(), "2 in your library");
    }

    void addingAFeed_data() {
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("new feed") << false;
        QTest::newRow("address of a catalog source") << true;
    }
    void addingAFeed() {
        QFETCH(bool, duplicate);
        SourcesFixture f;
        const QString feed = f.serveFeed("/feed.xml", "Fresh Feed", {{"One", {"/p/1.puz"}}});
        // In the duplicate row the catalog source already has the very address that is typed into
        // the dialog; otherwise it gets an unrelated one.
        f.publish({SourcesFixture::source("cat", "Catalog", duplicate ? feed : f.url("/cat.xml"), true)});
        SourcesPage *page = f.open();
        QObject watch;
        // Set up before the click so that the handler is ready when the dialog appears. It
        // captures locals by reference, so it must not run after this function returns.
        test::onDialog<AddFeedDialog>(&watch, [&](AddFeedDialog *dialog) {
            dialog->addressField()->setText(feed);
            dialog->addButton()->click();
        });
        page->addFeedButton()->click();
        if (duplicate) {
            // The refusal arrives as a notice, and neither the custom list nor the changed flag
            // may be touched.
            QTRY_COMPARE(f.notice(), "That feed is already in your list.");
            QVERIFY(f.state->custom.isEmpty());
            QVERIFY(!page->changed());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(page->statusText(), "1 new puzzle.", 10000);
        QCOMPARE(f.state->custom.size(), 1);
        // The id is made while adding and can't be known beforehand, so it is read back from the
        // state to find the switch and the card.
        const PuzzleSource added = f.state->custom.first();
        QCOMPARE(added.name, "Fresh Feed");
        QCOMPARE(f.state->of(added.id).on, std::optional<bool>(true));
        QCOMPARE(groupOf(page, page->card(added.id)), 2);
        // The check after adding covers the change: closing needs no other check.
        QVERIFY(!page->changed());
        QCOMPARE(SourcesState::load(f.sourcesFile()).custom.size(), 1);
    }

    void addFeedDialogProbes_data() {
        QTest::addColumn<QString>("path"); // empty: no web address at all
        QTest::addColumn<QString>("error");
        // An empty path makes the test type "example.com/feed.xml", an address without a scheme.
        // An empty error, as in the last row, means that the dialog should succeed.
        QTest::newRow("no scheme") << QString()
                                   << "That doesn't look like a web link. It should start with https://";
        QTest::newRow("web page") << "/page.html"
                                  << "That link isn't an RSS or Atom feed.";
        QTest::newRow("no puzzles") << "/empty.xml"
                                    << "That feed has no .puz or .ipuz links right now. Check the address, "
                                       "or try again when it has a puzzle.";
        QTest::newRow("missing") << "/missing.xml"
                                 << "The website answered with an error (404).";
        QTest::newRow("good") << "/feed.xml" << QString();
    }
    void addFeedDialogProbes() {
        QFETCH(QString, path);
        QFETCH(QString, error);
        SourcesFixture f;
        f.serveFeed("/feed.xml", "Good", {{"One", {"/p/1.puz"}}});
        // A valid feed whose only item links to a web page, so parsing succeeds but finds no
        // puzzle links. That separates this error from the one for a page that isn't a feed.
        HttpResponse slow = HttpResponse::text(test::rssFeed("Empty", {{"Page", {"/page.html"}}}));
        slow.delayMs = 300;
        f.site.serve("/empty.xml", slow);
        f.site.serve("/page.html", HttpResponse::text("<html><body>Hello</body></html>", "text/html"));
        AddFeedDialog dialog(f.app.get());
        dialog.show();
        QCOMPARE(dialog.windowTitle(), "Add a puzzle feed");
        QVERIFY(dialog.addressField()->placeholderText().endsWith("/feed.xml"));
        dialog.addressField()->setText(path.isEmpty() ? "example.com/feed.xml" : f.url(path.toUtf8()));
        dialog.submit();
        // Only this row has a delayed answer, so only here is the dialog sure to be still busy
        // right after submit. Its fields are locked and the Add button loses its text until the
        // probe ends.
        if (path == "/empty.xml") {
            QVERIFY(dialog.isBusy());
            QVERIFY(!dialog.addressField()->isEnabled());
            QVERIFY(!dialog.addButton()->isEnabled() && !dialog.cancelButton()->isEnabled());
            QVERIFY(dialog.addButton()->text().isEmpty());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 10000);
        QCOMPARE(dialog.errorText(), error);
        QCOMPARE(dialog.addButton()->text(), "Add");
        QVERIFY(dialog.addressField()->isEnabled());
        if (error.isEmpty()) {
            // Success closes the dialog as accepted and fills source(), with the name taken from
            // the feed's title. After a failure source() stays empty.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(dialog.source());
            QCOMPARE(dialog.source()->name, "Good");
            QVERIFY(dialog.source()->custom);
        } else {
            QVERIFY(!dialog.source());
            // The error line makes the open dialog taller instead of squeezing its texts.
            for (const QLabel *label : dialog.findChildren<QLabel *>()) {
                // Hidden labels and those that don't wrap have no height to compare. The check is
                // retried because the layout settles on the event loop, after the error text is
                // set.
                if (label->isVisible() && label->wordWrap())
                    QTRY_VERIFY2(label->height() >= label->heightForWidth(label->width()),
                                 qPrintable(label->text()));
            }
        }
    }

    void aDialogClosedWhileProbingStaysClosed() {
        SourcesFixture f;
        HttpResponse slow = HttpResponse::text(test::rssFeed("Slow", {{"One", {"/p/1.puz"}}}));
        slow.delayMs = 300;
        f.site.serve("/slow.xml", slow);
        auto *dialog = new AddFeedDialog(f.app.get());
        // The guarded pointer turns null when the dialog is destroyed, so it can be tested after
        // the delete without touching freed memory.
        QPointer<AddFeedDialog> guard(dialog);
        dialog->addressField()->setText(f.url("/slow.xml"));
        dialog->submit();
        delete dialog;
        // Waits for the request to reach the site, so that an answer is really pending. The 400 ms
        // that follow outlast its 300 ms delay, and a reply handler still using the dialog would
        // then act on a destroyed object.
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsFor("/slow.xml"), 1, 5000);
        QTest::qWait(400);
        QVERIFY(!guard);
    }

    void deletingAllOfASource() {
        SourcesFixture f;
        f.publish({SourcesFixture::source("a", "Alpha", f.url("/a.xml"), true, true)});
        f.folder.write("library/Sources/Alpha/one.puz", test::puzzleBytes("One"));
        f.folder.write("library/Sources/Alpha/two.puz", test::puzzleBytes("Two"));
        SourceState &state = f.state->of("a");
        // Only one.puz is listed in files, while links name both. The expected count of 2
        // therefore needs both records merged, with one.puz counted once.
        state.files.insert("Sources/Alpha/one.puz", f.clock.now());
        state.links.insert(f.url("/one.puz"), "Sources/Alpha/one.puz");
        state.links.insert(f.url("/two.puz"), "Sources/Alpha/two.puz");
        state.markSeen(f.url("/one.puz"));
        SourcesPage *page = f.open();
        QString title;
        QString text;
        QObject watch;
        // The title and text are copied out while the dialog is open, because it can't be relied
        // on once "Delete all" has been clicked.
        test::onDialog<DialogFrame>(&watch, [&](DialogFrame *dialog) {
            title = dialog->windowTitle();
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                if (label->text().startsWith("This removes"))
                    text = label->text();
            }
            buttonLabelled(dialog, "Delete all")->click();
        });
        page->card("a")->deleteButton()->click();
        QTRY_COMPARE(page->statusText(), "Deleted 2 puzzles from Alpha.");
        QCOMPARE(title, "Delete all Alpha puzzles?");
        QCOMPARE(text, deleteAllText(2));
        // The comparison above takes its expected text from deleteAllText itself, so this line
        // pins the actual wording and the number.
        QVERIFY(text.startsWith("This removes the 2 puzzles it added to your library."));
        // Both files go in one operation, so the library is rescanned once, not once per file.
        QCOMPARE(f.rescans, 1);
        QVERIFY(!f.folder.exists("library/Sources/Alpha/one.puz"));
        QVERIFY(!f.folder.exists("library/Sources/Alpha/two.puz"));
        // Deleting forgets where the links were stored but keeps the seen mark, so the source
        // still knows that it has met this puzzle.
        QVERIFY(f.state->of("a").links.isEmpty());
        QVERIFY(f.state->of("a").wasSeen(f.url("/one.puz")));
        QVERIFY(!page->card("a")->deleteButton()->isVisible());
        // For a single puzzle the sentence has no number; the first 26 characters end just after
        // "it".
        QCOMPARE(deleteAllText(1).left(26), "This removes the puzzle it");
    }

    void removingAFeedKeepsItsFiles() {
        SourcesFixture f;
        f.publish({});
        PuzzleSource mine = SourcesFixture::source("custom-1", "Mine", f.url("/mine.xml"));
        mine.custom = true;
        f.state->custom.append(mine);
        f.state->of("custom-1").files.insert("Sources/Mine/a.puz", f.clock.now());
        f.folder.write("library/Sources/Mine/a.puz", test::puzzleBytes("A"));
        SourcesPage *page = f.open();
        // Removal takes effect within the click: the feed, its state and its card are gone by the
        // next lines. The puzzle file stays in the library, unlike with "Delete all".
        page->card("custom-1")->removeButton()->click();
        QVERIFY(f.state->custom.isEmpty());
        QVERIFY(!f.state->states.contains("custom-1"));
        QVERIFY(!page->card("custom-1"));
        QVERIFY(page->changed());
        QVERIFY(f.folder.exists("library/Sources/Mine/a.puz"));
        QVERIFY(SourcesState::load(f.sourcesFile()).custom.isEmpty());
    }

    void browsingAFeed() {
        SourcesFixture f;
        // The items cover three cases: two links with one already in the library, a single link
        // already there, and an item with neither title nor date. The 300 ms delay keeps the page
        // loading while its indicator is checked.
        const QString feed = f.serveFeed("/feed.xml", "Daily",
                                         {{"Two links", {"/p/a1.puz", "/p/a2.puz"}},
                                          {"Kept", {"/p/b.puz"}, "Mon, 04 Mar 2024 08:00:00 GMT"},
                                          {"", {"/p/c.puz"}, ""}},
                                         300);
        // Slows the third item's puzzle so that its download is still running when the first
        // item's begins. It is served after serveFeed, which sets up the item links as well.
        HttpResponse slowPuzzle = HttpResponse::text(test::puzzleBytes("Slow"));
        slowPuzzle.delayMs = 300;
        f.site.serve("/p/c.puz", slowPuzzle);
        f.publish({SourcesFixture::source("daily", "Daily", feed, true)});
        f.folder.write("library/Sources/Daily/a1.puz", test::puzzleBytes("A1"));
        f.folder.write("library/Sources/Daily/b.puz", test::puzzleBytes("B"));
        f.state->of("daily").links.insert(f.url("/p/a1.puz"), "Sources/Daily/a1.puz");
        f.state->of("daily").links.insert(f.url("/p/b.puz"), "Sources/Daily/b.puz");
        SourcesPage *sources = f.open();
        sources->card("daily")->browseButton()->click();
        auto *page = qobject_cast<BrowsePage *>(f.app->navigator()->top());
        QVERIFY(page);
        QCOMPARE(page->bar()->title(), "Daily");
        QVERIFY(page->isLoading());
        QVERIFY(page->loadingIndicator()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 10000);
        QCOMPARE(page->errorText(), QString());
        // The count is of items, not links: the feed has four links in three items.
        QCOMPARE(page->searchField()->placeholderText(), "Search 3 puzzles");
        const QList<FeedItemCard *> cards = page->itemCards();
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards.at(0)->titleLabel()->text(), "Two links");
        QCOMPARE(cards.at(0)->dateLabel()->text(), "Mar 5, 2024");
        QVERIFY(cards.at(0)->getButton()->isVisible()); // one of its two links is in the library
        QVERIFY(cards.at(1)->inLibraryMark()->isVisible());
        QVERIFY(!cards.at(1)->getButton()->isVisible());
        QCOMPARE(cards.at(2)->titleLabel()->text(), "Untitled");
        QVERIFY(!cards.at(2)->dateLabel()->isVisible());

        // Spaces alone count as no search. The next search shows that surrounding spaces and
        // letter case are ignored, since " KEPT " finds "Kept".
        page->searchField()->setText("   ");
        for (FeedItemCard *card : cards)
            QVERIFY(card->isVisible());
        page->searchField()->setText(" KEPT ");
        QVERIFY(!cards.at(0)->isVisible() && cards.at(1)->isVisible() && !cards.at(2)->isVisible());
        // The filter has to go before the downloads: it hides the first and third cards, and their
        // indicators and marks couldn't be visible inside hidden cards.
        page->searchField()->clear();

        // Two downloads at once.
        cards.at(2)->getButton()->click();
        cards.at(0)->getButton()->click();
        // Downloads are tracked by item index, so 0 and 2 can run side by side without one
        // replacing the other.
        QVERIFY(page->isDownloading(0) && page->isDownloading(2));
        QVERIFY(cards.at(2)->busyIndicator()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isDownloading(0) && !page->isDownloading(2), 10000);
        QVERIFY(cards.at(0)->inLibraryMark()->isVisible());
        QVERIFY(cards.at(2)->inLibraryMark()->isVisible());
        // Each finished download asks for its own rescan, so two downloads give 2.
        QCOMPARE(f.rescans, 2);
        QCOMPARE(f.notice(), QString());
        // Two links were stored at the start, for a1 and b. The downloads add a2 and c, which
        // makes 4 in the saved file.
        QCOMPARE(SourcesState::load(f.sourcesFile()).states.value("daily").links.size(), 4);
    }

    void browseFailures_data() {
        QTest::addColumn<int>("feedStatus");
        QTest::addColumn<QByteArray>("puzzle"); // what the item's link serves
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("notice");
        // A feed that can't be loaded is reported on the page, while a failing puzzle download is
        // reported as a notice. The empty column in each row says which of the two stays silent.
        QTest::newRow("feed missing") << 404 << QByteArray() << "Couldn't reach Daily just now." << QString();
        QTest::newRow("puzzle missing")
            << 200 << QByteArray() << QString() << "That puzzle couldn't be downloaded just now.";
        QTest::newRow("not a puzzle")
            << 200 << QByteArray("<html>nope</html>") << QString() << "That puzzle couldn't be read.";
    }
    void browseFailures() {
        QFETCH(int, feedStatus);
        QFETCH(QByteArray, puzzle);
        QFETCH(QString, error);
        QFETCH(QString, notice);
        SourcesFixture f;
        HttpResponse feed = HttpResponse::text(test::rssFeed("Daily", {{"One", {"/p/1.puz"}}}));
        // The body remains a valid feed even in the 404 row, so the status alone must cause the
        // failure.
        feed.status = feedStatus;
        f.site.serve("/feed.xml", feed);
        // An empty value leaves the link unserved, which makes the download itself fail. The HTML
        // value downloads but can't be read as a puzzle.
        if (!puzzle.isEmpty())
            f.site.serve("/p/1.puz", HttpResponse::text(puzzle));
        f.publish({SourcesFixture::source("daily", "Daily", f.url("/feed.xml"), true)});
        f.open()->browse("daily");
        auto *page = qobject_cast<BrowsePage *>(f.app->navigator()->top());
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 10000);
        QCOMPARE(page->errorText(), error);
        if (!error.isEmpty()) {
            QVERIFY(page->errorLabel()->isVisible());
            // Without a feed there are no item cards, so first() below would have nothing to
            // return.
            return;
        }
        page->itemCards().first()->getButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.notice(), notice, 10000);
        // After a failure the button comes back, so the user can try again, and nothing was added
        // that would need a rescan.
        QVERIFY(page->itemCards().first()->getButton()->isVisible());
        QCOMPARE(f.rescans, 0);
    }

    void aDownloadEndingAfterThePageClosedShowsNothing() {
        SourcesFixture f;
        f.serveFeed("/feed.xml", "Daily", {{"One", {"/p/1.puz"}}});
        HttpResponse slow = HttpResponse::text(test::puzzleBytes("One"));
        slow.delayMs = 300;
        f.site.serve("/p/1.puz", slow);
        f.publish({SourcesFixture::source("daily", "Daily", f.url("/feed.xml"), true)});
        f.open()->browse("daily");
        // The page is destroyed during this test, so it is held by a guarded pointer, and the wait
        // below tests it before each use.
        QPointer<BrowsePage> page = qobject_cast<BrowsePage *>(f.app->navigator()->top());
        QTRY_VERIFY_WITH_TIMEOUT(page && !page->isLoading(), 10000);
        page->itemCards().first()->getButton()->click();
        // Leaves the page while the 300 ms answer is still pending. The pointer turning null
        // confirms that the page is destroyed, not just hidden.
        f.app->navigator()->pop();
        QTRY_VERIFY(!page);
        // The download outlives its page: the link is still recorded in the state. Only the
        // follow-up is dropped, so no rescan and no notice are expected.
        QTRY_VERIFY_WITH_TIMEOUT(!f.state->of("daily").links.isEmpty(), 10000);
        QCOMPARE(f.rescans, 0);
        QCOMPARE(f.notice(), QString());
    }
};

// The .moc include must stay below the class: Q_OBJECT is used in a .cpp file here, and the
// generated code needs the full class definition.
WORDLARK_TEST(SourcesScreensTest)
#include "tst_sources_screens.moc"
