// wordlark-tool host: a puzzle hosted online through our own relay, and on
// the local network (kept to loopback).
#include "base/errors.h"
#include "base/json.h"
#include "net/client_session.h"
#include "testsupport/puz_builder.h"
#include "testsupport/relay_peer.h"
#include "testsupport/relay_process.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

#include <qcoro/qcorotask.h>

#include <csignal>

using namespace wordlark;
using namespace wordlark::test;
using wordlark::LanTimings;

namespace {

// The grid is CAT above a black square and OX, six cells in all. Clues go in number order, across
// before down: 1 across is CAT, 2 down is AO, 3 down is TX and 4 across is OX.
QString puzzleFile(TempFolder &folder) {
    PuzBuilder b;
    b.width = 3;
    b.height = 2;
    b.solution = "CAT.OX";
    b.title = "Pets";
    b.clues = {"Feline", "Two down", "Three down", "Yoke animal"};
    return folder.write("pets.puz", b.build());
}

// Joins a LAN game; the session, or the error's text.
std::pair<std::unique_ptr<ClientSession>, QString> joinLan(quint16 port, const QString &code) {
    // Short limits, so that a host that does not answer holds the test up for seconds only.
    LanTimings timings;
    timings.connect = std::chrono::seconds(3);
    timings.answer = std::chrono::seconds(3);
    std::unique_ptr<ClientSession> session;
    QString error;
    // The lambda captures nothing: its parameters are copied into the coroutine frame and so last
    // across the co_await. The two pointers lead to locals of joinLan, which works because waitFor
    // runs the event loop and returns only when the task is done.
    QCoro::waitFor([](quint16 port, QString code, LanTimings timings, std::unique_ptr<ClientSession> *session,
                      QString *error) -> QCoro::Task<> {
        // An Error is turned into text here, leaving the session null, so callers can check a
        // refused join like any other result.
        try {
            *session = co_await ClientSession::join(QStringLiteral("127.0.0.1"), port, QStringLiteral("Bo"),
                                                    2, code, timings);
        } catch (const Error &e) {
            *error = e.message();
        }
    }(port, code, timings, &session, &error));
    return {std::move(session), error};
}

} // namespace

// Each test runs the real tool as a child process and talks to it from outside, over its output,
// its exit code and the network.
class ToolHostTest : public QObject {
    Q_OBJECT

private slots:
    void hostsThroughTheRelay() {
        // The relay has to be up before the tool starts, since its address is handed over in the
        // child's environment.
        RelayProcess relay(QStringLiteral(RELAY_PATH));
        QVERIFY(!relay.url().isEmpty());
        TempFolder folder;
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("WORDLARK_RELAY", relay.url());
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(WORDLARK_TOOL_PATH),
                   {"host", puzzleFile(folder), "--global", "--name", "Ann"});
        QVERIFY(tool.waitForReadyRead(10000));
        // The first line of output is the bare code, with nothing before or after it.
        const QString code = QString::fromUtf8(tool.readLine()).trimmed();
        QCOMPARE(code.size(), 6);

        // The path carries the code in lower case while the hello repeats it as printed, so
        // letters in the path have to match in either case.
        RelayPeer joiner(relay.url() + QStringLiteral("/join/") + code.toLower());
        QVERIFY(joiner.waitConnected());
        joiner.send(Json{{"t", "hello"}, {"v", 3}, {"name", "Bo"}, {"color", 2}, {"code", toStd(code)}});
        const Json welcome = joiner.next(5000);
        QCOMPARE(welcome.value("t", ""), "welcome");
        // The host counts as a player and comes first, so Ann is at index 0 and the joiner makes
        // two.
        QCOMPARE(welcome["players"].size(), 2u);
        QCOMPARE(welcome["players"][0].value("name", ""), "Ann");
        // One fill entry per cell, the black square included: 3 x 2 = 6.
        QCOMPARE(welcome["fill"].size(), 6u);

