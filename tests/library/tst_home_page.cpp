/*
 * Drives the home screen as a user would, with keys, clicks, drops and dialogs, and checks the
 * outcome in its state, widgets, notices and saved settings. A test hands `HomeFixture` a setup
 * function that fills the folders and settings before the page starts, then waits for `scanned()`.
 * Dialogs are answered by handlers registered with `onDialog`, which must be in place before the
 * step that opens the dialog; for the first-run dialog that means before the fixture is built. The
 * `watch` object given to `onDialog` has to stay alive as long as its handler is needed.
 */
#include "dialog_driver.h"
#include "game/ui/rate_dialog.h"
#include "game/ui/solver_page.h"
#include "game/ui/star_rating.h"
#include "home_fixture.h"
#include "library/ui/date_range_dialog.h"
#include "library/ui/home_widgets.h"
#include "library/ui/library_dialog.h"
#include "library/ui/library_list.h"
#include "library/ui/suggestion_card.h"
#include "testsupport/stall_probe.h"
#include "testsupport/test_registry.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

using namespace wordlark;
using test::HomeFixture;
using test::HomeFolders;

namespace {

// Three puzzles: two dated, one undated.
void threePuzzles(HomeFolders &folders, Settings &) {
    // Tests refer to these by stem, the file name without folder and extension: `2024-03-05 -
    // Tuesday`, `2024-02-10` and `garden`. The list shows them in this order, newest date first
    // and the undated one last, and tests that use row numbers rely on it.
    folders.addPuzzle("2024-03-05 - Tuesday.puz", "Tuesday Theme", "Ann Lee", "Tricky", 1);
    folders.addPuzzle("2024-02-10.puz", "Winter Words", "Bob Stone", {}, 2);
    folders.addPuzzle("Added/garden.puz", "Garden Party", "Ann Stone", {}, 3);
}

// Reads the list's model, so rows scrolled out of view are counted too, in the order shown.
QStringList shownTitles(HomePage *page) {
    QStringList titles;
    const QAbstractItemModel *model = page->list()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        titles.append(model->index(row, 0).data().toString());
    return titles;
}

} // namespace

class TestHomePage : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and waits for its modal dialog to go, so that none is left open to take
    // the next test's keys and clicks.
    void cleanup() { QTRY_VERIFY(!QApplication::activeModalWidget()); }

    void firstRunAsksWithoutCancel();
    void firstRunClosedWithoutFolder_data();
    void firstRunClosedWithoutFolder();
    void vanishedFolderIsAskedAgain();
    void onePuzzleCount();
    void layoutSwitch_data();
    void layoutSwitch();
    void searchField();
    void ratingMenu_data();
    void ratingMenu();
    void dateRangeHidesUndated();
    void listTaps();
    void compactTapScrollsUp();
    void rowMenuRestartAndDelete();
    void deletingTheSuggestion();
    void randomizeWhenAllDone();
    void markDoneAndUndo();
    void pdfOnlySuggestion();
    void printsTheRenderedPuzzle();
    void printFailureIsShown();
    void printingLeavesTheWindowResponsive();
    void playOpensTheSolver();
    void dropOverlayAndImport();
    void scanFailureOffersRetry();
    void listByKeyboard();
    void rowsTellScreenReaders();
};

