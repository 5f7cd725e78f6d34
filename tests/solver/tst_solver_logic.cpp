/*
 * Checks the rules behind the solver page without a window: which command a key event becomes and
 * what it does to a Game, how other players colour squares and clue tiles, and which texts follow
 * from a SharingStatus. Key tests go through solverKey and then runSolverKey; the sharing tests
 * build their status with host() or client(). Most games use catGrid, whose squares count row by
 * row from 0 to 8 with the black one at 4: 1A is 0 1 2, 3A is 6 7 8, 1D is 0 3 6 and 2D is 2 5 8.
 */
#include "app/settings.h"
#include "game/clue_list.h"
#include "game/game.h"
#include "game/game_fixtures.h"
#include "game/remote_view.h"
#include "game/sharing_status.h"
#include "game/solver_keys.h"
#include "game/solver_texts.h"
#include "other_player.h"
#include "testsupport/test_registry.h"

#include <QTest>

using namespace wordlark;
using Command = SolverKey::Command;

// QTest can carry only types known to the meta-type system in its columns. The macro has to stand
// outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(std::optional<SolverKey>)
Q_DECLARE_METATYPE(SharingStatus)

namespace {

// 1A CAT, 3A ROW, 1D CAR, 2D TOW (see catGrid).
const Word &word(const Game &game, const QString &label) {
    // Returns a reference into `game`, which must outlive it. An unknown label is a mistake in the
    // test, so qFatal ends the whole run.
    for (const Word &w : game.allWords()) {
        if (w.label() == label)
            return w;
    }
    qFatal("no word %s", qPrintable(label));
}

// With both `global` and `lan` false the role is still host, but nobody can join; the TV rows use
// that.
SharingStatus host(int players, bool global, bool lan) {
    SharingStatus status;
    status.role = SharingStatus::Role::host;
    status.playerCount = players;
    status.global = global;
    status.lan = lan;
    return status;
}

// Leaves `assists` at its default, which assistsFollowHostForClients counts on being off.
SharingStatus client(int players, const QString &hostName) {
    SharingStatus status;
    status.role = SharingStatus::Role::client;
    status.playerCount = players;
    status.hostName = hostName;
    return status;
}

} // namespace

class TestSolverLogic : public QObject {
    Q_OBJECT

private slots:
    void keyTable_data();
    void keyTable();
    void heldKeys();
    void wordKeys();

    void remotePlayers();
    void clueTiles();
    void pinnedCrossingFollowsTab();
    void scrollOffset_data();
    void scrollOffset();

    void badge_data();
    void badge();
    void leaving_data();
    void leaving();
    void subtitles_data();
    void subtitles();
    void assistsFollowHostForClients();
    void texts();
};

