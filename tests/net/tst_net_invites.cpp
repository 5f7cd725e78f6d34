/*
 * Checks how an invitation is worded, recognised in text and carried into the program. A link can
 * come in as a launch argument, as an opened URL or as a message on a local socket from a second
 * copy; in each case the join code found in it ends up in pendingJoin(), which the whole process
 * shares. That value is therefore emptied before every test, and each test gets its own folder and
 * socket name. Where two copies have to meet, at least one is a Peer, a child process whose
 * printed lines tell the test how far it has come.
 */
#include "base/service_addresses.h"
#include "net/invitations.h"
#include "net/invite_listener.h"
#include "net/pending_join.h"
#include "net/share_link.h"
#include "net/url_scheme.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QClipboard>
#include <QFileOpenEvent>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace wordlark;

namespace {

// The longest wait for another process, in milliseconds. Waits end as soon as their condition
// holds, so only a failing test takes this long.
constexpr int kWaitMs = 10000;

// One run of the invitation start-up in a process of its own.
class Peer {
public:
    // The server name goes first, ahead of the launch arguments. start() does not wait for the
    // peer to be ready, so tests read its first line before they rely on it.
    Peer(const QString &serverName, const QStringList &launchArguments) {
        m_process.start(QStringLiteral(INVITE_PEER_PATH), QStringList{serverName} + launchArguments);
    }
    ~Peer() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // The end of its input lets a peer leave by itself; one that is still there after kWaitMs
        // is killed. The last wait makes sure that the child is gone before its QProcess is
        // destroyed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kWaitMs))
            m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }

    // The next line the peer prints; empty when none came in time. Keeps the
    // event loop running, so this process can answer the peer meanwhile.
    QString nextLine() {
        QElapsedTimer timer;
        timer.start();
        // A peer that has exited may have left lines unread, so bytes still available keep the
        // loop going. Once it has exited and nothing is left, the loop stops without using up the
        // time.
        while (!m_process.canReadLine() && timer.elapsed() < kWaitMs &&
               (m_process.state() != QProcess::NotRunning || m_process.bytesAvailable() > 0))
            QTest::qWait(5);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    // Waits in small steps with the event loop running, not with waitForFinished, so that a
    // listener in this process can still answer the peer.
    bool finishedWithSuccess() {
        QElapsedTimer timer;
        timer.start();
        while (m_process.state() != QProcess::NotRunning && timer.elapsed() < kWaitMs)
            QTest::qWait(5);
        // The exit code means something only after a normal exit, so both are checked.
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

    // Ends the peer the way a crash would, leaving its socket behind.
    void crash() {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }

private:
    QProcess m_process;
};

QStringList words(std::initializer_list<const char *> list) {
    QStringList out;
    for (const char *item : list)
        out.append(QString::fromUtf8(item));
    return out;
}

// Notes every route before judging it, and reports as taken only those with a join code. The list
// is held by bare pointer, so it must outlive the listener.
std::unique_ptr<InviteListener> listenerTaking(const QString &serverName, QStringList *routes) {
    return std::make_unique<InviteListener>(serverName, [routes](const QString &route) {
        routes->append(route);
        return joinCodeIn(route).has_value();
    });
}

} // namespace

class TestInvites : public QObject {
    Q_OBJECT
private slots:
    void init();
    void inviteLinkUsesTheSiteAddress();
    void inviteText_data();
    void inviteText();
    void joinCodeIn_data();
    void joinCodeIn();
    void pendingJoinNotifiesChanges();
    void shareLinkFillsTheClipboard();
    void serverNameFollowsTheSettingsFile();
    void urlSchemeOpensThisProgram();
    void launchLinkBecomesPendingJoin_data();
    void launchLinkBecomesPendingJoin();
    void openedUrlBecomesPendingJoin();
    void secondLaunchReachesRunningCopy_data();
    void secondLaunchReachesRunningCopy();
    void secondLaunchWithoutCodeRunsOnItsOwn();
    void runningCopyLeavesRoutesWithoutCode();
    void oversizedMessageIsDropped();
    void socketOfCrashedCopyIsTakenOver();

private:
    // A path in the test's own folder, not inviteServerName(), keeps tests apart from one another
    // and from a copy of the program running on the same machine.
    QString serverName() const { return m_folder->filePath(QStringLiteral("invites")); }
    std::unique_ptr<test::TempFolder> m_folder;
};

// Qt Test calls this before every test and every data row. Without the reset, a code left by one
// row would show up in the next row that expects none.
void TestInvites::init() {
    pendingJoin().setValue(std::nullopt);
    m_folder = std::make_unique<test::TempFolder>();
}

void TestInvites::inviteLinkUsesTheSiteAddress() {
    QCOMPARE(inviteLink(QStringLiteral("ABC234")), services::siteUrl() + QStringLiteral("/join/ABC234"));
}

void TestInvites::inviteText_data() {
    QTest::addColumn<bool>("global");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("codeRequired");
    QTest::addColumn<QString>("expected");

    // The site address comes from services::siteUrl(), as in the code under test, so the row holds
    // whatever that address is. The code appears twice, in the link and for typing in.
    QTest::newRow("global") << true << "K7PM2X" << true
                            << QStringLiteral("Join my WORDLARK game! ") + services::siteUrl() +
                                   QStringLiteral(
                                       "/join/K7PM2X (or open WORDLARK, choose Join game, and enter "
                                       "the code K7PM2X).");
    QTest::newRow("local with code") << false << "4821" << true
                                     << "Join my WORDLARK game on our Wi-Fi! Open the WORDLARK app, choose "
                                        "Join game, pick my game, and enter "
                                        "the code 4821.";
    // A code is passed but not required, so the text must not mention it.
    QTest::newRow("local without code")
        << false << "4821" << false
        << "Join my WORDLARK game on our Wi-Fi! Open the WORDLARK app, choose Join game, pick my game.";
}

void TestInvites::inviteText() {
    QFETCH(bool, global);
    QFETCH(QString, code);
    QFETCH(bool, codeRequired);
    QFETCH(QString, expected);
    // The namespace has to be written out: inside this class the plain name finds the test slot,
    // which hides the function. The same goes for joinCodeIn below.
    QCOMPARE(wordlark::inviteText(global, code, codeRequired), expected);
}

// The rows describe a code as exactly six characters after "join" and a slash or an equals sign,
// in either case, without O, I, L, 0 or 1. It is returned in capitals, so b7yy9z gives B7YY9Z.
void TestInvites::joinCodeIn_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code"); // empty: none

