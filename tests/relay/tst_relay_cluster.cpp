// Several relay instances sharing rooms through Redis: the real programs with
// the real game sessions, HAProxy in front where a balancer is needed, and
// in-process instances where a test looks inside. Everything on 127.0.0.1;
// skipped where redis-server or haproxy is not installed.
#include "base/errors.h"
#include "base/outside_json.h"
#include "game/game.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "puzzle/puz_file.h"
#include "relay/cluster_message.h"
#include "relay/room_codes.h"
#include "relay_fixture.h"
#include "testsupport/fake_clock.h"
#include "testsupport/haproxy_process.h"
#include "testsupport/puz_builder.h"
#include "testsupport/relay_process.h"
#include "testsupport/run_task.h"
#include "testsupport/test_registry.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <csignal>

#include <qcoro/qcorotimer.h>

using namespace wordlark;
using namespace wordlark::test;
using namespace std::chrono_literals;

namespace {

// The three-second-scale limits suit the waits in the tests below: a drain may last 10 s, and the
// restart test allows 15 s for an instance to exit. The heartbeat of 0.1 s lets a killed instance
// be missed within a fraction of a second.
const QStringList kQuickRelay{
    "--host-away-seconds",   "5",   "--admit-seconds", "5", "--cluster-heartbeat-seconds", "0.1",
    "--close-grace-seconds", "0.5", "--drain-seconds", "10"};

// One Redis and three wordlark-relay programs on ports fixed for their whole
// life, so that one restarted is found where it was.
class ProgramCluster {
public:
    // Redis is a member and so is already constructed when this body runs, which start() needs for
    // its URL. What start() returns is not looked at here, so a test must ask running() before it
    // uses the cluster.
    explicit ProgramCluster(QStringList extraArguments = {}) : m_extraArguments(std::move(extraArguments)) {
        for (int i = 0; i < 3; ++i) {
            m_ports.append(freeLoopbackPort());
            // start() assigns by index, so the slot has to exist before it is called.
            m_relays.push_back(nullptr);
            start(i);
        }
    }