void TestSolverLogic::keyTable_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<std::optional<SolverKey>>("expected");

    // The fields a command doesn't use are filled with zero or left empty, because keyTable
    // compares the whole struct.
    auto is = [](Command c) { return std::optional<SolverKey>(SolverKey{c, 0, 0, {}}); };
    // The numbers are steps by row and column, so up is (-1, 0) and left is (0, -1).
    auto moves = [](int r, int c) { return std::optional<SolverKey>(SolverKey{Command::move, r, c, {}}); };
    auto types = [](const QString &t) { return std::optional<SolverKey>(SolverKey{Command::type, 0, 0, t}); };
    // No value means that the key is not the solver's at all. That differs from Command::nothing,
    // which takes the key and does nothing with it.
    const std::optional<SolverKey> ignored;
    const int none = Qt::NoModifier;
    const int keypad = Qt::KeypadModifier;

    QTest::newRow("left") << int(Qt::Key_Left) << none << "" << false << moves(0, -1);
    // Arrows go on moving while held, as letters go on typing.
    QTest::newRow("right repeated") << int(Qt::Key_Right) << none << "" << true << moves(0, 1);
    QTest::newRow("up") << int(Qt::Key_Up) << none << "" << false << moves(-1, 0);
    QTest::newRow("down") << int(Qt::Key_Down) << none << "" << false << moves(1, 0);
    // Backspace, Tab and Return carry a control character as text, so the key has to decide, not
    // the text.
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << "\b" << false << is(Command::backspace);
    QTest::newRow("delete") << int(Qt::Key_Delete) << none << "" << false << is(Command::clearSquare);
    QTest::newRow("tab") << int(Qt::Key_Tab) << none << "\t" << false << is(Command::nextWord);
    // Qt usually reports Shift+Tab as Key_Backtab, but both forms must lead to the previous word.
    QTest::newRow("shift+tab as backtab")
        << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "" << false << is(Command::previousWord);
    QTest::newRow("shift+tab") << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << "" << false
                               << is(Command::previousWord);
    QTest::newRow("return") << int(Qt::Key_Return) << none << "\r" << false << is(Command::nextWord);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << keypad << "\r" << false << is(Command::nextWord);
    QTest::newRow("space") << int(Qt::Key_Space) << none << " " << false << is(Command::toggleDirection);
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << "" << false << is(Command::rebus);
    QTest::newRow("insert") << int(Qt::Key_Insert) << none << "" << false << is(Command::rebus);
    QTest::newRow("full stop") << int(Qt::Key_Period) << none << "." << false << is(Command::togglePencil);
    // Taken but without effect: toggling on each repeat would make pencil mode flicker while the
    // key is held.
    QTest::newRow("full stop held") << int(Qt::Key_Period) << none << "." << true << is(Command::nothing);
    QTest::newRow("keypad point") << int(Qt::Key_Period) << keypad << "." << false
                                  << is(Command::togglePencil);
    // The decimal key of the keypad gives a comma in some keyboard layouts, so it acts as the
    // point does. The comma of the main keys stays ignored.
    QTest::newRow("keypad comma") << int(Qt::Key_Comma) << keypad << "," << false
                                  << is(Command::togglePencil);
    QTest::newRow("comma") << int(Qt::Key_Comma) << none << "," << false << ignored;
    // The text is passed on as it was typed; heldKeys shows that a small x ends up as X in the
    // grid.
    QTest::newRow("letter") << int(Qt::Key_A) << none << "a" << false << types("a");
    QTest::newRow("letter repeated") << int(Qt::Key_A) << none << "a" << true << types("a");
    QTest::newRow("capital") << int(Qt::Key_Q) << int(Qt::ShiftModifier) << "Q" << false << types("Q");
    QTest::newRow("digit") << int(Qt::Key_7) << none << "7" << false << types("7");
    QTest::newRow("keypad digit") << int(Qt::Key_3) << keypad << "3" << false << types("3");
    QTest::newRow("ctrl+c") << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03" << false << ignored;
    // The text is an ordinary capital here, so the modifiers have to be looked at before the text.
    // Otherwise the shortcut would type a V.
    QTest::newRow("ctrl+shift+v") << int(Qt::Key_V) << int(Qt::ControlModifier | Qt::ShiftModifier) << "V"
                                  << false << ignored;
    QTest::newRow("alt+tab") << int(Qt::Key_Tab) << int(Qt::AltModifier) << "" << false << ignored;
    QTest::newRow("meta+a") << int(Qt::Key_A) << int(Qt::MetaModifier) << "a" << false << ignored;
    QTest::newRow("ctrl+left") << int(Qt::Key_Left) << int(Qt::ControlModifier) << "" << false << ignored;
    // Windows reports AltGr as Ctrl+Alt, so a sign typed with it looks like a shortcut.
    QTest::newRow("altgr at sign") << int(Qt::Key_At) << int(Qt::ControlModifier | Qt::AltModifier) << "@"
                                   << false << ignored;
    // Being a letter in Unicode isn't enough to be typed into a square.
    QTest::newRow("accented letter") << int(Qt::Key_Eacute) << none << "é" << false << ignored;
    QTest::newRow("hyphen") << int(Qt::Key_Minus) << none << "-" << false << ignored;
    QTest::newRow("function key") << int(Qt::Key_F5) << none << "" << false << ignored;
    // A modifier pressed by itself is an event too, and must not count as a command.
    QTest::newRow("shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "" << false << ignored;
}

void TestSolverLogic::keyTable() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, repeat);
    QFETCH(std::optional<SolverKey>, expected);
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text, repeat);
    QCOMPARE(solverKey(event), expected);
}

void TestSolverLogic::heldKeys() {
    Game game(test::rowOfFive());
    // QVERIFY returns only from this lambda when it fails. The failure is recorded, but the test
    // goes on after the call.
    auto press = [&](int key, const QString &text, bool repeat) {
        const auto action = solverKey(key, Qt::NoModifier, text, repeat);
        QVERIFY(action);
        runSolverKey(game, *action);
    };
    // A held letter: the press and each repeat type and advance.
    press(Qt::Key_X, "x", false);
    press(Qt::Key_X, "x", true);
    press(Qt::Key_X, "x", true);
    QCOMPARE(game.fill(), test::fillPattern("XXX--"));
    // Three letters from square 0 leave the cursor on square 3, so the repeats advanced it as the
    // first press did.
    QCOMPARE(game.cursor(), 3);

    // A held full stop turns pencil mode on once and leaves it on.
    press(Qt::Key_Period, ".", false);
    // The odd number matters: if each repeat toggled, five of them would turn the mode off again,
    // while an even number would end with it on and hide the mistake.
    for (int i = 0; i < 5; ++i)
        press(Qt::Key_Period, ".", true);
    QVERIFY(game.pencilMode());
    // A new press is not a repeat, so it toggles again.
    press(Qt::Key_Period, ".", false);
    QVERIFY(!game.pencilMode());
}

