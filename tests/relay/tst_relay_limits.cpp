// The relay against clients that misbehave, and its operator's side: limits,
// HTTP answers, metrics, options and TLS.
#include "relay/client_address.h"
#include "relay_fixture.h"
#include "testsupport/fake_clock.h"
#include "testsupport/http_exchange.h"

#include <QElapsedTimer>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslError>
#include <QTest>

#include <vector>

using namespace wordlark;
using namespace wordlark::test;

using test::httpExchange;

namespace {

QByteArray get(quint16 port, const QByteArray &path) {
    return httpExchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// Sends `text` and waits until the host has it, to measure how quickly a room answers.
qint64 roundTripMs(RelayPeer &joiner, RelayPeer &host, const QString &text) {
    QElapsedTimer timer;
    timer.start();
    joiner.sendText(text);
    while (true) {
        const Json message = host.next(5000);
        if (message.is_null())
            return -1;
        if (jsonString(message["data"]) == text)
            return timer.elapsed();
    }
}

} // namespace

class RelayLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void httpAnswers_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("status");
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
        QTest::newRow("old websocket")
            << QByteArray("GET /host?v=3 HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 8\r\n\r\n")
            << QByteArray("HTTP/1.1 426 Upgrade Required") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x16\x03\x01 hello\r\n\r\n")
                                 << QByteArray("HTTP/1.1 400 Bad Request") << QByteArray();
        QTest::newRow("endless head")
            << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(10000, 'a'))
            << QByteArray("HTTP/1.1 431 Request Header Fields Too Large") << QByteArray();
    }
    void httpAnswers() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        auto server = startRelay();
        const QByteArray answer = httpExchange(server->port(), request);
        QCOMPARE(answer.left(answer.indexOf("\r\n")), status);
        if (!body.isEmpty())
            QVERIFY(answer.endsWith("\r\n\r\n" + body));
    }

    void metricsCountWhatHappened() {
        auto server = startRelay();
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        a.peer->sendText(QStringLiteral("{\"t\":\"hello\"}"));
        room.host->next();
        RelayPeer stranger(server->url() + QStringLiteral("/join/ZZZZZZ"));
        QVERIFY(stranger.waitClosed());
        const QByteArray page = get(server->port(), "/metrics");
        QVERIFY(page.startsWith("HTTP/1.1 200 OK"));
        QVERIFY(page.contains("Content-Type: text/plain; version=0.0.4"));
        const auto line = [&page](const QByteArray &name) {
            const qsizetype at = page.indexOf("\n" + name + ' ');
            return at < 0 ? QByteArray() : page.mid(at + 1, page.indexOf('\n', at + 1) - at - 1);
        };
        QCOMPARE(line("wordlark_relay_rooms"), QByteArray("wordlark_relay_rooms 1"));
        QCOMPARE(line("wordlark_relay_connections{role=\"host\"}"),
                 QByteArray("wordlark_relay_connections{role=\"host\"} 1"));
        QCOMPARE(line("wordlark_relay_connections{role=\"joiner\"}"),
                 QByteArray("wordlark_relay_connections{role=\"joiner\"} 1"));
        QCOMPARE(line("wordlark_relay_refusals_total{reason=\"unknown_room\"}"),
                 QByteArray("wordlark_relay_refusals_total{reason=\"unknown_room\"} 1"));
        QCOMPARE(line("wordlark_relay_rooms_opened_total"),
                 QByteArray("wordlark_relay_rooms_opened_total 1"));
        // Host: admit, to. Joiner: hello.
        QCOMPARE(line("wordlark_relay_frames_in_total"), QByteArray("wordlark_relay_frames_in_total 3"));
        QVERIFY(line("wordlark_relay_bytes_out_total").split(' ').value(1).toLongLong() > 100);
    }

    void messageSizeLimits_data() {
        QTest::addColumn<bool>("fromHost");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("joiner at the limit") << false << 64 * 1024 << true;
        QTest::newRow("joiner above") << false << 64 * 1024 + 1 << false;
        QTest::newRow("host at the limit") << true << 2 * 1024 * 1024 << true;
        QTest::newRow("host above") << true << 2 * 1024 * 1024 + 1 << false;
    }
    void messageSizeLimits() {
        QFETCH(bool, fromHost);
        QFETCH(int, size);
        QFETCH(bool, allowed);
        auto server = startRelay();
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        RelayPeer &sender = fromHost ? *room.host : *a.peer;
        RelayPeer &receiver = fromHost ? *a.peer : *room.host;
        if (fromHost) {
            // The envelope around the data counts too.
            const std::string head = "{\"t\":\"to\",\"cid\":\"" + a.cid + "\",\"data\":\"";
            sender.sendText(toQString(head + std::string(size - head.size() - 2, 'x') + "\"}"));
        } else {
            sender.sendText(QString(size, QLatin1Char('x')));
        }
        if (allowed) {
            const QString got = fromHost ? receiver.nextText() : jsonString(receiver.next()["data"]);
            QVERIFY(got.size() > size - 100);
            QVERIFY(!sender.closed());
        } else {
            QVERIFY(sender.waitClosed());
            QCOMPARE(sender.closeCode(), 1009);
            // The room goes on without it: the host hears of the joiner, joiners of the host.
            QCOMPARE(receiver.next().value("t", ""), fromHost ? "away" : "close");
        }
    }

    void frameHeaderAloneIsEnough() {
        // A frame that announces a gigabyte is refused before any of it is sent.
        auto server = startRelay();
        Room room = openRoom(*server);
        RawPeer raw(server->port());
        QVERIFY(raw.upgrade("/join/" + room.code.toLatin1()));
        QByteArray header("\x81\xFF", 2);
        header += QByteArray::fromHex("0000000040000000") + QByteArray("\1\2\3\4");
        raw.sendRaw(header);
        QVERIFY(raw.waitClosed());
        QCOMPARE(raw.closeCode(), 1009);
    }

    void protocolViolations_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("closeCode");
        QTest::newRow("unmasked") << RawPeer::frame(1, "{}", true, false) << 1002;
        QTest::newRow("binary") << RawPeer::frame(2, "{}") << 1003;
        QTest::newRow("invalid UTF-8") << RawPeer::frame(1, "\xC3\x28") << 1007;
        QTest::newRow("encoded surrogate") << RawPeer::frame(1, "\xED\xA0\x80") << 1007;
        QTest::newRow("unknown opcode") << RawPeer::frame(5, "x") << 1002;
        QTest::newRow("continuation first") << RawPeer::frame(0, "x") << 1002;
        QTest::newRow("fragmented ping") << RawPeer::frame(9, "x", false) << 1002;
        QTest::newRow("reserved bit") << (QByteArray("\xC1\x80", 2) + QByteArray("\0\0\0\0", 4)) << 1002;
    }
    void protocolViolations() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, closeCode);
        auto server = startRelay();
        Room room = openRoom(*server);
        RawPeer raw(server->port());
        QVERIFY(raw.upgrade("/join/" + room.code.toLatin1()));
        QCOMPARE(room.host->next().value("t", ""), "open");
        raw.sendRaw(bytes);
        QVERIFY(raw.waitClosed());
        QCOMPARE(raw.closeCode(), closeCode);
        QCOMPARE(room.host->next().value("t", ""), "close");
        QVERIFY(room.host->quiet(50));
    }

    void fragmentsAreJoined() {
        auto server = startRelay();
        Room room = openRoom(*server);
        RawPeer raw(server->port());
        QVERIFY(raw.upgrade("/join/" + room.code.toLatin1()));
        QCOMPARE(room.host->next().value("t", ""), "open");
        // A ping between the pieces is answered and does not disturb them.
        raw.sendRaw(RawPeer::frame(1, "{\"t\":\"hel", false) + RawPeer::frame(9, "p") +
                    RawPeer::frame(0, "lo\",\"name\":\"\xC3", false) + RawPeer::frame(0, "\xA9\"}"));
        QCOMPARE(jsonString(room.host->next()["data"]), QStringLiteral("{\"t\":\"hello\",\"name\":\"é\"}"));
    }

    void connectionsPerAddressAreLimited() {
        FakeClock clock;
        RelayOptions options = quickRelayOptions();
        options.connectionsPerMinute = 3;
        auto server = startRelay(options, clock);
        Room room = openRoom(*server);
        Joined a = join(*server, room);
        Joined b = join(*server, room);
        RawPeer fourth(server->port());
        QVERIFY(!fourth.upgrade("/join/" + room.code.toLatin1()));
        QCOMPARE(fourth.statusLine(), QByteArray("HTTP/1.1 429 Too Many Requests"));
        // Plain requests (health checks) are not counted.
        QVERIFY(get(server->port(), "/healthz").startsWith("HTTP/1.1 200"));
        clock.advanceSeconds(60);
        Joined later = join(*server, room);
        QVERIFY(!later.cid.empty());
        QCOMPARE(server->metrics().refusals.value("connection_rate"), 1u);
    }

    void quietConnectionsAreClosed() {
        RelayOptions options = quickRelayOptions();
        options.pingInterval = std::chrono::milliseconds(100);
        options.missedPings = 3;
        auto server = startRelay(options);
        Room room = openRoom(*server);
        Joined player = join(*server, room);
        // Hundreds of connections that never send a request, some with half a
        // request, and upgraded ones that never answer a ping.
        std::vector<std::unique_ptr<RawPeer>> idle;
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
            while (open.is_object() && open.value("t", "") == "close");
            QVERIFY(open.is_object());
            QCOMPARE(QByteArray::fromStdString(open.value("t", "")), QByteArray("open"));
            room.host->send(Json{{"t", "admit"}, {"cid", open["cid"]}});
        }
        // Meanwhile the game goes on, pings answered by Qt's client.
        for (int i = 0; i < 5; ++i) {
            QVERIFY(roundTripMs(*player.peer, *room.host, QStringLiteral("edit %1").arg(i)) >= 0);
            QTest::qWait(100);
        }
        for (const auto &peer : idle)
            QVERIFY(peer->waitClosed(3000));
        for (const auto &peer : silent)
            QVERIFY(peer->waitClosed(3000));
        QVERIFY(!player.peer->closed());
        QVERIFY(!room.host->closed());
        QCOMPARE(server->gauges().joiners, 1);
        QVERIFY(roundTripMs(*player.peer, *room.host, QStringLiteral("still here")) >= 0);
    }

    void floodsAreSlowedWithoutHarmingOthers() {
        RelayOptions options = quickRelayOptions();
        options.joinerFramesPerSecond = 200;
        auto server = startRelay(options);
        Room flooded = openRoom(*server);
        Joined flooder = join(*server, flooded);
        Room calm = openRoom(*server);
        Joined player = join(*server, calm);

        const int sent = 4000;
        for (int i = 0; i < sent; ++i)
            flooder.peer->sendText(QStringLiteral("{\"t\":\"edit\",\"i\":%1}").arg(i));
        flooder.peer->socket().flush();
        qint64 worst = 0;
        for (int i = 0; i < 5; ++i) {
            const qint64 ms = roundTripMs(*player.peer, *calm.host, QStringLiteral("edit %1").arg(i));
            QVERIFY(ms >= 0);
            worst = qMax(worst, ms);
        }
        QVERIFY2(worst < 500, qPrintable(QString::number(worst)));
        // The flood is read at the allowed pace: most of it still waits, none of it is lost.
        int received = 0;
        while (!flooded.host->next(0).is_null())
            ++received;
        QVERIFY2(received < sent / 2, qPrintable(QString::number(received)));
        QVERIFY(!flooder.peer->closed());
    }

    void slowReadersAreDropped() {
        RelayOptions options = quickRelayOptions();
        options.maxBacklogBytes = 256 * 1024;
        auto server = startRelay(options);
        Room room = openRoom(*server);
        Joined reader = join(*server, room);
        // A client that stops reading: its socket takes in no more than a little.
        RawPeer stalled(server->port());
        QVERIFY(stalled.upgrade("/join/" + room.code.toLatin1()));
        const std::string stalledCid = room.host->next()["cid"];
        room.host->send(Json{{"t", "admit"}, {"cid", stalledCid}});
        stalled.stopReading();
        const std::string chunk(60 * 1024, 'x');
        for (int i = 0; i < 200; ++i)
            room.host->send(Json{{"t", "all"}, {"data", chunk}});
        int delivered = 0;
        while (delivered < 200 && reader.peer->nextText().size() == int(chunk.size()))
            ++delivered;
        QCOMPARE(delivered, 200);
        QCOMPARE(room.host->next(3000).dump(), Json({{"t", "close"}, {"cid", stalledCid}}).dump());
    }

    void whoNamesTheClient_data() {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QByteArray>("forwarded");
        QTest::addColumn<QString>("who");
        QTest::newRow("direct") << false << QByteArray() << "127.0.0.1";
        QTest::newRow("forwarded but not trusted") << false << QByteArray("203.0.113.9") << "127.0.0.1";
        QTest::newRow("trusted proxy") << true << QByteArray("10.1.1.1, 203.0.113.9") << "203.0.113.9";
        QTest::newRow("trusted, IPv6 client")
            << true << QByteArray("2001:db8:aa:bb:1:2:3:4") << "2001:db8:aa:bb::/64";
        QTest::newRow("trusted, nonsense") << true << QByteArray("somewhere") << "127.0.0.1";
    }
    void whoNamesTheClient() {
        QFETCH(bool, trusted);
        QFETCH(QByteArray, forwarded);
        QFETCH(QString, who);
        RelayOptions options = quickRelayOptions();
        if (trusted)
            options.trustedProxies = {QHostAddress(QStringLiteral("127.0.0.1"))};
        auto server = startRelay(options);
        Room room = openRoom(*server);
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!forwarded.isEmpty())
            headers.append({"X-Forwarded-For", forwarded});
        RelayPeer joiner(server->url() + QStringLiteral("/join/") + room.code, headers);
        QCOMPARE(jsonString(room.host->next()["who"]), who);
    }

    void clientNames_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("IPv4") << "192.0.2.1"
                              << "192.0.2.1";
        QTest::newRow("IPv4 in IPv6") << "::ffff:192.0.2.1"
                                      << "192.0.2.1";
        QTest::newRow("IPv6") << "2001:db8:1:2:3:4:5:6"
                              << "2001:db8:1:2::/64";
        QTest::newRow("longest IPv6") << "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"
                                      << "ffff:ffff:ffff:ffff::/64";
        QTest::newRow("IPv6 loopback") << "::1"
                                       << "::1";
    }
    void clientNames() {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(clientName(QHostAddress(address)), name);
        QVERIFY(name.size() <= 32);
    }

    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("defaults") << QStringList() << QString();
        QTest::newRow("listen") << QStringList{"--listen", "0.0.0.0:443"} << QString();
        QTest::newRow("listen v6") << QStringList{"--listen", "[::1]:9000"} << QString();
        QTest::newRow("bad listen") << QStringList{"--listen", "localhost"}
                                    << "--listen wants ADDR:PORT, got \"localhost\"";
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
    }
    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const auto parsed = parseRelayOptions(QStringList{"wordlark-relay"} + arguments);
        if (!error.isEmpty()) {
            QVERIFY(std::holds_alternative<QString>(parsed));
            QCOMPARE(std::get<QString>(parsed), error);
            return;
        }
        QVERIFY(std::holds_alternative<RelayOptions>(parsed));
        const RelayOptions &options = std::get<RelayOptions>(parsed);
        if (arguments.isEmpty()) {
            QCOMPARE(options.listenAddress, QHostAddress(QHostAddress::LocalHost));
            QCOMPARE(options.hostAway, std::chrono::milliseconds(50'000));
            QCOMPARE(options.admitWait, std::chrono::milliseconds(15'000));
            QCOMPARE(options.joinerMessageBytes, 65536);
            QCOMPARE(options.hostMessageBytes, 2 * 1024 * 1024);
        } else if (arguments.first() == "--listen") {
            QCOMPARE(options.listenPort, arguments[1].endsWith("443") ? 443 : 9000);
        } else {
            QCOMPARE(options.joinersPerRoom, 30);
            QCOMPARE(options.hostAway, std::chrono::milliseconds(500));
        }
    }

    void tls() {
        RelayOptions options = quickRelayOptions();
        options.certificateFile = QStringLiteral(RELAY_TEST_DATA "/relay-test-cert.pem");
        options.keyFile = QStringLiteral(RELAY_TEST_DATA "/relay-test-key.pem");
        auto server = startRelay(options);
        QVERIFY(server->url().startsWith("wss://127.0.0.1:"));
        RelayPeer host(server->url() + QStringLiteral("/host?v=3"));
        host.socket().ignoreSslErrors();
        connect(&host.socket(), &QWebSocket::sslErrors, &host.socket(),
                [&host](const QList<QSslError> &) { host.socket().ignoreSslErrors(); });
        QCOMPARE(host.next().value("t", ""), "room");
        QVERIFY(!host.socket().sslConfiguration().sessionCipher().isNull());
    }

    void missingTlsFiles() {
        RelayOptions options = quickRelayOptions();
        options.certificateFile = QStringLiteral("/nonexistent/cert.pem");
        options.keyFile = QStringLiteral("/nonexistent/key.pem");
        RelayServer server(options);
        QVERIFY(!server.listen());
        QCOMPARE(server.errorString(),
                 QStringLiteral("Could not read the certificate /nonexistent/cert.pem"));
    }
};

QTEST_GUILESS_MAIN(RelayLimitsTest)
#include "tst_relay_limits.moc"
