// The wordlark-relay program as an operator runs it.
#include "testsupport/relay_peer.h"
#include "testsupport/relay_process.h"
#include "testsupport/test_registry.h"

#include <QTcpServer>
#include <QTest>

#include <csignal>

using namespace wordlark;
using namespace wordlark::test;

// Each test runs the program at RELAY_PATH as a child process and judges it from outside, by its
// exit code, its output and the messages its peers receive.
class RelayProgramTest : public QObject {
    Q_OBJECT

private slots:
    void servesRoomsAndStopsCleanly() {
        RelayProcess relay(QStringLiteral(RELAY_PATH));
        QVERIFY(!relay.url().isEmpty());
        RelayPeer host(relay.url() + QStringLiteral("/host?v=3"));
        const Json room = host.next();
        QCOMPARE(room.value("t", ""), "room");
        RelayPeer joiner(relay.url() + QStringLiteral("/join/") + jsonString(field(room, "code")));
        // The host's next message announces the joiner, and its cid is the handle for admitting
        // them. The admit goes out ahead of the "all", since an "all" passes over joiners who are
        // not yet admitted.
        const std::string cid = jsonString(field(host.next(), "cid")).toStdString();
        host.send(Json{{"t", "admit"}, {"cid", cid}});
        host.send(Json{{"t", "all"}, {"data", "hello"}});
        QCOMPARE(joiner.nextText(), QStringLiteral("hello"));

        ::kill(pid_t(relay.process().processId()), SIGTERM);
        const std::string reason = "The WORDLARK server is restarting. Start the game again in a moment.";
        // On SIGTERM both sides get the same reason under different types: "end" for the joiner,
        // "refused" for the host. Comparing whole dumps also fails on an extra or missing field.
        QCOMPARE(joiner.next().dump(), Json({{"t", "end"}, {"reason", reason}}).dump());
        QCOMPARE(host.next().dump(), Json({{"t", "refused"}, {"reason", reason}}).dump());
        // No longer accepting: a new host finds nobody listening.
        RelayPeer late(relay.url() + QStringLiteral("/host?v=3"));
        QVERIFY(!late.waitConnected(1000));
        QVERIFY(joiner.waitClosed());
        QVERIFY(host.waitClosed());
        // The retry loop keeps the event loop turning, which QProcess needs to notice that the
        // child has gone.
        QTRY_COMPARE_WITH_TIMEOUT(relay.process().state(), QProcess::NotRunning, 5000);
        // QProcess reports CrashExit for a program that dies of the signal itself, so NormalExit
        // with code 0 shows that the relay caught SIGTERM and returned on its own.
        QCOMPARE(relay.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(relay.process().exitCode(), 0);
    }

    // Code 2 goes with arguments that are wrong in themselves, such as a limit of 0 where 1 is the
    // minimum. Code 1 goes with well-formed arguments that name something out of reach: a
    // certificate file or a Redis socket that does not exist.
    void refusesBadCommandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("unknown option") << QStringList{"--fast"} << 2 << QByteArray("Unknown option 'fast'");
        QTest::newRow("bad limit") << QStringList{"--missed-pings", "0"} << 2
                                   << QByteArray("--missed-pings wants a number of at least 1");
        QTest::newRow("missing certificate")
            << QStringList{"--tls-cert", "/nonexistent.pem", "--tls-key", "/k.pem"} << 1
            << QByteArray("Could not read the certificate");
        QTest::newRow("not a Redis address") << QStringList{"--redis", "http://127.0.0.1:6379"} << 2
                                             << QByteArray("--redis wants redis://HOST:PORT or unix:///PATH");
        QTest::newRow("Redis out of reach")
            << QStringList{"--redis", "unix:///nonexistent/redis.sock"} << 1
            << QByteArray("Could not reach Redis at unix:///nonexistent/redis.sock");
    }
    void refusesBadCommandLines() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        QProcess relay;
        // Port 0 lets the system choose a free port, so no row can fail over a busy one.
        relay.start(QStringLiteral(RELAY_PATH), QStringList{"--listen", "127.0.0.1:0"} + arguments);
        QVERIFY(relay.waitForFinished(5000));
        QCOMPARE(relay.exitCode(), exitCode);
        QVERIFY2(relay.readAllStandardError().contains(message), message.constData());
    }

    void portInUse() {
        QTcpServer taken;
        // Listening without a port number takes any free one. The socket stays open until the test
        // returns, so the port is still held while the relay tries it.
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        QProcess relay;
        relay.start(QStringLiteral(RELAY_PATH),
                    {"--listen", QStringLiteral("127.0.0.1:%1").arg(taken.serverPort())});
        QVERIFY(relay.waitForFinished(5000));
        QCOMPARE(relay.exitCode(), 1);
    }

    void help() {
        QProcess relay;
        relay.start(QStringLiteral(RELAY_PATH), {"--help"});
        QVERIFY(relay.waitForFinished(5000));
        QCOMPARE(relay.exitCode(), 0);
        const QByteArray text = relay.readAllStandardOutput();
        // The dashes are part of each search: "--listen" does not occur inside "--admin-listen",
        // so both options must be printed.
        for (const char *option : {"--listen",
                                   "--admin-listen",
                                   "--tls-cert",
                                   "--trusted-proxy",
                                   "--joiners-per-room",
                                   "--connections-per-minute",
                                   "--rooms-per-minute",
                                   "--host-away-seconds",
                                   "--max-connections",
                                   "--connections-per-address",
                                   "--max-rooms",
                                   "--rooms-per-address",
                                   "--wrong-codes-per-address",
                                   "--wrong-codes-per-64",
                                   "--wrong-codes-per-48",
                                   "--wrong-code-spacing-seconds",
                                   "--max-backlog-bytes",
                                   "--head-timeout-seconds",
                                   "--redis",
                                   "--cluster-heartbeat-seconds",
                                   "--drain-seconds"})
            QVERIFY2(text.contains(option), option);
    }
};

WORDLARK_TEST(RelayProgramTest)
#include "tst_relay_program.moc"