void TestHomePage::firstRunAsksWithoutCancel() {
    HomeFolders *foldersSeen = nullptr;
    QString initial;
    // Both flags start with the value that fails the test, so it cannot pass if the dialog never
    // appears.
    bool hadCancel = true, escapeClosed = true;
    auto watch = std::make_unique<QObject>();
    test::onDialog<LibraryDialog>(watch.get(), [&](LibraryDialog *dialog) {
        initial = dialog->pathField()->text();
        hadCancel = dialog->cancelButton() != nullptr;
        // Escape is tried before the folder is accepted, as the dialog would be gone afterwards.
        QTest::keyClick(dialog, Qt::Key_Escape);
        escapeClosed = !dialog->isVisible();
        dialog->useButton()->click();
    });
    HomeFixture f([&](HomeFolders &folders, Settings &settings) {
        // No library path in the settings is what makes this a first run.
        settings.libraryPath.reset();
        foldersSeen = &folders;
        // A fresh install: the samples lie in the program's puzzles folder.
        PuzFile::parse(test::sampleCrossword(5, 5, 7).build());
        folders.folder.write("install/puzzles/sample.puz", test::sampleCrossword(5, 5, 7).build());
    });
    QVERIFY(f.scanned());
    QCOMPARE(initial, QDir(f.folders.folder.filePath("install/puzzles")).absolutePath());
    QVERIFY(!hadCancel);
    QVERIFY(!escapeClosed);
    // The accepted folder has to reach both the running program's settings and the stored ones.
    QCOMPARE(f.app->settings().libraryPath, std::optional(initial));
    QCOMPARE(Settings::load().libraryPath, std::optional(initial));
    QCOMPARE(f.state().entries().size(), 1);
    QVERIFY(f.state().current());
}

void TestHomePage::firstRunClosedWithoutFolder_data() {
    QTest::addColumn<bool>("byCloseButton");
    QTest::newRow("rejected") << false;
    QTest::newRow("window's close button") << true;
}

void TestHomePage::firstRunClosedWithoutFolder() {
    QFETCH(bool, byCloseButton);
    bool closeButton = false;
    auto watch = std::make_unique<QObject>();
    test::onDialog<LibraryDialog>(watch.get(), [&](LibraryDialog *dialog) {
        closeButton = dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint);
        if (byCloseButton)
            dialog->close();
        else
            dialog->done(QDialog::Rejected);
    });
    HomeFixture f([](HomeFolders &, Settings &settings) { settings.libraryPath.reset(); });
    QVERIFY(f.scanned());
    QVERIFY(closeButton);
    // Without a folder there is nothing to scan or add to, so the page shows its empty view with
    // an offer to choose one, and the header's Add button is disabled.
    QCOMPARE(f.page->body(), f.page->emptyView());
    QCOMPARE(f.page->emptyText()->text(), "Choose a puzzles folder to get started.");
    QCOMPARE(f.page->emptyButton()->text(), "Choose folder");
    QCOMPARE(f.page->header()->countText(), "No puzzles yet");
    QVERIFY(!f.page->header()->addButton()->isEnabled());
}

void TestHomePage::vanishedFolderIsAskedAgain() {
    QString initial, title;
    bool hadCancel = false;
    auto watch = std::make_unique<QObject>();
    test::onDialog<LibraryDialog>(watch.get(), [&](LibraryDialog *dialog) {
        initial = dialog->pathField()->text();
        title = dialog->windowTitle();
        hadCancel = dialog->cancelButton() != nullptr;
        dialog->cancelButton()->click();
    });
    QString gone;
    HomeFixture f([&gone](HomeFolders &folders, Settings &settings) {
        // The path is put in the settings but never created, just as if the folder had been moved.
        gone = folders.folder.filePath("moved away");
        settings.libraryPath = gone;
    });
    QVERIFY(f.scanned());
    QCOMPARE(initial, gone);
    // A path is already known, so this dialog can be cancelled, unlike on a first run. The empty
    // view then names the missing folder and offers to add puzzles, not to choose a folder.
    QVERIFY(hadCancel);
    QCOMPARE(f.page->body(), f.page->emptyView());
    QCOMPARE(f.page->emptyText()->text(), "Drop .puz, .pdf or .zip files here, or add them to\n" + gone);
    QCOMPARE(f.page->emptyButton()->text(), "Add puzzles");
}

void TestHomePage::onePuzzleCount() {
    HomeFixture f([](HomeFolders &folders, Settings &) { folders.addPuzzle("one.puz", "One"); });
    QVERIFY(f.scanned());
    QCOMPARE(f.page->header()->countText(), "1 puzzles · 0 done");
    QCOMPARE(f.page->header()->progressShown(), 0.0);
    QCOMPARE(f.page->filters()->shownText(), "1 shown");
    // Nothing else to pick, so the one puzzle is suggested at start, silently.
    QCOMPARE(f.state().current()->title, "One");
    QVERIFY(!f.app->notices()->isShowing());
}

