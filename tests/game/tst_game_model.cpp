/*
 * Exercises the crossword game model: word building, cursor movement, typing, checking, revealing,
 * remote edits and the timer. Apart from the cellValue test, the test slots build their own Game
 * on a tiny grid, bring it to a state with the setters, run an action, and compare fill, marks,
 * cursor and callbacks. Slots ending in _data supply the rows for the slot of the same name.
 * Signal spies and callbacks are usually attached after the setup, because their counts must cover
 * the action alone. Tests that depend on exact time pass in a FakeClock, declared before the Game
 * so that it outlives it.
 */
#include "game/game.h"
#include "game_fixtures.h"
#include "testsupport/fake_clock.h"
#include "testsupport/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace wordlark;
using namespace wordlark::test;

using namespace Qt::StringLiterals;

namespace {

// Reduces words to their labels, so that a single list comparison covers both which words exist
// and their order.
QStringList labels(const std::vector<Word> &words) {
    QStringList result;
    for (const Word &word : words)
        result.append(word.label());
    return result;
}

// Turns a null word into "none", so a missing word shows up as a failed comparison instead of a
// null dereference.
QString label(const Word *word) {
    return word ? word->label() : QStringLiteral("none");
}

} // namespace

// Qt Test runs the private slots in the order they are declared here. A new test needs its
// declaration in this list, and a data-driven one also needs a _data slot with exactly the same
// name in front of the suffix.
class GameModelTest : public QObject {
    Q_OBJECT

private slots:
    void buildsWordsAndStartingCursor();
    void startsOnFirstNumberedSquare();
    void cellValueValidates_data();
    void cellValueValidates();
    void correctnessOfRebusAndSingleLetters_data();
    void correctnessOfRebusAndSingleLetters();
    void typingAdvances_data();
    void typingAdvances();
    void typingSendsEditsAndNotifiesOnce();
    void typingOnRevealedSquareOnlyAdvances();
    void autocheckMarksAsTyped();
    void backspace_data();
    void backspace();
    void clearSquareKeepsRevealedLetters();
    void toggleUnsure();
    void move_data();
    void move();
    void selectCellAndToggleDirection();
    void nextWord_data();
    void nextWord();
    void selectWordGoesToFirstEmptySquare();
    void checkCountsAndMarksWrongSquares();
    void checkByScope();
    void revealBySquareAndPuzzle();
    void fullButWrongFiresOncePerFullGrid();
    void solvingByTypingStopsEverything();
    void applyRemote();
    void timerCountsInjectedTime();
    void elapsedWrittenWhileRunningContinues();
    void tickerTicksWhileRunning();
    void disposeSilencesTheGame();
    void stateReplacementChecksLengths();
};

// Pins the word order other tests index into: across words first, then down words, each by number.
// So at(0) is 1A, at(1) is 3A, at(2) is 1D and at(3) is 2D.
void GameModelTest::buildsWordsAndStartingCursor() {
    Game game(catGrid());
    QCOMPARE(labels(game.allWords()), QStringList({u"1A"_s, u"3A"_s, u"1D"_s, u"2D"_s}));
    QCOMPARE(game.acrossWords().size(), size_t(2));
    QCOMPARE(game.downWords().size(), size_t(2));
    QCOMPARE(game.allWords().at(0).cells, QList<int>({0, 1, 2}));
    QCOMPARE(game.allWords().at(3).cells, QList<int>({2, 5, 8}));
    QCOMPARE(game.allWords().at(0).clue, QStringLiteral("Across clue 1"));
    // The number in the clue text is not the word's number. 1D gets the second clue because a .puz
    // file lists clues by number, across before down: 1A, 1D, 2D, 3A.
    QCOMPARE(game.allWords().at(2).clue, QStringLiteral("Down clue 2"));
    // Zero stands for a square without a number, the block included.
    QCOMPARE(game.numbers(), QList<int>({1, 0, 2, 0, 0, 0, 3, 0, 0}));
    QCOMPARE(label(game.acrossOf(8)), QStringLiteral("3A"));
    QCOMPARE(label(game.downOf(8)), QStringLiteral("2D"));
    // A lone white square between a block and the edge makes no word, so square 3 has no across
    // word; a block has none in either direction.
    QCOMPARE(game.acrossOf(3), nullptr);
    QCOMPARE(game.downOf(4), nullptr);
    // The block is left out: 9 squares less 1 gives 8, which is also the divisor for progress.
    QCOMPARE(game.whiteCount(), 8);
    QCOMPARE(game.filledCount(), 0);
    QCOMPARE(game.progress(), 0.0);
    QCOMPARE(game.cursor(), 0);
    QVERIFY(game.across());
    QCOMPARE(label(game.currentWord()), QStringLiteral("1A"));
    QCOMPARE(label(game.crossingWord()), QStringLiteral("1D"));
    QCOMPARE(game.fill(), QStringList(9));
    QCOMPARE(game.marks(), QList<Mark>(9, Mark::none));
}