    QTest::newRow("link, lower case") << "https://wordlark.example/join/b7yy9z"
                                      << "B7YY9Z";
    QTest::newRow("query form") << "https://wordlark.example/?join=B7YY9Z"
                                << "B7YY9Z";
    QTest::newRow("custom scheme") << "wordlark://join/k7pm2x"
                                   << "K7PM2X";
    QTest::newRow("key in capitals") << "HTTPS://WORDLARK.EXAMPLE/JOIN/K7PM2X"
                                     << "K7PM2X";
    QTest::newRow("followed by a path") << "https://wordlark.example/join/K7PM2X/"
                                        << "K7PM2X";
    QTest::newRow("followed by a query") << "https://wordlark.example/join/K7PM2X?from=chat"
                                         << "K7PM2X";
    QTest::newRow("inside a message") << "come play: wordlark.example/join/K7PM2X !"
                                      << "K7PM2X";
    // Must give nothing, not the first six characters: K7PM2XY cut short would name a different
    // game, K7PM2X.
    QTest::newRow("seven characters") << "https://wordlark.example/join/K7PM2XY"
                                      << "";
    QTest::newRow("five characters") << "https://wordlark.example/join/K7PM2"
                                     << "";
    QTest::newRow("letter O") << "https://wordlark.example/join/B7YYOZ"
                              << "";
    QTest::newRow("letter I") << "https://wordlark.example/join/B7YYIZ"
                              << "";
    QTest::newRow("letter L") << "https://wordlark.example/join/b7yylz"
                              << "";
    QTest::newRow("digits 0 and 1") << "https://wordlark.example/join/b1yy0z"
                                    << "";
    QTest::newRow("other separator") << "https://wordlark.example/join-K7PM2X"
                                     << "";
    // K7PM2X is a well-formed code, but without "join" before it, it is not read as one.
    QTest::newRow("no join") << "https://wordlark.example/K7PM2X"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestInvites::joinCodeIn() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    const std::optional<QString> found = wordlark::joinCodeIn(text);
    // A null and an empty QString compare equal, so finding nothing matches the rows whose code is
    // empty.
    QCOMPARE(found.value_or(QString()), code);
}

void TestInvites::pendingJoinNotifiesChanges() {
    QSignalSpy changes(&pendingJoin(), &PendingJoin::changed);
    pendingJoin().setValue(QStringLiteral("K7PM2X"));
    pendingJoin().setValue(QStringLiteral("K7PM2X"));
    // The second call sets the value already there and sends no signal. The new code and the
    // clearing below add one each, which makes 3.
    QCOMPARE(changes.size(), 1);
    pendingJoin().setValue(QStringLiteral("B7YY9Z"));
    pendingJoin().setValue(std::nullopt);
    QCOMPARE(changes.size(), 3);
    QVERIFY(!pendingJoin().value().has_value());
}