void TestHomePage::layoutSwitch_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("compact");
    // The two rows sit on either side of the limit: 719 is the last compact width and 720 the
    // first wide one.
    QTest::newRow("719") << 719 << true;
    QTest::newRow("720") << 720 << false;
}

void TestHomePage::layoutSwitch() {
    QFETCH(int, width);
    QFETCH(bool, compact);
    HomeFixture f(threePuzzles, QSize(width, 700));
    QVERIFY(f.scanned());
    // Makes sure that the window really got the wanted width; otherwise the layout check below
    // would test some other size.
    QCOMPARE(f.page->width(), width);
    QCOMPARE(f.page->isCompact(), compact);
    QCOMPARE(f.page->list()->isCompact(), compact);
    QVERIFY(f.page->card()->isVisible());
    QVERIFY(f.page->list()->isVisible());
    // The header has a More menu in the compact layout only and returns null in the wide one.
    QCOMPARE(f.page->header()->moreMenu() != nullptr, compact);
}

void TestHomePage::searchField() {
    HomeFixture f(threePuzzles);
    QVERIFY(f.scanned());
    QLineEdit *field = f.page->filters()->searchField();
    f.key(Qt::Key_F);
    QTRY_VERIFY(field->hasFocus());
    // Each word has to match, but they may match in different fields: `garden` is in the title and
    // `stone` in the author. Winter Words, by Bob Stone, has just one of them and is left out.
    QTest::keyClicks(field, "stone garden");
    QCOMPARE(shownTitles(f.page), QStringList{"Garden Party"});
    QCOMPARE(f.page->filters()->shownText(), "1 shown");
    // A search of nothing but spaces filters nothing, so all three puzzles return.
    field->setText("   ");
    QCOMPARE(shownTitles(f.page).size(), 3);
    // Case is ignored, and part of a date is enough: `tuesday` matches the title and `2024-03` the
    // date.
    field->setText("tuesday 2024-03");
    QCOMPARE(shownTitles(f.page), QStringList{"Tuesday Theme"});
    field->setText("nothing like this");
    QVERIFY(f.page->noMatchLabel()->isVisible());
    QCOMPARE(f.page->noMatchLabel()->text(), "No puzzles match these filters.");
}

void TestHomePage::ratingMenu_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("titles");
    // The filter number is the data of the menu's action: -1 for unrated, 0 for any, and a
    // positive number for that many stars or more. With 3 and 5 stars given below, Winter Words is
    // the one unrated puzzle.
    QTest::newRow("unrated") << -1 << "Unrated" << QStringList{"Winter Words"};
    QTest::newRow("three and up") << 3 << "3★ & up" << QStringList{"Tuesday Theme", "Garden Party"};
    QTest::newRow("any") << 0 << "Any rating" << QStringList{"Tuesday Theme", "Winter Words", "Garden Party"};
}

void TestHomePage::ratingMenu() {
    QFETCH(int, filter);
    QFETCH(QString, label);
    QFETCH(QStringList, titles);
    HomeFixture f([](HomeFolders &folders, Settings &settings) {
        threePuzzles(folders, settings);
        settings.ratings.insert("2024-03-05 - Tuesday", 3);
        settings.ratings.insert("garden", 5);
    });
    QVERIFY(f.scanned());
    QMenu *menu = f.page->filters()->ratingMenu();
    QCOMPARE(menu->toolTip(), "Filter by rating");
    // The action is found by its data and not by its text, so the label checked afterwards is an
    // independent result.
    for (QAction *action : menu->actions()) {
        if (action->data().toInt() == filter)
            action->trigger();
    }
    // Shown without a shortcut letter: "&&" is a plain "&".
    QCOMPARE(f.page->filters()->ratingChip()->text().replace("&&", "&"), label);
    // With the doubled signs removed, a remaining `&` would be taken by Qt as the mark of a
    // shortcut letter.
    QVERIFY(!f.page->filters()->ratingChip()->text().remove("&&").contains('&'));
    QCOMPARE(shownTitles(f.page), titles);
}

