/*
 * Tests the host and client halves of a shared game, first apart and then joined together. Host
 * tests build a HostedGame, bring it onto a fake relay with connectRelay(), let joiners arrive,
 * and read both the texts on their pipes and the envelopes the host gave the relay. Client tests
 * push messages into a ScriptedPipe and look at the ClientSession and its attached Game. The host
 * needs its room before anyone can arrive, and a client needs its welcome before a game can be
 * attached. Many tests note how many messages a pipe holds before they act, so that older messages
 * aren't taken for the answer.
 */
#include "base/errors.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "net/player.h"
#include "net/session_protocol.h"
#include "session_fixtures.h"
#include "testsupport/hostile_json.h"
#include "testsupport/test_registry.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

using namespace wordlark;
using namespace wordlark::test;
using namespace std::chrono_literals;

namespace {

// The fake relay hands out this code, and the hello messages written out as text below repeat it.
// Changing it here alone would turn those into wrong codes.
const QString kRoom = QStringLiteral("K7PM2X");

HostMode modeNamed(const QString &name) {
    if (name == u"global")
        return {.global = true};
    if (name == u"lan")
        return {.global = false, .lan = true};
    // Any other name ends up here, including "tv": a game open neither online nor on the Wi-Fi,
    // which can still show itself on screens.
    return {.global = false, .lan = false};
}

// Brings a host of any mode onto the fake relay.
void connectRelay(HostedGame &hosted) {
    // A global game opens its room in start(), while the other modes open one when castCode()
    // first asks for it. A failed QCOMPARE leaves only this helper, so the calling test carries on
    // after it.
    if (hosted.host->global())
        runTask(hosted.host->start());
    else
        QCOMPARE(runTask(hosted.host->castCode()), kRoom);
}

// Looks at the first message alone. No message and a refusal both give an empty string, so callers
// can use isEmpty() to mean "not admitted".
QString welcomeId(const FakeRelayPipe &pipe) {
    if (pipe.texts.isEmpty())
        return {};
    const Json first = parse(pipe.texts.first());
    return first.value("t", "") == "welcome" ? str(field(first, "id")) : QString();
}

// The counterpart of welcomeId(): a joiner that was welcomed, or has heard nothing yet, gives an
// empty string.
QString refusal(const FakeRelayPipe &pipe) {
    if (pipe.texts.isEmpty())
        return {};
    const Json first = parse(pipe.texts.first());
    return first.value("t", "") == "refused" ? str(field(first, "reason")) : QString();
}

// The values are Json and not plain C++ types so that a test can send the wrong kind, such as the
// text "true" for the pencil flag.
Json edit(int index, const Json &value, const Json &mark = 0, const Json &pencil = false) {
    return Json{{"t", "edit"}, {"i", index}, {"v", value}, {"m", mark}, {"p", pencil}};
}

// A well-formed welcome for the scripted client tests.
Json welcome(const QByteArray &puz) {
    // The grid has nine squares, so fill and marks hold nine entries, one for each square, while
    // pencil lists square numbers. The id must be that of the second player, because the client
    // finds itself in the roster by it.
    return Json{{"t", "welcome"},
                {"id", "abc12345"},
                {"puz", puz.toBase64().toStdString()},
                {"fill", Json::array({"C", "", "", "", "", "", "", "", ""})},
                {"marks", Json::array({0, 1, 2, 0, 0, 0, 0, 0, 0})},
                {"pencil", Json::array({0, 1})},
                {"players", Json::array({Player{"host", "Ann", 1, true, 0, true}.toJson(),
                                         Player{"abc12345", "Bo", 2, false, -1, true}.toJson()})},
                {"assists", true},
                {"autocheck", false},
                {"elapsed", 42}};
}

// The message is taken by value, so the caller's welcome stays whole and can be used again for the
// next row. Keys in changes replace those of the same name.
Json with(Json message, const Json &changes) {
    message.update(changes);
    return message;
}

struct ScriptedJoin {
    // Doesn't own the pipe, which was moved into the session being started. It may be used only
    // while the task or the session that comes out of it keeps the pipe alive.
    ScriptedPipe *pipe = nullptr;
    QCoro::Task<std::unique_ptr<ClientSession>> task;
};

ScriptedJoin startScripted(std::chrono::milliseconds wait = 2s) {
    auto pipe = std::make_unique<ScriptedPipe>();
    // Taken before the move, because the unique_ptr is empty once _start() has the pipe. The hello
    // is already on the pipe when _start() returns, so a test may push its answer at once.
    ScriptedPipe *raw = pipe.get();
    return {raw, ClientSession::_start(std::move(pipe), hello(), wait)};
}

// Uses up the task, which can't be awaited again afterwards. A join that succeeds gives
// "(joined)", so a row that expected a failure shows a readable mismatch.
QString joinError(QCoro::Task<std::unique_ptr<ClientSession>> &task) {
    auto [session, error] = outcome(std::move(task));
    return session ? QStringLiteral("(joined)") : error;
}

} // namespace

// The class has no fields: each test builds its own host, clock and pipes, so the tests don't
// depend on the order in which they run.
class SessionTest : public QObject {
    Q_OBJECT

private slots:
    void playerJson();
    void protocolHelpers();

    void admission_data();
    void admission();
    void wrongCodesAreLimitedPerPeer();
    void fullGameAndScreens();
    void welcomeCarriesTheHostState();
    void editsComeBackToEveryone();
    void badEditsChangeNothing_data();
    void badEditsChangeNothing();
    void presenceGoesToTheOthers();
    void screensAndSecondHellosAreIgnored();
    void removedPlayersAreBarredByAddress();
    void settingsAndRenameAreBroadcast();
    void oversizedMessageDropsTheLink();
    void manyKeyMessagesStayCheap_data();
    void manyKeyMessagesStayCheap();
    void leavingUpdatesTheRoster();
    void closeEndsTheGameForEveryone();
    void relayFailures_data();
    void relayFailures();
    void castCodeSharesOneConnect();
    void losingTheRelay();

    void joinFailures_data();
    void joinFailures();
    void welcomeIsNormalised();
    void attachWithMismatchedFillKeepsOwnState();
    void clientMessages();
    void editsHeldWhileHostAwayAndSyncCatchesUp();
    void leavingAndLosingTheHost();

    void endToEndThroughTheRelay();
    void garbageNeverCrashes();
};

// --- Shared pieces -------------------------------------------------------------

void SessionTest::playerJson() {
    const Player player{"ab12", "Bo", 3, false, 7, false};
    // Comparing the dumped text also fixes the order of the keys, which a comparison of two Json
    // objects might not show.
    QCOMPARE(QString::fromStdString(player.toJson().dump()),
             QStringLiteral(R"({"id":"ab12","name":"Bo","color":3,"host":false,"cursor":7,"across":false})"));
    QCOMPARE(Player::parse(player.toJson()), player);
    QCOMPARE(Player::parse(Json{{"id", "Host"}}), std::nullopt);
    QCOMPARE(Player::parse(Json{{"id", "a234567890abcdefg"}}), std::nullopt);
    // Only the id is needed to make a player. Values of the wrong kind or out of range fall back
    // one by one: color 9 becomes 0, cursor 1,048,577 becomes -1, and the text "yes" doesn't make
    // anyone the host.
    const auto loose =
        Player::parse(Json{{"id", "host"}, {"color", 9}, {"cursor", 1'048'577}, {"host", "yes"}});
    QVERIFY(loose);
    QCOMPARE(loose->name, QStringLiteral("Player"));
    QCOMPARE(loose->color, 0);
    QCOMPARE(loose->cursor, -1);
    QCOMPARE(loose->host, false);
    QCOMPARE(loose->across, true);
}

