// The relay against clients that misbehave, and its operator's side: limits,
// HTTP answers, metrics, options and TLS. With WORDLARK_RELAY_CLUSTER set,
// against three instances sharing rooms through Redis: a limit that must
// hold over all of them is met with clients spread over the three, one that
// is a process's own with one instance.
#include "relay/client_address.h"
#include "relay_fixture.h"
#include "testsupport/fake_clock.h"
#include "testsupport/hostile_json.h"
#include "testsupport/http_exchange.h"
#include "testsupport/test_registry.h"

#include <QElapsedTimer>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslError>
#include <QTest>
#include <QThread>

#include <vector>

using namespace wordlark;
using namespace wordlark::test;

using test::httpExchange;

namespace {

// Returns the whole answer, status line and headers included, so callers can check the status as
// well as look for a metric.
QByteArray rawGet(quint16 port, const QByteArray &path) {
    return httpExchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// The line of one metric on a /metrics page; empty when it is not there.
QByteArray metricLine(const QByteArray &page, const QByteArray &name) {
    // The line break before the name keeps it from matching inside another line, and the space
    // after it keeps "wordlark_relay_rooms" from matching "wordlark_relay_rooms_opened_total". In
    // "\nx 1\n" the match is at 0 and the next break at 4, which leaves the three characters "x
    // 1".
    const qsizetype at = page.indexOf("\n" + name + ' ');
    return at < 0 ? QByteArray() : page.mid(at + 1, page.indexOf('\n', at + 1) - at - 1);
}

// Takes what follows the first space, so labels in the name must not contain one. A metric that is
// not on the page reads as 0.
double metricValue(const QByteArray &page, const QByteArray &name) {
    return metricLine(page, name).split(' ').value(1).toDouble();
}

// A metric summed over the /metrics pages of every instance.
double metricTotal(TestRelay &relay, const QByteArray &name) {
    double total = 0;
    for (size_t i = 0; i < relay.size(); ++i) {
        RelayServer &server = relay.instance(i);
        // An instance with an admin address no longer serves /metrics on its main port, so the
        // page is fetched from wherever it is.
        total +=
            metricValue(rawGet(server.adminPort() ? server.adminPort() : server.port(), "/metrics"), name);
    }
    return total;
}

// Port 0 lets the system choose a free one, which adminPort() then tells. metricTotal() can so
// read the pages without going through the port whose caps are being tested.
RelayOptions withAdminAddress(RelayOptions options) {
    options.adminAddress = QHostAddress(QHostAddress::LocalHost);
    options.adminPort = 0;
    return options;
}

// A joiner whose address the trusted proxy (this test) names.
template <typename Relay>
std::unique_ptr<RelayPeer> joinFrom(Relay &server, const QString &code, const QByteArray &address) {
    return std::make_unique<RelayPeer>(server.url() + QStringLiteral("/join/") + code,
                                       QList<QPair<QByteArray, QByteArray>>{{"X-Forwarded-For", address}});
}

// Sends `text` and waits until the host has it, to measure how quickly a room answers.
qint64 roundTripMs(RelayPeer &joiner, RelayPeer &host, const QString &text) {
    // The text must differ from those sent before, since an earlier copy still on its way would
    // end the measurement too soon. Returns -1 if the host hears nothing more.
    QElapsedTimer timer;
    timer.start();
    joiner.sendText(text);
    while (true) {
        // The 5 s apply to each message, not to the whole wait. Other messages for the host are
        // read and dropped on the way.
        const Json message = host.next(5000);
        if (message.empty())
            return -1;
        if (jsonString(field(message, "data")) == text)
            return timer.elapsed();
    }
}

} // namespace

class RelayLimitsTest : public QObject {
    Q_OBJECT

private slots:
    // A single instance runs without Redis, so its absence matters only in the clustered run.
    void initTestCase() {
        if (TestRelay::clustered() && !RedisServer::available())
            QSKIP("redis-server is not installed (Debian: apt-get install redis-server)");
    }

