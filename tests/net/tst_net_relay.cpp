// Online games end to end: hosts and joiners of this process meet on the real
// wordlark-relay on 127.0.0.1.
#include "base/errors.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "net/session_protocol.h"
#include "session_fixtures.h"
#include "testsupport/loopback_http_server.h"
#include "testsupport/relay_peer.h"
#include "testsupport/relay_process.h"
#include "testsupport/tcp_proxy.h"
#include "testsupport/test_registry.h"

#include <QTcpServer>
#include <QTest>

#include <csignal>

#include <qcoro/qcorotimer.h>

using namespace wordlark;
using namespace wordlark::test;
using namespace std::chrono_literals;

namespace {

// The host's waits between resume attempts: recorded, moved on the host's
// clock at once, and held while the test keeps the gate shut.
struct ResumeGate {
    // Stands still except when gatedSleep advances it, so the host's time limits are reached by
    // counted waits and not by real time.
    FakeClock clock;
    // The delays the host asked for, in order. Tests compare the whole list, so an extra or
    // missing attempt shows.
    QList<qint64> delaysMs;
    // Open from the start, so a test that does not care about the away phase runs through the
    // waits at once.
    bool open = true;
};

// The gate is passed by value, so the coroutine's own copy keeps it alive even if the LiveHost
// goes away during a wait.
QCoro::Task<> gatedSleep(std::shared_ptr<ResumeGate> gate, std::chrono::milliseconds delay) {
    // The delay is recorded and the clock moved before the wait begins. With the gate shut, the
    // host's first wait therefore already shows as 1000 in the list while the attempt itself is
    // still held back.
    gate->delaysMs.append(delay.count());
    gate->clock.advanceMs(delay.count());
    // The body runs at least once, so even an open gate gives the event loop a real 5 ms turn.
    // Without it the retries could run on without letting sockets and test code get their events.
    do {
        co_await QCoro::sleepFor(5ms);
    } while (!gate->open);
}

// Starts our relay and points WORDLARK_RELAY at it.
struct LiveRelay {
    // Also sets the address that hosts and joiners look up, so a test makes the relay before them.
    // The two limits are given in seconds and run in real time in the relay process, apart from
    // the host's fake clock.
    LiveRelay() : process(QStringLiteral(RELAY_PATH), {"--host-away-seconds", "5", "--admit-seconds", "5"}) {
        qputenv("WORDLARK_RELAY", process.url().toUtf8());
    }
    quint16 port() const { return quint16(process.url().section(QLatin1Char(':'), -1).toUInt()); }

    RelayProcess process;
};

// One hosting player with a game, a session and a fake clock. The constructor attaches the game
// but does not start the session, so a test can decide when, or whether, to call start().
// Callbacks capture the object's address, so it must stay where it was made.
struct LiveHost {
    // `viaPort`: reach the relay through this port (a proxy) instead.
    explicit LiveHost(HostMode mode = {.global = true}, quint16 viaPort = 0, PingTimings ping = {})
        : puzBytes(catGridBytes()), game(PuzFile::parse(puzBytes), gate->clock) {
        HostEnvironment environment;
        // A plain pointer into the gate. It stays valid because the gate member is destroyed after
        // the session that uses the clock.
        environment.clock = &gate->clock;
        // Kept short so that a lost answer fails the test quickly.
        environment.waitLimit = 3s;
        environment.relayCloseDelay = 10ms;
        // A Local Wi-Fi host listens on loopback and announces to a loopback
        // port nobody reads.
        environment.listenAddress = QHostAddress::LocalHost;
        environment.announcer.targets = QList<QHostAddress>{QHostAddress::LocalHost};
        environment.announcer.port = 9;
        // Captures a copy of the shared pointer instead of `this`, so the closure does not depend
        // on the LiveHost being alive.
        environment.sleep = [gate = gate](std::chrono::milliseconds delay) {
            return gatedSleep(gate, delay);
        };
        // Runs for each connection, resume attempts included, so those pass through the proxy as
        // well. Port 0 means no detour and leaves the address as it is.
        environment.connectWire = [viaPort, ping](QUrl url, std::chrono::milliseconds timeout) {
            if (viaPort)
                url.setPort(viaPort);
            return connectWebSocketWire(url, timeout, ping);
        };
        host = std::make_unique<HostSession>(QStringLiteral("Ann"), 1, puzBytes, QStringLiteral("Tiny"), mode,
                                             std::move(environment));
        host->attach(&game);
        // The signal can come many times during one outage, so only the step from not reconnecting
        // to reconnecting is counted. With the session as context object, Qt drops the connection
        // when the session is destroyed.
        QObject::connect(host.get(), &Session::changed, host.get(), [this] {
            if (host->reconnecting() && !wasReconnecting)
                ++reconnectingShown;
            wasReconnecting = host->reconnecting();
        });
    }
    ~LiveHost() {
        // Closing comes first, while `host` is still set, because a change signalled during it
        // runs the handler above, which reads that pointer. The reset then destroys the session
        // before the game it is attached to.
        host->close();
        host.reset();
    }

