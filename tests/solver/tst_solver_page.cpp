/*
 * Drives a solver page with key presses, clicks and window resizes, then checks what the game, the
 * page's widgets, the notices and the saved files show afterwards. A test builds its own
 * SolverFixture, which owns the app window, the page, a settable clock and a progress folder, so
 * game state does not pass from one test to the next. Dialogs are met by a handler queued with
 * onNextDialog() or answerNextDialog(), which acts while the dialog is open. Some results arrive
 * through the event loop and are awaited with the QTRY macros, while plain QCOMPARE and QVERIFY
 * mark what must already hold when the call returns.
 */
#include "solver_page_fixture.h"

#include "app/theme_choice.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/theme.h"
#include "game/game_fixtures.h"
#include "game/progress.h"
#include "game/solver_texts.h"
#include "game/ui/clue_bar.h"
#include "game/ui/clue_panel.h"
#include "game/ui/clue_tile.h"
#include "game/ui/elided_text.h"
#include "game/ui/on_screen_keyboard.h"
#include "game/ui/puzzle_grid_view.h"
#include "game/ui/rate_dialog.h"
#include "game/ui/rebus_dialog.h"
#include "game/ui/solver_controls.h"
#include "game/ui/solver_header.h"
#include "game/ui/solver_settings_dialog.h"
#include "game/ui/star_rating.h"
#include "game/ui/toggle_switch.h"
#include "testsupport/sample_crossword.h"
#include "testsupport/test_registry.h"
#include "testsupport/unwritable_folder.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace wordlark;
using test::SolverFixture;

namespace {

// Builds a square crossword and sends it through the real parser, so the tests get a PuzFile made
// the way a file on disk would be. An empty title is allowed, and headers() depends on that.
PuzFile sample(int size = 15, QByteArray title = "Sample") {
    test::PuzBuilder builder = test::sampleCrossword(size, size, 3);
    builder.title = title;
    return PuzFile::parse(builder.build());
}

QString noticeText(SolverFixture &f) {
    return f.app->notices()->currentText();
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name without the ending, which then runs once per row and reads
// its values with QFETCH.
class TestSolverPage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and data row. Waiting for the last modal dialog
    // to go keeps it from taking the keys of the next test, and a dialog that stays open fails the
    // test that left it behind.
    void cleanup() { QTRY_VERIFY(!QApplication::activeModalWidget()); }

    void keysGoToOpenDialogs();
    void modifiedKeysNeverType_data();
    void modifiedKeysNeverType();
    void heldKeys();
    void tabAndEnterMoveBetweenWords();
    void rebus_data();
    void rebus();
    void rebusFieldFilters();
    void twoQuickEscapesAskOnce();
    void checkNotices();
    void revealAllAsksFirst();
    void solvedAsksForARating_data();
    void solvedAsksForARating();
    void onScreenKeyboard();
    void compactKeepsTheZoom();
    void drawerOpensAndCloses();
    void clueListFollowsTheCursor();
    void cluePanelToggleIsSaved();
    void savesOnClose();
    void failedSavesAreTold_data();
    void failedSavesAreTold();
    void minimisingPausesButLosingFocusDoesNot();
    void headers();
    void timerHiddenButRunning();
    void leaving();
    void tabReachesEveryAction_data();
    void tabReachesEveryAction();
    void keysWorkTheFocusedButton();
    void gridTellsScreenReadersTheSquare();
};

// Compares two cursors: the text cursor in the rebus field and the game's cursor in the grid. Left
// and Backspace must act on the field alone while the dialog is open.
void TestSolverPage::keysGoToOpenDialogs() {
    SolverFixture f(test::catGrid());
    f.key(Qt::Key_Escape); // opens the rebus dialog
    QString typed;
    // Starts at an impossible square, so a value of 0 or more proves that the handler ran. The
    // handler writes to these locals by reference, so the test has to wait for it before
    // returning.
    int cursorInside = -1;
    test::onNextDialog(f.app.get(), [&](QDialog *dialog) {
        auto *rebus = qobject_cast<RebusDialog *>(dialog);
        // Inside a lambda QVERIFY leaves just the lambda. A dialog of another type therefore
        // leaves cursorInside at -1, and the wait below fails as well.
        QVERIFY(rebus);
        QTest::keyClicks(rebus->field(), "ab");
        // With "ab" typed, Left puts the text cursor between the two letters, so Backspace removes
        // the "a" and "b" is left. Had Backspace come first, the "b" would have gone instead.
        QTest::keyClick(rebus->field(), Qt::Key_Left);
        QTest::keyClick(rebus->field(), Qt::Key_Backspace);
        typed = rebus->field()->text();
        cursorInside = f.game().cursor();
        rebus->reject();
    });
    QTRY_VERIFY(cursorInside >= 0);
    QCOMPARE(typed, "b");
    QCOMPARE(cursorInside, 0);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // The dialog was rejected, so its "b" must not reach the fill.
    QCOMPARE(f.game().fill(), test::fillPattern("---------"));
    // Back on the page, keys reach the grid again.
    f.type("c");
    QCOMPARE(f.game().fill().first(), "C");
}

// The text column holds what a key event may carry beside its code. Meta+A comes with a plain "a",
// so a page that looked at the text alone would type it. Tab and Right have a meaning of their own
// in the grid, which the modifier must switch off.
void TestSolverPage::modifiedKeysNeverType_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::newRow("ctrl+c") << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03";
    QTest::newRow("alt+tab") << int(Qt::Key_Tab) << int(Qt::AltModifier) << "";
    QTest::newRow("meta+a") << int(Qt::Key_A) << int(Qt::MetaModifier) << "a";
    QTest::newRow("ctrl+right") << int(Qt::Key_Right) << int(Qt::ControlModifier) << "";
}