// Covers where the cursor starts and what the current word is on squares that lack an across word,
// or lack both.
void GameModelTest::startsOnFirstNumberedSquare() {
    // . A B
    // C D E   the first numbered square is 1.
    Game game(makePuzzle(3, 2, ".ABCDE"));
    QCOMPARE(game.cursor(), 1);
    QCOMPARE(labels(game.allWords()), QStringList({u"1A"_s, u"3A"_s, u"1D"_s, u"2D"_s}));

    // A . B
    // C . D   square 0 has only 1D: the current word falls back to it.
    // E F G
    Game downOnly(makePuzzle(3, 3, "A.BC.DEFG"));
    QCOMPARE(downOnly.cursor(), 0);
    // The direction flag stays across although the current word is a down word, so callers cannot
    // take across() as the direction of currentWord().
    QVERIFY(downOnly.across());
    QCOMPARE(label(downOnly.currentWord()), u"1D"_s);

    // A . B
    // . . .   squares 0 and 2 belong to no word.
    // C D E
    Game lonely(makePuzzle(3, 3, "A.B...CDE"));
    QCOMPARE(lonely.cursor(), 6);
    // A white square outside every word can still be selected. With no word to settle the
    // direction, the flag keeps its value and both word lookups give null.
    lonely.selectCell(0);
    QCOMPARE(lonely.cursor(), 0);
    QVERIFY(lonely.across());
    QCOMPARE(lonely.currentWord(), nullptr);
    QCOMPARE(lonely.crossingWord(), nullptr);
    lonely.nextWord(); // with no current word the search starts at the first
    QCOMPARE(label(lonely.currentWord()), u"1A"_s);
    QCOMPARE(lonely.cursor(), 6);
}

// A value may be empty or hold up to ten ASCII letters or digits, and comes back in upper case.
// For invalid rows the expected text is only a placeholder, since the test does not compare it.
void GameModelTest::cellValueValidates_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << ""
                           << "" << true;
    QTest::newRow("lower case") << "heart"
                                << "HEART" << true;
    QTest::newRow("digits") << "12"
                            << "12" << true;
    QTest::newRow("ten letters") << "ABCDEFGHIJ"
                                 << "ABCDEFGHIJ" << true;
    QTest::newRow("eleven letters") << "ABCDEFGHIJK"
                                    << "" << false;
    QTest::newRow("accent") << QStringLiteral("\u00C9") << "" << false;
    QTest::newRow("space") << "A B"
                           << "" << false;
    QTest::newRow("hyphen") << "-"
                            << "" << false;
    // Ten characters go in, but the sharp s becomes SS in upper case, which makes eleven. The
    // length therefore has to be judged after the conversion.
    QTest::newRow("grows past ten when upper-cased") << QStringLiteral("ABCDEFGHI\u00DF") << "" << false;
}

void GameModelTest::cellValueValidates() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(bool, valid);
    const std::optional<QString> result = cellValue(value);
    QCOMPARE(result.has_value(), valid);
    // An empty optional must not be dereferenced, so the text is compared for valid rows only.
    if (valid)
        QCOMPARE(*result, expected);
}

// Square 0 holds the rebus HEART and square 1 the plain letter B. A rebus square accepts the whole
// answer or its first letter and nothing in between, so H passes and HE fails; case makes no
// difference.
void GameModelTest::correctnessOfRebusAndSingleLetters_data() {
    QTest::addColumn<int>("square");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<bool>("correct");
    QTest::newRow("rebus whole") << 0 << "HEART" << true;
    QTest::newRow("rebus first letter") << 0 << "H" << true;
    QTest::newRow("rebus two letters") << 0 << "HE" << false;
    QTest::newRow("rebus lower case") << 0 << "heart" << true;
    QTest::newRow("empty") << 0 << "" << false;
    QTest::newRow("single letter") << 1 << "B" << true;
    QTest::newRow("single letter lower case") << 1 << "b" << true;
    QTest::newRow("single letter doubled") << 1 << "BB" << false;
    QTest::newRow("single letter wrong") << 1 << "X" << false;
}

void GameModelTest::correctnessOfRebusAndSingleLetters() {
    QFETCH(int, square);
    QFETCH(QString, fill);
    QFETCH(bool, correct);
    Game game(makePuzzle(2, 2, "HBCD", 0, "HEART"));
    // Makes sure the rebus really reached the parsed answers; otherwise the HEART rows would fail
    // for a reason unrelated to isCorrect.
    QCOMPARE(game.puz().answers().at(0), QStringLiteral("HEART"));
    // Setting the fill directly keeps cursor movement and the completion check out of this test.
    QStringList values(4);
    values[square] = fill;
    game.setFill(values);
    QCOMPARE(game.isCorrect(square), correct);
}