void SessionTest::protocolHelpers() {
    QVERIFY(_decode(QStringLiteral(R"({"t":"x"})")));
    QVERIFY(!_decode(QStringLiteral("[1]")));
    QVERIFY(!_decode(QStringLiteral("{bad")));
    QVERIFY(!_decode(Json(5)));
    // A reason that isn't text is replaced by a stock sentence. One that is text has its ends
    // trimmed and its line breaks turned into spaces, so it fits on one line.
    QCOMPARE(_reason(Json(7)), QStringLiteral("The host turned you away."));
    QCOMPARE(_reason(Json("  Go\naway ")), QStringLiteral("Go away"));
    const QString id = _randomId(8);
    QCOMPARE(id.size(), 8);
    QVERIFY(_idPattern(id));
    QVERIFY(_idPattern(QStringLiteral("host")));
    QVERIFY(!_idPattern(QStringLiteral("Ab")));
    // 2^63 is one more than a signed 64-bit number can hold, so a plain cast would turn it
    // negative. intIn() must give nothing instead. It also refuses 2.0, which is stored as a
    // floating-point number, and counts both limits as inside the range.
    QCOMPARE(intIn(Json(std::uint64_t(1) << 63), 0, 10), std::nullopt);
    QCOMPARE(intIn(Json(2.0), 0, 10), std::nullopt);
    QCOMPARE(intIn(Json(-1), -1, 10), std::optional<qint64>(-1));
}

// --- Host ------------------------------------------------------------------------

void SessionTest::admission_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("hello");
    // Empty: admitted; "-": dropped without a word; "ignored": nothing happens.
    QTest::addColumn<QString>("reason");

    const QString wrong = QString::fromLatin1(texts::kWrongCode);
    QTest::newRow("player") << "global" << text(hello()) << "";
    // Version 2 is still let in. A missing version, or one sent as text, is treated as a joiner
    // that is too old, while version 4 means that the host is the one behind.
    QTest::newRow("version 2 passes") << "global"
                                      << R"({"t":"hello","v":2,"name":"Bo","code":"K7PM2X"})"
                                      << "";
    QTest::newRow("no version") << "global"
                                << R"({"t":"hello","name":"Bo","code":"K7PM2X"})" << texts::joinerOutOfDate();
    QTest::newRow("version as text") << "global"
                                     << R"({"t":"hello","v":"3","code":"K7PM2X"})"
                                     << texts::joinerOutOfDate();
    QTest::newRow("version 4") << "global"
                               << R"({"t":"hello","v":4,"code":"K7PM2X"})" << texts::hostOutOfDate();
    QTest::newRow("code in lower case") << "global" << text(hello("Bo", "k7pm2x")) << "";
    QTest::newRow("wrong code") << "global" << text(hello("Bo", "K7PM2Y")) << wrong;
    QTest::newRow("code missing") << "global" << text(hello("Bo", Json())) << wrong;
    QTest::newRow("code not text") << "global" << text(hello("Bo", 1234)) << wrong;
    // The mode limits players only. The same Wi-Fi and TV games turn players away here but let
    // screens in below, as long as the code is right.
    QTest::newRow("player in a Wi-Fi game")
        << "lan" << text(hello()) << "This game is only open to players on the same Wi-Fi.";
    QTest::newRow("player in a TV game") << "tv" << text(hello()) << "This game isn't open to other players.";
    QTest::newRow("screen in a Wi-Fi game") << "lan" << text(screenHello()) << "";
    QTest::newRow("screen in a TV game") << "tv" << text(screenHello()) << "";
    QTest::newRow("screen with a wrong code") << "tv" << text(screenHello("AAAAAA")) << wrong;
    // Two kinds of wrong first message are told apart: an object that isn't a hello costs the
    // sender its link, while something that isn't an object is passed over and the link stays
    // open.
    QTest::newRow("not a hello") << "global" << text(edit(0, "A")) << "-";
    QTest::newRow("not an object") << "global"
                                   << "[1,2]"
                                   << "ignored";
}

void SessionTest::admission() {
    QFETCH(QString, mode);
    QFETCH(QString, hello);
    QFETCH(QString, reason);
    HostedGame hosted(modeNamed(mode));
    connectRelay(hosted);

    auto pipe = hosted.relay.join(QStringLiteral("who1"));
    pipe->add(hello);
    if (reason == u"-" || reason == u"ignored") {
        // There is no event to wait for when nothing should happen, so the host gets a fixed 30 ms
        // in which a wrong answer could still turn up.
        QTest::qWait(30);
        QVERIFY(pipe->texts.isEmpty());
        // Any other object from a new link counts as its hello and drops it.
        QCOMPARE(pipe->finished(), reason == u"-");
        return;
    }
    QTRY_VERIFY(!pipe->texts.isEmpty());
    if (reason.isEmpty()) {
        const QString id = welcomeId(*pipe);
        QVERIFY(!id.isEmpty());
        QVERIFY(hosted.host->hasLink(id));
        QVERIFY(hosted.relay.admitted.contains(pipe->cid()));
        // "admit" goes out before the welcome.
        int admitAt = -1, toAt = -1;
        // Finds the first envelope of each kind. If no "to" was sent, toAt stays -1 and the check
        // below fails too, since no valid index is less than -1.
        for (int i = 0; i < hosted.relay.fromHost.size(); ++i) {
            const std::string type = hosted.relay.fromHost.at(i).value("t", "");
            if (type == "admit" && admitAt < 0)
                admitAt = i;
            if (type == "to" && toAt < 0)
                toAt = i;
        }
        QVERIFY(admitAt >= 0 && admitAt < toAt);
        // Screens are counted apart from players. A player makes the list two long, host included,
        // while a screen leaves it at one and raises the spectator count instead.
        const bool screen = parse(hello).value("spectator", false);
        QCOMPARE(hosted.host->spectatorCount(), screen ? 1 : 0);
        QCOMPARE(hosted.host->players().size(), screen ? 1 : 2);
        QCOMPARE(parse(pipe->texts.first()).value("spectator", false), screen);
    } else {
        QCOMPARE(refusal(*pipe), reason);
        QTRY_VERIFY(pipe->finished());
        QCOMPARE(hosted.host->players().size(), 1);
        QVERIFY(!hosted.relay.admitted.contains(pipe->cid()));
    }
}

void SessionTest::wrongCodesAreLimitedPerPeer() {
    HostedGame hosted;
    connectRelay(hosted);
    const QString who = QStringLiteral("203.0.113.9");
    for (int attempt = 1; attempt <= 5; ++attempt) {
        auto pipe = hosted.arrive(hello("Bo", "WRONG1"), who);
        QCOMPARE(refusal(*pipe), QString::fromLatin1(texts::kWrongCode));
        // The clock moves after each attempt, so the wrong codes fall at 0, 5, 10, 15 and 20
        // seconds and the loop ends at 25.
        hosted.clock.advanceSeconds(5);
    }
    // The sixth attempt is refused before its code is even looked at.
    auto sixth = hosted.arrive(hello(), who);
    // This hello carries the right code, so the refusal can only come from the limit.
    QCOMPARE(refusal(*sixth), QString::fromLatin1(texts::kTooManyCodes));
    // Another peer is not affected.
    QVERIFY(!welcomeId(*hosted.arrive(hello(), QStringLiteral("198.51.100.1"))).isEmpty());
    // Once the oldest wrong code is more than a minute old the peer may try again.
    hosted.clock.advanceSeconds(60 - 25 + 1);
    // It is now second 61, and the wrong code from second 0 no longer counts, which leaves four.
    // The refused sixth attempt at second 25 must not have been counted, or there would still be
    // five and this hello would fail.
    QVERIFY(!welcomeId(*hosted.arrive(hello(), who)).isEmpty());
}