void TestHomePage::dateRangeHidesUndated() {
    HomeFixture f(threePuzzles);
    QVERIFY(f.scanned());
    QCOMPARE(f.page->filters()->dateChip()->text(), "Any date");
    auto watch = std::make_unique<QObject>();
    std::optional<DateRange> offered;
    test::onDialog<DateRangeDialog>(watch.get(), [&offered](DateRangeDialog *dialog) {
        // Accepted unchanged, the dialog gives the span of the dated puzzles, February 10 to March
        // 5. Both dated ones stay, and the undated one goes because a date range is set at all.
        offered = dialog->range();
        dialog->accept();
    });
    f.page->filters()->dateChip()->click();
    // The test waits here because the dialog need not have been answered by the time the click
    // returns.
    QTRY_VERIFY(offered);
    QCOMPARE(*offered, DateRange(QDate(2024, 2, 10), QDate(2024, 3, 5)));
    QTRY_COMPARE(f.page->filters()->dateChip()->text(), "Feb 10, 2024 – Mar 5, 2024");
    QCOMPARE(shownTitles(f.page), (QStringList{"Tuesday Theme", "Winter Words"}));
    QVERIFY(f.page->filters()->clearDateButton()->isVisible());
    f.page->filters()->clearDateButton()->click();
    QCOMPARE(shownTitles(f.page).size(), 3);
    QCOMPARE(f.page->filters()->dateChip()->text(), "Any date");
}

void TestHomePage::listTaps() {
    HomeFixture f(threePuzzles);
    QVERIFY(f.scanned());
    LibraryListView *list = f.page->list();
    const QRect row = list->rowRect(1); // Winter Words
    // The clicks are aimed with the delegate's own geometry, so they follow the checkbox, stars
    // and title if the row's layout changes.
    const LibraryRowDelegate::Geometry g = LibraryRowDelegate::geometry(row, false);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, g.checkbox.center().toPoint());
    QVERIFY(f.state().isDone(f.entry("2024-02-10")));
    QCOMPARE(f.page->header()->countText(), "3 puzzles · 1 done");
    // Aims at the fourth star, counting each star as wide as it is high: with a height of 20 the
    // click lands 70 pixels in, halfway through the star from 60 to 80.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(int(g.stars.left() + g.stars.height() * 3.5), int(g.stars.center().y())));
    QCOMPARE(f.state().stars(f.entry("2024-02-10")), 4);
    // A single click on the title only makes the row the suggestion; it does not open the puzzle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(int(g.title.left()) + 5, row.center().y()));
    QCOMPARE(f.state().current()->stem, "2024-02-10");
    QCOMPARE(f.page->card()->titleText(), "Winter Words");
}

void TestHomePage::compactTapScrollsUp() {
    HomeFixture f([](HomeFolders &folders, Settings &settings) { folders.fillMixed(settings); },
                  QSize(400, 700));
    QVERIFY(f.scanned());
    QVERIFY(f.page->isCompact());
    QScrollBar *bar = f.page->compactScroll()->verticalScrollBar();
    // The scroll range is known only after the long list has been laid out, and setting the bar
    // earlier would be cut to a smaller maximum.
    QTRY_VERIFY(bar->maximum() > 1000);
    bar->setValue(1200);
    LibraryListView *list = f.page->list();
    // In the compact layout the whole page scrolls, with the list as part of it. The point is
    // therefore given in page coordinates, 200 pixels below the visible top at 1200, and then
    // converted to the list's own.
    const QPoint inList = list->mapFrom(f.page->compactScroll()->widget(), QPoint(200, 1200 + 200));
    const QModelIndex index = list->indexAt(inList);
    QVERIFY(index.isValid());
    // Noted before the tap, since the row is no longer under that point once the page has moved.
    const QString title = index.data().toString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, inList);
    QCOMPARE(f.state().current()->title, title);
    // The suggestion card is at the top of the page, so a tap has to bring it back into view; the
    // movement may take time, hence the wait.
    QTRY_COMPARE(bar->value(), 0);
    QCOMPARE(f.page->card()->titleText(), title);
    // A double tap opens nothing on the compact list.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    QCOMPARE(f.app->navigator()->top(), f.page.data());
}