    // Member order matters here: the gate and the puzzle bytes must exist before the game, whose
    // initialiser uses both.
    std::shared_ptr<ResumeGate> gate = std::make_shared<ResumeGate>();
    QByteArray puzBytes;
    Game game;
    std::unique_ptr<HostSession> host;
    int reconnectingShown = 0;
    bool wasReconnecting = false;
};

// Holds either a session with its game or an error text with both pointers empty, so tests check
// `session` before they use it. The game lives on the heap, so its address, which the session was
// given, survives a move of this struct.
struct LiveJoiner {
    std::unique_ptr<ClientSession> session;
    std::unique_ptr<Game> game;
    QString error;
};

// `viaPort` and `ping` as for LiveHost.
LiveJoiner joinOnline(const QString &code, const QString &name = QStringLiteral("Bo"), quint16 viaPort = 0,
                      PingTimings ping = {}) {
    // Blocks until the join has succeeded or failed. A refusal ends up in `error` instead of
    // leaving the function, so that tests can compare its text.
    RelayJoinEnvironment environment;
    environment.waitLimit = 3s;
    environment.connectWire = [viaPort, ping](QUrl url, std::chrono::milliseconds timeout) {
        if (viaPort)
            url.setPort(viaPort);
        return connectWebSocketWire(url, timeout, ping);
    };
    LiveJoiner joiner;
    try {
        joiner.session = runTask(ClientSession::joinCode(code, name, 2, environment));
    } catch (const Error &e) {
        joiner.error = e.message();
        return joiner;
    }
    // The game is built from the puzzle bytes the session received, not from the test's own copy,
    // so later fill comparisons also show that the puzzle arrived whole.
    joiner.game = std::make_unique<Game>(PuzFile::parse(joiner.session->puzBytes()));
    joiner.session->attach(joiner.game.get());
    return joiner;
}

// Squares count from 0, and the small test grid has nine of them. Selecting comes first because
// the letter goes to the selected cell; the move can also send cursor news, which is why some
// tests skip presence messages.
void typeAt(Game &game, int square, const QString &letter) {
    game.selectCell(square);
    game.type(letter);
}

// A screen or a hand-made joiner: sends `helloMessage` and returns the answer.
Json helloThroughRelay(RelayPeer &peer, const Json &helloMessage) {
    // On a failed connection the caller gets an empty object. Reading "t" from it gives "", so the
    // caller's comparison fails instead of the test crashing.
    if (!peer.waitConnected())
        return Json::object();
    peer.send(helloMessage);
    return peer.next();
}

// A player of a Local Wi-Fi game, joined over a sealed link on loopback.
LiveJoiner joinOnLan(const HostSession &host, const QString &name) {
    // Connects straight to the host's own port, so these players do not depend on the relay or on
    // a proxy in front of it.
    LanTimings timings;
    timings.connect = 3s;
    timings.answer = 3s;
    LiveJoiner joiner;
    try {
        joiner.session =
            runTask(ClientSession::join(QStringLiteral("127.0.0.1"), host.port(), name, 3, {}, timings));
    } catch (const Error &e) {
        joiner.error = e.message();
        return joiner;
    }
    joiner.game = std::make_unique<Game>(PuzFile::parse(joiner.session->puzBytes()));
    joiner.session->attach(joiner.game.get());
    return joiner;
}

// Skips cursor news until the next message of another type.
Json nextBesidesPresence(RelayPeer &peer) {
    // A message without "t" also ends the loop, so the caller sees it and its comparison fails.
    Json message = peer.next();
    while (message.value("t", "") == "presence")
        message = peer.next();
    return message;
}

// The system picks a free port, and the probe gives it up on return, so nothing is expected to
// listen there when the test connects.
quint16 unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

// Messages travel through the event loop, so the QTRY checks keep it turning until a value
// arrives, while plain checks follow for what must hold by then. Where a test has a relay it is
// declared first and so destroyed last, after the sessions that use it.
class NetRelayTest : public QObject {
    Q_OBJECT

private slots:
    void globalGameStaysIdentical() {
        LiveRelay relay;
        LiveHost ann;
        runTask(ann.host->start());
        QVERIFY(!ann.host->startError());
        const QString code = ann.host->code();
        QCOMPARE(code.size(), 6);
        QCOMPARE(ann.host->roomCode().value_or(QString()), code);

        // However the code is typed, it leads to the game.
        LiveJoiner bo = joinOnline(code, QStringLiteral("Bo"));
        LiveJoiner cy = joinOnline(code.toLower(), QStringLiteral("Cy"));
        // For a code such as K7PM2X this types "k7p-M2X", so lower case, a hyphen and mixed case
        // are covered at once.
        LiveJoiner di =
            joinOnline(code.left(3).toLower() + QLatin1Char('-') + code.mid(3), QStringLiteral("Di"));
        for (const LiveJoiner *joiner : {&bo, &cy, &di})
            QVERIFY2(joiner->session, qPrintable(joiner->error));

        // The five letters go to five different squares, so the final fill is the same in whatever
        // order the relay delivers them.
        typeAt(ann.game, 0, QStringLiteral("C"));
        typeAt(*bo.game, 1, QStringLiteral("A"));
        typeAt(*cy.game, 2, QStringLiteral("T"));
        typeAt(*di.game, 3, QStringLiteral("A"));
        typeAt(*bo.game, 5, QStringLiteral("X"));
        const QStringList expected{"C", "A", "T", "A", "", "X", "", "", ""};
        QTRY_COMPARE(ann.game.fill(), expected);
        for (const LiveJoiner *joiner : {&bo, &cy, &di}) {
            QTRY_COMPARE(joiner->game->fill(), expected);
            // Three joiners and the host make four, and each joiner must learn of those who came
            // after it.
            QTRY_COMPARE(joiner->session->players().size(), 4);
        }
        QCOMPARE(ann.host->players().size(), 4);
        QCOMPARE(cy.session->hostName(), QStringLiteral("Ann"));
    }