    // A program that failed to start has an empty URL, and one that started and then died has a
    // state other than Running; both count as not running. Redis must have a URL too.
    bool running() const {
        for (const auto &relay : m_relays) {
            if (!relay || relay->url().isEmpty() || relay->process().state() != QProcess::Running)
                return false;
        }
        return !m_redis.url().isEmpty();
    }
    // Also used to restart an instance. The new RelayProcess is built before the assignment
    // destroys the old one, so the old program must already have given up the port: call
    // waitExited() first.
    bool start(int index) {
        m_relays[size_t(index)] = std::make_unique<RelayProcess>(
            QStringLiteral(RELAY_PATH), kQuickRelay + m_extraArguments +
                                            QStringList{"--redis", m_redis.url(), "--listen",
                                                        QStringLiteral("127.0.0.1:%1").arg(m_ports[index])});
        return !m_relays[size_t(index)]->url().isEmpty();
    }
    // Returns at once, without waiting for the effect. The process must still be running:
    // QProcess::processId() is 0 after it ends, and kill() with 0 signals the test's own process
    // group.
    void signal(int index, int signalNumber) {
        ::kill(pid_t(m_relays[size_t(index)]->process().processId()), signalNumber);
    }
    // qWaitFor keeps the event loop turning. QProcess needs that to notice the exit, and the game
    // sessions in this process go on working meanwhile.
    bool waitExited(int index, int timeoutMs) {
        QProcess &process = m_relays[size_t(index)]->process();
        return QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    QProcess &process(int index) { return m_relays[size_t(index)]->process(); }
    quint16 port(int index) const { return m_ports[index]; }
    QList<quint16> ports() const { return m_ports; }
    RedisServer &redis() { return m_redis; }

private:
    // Members are destroyed in reverse order, so the relay programs go first and Redis outlives
    // them. A Redis declared after m_relays would also not exist yet as the constructor starts the
    // relays.
    QStringList m_extraArguments;
    RedisServer m_redis;
    QList<quint16> m_ports;
    std::vector<std::unique_ptr<RelayProcess>> m_relays;
};

// The rows are CAT, A.O and ROW, which puts the one block at square 4. expectedFill() relies on
// that position and on there being nine squares.
QByteArray gridBytes() {
    PuzBuilder builder;
    builder.width = 3;
    builder.height = 3;
    builder.solution = "CATA.OROW";
    builder.withGeneratedClues();
    return builder.build();
}

// Where a peer's relay connections go: a port that the test may change, as a
// balancer would send a new connection elsewhere.
using Route = std::shared_ptr<quint16>;

// Path and query of the URL are kept, so a resume request arrives unchanged; scheme, host and port
// are replaced. The lambda owns a share of the route, which therefore lives as long as the
// connector.
WireConnector routedConnector(Route route) {
    return [route](QUrl url, std::chrono::milliseconds timeout) {
        url.setScheme(QStringLiteral("ws"));
        url.setHost(QStringLiteral("127.0.0.1"));
        // Read at each connection, not when the connector is made: a port written to the route
        // takes effect at the next attempt and leaves an open connection alone.
        url.setPort(*route);
        return connectWebSocketWire(url, timeout);
    };
}

// The pauses between the host's resume attempts are kept, but short.
QCoro::Task<> shortSleep(std::shared_ptr<QList<qint64>> delays, std::chrono::milliseconds delay) {
    // The delay asked for is recorded before it is cut, so the list's size counts the pauses and
    // its entries show the session's own timing: a pause of 2 s is listed as 2000 but lasts 500
    // ms.
    delays->append(delay.count());
    co_await QCoro::sleepFor(std::min<std::chrono::milliseconds>(delay, 500ms));
}

// The order of the members matters. puzBytes is filled before game is parsed from it, and session
// comes last so that it is gone before the game it was attached to.
struct Host {
    explicit Host(quint16 port)
        : route(std::make_shared<quint16>(port)), puzBytes(gridBytes()), game(PuzFile::parse(puzBytes)) {
        HostEnvironment environment;
        environment.waitLimit = 5s;
        environment.relayCloseDelay = 10ms;
        environment.connectWire = routedConnector(route);
        // A plain lambda that hands its captured list to the coroutine as an argument. The
        // coroutine keeps its own copy of the shared pointer, so the list stays alive during a
        // pause even if the lambda does not.
        environment.sleep = [delays = resumeDelays](std::chrono::milliseconds delay) {
            return shortSleep(delays, delay);
        };
        session = std::make_unique<HostSession>(QStringLiteral("Ann"), 1, puzBytes, QStringLiteral("Tiny"),
                                                HostMode{.global = true}, std::move(environment));
        // The session gets the address of the member, so a Host must stay where it was built; the
        // tests keep it as a local variable.
        session->attach(&game);
    }
    ~Host() {
        // Closed first, while the session, the game and the route are all still there.
        session->close();
        session.reset();
    }