void TestSolverPage::modifiedKeysNeverType() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    SolverFixture f(test::catGrid());
    // Counting the signal is stricter than comparing the fill, because it also catches a change
    // that was made and then undone.
    QSignalSpy changes(&f.game(), &Game::changed);
    f.key(key, Qt::KeyboardModifiers(modifiers), text);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(f.game().fill(), test::fillPattern("---------"));
    QCOMPARE(f.game().cursor(), 0);
}

// Uses f.key() with its last argument set to true for the repeats of a held key. One press and two
// repeats of X fill squares 0 to 2 and leave the cursor on 3.
void TestSolverPage::heldKeys() {
    SolverFixture f(test::rowOfFive());
    f.key(Qt::Key_X, Qt::NoModifier, "x");
    f.key(Qt::Key_X, Qt::NoModifier, "x", true);
    f.key(Qt::Key_X, Qt::NoModifier, "x", true);
    QCOMPARE(f.game().fill(), test::fillPattern("XXX--"));
    QCOMPARE(f.game().cursor(), 3);

    f.key(Qt::Key_Period, Qt::NoModifier, ".");
    for (int i = 0; i < 4; ++i)
        f.key(Qt::Key_Period, Qt::NoModifier, ".", true);
    QVERIFY(f.game().pencilMode());
    QVERIFY(f.page->clueBar()->pencil()->isOn());
    f.type("y");
    // The cursor stood on square 3 after the three X's, so that is where the "y" lands, and it
    // must be a pencilled letter.
    QVERIFY(f.game().pencil().at(3));
}

// Walks the word order of the grid: the across words 1A and 3A come first, then the down words
// from 1D. Qt reports Shift+Tab as Key_Backtab, and the main Return key and the keypad Enter as
// two different codes, so each is sent once.
void TestSolverPage::tabAndEnterMoveBetweenWords() {
    SolverFixture f(test::catGrid());
    f.key(Qt::Key_Tab, Qt::NoModifier, "\t");
    QCOMPARE(f.game().currentWord()->label(), "3A");
    f.key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(f.game().currentWord()->label(), "1A");
    f.key(Qt::Key_Return, Qt::NoModifier, "\r");
    QCOMPARE(f.game().currentWord()->label(), "3A");
    f.key(Qt::Key_Enter, Qt::KeypadModifier, "\r");
    QCOMPARE(f.game().currentWord()->label(), "1D");
    // The clue bar follows.
    QCOMPARE(f.page->clueBar()->label()->text(), "1D");
}

// "before" is what the first square holds, "prefilled" what the dialog must open with, and "after"
// and "cursorAfter" what its Enter must leave. Lower case goes in and capitals come out. An empty
// entry keeps both the old letters and the cursor, while a real entry moves on to square 1.
void TestSolverPage::rebus_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("prefilled");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursorAfter");
    QTest::newRow("two letters shown, replaced") << "HE"
                                                 << "HE"
                                                 << "heart"
                                                 << "HEART" << 1;
    QTest::newRow("empty enter changes nothing") << "HE"
                                                 << "HE"
                                                 << ""
                                                 << "HE" << 0;
    QTest::newRow("empty square") << ""
                                  << ""
                                  << "x9"
                                  << "X9" << 1;
}

// Opens the dialog with Insert, the second key for it beside Escape, and answers it from within
// the handler.
void TestSolverPage::rebus() {
    QFETCH(QString, before);
    QFETCH(QString, prefilled);
    QFETCH(QString, entered);
    QFETCH(QString, after);
    QFETCH(int, cursorAfter);
    SolverFixture f(test::rowOfFive());
    QStringList fill(5);
    fill[0] = before;
    f.game().setFill(fill);
    QString shown;
    bool answered = false;
    test::onNextDialog(f.app.get(), [&](QDialog *dialog) {
        auto *rebus = qobject_cast<RebusDialog *>(dialog);
        answered = true;
        shown = rebus->field()->text();
        // The field opens with the square's letters in it. Clearing it first makes the typed text
        // replace them, and in the row with nothing to type it makes Enter submit an empty field.
        rebus->field()->clear();
        QTest::keyClicks(rebus->field(), entered);
        QTest::keyClick(rebus->field(), Qt::Key_Return); // Enter in the field is "Enter"
    });
    f.key(Qt::Key_Insert);
    QTRY_VERIFY(answered);
    // In the row that changes nothing this holds from the start, so the wait for the dialog to
    // close is what makes the cursor and focus checks below meaningful.
    QTRY_COMPARE(f.game().fill().first(), after);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(shown, prefilled);
    QCOMPARE(f.game().cursor(), cursorAfter);
    QVERIFY(f.pageHasFocus());
}