void TestSolverLogic::wordKeys() {
    Game game(test::catGrid());
    QCOMPARE(game.currentWord()->label(), "1A");
    runSolverKey(game, *solverKey(Qt::Key_Tab, Qt::NoModifier, "\t", false));
    QCOMPARE(game.currentWord()->label(), "3A");
    // The words follow each other with all across first, so the one after 3A, the last across, is
    // the first down, 1D.
    runSolverKey(game, *solverKey(Qt::Key_Return, Qt::NoModifier, "\r", false));
    QCOMPARE(game.currentWord()->label(), "1D");
    // Goes back over the same border, from the first down word to the last across.
    runSolverKey(game, *solverKey(Qt::Key_Backtab, Qt::ShiftModifier, "", false));
    QCOMPARE(game.currentWord()->label(), "3A");
    runSolverKey(game, *solverKey(Qt::Key_Space, Qt::NoModifier, " ", false));
    QCOMPARE(game.currentWord()->label(), "1D"); // square 6 is in ROW and CAR

    // The rebus key is the page's: the game is left alone.
    const QStringList before = game.fill();
    // Escape does give a command, so the optional has a value, but runSolverKey leaves the squares
    // as they are.
    runSolverKey(game, *solverKey(Qt::Key_Escape, Qt::NoModifier, "", false));
    QCOMPARE(game.fill(), before);
}

void TestSolverLogic::remotePlayers() {
    Game game(test::catGrid());
    const QList<test::OtherPlayer> others{
        {"Otter", 1, 0, true},  // 1A
        {"Puffin", 2, 3, true}, // square 3 has no across word: 1D
        {"Gone", 3, -1, true},  // no cursor yet
        {"Far", 4, 99, false},  // outside the grid
        {"Quail", 5, 2, false}, // 2D, overwrites square 2 of 1A
        {"Yak", 6, 1, true},    // 1A again
    };
    const RemoteView view(game, others);

    // Maps squares to colours. The cursors at -1 and 99 lie outside the grid and are left out,
    // without disturbing the players after them.
    QCOMPARE(view.othersCursors(), (QHash<int, int>{{0, 1}, {3, 2}, {2, 5}, {1, 6}}));
    // Each player paints a whole word in list order and the later one wins: Otter puts 1 on 0 1 2,
    // Puffin 2 on 0 3 6, Quail 5 on 2 5 8, then Yak 6 on 0 1 2. So squares 0 and 2 end with 6,
    // while 3 and 6 keep 2 and 5 and 8 keep 5.
    QCOMPARE(view.highlights(), (QHash<int, int>{{0, 6}, {1, 6}, {2, 6}, {3, 2}, {6, 2}, {5, 5}, {8, 5}}));
    // Unlike the colours of squares, players on the same word don't replace each other; they are
    // listed in the order given.
    QCOMPARE(view.playersOn(word(game, "1A")), (QList<RemotePlayer>{{"Otter", 1}, {"Yak", 6}}));
    QCOMPARE(view.playersOn(word(game, "1D")), (QList<RemotePlayer>{{"Puffin", 2}}));
    QCOMPARE(view.playersOn(word(game, "2D")), (QList<RemotePlayer>{{"Quail", 5}}));
    // ROW shares squares 6 and 8 with words that others are on, but sharing a square doesn't put a
    // player on the word.
    QVERIFY(view.playersOn(word(game, "3A")).isEmpty());
    QVERIFY(RemoteView(game, QList<test::OtherPlayer>{}).isEmpty());
}