void TestHomePage::rowMenuRestartAndDelete() {
    QString key;
    HomeFixture f([&key](HomeFolders &folders, Settings &settings) {
        threePuzzles(folders, settings);
        // The returned key names the puzzle's progress file, both for writing progress here and
        // for checking its removal later.
        key = folders.addPuzzle("started.puz", "Started", "Cy", {}, 9);
        folders.writeProgress(key, 0.5, 100);
        settings.ratings.insert("started", 2);
    });
    QVERIFY(f.scanned());
    // A puzzle without progress has nothing to restart, so deleting is its one entry; with
    // progress, Restart comes first.
    QMenu *fresh = f.page->openRowMenu(f.entryIndex("garden"), QPoint(10, 10));
    QCOMPARE(fresh->actions().size(), 1);
    QCOMPARE(fresh->actions().first()->text(), "Delete puzzle");
    fresh->close();

    QMenu *menu = f.page->openRowMenu(f.entryIndex("started"), QPoint(10, 10));
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().first()->text(), "Restart puzzle");
    QString title;
    auto watch = std::make_unique<QObject>();
    // Handles the confirmation as a general `DialogFrame` and picks its button by text.
    test::onDialog<DialogFrame>(watch.get(), [&title](DialogFrame *dialog) {
        title = dialog->windowTitle();
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == "Restart")
                button->click();
        }
    });
    menu->actions().first()->trigger();
    QTRY_COMPARE(f.notice(), "Restarted “Started”.");
    QCOMPARE(title, "Restart this puzzle?");
    // Restarting removes the progress file and with it the status, but the rating of 2 belongs to
    // the settings and stays.
    QVERIFY(!QFile::exists(Progress::filePath(key, f.folders.progress())));
    QCOMPARE(f.state().status(f.entry("started")), "");
    QCOMPARE(f.state().stars(f.entry("started")), 2);
}

void TestHomePage::deletingTheSuggestion() {
    HomeFixture f([](HomeFolders &folders, Settings &settings) {
        threePuzzles(folders, settings);
        // The PDF shares the stem `garden` with the puzzle, so the two form one entry. Deleting it
        // has to remove both files, and the count goes from 3 to 2.
        folders.addPdf("PDFs/garden.pdf");
        settings.suggestion = "garden";
        settings.completed.insert("garden", "2024-01-01");
    });
    QVERIFY(f.scanned());
    auto watch = std::make_unique<QObject>();
    test::onDialog<DialogFrame>(watch.get(), [](DialogFrame *dialog) {
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == "Delete")
                button->click();
        }
    });
    f.page->remove(f.entry("garden"));
    QTRY_COMPARE(f.notice(), "Deleted “Garden Party”.");
    QTRY_COMPARE(f.state().entries().size(), 2);
    QVERIFY(!f.folders.folder.exists("library/Added/garden.puz"));
    QVERIFY(!f.folders.folder.exists("library/PDFs/garden.pdf"));
    // Another unfinished puzzle comes up; the done mark stays in the settings.
    QVERIFY(f.state().current());
    QVERIFY(f.state().current()->stem != "garden");
    QVERIFY(f.app->settings().completed.contains("garden"));
}

void TestHomePage::randomizeWhenAllDone() {
    HomeFixture f([](HomeFolders &folders, Settings &settings) {
        threePuzzles(folders, settings);
        settings.suggestion = "garden";
        // With every stem marked done there is nothing left to pick, so R gives a notice and
        // leaves the suggestion as it was.
        for (const char *stem : {"2024-03-05 - Tuesday", "2024-02-10", "garden"})
            settings.completed.insert(stem, "2024-01-01");
    });
    QVERIFY(f.scanned());
    f.key(Qt::Key_R);
    QTRY_COMPARE(f.notice(), "Every puzzle is marked done. Nicely solved!");
    QCOMPARE(f.state().current()->stem, "garden");
}