// Sends both keys before waiting, so the second request is made when the first dialog has not been
// answered yet. The dialogs are counted among the children of the dialog's parent, where a second
// one would raise the count to 2.
void TestSolverPage::twoQuickEscapesAskOnce() {
    SolverFixture f(test::rowOfFive());
    int dialogs = -1;
    test::onNextDialog(f.app.get(), [&](QDialog *dialog) {
        // Let the second key's request run inside this dialog's loop first.
        QTimer::singleShot(50, dialog, [&dialogs, dialog] {
            // The dialog is also the timer's context object, so the callback is dropped if the
            // dialog is destroyed within the 50 ms.
            dialogs = int(dialog->parentWidget()->findChildren<RebusDialog *>().size());
            dialog->reject();
        });
    });
    f.key(Qt::Key_Escape);
    f.key(Qt::Key_Escape);
    QTRY_COMPARE(dialogs, 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(f.pageHasFocus());
}

void TestSolverPage::rebusFieldFilters() {
    RebusDialog dialog(nullptr, QString());
    QTest::keyClicks(dialog.field(), "abc-de f.g");
    QCOMPARE(dialog.field()->text(), "abcdefg");
    QTest::keyClicks(dialog.field(), "HIJKLMN");
    QCOMPARE(dialog.field()->text(), "abcdefgHIJ"); // ten at most
}

// Counts wrong letters over two scopes. The first argument of assist() is false for a check and
// true for a reveal.
void TestSolverPage::checkNotices() {
    SolverFixture f(sample(), QSize(1200, 800), [](Settings &s) { s.assistsEnabled = true; });
    // A minute is longer than the test takes, so a notice does not time out between being raised
    // and being read. The test dismisses them itself to make room for the next one.
    f.app->notices()->setPassingMs(60000);
    Game &game = f.game();
    const Word &word = *game.currentWord();
    // A letter other than the answer for each of the word's first squares.
    auto wrongAt = [&](int cell) {
        // Takes "a" unless the answer is A, and then "b". For an answer of C it types "a", which
        // is wrong whatever the puzzle holds.
        return game.puz().answers().at(cell) == QLatin1String("A") ? QStringLiteral("b")
                                                                   : QStringLiteral("a");
    };
    // The letters are typed at the cursor, not at the given cell. This works because the game
    // starts on the first square of its current word and moves one square on after a letter.
    f.type(wrongAt(word.cells.at(0)));
    f.page->assist(false, Scope::word);
    QCOMPARE(noticeText(f), "1 wrong letter marked.");
    f.app->notices()->dismiss();
    f.type(wrongAt(word.cells.at(1)));
    f.type(wrongAt(word.cells.at(2)));
    f.page->assist(false, Scope::puzzle);
    // The count covers all wrong letters in the scope, including the one marked by the earlier
    // check: 1 + 2 = 3.
    QTRY_COMPARE(noticeText(f), "3 wrong letters marked.");
    QCOMPARE(game.marks().count(Mark::wrong), 3);
    f.app->notices()->dismiss();
    // The three wrong letters are the only ones in the grid and none is in this word, so all its
    // squares are empty. Empty squares must not count as wrong.
    game.selectWord(game.downWords().back());
    f.page->assist(false, Scope::word);
    QTRY_COMPARE(noticeText(f), "Everything checked is correct.");
}

// Revealing everything cannot go ahead without a yes. Both answers are queued before assist() is
// called, because the question is asked and answered inside that call; the checks right after it
// do not wait.
void TestSolverPage::revealAllAsksFirst() {
    SolverFixture f(test::catGrid(), QSize(1200, 800), [](Settings &s) { s.assistsEnabled = true; });
    QString title;
    test::answerNextDialog(f.app.get(), "Keep solving", &title);
    f.page->assist(true, Scope::puzzle);
    QCOMPARE(title, "Reveal the whole puzzle?");
    QCOMPARE(f.game().fill(), test::fillPattern("---------"));
    QVERIFY(f.pageHasFocus());

    test::answerNextDialog(f.app.get(), "Reveal");
    f.page->assist(true, Scope::puzzle);
    // Revealing the answers counts as solving, so the rating question comes up here as it does
    // after typing the last letter.
    QVERIFY(f.game().solved());
    QCOMPARE(f.game().fill(), test::fillPattern("CATA.OROW"));
    // The "Solved!" question follows.
    test::answerNextDialog(f.app.get(), "Done", &title);
    QTRY_COMPARE(f.solvedCalls, 1);
    QCOMPARE(title, "Solved!");
    // "Done" without a chosen star reports 0.
    QCOMPARE(f.solvedRating, 0);
}

// A "stored" of 0 means that no rating is saved, and a "stars" of 0 that no star is clicked. The
// last row shows that leaving the stars alone hands back the saved 3 rather than 0.
void TestSolverPage::solvedAsksForARating_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("stars");
    QTest::addColumn<int>("expected");
    QTest::newRow("closed without choosing") << 0 << 0 << 0;
    QTest::newRow("four stars") << 0 << 4 << 4;
    QTest::newRow("keeps the stored rating") << 3 << 0 << 3;
}