void TestSolverLogic::clueTiles() {
    Game game(test::catGrid());
    // A dash is an empty square and the dot the black one. CAT and ROW are full, while 1D lacks
    // square 3 and 2D lacks square 5.
    game.setFill(test::fillPattern("CAT-.-ROW"));
    const RemoteView view(game, QList<test::OtherPlayer>{{"Otter", 3, 5, false}, {"Yak", 7, 8, false}});
    // Cursor on 1A: 1D crosses it.
    const ClueTileLook current = clueTileLook(game, word(game, "1A"), view);
    QCOMPARE(current.background, ClueTileLook::Background::current);
    QCOMPARE(current.bar, ClueTileLook::Bar::local);
    QVERIFY(current.emphasised);
    QVERIFY(!current.greyed); // full, but current

    // Only the word through the cursor's own square counts as crossing. The cursor is on 0, so
    // that is 1D and not 2D, which meets 1A at square 2.
    const ClueTileLook crossing = clueTileLook(game, word(game, "1D"), view);
    QCOMPARE(crossing.background, ClueTileLook::Background::crossing);
    QCOMPARE(crossing.bar, ClueTileLook::Bar::none);

    const ClueTileLook full = clueTileLook(game, word(game, "3A"), view);
    QCOMPARE(full.background, ClueTileLook::Background::none);
    QVERIFY(full.greyed);
    QVERIFY(!full.emphasised);

    // Two others on one word: the first one's colour, two avatars.
    const ClueTileLook shared = clueTileLook(game, word(game, "2D"), view);
    QCOMPARE(shared.background, ClueTileLook::Background::player);
    QCOMPARE(shared.bar, ClueTileLook::Bar::player);
    // The first player gives the colour here, whereas on the squares of the grid the last one
    // does.
    QCOMPARE(shared.playerColor, 3);
    QCOMPARE(shared.others.size(), 2);
}

void TestSolverLogic::pinnedCrossingFollowsTab() {
    Game game(test::catGrid());
    // The flag tells which list is asked for: true for the down clues, false for the across clues.
    // The crossing word is given only for the list it belongs to, so on 1A the across list gets
    // none.
    QCOMPARE(pinnedCrossing(game, true)->label(), "1D");
    QCOMPARE(pinnedCrossing(game, false), nullptr);
    game.selectCell(1); // across only: nothing crosses
    QCOMPARE(pinnedCrossing(game, true), nullptr);
    game.selectCell(2);
    game.toggleDirection(); // on 2D; 1A crosses
    QCOMPARE(pinnedCrossing(game, false)->label(), "1A");
    QCOMPARE(pinnedCrossing(game, true), nullptr);
}

void TestSolverLogic::scrollOffset_data() {
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("viewport");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("expected");
    // Of the 400 left free by the tile (460 - 60), 140 go above it and 260 below: 1000 - 140 =
    // 860. The tile thus sits somewhat above the middle.
    QTest::newRow("middle of a long list") << 1000.0 << 60.0 << 460.0 << 3000.0 << 860.0;
    // 40 - 140 would be negative, so the list stays at its start.
    QTest::newRow("near the top") << 40.0 << 60.0 << 460.0 << 3000.0 << 0.0;
    // 2980 - 140 = 2840 is more than the list can scroll, so the result is cut to the maximum of
    // 2600.
    QTest::newRow("near the end") << 2980.0 << 60.0 << 460.0 << 2600.0 << 2600.0;
    QTest::newRow("list shorter than view") << 100.0 << 60.0 << 460.0 << 0.0 << 0.0;
}

void TestSolverLogic::scrollOffset() {
    QFETCH(double, top);
    QFETCH(double, height);
    QFETCH(double, viewport);
    QFETCH(double, max);
    QFETCH(double, expected);
    QCOMPARE(clueScrollOffset(top, height, viewport, max), expected);
}

void TestSolverLogic::badge_data() {
    QTest::addColumn<SharingStatus>("status");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("green");
    QTest::newRow("alone") << SharingStatus{} << 1 << false;
    QTest::newRow("local host alone") << host(1, false, true) << 1 << true;
    QTest::newRow("local host and a joiner") << host(2, false, true) << 2 << true;
    QTest::newRow("online host") << host(4, true, false) << 4 << true;
    // A host that is neither online nor on the local network isn't in a shared game, whatever its
    // role says.
    QTest::newRow("tv-only host") << host(1, false, false) << 1 << false;
    QTest::newRow("client") << client(3, "Otter") << 3 << true;
}

void TestSolverLogic::badge() {
    QFETCH(SharingStatus, status);
    QFETCH(int, count);
    QFETCH(bool, green);
    QCOMPARE(playersBadgeCount(status), count);
    QCOMPARE(status.inSharedGame(), green);
}

void TestSolverLogic::leaving_data() {
    QTest::addColumn<SharingStatus>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("confirmLabel");
    QTest::newRow("alone") << SharingStatus{} << ""
                           << "";
    // With nobody else in the game, leaving ends it for no one, so even a host isn't asked.
    QTest::newRow("host alone") << host(1, true, false) << ""
                                << "";
    QTest::newRow("host with one other") << host(2, false, true) << "End the game for everyone?"
                                         << "End game";
    QTest::newRow("client") << client(2, "Otter") << "Leave the game?"
                            << "Leave";
}