    void screenWatches() {
        LiveRelay relay;
        LiveHost ann;
        runTask(ann.host->start());
        RelayPeer screen(relay.process.url() + QStringLiteral("/join/") + ann.host->code());
        const Json welcome = helloThroughRelay(screen, screenHello(toStd(ann.host->code())));
        QCOMPARE(welcome.value("t", ""), "welcome");
        QCOMPARE(welcome.value("spectator", false), true);
        QTRY_COMPARE(ann.host->spectatorCount(), 1);
        // A screen counts as a spectator only and takes no player's place in the roster.
        QCOMPARE(ann.host->players().size(), 1);
        typeAt(ann.game, 0, QStringLiteral("C"));
        // Moving to the square may send cursor news before the letter, so presence messages are
        // passed over until the edit comes.
        Json edit = screen.next();
        while (edit.value("t", "") == "presence")
            edit = screen.next();
        QCOMPARE(edit.value("t", ""), "edit");
        QCOMPARE(edit.value("by", ""), "host");
    }

    void refusals_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong code") << "wrong code"
                                    << "That code is not right. Check the code on the host's screen.";
        QTest::newRow("old joiner") << "no version" << texts::joinerOutOfDate();
        QTest::newRow("newer joiner") << "v4" << texts::hostOutOfDate();
    }
    void refusals() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        LiveRelay relay;
        LiveHost ann;
        runTask(ann.host->start());
        // Starts from a hello the host would accept and spoils one field, so the refusal can have
        // only one cause.
        Json message = hello(QStringLiteral("Bo"), toStd(ann.host->code()));
        if (kind == u"wrong code")
            message["code"] = "AAAAAA";
        else if (kind == u"no version")
            message.erase("v");
        else
            message["v"] = 4;
        // The address carries the right code even in the wrong-code case. The relay thus finds the
        // room, and the code inside the message is what gets refused.
        RelayPeer joiner(relay.process.url() + QStringLiteral("/join/") + ann.host->code());
        // Compares the whole answer, so an additional field in a refusal fails too.
        QCOMPARE(helloThroughRelay(joiner, message), Json({{"t", "refused"}, {"reason", toStd(reason)}}));
        QVERIFY(joiner.waitClosed());
        QCOMPARE(ann.host->players().size(), 1);
    }

    void unknownCode() {
        LiveRelay relay;
        // No room has been opened on this fresh relay, so whatever code is tried must be unknown
        // to it.
        const LiveJoiner joiner = joinOnline(QStringLiteral("ZZZZZZ"));
        QCOMPARE(joiner.error,
                 QStringLiteral("There is no game with that code. Check the code and try again."));
    }

    void fullGame() {
        LiveRelay relay;
        LiveHost ann;
        runTask(ann.host->start());
        std::vector<std::unique_ptr<RelayPeer>> players;
        // The host takes one of the 16 places and these 15 take the rest. The peers are kept in
        // the list so that their connections stay open and their places stay taken while the late
        // joiner tries.
        for (int i = 0; i < 15; ++i) {
            players.push_back(std::make_unique<RelayPeer>(relay.process.url() + QStringLiteral("/join/") +
                                                          ann.host->code()));
            QCOMPARE(helloThroughRelay(*players.back(),
                                       hello(QStringLiteral("P%1").arg(i), toStd(ann.host->code())))
                         .value("t", ""),
                     "welcome");
        }
        const LiveJoiner late = joinOnline(ann.host->code());
        QCOMPARE(late.error, QStringLiteral("This game is full."));
        QCOMPARE(ann.host->players().size(), 16);
    }

    void removedPlayer() {
        LiveRelay relay;
        LiveHost ann;
        runTask(ann.host->start());
        LiveJoiner bo = joinOnline(ann.host->code());
        QVERIFY2(bo.session, qPrintable(bo.error));
        ann.host->removePlayer(bo.session->myId());
        QTRY_COMPARE(bo.session->endedReason().value_or(QString()),
                     QStringLiteral("The host removed you from the game."));
        QCOMPARE(ann.host->players().size(), 1);
        // A different name does not get a removed player back in, so the refusal cannot rest on
        // the name alone.
        const LiveJoiner again = joinOnline(ann.host->code(), QStringLiteral("Someone Else"));
        QCOMPARE(again.error, QStringLiteral("The host removed you from this game."));
    }

    void joinCodeIsCleaned() {
        // A plain HTTP server takes the relay's place because only the request path matters here.
        // It opens no WebSocket, so the join has to fail, but by then the path has been recorded.
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        qputenv("WORDLARK_RELAY", QStringLiteral("ws://127.0.0.1:%1").arg(server.port()).toUtf8());
        const LiveJoiner joiner = joinOnline(QStringLiteral("k7p-m2x"));
        QCOMPARE(joiner.error, QString::fromLatin1(texts::kCannotReachServer));
        // A single request also shows that a failed join is not tried again by itself.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().path, QByteArray("/join/K7PM2X"));
    }

    void relayOutOfReach() {
        qputenv("WORDLARK_RELAY", QStringLiteral("ws://127.0.0.1:%1").arg(unusedPort()).toUtf8());
        LiveHost ann;
        // A failed start does not throw. It is reported through startError(), while a failed join
        // raises an Error that joinOnline catches.
        runTask(ann.host->start());
        QCOMPARE(ann.host->startError().value_or(QString()), QString::fromLatin1(texts::kCannotReachServer));
        QCOMPARE(joinOnline(QStringLiteral("K7PM2X")).error, QString::fromLatin1(texts::kCannotReachServer));
    }

    void hostResumes() {
        LiveRelay relay;
        // Only Ann goes through the proxy. Bo and Cy reach the relay directly, so cutting the
        // proxy takes away the host and leaves them connected.
        TcpProxy proxy(relay.port());
        QVERIFY(proxy.listen());
        LiveHost ann({.global = true}, proxy.port());
        runTask(ann.host->start());
        const QString code = ann.host->code();
        LiveJoiner bo = joinOnline(code, QStringLiteral("Bo"));
        LiveJoiner cy = joinOnline(code, QStringLiteral("Cy"));
        QVERIFY(bo.session && cy.session);
        QTRY_COMPARE(ann.host->players().size(), 3);

        // Shut before the cut. With an open gate the host could be back within milliseconds,
        // before the test sees it reconnecting.
        ann.gate->open = false;
        proxy.cutAll();
        QTRY_VERIFY(ann.host->reconnecting());
        QTRY_VERIFY(bo.session->hostAway());
        // What happens while the host is away: Bo types, Ann types, Cy leaves.
        typeAt(*bo.game, 1, QStringLiteral("A"));
        typeAt(*bo.game, 2, QStringLiteral("T"));
        // Both letters are held back until the host returns, not sent into nothing or lost.
        QCOMPARE(bo.session->pendingEdits().size(), 2);
        typeAt(ann.game, 0, QStringLiteral("C"));
        cy.session->close();
        // Gives Cy's leaving time to reach the relay while the host is still held away, so that
        // Ann has to learn of it when she resumes.
        QTest::qWait(100);

        ann.gate->open = true;
        QTRY_VERIFY(!ann.host->reconnecting());
        QVERIFY(!ann.host->endedReason());
        QCOMPARE(ann.host->code(), code);
        // A single wait of one second means that the first attempt succeeded.
        QCOMPARE(ann.gate->delaysMs, QList<qint64>{1000});
        QCOMPARE(ann.reconnectingShown, 1);
        // Bo caught up with Ann's letter, then his held edits reached her.
        const QStringList expected{"C", "A", "T", "", "", "", "", "", ""};
        QTRY_COMPARE(ann.game.fill(), expected);
        QTRY_COMPARE(bo.game->fill(), expected);
        QVERIFY(!bo.session->hostAway());
        QVERIFY(bo.session->pendingEdits().isEmpty());
        // Cy left the roster on both sides.
        QCOMPARE(ann.host->players().size(), 2);
        QTRY_COMPARE(bo.session->players().size(), 2);
        // And the game goes on.
        typeAt(*bo.game, 3, QStringLiteral("A"));
        QTRY_COMPARE(ann.game.fill().at(3), QStringLiteral("A"));
    }

    // The fake clock adds up the waits: 1 + 2 + 4 and five times 8 make 47 seconds, when the last
    // attempt is made. The sixth wait of 8 ends at 55, past the limit of 50, and the host gives
    // up. In real time this takes a fraction of that, hence the timeout of 5 seconds.
    void relayStaysAway() {
        LiveRelay relay;
        TcpProxy proxy(relay.port());
        QVERIFY(proxy.listen());
        LiveHost ann({.global = true}, proxy.port());
        runTask(ann.host->start());
        LiveJoiner bo = joinOnline(ann.host->code());
        QVERIFY(bo.session);
        // Refusing must be set before the cut, or the first resume attempt could slip through.
        proxy.setRefusing(true);
        proxy.cutAll();
        QTRY_COMPARE_WITH_TIMEOUT(
            ann.host->endedReason().value_or(QString()),
            QStringLiteral("Lost the connection to the WORDLARK server, so the online game ended."), 5000);
        // 1, 2, 4 and then 8 seconds apart, and no attempt after 50 seconds.
        QCOMPARE(ann.gate->delaysMs, (QList<qint64>{1000, 2000, 4000, 8000, 8000, 8000, 8000, 8000, 8000}));
        // Only the opening connection was accepted; the refused attempts are not part of this
        // count.
        QCOMPARE(proxy.accepted(), 1);
        QVERIFY(!ann.host->reconnecting());
        QCOMPARE(ann.reconnectingShown, 1);
    }

    // SIGTERM lets the relay announce its end before it goes. That separates this case from a cut
    // connection, after which the host would try to resume.
    void relayShutdownEndsTheGameAtOnce() {
        LiveRelay relay;
        LiveHost ann;
        runTask(ann.host->start());
        LiveJoiner bo = joinOnline(ann.host->code());
        QVERIFY2(bo.session, qPrintable(bo.error));
        ::kill(pid_t(relay.process.process().processId()), SIGTERM);
        const QString reason =
            QStringLiteral("The WORDLARK server is restarting. Start the game again in a moment.");
        QTRY_COMPARE_WITH_TIMEOUT(ann.host->endedReason().value_or(QString()), reason, 5000);
        // The joiner hears the same reason as the host, not a message about a lost host.
        QTRY_COMPARE_WITH_TIMEOUT(bo.session->endedReason().value_or(QString()), reason, 5000);
        // The host tried no resume against a relay that said it is going.
        QVERIFY(ann.gate->delaysMs.isEmpty());
        QCOMPARE(ann.reconnectingShown, 0);
    }

    void unusableResumeTokenEndsAtOnce_data() {
        // A usable token has 24 lower-case hex digits. The rows miss that by one digit less, one
        // digit more, and capitals at the right length.
        QTest::addColumn<QString>("token");
        QTest::newRow("23 digits") << "0123456789abcdef0123456";
        QTest::newRow("25 digits") << "0123456789abcdef012345678";
        QTest::newRow("capitals") << "0123456789ABCDEF01234567";
    }
    void unusableResumeTokenEndsAtOnce() {
        QFETCH(QString, token);
        HostedGame hosted;
        // Set before start(), because the token reaches the host while the room is being opened.
        hosted.relay.resumeToken = token;
        runTask(hosted.host->start());
        // The game starts all the same; the host merely keeps no token.
        QVERIFY(!hosted.host->resumeToken());
        hosted.relay.dropHost();
        QCOMPARE(hosted.host->endedReason().value_or(QString()),
                 QStringLiteral("Lost the connection to the WORDLARK server, so the online game ended."));
        // Still one connection: without a token the host goes straight to the end and makes no
        // second attempt.
        QCOMPARE(hosted.relay.connects, 1);
    }

    void localWifiResume() {
        // A Local Wi-Fi game with two players on the LAN and a screen through
        // the relay; the relay connection drops and comes back.
        LiveRelay relay;
        TcpProxy proxy(relay.port());
        QVERIFY(proxy.listen());
        // The proxy stands only between the host and the relay, so cutting it touches the screen's
        // room but not the two LAN players.
        LiveHost ann({.global = false, .lan = true}, proxy.port());
        runTask(ann.host->start());
        QVERIFY(!ann.host->startError());
        LiveJoiner bo = joinOnLan(*ann.host, QStringLiteral("Bo"));
        LiveJoiner cy = joinOnLan(*ann.host, QStringLiteral("Cy"));
        QVERIFY2(bo.session && cy.session, qPrintable(bo.error + cy.error));
        const QString code = runTask(ann.host->castCode());
        RelayPeer screen(relay.process.url() + QStringLiteral("/join/") + code);
        QCOMPARE(helloThroughRelay(screen, screenHello(toStd(code))).value("t", ""), "welcome");
        QTRY_COMPARE(ann.host->spectatorCount(), 1);

        ann.gate->open = false;
        proxy.cutAll();
        QTRY_VERIFY(ann.host->reconnecting());
        // The LAN players notice nothing and keep playing with the host.
        typeAt(*bo.game, 1, QStringLiteral("A"));
        typeAt(ann.game, 0, QStringLiteral("C"));
        const QStringList meanwhile{"C", "A", "", "", "", "", "", "", ""};
        // Cy sees both Bo's and Ann's letters, so the host goes on passing edits between LAN
        // players while it is reconnecting.
        QTRY_COMPARE(cy.game->fill(), meanwhile);
        QTRY_COMPARE(ann.game.fill(), meanwhile);
        QVERIFY(!bo.session->hostAway() && !cy.session->hostAway());
        QVERIFY(bo.session->pendingEdits().isEmpty());

        ann.gate->open = true;
        QTRY_VERIFY(!ann.host->reconnecting());
        QVERIFY(!ann.host->endedReason());
        QCOMPARE(ann.host->roomCode().value_or(QString()), code);
        // The screen was connected to the relay all along, so it must be counted again after the
        // resume without a new hello.
        QCOMPARE(ann.host->spectatorCount(), 1);
        QCOMPARE(ann.host->players().size(), 3);
        // The screen catches up with what it missed, and the game goes on for all.
        Json sync = nextBesidesPresence(screen);
        // Edits and away or back notices may arrive ahead of the sync, depending on timing, so
        // they are passed over. The sync has to bring the complete fill, including both letters
        // typed during the outage.
        while (sync.value("t", "") == "edit" || sync.value("t", "") == "away" ||
               sync.value("t", "") == "back")
            sync = nextBesidesPresence(screen);
        QCOMPARE(sync.value("t", ""), "sync");
        QCOMPARE(sync["fill"], Json({"C", "A", "", "", "", "", "", "", ""}));
        typeAt(*cy.game, 2, QStringLiteral("T"));
        QCOMPARE(nextBesidesPresence(screen).value("t", ""), "edit");
        const QStringList after{"C", "A", "T", "", "", "", "", "", ""};
        QTRY_COMPARE(bo.game->fill(), after);
        QTRY_COMPARE(ann.game.fill(), after);
        QVERIFY(!bo.session->endedReason() && !cy.session->endedReason());

        // When the relay stays away for good, only the screen goes.
        proxy.setRefusing(true);
        proxy.cutAll();
        // The gate is still open, so the waits pass at once and the host soon gives up on the
        // relay. In a Local Wi-Fi game that costs the spectators but does not end the game.
        QTRY_COMPARE_WITH_TIMEOUT(ann.host->spectatorCount(), 0, 5000);
        QTRY_VERIFY(!ann.host->reconnecting());
        QVERIFY(!ann.host->endedReason());
        QCOMPARE(ann.host->players().size(), 3);
        typeAt(*bo.game, 3, QStringLiteral("A"));
        QTRY_COMPARE(cy.game->fill().at(3), QStringLiteral("A"));
        QVERIFY(!bo.session->endedReason() && !cy.session->endedReason());
        QCOMPARE(cy.session->players().size(), 3);
    }

    void silentRelayLinksAreDropped() {
        // Pings every 200 ms; 2.5 seconds without any answer drop a link.
        const PingTimings ping{200ms, 2500ms};
        LiveRelay relay;
        TcpProxy proxy(relay.port());
        QVERIFY(proxy.listen());
        // Ann and Cy use the proxy with short ping times, while Bo connects directly with the
        // default ones. Only the first two links can fall silent below.
        LiveHost ann({.global = true}, proxy.port(), ping);
        runTask(ann.host->start());
        QVERIFY(!ann.host->startError());
        const QString code = ann.host->code();
        LiveJoiner bo = joinOnline(code, QStringLiteral("Bo"));
        LiveJoiner cy = joinOnline(code, QStringLiteral("Cy"), proxy.port(), ping);
        QVERIFY2(bo.session && cy.session, qPrintable(bo.error + cy.error));
        QTRY_COMPARE(ann.host->players().size(), 3);
        // Answered pings keep quiet links open well past the silence limit.
        QTest::qWait(4000);
        // The 4 seconds of quiet exceed the 2.5 second limit, so the links would have dropped by
        // now if answered pings did not count as a sign of life.
        QCOMPARE(ann.reconnectingShown, 0);
        QVERIFY(!cy.session->endedReason());

        // Both links through the proxy stay open but carry nothing any more.
        ann.gate->open = false;
        // Stalling leaves the sockets open, so no close event arrives and only the silence limit
        // can tell that the link is dead.
        proxy.stallAll();
        QTRY_VERIFY_WITH_TIMEOUT(ann.host->reconnecting(), 10000);
        // A joiner whose own link dies does not resume: its session ends, while the host goes on
        // to reclaim the room. The timeouts are 10 seconds because the ping limit runs in real
        // time.
        QTRY_COMPARE_WITH_TIMEOUT(cy.session->endedReason().value_or(QString()),
                                  QStringLiteral("Lost the connection to the host."), 10000);

        // The host resumes its room on a fresh connection and the game goes on.
        ann.gate->open = true;
        QTRY_VERIFY_WITH_TIMEOUT(!ann.host->reconnecting(), 10000);
        QVERIFY(!ann.host->endedReason());
        QCOMPARE(ann.host->code(), code);
        QCOMPARE(ann.reconnectingShown, 1);
        // Ann and Bo remain. Cy's ended session has to leave the roster as well.
        QTRY_COMPARE(ann.host->players().size(), 2);
        typeAt(*bo.game, 1, QStringLiteral("A"));
        QTRY_COMPARE(ann.game.fill().at(1), QStringLiteral("A"));
        typeAt(ann.game, 0, QStringLiteral("C"));
        QTRY_COMPARE(bo.game->fill().at(0), QStringLiteral("C"));
        QVERIFY(!bo.session->endedReason());
    }

    void castCodeWhileResumingGetsTheResumedRoom() {
        LiveRelay relay;
        TcpProxy proxy(relay.port());
        QVERIFY(proxy.listen());
        // With both modes off, the relay is used for screens only, and castCode() opens the room
        // without a call to start().
        LiveHost ann({.global = false, .lan = false}, proxy.port());
        const QString code = runTask(ann.host->castCode());
        RelayPeer screen(relay.process.url() + QStringLiteral("/join/") + code);
        QCOMPARE(helloThroughRelay(screen, screenHello(toStd(code))).value("t", ""), "welcome");
        QTRY_COMPARE(ann.host->spectatorCount(), 1);

        ann.gate->open = false;
        proxy.cutAll();
        QTRY_VERIFY(ann.host->reconnecting());
        // A screen asks for the code while the host is still resuming.
        QString asked;
        QString failure;
        // The closure outlives the coroutine, which reads its captures.
        const auto ask = [&]() -> QCoro::Task<> {
            // An error is kept as text, so the test can tell three states apart: still waiting,
            // answered and failed.
            try {
                asked = co_await ann.host->castCode();
            } catch (const Error &e) {
                failure = e.message();
            }
        };
        // The task starts running at the call and stops at its first real wait, so the request is
        // already pending when the next line lets the event loop turn.
        QCoro::Task<> asking = ask();
        QTest::qWait(50);
        // Neither text is set, so the call is waiting for the resume. It has not failed, and it
        // has not handed out the code of a room the host is cut off from.
        QVERIFY(asked.isEmpty() && failure.isEmpty());
        ann.gate->open = true;
        runTask(std::move(asking));
        QCOMPARE(failure, QString());
        QCOMPARE(asked, code);
        QVERIFY(!ann.host->reconnecting());
        QCOMPARE(ann.host->roomCode().value_or(QString()), code);
        QCOMPARE(ann.host->spectatorCount(), 1);
        // One connection to open the room, one to resume it; no other room.
        QCOMPARE(proxy.accepted(), 2);
        // Asking once more after the resume gives the same code, so the room is still the one the
        // screen joined.
        QCOMPARE(runTask(ann.host->castCode()), code);
    }

    void localGameDropsItsScreens() {
        LiveRelay relay;
        TcpProxy proxy(relay.port());
        QVERIFY(proxy.listen());
        LiveHost ann({.global = false, .lan = true}, proxy.port());
        const QString code = runTask(ann.host->castCode());
        QCOMPARE(code.size(), 6);
        // Several callers share one connection.
        QCOMPARE(runTask(ann.host->castCode()), code);
        // The second request was answered from the open room, since the proxy saw only one
        // connection.
        QCOMPARE(proxy.accepted(), 1);
        RelayPeer screen(relay.process.url() + QStringLiteral("/join/") + code);
        QCOMPARE(helloThroughRelay(screen, screenHello(toStd(code))).value("t", ""), "welcome");
        QTRY_COMPARE(ann.host->spectatorCount(), 1);

        proxy.setRefusing(true);
        proxy.cutAll();
        // The gate stays open here, so the retries pass quickly, and giving up removes the
        // spectators within the real 5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(ann.host->spectatorCount(), 0, 5000);
        QTRY_VERIFY(!ann.host->reconnecting());
        QVERIFY(!ann.host->endedReason());
        // The old code must be forgotten, or the next cast would hand out a room that the host no
        // longer holds.
        QVERIFY(!ann.host->roomCode());
        // A later cast connects afresh.
        proxy.setRefusing(false);
        const QString fresh = runTask(ann.host->castCode());
        QCOMPARE(fresh.size(), 6);
        // A different code shows that a new room was opened and the lost one was not taken up
        // again.
        QVERIFY(fresh != code);
    }
};

WORDLARK_TEST(NetRelayTest)
#include "tst_net_relay.moc"