void TestHomePage::markDoneAndUndo() {
    HomeFixture f([](HomeFolders &folders, Settings &settings) {
        threePuzzles(folders, settings);
        settings.suggestion = "garden";
    });
    QVERIFY(f.scanned());
    QString title, message;
    auto watch = std::make_unique<QObject>();
    test::onDialog<RateDialog>(watch.get(), [&](RateDialog *dialog) {
        title = dialog->windowTitle();
        QCOMPARE(dialog->value(), 0);
        QTest::mouseClick(dialog->stars(), Qt::LeftButton, {}, dialog->stars()->starRect(4).center());
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == "Mark Done")
                button->click();
        }
    });
    f.key(Qt::Key_D);
    QTRY_VERIFY(f.state().isDone(f.entry("garden")));
    QCOMPARE(title, "Nicely done!");
    QCOMPARE(f.state().stars(f.entry("garden")), 4);
    // Two unfinished puzzles remain and either may come next, so the notice is compared with the
    // title of whichever was picked.
    QVERIFY(f.state().current()->stem != "garden");
    QCOMPARE(f.notice(), "Marked “Garden Party” done. Up next: “" + f.state().current()->title + "”.");
    QPushButton *undo = f.noticeAction();
    QVERIFY(undo);
    QCOMPARE(undo->text(), "Undo");
    // Undo takes back the whole step: the done mark, the rating, the change of suggestion and what
    // was stored. The rating is removed altogether and not set to 0, because the puzzle had none
    // before.
    undo->click();
    QVERIFY(!f.state().isDone(f.entry("garden")));
    QVERIFY(!f.app->settings().ratings.contains("garden"));
    QCOMPARE(f.state().current()->stem, "garden");
    QVERIFY(!Settings::load().completed.contains("garden"));
}

void TestHomePage::pdfOnlySuggestion() {
    HomeFixture f([](HomeFolders &folders, Settings &settings) {
        threePuzzles(folders, settings);
        // No puzzle file has this stem, so the PDF becomes an entry of its own that can be printed
        // but not played.
        folders.addPdf("PDFs/Printed only.pdf");
        settings.suggestion = "Printed only";
    });
    QVERIFY(f.scanned());
    SuggestionCard *card = f.page->card();
    QVERIFY(card->showsPdfBox());
    QVERIFY(!card->playButton()->isEnabled());
    QCOMPARE(card->playButton()->text(), "Play");
    QCOMPARE(card->playButton()->toolTip(), "This puzzle is a PDF only");
    QVERIFY(card->printButton()->isEnabled());
    // The disabled Play button does not cover the keyboard: Enter still arrives, and has to
    // explain itself instead of opening a page.
    f.key(Qt::Key_Return);
    QTRY_COMPARE(f.notice(), "“Printed only” is a PDF only, so it can be printed but not played.");
    QCOMPARE(f.app->navigator()->top(), f.page.data());
}

void TestHomePage::printsTheRenderedPuzzle() {
    HomeFixture f([](HomeFolders &folders, Settings &settings) {
        threePuzzles(folders, settings);
        settings.suggestion = "garden";
    });
    QVERIFY(f.scanned());
    f.key(Qt::Key_P);
    // The count is -1 until something is printed, so a positive value shows that pages came
    // through.
    QTRY_VERIFY(f.printedPages > 0);
    QCOMPARE(f.printedName, "Garden Party");
    QVERIFY(!f.page->isPrinting());
    QVERIFY(f.page->card()->printButton()->isEnabled());
}

void TestHomePage::printFailureIsShown() {
    HomeFixture f([](HomeFolders &folders, Settings &settings) {
        // The file has the right extension but no PDF content, so it is listed as usual and fails
        // only when it is printed.
        folders.addPdf("broken.pdf", "not a pdf at all");
        settings.suggestion = "broken";
    });
    QVERIFY(f.scanned());
    f.page->print();
    // Only the start of the notice is fixed; the reason follows it. The page count staying at -1
    // shows that nothing was printed, and the page must also leave its printing state after a
    // failure.
    QTRY_VERIFY(f.notice().startsWith("Could not print: "));
    QCOMPARE(f.printedPages, -1);
    QTRY_VERIFY(!f.page->isPrinting());
}