void TestSolverLogic::leaving() {
    QFETCH(SharingStatus, status);
    QFETCH(QString, title);
    QFETCH(QString, confirmLabel);
    const auto question = leaveQuestion(status);
    // An empty title in the table stands for "no question is asked".
    QCOMPARE(question.has_value(), !title.isEmpty());
    if (question) {
        QCOMPARE(question->title, title);
        QCOMPARE(question->confirmLabel, confirmLabel);
        // The message only has to be there; its wording is left open.
        QVERIFY(!question->message.isEmpty());
    }
}

void TestSolverLogic::subtitles_data() {
    QTest::addColumn<SharingStatus>("status");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("wide");
    QTest::addColumn<QString>("compact");

    // Showing the puzzle on a TV makes the player a host without opening the game to others.
    SharingStatus onTv = host(1, false, false);
    onTv.tvName = "Living Room";
    QTest::newRow("alone") << SharingStatus{} << "Friday, 14 March 2025"
                           << "Ann Lee"
                           << "Friday, 14 March 2025  ·  Ann Lee"
                           << "42%  ·  3:05";
    // A missing part takes its separator with it, so nothing is left over in the wide line.
    QTest::newRow("no date or author") << SharingStatus{} << ""
                                       << ""
                                       << ""
                                       << "42%  ·  3:05";
    QTest::newRow("client") << client(2, "OM") << ""
                            << "Ann Lee"
                            << "Playing in OM's game  ·  Ann Lee"
                            << "42%  ·  3:05  ·  in OM's game";
    // Both ways of joining are open here, and online is the one that gets named.
    QTest::newRow("online") << host(3, true, true) << ""
                            << ""
                            << "Hosting online"
                            << "42%  ·  3:05  ·  hosting online";
    QTest::newRow("wi-fi") << host(1, false, true) << ""
                           << ""
                           << "Hosting on Wi-Fi"
                           << "42%  ·  3:05  ·  hosting on Wi-Fi";
    // The TV is named only in the wide subtitle; the compact line reads as it does when playing
    // alone.
    QTest::newRow("tv only") << onTv << ""
                             << "Ann Lee"
                             << "On Living Room  ·  Ann Lee"
                             << "42%  ·  3:05";
}

void TestSolverLogic::subtitles() {
    QFETCH(SharingStatus, status);
    QFETCH(QString, date);
    QFETCH(QString, author);
    QFETCH(QString, wide);
    QFETCH(QString, compact);
    const std::optional<QString> dateLabel = date.isEmpty() ? std::nullopt : std::optional(date);
    QCOMPARE(wideSubtitle(status, dateLabel, author), wide);
    QCOMPARE(compactStatusLine("42%", QString("3:05"), status), compact);
    // Without the timer the time is left out.
    QVERIFY(!compactStatusLine("42%", std::nullopt, status).contains("3:05"));
}

void TestSolverLogic::assistsFollowHostForClients() {
    Settings settings;
    settings.assistsEnabled = true;
    settings.autocheck = true;
    // Alone or as host, the player's own settings decide.
    QVERIFY(assistsOn(SharingStatus{}, settings));
    QVERIFY(autocheckOn(host(2, false, true), settings));
    SharingStatus joined = client(2, "Otter");
    // For a client the host's `assists` flag decides, and it is still off here although the
    // client's own settings allow assists.
    QVERIFY(!assistsOn(joined, settings));
    QVERIFY(!autocheckOn(joined, settings));
    joined.assists = true;
    // The reverse case: with the player's own setting off and the host's flag on, assists are on,
    // so the own setting counts in neither direction.
    settings.assistsEnabled = false;
    QVERIFY(assistsOn(joined, settings));
}

void TestSolverLogic::texts() {
    QCOMPARE(solver_texts::checkResult(0), "Everything checked is correct.");
    // One letter needs its own singular form.
    QCOMPARE(solver_texts::checkResult(1), "1 wrong letter marked.");
    QCOMPARE(solver_texts::checkResult(3), "3 wrong letters marked.");
    QCOMPARE(solver_texts::title(""), "Untitled");
    // 99.5% is rounded up, so 100% can be shown for a puzzle that isn't solved yet.
    QCOMPARE(solver_texts::progress(0.995, false), "100%");
    // The solved flag goes before the fraction, however small that is.
    QCOMPARE(solver_texts::progress(0.2, true), "Solved");
    QCOMPARE(solver_texts::solvedMessage("Monday", "7:05"), "You finished “Monday” in 7:05. How was it?");
}

WORDLARK_TEST(TestSolverLogic)
#include "tst_solver_logic.moc"