void TestSolverPage::solvedAsksForARating() {
    QFETCH(int, stored);
    QFETCH(int, stars);
    QFETCH(int, expected);
    SolverFixture f(test::rowOfFive(), QSize(1200, 800), [stored](Settings &s) {
        // With 0 no entry is added, so those rows test a puzzle that is missing from the ratings,
        // not one rated 0.
        if (stored)
            s.ratings.insert(QStringLiteral("test-puzzle"), stored);
    });
    // Moves the fixture's clock, so no real time passes. 425 seconds are 7 minutes and 5 seconds,
    // which the message must show as 7:05. It has to happen before the last letter, as that ends
    // the solve.
    f.clock.advanceSeconds(425);
    QString title;
    QString message;
    int start = -1;
    test::onNextDialog(f.app.get(), [&](QDialog *dialog) {
        auto *rate = qobject_cast<RateDialog *>(dialog);
        QVERIFY(rate);
        title = rate->windowTitle();
        start = rate->value();
        const QStringList texts = [&] {
            QStringList all;
            for (QLabel *label : rate->findChildren<QLabel *>())
                all << label->text();
            return all;
        }();
        // value(0) gives an empty string when no label matches, so a missing message fails the
        // comparison below instead of stopping the program on a bad index.
        message = texts.filter("You finished").value(0);
        if (stars)
            QTest::mouseClick(rate->stars(), Qt::LeftButton, {}, rate->stars()->starRect(stars).center());
        QTest::keyClick(rate, Qt::Key_Escape); // cannot be dismissed
        QVERIFY(rate->isVisible());
        test::button(rate, "Done")->click();
    });
    for (const QString letter : {"a", "b", "c", "d", "e"})
        f.type(letter);
    // The puzzle is solved as soon as the last letter is in, while the rating is reported later,
    // once the dialog has been closed. That is why the next line waits and this one does not.
    QVERIFY(f.game().solved());
    QTRY_COMPARE(f.solvedCalls, 1);
    QCOMPARE(title, "Solved!");
    QCOMPARE(message, "You finished “Tiny” in 7:05. How was it?");
    QCOMPARE(start, stored);
    QCOMPARE(f.solvedRating, expected);
    QVERIFY(f.pageHasFocus());
}

// Emits the keyboard's signals directly, which tests their connection to the game without
// depending on where its keys are drawn.
void TestSolverPage::onScreenKeyboard() {
    SolverFixture f(test::rowOfFive(), QSize(1200, 800),
                    [](Settings &s) { s.onScreenKeyboardChoice = true; });
    OnScreenKeyboard *keyboard = f.page->keyboard();
    QVERIFY(keyboard->isVisible());
    emit keyboard->letter("Q");
    QCOMPARE(f.game().fill().first(), "Q");
    emit keyboard->backspace();
    QCOMPARE(f.game().fill().first(), "");
    QVERIFY(f.pageHasFocus());
    // Turned off in the settings dialog: the keyboard goes at once.
    bool visibleInside = true;
    test::onNextDialog(f.app.get(), [&](QDialog *dialog) {
        auto *settings = qobject_cast<SolverSettingsDialog *>(dialog);
        settings->toggle("On-screen keyboard")->click();
        visibleInside = keyboard->isVisible();
        test::button(settings, "Done")->click();
    });
    f.page->showSettings();
    QVERIFY(!visibleInside);
    QVERIFY(!keyboard->isVisible());
    QVERIFY(f.pageHasFocus());
}

// Switches from wide to compact and back and expects the same zoom throughout. m11() is the
// horizontal scale of the grid's transform.
void TestSolverPage::compactKeepsTheZoom() {
    SolverFixture f(sample());
    PuzzleGridView *grid = f.page->grid();
    // The page fits the grid to the window first. Zooming before that is done, or reading the
    // scale during the animation, would record a number that does not last.
    QTRY_VERIFY(grid->isFitted());
    grid->zoom(1.35);
    QTRY_VERIFY(!grid->isAnimating());
    const qreal zoomed = grid->sceneTransform().m11();
    QVERIFY(!f.page->isCompact());

    f.app->resize(500, 800);
    QTRY_VERIFY(f.page->isCompact());
    QTRY_VERIFY(!grid->isAnimating());
    // Compares pointers: the page must keep the very same view across the switch, not build a new
    // one that would start with its own zoom.
    QCOMPARE(f.page->grid(), grid);
    QCOMPARE(grid->sceneTransform().m11(), zoomed);
    QVERIFY(f.page->header()->isCompact());
    QVERIFY(!f.page->sidePanel()->isVisible());

    f.app->resize(1200, 800);
    QTRY_VERIFY(!f.page->isCompact());
    QCOMPARE(grid->sceneTransform().m11(), zoomed);
}