    void httpAnswers_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("status");
        // An empty body in a row means that the body is not compared.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("health") << QByteArray("GET /healthz HTTP/1.1\r\n\r\n")
                                << QByteArray("HTTP/1.1 200 OK") << QByteArray("ok\n");
        QTest::newRow("unknown path") << QByteArray("GET /admin HTTP/1.1\r\n\r\n")
                                      << QByteArray("HTTP/1.1 404 Not Found") << QByteArray("Not found\n");
        QTest::newRow("post") << QByteArray("POST /healthz HTTP/1.1\r\nContent-Length: 0\r\n\r\n")
                              << QByteArray("HTTP/1.1 405 Method Not Allowed") << QByteArray();
        QTest::newRow("upgrade elsewhere")
            << QByteArray("GET /rooms HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
            << QByteArray("HTTP/1.1 404 Not Found") << QByteArray();
        // A proper upgrade to a proper path in all but the version, 8 where the standard has 13,
        // so that the version alone can be the reason for the answer.
        QTest::newRow("old websocket")
            << QByteArray("GET /host?v=3 HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 8\r\n\r\n")
            << QByteArray("HTTP/1.1 426 Upgrade Required") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x16\x03\x01 hello\r\n\r\n")
                                 << QByteArray("HTTP/1.1 400 Bad Request") << QByteArray();
        // The head never ends: there is no blank line, so the relay has to answer on size alone,
        // before it has a whole request.
        QTest::newRow("endless head")
            << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(10000, 'a'))
            << QByteArray("HTTP/1.1 431 Request Header Fields Too Large") << QByteArray();
    }
    void httpAnswers() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        auto server = startRelays();
        const QByteArray answer = httpExchange(server->port(), request);
        // The status line is everything before the first line break. The body is compared together
        // with the blank line before it, so extra text ahead of it would fail.
        QCOMPARE(answer.left(answer.indexOf("\r\n")), status);
        if (!body.isEmpty())
            QVERIFY(answer.endsWith("\r\n\r\n" + body));
    }

    void metricsCountWhatHappened() {
        // Host, joiner and stranger each on an instance of their own.
        auto server = startRelays();
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        a.peer->sendText(QStringLiteral("{\"t\":\"hello\"}"));
        // Waits until the joiner's message has come through, so that it is counted before the
        // pages are read.
        room.host->next();
        RelayPeer stranger(server->url() + QStringLiteral("/join/ZZZZZZ"));
        // The refusal is counted by the time the connection is closed.
        QVERIFY(stranger.waitClosed());
        const QByteArray page = rawGet(server->instance(0).port(), "/metrics");
        QVERIFY(page.startsWith("HTTP/1.1 200 OK"));
        QVERIFY(page.contains("Content-Type: text/plain; version=0.0.4"));
        QCOMPARE(metricLine(page, "wordlark_relay_rooms"), QByteArray("wordlark_relay_rooms 1"));
        QCOMPARE(metricLine(page, "wordlark_relay_rooms_opened_total"),
                 QByteArray("wordlark_relay_rooms_opened_total 1"));
        // Host, joiner and stranger may be on different instances, so no single page need show
        // these values; the sums over all must.
        const QList<QPair<QByteArray, double>> totals{
            {"wordlark_relay_connections{role=\"host\"}", 1},
            {"wordlark_relay_connections{role=\"joiner\"}", 1},
            {"wordlark_relay_refusals_total{reason=\"unknown_room\"}", 1},
            // Host: admit, to. Joiner: hello.
            {"wordlark_relay_frames_in_total", 3},
        };
        // The values are small whole numbers, which a double holds exactly, so == is fine here.
        for (const auto &[name, value] : totals)
            QVERIFY2(metricTotal(*server, name) == value, name.constData());
        // The number of bytes depends on the wording of the messages, so only a lower bound is
        // checked.
        QVERIFY(metricTotal(*server, "wordlark_relay_bytes_out_total") > 100);
    }

    void connectionCapsRefuseAtTheirLimit_data() {
        QTest::addColumn<QString>("cap");
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<QByteArray>("status");
        // A full process answers 503, since the client is not to blame; a cap for one address
        // answers 429.
        QTest::newRow("in all") << "total" << QByteArray("connections_total")
                                << QByteArray("HTTP/1.1 503 Service Unavailable");
        QTest::newRow("per address") << "address" << QByteArray("connections_per_address")
                                     << QByteArray("HTTP/1.1 429 Too Many Requests");
        QTest::newRow("per /64 behind a proxy") << "proxied" << QByteArray("connections_per_address")
                                                << QByteArray("HTTP/1.1 429 Too Many Requests");
    }
    void connectionCapsRefuseAtTheirLimit() {
        QFETCH(QString, cap);
        QFETCH(QByteArray, label);
        QFETCH(QByteArray, status);
        RelayOptions options = withAdminAddress(quickRelayOptions());
        // The idle connections in two of the rows never send a request, and must not be closed for
        // that before the test is done with them.
        options.headTimeout = std::chrono::milliseconds(10'000);
        const bool proxied = cap == "proxied";
        // The cap that is not under test keeps the fixture's value.
        if (cap == "total")
            options.maxConnections = 3;
        else
            options.connectionsPerAddress = 3;
        if (proxied)
            options.trustedProxies = {QHostAddress(QHostAddress::LocalHost)};
        auto server = startRelays(options);
        // The cap in all is what one process holds, counted by each instance
        // on its own; the caps per address hold over every instance.
        const size_t spread = cap == "total" ? 1 : server->size();
        std::vector<std::unique_ptr<RawPeer>> peers;
        // Idle connections straight from 127.0.0.1, or hosts that a proxy says
        // come from addresses of one /64.
        int next = 1;
        // The returned reference points to an object on the heap, so it stays valid while the
        // vector grows. A proxied peer has to send its request at once, because its address is
        // known only from the header.
        const auto connectOne = [&](RelayServer &instance) -> RawPeer & {
            peers.push_back(std::make_unique<RawPeer>(instance.port()));
            RawPeer &peer = *peers.back();
            if (proxied)
                peer.upgrade("/host?v=3",
                             "X-Forwarded-For: 2001:db8:1:2::" + QByteArray::number(next++) + "\r\n");
            else
                peer.waitConnected();
            return peer;
        };
        // With three instances and a cap per address, the connections go to instances 0, 1 and 2;
        // for the cap in all, all three go to instance 0.
        for (size_t i = 0; i < 3; ++i)
            connectOne(server->instance(i % spread));
        // A TCP connection can be complete for the client before the relay has accepted it, so the
        // three must be counted before the fourth is tried.
        QTRY_COMPARE_WITH_TIMEOUT(server->gauges().connections, 3, 5000);
        // Alone, the first instance holds one at most.
        QCOMPARE(connectOne(server->instance(0)).statusLine(), status);
        QVERIFY(peers.back()->waitClosed());
        QCOMPARE(metricTotal(*server, "wordlark_relay_refusals_total{reason=\"" + label + "\"}"), 1.0);
        // The neighbouring /64 still gets in at the full cap, which shows that the prefix is
        // counted and not the proxy's own address.
        if (proxied) {
            peers.push_back(std::make_unique<RawPeer>(server->instance(1 % spread).port()));
            QVERIFY(peers.back()->upgrade("/host?v=3", "X-Forwarded-For: 2001:db8:1:3::1\r\n"));
        }
        // A connection that ends frees its place: the next one to its
        // instance, which told Redis first, finds it free.
        peers.erase(peers.begin());
        // The refused connection never counts. Behind a proxy there are three hosts and the
        // neighbour, less the one just closed, which makes 3; otherwise three less one makes 2.
        QTRY_COMPARE_WITH_TIMEOUT(server->gauges().connections, proxied ? 3 : 2, 5000);
        if (proxied)
            QVERIFY(connectOne(server->instance(0)).statusLine().startsWith("HTTP/1.1 101"));
        else
            connectOne(server->instance(0));
        QTRY_COMPARE_WITH_TIMEOUT(server->gauges().connections, proxied ? 4 : 3, 5000);
        // Still a single refusal: the connection that took the freed place was not turned away
        // first.
        QCOMPARE(server->metrics().refusals.value(label), 1u);
    }

    void roomCapsRefuseAtTheirLimit_data() {
        QTest::addColumn<bool>("perAddress");
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<QString>("reason");
        QTest::newRow("in all") << false << QByteArray("rooms_total")
                                << "The WORDLARK server is busy. Try again in a few minutes.";
        QTest::newRow("per address") << true << QByteArray("rooms_per_address")
                                     << "Too many games are open from your network. End one and try again.";
    }
    void roomCapsRefuseAtTheirLimit() {
        QFETCH(bool, perAddress);
        QFETCH(QByteArray, label);
        QFETCH(QString, reason);
        RelayOptions options = quickRelayOptions();
        (perAddress ? options.roomsPerAddress : options.maxRooms) = 2;
        // Lets the fourth request below name another network. Hosts that send no such header count
        // as 127.0.0.1.
        options.trustedProxies = {QHostAddress(QHostAddress::LocalHost)};
        auto server = startRelays(options);
        // Rooms in all are what one process holds; rooms per address count
        // over every instance.
        const size_t spread = perAddress ? server->size() : 1;
        size_t placed = 0;
        // Over three instances the requests go to 0, 1, 2 and 0 again; for the cap in all they
        // stay on instance 0.
        const auto nextInstance = [&]() -> RelayServer & { return server->instance(placed++ % spread); };
        Room first = openRoom(nextInstance());
        Room second = openRoom(nextInstance());
        QVERIFY(isRoomCode(first.code) && isRoomCode(second.code));
        RelayPeer third(nextInstance().url() + QStringLiteral("/host?v=3"));
        // The whole message is compared, since the reason is text that the player gets to read.
        QCOMPARE(third.next().dump(), Json({{"t", "refused"}, {"reason", toStd(reason)}}).dump());
        QVERIFY(third.waitClosed());
        QCOMPARE(server->metrics().refusals.value(label), 1u);
        // Another network gets a room only when the cap is per address.
        RelayPeer other(nextInstance().url() + QStringLiteral("/host?v=3"),
                        {{"X-Forwarded-For", "198.51.100.7"}});
        // Under the cap in all, the address makes no difference and this host is refused as well.
        // Under the cap per address it gets a room that does not count against 127.0.0.1.
        QCOMPARE(QByteArray::fromStdString(other.next().value("t", "")),
                 perAddress ? QByteArray("room") : QByteArray("refused"));
        // A room that ends makes room for another, first on the instance
        // that held it, which told Redis first.
        first.host->send(Json{{"t", "end"}});
        // The place is free once the host's connection has been closed, so this is awaited before
        // the next room is asked for.
        QVERIFY(first.host->waitClosed());
        // The first room was placed on instance 0, so that instance is the one asked.
        Room again = openRoom(server->instance(0));
        QVERIFY2(isRoomCode(again.code), qPrintable(again.code));
    }

    void upgradesHaveADeadline() {
        RelayOptions options = withAdminAddress(quickRelayOptions());
        auto server = startRelays(options);
        Room room = openRoom(*server);
        // Two ways of never finishing: one connection sends nothing, the other stops in the middle
        // of a header name. Sending some bytes must not buy more time.
        RawPeer silent(server->port());
        RawPeer halfHead(server->port());
        QVERIFY(halfHead.waitConnected());
        halfHead.sendRaw("GET /join/" + room.code.toLatin1() + " HTTP/1.1\r\nUpgr");
        QVERIFY(silent.waitClosed(3000));
        QVERIFY(halfHead.waitClosed(3000));
        // Each counts once, under the same label.
        QCOMPARE(server->metrics().refusals.value("upgrade_timeout"), 2u);
        // Upgraded connections are past the deadline's reach.
        QVERIFY(!room.host->closed());
        // The host was upgraded before the deadline ran out for the other two, and its room must
        // still take a joiner.
        Joined player = join(*server, room);
        QVERIFY(!player.cid.empty());
        QCOMPARE(metricTotal(*server, "wordlark_relay_refusals_total{reason=\"upgrade_timeout\"}"), 2.0);
    }

    void wrongCodesSlowTheirNetworkDown_data() {
        QTest::addColumn<QByteArrayList>("addresses");
        QTest::addColumn<QByteArray>("outsider");
        QTest::addColumn<int>("limited"); // 0: per address, 64 or 48: per network
        // Puts 1 to 7 in place of the '#': the seven addresses differ in the last group for the
        // /64 row and in the fourth group for the /48 row.
        const auto numbered = [](const char *pattern) {
            QByteArrayList list;
            for (int i = 1; i <= 7; ++i)
                list.append(QByteArray(pattern).replace('#', QByteArray::number(i)));
            return list;
        };
        QTest::newRow("one IPv4 address")
            << QByteArrayList(7, "203.0.113.9") << QByteArray("203.0.113.10") << 0;
        QTest::newRow("addresses of one /64")
            << numbered("2001:db8:1:2::#") << QByteArray("2001:db8:1:3::1") << 64;
        QTest::newRow("networks of one /48")
            << numbered("2001:db8:1:#::1") << QByteArray("2001:db8:2::1") << 48;
    }
    void wrongCodesSlowTheirNetworkDown() {
        QFETCH(QByteArrayList, addresses);
        QFETCH(QByteArray, outsider);
        QFETCH(int, limited);
        // A clock that stands still: each held join waits exactly its turn.
        FakeClock clock;
        RelayOptions options = quickRelayOptions();
        options.trustedProxies = {QHostAddress(QHostAddress::LocalHost)};
        options.headTimeout = std::chrono::milliseconds(1200); // holds a join at most 600 ms
        options.wrongCodeSpacing = std::chrono::milliseconds(250);
        // The limit under test is 3 and the other two are 100, far above the seven joins made
        // here, so nothing else can slow them. In the /64 and /48 rows no single address sends
        // more than one join.
        options.wrongCodesPerAddress = limited == 0 ? 3 : 100;
        options.wrongCodesPer64 = limited == 64 ? 3 : 100;
        options.wrongCodesPer48 = limited == 48 ? 3 : 100;
        // Each join on the next instance: guessing through several pays no better.
        auto server = startRelays(options, clock);
        Room room = openRoom(*server);
        const QString unknown =
            QStringLiteral("There is no game with that code. Check the code and try again.");
        // Three wrong codes use up the allowance and are answered without delay.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(jsonString(
                         field(joinFrom(*server, QStringLiteral("ZZZZZZ"), addresses[i])->next(), "reason")),
                     unknown);
        QCOMPARE(server->metrics().joinsSlowed, 0u);

        // From now on the network's joins go one every 250 ms, whatever their code.
        QCOMPARE(
            jsonString(field(joinFrom(*server, QStringLiteral("ZZZZZZ"), addresses[3])->next(), "reason")),
            unknown);
        // The turns are reckoned on the still clock but waited for in real time. The fourth join
        // took the turn at 0 ms, so this one is due at 250 ms, the next at 500 ms, and the last
        // would be at 750 ms, past the 600 ms that a join may be held.
        QElapsedTimer secondTimer;
        secondTimer.start();
        auto second = joinFrom(*server, QStringLiteral("ZZZZZZ"), addresses[4]);
        // The turns are given out in order of arrival, so each held join must have been counted
        // before the next is sent; otherwise two could swap places.
        QTRY_COMPARE(server->metrics().joinsSlowed, 1u);
        QElapsedTimer rightTimer;
        rightTimer.start();
        // A right code waits its turn like the wrong ones. If it were let through at once, the
        // lack of a delay would tell a guesser that the code exists.
        auto right = joinFrom(*server, room.code, addresses[5]);
        QTRY_COMPARE(server->metrics().joinsSlowed, 2u);
        // A join that would be held past the deadline is refused at once.
        auto refused = joinFrom(*server, QStringLiteral("ZZZZZZ"), addresses[6]);
        QCOMPARE(
            jsonString(field(refused->next(), "reason")),
            QStringLiteral("Too many wrong game codes came from your network. Wait a minute and try again."));
        QCOMPARE(server->metrics().refusals.value("wrong_codes"), 1u);

        QCOMPARE(jsonString(field(second->next(), "reason")), unknown);
        // The turn is at 250 ms; 10 ms are allowed for timers that fire a little early. The same
        // holds for the 490 ms below.
        QVERIFY2(secondTimer.elapsed() >= 240, qPrintable(QString::number(secondTimer.elapsed())));
        // The host hears of the joiner only after the hold, so a held join takes up nothing of the
        // host's attention.
        QCOMPARE(room.host->next().value("t", ""), "open");
        QVERIFY2(rightTimer.elapsed() >= 490, qPrintable(QString::number(rightTimer.elapsed())));
        QVERIFY(right->waitConnected());
        // Other networks are not held back.
        QCOMPARE(jsonString(field(joinFrom(*server, QStringLiteral("ZZZZZZ"), outsider)->next(), "reason")),
                 unknown);
        QCOMPARE(server->metrics().joinsSlowed, 2u);
        // Three at first, the fourth, the one held for 250 ms and the outsider make six. The join
        // refused for the pace counts under "wrong_codes", and the right code under neither.
        QCOMPARE(server->metrics().refusals.value("unknown_room"), 6u);
        QCOMPARE(metricTotal(*server, "wordlark_relay_joins_slowed_total"), 2.0);
        QCOMPARE(metricTotal(*server, "wordlark_relay_refusals_total{reason=\"wrong_codes\"}"), 1.0);
    }

    void metricsOnTheAdminAddress() {
        // Memory and event-loop lag are a process's own: one instance tells.
        auto relays = startRelays(withAdminAddress(quickRelayOptions()));
        RelayServer *server = &relays->instance(0);
        QVERIFY(server->adminPort() != 0);
        // With an admin address, the main port treats /metrics like any unknown path but goes on
        // answering health checks there.
        QVERIFY(rawGet(server->port(), "/metrics").startsWith("HTTP/1.1 404"));
        QVERIFY(rawGet(server->port(), "/healthz").startsWith("HTTP/1.1 200"));
        RawPeer upgrade(server->adminPort());
        // The admin port does not take part in games: a host's request is unknown to it.
        QVERIFY(!upgrade.upgrade("/host?v=3"));
        QCOMPARE(upgrade.statusLine(), QByteArray("HTTP/1.1 404 Not Found"));

        const QByteArray page = rawGet(server->adminPort(), "/metrics");
        QVERIFY(page.startsWith("HTTP/1.1 200 OK"));
        const double resident = metricValue(page, "wordlark_relay_resident_memory_bytes");
        // A rough floor of a megabyte, enough to catch a value given in kilobytes or missing,
        // which would read as 0.
        QVERIFY2(resident > 1e6, page.constData());
        // Both come from one page, so the peak cannot have been overtaken by growth between two
        // requests.
        QVERIFY(metricValue(page, "wordlark_relay_resident_memory_peak_bytes") >= resident);
        // A stalled event loop shows in the lag gauge.
        QThread::msleep(400);
        // The sleep above blocks this thread, in which the relay's event loop runs too; qWait
        // would have kept it turning. Of the 400 ms, 300 are asked for, since part of the sleep
        // may fall before the next beat was due.
        const QByteArray later = rawGet(server->adminPort(), "/metrics");
        QVERIFY2(metricValue(later, "wordlark_relay_event_loop_lag_seconds") >= 0.3,
                 metricLine(later, "wordlark_relay_event_loop_lag_seconds").constData());
    }

    void messageSizeLimits_data() {
        QTest::addColumn<bool>("fromHost");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("allowed");
        // Each sender is tried exactly at its limit and one byte over, so an error of one in the
        // comparison shows.
        QTest::newRow("joiner at the limit") << false << 64 * 1024 << true;
        QTest::newRow("joiner above") << false << 64 * 1024 + 1 << false;
        QTest::newRow("host at the limit") << true << 2 * 1024 * 1024 << true;
        QTest::newRow("host above") << true << 2 * 1024 * 1024 + 1 << false;
    }
    void messageSizeLimits() {
        QFETCH(bool, fromHost);
        QFETCH(int, size);
        QFETCH(bool, allowed);
        // Clustered, the three instances share this process's event loop, so two megabytes
        // hold up all their heartbeats at once; at the test's quick beat (0.1 s) a slow build
        // then takes the room's owner for dead and the joiner hears "away".
        RelayOptions options = quickRelayOptions();
        // Takes the value of freshly made options, so the test follows the program's default if
        // that changes.
        options.clusterHeartbeat = RelayOptions().clusterHeartbeat;
        auto server = startRelays(options);
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        RelayPeer &sender = fromHost ? *room.host : *a.peer;
        RelayPeer &receiver = fromHost ? *a.peer : *room.host;
        if (fromHost) {
            // The envelope around the data counts too.
            const std::string head = "{\"t\":\"to\",\"cid\":\"" + a.cid + "\",\"data\":\"";
            // The filling is the size less the head and less the two closing characters, so the
            // whole message comes to exactly `size` bytes. All of it is ASCII, one byte to a
            // character.
            sender.sendText(toQString(head + std::string(size - head.size() - 2, 'x') + "\"}"));
        } else {
            sender.sendText(QString(size, QLatin1Char('x')));
        }
        if (allowed) {
            // Two megabytes may cross Redis between instances: slow in a sanitizer build.
            constexpr int kWaitMs = 20000;
            // A host's data reaches the joiner bare, while a joiner's text reaches the host
            // wrapped in an object under "data".
            const QString got =
                fromHost ? receiver.nextText(kWaitMs) : jsonString(field(receiver.next(kWaitMs), "data"));
            // What arrives of a host's message is shorter by its envelope, which stays well under
            // 100 characters.
            QVERIFY2(got.size() > size - 100, qPrintable(got.left(300)));
            QVERIFY(!sender.closed());
        } else {
            QVERIFY(sender.waitClosed());
            // 1009 is WebSocket's code for a message that is too big.
            QCOMPARE(sender.closeCode(), 1009);
            // The room goes on without it: the host hears of the joiner, joiners of the host.
            QCOMPARE(receiver.next().value("t", ""), fromHost ? "away" : "close");
        }
    }

    void frameHeaderAloneIsEnough() {
        // A frame that announces a gigabyte is refused before any of it is sent.
        auto server = startRelays();
        Room room = openRoom(*server);
        RawPeer raw(server->port());
        QVERIFY(raw.upgrade("/join/" + room.code.toLatin1()));
        // A final text frame with its mask bit set and the length marker 127, which means that
        // eight bytes of length follow. They hold 0x40000000, that is 1,073,741,824 bytes; then
        // comes the mask and no data at all. Waiting for the whole frame would hold the connection
        // open.
        QByteArray header("\x81\xFF", 2);
        header += QByteArray::fromHex("0000000040000000") + QByteArray("\1\2\3\4");
        raw.sendRaw(header);
        QVERIFY(raw.waitClosed());
        QCOMPARE(raw.closeCode(), 1009);
    }

    void protocolViolations_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("closeCode");
        // The arguments of frame() after the opcode and the payload say whether the frame is final
        // and whether it is masked. A client's frames must be masked, so this row leaves out just
        // that.
        QTest::newRow("unmasked") << RawPeer::frame(1, "{}", true, false) << 1002;
        QTest::newRow("binary") << RawPeer::frame(2, "{}") << 1003;
        // 0xC3 opens a two-byte character, but 0x28 cannot continue one.
        QTest::newRow("invalid UTF-8") << RawPeer::frame(1, "\xC3\x28") << 1007;
        // Well-formed by its bit pattern, but it encodes U+D800, half of a surrogate pair, which
        // UTF-8 forbids. A decoder that looks at the pattern alone would let it through.
        QTest::newRow("encoded surrogate") << RawPeer::frame(1, "\xED\xA0\x80") << 1007;
        QTest::newRow("unknown opcode") << RawPeer::frame(5, "x") << 1002;
        QTest::newRow("continuation first") << RawPeer::frame(0, "x") << 1002;
        QTest::newRow("fragmented ping") << RawPeer::frame(9, "x", false) << 1002;
        // The lengths are given because the second array consists of zero bytes, which would
        // otherwise end the string at once.
        QTest::newRow("reserved bit") << (QByteArray("\xC1\x80", 2) + QByteArray("\0\0\0\0", 4)) << 1002;
    }
    void protocolViolations() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, closeCode);
        auto server = startRelays();
        Room room = openRoom(*server);
        RawPeer raw(server->port());
        QVERIFY(raw.upgrade("/join/" + room.code.toLatin1()));
        // Taken off the queue first, so that the next message compared is the one caused by the
        // bad frame.
        QCOMPARE(room.host->next().value("t", ""), "open");
        raw.sendRaw(bytes);
        QVERIFY(raw.waitClosed());
        QCOMPARE(raw.closeCode(), closeCode);
        // The host learns that the joiner is gone and nothing else: the faulty frame itself must
        // not be passed on.
        QCOMPARE(room.host->next().value("t", ""), "close");
        QVERIFY(room.host->quiet(50));
    }

    void fragmentsAreJoined() {
        auto server = startRelays();
        Room room = openRoom(*server);
        RawPeer raw(server->port());
        QVERIFY(raw.upgrade("/join/" + room.code.toLatin1()));
        // The joiner's messages go to the host although it has not been admitted yet, so no admit
        // is needed in this test.
        QCOMPARE(room.host->next().value("t", ""), "open");
        // A ping between the pieces is answered and does not disturb them.
        raw.sendRaw(RawPeer::frame(1, "{\"t\":\"hel", false) + RawPeer::frame(9, "p") +
                    RawPeer::frame(0, "lo\",\"name\":\"\xC3", false) + RawPeer::frame(0, "\xA9\"}"));
        // The two bytes of "é" were split between the last two pieces. UTF-8 can therefore be
        // judged only on the joined message; a check of each piece alone would refuse this one.
        QCOMPARE(jsonString(field(room.host->next(), "data")),
                 QStringLiteral("{\"t\":\"hello\",\"name\":\"é\"}"));
    }

    void connectionsPerAddressAreLimited() {
        FakeClock clock;
        RelayOptions options = quickRelayOptions();
        // The host and two joiners use up the three. The clock stands still, so none of them can
        // drop out of the minute's count on a slow machine.
        options.connectionsPerMinute = 3;
        // Host, joiners and the refused fourth on all three instances.
        auto server = startRelays(options, clock);
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        Joined b = join(*server, room);
        RawPeer fourth(server->port());
        QVERIFY(!fourth.upgrade("/join/" + room.code.toLatin1()));
        QCOMPARE(fourth.statusLine(), QByteArray("HTTP/1.1 429 Too Many Requests"));
        // Plain requests (health checks) are not counted.
        QVERIFY(rawGet(server->port(), "/healthz").startsWith("HTTP/1.1 200"));
        // A full minute on, the earlier connections no longer count, and a join works again.
        clock.advanceSeconds(60);
        Joined later = join(*server, room);
        QVERIFY(!later.cid.empty());
        // Neither the health check nor the later join added a refusal.
        QCOMPARE(server->metrics().refusals.value("connection_rate"), 1u);
    }

    void quietConnectionsAreClosed() {
        RelayOptions options = quickRelayOptions();
        // A second of silence: long enough that a loaded machine never
        // starves the honest peers' answers, short enough for a quick test.
        options.pingInterval = std::chrono::milliseconds(200);
        // Five missed pings at 200 ms make up that second.
        options.missedPings = 5;
        // Room for every silent joiner at once, however slowly the earlier
        // ones are closed.
        options.joinersPerRoom = 200;
        // Each instance closes its own quiet connections: one of them tells.
        auto relays = startRelays(options);
        RelayServer *server = &relays->instance(0);
        Room room = openRoom(*server);
        Joined player = join(*server, room);
        // Hundreds of connections that never send a request, some with half a
        // request, and upgraded ones that never answer a ping.
        std::vector<std::unique_ptr<RawPeer>> idle;
        // Far more than a handful, so that closing them is a load the relay has to bear beside a
        // running game.
        for (int i = 0; i < 300; ++i)
            idle.push_back(std::make_unique<RawPeer>(server->port()));
        for (int i = 0; i < 50; ++i) {
            idle.push_back(std::make_unique<RawPeer>(server->port()));
            idle.back()->waitConnected();
            idle.back()->sendRaw("GET /join/" + room.code.toLatin1() + " HTTP/1.1\r\nUpgr");
        }
        std::vector<std::unique_ptr<RawPeer>> silent;
        for (int i = 0; i < 100; ++i) {
            silent.push_back(std::make_unique<RawPeer>(server->port()));
            QVERIFY(silent.back()->upgrade("/join/" + room.code.toLatin1()));
            // On a slow machine earlier silent peers are already being closed
            // for missed pings, so the host's "close" messages come in between.
            Json open;
            do
                open = room.host->next();
            while (open.value("t", "") == "close");
            // An empty message means that the wait for the host's next one ran out, so this ends
            // the loop above as well.
            QVERIFY2(!open.empty(), "the host heard nothing of a silent joiner");
            QCOMPARE(QByteArray::fromStdString(open.value("t", "")), QByteArray("open"));
            // Admitted, a silent peer is a full joiner, and a missing answer to pings is what must
            // end it, not the limit on waiting for admission.
            room.host->send(Json{{"t", "admit"}, {"cid", open["cid"]}});
        }
        // Meanwhile the game goes on, pings answered by Qt's client.
        for (int i = 0; i < 5; ++i) {
            // The host's remaining "close" messages may come between; roundTripMs() passes over
            // them.
            QVERIFY(roundTripMs(*player.peer, *room.host, QStringLiteral("edit %1").arg(i)) >= 0);
            QTest::qWait(100);
        }
        for (const auto &peer : idle)
            QVERIFY(peer->waitClosed(5000));
        for (const auto &peer : silent)
            QVERIFY(peer->waitClosed(5000));
        QVERIFY(!player.peer->closed());
        QVERIFY(!room.host->closed());
        // The player alone is left: the hundred silent joiners must be gone from the count too,
        // not just from their sockets.
        QCOMPARE(server->gauges().joiners, 1);
        QVERIFY(roundTripMs(*player.peer, *room.host, QStringLiteral("still here")) >= 0);
    }

    // Each row states the time allowed on a loaded two-core machine.
    void manyKeyMessagesDoNotStallTheRelay_data() {
        QTest::addColumn<QByteArray>("flood");
        QTest::addColumn<int>("allowedMs");
        // The keys sit beside "t" and "data" in a message for everyone, so the relay has to read
        // them all to handle it.
        QTest::newRow("2 MB of keys in one object, room answers within 2000 ms")
            << R"({"t":"all","data":"flood",)" + manyKeyMembers(205'000) + "}" << 2000;
        QByteArray objects;
        // 255 objects of 1,000 keys, 255,000 in all. Each ends with a comma, and the final 0 in
        // the array takes up the last one so that the JSON stays valid.
        for (int i = 0; i < 255; ++i)
            objects += "{" + manyKeyMembers(1000) + "},";
        QTest::newRow("2 MB of 1,000-key objects, room answers within 2000 ms")
            << R"({"t":"all","data":"flood","pad":[)" + objects + "0]}" << 2000;
    }
    void manyKeyMessagesDoNotStallTheRelay() {
        QFETCH(QByteArray, flood);
        QFETCH(int, allowedMs);
        // The flood must really be that large, yet within the host's limit: a larger message would
        // be refused by size and never read as JSON, and the test would measure nothing.
        QVERIFY(flood.size() > 2'000'000 && flood.size() <= quickRelayOptions().hostMessageBytes);
        // How long a message takes to read is one process's own.
        auto relays = startRelays();
        RelayServer *server = &relays->instance(0);
        Room room = openRoom(*server);
        Joined player = join(*server, room);
        QVERIFY(!player.cid.empty());
        QElapsedTimer timer;
        timer.start();
        room.host->sendText(QString::fromLatin1(flood));
        // The player's text is sent after the flood and handled by the same event loop, so its way
        // to the host includes any time the loop is stuck in reading.
        QVERIFY(roundTripMs(*player.peer, *room.host, QStringLiteral("after the flood")) >= 0);
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(elapsed < allowedMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
        // A message with many keys is a valid one, so the host must not be cut off for it.
        QVERIFY(!room.host->closed());
    }

    void floodsAreSlowedWithoutHarmingOthers() {
        RelayOptions options = quickRelayOptions();
        options.joinerFramesPerSecond = 200;
        // A connection's reading pace is its instance's own.
        auto relays = startRelays(options);
        RelayServer *server = &relays->instance(0);
        // Both rooms are on one instance: the calm one shares its event loop with the flood, which
        // is what puts it at risk.
        Room flooded = openRoom(*server);
        Joined flooder = join(*server, flooded);
        Room calm = openRoom(*server);
        Joined player = join(*server, calm);

        const int sent = 4000;
        for (int i = 0; i < sent; ++i)
            flooder.peer->sendText(QStringLiteral("{\"t\":\"edit\",\"i\":%1}").arg(i));
        // Pushes what is queued towards the system, so the flood is under way before the measuring
        // starts.
        flooder.peer->socket().flush();
        qint64 worst = 0;
        for (int i = 0; i < 5; ++i) {
            const qint64 ms = roundTripMs(*player.peer, *calm.host, QStringLiteral("edit %1").arg(i));
            QVERIFY(ms >= 0);
            // The slowest of five counts, since a stall could fall between the others.
            worst = qMax(worst, ms);
        }
        QVERIFY2(worst < 500, qPrintable(QString::number(worst)));
        // The flood is read at the allowed pace: most of it still waits, none of it is lost.
        int received = 0;
        // A wait of 0 takes what has already come and stops at the first gap.
        while (!flooded.host->next(0).empty())
            ++received;
        // At 200 frames a second, 4,000 take about 20 s. Half of them would need some 10 s, far
        // longer than the five round trips.
        QVERIFY2(received < sent / 2, qPrintable(QString::number(received)));
        // Too much speed costs the flooder time, not its connection.
        QVERIFY(!flooder.peer->closed());
    }

    void slowReadersAreDropped() {
        RelayOptions options = quickRelayOptions();
        // Small beside the flood of 200 pieces of 60 KiB, nearly 12 MiB, so the backlog is
        // exceeded even after the system's own socket buffers have filled.
        options.maxBacklogBytes = 256 * 1024;
        // The host's flood below is written whole before the relay reads its
        // admit: on a slow machine the admission must not run out meanwhile.
        options.admitWait = std::chrono::milliseconds(30'000);
        // A socket's unsent bytes are its instance's own.
        auto relays = startRelays(options);
        RelayServer *server = &relays->instance(0);
        Room room = openRoom(*server);
        Joined reader = join(*server, room);
        // A client that stops reading: its socket takes in no more than a little.
        RawPeer stalled(server->port());
        QVERIFY(stalled.upgrade("/join/" + room.code.toLatin1()));
        // The first message the host gets after the upgrade announces the stalled client, and its
        // cid is needed to admit it: a client that was not admitted gets none of the messages to
        // all.
        const std::string stalledCid = jsonString(field(room.host->next(), "cid")).toStdString();
        room.host->send(Json{{"t", "admit"}, {"cid", stalledCid}});
        stalled.stopReading();
        const std::string chunk(60 * 1024, 'x');
        for (int i = 0; i < 200; ++i)
            room.host->send(Json{{"t", "all"}, {"data", chunk}});
        int delivered = 0;
        // Ends at the first text that is missing or not of full length, so a lost piece shows as a
        // lower count and not as an endless loop.
        while (delivered < 200 && reader.peer->nextText().size() == int(chunk.size()))
            ++delivered;
        QCOMPARE(delivered, 200);
        // The host is told that the stalled one has gone. It comes after the reader has
        // everything, so dropping one joiner cost the other nothing.
        QCOMPARE(room.host->next(3000).dump(), Json({{"t", "close"}, {"cid", stalledCid}}).dump());
        QCOMPARE(server->metrics().refusals.value("backlog"), 1u);
    }

    void whoNamesTheClient_data() {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QByteArray>("forwarded");
        QTest::addColumn<QString>("who");
        QTest::newRow("direct") << false << QByteArray() << "127.0.0.1";
        QTest::newRow("forwarded but not trusted") << false << QByteArray("203.0.113.9") << "127.0.0.1";
        // The last address in the list is taken, the one added by the proxy nearest to the relay.
        // Those before it came with the request and could say anything.
        QTest::newRow("trusted proxy") << true << QByteArray("10.1.1.1, 203.0.113.9") << "203.0.113.9";
        QTest::newRow("trusted, IPv6 client")
            << true << QByteArray("2001:db8:aa:bb:1:2:3:4") << "2001:db8:aa:bb::/64";
        // A header without a usable address falls back to the address of the connection.
        QTest::newRow("trusted, nonsense") << true << QByteArray("somewhere") << "127.0.0.1";
    }
    void whoNamesTheClient() {
        QFETCH(bool, trusted);
        QFETCH(QByteArray, forwarded);
        QFETCH(QString, who);
        RelayOptions options = quickRelayOptions();
        if (trusted)
            options.trustedProxies = {QHostAddress(QStringLiteral("127.0.0.1"))};
        // The joiner on another instance than the host.
        auto server = startRelays(options);
        Room room = openRoom(*server);
        QList<QPair<QByteArray, QByteArray>> headers;
        // Without this test, the first row would send an empty header and not none.
        if (!forwarded.isEmpty())
            headers.append({"X-Forwarded-For", forwarded});
        RelayPeer joiner(server->url() + QStringLiteral("/join/") + room.code, headers);
        // The host is shown this name when someone asks to join, and it must be the same when the
        // joiner came in through another instance.
        QCOMPARE(jsonString(field(room.host->next(), "who")), who);
    }

    void clientNames_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("IPv4") << "192.0.2.1"
                              << "192.0.2.1";
        // An IPv4 client of a socket that serves both families appears in this form, and must get
        // the same name as over IPv4.
        QTest::newRow("IPv4 in IPv6") << "::ffff:192.0.2.1"
                                      << "192.0.2.1";
        QTest::newRow("IPv6") << "2001:db8:1:2:3:4:5:6"
                              << "2001:db8:1:2::/64";
        // The longest name that can come of an IPv6 network: four groups of four digits, with the
        // rest 24 characters.
        QTest::newRow("longest IPv6") << "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"
                                      << "ffff:ffff:ffff:ffff::/64";
        // Not shortened to its /64, as other IPv6 addresses are.
        QTest::newRow("IPv6 loopback") << "::1"
                                       << "::1";
    }
    void clientNames() {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(clientName(QHostAddress(address)), name);
        // By now the name equals the result, so this bounds what clientName() returned.
        QVERIFY(name.size() <= 32);
    }

    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        // An empty error means that the arguments must be accepted; the values are then checked in
        // options().
        QTest::addColumn<QString>("error");
        QTest::newRow("defaults") << QStringList() << QString();
        QTest::newRow("listen") << QStringList{"--listen", "0.0.0.0:443"} << QString();
        QTest::newRow("listen v6") << QStringList{"--listen", "[::1]:9000"} << QString();
        QTest::newRow("bad listen") << QStringList{"--listen", "localhost"}
                                    << "--listen wants ADDR:PORT, got \"localhost\"";
        // The shape is right, but 70000 is above the largest port, 65535.
        QTest::newRow("port too big") << QStringList{"--listen", "127.0.0.1:70000"}
                                      << "--listen wants ADDR:PORT, got \"127.0.0.1:70000\"";
        QTest::newRow("cert without key")
            << QStringList{"--tls-cert", "a.pem"} << "--tls-cert and --tls-key go together";
        QTest::newRow("bad proxy") << QStringList{"--trusted-proxy", "proxy.example"}
                                   << "--trusted-proxy wants an address, got \"proxy.example\"";
        QTest::newRow("limits") << QStringList{"--joiners-per-room", "30", "--host-away-seconds", "0.5"}
                                << QString();
        QTest::newRow("negative") << QStringList{"--joiners-per-room", "-1"}
                                  << "--joiners-per-room wants a number of at least 1, got \"-1\"";
        QTest::newRow("not a number") << QStringList{"--ping-seconds", "often"}
                                      << "--ping-seconds wants a number of at least 0.01, got \"often\"";
        QTest::newRow("stray argument") << QStringList{"extra"} << "Unexpected argument: extra";
        QTest::newRow("admin address") << QStringList{"--admin-listen", "127.0.0.1:9100"} << QString();
        QTest::newRow("bad admin address")
            << QStringList{"--admin-listen", "metrics"} << "--admin-listen wants ADDR:PORT, got \"metrics\"";
        QTest::newRow("caps") << QStringList{"--max-connections", "500", "--rooms-per-address", "3"}
                              << QString();
    }
    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // The program's name goes first, as in a real argument list; the parser would otherwise
        // take the first option for it.
        const auto parsed = parseRelayOptions(QStringList{"wordlark-relay"} + arguments);
        // The result holds either a message or the options. Each refused row names the faulty
        // argument in its message, so the text is compared in full.
        if (!error.isEmpty()) {
            QVERIFY(std::holds_alternative<QString>(parsed));
            QCOMPARE(std::get<QString>(parsed), error);
            return;
        }
        QVERIFY(std::holds_alternative<RelayOptions>(parsed));
        const RelayOptions &options = std::get<RelayOptions>(parsed);
        // The row is told by its first argument. Whatever is not named here ends in the last
        // branch, which expects the values of the "limits" row, so a new accepted row needs a
        // branch of its own.
        if (arguments.isEmpty()) {
            QCOMPARE(options.listenAddress, QHostAddress(QHostAddress::LocalHost));
            QCOMPARE(options.hostAway, std::chrono::milliseconds(50'000));
            QCOMPARE(options.admitWait, std::chrono::milliseconds(15'000));
            QCOMPARE(options.joinerMessageBytes, 65536);
            QCOMPARE(options.hostMessageBytes, 2 * 1024 * 1024);
            // One message of the largest size must fit in a joiner's backlog, or a single
            // permitted message could get its readers dropped.
            QVERIFY(options.maxBacklogBytes > options.hostMessageBytes);
            QVERIFY(!options.adminAddress);
        } else if (arguments.first() == "--admin-listen") {
            QCOMPARE(options.adminAddress, std::optional(QHostAddress(QHostAddress::LocalHost)));
            QCOMPARE(options.adminPort, 9100);
        } else if (arguments.first() == "--max-connections") {
            QCOMPARE(options.maxConnections, 500);
            QCOMPARE(options.roomsPerAddress, 3);
        } else if (arguments.first() == "--listen") {
            // The two accepted rows are told apart by the port at their end.
            QCOMPARE(options.listenPort, arguments[1].endsWith("443") ? 443 : 9000);
        } else {
            QCOMPARE(options.joinersPerRoom, 30);
            // Seconds may be fractions: 0.5 becomes 500 ms.
            QCOMPARE(options.hostAway, std::chrono::milliseconds(500));
        }
    }

    void tls() {
        RelayOptions options = quickRelayOptions();
        options.certificateFile = QStringLiteral(RELAY_TEST_DATA "/relay-test-cert.pem");
        options.keyFile = QStringLiteral(RELAY_TEST_DATA "/relay-test-key.pem");
        auto server = startRelays(options);
        QVERIFY(server->url().startsWith("wss://127.0.0.1:"));
        RelayPeer host(server->url() + QStringLiteral("/host?v=3"));
        // The peer passes over certificate errors, at once and whenever they are reported. The
        // test therefore shows that the connection is encrypted, not that a client would accept
        // this certificate.
        host.socket().ignoreSslErrors();
        connect(&host.socket(), &QWebSocket::sslErrors, &host.socket(),
                [&host](const QList<QSslError> &) { host.socket().ignoreSslErrors(); });
        QCOMPARE(host.next().value("t", ""), "room");
        // A session without TLS has a null cipher, so this proves encryption beyond the scheme in
        // the URL.
        QVERIFY(!host.socket().sslConfiguration().sessionCipher().isNull());
    }

    void missingTlsFiles() {
        RelayOptions options = quickRelayOptions();
        options.certificateFile = QStringLiteral("/nonexistent/cert.pem");
        options.keyFile = QStringLiteral("/nonexistent/key.pem");
        // Built directly and not through startRelays(), because here listen() is meant to fail and
        // its error is to be read afterwards.
        RelayServer server(options);
        QVERIFY(!server.listen());
        // The key is missing as well, but the certificate is the one reported, with its path, so
        // that an operator can see which file to look for.
        QCOMPARE(server.errorString(),
                 QStringLiteral("Could not read the certificate /nonexistent/cert.pem"));
    }
};

WORDLARK_TEST(RelayLimitsTest)
#include "tst_relay_limits.moc"