// The fill column shows the five-letter word before the key press, and the expected cursor follows
// from the word after the letter has gone in.
void GameModelTest::typingAdvances_data() {
    QTest::addColumn<bool>("skipFilled");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty word") << true << "-----" << 0 << 1;
    // Typing at 0 gives QXX--; squares 1 and 2 are taken, so the cursor lands on 3.
    QTest::newRow("skips filled squares") << true << "-XX--" << 0 << 3;
    // The typed letter fills the last gap, so there is no empty square to look for and the cursor
    // takes a plain step from 2 to 3.
    QTest::newRow("full word: next square, not next word") << true << "XX-XX" << 2 << 3;
    QTest::newRow("full word: last square stays") << true << "XXXX-" << 4 << 4;
    // Typing at 3 gives --XQX. Nothing is empty after the cursor, so the search starts over at the
    // front of the word and finds 0.
    QTest::newRow("jumps back to first empty") << true << "--X-X" << 3 << 0;
    QTest::newRow("skip off: next square") << false << "-XX--" << 0 << 1;
    QTest::newRow("skip off: last square stays") << false << "-----" << 4 << 4;
}

// The letter is typed in lower case to show that type() stores it in upper case, and at the square
// where the cursor stood before it advanced.
void GameModelTest::typingAdvances() {
    QFETCH(bool, skipFilled);
    QFETCH(QString, fill);
    QFETCH(int, cursor);
    QFETCH(int, expected);
    Game game(rowOfFive());
    game.setSkipFilled(skipFilled);
    game.setFill(fillPattern(fill));
    game.setCursor(cursor);
    game.type(QStringLiteral("q"));
    QCOMPARE(game.fill().at(cursor), QStringLiteral("Q"));
    QCOMPARE(game.cursor(), expected);
}