        ::kill(pid_t(tool.processId()), SIGTERM);
        Json end = joiner.next(5000);
        // Presence and player updates may still be queued ahead of the end message; any other kind
        // stops the loop and fails the comparison below.
        while (end.value("t", "") == "presence" || end.value("t", "") == "players")
            end = joiner.next(5000);
        // The whole text is compared, so an extra field or another key order fails too.
        QCOMPARE(end.dump(), R"({"t":"end","reason":"Ann ended the game."})");
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitCode(), 0);
    }

    void hostsOnTheLocalNetwork() {
        QUdpSocket announcements;
        // Port 0 lets the system pick a free port. The socket must be bound before the tool
        // starts, because the chosen number goes into its arguments.
        QVERIFY(announcements.bind(QHostAddress::LocalHost, 0));
        TempFolder folder;
        QProcess tool;
        tool.start(QStringLiteral(WORDLARK_TOOL_PATH),
                   {"host", puzzleFile(folder), "--name", "Ann", "--code", "--listen", "127.0.0.1",
                    "--announce-to", "127.0.0.1", "--announce-port",
                    QString::number(announcements.localPort())});
        QStringList lines;
        // The macro evaluates the lambda again and again. Each round takes only complete lines and
        // adds them to the same list, so output that arrives in pieces still adds up to three
        // lines.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     while (tool.canReadLine())
                                         lines.append(QString::fromUtf8(tool.readLine()).trimmed());
                                     return lines.size() >= 3;
                                 }()),
                                 10000);
        QVERIFY2(lines[0].startsWith(u"Port: "), qPrintable(lines.join(u'|')));
        // The prefix "Port: " is six characters long. Text that is not a number becomes 0, which
        // the next check rejects.
        const quint16 port = quint16(lines[0].mid(6).toUInt());
        QVERIFY(port > 0);
        QVERIFY2(lines[1].startsWith(u"Code: ") && lines[1].endsWith(u" (required)"), qPrintable(lines[1]));
        // From "Code: 1234 (required)" this takes the four characters after the prefix, "1234".
        const QString code = lines[1].mid(6, 4);
        QVERIFY(lines[2].startsWith(u"Addresses: "));

        // It announces itself to the given target only.
        QTRY_VERIFY_WITH_TIMEOUT(announcements.hasPendingDatagrams(), 3000);
        const Json announced = Json::parse(announcements.receiveDatagram().data().toStdString());
        QCOMPARE(announced.value("port", 0), int(port));

        // The wrong guess is 1000 unless that happens to be the real code, then 1001. It is tried
        // before the right one, which also shows that a refused guest does not end the game for
        // the next.
        const auto [wrong, wrongError] =
            joinLan(port, code == u"1000" ? QStringLiteral("1001") : QStringLiteral("1000"));
        QVERIFY(!wrong);
        QCOMPARE(wrongError, QStringLiteral("That code is not right. Check the code on the host's screen."));
        auto [bo, error] = joinLan(port, code);
        QVERIFY2(bo, qPrintable(error));
        QCOMPARE(bo->hostName(), QStringLiteral("Ann"));
        QCOMPARE(bo->players().size(), 2);

        ::kill(pid_t(tool.processId()), SIGTERM);
        // No reason is set until the host's goodbye arrives. The empty string stands in until
        // then, and the retries keep the event loop running so that the session can receive it.
        QTRY_COMPARE_WITH_TIMEOUT(bo->endedReason().value_or(QString()),
                                  QStringLiteral("Ann ended the game."), 5000);
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitCode(), 0);
    }

    // Status 2 goes with arguments the tool rejects, 1 with a failure in carrying them out. Port
    // 70000 is beyond the largest possible port, 65535. TAKEN is replaced in the test, as the
    // number is not known when the rows are built.
    void failures_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no relay") << QStringList{"--global"} << 1
                                  << "Could not reach the WORDLARK server. Check your internet connection.";
        QTest::newRow("bad port") << QStringList{"--port", "70000"} << 2 << "Usage: wordlark-tool host FILE";
        QTest::newRow("bad target") << QStringList{"--announce-to", "somewhere"} << 2
                                    << "Usage: wordlark-tool host FILE";
        QTest::newRow("port taken") << QStringList{"--listen",  "127.0.0.1", "--announce-to",
                                                   "127.0.0.1", "--port",    "TAKEN"}
                                    << 1 << "Could not start hosting: ";
        QTest::newRow("missing file")
            << QStringList{"--global", "/nonexistent.puz"} << 1 << "/nonexistent.puz: ";
    }
    void failures() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Listening and closing again yields a port number where nothing answers, so the "no
        // relay" row fails on this machine without touching a real server.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        TempFolder folder;
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("WORDLARK_RELAY", QStringLiteral("ws://127.0.0.1:%1").arg(closedPort));
        tool.setProcessEnvironment(environment);
        QStringList all{"host"};
        // The "missing file" row brings its own path; the others get a good puzzle, so that only
        // the tested argument can be at fault.
        if (!arguments.contains("/nonexistent.puz"))
            all.append(puzzleFile(folder));
        // This server stays open until the test returns, so its port is occupied for as long as
        // the tool runs.
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        arguments.replaceInStrings(QStringLiteral("TAKEN"), QString::number(taken.serverPort()));
        tool.start(QStringLiteral(WORDLARK_TOOL_PATH), all + arguments);
        QVERIFY(tool.waitForFinished(15000));
        QCOMPARE(tool.exitCode(), status);
        const QString errors = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(errors.contains(message), qPrintable(errors));
    }
};

WORDLARK_TEST(ToolHostTest)
#include "tst_tool_host.moc"