// Covers the compact layout, where the clue list is a drawer over the grid. The open flag changes
// at once, but position and visibility follow the slide and have to be awaited.
void TestSolverPage::drawerOpensAndCloses() {
    SolverFixture f(sample(), QSize(500, 800));
    QVERIFY(f.page->isCompact());
    QVERIFY(!f.page->drawer()->isVisible());
    f.page->header()->cluesButton()->click();
    QVERIFY(f.page->isDrawerOpen());
    QTRY_COMPARE(f.page->drawer()->x(), 0);
    QCOMPARE(f.page->drawer()->width(), 360); // 88 % of 500 is more than 360
    QVERIFY(f.pageHasFocus());

    // A tap on the scrim closes it.
    QTest::mouseClick(f.page->scrim(), Qt::LeftButton, {}, QPoint(450, 300));
    // The tap at x = 450 falls to the right of the drawer, which ends at 360.
    QVERIFY(!f.page->isDrawerOpen());
    QTRY_VERIFY(!f.page->drawer()->isVisible());

    // Choosing a clue selects its word and closes the drawer.
    f.page->setDrawerOpen(true);
    const Word &word = f.game().acrossWords()[4];
    ClueTile *tile = f.page->cluePanel()->tile(&word);
    QTRY_VERIFY(tile->isVisible());
    // The fifth across clue may lie outside the visible part of the list, so it is scrolled into
    // view before the click.
    f.page->cluePanel()->scrollTo(&word, false);
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(40, 10));
    // Compares addresses, so "word" must be a reference to the game's own entry; a copy would
    // never match.
    QCOMPARE(f.game().currentWord(), &word);
    QVERIFY(!f.page->isDrawerOpen());

    // Narrow windows give the drawer 88 % of their width.
    f.app->resize(380, 800);
    f.page->setDrawerOpen(true);
    // 380 × 0.88 is 334.4, cut to 334, which is under the 360 used in wider windows.
    QTRY_COMPARE(f.page->drawer()->width(), int(380 * 0.88));
}

// A 21 by 21 puzzle gives a list longer than the panel, without which the scroll bar would have
// nothing to move.
void TestSolverPage::clueListFollowsTheCursor() {
    SolverFixture f(sample(21));
    CluePanel *panel = f.page->cluePanel();
    QVERIFY(panel->showingAcross());
    QCOMPARE(panel->list(true)->verticalScrollBar()->value(), 0);

    // A down word far down the list: the list switches to Down and scrolls.
    const Word &last = f.game().downWords().back();
    f.game().selectCell(last.cells.first());
    // A square can belong to two words, and selecting it may leave the game on the across one. The
    // toggle makes sure that the down word is current.
    if (f.game().across())
        f.game().toggleDirection();
    QCOMPARE(f.game().currentWord(), &last);
    QVERIFY(!panel->showingAcross());
    QScrollBar *bar = panel->list(false)->verticalScrollBar();
    QTRY_VERIFY(bar->value() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum()); // the last clue cannot go higher than the end

    // The tile of a word in the middle ends up at 35 % of the list.
    const Word &middle = f.game().downWords()[f.game().downWords().size() / 2];
    f.game().selectWord(middle);
    ClueTile *tile = panel->tile(&middle);
    QScrollArea *list = panel->list(false);
    // The free space is the viewport height less the tile height, and 35 % of it goes above the
    // tile. For a tile 40 high at y = 1000 in a viewport of 600, that is 1000 - 560 × 0.35 = 804.
    // The clamp below covers tiles near either end, where the list cannot scroll that far.
    const int expected = qRound(tile->y() - (list->viewport()->height() - tile->height()) * 0.35);
    QTRY_COMPARE(bar->value(), std::clamp(expected, 0, bar->maximum()));

    // A tap on the Across tab shows it; the pinned crossing clue hides.
    QVERIFY(!panel->pinned()->isVisible() || panel->pinned()->word()->across);
    QTest::mouseClick(panel->tabs(), Qt::LeftButton, {}, panel->tabs()->tabRect(true).center());
    QVERIFY(panel->showingAcross());
    QVERIFY(f.pageHasFocus());
}

void TestSolverPage::cluePanelToggleIsSaved() {
    SolverFixture f(sample());
    QCOMPARE(f.page->sidePanel()->width(), 360);
    f.page->clueBar()->panelButton()->click();
    QVERIFY(!f.app->settings().cluePanel);
    // Reads the settings afresh from the file, with no wait, so the click itself must have written
    // them.
    QCOMPARE(Settings::load().cluePanel, false);
    QCOMPARE(f.page->clueBar()->panelButton()->toolTip(), "Show the clue list");
    // The outer side panel shrinks to nothing while the clue panel inside keeps its width, so the
    // clues do not wrap anew during the slide.
    QTRY_COMPARE(f.page->sidePanel()->width(), 0);
    QCOMPARE(f.page->cluePanel()->width(), 360); // clipped while it slides
    f.page->clueBar()->panelButton()->click();
    QTRY_COMPARE(f.page->sidePanel()->width(), 360);
    QCOMPARE(f.page->clueBar()->panelButton()->toolTip(), "Hide the clue list");
}