void TestHomePage::printingLeavesTheWindowResponsive() {
    HomeFixture f([](HomeFolders &folders, Settings &settings) {
        folders.addPuzzle("2024-03-05 - Big.puz", "Big Sunday", "Ann Lee", {}, 7, 21);
        settings.suggestion = "2024-03-05 - Big";
    });
    QVERIFY(f.scanned());
    f.printTo = f.folders.folder.filePath("printed.pdf");
    // The probe is started before printing and read after it ends, so it covers the whole job.
    // Printing as such may take up to two minutes here; what counts is the longest time the event
    // loop was held up.
    const test::StallProbe probe;
    f.page->print();
    QTRY_VERIFY_WITH_TIMEOUT(!f.page->isPrinting(), 120000);
    const qint64 longest = probe.longestMs();
    qInfo("longest event-loop stall while printing a 21x21 puzzle: %lld ms", longest);
    // A failed print would also end quickly and without stalls, so an empty notice and a file of
    // real size are needed for the measurement to mean anything.
    QVERIFY2(f.notice().isEmpty(), qPrintable(f.notice()));
    QVERIFY(QFileInfo(f.printTo).size() > 10000);
    // 50 ms on an idle machine; the limit allows for a loaded one.
    QVERIFY2(longest < test::kStallLimitMs, qPrintable(QString::number(longest)));
}

void TestHomePage::playOpensTheSolver() {
    HomeFixture f([](HomeFolders &folders, Settings &settings) {
        threePuzzles(folders, settings);
        settings.suggestion = "garden";
    });
    QVERIFY(f.scanned());
    const LibraryListView *list = f.page->list();
    const QRect row = list->rowRect(0);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 260, row.center().y()));
    auto *solver = qobject_cast<SolverPage *>(f.app->navigator()->top());
    QVERIFY(solver);
    QCOMPARE(solver->game().puz().title(), "Tuesday Theme");
    // Opening a row by double click also makes it the suggestion, so the card belongs to this
    // puzzle after the return.
    QCOMPARE(f.state().current()->stem, "2024-03-05 - Tuesday");
    solver->game().type("A");
    f.clock.advanceSeconds(30);
    f.app->navigator()->pop();
    QTRY_COMPARE(f.app->navigator()->top(), f.page.data());
    // One letter is enough for progress. It shows up some time after the page is left, so the test
    // waits for it before reading the button.
    QTRY_VERIFY(f.state().progressOf(f.entry("2024-03-05 - Tuesday")) > 0);
    QCOMPARE(f.page->card()->playButton()->text(), "Continue");
}