void TestInvites::shareLinkFillsTheClipboard() {
    const QString text = wordlark::inviteText(true, QStringLiteral("K7PM2X"), true);
    QVERIFY(shareLink(text));
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

// Copies with different settings files get different names, so they do not pass invitations to
// each other; the same file gives the same name each time.
void TestInvites::serverNameFollowsTheSettingsFile() {
    const QByteArray saved = qgetenv("WORDLARK_SETTINGS");
    qputenv("WORDLARK_SETTINGS", m_folder->filePath(QStringLiteral("a/settings.json")).toUtf8());
    const QString first = inviteServerName();
    QCOMPARE(inviteServerName(), first);
    qputenv("WORDLARK_SETTINGS", m_folder->filePath(QStringLiteral("b/settings.json")).toUtf8());
    const QString second = inviteServerName();
    // qgetenv returns a null array for a variable that was not set, which differs from one set to
    // nothing, so the earlier state can be put back exactly.
    if (saved.isNull())
        qunsetenv("WORDLARK_SETTINGS");
    else
        qputenv("WORDLARK_SETTINGS", saved);
    QVERIFY(first != second);
    QVERIFY(QFileInfo(first).fileName().startsWith(QStringLiteral("wordlark-invites-")));
}

// An INI file takes the place of the registry, so the test runs on any platform and leaves the
// machine's own settings alone.
void TestInvites::urlSchemeOpensThisProgram() {
    const QString file = m_folder->filePath(QStringLiteral("classes.ini"));
    const QString program = QStringLiteral("C:\\Program Files\\WORDLARK\\wordlark.exe");
    {
        // This object goes out of scope at the closing brace, which writes its values to the file
        // before a second one reads them.
        QSettings classes(file, QSettings::IniFormat);
        // An earlier registration, which has to be replaced. The key beside it belongs to another
        // program and has to stay.
        classes.setValue(QStringLiteral("wordlark/shell/open/command/Default"), QStringLiteral("old.exe %1"));
        classes.setValue(QStringLiteral("other/Default"), QStringLiteral("kept"));
        registerUrlScheme(classes, program);
    }
    QSettings classes(file, QSettings::IniFormat);
    // On Windows, QSettings uses "Default" for the unnamed value of a registry key.
    QCOMPARE(classes.value(QStringLiteral("wordlark/Default")).toString(),
             QStringLiteral("URL:WORDLARK invitation"));
    // Windows recognises a URL scheme by the presence of this value, which is normally empty, so
    // only its existence is checked.
    QVERIFY(classes.contains(QStringLiteral("wordlark/URL Protocol")));
    // The path contains a space, so it needs the quotes to be read as one program name; those
    // around %1 keep the link a single argument.
    QCOMPARE(classes.value(QStringLiteral("wordlark/shell/open/command/Default")).toString(),
             QStringLiteral("\"C:\\Program Files\\WORDLARK\\wordlark.exe\" \"%1\""));
    QCOMPARE(classes.value(QStringLiteral("other/Default")).toString(), QStringLiteral("kept"));
}

void TestInvites::launchLinkBecomesPendingJoin_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("code");

    QTest::newRow("link") << words({"wordlark", "https://wordlark.example/join/k7pm2x"}) << "K7PM2X";
    QTest::newRow("after other arguments")
        << words({"wordlark", "--verbose", "wordlark://join/B7YY9Z"}) << "B7YY9Z";
    QTest::newRow("no link") << words({"wordlark"}) << "";
    QTest::newRow("link without code") << words({"wordlark", "https://wordlark.example/about"}) << "";
    // The first argument is the program's own path. This one looks like a join link, which shows
    // that reading starts at the argument after it.
    QTest::newRow("program name not read") << words({"/opt/join/K7PM2X"}) << "";
}

void TestInvites::launchLinkBecomesPendingJoin() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, code);
    // No other copy uses this name, so there is nobody to hand the link to: the code stays in this
    // process, which becomes the listener.
    const auto listener = listenForInvites(arguments, serverName());
    QVERIFY(listener->isListening());
    QCOMPARE(pendingJoin().value().value_or(QString()), code);
}

void TestInvites::openedUrlBecomesPendingJoin() {
    const auto listener = listenForInvites({QStringLiteral("wordlark")}, serverName());

    QFileOpenEvent invitation(QUrl(QStringLiteral("wordlark://join/k7pm2x")));
    // sendEvent delivers at once and returns whether the event was consumed, so no waiting is
    // needed. True means the link was taken as an invitation.
    QVERIFY(QCoreApplication::sendEvent(qApp, &invitation));
    QCOMPARE(pendingJoin().value(), QStringLiteral("K7PM2X"));

    // Files, and links without a code, are left to the application.
    QFileOpenEvent file(QUrl::fromLocalFile(m_folder->filePath(QStringLiteral("join/B7YY9Z"))));
    QVERIFY(!QCoreApplication::sendEvent(qApp, &file));
    QFileOpenEvent other(QUrl(QStringLiteral("wordlark://settings")));
    QVERIFY(!QCoreApplication::sendEvent(qApp, &other));
    QCOMPARE(pendingJoin().value(), QStringLiteral("K7PM2X"));
}