// A keystroke changes text and cursor together but must give one changed signal, not one for each.
// The edit sent out names the square that was written, not the one the cursor moved to.
void GameModelTest::typingSendsEditsAndNotifiesOnce() {
    Game game(catGrid());
    QList<CellEdit> sent;
    game.onLocalEdit = [&](const CellEdit &edit) { sent.append(edit); };
    QSignalSpy changed(&game, &Game::changed);

    game.type(QStringLiteral("c"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(sent, QList<CellEdit>({CellEdit{0, QStringLiteral("C"), Mark::none, false}}));
    QCOMPARE(game.filledCount(), 1);
    // One letter out of 8 white squares; the block does not count.
    QCOMPARE(game.progress(), 1.0 / 8);

    game.togglePencilMode();
    QCOMPARE(changed.count(), 2);
    QVERIFY(game.pencilMode());
    QVERIFY(!game.pencil().at(0)); // letters already there keep their flag
    game.type(QStringLiteral("X"));
    QCOMPARE(changed.count(), 3);
    // The extra parentheses are needed: the preprocessor would otherwise split the macro arguments
    // at the commas inside the braces.
    QCOMPARE(sent.last(), (CellEdit{1, QStringLiteral("X"), Mark::none, true}));
    QCOMPARE(game.cursor(), 2);
}

// The callback and the spy are attached after the reveal, which sends an edit and a signal of its
// own. Typing Z then keeps the revealed C and sends nothing, but the cursor move still notifies
// once.
void GameModelTest::typingOnRevealedSquareOnlyAdvances() {
    Game game(catGrid());
    game.reveal(Scope::square);
    QCOMPARE(game.marks().at(0), Mark::revealed);
    int sent = 0;
    game.onLocalEdit = [&](const CellEdit &) { ++sent; };
    QSignalSpy changed(&game, &Game::changed);
    game.type(QStringLiteral("Z"));
    QCOMPARE(game.fill().at(0), QStringLiteral("C"));
    QCOMPARE(game.cursor(), 1);
    QCOMPARE(sent, 0);
    QCOMPARE(changed.count(), 1);
}

void GameModelTest::autocheckMarksAsTyped() {
    Game game(catGrid());
    game.setAutocheck(true);
    game.type(QStringLiteral("X"));
    QCOMPARE(game.marks().at(0), Mark::wrong);
    // Typing moved the cursor to 1, so it has to go back before the same square can be retyped. A
    // correct letter then clears the wrong mark.
    game.setCursor(0);
    game.type(QStringLiteral("C"));
    QCOMPARE(game.marks().at(0), Mark::none);

    game.setAutocheck(false);
    // The cursor is on square 1 by now. Z is wrong there, yet it gets no mark because autocheck is
    // off.
    game.type(QStringLiteral("Z"));
    QCOMPARE(game.marks().at(1), Mark::none);
}

// Backspace works on the cursor square if that holds a letter it may clear; otherwise it steps
// back one square within the word and clears there. Revealed letters survive in both places.
void GameModelTest::backspace_data() {
    QTest::addColumn<QString>("fill");
    QTest::addColumn<int>("revealed"); // -1 for none
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("expectedFill");
    QTest::addColumn<int>("expectedCursor");
    QTest::newRow("filled square: cleared, cursor stays") << "ABC--" << -1 << 2 << "AB---" << 2;
    QTest::newRow("empty square: back one and clear it") << "ABC--" << -1 << 3 << "AB---" << 2;
    QTest::newRow("first square of the word: nothing") << "-BC--" << -1 << 0 << "-BC--" << 0;
    QTest::newRow("revealed before: moves, letter stays") << "ABC--" << 2 << 3 << "ABC--" << 2;
    // The C at 2 is revealed and cannot be cleared, so the cursor steps to 1 and the B there goes
    // instead.
    QTest::newRow("revealed under cursor: moves back, clears") << "ABC--" << 2 << 2 << "A-C--" << 1;
}

void GameModelTest::backspace() {
    QFETCH(QString, fill);
    QFETCH(int, revealed);
    QFETCH(int, cursor);
    QFETCH(QString, expectedFill);
    QFETCH(int, expectedCursor);
    Game game(rowOfFive());
    game.setFill(fillPattern(fill));
    if (revealed >= 0) {
        // The marks list is replaced as a whole and must have one entry for each of the five
        // squares.
        QList<Mark> marks(5, Mark::none);
        marks[revealed] = Mark::revealed;
        game.setMarks(marks);
    }
    game.setCursor(cursor);
    QSignalSpy changed(&game, &Game::changed);
    game.backspace();
    QCOMPARE(game.fill(), fillPattern(expectedFill));
    QCOMPARE(game.cursor(), expectedCursor);
    // One signal is expected for every row, even the one at the start of the word where neither
    // fill nor cursor changes.
    QCOMPARE(changed.count(), 1);
}

// Clearing empties a typed letter but leaves a revealed one, along with its mark. The reveal in
// between writes C because the emptied square is not correct.
void GameModelTest::clearSquareKeepsRevealedLetters() {
    Game game(catGrid());
    game.type(QStringLiteral("Q"));
    game.setCursor(0);
    QSignalSpy changed(&game, &Game::changed);
    game.clearSquare();
    QCOMPARE(game.fill().at(0), QString());
    QCOMPARE(changed.count(), 1);

    game.reveal(Scope::square);
    game.clearSquare();
    QCOMPARE(game.fill().at(0), QStringLiteral("C"));
    QCOMPARE(game.marks().at(0), Mark::revealed);
}

// Flips the pencil flag of a given square, independent of the cursor, and sends the result as an
// edit with text and mark unchanged.
void GameModelTest::toggleUnsure() {
    Game game(catGrid());
    QList<CellEdit> sent;
    game.onLocalEdit = [&](const CellEdit &edit) { sent.append(edit); };
    game.setFill(fillPattern(QStringLiteral("XA-----OW")));
    QSignalSpy changed(&game, &Game::changed);

    game.toggleUnsure(0);
    QVERIFY(game.pencil().at(0));
    QCOMPARE(sent, QList<CellEdit>({CellEdit{0, QStringLiteral("X"), Mark::none, true}}));
    game.toggleUnsure(0);
    QVERIFY(!game.pencil().at(0));
    QCOMPARE(changed.count(), 2);

    // Ignored: an empty square, a block, outside the grid, a revealed square.
    game.toggleUnsure(2);
    game.toggleUnsure(4);
    game.toggleUnsure(9);
    game.setCursor(1);
    game.reveal(Scope::square); // A is already correct: stays unrevealed
    game.setCursor(0);
    game.reveal(Scope::square);
    // The reveals notify and send by themselves, so both records are emptied first and the zero
    // counts below belong to the last toggle alone.
    changed.clear();
    sent.clear();
    game.toggleUnsure(0);
    QCOMPARE(game.pencil(), QList<bool>(9, false));
    QCOMPARE(changed.count(), 0);
    QVERIFY(sent.isEmpty());
}

// A key across the current direction only turns the direction if the square has a word that way;
// otherwise the cursor moves to the next white square, jumping blocks. If the square it lands on
// has a word in just one direction, that direction is taken.
void GameModelTest::move_data() {
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("across");
    QTest::addColumn<int>("rowDelta");
    QTest::addColumn<int>("columnDelta");
    QTest::addColumn<int>("expectedCursor");
    QTest::addColumn<bool>("expectedAcross");
    QTest::addColumn<bool>("notifies");
    QTest::newRow("right along the word") << 0 << true << 0 << 1 << 1 << true << true;
    QTest::newRow("down on a square with a down word: switch only")
        << 0 << true << 1 << 0 << 0 << false << true;
    QTest::newRow("down again moves") << 0 << false << 1 << 0 << 3 << false << true;
    // Square 3 has no across word to switch to, so the key moves at once, over the block at 4 to
    // 5. That square is down-only, so the direction stays down.
    QTest::newRow("right while down on across-less square: moves over block")
        << 3 << false << 0 << 1 << 5 << false << true;
    // From 1 the way down passes the block at 4 and ends on 7, which has only an across word.
    QTest::newRow("down from across-only square: passes block, fixes across")
        << 1 << true << 1 << 0 << 7 << true << true;
    QTest::newRow("right into down-only square fixes direction") << 3 << true << 0 << 1 << 5 << false << true;
    // With no white square left in that direction nothing changes, and no signal is sent.
    QTest::newRow("leaving the grid to the right") << 2 << true << 0 << 1 << 2 << true << false;
    QTest::newRow("leaving the grid upwards") << 0 << false << -1 << 0 << 0 << false << false;
    QTest::newRow("passes a block, fixes to across") << 1 << false << 1 << 0 << 7 << true << true;
}

void GameModelTest::move() {
    QFETCH(int, cursor);
    QFETCH(bool, across);
    QFETCH(int, rowDelta);
    QFETCH(int, columnDelta);
    QFETCH(int, expectedCursor);
    QFETCH(bool, expectedAcross);
    QFETCH(bool, notifies);
    Game game(catGrid());
    game.setCursor(cursor);
    game.setAcross(across);
    // The spy comes after the setters, so the count covers move() alone.
    QSignalSpy changed(&game, &Game::changed);
    game.move(rowDelta, columnDelta);
    QCOMPARE(game.cursor(), expectedCursor);
    QCOMPARE(game.across(), expectedAcross);
    QCOMPARE(changed.count(), notifies ? 1 : 0);
}

// Selecting the square under the cursor toggles the direction, while selecting another one moves
// there and keeps the direction if that square has such a word. Calls without effect send no
// signal.
void GameModelTest::selectCellAndToggleDirection() {
    Game game(catGrid());
    QSignalSpy changed(&game, &Game::changed);

    game.selectCell(4); // block
    game.selectCell(-1);
    QCOMPARE(changed.count(), 0);

    game.selectCell(0); // the cursor square again: toggles
    QVERIFY(!game.across());
    QCOMPARE(changed.count(), 1);

    game.selectCell(1); // across-only square fixes the direction
    QCOMPARE(game.cursor(), 1);
    QVERIFY(game.across());
    QCOMPARE(changed.count(), 2);

    game.selectCell(1); // no down word: nothing
    game.toggleDirection();
    QVERIFY(game.across());
    QCOMPARE(changed.count(), 2);

    game.selectCell(3);
    QVERIFY(!game.across());
    game.selectCell(8);
    QVERIFY(!game.across()); // keeps down where a down word exists
    game.toggleDirection();
    QVERIFY(game.across());
    // Two signals from before plus three: the move to 3, the move to 8 and the toggle there.
    QCOMPARE(changed.count(), 5);
}

// The words form a ring in the order 1A, 3A, 1D, 2D. With skipping on, full words are passed over,
// and the cursor goes to the first empty square of the word it reaches.
void GameModelTest::nextWord_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<bool>("skipFilled");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");
    QTest::newRow("1A to 3A") << "1A" << false << true << "---------"
                              << "3A" << 6;
    QTest::newRow("last across to 1 down") << "3A" << false << true << "---------"
                                           << "1D" << 0;
    QTest::newRow("last down wraps to 1 across") << "2D" << false << true << "---------"
                                                 << "1A" << 0;
    QTest::newRow("backwards from 1A to last down") << "1A" << true << true << "---------"
                                                    << "2D" << 2;
    // 3A already reads ROW, so the search goes on to 1D, whose first square is empty.
    QTest::newRow("skips full words") << "1A" << false << true << "------ROW"
                                      << "1D" << 0;
    QTest::newRow("skip off takes full words") << "1A" << false << false << "------ROW"
                                               << "3A" << 6;
    // 1D covers 0, 3 and 6; the C at 0 is taken, so the cursor goes to 3.
    QTest::newRow("cursor on first empty square") << "3A" << false << true << "C--------"
                                                  << "1D" << 3;
    // The search passes 1D, 2D and 1A, finds them full and ends where it began. A full word puts
    // the cursor on its first square, here 6.
    QTest::newRow("all full: round ends on the current word") << "3A" << false << true << "CATA.OROW"
                                                              << "3A" << 6;
}

void GameModelTest::nextWord() {
    QFETCH(QString, from);
    QFETCH(bool, backwards);
    QFETCH(bool, skipFilled);
    QFETCH(QString, fill);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);
    Game game(catGrid());
    game.setSkipFilled(skipFilled);
    game.setFill(fillPattern(fill));
    for (const Word &word : game.allWords()) {
        if (word.label() == from) {
            // The direction must be set as well as the cursor, because a first square can start
            // two words: 0 begins both 1A and 1D.
            game.setAcross(word.across);
            game.setCursor(word.cells.first());
        }
    }
    QCOMPARE(label(game.currentWord()), from);
    QSignalSpy changed(&game, &Game::changed);
    game.nextWord(backwards);
    QCOMPARE(label(game.currentWord()), expected);
    QCOMPARE(game.cursor(), expectedCursor);
    // Holds even for the full grid, where word and cursor end up as they were.
    QCOMPARE(changed.count(), 1);
}