void TestHomePage::dropOverlayAndImport() {
    HomeFixture f(threePuzzles);
    QVERIFY(f.scanned());
    // The file lies outside the library, so a scan alone would not find it; it has to be copied
    // into the `Added` folder.
    const QString outside =
        f.folders.folder.write("elsewhere/New one.puz", test::sampleCrossword(5, 5, 42).build());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(outside)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(f.page, &enter);
    QVERIFY(enter.isAccepted());
    QVERIFY(f.page->isDragging());
    QDragLeaveEvent leave;
    QApplication::sendEvent(f.page, &leave);
    QVERIFY(!f.page->isDragging());
    // Entered again after the leave, so that the drop itself is seen to end the dragging state.
    QApplication::sendEvent(f.page, &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(f.page, &drop);
    QVERIFY(!f.page->isDragging());
    // The import and the new scan go on after the event returns; the three puzzles at the start
    // become four.
    QTRY_COMPARE_WITH_TIMEOUT(f.state().entries().size(), 4, 10000);
    QVERIFY(f.folders.folder.exists("library/Added/New one.puz"));
}

void TestHomePage::scanFailureOffersRetry() {
    HomeFixture f([](HomeFolders &folders, Settings &) {
        folders.addPuzzle("one.puz", "One");
        QDir().mkpath(folders.library() + "/locked");
        // A subfolder without any permissions makes the scan fail even though the library also
        // holds a readable puzzle.
        QFile::setPermissions(folders.library() + "/locked", QFileDevice::Permissions());
    });
    // Some accounts and systems can read the folder in spite of its permissions. This has to be
    // found out while they are still removed, and such a run is skipped below because its scan
    // does not fail.
    const bool listable = QDir(f.folders.library() + "/locked").isReadable();
    QVERIFY(f.scanned());
    // The rights are given back before Retry, which could not succeed otherwise, and before the
    // skip, so that the temporary folder can be deleted.
    QFile::setPermissions(f.folders.library() + "/locked",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (listable)
        QSKIP("running with rights that read every folder");
    QVERIFY(f.notice().startsWith("Could not scan the library: "));
    QPushButton *retry = f.noticeAction();
    QVERIFY(retry);
    QCOMPARE(retry->text(), "Retry");
    retry->click();
    QTRY_COMPARE(f.state().entries().size(), 1);
}

void TestHomePage::listByKeyboard() {
    HomeFixture f([](HomeFolders &folders, Settings &settings) {
        threePuzzles(folders, settings);
        settings.suggestion = "garden";
    });
    QVERIFY(f.scanned());
    LibraryListView *list = f.page->list();
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    // Getting the focus is enough to make the first row current, so the arrow keys have a place to
    // start from.
    QCOMPARE(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 1);
    const QString second = shownTitles(f.page)[1];

    // Space suggests the row, digits rate it, D marks it done; the row keeps the keyboard.
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(f.state().current()->title, second);
    // Noted while this row is the suggestion, so the checks below look up the same puzzle whatever
    // is suggested by then.
    const QString stem = f.state().current()->stem;
    QTest::keyClick(list, Qt::Key_4);
    QCOMPARE(f.state().stars(f.entry(stem)), 4);
    QTest::keyClick(list, Qt::Key_D);
    QVERIFY(f.state().isDone(f.entry(stem)));
    QCOMPARE(list->currentIndex().row(), 1);

    // The Menu key opens the row's menu.
    QTest::keyClick(list, Qt::Key_Menu);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(menu->actions().last()->text(), "Delete puzzle");
    // An open popup takes the keyboard, so the menu has to be gone before Enter is sent to the
    // list.
    menu->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // Enter opens it.
    QTest::keyClick(list, Qt::Key_Return);
    auto *solver = qobject_cast<SolverPage *>(f.app->navigator()->top());
    QVERIFY2(solver, "Enter did not open the puzzle");
    QCOMPARE(solver->game().puz().title(), second);
}

void TestHomePage::rowsTellScreenReaders() {
    HomeFixture f([](HomeFolders &folders, Settings &settings) {
        const QString key = folders.addPuzzle("2024-03-05 - Tuesday.puz", "Tuesday Theme", "Ann Lee", {}, 1);
        // These give the text expected below: 0.449 rounds to 45%, and 727 seconds are 12 × 60 +
        // 7, shown as 12:07.
        folders.writeProgress(key, 0.449, 727);
        folders.addPuzzle("Added/garden.puz", "Garden Party", "Ann Stone", {}, 3);
        settings.ratings.insert("2024-03-05 - Tuesday", 3);
        // The day of completion is not the puzzle's own date, so this row must still be read out
        // as having no date.
        settings.completed.insert("garden", "2024-03-06");
        settings.suggestion = "garden";
    });
    QVERIFY(f.scanned());
    // Asks for the rows the way assistive software does. Each is one sentence with title, author,
    // date, state and rating, and `up next` is added for the suggestion.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(f.page->list());
    QVERIFY(list);
    QStringList rows;
    for (int i = 0; i < list->childCount(); ++i) {
        // The interface may return null for a child, so such a row is left out and the check below
        // then shows the names that were found.
        if (QAccessibleInterface *row = list->child(i))
            rows.append(row->text(QAccessible::Name));
    }
    QVERIFY2(
        rows.contains("Tuesday Theme, by Ann Lee, Tuesday, March 5, 2024, in progress, 45% · 12:07, 3 of 5 "
                      "stars"),
        qPrintable(rows.join('\n')));
    QVERIFY2(rows.contains("Garden Party, by Ann Stone, no date, done, not rated, up next"),
             qPrintable(rows.join('\n')));
}

WORDLARK_TEST(TestHomePage)
#include "tst_home_page.moc"
