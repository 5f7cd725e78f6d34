// Rooms as hosts and joiners see them, over real WebSocket connections: with
// one relay, and with WORDLARK_RELAY_CLUSTER set, with three sharing rooms
// through Redis, each host and joiner on another instance.
#include "relay/room_codes.h"
#include "relay_fixture.h"
#include "testsupport/fake_clock.h"
#include "testsupport/test_registry.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace wordlark;
using namespace wordlark::test;

// Each test starts its own relays, so the gauges and metrics it reads count only what it did
// itself. Messages are read in the order they arrive, which lets a later message prove that an
// earlier one was left out.
class RelayRoomsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Skipping in initTestCase skips every test of the class, so a machine without
        // redis-server reports a skip in cluster mode instead of failures.
        if (TestRelay::clustered() && !RedisServer::available())
            QSKIP("redis-server is not installed (Debian: apt-get install redis-server)");
    }

    void hostGetsRoom() {
        auto server = startRelays();
        Room room = openRoom(*server);
        QVERIFY2(isRoomCode(room.code), qPrintable(room.code));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$")).match(room.token).hasMatch());
        Room other = openRoom(*server);
        QVERIFY(other.code != room.code);
        QVERIFY(other.token != room.token);
        QCOMPARE(server->gauges().rooms, 2);
    }

    void codesAndTokens() {
        // By chance alone 3,000 draws from 31^6, about 887 million, give some 0.005 repeats. The
        // bound below still lets up to nine pass.
        QSet<QString> codes;
        for (int i = 0; i < 3000; ++i) {
            const QString code = newRoomCode();
            QVERIFY2(isRoomCode(code), qPrintable(code));
            codes.insert(code);
        }
        // 31^6 codes: a repeat among 3,000 draws would point at a broken source.
        QVERIFY(codes.size() > 2990);
        QVERIFY(sameSecret("0123456789abcdef01234567", "0123456789abcdef01234567"));
        // The two near misses differ only at the end: another last digit, then one digit short. A
        // comparison that stopped early would call them equal.
        QVERIFY(!sameSecret("0123456789abcdef01234567", "0123456789abcdef01234568"));
        QVERIFY(!sameSecret("0123456789abcdef01234567", "0123456789abcdef0123456"));
    }

    void hostVersionRefused_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("reason");
        // A missing or unreadable version counts as old, so it gets the same advice as v1. Of
        // these rows only v4, which is too new, is told to try later.
        const QString old =
            QStringLiteral("This copy of WORDLARK is out of date. Update it to host games online.");
        QTest::newRow("v1") << "?v=1" << old;
        QTest::newRow("no version") << "" << old;
        QTest::newRow("not a number") << "?v=three" << old;
        QTest::newRow("v4") << "?v=4"
                            << "The WORDLARK server does not know this version yet. Try again later.";
    }
    void hostVersionRefused() {
        QFETCH(QString, query);
        QFETCH(QString, reason);
        auto server = startRelays();
        RelayPeer host(server->url() + QStringLiteral("/host") + query);
        const Json refused = host.next();
        QCOMPARE(refused.dump(), Json({{"t", "refused"}, {"reason", toStd(reason)}}).dump());
        QVERIFY(host.waitClosed());
        QCOMPARE(server->gauges().rooms, 0);
        // value() gives 0 for a reason that was never counted, so a missing entry fails here too.
        QCOMPARE(server->metrics().refusals.value("version"), 1u);
    }

    // With the refusals above this marks the range: 2 and 3 are carried, 1 and 4 are not.
    void version2HostsAreCarried() {
        auto server = startRelays();
        RelayPeer host(server->url() + QStringLiteral("/host?v=2"));
        QCOMPARE(host.next().value("t", ""), "room");
    }

    void joinerTalksToHost() {
        auto server = startRelays();
        Room room = openRoom(*server);
        // Codes are matched whatever their case.
        RelayPeer joiner(server->url() + QStringLiteral("/join/") + room.code.toLower());
        const Json open = room.host->next();
        QCOMPARE(open.value("t", ""), "open");
        QVERIFY(QRegularExpression(QStringLiteral("^[a-z0-9]{1,16}$"))
                    .match(jsonString(field(open, "cid")))
                    .hasMatch());
        QCOMPARE(jsonString(field(open, "who")), QStringLiteral("127.0.0.1"));
        const std::string cid = open["cid"];

        // What a joiner sends arrives as one text, whatever it holds.
        const QString hello =
            QStringLiteral("{\"t\":\"hello\",\"name\":\"Zoë \\\"Z\\\" \\\\ \t\\u0001 ✓\",\"v\":3}");
        // The name holds escaped quotes, a backslash, a raw tab, a written-out escape and letters
        // beyond ASCII. Since the text travels inside the data field of another JSON message, an
        // escape too many or too few would change it.
        joiner.sendText(hello);
        const Json from = room.host->next();
        QCOMPARE(from.dump(), Json({{"t", "from"}, {"cid", cid}, {"data", toStd(hello)}}).dump());
        // Before admission only the hello gets through, and only "to" reaches the joiner.
        joiner.sendText(QStringLiteral("{\"t\":\"edit\"}"));
        room.host->send(Json{{"t", "all"}, {"data", "for admitted players"}});
        room.host->send(Json{{"t", "to"}, {"cid", cid}, {"data", "just you"}});
        // "just you" was sent after the "all", so reading it first shows that the "all" passed
        // this joiner by. The quiet host below shows the same for the early edit.
        QCOMPARE(joiner.nextText(), QStringLiteral("just you"));
        QVERIFY(room.host->quiet());

        room.host->send(Json{{"t", "admit"}, {"cid", cid}});
        room.host->send(Json{{"t", "all"}, {"data", "everyone"}});
        QCOMPARE(joiner.nextText(), QStringLiteral("everyone"));
        joiner.sendText(QStringLiteral("{\"t\":\"edit\",\"i\":3}"));
        QCOMPARE(jsonString(field(room.host->next(), "data")), QStringLiteral("{\"t\":\"edit\",\"i\":3}"));

        joiner.socket().close();
        QCOMPARE(room.host->next().dump(), Json({{"t", "close"}, {"cid", cid}}).dump());
        QTRY_COMPARE(server->gauges().joiners, 0);
    }

    void allSkipsTheExceptedJoiner() {
        auto server = startRelays();
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        Joined b = join(*server, room);
        // The false leaves this joiner unadmitted, so neither "all" may reach it.
        Joined pending = join(*server, room, false);
        room.host->send(Json{{"t", "all"}, {"data", "not to a"}, {"except", a.cid}});
        room.host->send(Json{{"t", "all"}, {"data", "to both"}});
        QCOMPARE(a.peer->nextText(), QStringLiteral("to both"));
        QCOMPARE(b.peer->nextText(), QStringLiteral("not to a"));
        QCOMPARE(b.peer->nextText(), QStringLiteral("to both"));
        QVERIFY(pending.peer->quiet());
    }

    void hostMessagesThatMakeNoSense() {
        auto server = startRelays();
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        // Adjacent string literals join, so the three pieces around the 0 are one message with cid
        // "0" and a number for data, and the list holds eight messages. Among them are text that
        // is not JSON, an array, a type that is no string, an unknown cid, missing data, a cid
        // that is no string and an unknown type.
        for (const char *text :
             {"not json", "[1,2]", "{\"t\":5}", "{\"t\":\"to\",\"cid\":\"nobody\",\"data\":\"x\"}",
              "{\"t\":\"to\",\"cid\":\""
              "0"
              "\",\"data\":7}",
              "{\"t\":\"all\"}", "{\"t\":\"kick\",\"cid\":42}", "{\"t\":\"dance\"}"})
            room.host->sendText(QString::fromUtf8(text));
        // One sound message after the eight shows that the host's connection outlived them and, as
        // the joiner's first text, that none of them reached it.
        room.host->send(Json{{"t", "all"}, {"data", "still here"}});
        QCOMPARE(a.peer->nextText(), QStringLiteral("still here"));
        QVERIFY(!a.peer->closed());
    }

    void joinRefusals_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown code") << "ZZZZZZ"
                                      << "There is no game with that code. Check the code and try again.";
        QTest::newRow("empty code") << ""
                                    << "There is no game with that code. Check the code and try again.";
    }
    void joinRefusals() {
        QFETCH(QString, code);
        QFETCH(QString, reason);
        auto server = startRelays();
        // A room is open, so the refusal comes from the code and not from an empty relay, and the
        // host must hear nothing of the attempt.
        Room room = openRoom(*server);
        RelayPeer joiner(server->url() + QStringLiteral("/join/") + code);
        QCOMPARE(joiner.next().dump(), Json({{"t", "refused"}, {"reason", toStd(reason)}}).dump());
        QVERIFY(joiner.waitClosed());
        QVERIFY(room.host->quiet());
    }

    void roomHoldsLimitedJoiners() {
        RelayOptions options = quickRelayOptions();
        options.joinersPerRoom = 2;
        auto server = startRelays(options);
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        Joined b = join(*server, room);
        RelayPeer third(server->url() + QStringLiteral("/join/") + room.code);
        QCOMPARE(third.next().dump(), Json({{"t", "refused"}, {"reason", "This game is full."}}).dump());
        QVERIFY(third.waitClosed());
        // A place that frees up can be taken again.
        a.peer->socket().close();
        // Waiting for the close makes sure the place is free before the next join; otherwise the
        // fourth joiner could still be counted as a third.
        QCOMPARE(room.host->next().value("t", ""), "close");
        Joined fourth = join(*server, room);
        QVERIFY(!fourth.cid.empty());
    }

    void kickClosesTheJoiner() {
        auto server = startRelays();
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        // The farewell and the kick go out back to back, so the kick must let text already on its
        // way be delivered.
        room.host->send(Json{{"t", "to"}, {"cid", a.cid}, {"data", "{\"t\":\"end\",\"reason\":\"bye\"}"}});
        room.host->send(Json{{"t", "kick"}, {"cid", a.cid}});
        // The last word arrives before the connection ends.
        QCOMPARE(a.peer->nextText(), QStringLiteral("{\"t\":\"end\",\"reason\":\"bye\"}"));
        QVERIFY(a.peer->waitClosed());
        QCOMPARE(room.host->next().dump(), Json({{"t", "close"}, {"cid", a.cid}}).dump());
    }

    void unadmittedJoinersAreDropped() {
        auto server = startRelays();
        Room room = openRoom(*server);
        Joined slow = join(*server, room, false);
        Joined admitted = join(*server, room);
        // The relay's limit for admission has to run out within these three seconds. Only the
        // joiner left waiting is closed; the admitted one, who joined later, stays.
        QVERIFY(slow.peer->waitClosed(3000));
        QCOMPARE(room.host->next().dump(), Json({{"t", "close"}, {"cid", slow.cid}}).dump());
        QVERIFY(!admitted.peer->closed());
        QCOMPARE(server->metrics().refusals.value("not_admitted"), 1u);
    }

    void endReachesEveryJoiner() {
        auto server = startRelays();
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        Joined pending = join(*server, room, false);
        const std::string end = R"({"t":"end","reason":"Ann ended the game."})";
        // Unlike "all", an "end" also reaches joiners still waiting for admission. Its data is
        // passed on as it stands, then every connection of the room is closed and the code stops
        // working.
        room.host->send(Json{{"t", "end"}, {"data", end}});
        QCOMPARE(a.peer->nextText(), toQString(end));
        QCOMPARE(pending.peer->nextText(), toQString(end));
        QVERIFY(a.peer->waitClosed());
        QVERIFY(pending.peer->waitClosed());
        QVERIFY(room.host->waitClosed());
        QCOMPARE(server->gauges().rooms, 0);
        RelayPeer late(server->url() + QStringLiteral("/join/") + room.code);
        QCOMPARE(late.next().value("t", ""), "refused");
    }

    void hostComesBack() {
        auto server = startRelays();
        Room room = openRoom(*server);
        Joined stays = join(*server, room);
        Joined leaves = join(*server, room);
        // After drop() the room lives on: its joiners hear "away" and stay connected.
        room.host->drop();
        QCOMPARE(stays.peer->next().dump(), R"({"t":"away"})");
        QCOMPARE(leaves.peer->next().dump(), R"({"t":"away"})");
        leaves.peer->socket().close();
        QVERIFY(leaves.peer->waitClosed());
        // Nobody joins a room whose host is away, and what joiners send meanwhile goes nowhere.
        RelayPeer newcomer(server->url() + QStringLiteral("/join/") + room.code);
        QCOMPARE(jsonString(field(newcomer.next(), "reason")),
                 QStringLiteral("The host lost the connection for a moment. Try again shortly."));
        stays.peer->sendText(QStringLiteral("{\"t\":\"edit\",\"i\":1}"));
        // The pause lets the edit reach the relay while the host is still away. Arriving any later
        // it would count as a message to the returned host, and the quiet check below would fail.
        QTest::qWait(50);

        RelayPeer back(server->url() + QStringLiteral("/host?v=3&resume=") + room.code + QLatin1Char('.') +
                       room.token);
        const Json resumed = back.next();
        // The returning host gets the same code and token again, with the cids still in the room.
        // The one who left meanwhile is simply missing from the list and no "close" follows, which
        // the quiet check confirms.
        QCOMPARE(resumed.dump(), Json({{"t", "room"},
                                       {"code", toStd(room.code)},
                                       {"resume", toStd(room.token)},
                                       {"resumed", true},
                                       {"joiners", Json::array({stays.cid})}})
                                     .dump());
        QCOMPARE(stays.peer->next().dump(), R"({"t":"back"})");
        QVERIFY(back.quiet());
        // The room carries on with the same joiner.
        back.send(Json{{"t", "all"}, {"data", "sync"}});
        QCOMPARE(stays.peer->nextText(), QStringLiteral("sync"));
        stays.peer->sendText(QStringLiteral("after"));
        QCOMPARE(back.next().dump(), Json({{"t", "from"}, {"cid", stays.cid}, {"data", "after"}}).dump());
        QCOMPARE(server->metrics().roomsResumed, 1u);
    }

    void resumeRefused_data() {
        // CODE and TOKEN stand for the real room's values, which do not exist until the test body
        // opens a room. "TOKEN0" becomes the right token with one character added, 25 in all, so a
        // comparison of the first 24 would let it in.
        QTest::addColumn<QString>("resume");
        QTest::newRow("wrong token") << "CODE.0123456789abcdef01234567";
        QTest::newRow("token of another length") << "CODE.TOKEN0";
        QTest::newRow("unknown room") << "ZZZZZZ.TOKEN";
        QTest::newRow("no token") << "CODE";
        QTest::newRow("empty") << "";
    }
    void resumeRefused() {
        QFETCH(QString, resume);
        auto server = startRelays();
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        room.host->drop();
        // Waiting for "away" makes sure the relay has noticed the loss, so the impostor meets a
        // room without a host.
        QCOMPARE(a.peer->next().value("t", ""), "away");
        resume.replace(QStringLiteral("CODE"), room.code).replace(QStringLiteral("TOKEN"), room.token);
        RelayPeer impostor(server->url() + QStringLiteral("/host?v=3&resume=") + resume);
        QCOMPARE(impostor.next().dump(),
                 Json({{"t", "refused"}, {"reason", "That online game has ended."}}).dump());
        QVERIFY(impostor.waitClosed());
        // The real host can still come back.
        RelayPeer back(server->url() + QStringLiteral("/host?v=3&resume=") + room.code + QLatin1Char('.') +
                       room.token);
        QCOMPARE(back.next().value("resumed", false), true);
    }

    void roomEndsWhenTheHostStaysAway() {
        auto server = startRelays();
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        room.host->drop();
        QCOMPARE(a.peer->next().value("t", ""), "away");
        // Once the host's time runs out the joiner is closed and the room goes. The right code and
        // token then get the same answer as wrong ones.
        QVERIFY(a.peer->waitClosed(3000));
        QCOMPARE(server->gauges().rooms, 0);
        RelayPeer late(server->url() + QStringLiteral("/host?v=3&resume=") + room.code + QLatin1Char('.') +
                       room.token);
        QCOMPARE(jsonString(field(late.next(), "reason")), QStringLiteral("That online game has ended."));
    }

    void resumeReplacesAStaleHostConnection() {
        auto server = startRelays();
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        // The host saw its connection die before the relay did.
        RelayPeer again(server->url() + QStringLiteral("/host?v=3&resume=") + room.code + QLatin1Char('.') +
                        room.token);
        // The default Json() dumps as "null", so a missing list fails the comparison rather than
        // throwing.
        QCOMPARE(again.next().value("joiners", Json()).dump(), Json::array({a.cid}).dump());
        // The new connection takes over while the old one is still open, so the relay must close
        // the old one itself, and the joiner hears neither "away" nor "back".
        QVERIFY(room.host->waitClosed());
        // The joiner never noticed anything.
        QVERIFY(a.peer->quiet());
        a.peer->sendText(QStringLiteral("hi"));
        QCOMPARE(jsonString(field(again.next(), "data")), QStringLiteral("hi"));
    }

    void roomsPerAddressAreLimited() {
        // Declared before the server, the clock is destroyed after it. Moving it 61 seconds takes
        // the test past the one-minute limit without real waiting.
        FakeClock clock;
        RelayOptions options = quickRelayOptions();
        options.roomsPerMinute = 2;
        auto server = startRelays(options, clock);
        Room first = openRoom(*server);
        Room second = openRoom(*server);
        RelayPeer third(server->url() + QStringLiteral("/host?v=3"));
        QCOMPARE(
            jsonString(field(third.next(), "reason")),
            QStringLiteral("Too many games were started from your network. Wait a minute and try again."));
        clock.advanceSeconds(61);
        Room later = openRoom(*server);
        QVERIFY(isRoomCode(later.code));
    }

    void shutdownEndsEveryRoom() {
        auto server = startRelays();
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        QVERIFY(server->shutdown(QStringLiteral("The WORDLARK server is restarting.")));
        QCOMPARE(a.peer->next().dump(),
                 Json({{"t", "end"}, {"reason", "The WORDLARK server is restarting."}}).dump());
        // The host is refused, so it does not try to resume its room here.
        QCOMPARE(room.host->next().dump(),
                 Json({{"t", "refused"}, {"reason", "The WORDLARK server is restarting."}}).dump());
        QVERIFY(a.peer->waitClosed());
        QVERIFY(room.host->waitClosed());
        // 1001 is the WebSocket close code for an endpoint that is going away.
        QCOMPARE(room.host->closeCode(), 1001);
        RelayPeer late(server->url() + QStringLiteral("/host?v=3"));
        QVERIFY(!late.waitConnected(500));
    }
};

WORDLARK_TEST(RelayRoomsTest)
#include "tst_relay_rooms.moc"