    Route route;
    std::shared_ptr<QList<qint64>> resumeDelays = std::make_shared<QList<qint64>>();
    QByteArray puzBytes;
    Game game;
    std::unique_ptr<HostSession> session;
};

// After a failed join, session and game are null and error holds the message; after a good one,
// both are set and error is empty. Session and game live on the heap, so a Joiner can be moved
// into a vector while the session's pointer to its game stays valid.
struct Joiner {
    std::unique_ptr<ClientSession> session;
    std::unique_ptr<Game> game;
    QString error;
    // hostAway() at first and each time it changed.
    std::shared_ptr<QList<bool>> awaySeen = std::make_shared<QList<bool>>(QList<bool>{false});
};

// The port is put in a route that nobody else holds, so unlike the host's it cannot be changed
// later: this joiner stays bound to the port it was given.
Joiner joinThrough(quint16 port, const QString &code, const QString &name) {
    RelayJoinEnvironment environment;
    environment.waitLimit = 5s;
    environment.connectWire = routedConnector(std::make_shared<quint16>(port));
    Joiner joiner;
    try {
        // runTask() passes on the Error that a refused or timed-out join throws. It is turned into
        // text here so that the test can show it in its failure message.
        joiner.session = runTask(ClientSession::joinCode(code, name, 2, environment));
    } catch (const Error &e) {
        joiner.error = e.message();
        return joiner;
    }
    // Built from the bytes the session received from the host, not from gridBytes(), so the joiner
    // plays what really came over the relay.
    joiner.game = std::make_unique<Game>(PuzFile::parse(joiner.session->puzBytes()));
    joiner.session->attach(joiner.game.get());
    // The session is both sender and context, so the connection ends with it and the raw pointer
    // in the lambda is never used afterwards. The list is shared with the Joiner and stays the
    // same one when that is moved.
    QObject::connect(joiner.session.get(), &Session::changed, joiner.session.get(),
                     [session = joiner.session.get(), seen = joiner.awaySeen] {
                         // changed() is emitted for other reasons too, so a value is added only if
                         // it differs from the last. The list starts with one entry, which makes
                         // last() valid from the beginning.
                         if (seen->last() != session->hostAway())
                             seen->append(session->hostAway());
                     });
    return joiner;
}

// type() writes at the selection, so the square has to be chosen first.
void typeAt(Game &game, int square, const QString &letter) {
    game.selectCell(square);
    game.type(letter);
}

// Every square but the block, in turn, gets the next letter of `letters`.
QStringList expectedFill(const QString &letters) {
    // Squares that no letter reaches stay null strings, which QString compares equal to empty
    // ones.
    QStringList fill(9);
    // "CATAOR" puts C, A, T, A on squares 0 to 3; at square 4 the index is moved on, so O lands on
    // 5 and R on 6. Eight letters are the most that fit.
    for (int i = 0, square = 0; i < letters.size(); ++i, ++square) {
        if (square == 4)
            ++square;
        fill[square] = letters.mid(i, 1);
    }
    return fill;
}

// Lower-case hexadecimal, the form in which the hash is looked for in a directory entry.
QString tokenHashOf(const QString &token) {
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex());
}

} // namespace

class RelayClusterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Whatever a session reaches for stays on this machine.
        qputenv("WORDLARK_RELAY", "ws://127.0.0.1:9");
        // As the program does: a write to a Redis that is gone fails instead.
        std::signal(SIGPIPE, SIG_IGN);
    }

    void init() {
        // QSKIP in init() skips the test function about to run. The one exempted encodes and
        // decodes in memory and so runs without a Redis.
        if (QByteArray(QTest::currentTestFunction()) != "messagesBetweenInstances" &&
            !RedisServer::available())
            QSKIP("redis-server is not installed (Debian: apt-get install redis-server)");
    }

    void messagesBetweenInstances() {
        // A frame may hold anything, line breaks included.
        const ClusterMessage from{ClusterMessage::Kind::From, QStringLiteral("K7PM2X"), "ab12c7", "ab12c",
                                  "{\"t\":\"hello\",\n\"name\":\"Bo\"}\n\n"};
        const auto decoded = ClusterMessage::decode(from.encode());
        QVERIFY(decoded);
        QCOMPARE(decoded->kind, from.kind);
        QCOMPARE(decoded->code, from.code);
        QCOMPARE(decoded->cid, from.cid);
        QCOMPARE(decoded->sender, from.sender);
        QCOMPARE(decoded->payload, from.payload);
        // In turn: nothing at all, a lone letter, an x where the kind belongs, a header that
        // breaks off before its last line break, and a kind run together with the code. decode()
        // must return nothing for them instead of a half-filled message.
        for (const char *broken : {"", "f", "x\nK7PM2X\n\n\n", "f\nK7PM2X\ncid", "fK7PM2X\n\n\n"})
            QVERIFY2(!ClusterMessage::decode(broken), broken);
        // The two flags are independent, so each is tried alone and then both together; one that
        // was written in the other's place would show in the first two.
        for (const MoveNotice notice :
             {MoveNotice{true, false}, MoveNotice{false, true}, MoveNotice{true, true}}) {
            const MoveNotice back = MoveNotice::decode(notice.encode());
            QCOMPARE(back.hostThere, notice.hostThere);
            QCOMPARE(back.ownerLost, notice.ownerLost);
        }
    }

    // Host and joiners sit on three different instances, so every letter has to cross Redis to
    // reach the others.
    void gamesStayIdenticalAcrossInstancesAndSurviveAKill() {
        ProgramCluster cluster;
        QVERIFY2(cluster.running(), cluster.redis().output().constData());
        Host ann(cluster.port(0));
        runTask(ann.session->start());
        QVERIFY2(!ann.session->startError(), qPrintable(ann.session->startError().value_or(QString())));
        const QString code = ann.session->code();
        Joiner bo = joinThrough(cluster.port(1), code, QStringLiteral("Bo"));
        Joiner cy = joinThrough(cluster.port(2), code, QStringLiteral("Cy"));
        QVERIFY2(bo.session && cy.session, qPrintable(bo.error + cy.error));
        // Typing starts once the host knows both joiners; the comparison of the grids then tests
        // the passing on of edits, not the joining.
        QTRY_COMPARE(ann.session->players().size(), 3);

        // The three type on different squares, so the result does not depend on whose letter
        // arrives first.
        typeAt(ann.game, 0, QStringLiteral("C"));
        typeAt(*bo.game, 1, QStringLiteral("A"));
        typeAt(*cy.game, 2, QStringLiteral("T"));
        QStringList expected = expectedFill(QStringLiteral("CAT"));
        QTRY_COMPARE(ann.game.fill(), expected);
        QTRY_COMPARE(bo.game->fill(), expected);
        QTRY_COMPARE(cy.game->fill(), expected);

        // The host's instance dies; the balancer sends its next connection to B.
        *ann.route = cluster.port(1);
        // SIGKILL gives the instance no chance to say goodbye or to clear its entries in Redis.
        // The route is changed before it, so that the very first resume attempt already goes to
        // the second instance.
        cluster.signal(0, SIGKILL);
        QVERIFY(cluster.waitExited(0, 5000));
        // The loss must be seen before the recovery is awaited. Without this step the next check
        // could pass at once, on a session that had not yet noticed its dead connection.
        QTRY_VERIFY_WITH_TIMEOUT(ann.session->reconnecting(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!ann.session->reconnecting(), 20000);
        QVERIFY2(!ann.session->endedReason(), qPrintable(ann.session->endedReason().value_or(QString())));
        // The same code shows that the room was resumed; a room opened anew would have left the
        // joiners behind.
        QCOMPARE(ann.session->code(), code);
        // Well within the 50 s resume window.
        QVERIFY2(ann.resumeDelays->size() <= 2, qPrintable(QString::number(ann.resumeDelays->size())));
        for (const Joiner *joiner : {&bo, &cy}) {
            // The exact sequence matters: the host goes away once and comes back once, with no
            // flicker between, and the joiners' own connections on the surviving instances last
            // throughout.
            QTRY_COMPARE_WITH_TIMEOUT(*joiner->awaySeen, QList<bool>({false, true, false}), 5000);
            QVERIFY(!joiner->session->endedReason());
        }
        QCOMPARE(ann.session->players().size(), 3);

        // Three more letters on squares still empty, again one from each player, show that edits
        // flow in all directions after the move. Square 4 is left out because it is the block.
        typeAt(*cy.game, 3, QStringLiteral("A"));
        typeAt(*bo.game, 5, QStringLiteral("O"));
        typeAt(ann.game, 6, QStringLiteral("R"));
        expected = expectedFill(QStringLiteral("CATAOR"));
        QTRY_COMPARE(ann.game.fill(), expected);
        QTRY_COMPARE(bo.game->fill(), expected);
        QTRY_COMPARE(cy.game->fill(), expected);
    }

    void rollingRestartEndsNoGame() {
        if (!HaproxyProcess::available())
            QSKIP("haproxy is not installed (Debian: apt-get install haproxy)");
        ProgramCluster cluster;
        QVERIFY(cluster.running());
        // Needs the ports and so comes after the cluster. Declared later, it is also destroyed
        // first, while its backends are still up.
        HaproxyProcess balancer(cluster.ports());
        QVERIFY2(balancer.started(), balancer.output().constData());
        Host ann(balancer.port());
        runTask(ann.session->start());
        QVERIFY(!ann.session->startError());
        const QString code = ann.session->code();
        std::vector<Joiner> joiners;
        for (const char *name : {"Bo", "Cy", "Di"}) {
            joiners.push_back(joinThrough(balancer.port(), code, QString::fromLatin1(name)));
            QVERIFY2(joiners.back().session, qPrintable(joiners.back().error));
        }
        // The host and three joiners.
        QTRY_COMPARE(ann.session->players().size(), 4);

        QString letters;
        for (int round = 0; round < 3; ++round) {
            // SIGTERM asks for a drain, unlike the SIGKILL in the test before. The wait of 15 s
            // leaves room for the 10 s that the drain itself may take.
            cluster.signal(round, SIGTERM);
            QVERIFY2(cluster.waitExited(round, 15000), "a drained instance did not stop");
            // An exit of its own accord with code 0 tells a finished drain from a crash.
            QCOMPARE(cluster.process(round).exitCode(), 0);
            QVERIFY(cluster.start(round));
            // The balancer may have put the host on another instance, in which case nothing was
            // lost this round. That is why no reconnecting state is awaited first.
            QTRY_VERIFY_WITH_TIMEOUT(!ann.session->reconnecting(), 20000);
            QVERIFY2(!ann.session->endedReason(), qPrintable(ann.session->endedReason().value_or(QString())));
            QCOMPARE(ann.session->code(), code);
            // Players of the stopped instance join again, as players do.
            for (Joiner &joiner : joiners) {
                // Joiners on the other two instances keep their sessions; they must ride out the
                // move of the host without joining again.
                if (!joiner.session->endedReason())
                    continue;
                joiner = joinThrough(balancer.port(), code, QStringLiteral("Ed"));
                QVERIFY2(joiner.session, qPrintable(joiner.error));
            }
            // Still four: those who left with the stopped instance no longer count, and those who
            // joined again are counted once.
            QTRY_COMPARE_WITH_TIMEOUT(ann.session->players().size(), 4, 5000);
            // Everyone still plays the same grid.
            letters += QStringLiteral("CAT").mid(round, 1);
            // One letter a round, from the joiner of that number: after the second round letters
            // is "CA" and squares 0 and 1 are filled. A joiner who came back must also have the
            // letters typed before, since each grid is compared whole.
            typeAt(*joiners[size_t(round)].game, round, letters.right(1));
            const QStringList expected = expectedFill(letters);
            QTRY_COMPARE(ann.game.fill(), expected);
            for (const Joiner &joiner : joiners)
                QTRY_COMPARE(joiner.game->fill(), expected);
        }
    }

    void codesAreNeverHandedOutTwice() {
        // Codes drawn from a few, so that instances opening rooms at once keep
        // drawing the same ones.
        RelayOptions options = quickRelayOptions();
        // One hundred codes, ABCD00 to ABCD99. Thirty hosts make 435 pairs, so on average more
        // than four pairs would draw the same code at their first try, and the instances have to
        // settle that through Redis.
        options.newRoomCode = [] {
            return QStringLiteral("ABCD%1").arg(QRandomGenerator::global()->bounded(100), 2, 10,
                                                QLatin1Char('0'));
        };
        TestRelay relay(options, systemClock(), true);
        std::vector<std::unique_ptr<RelayPeer>> hosts;
        // All the hosts are created before the first reply is read, so that their requests can
        // overlap.
        for (int i = 0; i < 30; ++i)
            hosts.push_back(std::make_unique<RelayPeer>(relay.url() + QStringLiteral("/host?v=3")));
        QSet<QString> codes;
        for (const auto &host : hosts) {
            const Json room = host->next(5000);
            QCOMPARE(room.value("t", ""), "room");
            const QString code = jsonString(field(room, "code"));
            QVERIFY2(!codes.contains(code), qPrintable(code));
            codes.insert(code);
            // The directory keeps the resume token hashed, never as it is.
            const QString token = jsonString(field(room, "resume"));
            // Asked of Redis directly, past the relay's own code, to see what is really stored
            // there.
            const QByteArray entry = relay.redis()->ask("GET wordlark:room:" + code.toLatin1());
            QVERIFY2(entry.contains(tokenHashOf(token).toLatin1()), entry.constData());
            QVERIFY(!entry.contains(token.toLatin1()));
        }
        // The rooms are added up over the instances, while the directory count is one instance's
        // view of the whole cluster and has to reach 30 by itself. It may lag a little, hence the
        // wait.
        QCOMPARE(relay.gauges().rooms, 30);
        QTRY_COMPARE(relay.instance(1).gauges().directoryRooms, 30);
    }

    void perAddressLimitsHoldAcrossInstances_data() {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QByteArray>("label");
        QTest::newRow("rooms per minute") << "rooms per minute" << QByteArray("room_rate");
        QTest::newRow("open rooms") << "open rooms" << QByteArray("rooms_per_address");
        QTest::newRow("connections per minute") << "connections per minute" << QByteArray("connection_rate");
    }
    void perAddressLimitsHoldAcrossInstances() {
        QFETCH(QString, limit);
        QFETCH(QByteArray, label);
        // One limit is set to 3 and the other two keep the fixture's values, so a refusal can be
        // put down to the limit under test; the label checked at the end confirms it.
        RelayOptions options = quickRelayOptions();
        if (limit == QLatin1String("rooms per minute"))
            options.roomsPerMinute = 3;
        else if (limit == QLatin1String("open rooms"))
            options.roomsPerAddress = 3;
        else
            options.connectionsPerMinute = 3;
        TestRelay relay(options, systemClock(), true);
        // Three, one on each instance, are allowed.
        std::vector<Room> rooms;
        for (int i = 0; i < 3; ++i) {
            rooms.push_back(openRoom(relay));
            QVERIFY2(isRoomCode(rooms.back().code), qPrintable(rooms.back().code));
        }
        // The fourth is refused whichever instance it reaches.
        for (int i = 0; i < 3; ++i) {
            RawPeer fourth(relay.port());
            QVERIFY(fourth.waitConnected());
            // The connection rate is checked before the upgrade and answered in HTTP. The limits
            // on rooms are reached by an upgraded host, who gets a "refused" message over the
            // WebSocket.
            if (label == "connection_rate") {
                QVERIFY(!fourth.upgrade("/host?v=3"));
                QVERIFY2(fourth.statusLine().contains("429"), fourth.statusLine().constData());
            } else {
                QVERIFY(fourth.upgrade("/host?v=3"));
                QTRY_COMPARE(fourth.texts().size(), 1);
                // Text that does not parse becomes an empty object, so the comparison below fails
                // with a readable message.
                const Json refused = tryParseOutsideJson(fourth.texts().first()).value_or(Json::object());
                QCOMPARE(refused.value("t", ""), "refused");
            }
        }
        // One refusal from each of the three tries, added up over the instances.
        QCOMPARE(relay.metrics().refusals.value(label), 3u);
    }

    void openConnectionsOfAKilledInstanceFade() {
        ProgramCluster cluster({"--connections-per-address", "3"});
        QVERIFY2(cluster.running(), cluster.redis().output().constData());
        // Two connections of 127.0.0.1 on A and one on B: B's heartbeat keeps
        // the shared count alive whatever becomes of A.
        std::vector<std::unique_ptr<RawPeer>> open;
        for (const int instance : {0, 0, 1}) {
            open.push_back(std::make_unique<RawPeer>(cluster.port(instance)));
            QVERIFY(open.back()->upgrade("/host?v=3"));
        }
        // This instance holds no connection of the address itself; it can refuse only by counting
        // the three on the others.
        RawPeer refused(cluster.port(2));
        QVERIFY(!refused.upgrade("/host?v=3"));
        QCOMPARE(refused.statusLine(), QByteArray("HTTP/1.1 429 Too Many Requests"));

        // A dies without a word; its two stop counting once it misses its
        // heartbeats (0.3 s here).
        cluster.signal(0, SIGKILL);
        QVERIFY(cluster.waitExited(0, 5000));
        QElapsedTimer waited;
        waited.start();
        std::unique_ptr<RawPeer> again;
        bool admitted = false;
        // Tried again every 100 ms for up to 10 s. The connection that is let in stays open in
        // `again` and so takes up one of the three places in the count below.
        while (!admitted && waited.elapsed() < 10'000) {
            again = std::make_unique<RawPeer>(cluster.port(2));
            admitted = again->upgrade("/host?v=3");
            if (!admitted)
                QTest::qWait(100);
        }
        QVERIFY2(admitted, "the killed instance's connections still count");
        // B's own still counts: beside it and the one just admitted, one more fits.
        RawPeer third(cluster.port(2));
        // One on B, `again` and this one make three, so the next must be refused. Had the killed
        // instance's entries taken B's with them, a fourth would still have fitted.
        QVERIFY(third.upgrade("/host?v=3"));
        RawPeer fourth(cluster.port(2));
        QVERIFY(!fourth.upgrade("/host?v=3"));
        QCOMPARE(fourth.statusLine(), QByteArray("HTTP/1.1 429 Too Many Requests"));
    }

    void openConnectionCountsOutliveALostRedis() {
        RelayOptions options = quickRelayOptions();
        options.connectionsPerAddress = 3;
        TestRelay relay(options, systemClock(), true);
        std::vector<std::unique_ptr<RawPeer>> hosts;
        // One connection on each instance: the limit is reached by the sum alone, and each
        // instance has a count of its own to restore.
        for (size_t i = 0; i < 3; ++i) {
            hosts.push_back(std::make_unique<RawPeer>(relay.instance(i).port()));
            QVERIFY(hosts.back()->upgrade("/host?v=3"));
        }
        // Redis restarted empty: the instances' heartbeats write their counts again.
        QCOMPARE(relay.redis()->ask("FLUSHALL"), QByteArray("+OK\r\n"));
        // The hash has one field for each instance that holds connections of the address, so three
        // fields mean that all have written theirs again. ":3" is how Redis sends the integer.
        QTRY_COMPARE_WITH_TIMEOUT(relay.redis()->ask("HLEN wordlark:open:127.0.0.1"), QByteArray(":3\r\n"),
                                  10000);
        RawPeer fourth(relay.instance(0).port());
        QVERIFY(!fourth.upgrade("/host?v=3"));
        QCOMPARE(fourth.statusLine(), QByteArray("HTTP/1.1 429 Too Many Requests"));
        QCOMPARE(relay.metrics().refusals.value("connections_per_address"), 1u);
    }

    void limitsHoldOnEachInstanceWhileRedisIsAway_data() {
        QTest::addColumn<bool>("openConnections");
        QTest::newRow("open connections") << true;
        QTest::newRow("unknown codes") << false;
    }
    void limitsHoldOnEachInstanceWhileRedisIsAway() {
        QFETCH(bool, openConnections);
        RelayOptions options = quickRelayOptions();
        // Long enough that the idle connections below, which never send a request, are not closed
        // for that while they are being counted.
        options.headTimeout = std::chrono::milliseconds(10'000);
        if (openConnections)
            options.connectionsPerAddress = 2;
        options.wrongCodesPerAddress = 2;
        options.wrongCodeSpacing = std::chrono::milliseconds(250);
        // A clock that stands still: a held join waits exactly its turn.
        FakeClock clock;
        TestRelay relay(options, clock, true);
        // Redis dies after the relays have started with it, so they have to fall back from shared
        // counts to their own while running.
        QVERIFY(::kill(pid_t(relay.redis()->processId()), SIGKILL) == 0);

        if (openConnections) {
            std::vector<std::unique_ptr<RawPeer>> idle;
            // Four connections from one address under a limit of 2: this is possible only if each
            // instance counts for itself.
            for (const size_t instance : {0, 0, 1, 1}) {
                idle.push_back(std::make_unique<RawPeer>(relay.instance(instance).port()));
                QVERIFY(idle.back()->waitConnected());
            }
            QTRY_COMPARE(relay.gauges().connections, 4);
            RawPeer third(relay.instance(0).port());
            QVERIFY(!third.upgrade("/host?v=3"));
            QCOMPARE(third.statusLine(), QByteArray("HTTP/1.1 429 Too Many Requests"));
            QCOMPARE(relay.instance(0).metrics().refusals.value("connections_per_address"), 1u);
            // The other row needs no idle connections and has its own steps below.
            return;
        }
        // Two unknown codes on the first instance, then its joins go one at a
        // time: the first at once, the next a turn later.
        const QString unknown =
            QStringLiteral("There is no game with that code. Check the code and try again.");
        // Joins 1 and 2 use up the two wrong codes allowed. Join 3 takes the first turn and goes
        // at once; join 4 is due 250 ms later and is the one counted as slowed.
        for (int i = 0; i < 4; ++i) {
            RelayPeer joiner(relay.instance(0).url() + QStringLiteral("/join/ZZZZZZ"));
            QCOMPARE(jsonString(field(joiner.next(), "reason")), unknown);
        }
        QCOMPARE(relay.instance(0).metrics().joinsSlowed, 1u);
        // The second instance counted none.
        RelayPeer elsewhere(relay.instance(1).url() + QStringLiteral("/join/ZZZZZZ"));
        QCOMPARE(jsonString(field(elsewhere.next(), "reason")), unknown);
        // The sum over the instances is still 1, so the join on the second instance was not held
        // back.
        QCOMPARE(relay.metrics().joinsSlowed, 1u);
    }

    void drainMovesHostsThenStops() {
        TestRelay relay(quickRelayOptions(), systemClock(), true);
        Room room = openRoom(relay.instance(0));
        Joined here = join(relay.instance(0), room);
        Joined onB = join(relay.instance(1), room);
        Joined onC = join(relay.instance(2), room);
        // Set up before the drain begins, so that the signal cannot be missed however early it
        // comes.
        QSignalSpy stopped(&relay.instance(0), &RelayServer::stopped);

        relay.instance(0).drain(QStringLiteral("The WORDLARK server is restarting."));
        // The host is not refused: it is to resume elsewhere.
        QVERIFY(room.host->waitClosed());
        // 1001 is WebSocket's "going away", which tells the host's client apart from a refusal.
        QCOMPARE(room.host->closeCode(), 1001);
        // The joiner on the draining instance hears the same as those elsewhere: it is kept
        // connected until the host has moved.
        for (Joined *joiner : {&here, &onB, &onC})
            QCOMPARE(joiner->peer->next().dump(), R"({"t":"away"})");
        QVERIFY(stopped.isEmpty());

        RelayPeer back(relay.instance(1).url() + QStringLiteral("/host?v=3&resume=") + room.code +
                       QLatin1Char('.') + room.token);
        // The new instance must know all three joiners, including the one whose connection is
        // still on the instance being drained.
        const Json resumed = back.next();
        QCOMPARE(resumed.value("resumed", false), true);
        QSet<QString> stillThere;
        for (const Json &cid : field(resumed, "joiners"))
            stillThere.insert(jsonString(cid));
        QCOMPARE(stillThere, QSet<QString>({toQString(here.cid), toQString(onB.cid), toQString(onC.cid)}));
        for (Joined *joiner : {&onB, &onC})
            QCOMPARE(joiner->peer->next().dump(), R"({"t":"back"})");
        // With no host left, the drained instance stops; its joiner leaves the room.
        QVERIFY(stopped.wait(5000) || stopped.size() == 1);
        QVERIFY(here.peer->waitClosed());
        // The resumed host hears of the departure from another instance than the one the joiner
        // was on. It comes after the list above, so the host can strike the joiner off.
        QCOMPARE(back.next().dump(), Json({{"t", "close"}, {"cid", here.cid}}).dump());
        // A message to all must now reach the two that remain, through the instance that took the
        // room over.
        back.send(Json{{"t", "all"}, {"data", "sync"}});
        QCOMPARE(onB.peer->nextText(), QStringLiteral("sync"));
        QCOMPARE(onC.peer->nextText(), QStringLiteral("sync"));
        QCOMPARE(relay.instance(1).metrics().roomsTakenOver, 1u);
        // The move must leave one entry in the directory, not a second beside the old one. The
        // gauge may need a moment, so it is read until it agrees.
        QTRY_VERIFY(renderMetrics(relay.instance(1).metrics(), relay.instance(1).gauges())
                        .contains("wordlark_relay_directory_rooms 1\n"));
    }
};

WORDLARK_TEST(RelayClusterTest)
#include "tst_relay_cluster.moc"