void TestInvites::secondLaunchReachesRunningCopy_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("code");
    QTest::newRow("web link") << "https://wordlark.example/join/k7pm2x"
                              << "K7PM2X";
    QTest::newRow("query link") << "https://wordlark.example/app?join=B7YY9Z"
                                << "B7YY9Z";
}

void TestInvites::secondLaunchReachesRunningCopy() {
    QFETCH(QString, link);
    QFETCH(QString, code);
    Peer running(serverName(), {});
    // Waiting for this line settles who is first. Without it the second peer could start before
    // the socket exists and find nobody to hand the link to.
    QCOMPARE(running.nextLine(), QStringLiteral("listening"));

    Peer second(serverName(), {link});
    QCOMPARE(second.nextLine(), QStringLiteral("handed-off"));
    QVERIFY(second.finishedWithSuccess());
    // The link was passed on in its original spelling; the code comes out in capitals on the
    // running copy's side.
    QCOMPARE(running.nextLine(), QStringLiteral("pending ") + code);
}

// Here the test process itself is the running copy, so its event loop has to turn while the peers
// are awaited, or a hand-off would get no answer.
void TestInvites::secondLaunchWithoutCodeRunsOnItsOwn() {
    const auto listener = listenForInvites({QStringLiteral("wordlark")}, serverName());
    QVERIFY(listener->isListening());
    QSignalSpy changes(&pendingJoin(), &PendingJoin::changed);

    Peer second(serverName(), {QStringLiteral("https://wordlark.example/about")});
    // Without a code there is nothing to hand off, and the name is already taken, so the peer
    // carries on without listening. It is still running when the third one starts and must not get
    // in its way.
    QCOMPARE(second.nextLine(), QStringLiteral("not-listening"));
    QCOMPARE(changes.size(), 0);

    Peer third(serverName(), {QStringLiteral("wordlark://join/K7PM2X")});
    QCOMPARE(third.nextLine(), QStringLiteral("handed-off"));
    QVERIFY(third.finishedWithSuccess());
    QCOMPARE(pendingJoin().value(), QStringLiteral("K7PM2X"));
}

void TestInvites::runningCopyLeavesRoutesWithoutCode() {
    Peer running(serverName(), {});
    QCOMPARE(running.nextLine(), QStringLiteral("listening"));
    // handOff returns whether the other copy took the route, so a running copy that finds no code
    // still gives false. The next call shows that it goes on listening after such a refusal.
    QVERIFY(
        !InviteListener::handOff(serverName(), QStringLiteral("https://wordlark.example/about"), kWaitMs));
    QVERIFY(InviteListener::handOff(serverName(), QStringLiteral("wordlark://join/B7YY9Z"), kWaitMs));
    QCOMPARE(running.nextLine(), QStringLiteral("pending B7YY9Z"));
}

void TestInvites::oversizedMessageIsDropped() {
    Peer running(serverName(), {});
    QCOMPARE(running.nextLine(), QStringLiteral("listening"));

    QLocalSocket socket;
    socket.connectToServer(serverName());
    QVERIFY(socket.waitForConnected(kWaitMs));
    // More than the listener accepts as one message. It must hang up, which the wait below sees as
    // the socket becoming unconnected.
    socket.write(QByteArray(20000, 'j'));
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, kWaitMs);

    // A proper hand-off afterwards shows that dropping one connection did not stop the listener.
    QVERIFY(InviteListener::handOff(serverName(), QStringLiteral("wordlark://join/B7YY9Z"), kWaitMs));
    QCOMPARE(running.nextLine(), QStringLiteral("pending B7YY9Z"));
}

// Where a local socket is a file, a killed process leaves that file behind, and binding to the
// same name would ordinarily fail. listen() has to succeed all the same.
void TestInvites::socketOfCrashedCopyIsTakenOver() {
    {
        Peer crashed(serverName(), {});
        QCOMPARE(crashed.nextLine(), QStringLiteral("listening"));
        crashed.crash();
    }
    // Declared before the listener, which writes to it, and therefore destroyed after it.
    QStringList routes;
    const auto listener = listenerTaking(serverName(), &routes);
    QVERIFY(listener->listen());

    Peer second(serverName(), {QStringLiteral("https://wordlark.example/join/K7PM2X")});
    QCOMPARE(second.nextLine(), QStringLiteral("handed-off"));
    // Shows that the name now leads to the new listener, and that the whole link is sent, not just
    // the code.
    QCOMPARE(routes, QStringList{QStringLiteral("https://wordlark.example/join/K7PM2X")});
}

WORDLARK_TEST(TestInvites)
#include "tst_net_invites.moc"