void SessionTest::fullGameAndScreens() {
    HostedGame hosted;
    connectRelay(hosted);
    std::vector<std::unique_ptr<FakeRelayPipe>> pipes;
    // Fifteen joiners and the host make the sixteen players a game can hold. Each joiner comes
    // from its own address, so no limit for a single peer can play a part.
    for (int i = 0; i < 15; ++i) {
        pipes.push_back(hosted.arrive(hello(QStringLiteral("P%1").arg(i)), QStringLiteral("w%1").arg(i)));
        QVERIFY(!welcomeId(*pipes.back()).isEmpty());
    }
    QCOMPARE(hosted.host->players().size(), 16);
    QCOMPARE(refusal(*hosted.arrive(hello(), QStringLiteral("late"))), QStringLiteral("This game is full."));
    // Screens have their own limit of four, so they get in although the game is already full of
    // players.
    for (int i = 0; i < 4; ++i) {
        pipes.push_back(hosted.arrive(screenHello(), QStringLiteral("tv%1").arg(i)));
        QVERIFY(welcomeId(*pipes.back()).startsWith(u"tv"));
        QCOMPARE(welcomeId(*pipes.back()).size(), 8);
    }
    QCOMPARE(hosted.host->spectatorCount(), 4);
    QCOMPARE(refusal(*hosted.arrive(screenHello(), QStringLiteral("tv5"))),
             QStringLiteral("Too many screens are already watching this game."));
    QCOMPARE(hosted.host->players().size(), 16);
}