void TestSolverPage::savesOnClose() {
    SolverFixture f(test::catGrid());
    // Built apart from the fixture's copy. Both must give the same key, or the path below would
    // name another file.
    const PuzFile puz = test::catGrid();
    f.type("c");
    const QString file = Progress::filePath(puz.key(), f.folder.path());
    // Typing does not write the file straight away. This check proves that the file found later
    // was written by leaving the page.
    QVERIFY(!QFile::exists(file));
    QSignalSpy closing(f.page.data(), &SolverPage::closing);
    f.app->navigator()->maybePop();
    QCOMPARE(closing.count(), 1);
    QVERIFY(QFile::exists(file));
    // Loads into a new game that has never seen the letter, so the "C" can come from the file
    // alone.
    Game reread(puz);
    Progress::load(reread, f.folder.path());
    QCOMPARE(reread.fill().first(), "C");
}

void TestSolverPage::failedSavesAreTold_data() {
    QTest::addColumn<int>("way");
    // The enum travels as an int, since a test column needs a type known to Qt's meta-type system.
    QTest::newRow("read-only folder") << int(test::UnwritableFolder::Way::ReadOnly);
    QTest::newRow("file in the way") << int(test::UnwritableFolder::Way::FileInTheWay);
}

void TestSolverPage::failedSavesAreTold() {
    QFETCH(int, way);
    const test::UnwritableFolder unwritable{test::UnwritableFolder::Way(way)};
    // Not every system can produce both kinds of unwritable folder; where one cannot be set up,
    // the row is skipped with the reason.
    if (!unwritable.unavailableReason().isEmpty())
        QSKIP(qPrintable(unwritable.unavailableReason()));
    // The order of these three objects matters. They are destroyed in reverse, so the fixture goes
    // while the settings override and the folder are still in place.
    const test::SettingsFileOverride settingsFile(unwritable.filePath("settings.json"));
    SolverFixture f(test::catGrid(), QSize(1200, 800), {}, unwritable.filePath("progress"));
    f.app->notices()->setPassingMs(60000);
    f.type("c");
    QTRY_VERIFY2_WITH_TIMEOUT(noticeText(f).startsWith("Could not save your progress: "),
                              qPrintable(noticeText(f)), 10000);
    // Later failures of the same run stay quiet.
    f.type("a");
    // Gives a second failure time to show itself. The first notice is still up, so another one
    // would wait in the queue and be counted.
    QTest::qWait(1200);
    QCOMPARE(f.app->notices()->queuedCount(), 0);
    f.app->notices()->dismiss();

    f.page->clueBar()->panelButton()->click();
    QVERIFY(!f.app->settings().cluePanel); // kept for this run
    // Settings failures are told apart from progress failures: the earlier notice does not silence
    // this one. There is no wait, as the save is tried during the click.
    QVERIFY2(noticeText(f).startsWith("Could not save the settings: "), qPrintable(noticeText(f)));
    QCOMPARE(f.game().fill().first(), "C");
}

// Checks the timer and the progress file together, since a pause also saves. Losing the focus must
// do neither, and minimising must do both.
void TestSolverPage::minimisingPausesButLosingFocusDoesNot() {
    SolverFixture f(test::catGrid());
    QVERIFY(f.game().timerRunning());
    const QString file = Progress::filePath(test::catGrid().key(), f.folder.path());

    // Another window takes the focus: nothing changes.
    QWidget other;
    other.show();
    other.activateWindow();
    QCoreApplication::processEvents();
    QVERIFY(f.game().timerRunning());
    QVERIFY(!QFile::exists(file));

    f.app->showMinimized();
    QTRY_VERIFY(!f.game().timerRunning());
    // No wait here: by the time the timer is seen to have stopped, the file must already exist.
    QVERIFY(QFile::exists(file));
    f.app->showNormal();
    QTRY_VERIFY(f.game().timerRunning());
}