void GameModelTest::selectWordGoesToFirstEmptySquare() {
    Game game(catGrid());
    game.setFill(fillPattern(QStringLiteral("C--A-----")));
    const Word &down = game.allWords().at(2); // 1D: 0, 3, 6
    game.selectWord(down);
    // Squares 0 and 3 hold letters, so 6 is the first gap in 1D.
    QCOMPARE(game.cursor(), 6);
    QVERIFY(!game.across());
    game.setFill(fillPattern(QStringLiteral("CATA.OROW")));
    // 3A is full now, so the cursor falls back to its first square, and the direction turns from
    // down to across with the word.
    game.selectWord(game.allWords().at(1));
    QCOMPARE(game.cursor(), 6);
    QVERIFY(game.across());
}

// Only squares 1 and 8 differ from the answers. Check returns their number, marks them and sends
// one edit each with text and pencil flag kept, but raises a single changed signal. It adds marks
// and does not remove any.
void GameModelTest::checkCountsAndMarksWrongSquares() {
    Game game(catGrid());
    game.setFill(fillPattern(QStringLiteral("CXTA.OROZ")));
    QList<Mark> marks(9, Mark::none);
    marks[0] = Mark::wrong; // an earlier mark on a now correct square stays
    game.setMarks(marks);
    QList<bool> pencil(9, false);
    pencil[8] = true;
    game.setPencil(pencil);
    QList<CellEdit> sent;
    game.onLocalEdit = [&](const CellEdit &edit) { sent.append(edit); };
    QSignalSpy changed(&game, &Game::changed);

    QCOMPARE(game.check(Scope::puzzle), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(game.marks().at(1), Mark::wrong);
    QCOMPARE(game.marks().at(8), Mark::wrong);
    QCOMPARE(game.marks().at(0), Mark::wrong);
    QCOMPARE(game.marks().at(2), Mark::none);
    QCOMPARE(sent, QList<CellEdit>({CellEdit{1, QStringLiteral("X"), Mark::wrong, false},
                                    CellEdit{8, QStringLiteral("Z"), Mark::wrong, true}}));
    QVERIFY(!game.solved());

    // Writing the full solution through setFill does not solve the game either; completion is
    // looked at after edits such as typing, revealing or applying a remote one.
    game.setFill(fillPattern(QStringLiteral("CATA.OROW")));
    QCOMPARE(game.check(Scope::puzzle), 0);
    QVERIFY(!game.solved()); // check never runs the completion check
}

// Six letters are wrong: 0, 1, 2, 5, 7 and 8. The direction is across, so the word scope at square
// 6 means 3A, where 7 and 8 are wrong.
void GameModelTest::checkByScope() {
    Game game(catGrid());
    game.setFill(fillPattern(QStringLiteral("XYZA.QRST")));
    game.setCursor(6); // 3A: 6, 7, 8 (6 correct)
    QCOMPARE(game.check(Scope::square), 0);
    QCOMPARE(game.check(Scope::word), 2);
    game.setCursor(0);
    QCOMPARE(game.check(Scope::square), 1);
    QCOMPARE(game.check(Scope::puzzle), 6); // marked or not, every wrong square counts

    // A revealed square is never counted.
    QList<Mark> marks(9, Mark::revealed);
    // The wrong letters are still in the grid; the revealed marks alone take them out of the
    // count.
    game.setMarks(marks);
    QCOMPARE(game.check(Scope::puzzle), 0);
}

// Reveal writes the answer and a revealed mark only where the square is not already correct, and
// drops the pencil flag there. One call gives one signal however many squares it fills, and
// completing the grid this way counts as solving.
void GameModelTest::revealBySquareAndPuzzle() {
    FakeClock clock;
    Game game(catGrid(), clock);
    game.setFill(fillPattern(QStringLiteral("CX-------")));
    QList<bool> pencil(9, false);
    pencil[0] = true;
    game.setPencil(pencil);
    game.setCursor(1);
    QList<CellEdit> sent;
    game.onLocalEdit = [&](const CellEdit &edit) { sent.append(edit); };
    int solvedCalls = 0;
    game.onSolved = [&] { ++solvedCalls; };
    QSignalSpy changed(&game, &Game::changed);

    game.reveal(Scope::square);
    QCOMPARE(game.fill().at(1), QStringLiteral("A"));
    QCOMPARE(game.marks().at(1), Mark::revealed);
    QCOMPARE(sent, QList<CellEdit>({CellEdit{1, QStringLiteral("A"), Mark::revealed, false}}));
    QCOMPARE(changed.count(), 1);

    // The timer has to be running here, or the check at the end could not show that solving stops
    // it.
    game.startTimer();
    game.reveal(Scope::puzzle);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(game.fill(), fillPattern(QStringLiteral("CATA.OROW")));
    QCOMPARE(game.marks().at(0), Mark::none); // correct squares keep mark and flag
    QVERIFY(game.pencil().at(0));
    QCOMPARE(game.marks().at(8), Mark::revealed);
    // The first reveal sent one edit. The second sends six, for 2, 3, 5, 6, 7 and 8, since 0 and 1
    // are already correct.
    QCOMPARE(sent.size(), 1 + 6);
    QVERIFY(game.solved());
    QCOMPARE(solvedCalls, 1);
    QVERIFY(!game.timerRunning());

    // A rebus square is revealed whole.
    Game rebus(makePuzzle(2, 2, "HBCD", 0, "HEART"));
    rebus.reveal(Scope::square);
    QCOMPARE(rebus.fill().at(0), QStringLiteral("HEART"));
}

// The callback fires when a keystroke leaves the grid full but wrong, then stays quiet until a
// keystroke leaves a gap. Two squares are cleared for this reason: with one, the next letter would
// fill the grid again before any check had seen it open.
void GameModelTest::fullButWrongFiresOncePerFullGrid() {
    Game game(catGrid());
    game.setSkipFilled(false);
    int wrongCalls = 0;
    game.onFullButWrong = [&] { ++wrongCalls; };
    game.setFill(fillPattern(QStringLiteral("CATA.ORO-")));
    game.setCursor(8);
    game.type(QStringLiteral("X"));
    QCOMPARE(wrongCalls, 1);

    game.setCursor(0);
    game.type(QStringLiteral("C")); // still full
    QCOMPARE(wrongCalls, 1);

    game.setCursor(1);
    game.clearSquare();
    game.setCursor(2);
    game.clearSquare();
    QCOMPARE(wrongCalls, 1); // clearing does not re-arm by itself
    game.setCursor(1);
    game.type(QStringLiteral("A")); // the check sees the grid not full
    // The A left square 2 empty, which re-armed the callback; this T fills the grid while the X at
    // 8 is still wrong, so it fires again.
    game.type(QStringLiteral("T"));
    QCOMPARE(wrongCalls, 2);
    QVERIFY(!game.solved());
}

// Once solved, the game refuses local edits and will not start its timer again, and the solved
// callback has run exactly once.
void GameModelTest::solvingByTypingStopsEverything() {
    FakeClock clock;
    Game game(catGrid(), clock);
    int solvedCalls = 0;
    int wrongCalls = 0;
    game.onSolved = [&] { ++solvedCalls; };
    game.onFullButWrong = [&] { ++wrongCalls; };
    game.startTimer();
    clock.advanceSeconds(42);
    game.setFill(fillPattern(QStringLiteral("CATA.ORO-")));
    game.setCursor(8);
    game.type(QStringLiteral("w"));
    QVERIFY(game.solved());
    QCOMPARE(solvedCalls, 1);
    QCOMPARE(wrongCalls, 0);
    QVERIFY(!game.timerRunning());
    clock.advanceSeconds(10);
    // The time was frozen at the moment of solving, so the ten seconds after it are not added.
    QCOMPARE(game.elapsedSeconds(), 42);

    QSignalSpy changed(&game, &Game::changed);
    game.setCursor(0);
    game.type(QStringLiteral("Z"));
    game.backspace();
    game.clearSquare();
    game.toggleUnsure(0);
    QCOMPARE(game.fill().at(0), QStringLiteral("C"));
    // Zero also covers the setCursor call above, which moves the cursor without a changed signal.
    QCOMPARE(changed.count(), 0);
    game.startTimer();
    QVERIFY(!game.timerRunning());
    QCOMPARE(solvedCalls, 1);
}

// Remote edits skip the limits on local ones: they write over revealed squares and even into a
// solved game. They notify and can solve the puzzle, but never go back out through onLocalEdit.
void GameModelTest::applyRemote() {
    Game game(catGrid());
    int sent = 0;
    game.onLocalEdit = [&](const CellEdit &) { ++sent; };
    int solvedCalls = 0;
    game.onSolved = [&] { ++solvedCalls; };
    QSignalSpy changed(&game, &Game::changed);

    game.applyRemote(CellEdit{2, QStringLiteral("T"), Mark::wrong, true});
    QCOMPARE(game.fill().at(2), QStringLiteral("T"));
    QCOMPARE(game.marks().at(2), Mark::wrong);
    QVERIFY(game.pencil().at(2));
    QCOMPARE(changed.count(), 1);

    game.applyRemote(CellEdit{2, QString(), Mark::none, true}); // no pencil on empty squares
    QVERIFY(!game.pencil().at(2));
    QCOMPARE(game.filledCount(), 0);

    // Outside the grid or on a block: never written.
    game.applyRemote(CellEdit{9, QStringLiteral("A"), Mark::none, false});
    game.applyRemote(CellEdit{4, QStringLiteral("A"), Mark::none, false});
    QCOMPARE(game.fill().at(4), QString());
    // Still the two signals from the valid edits on square 2; ignored edits do not notify.
    QCOMPARE(changed.count(), 2);

    // It overrides revealed squares, completes the grid and applies after solving.
    game.reveal(Scope::square);
    game.applyRemote(CellEdit{0, QStringLiteral("Q"), Mark::none, false});
    QCOMPARE(game.fill().at(0), QStringLiteral("Q"));
    const QString answers = QStringLiteral("CATA.OROW");
    for (int i = 0; i < 9; ++i) {
        if (i != 4)
            game.applyRemote(CellEdit{i, answers.mid(i, 1), Mark::none, false});
    }
    QVERIFY(game.solved());
    QCOMPARE(solvedCalls, 1);
    game.applyRemote(CellEdit{0, QStringLiteral("Z"), Mark::none, false});
    QCOMPARE(game.fill().at(0), QStringLiteral("Z"));
    QCOMPARE(sent, 1); // only the local reveal went out
}

// Elapsed time is in whole seconds, rounded down: 2500 ms reads as 2 and 3500 ms as 3. Starting or
// stopping twice in a row has no further effect, and the timer does not use the changed signal.
void GameModelTest::timerCountsInjectedTime() {
    FakeClock clock;
    Game game(catGrid(), clock);
    QSignalSpy changed(&game, &Game::changed);
    QCOMPARE(game.elapsedSeconds(), 0);
    game.startTimer();
    clock.advanceMs(2500);
    QCOMPARE(game.elapsedSeconds(), 2);
    game.startTimer(); // already running: the start stays
    clock.advanceMs(1000);
    QCOMPARE(game.elapsedSeconds(), 3);
    game.stopTimer(); // the half second is dropped
    clock.advanceSeconds(100);
    QCOMPARE(game.elapsedSeconds(), 3);
    game.stopTimer();
    game.startTimer();
    clock.advanceSeconds(4);
    QCOMPARE(game.elapsedSeconds(), 7);
    QCOMPARE(changed.count(), 0);
}

// Writing the time replaces what has run so far instead of adding to it: after 30 s, setting 600
// reads 600, not 630, and counting goes on from there. On a stopped timer the value simply stays.
void GameModelTest::elapsedWrittenWhileRunningContinues() {
    FakeClock clock;
    Game game(catGrid(), clock);
    game.startTimer();
    clock.advanceSeconds(30);
    game.setElapsedSeconds(600);
    QCOMPARE(game.elapsedSeconds(), 600);
    clock.advanceSeconds(5);
    QCOMPARE(game.elapsedSeconds(), 605);
    game.stopTimer();
    game.setElapsedSeconds(10);
    clock.advanceSeconds(5);
    QCOMPARE(game.elapsedSeconds(), 10);
}

void GameModelTest::tickerTicksWhileRunning() {
    Game game(catGrid());
    // This test runs on real time, so a short interval keeps it quick. The wait below runs the
    // event loop and allows up to two seconds for two ticks on a slow machine.
    game.setTickInterval(std::chrono::milliseconds(5));
    QSignalSpy ticks(&game, &Game::tickChanged);
    game.startTimer();
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 2000);
    QCOMPARE(ticks.at(0).at(0).toInt(), 1);
    QCOMPARE(ticks.at(1).at(0).toInt(), 2);
    game.stopTimer();
    const int seen = game.tick();
    // 30 ms is room for six more intervals, enough to show a ticker that was not stopped.
    QTest::qWait(30);
    QCOMPARE(game.tick(), seen);
}

