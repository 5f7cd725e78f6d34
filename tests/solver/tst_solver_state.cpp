/*
 * Checks how the state behind a solver page saves progress, runs the timer, reports notices and
 * follows the cursor and the settings. Each test opens a state on a small puzzle through Fixture,
 * acts on its game as a player would, and then looks at the state, its signals or the progress
 * file. What was saved is read back through a separate Game, so the check covers the disk and not
 * memory. Solving time comes from a fake clock, while the autosave delay and queued signals need
 * the real event loop.
 */
#include "game/game_fixtures.h"
#include "game/progress.h"
#include "game/solver_state.h"
#include "testsupport/fake_clock.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace wordlark;

namespace {

// Tests change the clock and settings after open() and the state sees the new values, so a fixture
// has to outlive the states it opens. Declaring it first in each test ensures that.
struct Fixture {
    test::TempFolder folder;
    test::FakeClock clock;
    Settings settings;

    std::unique_ptr<SolverState> open(const PuzFile &puz) {
        // The state is returned already started, so its timer is running and any saved progress
        // has been loaded.
        auto state =
            std::make_unique<SolverState>(puz, QStringLiteral("daily/cat"), settings, clock, folder.path());
        state->start();
        return state;
    }
    // The path depends on the puzzle's key and the folder, so tests with the same puzzle stay
    // apart through their own temporary folders.
    QString file(const PuzFile &puz) const { return Progress::filePath(puz.key(), folder.path()); }
    bool saved(const PuzFile &puz) const { return QFile::exists(file(puz)); }
    // The fill saved in the puzzle's progress file, through a fresh game.
    QStringList savedFill(const PuzFile &puz) const {
        Game game(puz);
        Progress::load(game, folder.path());
        return game.fill();
    }
};

} // namespace

class TestSolverState : public QObject {
    Q_OBJECT

private slots:
    void savesAfterTheLastChange();
    void savesOnClose();
    void awayStopsTheTimerAndSaves();
    void solvedSavesThenAnnounces();
    void fullButWrongNotice();
    void listFollowsTheCurrentWord();
    void opensWhereItWasLeft();
    void prefsFollowSettingsAndHost();
    void checkNotices();
};

void TestSolverState::savesAfterTheLastChange() {
    Fixture f;
    const PuzFile puz = test::catGrid();
    auto state = f.open(puz);
    constexpr int delay = 300;
    state->setAutosaveDelay(std::chrono::milliseconds(delay));

    state->game().type("C");
    QVERIFY(state->autosavePending());
    // Half the delay. If the move below did not restart it, the save would come about 150 ms after
    // the move; the check further down demands at least 280 ms, which allows 20 ms for timer
    // inaccuracy.
    QTest::qWait(150);
    QVERIFY(!f.saved(puz));
    state->game().move(0, 1); // a cursor move counts as a change too
    QElapsedTimer sinceLast;
    sinceLast.start();
    QTRY_VERIFY_WITH_TIMEOUT(f.saved(puz), 5000);
    // The second change restarted the delay.
    QVERIFY2(sinceLast.elapsed() >= delay - 20, qPrintable(QString::number(sinceLast.elapsed())));
    QCOMPARE(f.savedFill(puz).first(), "C");
    QVERIFY(!state->autosavePending());
}

void TestSolverState::savesOnClose() {
    Fixture f;
    const PuzFile puz = test::catGrid();
    auto state = f.open(puz);
    state->game().type("C");
    state->game().type("A");
    // Still unsaved here, so the file found after close() was written by close() and not by the
    // autosave.
    QVERIFY(!f.saved(puz));
    state->close();
    QVERIFY(f.saved(puz));
    QVERIFY(!state->autosavePending());
    QVERIFY(!state->game().timerRunning());
    QCOMPARE(f.savedFill(puz).mid(0, 2), (QStringList{"C", "A"}));
    // Changes after closing are not followed any more.
    state->game().type("T");
    QVERIFY(!state->autosavePending());
}

void TestSolverState::awayStopsTheTimerAndSaves() {
    Fixture f;
    const PuzFile puz = test::catGrid();
    auto state = f.open(puz);
    QVERIFY(state->game().timerRunning());
    // Moves the fake clock only; nothing waits 42 seconds.
    f.clock.advanceSeconds(42);

    state->setAway(true);
    QVERIFY(!state->game().timerRunning());
    QVERIFY(f.saved(puz));
    Game reread(puz);
    Progress::load(reread, f.folder.path());
    QCOMPARE(reread.elapsedSeconds(), 42);

    f.clock.advanceSeconds(100); // away time does not count
    state->setAway(false);
    QVERIFY(state->game().timerRunning());
    f.clock.advanceSeconds(3);
    // 42 seconds before leaving plus 3 after coming back; the 100 in between are left out.
    QCOMPARE(state->game().elapsedSeconds(), 45);
}