// Compares the same actions in both layouts: separate Check and Reveal menus when wide, one More
// menu when compact.
void TestSolverPage::headers() {
    SolverFixture f(sample(15, ""), QSize(1200, 800), [](Settings &s) { s.assistsEnabled = true; });
    SolverHeader *wide = f.page->header();
    QCOMPARE(wide->title(), "Untitled");
    QVERIFY(wide->checkButton()->isVisible());
    QCOMPARE(wide->checkButton()->menu()->actions().size(), 3);
    // The entries run square, word, puzzle, so index 1 is the word.
    QCOMPARE(wide->revealButton()->menu()->actions().at(1)->text(), "Reveal word");
    QCOMPARE(wide->progressChip()->text(), "0%");

    f.app->resize(500, 800);
    QTRY_VERIFY(f.page->isCompact());
    // The header is asked for again after the resize, so the checks apply to the one the page
    // shows now.
    SolverHeader *compact = f.page->header();
    QCOMPARE(compact->title(), "Untitled");
    QStringList entries;
    for (QAction *action : compact->moreMenu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(entries,
             (QStringList{"Puzzle info", "How to play", "Settings", "-", "Check square", "Check word",
                          "Check puzzle", "Reveal square", "Reveal word", "Reveal puzzle"}));
    QVERIFY(compact->subtitle().startsWith("0%  ·  0:00"));

    // Without assists the menus go.
    f.app->settings().assistsEnabled = false;
    // The setting was changed behind the page's back, so this call, with default values, is there
    // to make the page bring its menus up to date. The size of 3 also shows that the separator
    // went with the assist entries.
    f.page->setSharing(SharingStatus{}, RemoteView{});
    QCOMPARE(compact->moreMenu()->actions().size(), 3);
    f.app->resize(1200, 800);
    QTRY_VERIFY(!f.page->isCompact());
    QVERIFY(!f.page->header()->checkButton()->isVisible());
}

// Hiding the timer affects the display alone. The compact subtitle drops the time it shows in
// headers(), leaving "0%", while the game still counts the 65 seconds.
void TestSolverPage::timerHiddenButRunning() {
    SolverFixture f(test::catGrid(), QSize(1200, 800), [](Settings &s) { s.showTimer = false; });
    QVERIFY(!f.page->header()->timerChip()->isVisible());
    QVERIFY(f.game().timerRunning());
    f.clock.advanceSeconds(65);
    f.app->resize(500, 800);
    QTRY_VERIFY(f.page->isCompact());
    QCOMPARE(f.page->header()->subtitle(), "0%");
    QCOMPARE(f.game().elapsedSeconds(), 65);
}

// A host with players is asked before leaving. Both ways out are tried: a pop through the
// navigator, which is refused, and the back button, which goes through.
void TestSolverPage::leaving() {
    SolverFixture f(test::catGrid());
    SharingStatus host;
    host.role = SharingStatus::Role::host;
    host.lan = true;
    host.playerCount = 2;
    f.page->setSharing(host, RemoteView{});

    QString title;
    test::answerNextDialog(f.app.get(), "Cancel", &title);
    // maybePop() returns after the question has been answered, and false means that the page
    // stayed.
    QVERIFY(!f.app->navigator()->maybePop());
    QCOMPARE(title, "End the game for everyone?");
    QCOMPARE(f.app->navigator()->top(), f.page.data());

    QSignalSpy closing(f.page.data(), &SolverPage::closing);
    test::answerNextDialog(f.app.get(), "End game");
    f.page->header()->backButton()->click();
    QCOMPARE(closing.count(), 1);
    QVERIFY(f.app->navigator()->top() != f.page.data());
}

// The lists give the exact focus order by accessible name, so moving, renaming or adding a button
// means editing them. The compact row has More in place of several header buttons and no Rebus.
// The clue tabs count two words each way, as the grid has 1A, 3A, 1D and 2D.
void TestSolverPage::tabReachesEveryAction_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("wide") << QSize(1200, 800)
                          << QStringList{"Back to library",
                                         "Check",
                                         "Reveal",
                                         "Show on a TV",
                                         "Players",
                                         "Puzzle info",
                                         "How to play: clues, Pencil and Rebus",
                                         "Settings",
                                         "Hide the clue list",
                                         "Previous clue (Shift+Tab)",
                                         "Pencil",
                                         "Rebus",
                                         "Next clue (Tab)",
                                         "Clues: Across shown (2), Down (2)",
                                         "Zoom in",
                                         "Zoom out",
                                         "Fit puzzle to window"};
    QTest::newRow("compact")
        << QSize(420, 800)
        << QStringList{"Back to library",           "Clues",  "Show on a TV",    "Players", "More",
                       "Previous clue (Shift+Tab)", "Pencil", "Next clue (Tab)", "Zoom in", "Zoom out",
                       "Fit puzzle to window"};
}

void TestSolverPage::tabReachesEveryAction() {
    QFETCH(QSize, size);
    QFETCH(QStringList, actions);
    SolverFixture f(test::catGrid(), size, [](Settings &s) { s.assistsEnabled = true; });
    QTRY_VERIFY(f.pageHasFocus());
    // Tab on the grid is the next word; F6 reaches the buttons.
    f.key(Qt::Key_F6);
    QStringList reached;
    // Stops when the focus comes back to the grid. The limit of 40 is well above the 17 stops of
    // the wide row and ends the loop if the focus goes round without returning.
    for (int step = 0; step < 40 && !f.pageHasFocus(); ++step) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus, "nothing has the keyboard focus");
        QVERIFY2(f.page->isAncestorOf(focus), qPrintable(focus->objectName()));
        // A button without an accessible name is listed by its object name, so the failed
        // comparison shows which one it is.
        reached.append(focus->accessibleName().isEmpty() ? focus->objectName() : focus->accessibleName());
        f.key(Qt::Key_Tab);
    }
    QVERIFY2(f.pageHasFocus(), qPrintable(reached.join(" | ")));
    QCOMPARE(reached, actions);
    // Tab in the grid would have moved the cursor to the next word.
    QCOMPARE(f.game().cursor(), 0); // no word was skipped on the way
}