// Dispose stops the timer but keeps the three seconds counted so far. Afterwards typing neither
// notifies nor sends, and the timer cannot be started again.
void GameModelTest::disposeSilencesTheGame() {
    FakeClock clock;
    Game game(catGrid(), clock);
    int sent = 0;
    game.onLocalEdit = [&](const CellEdit &) { ++sent; };
    QSignalSpy changed(&game, &Game::changed);
    game.startTimer();
    clock.advanceSeconds(3);
    game.dispose();
    QVERIFY(!game.timerRunning());
    QCOMPARE(game.elapsedSeconds(), 3);
    game.type(QStringLiteral("C"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(sent, 0);
    game.startTimer();
    QVERIFY(!game.timerRunning());
}

// The setters replace a whole list, so a length other than the 9 squares throws; a list too short
// and one too long are both tried.
void GameModelTest::stateReplacementChecksLengths() {
    Game game(catGrid());
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, game.setFill(QStringList(8)));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, game.setMarks(QList<Mark>(10)));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, game.setPencil(QList<bool>(1)));

    // Blocks stay empty, pencil only on squares with text, counts follow.
    game.setFill(fillPattern(QStringLiteral("CATAXO---")));
    QCOMPARE(game.fill().at(4), QString());
    // The X meant for the block at 4 is dropped, which leaves the letters at 0, 1, 2, 3 and 5.
    QCOMPARE(game.filledCount(), 5);
    game.setPencil(QList<bool>(9, true));
    QCOMPARE(game.pencil(), QList<bool>({true, true, true, true, false, true, false, false, false}));
    // A block and an index outside the grid are both ignored, so the cursor stays at 0.
    game.setCursor(4);
    game.setCursor(99);
    QCOMPARE(game.cursor(), 0);
}

// The class uses Q_OBJECT inside a .cpp file, so the moc output must be included after it; without
// that the build lacks its meta-object code.
WORDLARK_TEST(GameModelTest)
#include "tst_game_model.moc"