void TestSolverState::solvedSavesThenAnnounces() {
    Fixture f;
    const PuzFile puz = test::rowOfFive();
    auto state = f.open(puz);
    QSignalSpy solved(state.get(), &SolverState::solved);
    // Four of five squares filled correctly: no save yet, because the autosave delay is still
    // running.
    for (const QString letter : {"A", "B", "C", "D"})
        state->game().type(letter);
    QVERIFY(!f.saved(puz));
    state->game().type("E");
    QVERIFY(state->game().solved());
    QVERIFY(f.saved(puz)); // at once, not after the delay
    Game reread(puz);
    Progress::load(reread, f.folder.path());
    QVERIFY(reread.solved());
    // Announced once the edit that solved it has finished.
    QCOMPARE(solved.count(), 0);
    QTRY_COMPARE(solved.count(), 1);
}

void TestSolverState::fullButWrongNotice() {
    Fixture f;
    auto state = f.open(test::rowOfFive());
    QSignalSpy notices(state.get(), &SolverState::notice);
    // X is wrong in the last square. A count of exactly one also shows that the first four letters
    // raised no notice.
    for (const QString letter : {"A", "B", "C", "D", "X"})
        state->game().type(letter);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.first().first().toString(), "Every square is filled, but something isn't right yet.");
}

void TestSolverState::listFollowsTheCurrentWord() {
    Fixture f;
    auto state = f.open(test::catGrid());
    Game &game = state->game();
    QVERIFY(state->showingAcross());
    QSignalSpy words(state.get(), &SolverState::currentWordChanged);

    // Into a down word while the across list is shown: the list follows.
    game.move(1, 0); // square 0: switches to 1D
    QVERIFY(!state->showingAcross());
    QCOMPARE(words.count(), 1);
    QCOMPARE(words.last().first().value<const Word *>()->label(), "1D");

    // The user picks the other tab; moves inside the same word keep it.
    state->showAcross(true);
    game.move(1, 0);
    QVERIFY(state->showingAcross());
    QCOMPARE(words.count(), 1);

    // Another word of the direction shown changes nothing of the tab.
    game.selectCell(7); // 3A
    QVERIFY(state->showingAcross());
    QCOMPARE(words.count(), 2);
}

void TestSolverState::opensWhereItWasLeft() {
    Fixture f;
    const PuzFile puz = test::catGrid();
    {
        Game game(puz);
        game.selectCell(2);
        game.toggleDirection(); // 2D
        // Typed in the down direction, so the saved file carries a letter and a direction that
        // differ from those of a new game.
        game.type("T");
        Progress::save(game, "daily/cat", f.folder.path());
    }
    auto state = f.open(puz);
    QCOMPARE(state->game().fill().at(2), "T");
    QVERIFY(!state->game().across());
    QVERIFY(!state->showingAcross());
    QVERIFY(state->game().timerRunning());
}

void TestSolverState::prefsFollowSettingsAndHost() {
    Fixture f;
    f.settings.skipFilled = false;
    f.settings.autocheck = true; // without assists it stays off
    auto state = f.open(test::catGrid());
    QVERIFY(!state->game().skipFilled());
    QVERIFY(!state->game().autocheck());

    f.settings.assistsEnabled = true;
    // Reads the settings again; with assists now on, the autocheck wish set earlier takes effect.
    state->applyPrefs();
    QVERIFY(state->game().autocheck());

    // As a client the host's values win: autocheck is on in the player's own settings but off in
    // the host's, so it goes off. A default status ends the sharing and brings the player's own
    // value back.
    SharingStatus joined;
    joined.role = SharingStatus::Role::client;
    joined.assists = true;
    joined.autocheck = false;
    state->setSharing(joined);
    QVERIFY(!state->game().autocheck());
    QVERIFY(state->leaveNeedsConfirm());
    state->setSharing(SharingStatus{});
    QVERIFY(state->game().autocheck());
    QVERIFY(!state->leaveNeedsConfirm());
}

void TestSolverState::checkNotices() {
    Fixture f;
    auto state = f.open(test::rowOfFive());
    // The row's answer is ABCDE, so after A and X only X is wrong. With Y and Z added the puzzle
    // check counts three: X again, although already marked, plus the two new ones. The empty fifth
    // square is not counted as wrong.
    state->game().type("A");
    state->game().type("X");
    QCOMPARE(state->check(Scope::word), "1 wrong letter marked.");
    state->game().type("Y");
    state->game().type("Z");
    QCOMPARE(state->check(Scope::puzzle), "3 wrong letters marked.");
    state->game().selectCell(0);
    // Only the A in square 0 is looked at, so the wrong letters elsewhere do not affect the
    // answer.
    QCOMPARE(state->check(Scope::square), "Everything checked is correct.");
}

WORDLARK_TEST(TestSolverState)
#include "tst_solver_state.moc"