void SessionTest::welcomeCarriesTheHostState() {
    HostedGame hosted;
    connectRelay(hosted);
    // The state is set before anyone arrives, so it can reach the joiner only through the welcome
    // and not through later edits.
    hosted.game.applyRemote(CellEdit{0, "C", Mark::revealed, false});
    hosted.game.applyRemote(CellEdit{2, "X", Mark::none, true});
    hosted.game.setElapsedSeconds(75);
    hosted.host->setAssists(true, true);
    // Name and color are cleaned on the way in: "  Bo\tB  " becomes "Bo B", and color 9, which is
    // out of range, becomes 0.
    auto pipe = hosted.arrive(hello("  Bo\tB  ", "K7PM2X", 9));
    const Json w = parse(pipe->texts.first());
    QStringList keys;
    for (const auto &item : w.items())
        keys.append(QString::fromStdString(item.key()));
    QCOMPARE(keys, QStringList({"t", "id", "puz", "fill", "marks", "pencil", "players", "assists",
                                "autocheck", "elapsed"}));
    QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(w["puz"])), hosted.puzBytes);
    QCOMPARE(w["fill"], Json::array({"C", "", "X", "", "", "", "", "", ""}));
    // A revealed square travels as 2. Marks are sent for all nine squares, while pencil below is
    // the list of pencilled squares, here just square 2.
    QCOMPARE(w["marks"], Json::array({2, 0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(w["pencil"], Json::array({2}));
    QCOMPARE(w["elapsed"], 75);
    QCOMPARE(w["assists"], true);
    QCOMPARE(w["players"].size(), 2u);
    QCOMPARE(w["players"][0]["id"], "host");
    QCOMPARE(str(w["players"][1]["name"]), QStringLiteral("Bo B"));
    QCOMPARE(w["players"][1]["color"], 0);
}

void SessionTest::editsComeBackToEveryone() {
    HostedGame hosted;
    connectRelay(hosted);
    auto a = hosted.arrive(hello("A"), "wa");
    auto b = hosted.arrive(hello("B"), "wb");
    const QString idA = welcomeId(*a);
    // The counts taken here let awaitMessage() skip the welcome and the roster messages, so that
    // only what follows the edit is looked at.
    const int aSeen = a->texts.size();
    const int bSeen = b->texts.size();
    const int envelopesBefore = hosted.relay.fromHost.size();

    // The host cleans the edit before passing it on: "ab" becomes "AB", and the text "true" isn't
    // a boolean, so pencil comes out false. The sender gets the same echo as the others and so
    // learns what the host really stored.
    a->add(text(edit(1, "ab", 0, "true")));
    const auto echoA = awaitMessage(*a, "edit", aSeen);
    const auto echoB = awaitMessage(*b, "edit", bSeen);
    QVERIFY(echoA && echoB);
    QCOMPARE(*echoA, *echoB);
    QCOMPARE(text(*echoA),
             QStringLiteral(R"({"t":"edit","i":1,"v":"AB","m":0,"p":false,"by":"%1"})").arg(idA));
    QCOMPARE(hosted.game.fill().at(1), QStringLiteral("AB"));
    QCOMPARE(hosted.game.pencil().at(1), false);
    // One envelope reached both relay joiners.
    int alls = 0;
    // Both joiners are behind the relay, so the host should send one "all" envelope and let the
    // relay copy it, not one "to" envelope for each joiner.
    for (int i = envelopesBefore; i < hosted.relay.fromHost.size(); ++i)
        alls += hosted.relay.fromHost.at(i).value("t", "") == "all";
    QCOMPARE(alls, 1);

    // The host's own typing goes out with "by":"host".
    hosted.game.selectCell(2);
    hosted.game.type(QStringLiteral("t"));
    // Starts one message later than before, because the echo of A's edit is at bSeen and would
    // otherwise be found again.
    const auto hostEdit = awaitMessage(*b, "edit", bSeen + 1);
    QVERIFY(hostEdit);
    QCOMPARE((*hostEdit)["by"], "host");
    QCOMPARE((*hostEdit)["v"], "T");
}

void SessionTest::badEditsChangeNothing_data() {
    QTest::addColumn<QString>("message");
    // Square 4 is the block in the middle of the grid and can't hold a letter. The rows after it
    // go just past a limit or change a type: mark 3 when 2 is the highest, eleven letters, and
    // square 9 when the last one is 8.
    QTest::newRow("block") << text(edit(4, "A"));
    QTest::newRow("mark 3") << text(edit(0, "A", 3));
    QTest::newRow("value of 11") << text(edit(0, "ABCDEFGHIJK"));
    QTest::newRow("punctuation") << text(edit(0, "A-"));
    QTest::newRow("index past the grid") << text(edit(9, "A"));
    QTest::newRow("negative index") << text(edit(-1, "A"));
    QTest::newRow("index as text") << R"({"t":"edit","i":"0","v":"A","m":0,"p":false})";
    QTest::newRow("fractional index") << R"({"t":"edit","i":0.5,"v":"A","m":0,"p":false})";
    QTest::newRow("value missing") << R"({"t":"edit","i":0,"m":0})";
}

void SessionTest::badEditsChangeNothing() {
    QFETCH(QString, message);
    HostedGame hosted;
    connectRelay(hosted);
    auto a = hosted.arrive(hello("A"), "wa");
    auto b = hosted.arrive(hello("B"), "wb");
    const int seen = b->texts.size();
    a->add(message);
    // A presence after it is the marker: the edit must not come before it.
    a->add(QStringLiteral(R"({"t":"presence","cursor":3,"across":false})"));
    const auto marker = awaitMessage(*b, "presence", seen);
    QVERIFY(marker);
    // B already has the marker, and messages from one link are handled in order. An edit that had
    // been accepted would therefore be here by now.
    QVERIFY(!awaitMessage(*b, "edit", seen, 0));
    QCOMPARE(hosted.game.fill(), QStringList(9));
}

void SessionTest::presenceGoesToTheOthers() {
    HostedGame hosted;
    connectRelay(hosted);
    auto a = hosted.arrive(hello("A"), "wa");
    auto b = hosted.arrive(hello("B"), "wb");
    const QString idA = welcomeId(*a);
    const int aSeen = a->texts.size();
    const int bSeen = b->texts.size();

    // A cursor of -1 is a legal value meaning no square. The text "no" isn't a boolean, so across
    // falls back to true.
    a->add(QStringLiteral(R"({"t":"presence","cursor":-1,"across":"no"})"));
    const auto seenByB = awaitMessage(*b, "presence", bSeen);
    QVERIFY(seenByB);
    QCOMPARE(text(*seenByB),
             QStringLiteral(R"({"t":"presence","id":"%1","cursor":-1,"across":true})").arg(idA));
    QCOMPARE(hosted.host->player(idA)->cursor, -1);
    // Unlike an edit, a presence isn't sent back to its sender. The host still uses one "all"
    // envelope and names the sender's link in "except" so that the relay leaves it out.
    const auto last = hosted.relay.fromHost.last();
    QCOMPARE(last["t"], "all");
    QCOMPARE(str(field(last, "except")), a->cid());

    // A cursor equal to the number of squares is ignored.
    a->add(QStringLiteral(R"({"t":"presence","cursor":9,"across":false})"));
    a->add(QStringLiteral(R"({"t":"presence","cursor":8,"across":false})"));
    // The next presence B sees must be the one for square 8. If the host had let 9 through, that
    // one would stand in this place.
    const auto next = awaitMessage(*b, "presence", bSeen + 1);
    QVERIFY(next);
    QCOMPARE((*next)["cursor"], 8);
    QCOMPARE(hosted.host->player(idA)->across, false);
    QVERIFY(!awaitMessage(*a, "presence", aSeen, 0));
}

void SessionTest::screensAndSecondHellosAreIgnored() {
    HostedGame hosted;
    connectRelay(hosted);
    auto screen = hosted.arrive(screenHello(), "tv");
    auto player = hosted.arrive(hello("A"), "wa");
    const int seen = player->texts.size();
    screen->add(text(edit(0, "Z")));
    player->add(text(hello("Again")));
    player->add(QStringLiteral(R"({"t":"presence","cursor":2,"across":true})"));
    // The search starts at 1 to skip the screen's own welcome. The presence was sent last, so once
    // it arrives the player's second hello has been dealt with.
    QVERIFY(awaitMessage(*screen, "presence", 1));
    QCOMPARE(hosted.game.fill().at(0), QString());
    QCOMPARE(hosted.host->players().size(), 2);
    // The count hasn't moved, which covers three things at once: no echo of the screen's edit, no
    // answer to the second hello, and no copy of the player's own presence.
    QCOMPARE(player->texts.size(), seen);
}

void SessionTest::removedPlayersAreBarredByAddress() {
    HostedGame hosted;
    connectRelay(hosted);
    // A and B share an address on purpose. Removing A bars the address for later hellos, and B
    // shows that a link already admitted isn't cut by that.
    auto a = hosted.arrive(hello("A"), "10.0.0.5");
    auto b = hosted.arrive(hello("B"), "10.0.0.5");
    auto c = hosted.arrive(hello("C"), "10.0.0.6");
    const QString idA = welcomeId(*a);
    const int cSeen = c->texts.size();

    // The host can't remove itself, and an unknown id is passed over. All four players, the host
    // and three joiners, are still there.
    hosted.host->removePlayer(QStringLiteral("host"));
    hosted.host->removePlayer(QStringLiteral("nobody"));
    QCOMPARE(hosted.host->players().size(), 4);

    QSignalSpy changed(hosted.host.get(), &Session::changed);
    hosted.host->removePlayer(idA);
    // One removal must give one signal, although it closes a link, changes the list and sends a
    // new roster.
    QCOMPARE(changed.count(), 1);
    const auto end = awaitMessage(*a, "end");
    QVERIFY(end);
    QCOMPARE(str(field(*end, "reason")), QStringLiteral("The host removed you from the game."));
    QTRY_VERIFY(a->finished());
    QCOMPARE(hosted.host->players().size(), 3);
    QVERIFY(!hosted.host->hasLink(idA));
    const auto roster = awaitMessage(*c, "players", cSeen);
    QVERIFY(roster);
    QCOMPARE((*roster)["players"].size(), 3u);

    // Any later hello from that address is refused, whatever the name.
    QCOMPARE(refusal(*hosted.arrive(hello("Zed"), "10.0.0.5")),
             QStringLiteral("The host removed you from this game."));
    QVERIFY(!welcomeId(*hosted.arrive(hello("D"), "10.0.0.7")).isEmpty());
    // B, already in, stays until it leaves.
    QVERIFY(hosted.host->hasLink(welcomeId(*b)));
}

void SessionTest::settingsAndRenameAreBroadcast() {
    HostedGame hosted;
    connectRelay(hosted);
    auto a = hosted.arrive(hello("A"), "wa");
    hosted.host->setAssists(true, false);
    const auto settings = awaitMessage(*a, "settings");
    QVERIFY(settings);
    QCOMPARE(text(*settings), QStringLiteral(R"({"t":"settings","assists":true,"autocheck":false})"));
    hosted.host->renameSelf(QStringLiteral("  Annie  "), 4);
    const auto roster = awaitMessage(*a, "players");
    QVERIFY(roster);
    QCOMPARE(str((*roster)["players"][0]["name"]), QStringLiteral("Annie"));
    QCOMPARE((*roster)["players"][0]["color"], 4);
    QCOMPARE(hosted.host->hostName(), QStringLiteral("Annie"));

    // A global game always needs its code.
    hosted.host->setCodeRequired(false);
    QVERIFY(hosted.host->codeRequired());
    // A Wi-Fi game starts without asking for a code, and here the switch does take effect, unlike
    // in the global game above.
    HostedGame wifi({.global = false, .lan = true});
    QVERIFY(!wifi.host->codeRequired());
    wifi.host->setCodeRequired(true);
    QVERIFY(wifi.host->codeRequired());
}

void SessionTest::oversizedMessageDropsTheLink() {
    HostedGame hosted;
    connectRelay(hosted);
    auto a = hosted.arrive(hello("A"), "wa");
    const QString id = welcomeId(*a);
    // The padding alone is 65,536 characters, so the whole message is longer than 64 KiB. It is
    // otherwise a proper presence, so its size is the reason for the drop.
    const QString big = QStringLiteral(R"({"t":"presence","cursor":1,"pad":")") + QString(65'536, u'x') +
                        QStringLiteral("\"}");
    a->add(big);
    QTRY_VERIFY(a->finished());
    QTRY_VERIFY(!hosted.host->player(id));
    bool kicked = false;
    // Closing its own side isn't enough for a joiner behind the relay. The host must also send a
    // "kick" with that link's cid so the relay lets go of it.
    for (const Json &envelope : hosted.relay.fromHost)
        kicked = kicked || (envelope.value("t", "") == "kick" && str(field(envelope, "cid")) == a->cid());
    QVERIFY(kicked);
}

// Each row states the time allowed on a loaded two-core machine.
void SessionTest::manyKeyMessagesStayCheap_data() {
    QTest::addColumn<QByteArray>("flood");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<int>("allowedMs");
    // The object is left open here, and each row adds its own keys and the closing brace. Without
    // the extra keys it would be an ordinary presence.
    const QByteArray presence = R"({"t":"presence","cursor":1,)";
    QTest::newRow("60 KB of keys in one object, next player welcomed within 1000 ms")
        << presence + test::manyKeyMembers(6000) + "}" << false << 1000;
    // Each object ends with a comma, so the row closes the list with a 0 to keep the JSON valid.
    // This spreads the keys over eight objects instead of one.
    QByteArray objects;
    for (int i = 0; i < 8; ++i)
        objects += "{" + test::manyKeyMembers(1000) + "},";
    QTest::newRow("60 KB of 1,000-key objects, next player welcomed within 1000 ms")
        << presence + R"("pad":[)" + objects + "0]}" << false << 1000;
    QTest::newRow("2 MB of keys, link dropped and next player welcomed within 1000 ms")
        << presence + test::manyKeyMembers(205'000) + "}" << true << 1000;
}

void SessionTest::manyKeyMessagesStayCheap() {
    QFETCH(QByteArray, flood);
    QFETCH(bool, dropped);
    QFETCH(int, allowedMs);
    HostedGame hosted;
    connectRelay(hosted);
    auto a = hosted.arrive(hello("A"), "wa");
    QVERIFY(!welcomeId(*a).isEmpty());
    // The timer starts before the flood is handed over and stops when B has its welcome, so time
    // the host spends on A's keys in between counts against the limit.
    QElapsedTimer timer;
    timer.start();
    a->add(QString::fromLatin1(flood));
    auto b = hosted.arrive(hello("B"), "wb");
    QVERIFY(!welcomeId(*b).isEmpty());
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed < allowedMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    QTRY_COMPARE(a->finished(), dropped);
}

void SessionTest::leavingUpdatesTheRoster() {
    HostedGame hosted;
    connectRelay(hosted);
    auto a = hosted.arrive(hello("A"), "wa");
    auto b = hosted.arrive(hello("B"), "wb");
    auto screen = hosted.arrive(screenHello(), "tv");
    const int bSeen = b->texts.size();
    a->close();
    const auto roster = awaitMessage(*b, "players", bSeen);
    QVERIFY(roster);
    // Two players are left, the host and B. The screen is connected but isn't part of the roster,
    // and its leaving is seen in the spectator count instead.
    QCOMPARE((*roster)["players"].size(), 2u);
    screen->close();
    QTRY_COMPARE(hosted.host->spectatorCount(), 0);
}

void SessionTest::closeEndsTheGameForEveryone() {
    HostedGame hosted;
    connectRelay(hosted);
    auto a = hosted.arrive(hello("A"), "wa");
    auto b = hosted.arrive(hello("B"), "wb");
    QSignalSpy changed(hosted.host.get(), &Session::changed);
    hosted.host->close();
    QVERIFY(hosted.host->closed());
    QCOMPARE(hosted.host->endedReason(), std::optional<QString>(QStringLiteral("Hosting stopped.")));
    // The host closed the game itself, so it isn't told through the signal. The new state can be
    // read directly after close() returns.
    QCOMPARE(changed.count(), 0);
    // The joiners get a sentence with the host's name in it, while the host's own reason above is
    // "Hosting stopped."
    for (FakeRelayPipe *pipe : {a.get(), b.get()}) {
        const auto end = awaitMessage(*pipe, "end");
        QVERIFY(end);
        QCOMPARE(text(*end), QStringLiteral(R"({"t":"end","reason":"Ann ended the game."})"));
    }
    // A weak pointer watches the wire without keeping it alive. The wait below ends when the wire
    // is gone or when the last envelope sent to the relay is "end".
    const std::weak_ptr<FakeHostWire> wire = hosted.relay.hostWire();
    QTRY_VERIFY(!wire.lock() || hosted.relay.fromHost.last().value("t", "") == "end");
    // The relay wire is closed after the short delay and nothing else happens.
    QTest::qWait(50);
    QCOMPARE(hosted.host->endedReason(), std::optional<QString>(QStringLiteral("Hosting stopped.")));
}

void SessionTest::relayFailures_data() {
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("answer"); // "" none, else the relay's first message
    QTest::addColumn<QString>("error");
    QTest::newRow("unreachable") << false << "" << QString::fromLatin1(texts::kCannotReachServer);
    QTest::newRow("no room") << true << ""
                             << "The WORDLARK server did not open a room. Try again in a moment.";
    QTest::newRow("refused with reason") << true << R"({"t":"refused","reason":"Too many rooms."})"
                                         << "Too many rooms.";
    QTest::newRow("refused without reason") << true << R"({"t":"refused"})"
                                            << "The WORDLARK server turned this game away.";
    // This code has seventeen letters. It is too long to be taken as a room, so the host goes on
    // as if the relay had given none.
    QTest::newRow("long room code ignored")
        << true << R"({"t":"room","code":"ABCDEFGHIJKLMNOPQ"})"
        << "The WORDLARK server did not open a room. Try again in a moment.";
}

void SessionTest::relayFailures() {
    QFETCH(bool, reachable);
    QFETCH(QString, answer);
    QFETCH(QString, error);
    HostedGame hosted;
    hosted.relay.reachable = reachable;
    // Stops the fake relay from opening a room by itself, so that the row's answer, or silence, is
    // all the host hears.
    hosted.relay.answerRoom = false;
    // The answer is sent 20 ms later so that the host is already waiting for it when it comes. The
    // lambda refers to local variables, which is fine because runTask() below doesn't return until
    // the start has finished.
    if (!answer.isEmpty())
        QTimer::singleShot(20, &hosted.relay, [&] { hosted.relay.toHost(parse(answer)); });
    runTask(hosted.host->start());
    // A room whose code is too long opens nothing the host could hand out.
    if (answer.contains(u"ABCDEFGHIJKLMNOPQ")) {
        QVERIFY(!hosted.host->roomCode());
        return;
    }
    QCOMPARE(hosted.host->startError(), std::optional<QString>(error));

    // The same failures by the other way in: start() keeps its error in startError(), while
    // castCode() gives it to the caller, where outcome() picks it up.
    HostedGame tv({.global = false, .lan = false});
    tv.relay.reachable = reachable;
    tv.relay.answerRoom = false;
    if (!answer.isEmpty())
        QTimer::singleShot(20, &tv.relay, [&] { tv.relay.toHost(parse(answer)); });
    const auto [code, castError] = outcome(tv.host->castCode());
    QVERIFY(!code);
    QCOMPARE(castError, error);
}

void SessionTest::castCodeSharesOneConnect() {
    HostedGame hosted({.global = false, .lan = false});
    QString first, second;
    // These lambdas need names: a coroutine reads its captures from the lambda object, so that
    // object must live until the task is done. A temporary would be gone at the first suspension.
    auto one = [&]() -> QCoro::Task<> { first = co_await hosted.host->castCode(); };
    auto two = [&]() -> QCoro::Task<> { second = co_await hosted.host->castCode(); };
    // A QCoro task starts running when it is called, so both requests are under way before either
    // is waited for. The second must join the first one's connection, which leaves connects at 1.
    auto t1 = one();
    auto t2 = two();
    runTask(std::move(t1));
    runTask(std::move(t2));
    QCOMPARE(first, kRoom);
    QCOMPARE(second, kRoom);
    QCOMPARE(hosted.relay.connects, 1);
    // Asked again after the room is open, the host gives out the same code without connecting a
    // second time.
    QCOMPARE(runTask(hosted.host->castCode()), kRoom);
    QCOMPARE(hosted.relay.connects, 1);
    // Only a global game takes the room code as its own.
    QVERIFY(hosted.host->code() != kRoom);
    HostedGame global;
    // A code asked for while the game is still opening its room is that room's.
    QCoro::Task<> starting = global.host->start();
    // start() is still under way here. castCode() must wait for the room it is opening, or the
    // host would end up with two connections.
    QCOMPARE(runTask(global.host->castCode()), kRoom);
    runTask(std::move(starting));
    QCOMPARE(global.relay.connects, 1);
    QCOMPARE(global.host->code(), kRoom);
    QCOMPARE(global.host->resumeToken(), std::optional<QString>(global.relay.resumeToken));
    // A host that stopped opens no room.
    hosted.host->close();
    // The code from before close() is no longer given out, and no new connection is made to get
    // another.
    const auto [closedCode, closedError] = outcome(hosted.host->castCode());
    QVERIFY(!closedCode);
    QCOMPARE(closedError, QStringLiteral("Hosting stopped."));
    QCOMPARE(hosted.relay.connects, 1);
}

void SessionTest::losingTheRelay() {
    // No time to resume in: the relay is lost at once.
    HostEnvironment noResume;
    // With no time to resume, the host must act as soon as the connection drops, so the checks
    // after dropHost() can follow directly without waiting.
    noResume.resumeWindow = 0ms;
    // A TV-only game drops its screens and forgets the room.
    HostedGame tv({.global = false, .lan = false}, noResume);
    connectRelay(tv);
    auto screen = tv.arrive(screenHello(), "tv");
    QCOMPARE(tv.host->spectatorCount(), 1);
    tv.relay.dropHost();
    QCOMPARE(tv.host->spectatorCount(), 0);
    QVERIFY(!tv.host->roomCode());
    // Losing the relay costs a TV game its screens and its room code, but the game itself goes on.
    // The global game below can't go on without the relay and ends.
    QVERIFY(!tv.host->endedReason());

    // A global game ends.
    HostedGame global({.global = true}, noResume);
    connectRelay(global);
    global.relay.dropHost();
    QCOMPARE(global.host->endedReason(),
             std::optional<QString>(
                 QStringLiteral("Lost the connection to the WORDLARK server, so the online game ended.")));
}

// --- Client ------------------------------------------------------------------------

void SessionTest::joinFailures_data() {
    QTest::addColumn<QString>("answer"); // "" none, "END" the pipe ends, else pushed
    QTest::addColumn<QString>("error");
    const QByteArray puz = catGridBytes();
    const QString bad = QStringLiteral("The host sent a game WORDLARK couldn't read.");
    // A good welcome in which each of the next five rows spoils one field, so that field alone can
    // be what makes the join fail.
    Json w = welcome(puz);
    QTest::newRow("capital id") << text(with(w, {{"id", "Host"}})) << bad;
    QTest::newRow("long id") << text(with(w, {{"id", "a234567890abcdefg"}})) << bad;
    QTest::newRow("puz not base64") << text(with(w, {{"puz", "%%%"}})) << bad;
    QTest::newRow("fill not a list") << text(with(w, {{"fill", "C"}})) << bad;
    QTest::newRow("players missing") << text(with(w, {{"players", nullptr}})) << bad;
    QTest::newRow("refused") << R"({"t":"refused","reason":"This game is full."})"
                             << "This game is full.";
    QTest::newRow("refused without reason") << R"({"t":"refused","reason":5})"
                                            << "The host turned you away.";
    QTest::newRow("silence") << ""
                             << "The host did not answer.";
    QTest::newRow("pipe ends") << "END"
                               << "The host closed the connection.";
    // One character more than 2,097,152, which is 2 MiB.
    QTest::newRow("oversized") << QString(2'097'153, u' ') << bad;
}

void SessionTest::joinFailures() {
    QFETCH(QString, answer);
    QFETCH(QString, error);
    // The short wait keeps the row without an answer quick. The rows that answer do so at once and
    // don't need the time.
    ScriptedJoin join = startScripted(50ms);
    // The hello must be on the pipe before the host has said anything, since a host speaks only
    // after it has been greeted.
    QCOMPARE(join.pipe->sent.size(), 1);
    QCOMPARE(parse(join.pipe->sent.first())["t"], "hello");
    if (answer == u"END")
        join.pipe->end();
    else if (!answer.isEmpty())
        join.pipe->push(answer);
    QCOMPARE(joinError(join.task), error);
}

void SessionTest::welcomeIsNormalised() {
    const QByteArray puz = catGridBytes();
    Json w = welcome(puz);
    // Bad entries are emptied one by one and the rest of the list is kept: "abc" becomes "ABC" and
    // "x" becomes "X", while eleven letters, "A-B" and the number 5 become empty.
    w["fill"] = Json::array({"abc", "ABCDEFGHIJK", "A-B", 5, "", "x", "", "", ""});
    w["marks"] = Json::array({0, 3, "1", 2, 0, 1, 0, 0, 0});
    w["pencil"] = Json::array({0, 1, "2", 5, 99});
    // One second more than 365 days, which is out of range, so the elapsed time starts at 0.
    w["elapsed"] = 31'536'001;
    Json players = Json::array();
    // Twenty entries are sent and the first sixteen are read, p0 to p15. Number 3 has an id in
    // capitals and is dropped without another taking its place, which leaves fifteen.
    for (int i = 0; i < 20; ++i)
        players.push_back(Json{{"id", i == 3 ? "BAD" : "p" + std::to_string(i)}, {"name", "N"}});
    w["players"] = players;

    ScriptedJoin join = startScripted();
    join.pipe->push(w);
    std::unique_ptr<ClientSession> session = runTask(std::move(join.task));
    QCOMPARE(session->puzBytes(), puz);
    QCOMPARE(session->myId(), QStringLiteral("abc12345"));
    QCOMPARE(session->initialFill(), QStringList({"ABC", "", "", "", "", "X", "", "", ""}));
    QCOMPARE(session->initialMarks(), QList<int>({0, 0, 0, 2, 0, 1, 0, 0, 0}));
    QCOMPARE(session->initialElapsed(), 0);
    QCOMPARE(session->players().size(), 15); // the first 16, one of which fails
    QVERIFY(session->assists());

    FakeClock clock;
    Game game(PuzFile::parse(puz), clock);
    session->attach(&game);
    QCOMPARE(game.fill(), QStringList({"ABC", "", "", "", "", "X", "", "", ""}));
    QCOMPARE(game.marks().at(3), Mark::revealed);
    // Pencil only where there is text, inside the grid.
    QCOMPARE(game.pencil(), QList<bool>({true, false, false, false, false, true, false, false, false}));
    // Attaching announces the cursor once.
    QCOMPARE(parse(join.pipe->sent.last())["t"], "presence");
}

void SessionTest::attachWithMismatchedFillKeepsOwnState() {
    const QByteArray puz = catGridBytes();
    Json w = welcome(puz);
    // Two entries can't be matched to nine squares, so the fill is left out as a whole instead of
    // being applied in part. The elapsed time of 42 seconds is still taken over.
    w["fill"] = Json::array({"A", "B"});
    ScriptedJoin join = startScripted();
    join.pipe->push(w);
    std::unique_ptr<ClientSession> session = runTask(std::move(join.task));
    FakeClock clock;
    Game game(PuzFile::parse(puz), clock);
    session->attach(&game);
    QCOMPARE(game.fill(), QStringList(9));
    QCOMPARE(game.elapsedSeconds(), 42);
}

void SessionTest::clientMessages() {
    const QByteArray puz = catGridBytes();
    ScriptedJoin join = startScripted();
    join.pipe->push(welcome(puz));
    std::unique_ptr<ClientSession> session = runTask(std::move(join.task));
    FakeClock clock;
    Game game(PuzFile::parse(puz), clock);
    session->attach(&game);
    QSignalSpy changed(session.get(), &Session::changed);

    // None of these three may change anything: the first is about the client itself, the second
    // about a player who isn't in the roster, and the third names square 9 of a grid that ends at
    // 8.
    join.pipe->push(Json{{"t", "presence"}, {"id", "abc12345"}, {"cursor", 5}});
    join.pipe->push(Json{{"t", "presence"}, {"id", "stranger"}, {"cursor", 5}});
    join.pipe->push(Json{{"t", "presence"}, {"id", "host"}, {"cursor", 9}});
    QCOMPARE(changed.count(), 0);
    join.pipe->push(Json{{"t", "presence"}, {"id", "host"}, {"cursor", 8}, {"across", false}});
    QCOMPARE(session->player("host")->cursor, 8);
    QCOMPARE(session->player("host")->across, false);
    QCOMPARE(session->others().size(), 1);

    join.pipe->push(Json{{"t", "edit"}, {"i", 1}, {"v", "a"}, {"m", 1}, {"p", true}, {"by", "host"}});
    QCOMPARE(game.fill().at(1), QStringLiteral("A"));
    QCOMPARE(game.marks().at(1), Mark::wrong);
    // The client checks edits from the host as well, so the block in square 4 stays empty.
    join.pipe->push(Json{{"t", "edit"}, {"i", 4}, {"v", "A"}, {"m", 0}, {"p", false}});
    QCOMPARE(game.fill().at(4), QString());

    // The welcome had assists on. A value that isn't a boolean counts as off, and autocheck in the
    // same message is still taken.
    join.pipe->push(Json{{"t", "settings"}, {"assists", "yes"}, {"autocheck", true}});
    QVERIFY(!session->assists());
    QVERIFY(session->autocheck());
    // A roster replaces the old list as a whole. This one leaves out the client itself, so just
    // the host remains.
    join.pipe->push(
        Json{{"t", "players"}, {"players", Json::array({Player{"host", "Ann", 1, true}.toJson()})}});
    QCOMPARE(session->players().size(), 1);
    join.pipe->push(Json{{"t", "unknown"}});
    // A reason made of spaces counts as none and gets the stock sentence. The first ending stays:
    // the second "end" below must not change it.
    join.pipe->push(Json{{"t", "end"}, {"reason", "  \t "}});
    QCOMPARE(session->endedReason(), std::optional<QString>(QStringLiteral("The host ended the game.")));
    join.pipe->push(Json{{"t", "end"}, {"reason", "Ann ended the game."}});
    QCOMPARE(session->endedReason(), std::optional<QString>(QStringLiteral("The host ended the game.")));
    // Nothing is sent once the game is over.
    const int sent = join.pipe->sent.size();
    game.selectCell(2);
    game.type(QStringLiteral("Q"));
    QCOMPARE(join.pipe->sent.size(), sent);
}

void SessionTest::editsHeldWhileHostAwayAndSyncCatchesUp() {
    const QByteArray puz = catGridBytes();
    ScriptedJoin join = startScripted();
    join.pipe->push(welcome(puz));
    std::unique_ptr<ClientSession> session = runTask(std::move(join.task));
    FakeClock clock;
    Game game(PuzFile::parse(puz), clock);
    session->attach(&game);

    join.pipe->push(Json{{"t", "away"}});
    QVERIFY(session->hostAway());
    const int sent = join.pipe->sent.size();
    game.selectCell(8);
    game.type(QStringLiteral("W"));
    // The letter shows in the player's own game at once. What waits for the host is the sending of
    // it.
    QCOMPARE(game.fill().at(8), QStringLiteral("W"));
    QCOMPARE(session->pendingEdits().size(), 1);
    // Only cursor moves went out.
    for (int i = sent; i < join.pipe->sent.size(); ++i)
        QCOMPARE(parse(join.pipe->sent.at(i))["t"], "presence");
    const int beforeFlood = join.pipe->sent.size();
    for (int i = 0; i < 2100; ++i)
        game.toggleUnsure(8);
    // The typed letter and 2,100 toggles make 2,101 edits, and the list of held edits stops at
    // 2,000 however long the host is away.
    QCOMPARE(session->pendingEdits().size(), 2000);

    Json sync{{"t", "sync"},
              {"fill", Json::array({"C", "A", "T", "", "", "", "", "", ""})},
              {"marks", Json::array({0, 0, 2, 0, 0, 0, 0, 0, 0})},
              {"pencil", Json::array({1})},
              {"players", Json::array({Player{"host", "Ann", 1, true}.toJson()})}};
    // A sync also ends the away state. The host's fill has to be put in place before the held
    // edits are applied, or it would wipe them out: square 8 is empty in the sync and must still
    // hold "W" afterwards.
    join.pipe->push(sync);
    QVERIFY(!session->hostAway());
    QVERIFY(session->pendingEdits().isEmpty());
    QCOMPARE(game.fill().mid(0, 3), QStringList({"C", "A", "T"}));
    QCOMPARE(game.pencil().at(1), true);
    QCOMPARE(game.marks().at(2), Mark::revealed);
    // The held edits were applied again over the host's state and sent.
    QCOMPARE(game.fill().at(8), QStringLiteral("W"));
    int edits = 0;
    // Counting starts before the toggles, so the 2,000 edits found are the held ones going out
    // after the sync. Presence messages in the same stretch aren't counted.
    for (int i = beforeFlood; i < join.pipe->sent.size(); ++i)
        edits += parse(join.pipe->sent.at(i))["t"] == "edit";
    QCOMPARE(edits, 2000);
    QCOMPARE(session->players().size(), 1);
}

void SessionTest::leavingAndLosingTheHost() {
    const QByteArray puz = catGridBytes();
    {
        ScriptedJoin join = startScripted();
        join.pipe->push(welcome(puz));
        std::unique_ptr<ClientSession> session = runTask(std::move(join.task));
        // Leaving by choice closes the pipe from this side and has its own reason, different from
        // the one for a pipe that ends by itself in the next block.
        session->close();
        QVERIFY(join.pipe->closed);
        QCOMPARE(session->endedReason(), std::optional<QString>(QStringLiteral("You left the game.")));
    }
    {
        ScriptedJoin join = startScripted();
        join.pipe->push(welcome(puz));
        std::unique_ptr<ClientSession> session = runTask(std::move(join.task));
        QSignalSpy changed(session.get(), &Session::changed);
        join.pipe->end();
        QCOMPARE(session->endedReason(),
                 std::optional<QString>(QStringLiteral("Lost the connection to the host.")));
        QCOMPARE(changed.count(), 1);
        // After dispose() the session no longer reacts to its pipe, so the settings message must
        // not raise the signal again.
        session->dispose();
        join.pipe->push(Json{{"t", "settings"}, {"assists", true}});
        QCOMPARE(changed.count(), 1);
    }
    {
        ScriptedJoin join = startScripted();
        join.pipe->push(welcome(puz));
        std::unique_ptr<ClientSession> session = runTask(std::move(join.task));
        // During a join the same length makes the join fail. In a running game it ends the session
        // with a reason of its own, and the client closes the pipe.
        join.pipe->push(QString(2'097'153, u'x'));
        QCOMPARE(session->endedReason(),
                 std::optional<QString>(QStringLiteral(
                     "The host sent something WORDLARK couldn't read, so you left the game.")));
        QVERIFY(join.pipe->closed);
    }
}

// --- Together ------------------------------------------------------------------------

void SessionTest::endToEndThroughTheRelay() {
    HostedGame hosted;
    connectRelay(hosted);
    // Session and game are held by pointers, so their addresses stay the same when a Joiner is
    // moved into the vector. The game pointer given to attach() would otherwise go stale.
    struct Joiner {
        std::unique_ptr<ClientSession> session;
        std::unique_ptr<Game> game;
    };
    std::vector<Joiner> joiners;
    for (int i = 0; i < 3; ++i) {
        auto pipe = hosted.relay.join(QStringLiteral("who%1").arg(i));
        Json message = hello(QStringLiteral("J%1").arg(i));
        Joiner joiner;
        joiner.session = runTask(ClientSession::_start(std::move(pipe), message));
        joiner.game = std::make_unique<Game>(PuzFile::parse(joiner.session->puzBytes()), hosted.clock);
        joiner.session->attach(joiner.game.get());
        joiners.push_back(std::move(joiner));
    }
    // The first joiner was welcomed when it was alone with the host, so it can learn about the
    // other two only from later roster messages.
    QTRY_COMPARE(joiners.front().session->players().size(), 4);

    hosted.game.selectCell(0);
    hosted.game.type(QStringLiteral("C"));
    // Each player types in a different square, so the result doesn't depend on whose edit reaches
    // the host first. Square 4 is left out because it is the block.
    joiners[0].game->selectCell(1);
    joiners[0].game->type(QStringLiteral("A"));
    joiners[1].game->selectCell(5);
    joiners[1].game->type(QStringLiteral("O"));
    joiners[2].game->selectCell(8);
    joiners[2].game->type(QStringLiteral("w"));
    // Moves away after typing, so the last cursor the others hear of is a known square.
    joiners[2].game->selectCell(6);

    for (const Joiner &joiner : joiners)
        QTRY_COMPARE(joiner.game->fill(), QStringList({"C", "A", "", "", "", "O", "", "", "W"}));
    QCOMPARE(hosted.game.fill(), joiners[0].game->fill());
    // Cursors reached the host and the other joiners.
    const QString lastId = joiners[2].session->myId();
    QTRY_COMPARE(hosted.host->player(lastId)->cursor, 6);
    QTRY_COMPARE(joiners[0].session->player(lastId)->cursor, 6);
    // Typing may move the host's cursor, so the value is read from the host's game and not written
    // as a number.
    QTRY_COMPARE(joiners[1].session->player(QStringLiteral("host"))->cursor, hosted.game.cursor());

    hosted.host->close();
    for (const Joiner &joiner : joiners)
        QTRY_COMPARE(joiner.session->endedReason(),
                     std::optional<QString>(QStringLiteral("Ann ended the game.")));
}

void SessionTest::garbageNeverCrashes() {
    // A fixed seed makes the same messages on each run, so a failure can be repeated.
    QRandomGenerator random(20240305);
    // Real keys and message types are used so that many messages get past the first checks and
    // reach the code that reads single fields.
    const std::vector<std::string> keys = {"t",      "i",       "v",         "m",    "p",     "cursor",
                                           "across", "players", "id",        "fill", "marks", "pencil",
                                           "reason", "code",    "spectator", "name"};
    const std::vector<std::string> types = {"hello", "edit", "presence", "players", "settings", "sync",
                                            "end",   "away", "back",     "welcome", "refused",  "info"};
    // A lambda can't call itself by name, so it is passed to itself as the last argument.
    auto randomValue = [&](int depth, auto &self) -> Json {
        // Below depth 2 the choice shrinks from eight cases to six, which leaves out lists and
        // objects. Values at depth 3 are therefore plain, and the nesting always ends.
        switch (random.bounded(depth > 2 ? 6 : 8)) {
        case 0:
            return Json(random.bounded(-3, 20));
        case 1:
            return Json(random.generateDouble() * 1e12);
        case 2:
            return Json(types[random.bounded(int(types.size()))]);
        case 3:
            return Json(bool(random.bounded(2)));
        case 4:
            return Json();
        case 5:
            return Json(std::string(random.bounded(30), char('a' + random.bounded(26))));
        case 6: {
            Json list = Json::array();
            for (int n = random.bounded(12); n > 0; --n)
                list.push_back(self(depth + 1, self));
            return list;
        }
        default: {
            Json object = Json::object();
            for (int n = random.bounded(6); n > 0; --n)
                object[keys[random.bounded(int(keys.size()))]] = self(depth + 1, self);
            return object;
        }
        }
    };
    auto randomMessage = [&]() -> QString {
        // A quarter of the messages are raw bytes, which often aren't valid UTF-8 or JSON.
        if (random.bounded(4) == 0) {
            QByteArray bytes(random.bounded(200), '\0');
            for (char &c : bytes)
                c = char(random.bounded(256));
            return QString::fromUtf8(bytes);
        }
        // A long run of open brackets, never closed. A parser that calls itself for each level
        // could run out of stack on it.
        if (random.bounded(10) == 0)
            return QString(50'000, u'[');
        Json message = randomValue(0, randomValue);
        // About half of the objects get a known type, so they reach a handler with fields of the
        // wrong kind. The others keep whatever "t" they happen to have, if any.
        if (message.is_object() && random.bounded(2))
            message["t"] = types[random.bounded(int(types.size()))];
        return text(message);
    };

    HostedGame hosted;
    connectRelay(hosted);
    auto admitted = hosted.arrive(hello("A"), "wa");
    // The host gets garbage from three sides in each round: an admitted player, a newcomer whose
    // first message isn't a proper hello, and the relay itself. The newcomers take turns with
    // seven addresses.
    for (int round = 0; round < 300; ++round) {
        admitted->add(randomMessage());
        auto stranger = hosted.relay.join(QStringLiteral("s%1").arg(round % 7));
        stranger->add(randomMessage());
        hosted.relay.toHost(parse(randomMessage()));
    }
    QTest::qWait(50);
    // Joiners may have been dropped along the way, but the host's own entry must still be in the
    // list.
    QVERIFY(hosted.host->players().size() >= 1);

    const QByteArray puz = catGridBytes();
    ScriptedJoin join = startScripted();
    join.pipe->push(welcome(puz));
    std::unique_ptr<ClientSession> session = runTask(std::move(join.task));
    FakeClock clock;
    Game game(PuzFile::parse(puz), clock);
    session->attach(&game);
    for (int round = 0; round < 500; ++round)
        join.pipe->push(randomMessage());
    // Valid edits may turn up among the random messages and change other squares. The block is the
    // one square that must be empty whatever arrived.
    QCOMPARE(game.fill().at(4), QString());
}

WORDLARK_TEST(SessionTest)
#include "tst_net_session.moc"