// Reaches the buttons by F6 and Tab, then presses them with Return and Space. It also checks that
// Escape on a button is spent on returning to the grid.
void TestSolverPage::keysWorkTheFocusedButton() {
    SolverFixture f(test::catGrid());
    QTRY_VERIFY(f.pageHasFocus());
    f.key(Qt::Key_F6);
    auto *header = f.page->findChild<SolverHeader *>("wideHeader");
    QVERIFY(header);
    QCOMPARE(QApplication::focusWidget(), header->backButton());
    // Escape goes back to the grid, not back to the library.
    f.key(Qt::Key_Escape);
    QVERIFY(f.pageHasFocus());
    QCOMPARE(f.app->navigator()->top(), f.page.data());

    const auto focusName = [] {
        const QWidget *focus = QApplication::focusWidget();
        return focus ? focus->accessibleName() : QString();
    };
    // Enter presses the focused button.
    f.key(Qt::Key_F6);
    // "Puzzle info" is the sixth stop in the wide list above, five Tabs from the back button, so
    // ten steps are enough. The check after the loop catches a name that was never reached.
    for (int step = 0; step < 10 && focusName() != "Puzzle info"; ++step)
        f.key(Qt::Key_Tab);
    QCOMPARE(focusName(), "Puzzle info");
    QString title;
    test::answerNextDialog(f.app.get(), "Close", &title);
    f.key(Qt::Key_Return);
    QTRY_COMPARE(title, solver_texts::title(f.game().puz().title()));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QTRY_VERIFY(f.pageHasFocus());

    // So does Space: the next clue.
    QApplication::setActiveWindow(f.app.get());
    // Without an active window focusWidget() is null, and the Tab steps below would have nothing
    // to start from.
    QTRY_VERIFY(QApplication::focusWidget());
    f.key(Qt::Key_F6);
    for (int step = 0; step < 20 && focusName() != "Next clue (Tab)"; ++step)
        f.key(Qt::Key_Tab);
    QCOMPARE(focusName(), "Next clue (Tab)");
    const Word *before = f.game().currentWord();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(f.game().currentWord() != before);
    // Pressing a clue button hands the focus back to the grid, so that typing can go on at once.
    QVERIFY(f.pageHasFocus());
}

// Reads the grid through Qt's accessibility interface, as a screen reader would. A child's index
// is its square's index, and the focused child must follow the game's cursor.
void TestSolverPage::gridTellsScreenReadersTheSquare() {
    SolverFixture f(test::catGrid());
    QTRY_VERIFY(f.pageHasFocus());
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(f.page->findChild<PuzzleGridView *>());
    QVERIFY(grid);
    QCOMPARE(grid->role(), QAccessible::Table);
    QCOMPARE(grid->childCount(), f.game().squareCount());
    QAccessibleInterface *focused = grid->focusChild();
    QVERIFY2(focused, "no focused square");
    QCOMPARE(focused->role(), QAccessible::Cell);
    const QString first = focused->text(QAccessible::Name);
    // Square 0 starts a word, so its own number comes before the word's name. Square 1 has no
    // number and begins with "1 Across", while square 2 starts 2 Down and begins with "2, 1
    // Across".
    QVERIFY2(first.startsWith("1, 1 Across: ") && first.endsWith(", empty"), qPrintable(first));
    QVERIFY(focused->state().focused);

    // Moving the cursor moves the focused square.
    f.key(Qt::Key_Right);
    QCOMPARE(grid->indexOfChild(grid->focusChild()), 1);
    const QString second = grid->focusChild()->text(QAccessible::Name);
    QVERIFY2(second.startsWith("1 Across: ") && second.endsWith(", empty"), qPrintable(second));

    // Typing: the square reads its letter, and the focus follows the cursor.
    f.type("a");
    const QString typed = grid->child(1)->text(QAccessible::Name);
    QVERIFY2(typed.endsWith(", A"), qPrintable(typed));
    // The letter went into square 1 and the cursor moved on, so the focused child is now square 2.
    QCOMPARE(grid->indexOfChild(grid->focusChild()), 2);
    QVERIFY2(grid->focusChild()->text(QAccessible::Name).startsWith("2, 1 Across: "),
             qPrintable(grid->focusChild()->text(QAccessible::Name)));

    // Marks are read out too.
    f.game().toggleUnsure(1);
    QVERIFY2(grid->child(1)->text(QAccessible::Name).endsWith(", A, pencil"),
             qPrintable(grid->child(1)->text(QAccessible::Name)));
    // Index 4 is the middle of the 3 by 3 grid, its one block. Blocks remain children of the
    // table, which keeps the indexes equal to the squares.
    QCOMPARE(grid->child(4)->text(QAccessible::Name), "block");
}

// Adds the class to the test registry. As a Q_OBJECT class declared in a .cpp file, it also needs
// the moc output included below it.
WORDLARK_TEST(TestSolverPage)

#include "tst_solver_page.moc"
