// wordlark-tool host: a puzzle hosted online through our own relay.
#include "base/json.h"
#include "testsupport/puz_builder.h"
#include "testsupport/relay_peer.h"
#include "testsupport/relay_process.h"
#include "testsupport/temp_folder.h"

#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include <csignal>

using namespace wordlark;
using namespace wordlark::test;

namespace {

QString puzzleFile(TempFolder &folder) {
    PuzBuilder b;
    b.width = 3;
    b.height = 2;
    b.solution = "CAT.OX";
    b.title = "Pets";
    b.clues = {"Feline", "Two down", "Three down", "Yoke animal"};
    return folder.write("pets.puz", b.build());
}

} // namespace

class ToolHostTest : public QObject {
    Q_OBJECT

private slots:
    void hostsThroughTheRelay() {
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
        const QString code = QString::fromUtf8(tool.readLine()).trimmed();
        QCOMPARE(code.size(), 6);

        RelayPeer joiner(relay.url() + QStringLiteral("/join/") + code.toLower());
        QVERIFY(joiner.waitConnected());
        joiner.send(Json{{"t", "hello"}, {"v", 3}, {"name", "Bo"}, {"color", 2}, {"code", toStd(code)}});
        const Json welcome = joiner.next(5000);
        QCOMPARE(welcome.value("t", ""), "welcome");
        QCOMPARE(welcome["players"].size(), 2u);
        QCOMPARE(welcome["players"][0].value("name", ""), "Ann");
        QCOMPARE(welcome["fill"].size(), 6u);

        ::kill(pid_t(tool.processId()), SIGTERM);
        Json end = joiner.next(5000);
        while (end.value("t", "") == "presence" || end.value("t", "") == "players")
            end = joiner.next(5000);
        QCOMPARE(end.dump(), R"({"t":"end","reason":"Ann ended the game."})");
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitCode(), 0);
    }

    void failures_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no relay") << QStringList{"--global"} << 1
                                  << "Could not reach the WORDLARK server. Check your internet connection.";
        QTest::newRow("not global") << QStringList{} << 2 << "Usage: wordlark-tool host FILE --global";
        QTest::newRow("missing file")
            << QStringList{"--global", "/nonexistent.puz"} << 1 << "/nonexistent.puz: ";
    }
    void failures() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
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
        if (!arguments.contains("/nonexistent.puz"))
            all.append(puzzleFile(folder));
        tool.start(QStringLiteral(WORDLARK_TOOL_PATH), all + arguments);
        QVERIFY(tool.waitForFinished(15000));
        QCOMPARE(tool.exitCode(), status);
        const QString errors = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(errors.contains(message), qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(ToolHostTest)
#include "tst_tool_host.moc"
