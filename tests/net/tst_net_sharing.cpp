// The solver page's side of sharing, without a screen: hosting, switching
// modes, the keep-alive text, and what the player is told when a game ends.
#include "net/client_session.h"
#include "net/solver_sharing.h"
#include "session_fixtures.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace wordlark;
using namespace wordlark::test;
using namespace std::chrono_literals;

namespace {

// One solver page's sharing, hosting on loopback and online through a fake relay.
struct Sharer {
    // The initialisers run in the order the members are declared, so game can parse puzBytes and
    // use clock only because both stand above it in the struct. Moving either below game would
    // hand it a member that is not built yet.
    explicit Sharer(const QString &name = QStringLiteral("Ann"), QByteArray bytes = catGridBytes())
        : puzBytes(std::move(bytes)), game(PuzFile::parse(puzBytes), clock) {
        settings.playerName = name;
        settings.playerColor = 1;
        SolverSharing::Options options;
        // Looks at unreadable when it is called, not when it is set up, so a test can build a
        // working Sharer first and make the puzzle unreadable afterwards.
        options.readPuz = [this] {
            if (unreadable)
                throw UserError(QStringLiteral("gone"));
            return puzBytes;
        };
        options.host.clock = &clock;
        options.host.connectWire = relay.connector();
        options.host.waitLimit = 300ms;
        options.host.relayCloseDelay = 10ms;
        options.host.listenAddress = QHostAddress::LocalHost;
        options.host.announcer.targets = QList<QHostAddress>{QHostAddress::LocalHost};
        options.host.announcer.port = 9;
        // Stands in for the dialog: it records the question and replies with answer at once. A
        // test that wants a refusal must set answer before it calls setMode().
        options.confirm = [this](const Question &question) {
            asked.append(question);
            return answer;
        };
        // Works on this settings object rather than a copy: the tests read hostMode back from it
        // after a switch, and change its name and colour before applySettings().
        sharing = std::make_unique<SolverSharing>(settings, game, std::move(options));
        // Connected after construction, so notices holds what is emitted from here on. The sharing
        // object is also the context, which ends the connection when it is destroyed.
        QObject::connect(sharing.get(), &SolverSharing::notice, sharing.get(),
                         [this](const QString &text) { notices.append(text); });
    }
    // The options given to sharing point back at clock, relay and this struct, so it has to go
    // before them. The reset keeps that true even if the members are put in another order.
    ~Sharer() { sharing.reset(); }

    // Waits for the task to finish, so callers can check mode, session and questions on the next
    // line.
    void setMode(const QString &mode) { runTask(sharing->setMode(mode), 5000); }

    FakeClock clock;
    FakeRelay relay;
    Settings settings;
    QByteArray puzBytes;
    Game game;
    bool unreadable = false;
    bool answer = true;
    QList<Question> asked;
    QStringList notices;
    std::unique_ptr<SolverSharing> sharing;
};

// A player joined to a Local Wi-Fi host over loopback, with its own game.
struct LanJoiner {
    // Null when the join failed. Callers must check it before they use the joiner.
    std::unique_ptr<ClientSession> session;
    // Held by pointer so that the address given to attach() stays the same when the joiner itself
    // is moved, as it is into the vector in switchingModes.
    std::unique_ptr<Game> game;
};

LanJoiner joinLan(const HostSession &host, const QString &name, const QString &code = {}) {
    LanTimings timings;
    timings.connect = 3s;
    timings.answer = 3s;
    LanJoiner joiner;
    try {
        joiner.session =
            runTask(ClientSession::join(QStringLiteral("127.0.0.1"), host.port(), name, 3, code, timings));
    } catch (const Error &error) {
        qWarning("join failed: %s", qPrintable(error.message()));
        // QVERIFY cannot be used in a function that returns a value, so a failed join is logged
        // and handed back as a joiner with neither session nor game.
        return joiner;
    }
    // Built from the bytes the session received, not from the fixture's own, so the joiner plays
    // the puzzle that the host sent.
    joiner.game = std::make_unique<Game>(PuzFile::parse(joiner.session->puzBytes()));
    joiner.session->attach(joiner.game.get());
    return joiner;
}

} // namespace

class SharingTest : public QObject {
    Q_OBJECT

private:
    // Keeps the settings file of these tests in a folder of their own. A Sharer starts from a
    // default Settings and does not load that file, so one row's saved mode does not leak into the
    // next.
    TempFolder m_folder;

private slots:
    void initTestCase() {
        qputenv("WORDLARK_SETTINGS", m_folder.filePath(QStringLiteral("settings.json")).toUtf8());
    }

    void switchingModes_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("others");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("question"); // title, message, confirm label; empty: none
        QTest::addColumn<QString>("mode");

        QTest::newRow("alone, local to global")
            << "local" << 0 << "global" << true << QStringList() << "global";
        QTest::newRow("two others, local to global")
            << "local" << 2 << "global" << true
            << QStringList{"Switch to Global?", "2 other players will be disconnected.", "Switch"}
            << "global";
        QTest::newRow("one other, to offline")
            << "local" << 1 << "offline" << true
            << QStringList{"Stop hosting?", "1 other player will be disconnected.", "Stop hosting"}
            << "offline";
        // The declined row: the question is asked, but the mode, the saved setting and the joined
        // player all stay as they were.
        QTest::newRow("one other, declined")
            << "local" << 1 << "global" << false
            << QStringList{"Switch to Global?", "1 other player will be disconnected.", "Switch"} << "local";
        QTest::newRow("offline to local") << "offline" << 0 << "local" << true << QStringList() << "local";
        QTest::newRow("global to local, alone")
            << "global" << 0 << "local" << true << QStringList() << "local";
        QTest::newRow("global to offline, alone")
            << "global" << 0 << "offline" << true << QStringList() << "offline";
    }
    void switchingModes() {
        QFETCH(QString, from);
        QFETCH(int, others);
        QFETCH(QString, to);
        QFETCH(bool, answer);
        QFETCH(QStringList, question);
        QFETCH(QString, mode);

        Sharer ann;
        ann.setMode(from);
        QCOMPARE(ann.sharing->mode(), from);
        std::vector<LanJoiner> joiners;
        for (int i = 0; i < others; ++i) {
            // This test leaves requireCode at its default, so the joiner passes the host's code.
            // The tests that set it to false join without one.
            joiners.push_back(
                joinLan(*ann.sharing->host(), QStringLiteral("Bo%1").arg(i), ann.sharing->host()->code()));
            QVERIFY2(joiners.back().session, "a joiner could not join");
        }
        // The host counts as a player, so two others make 3, while the question speaks of 2.
        // Offline there is no session and the count is taken as 1. Waiting here settles the number
        // before the switch asks about it.
        QTRY_COMPARE(int(ann.sharing->session() ? ann.sharing->session()->players().size() : 1), others + 1);
        ann.game.selectCell(0);
        ann.game.type(QStringLiteral("C"));
        ann.answer = answer;

        ann.setMode(to);
        if (question.isEmpty()) {
            QVERIFY(ann.asked.isEmpty());
        } else {
            QCOMPARE(ann.asked.size(), 1);
            QCOMPARE(ann.asked.first().title, question.at(0));
            QCOMPARE(ann.asked.first().message, question.at(1));
            QCOMPARE(ann.asked.first().confirmLabel, question.at(2));
        }
        QCOMPARE(ann.sharing->mode(), mode);
        // A refused switch must leave both the live settings and the saved file on the old mode.
        // Rows without a question have answer set to true, so they expect the new one.
        QCOMPARE(ann.settings.hostMode, answer ? to : from);
        QCOMPARE(Settings::load().hostMode, answer ? to : from);
        QCOMPARE(ann.sharing->session() != nullptr, mode != QStringLiteral("offline"));
        // The solve itself is never touched by a mode switch.
        QCOMPARE(ann.game.fill().first(), QStringLiteral("C"));
        // Joined players see the game end exactly when the switch was confirmed. The news travels
        // over the network, hence the wait.
        for (const LanJoiner &joiner : joiners)
            QTRY_COMPARE(joiner.session->endedReason().has_value(), answer);
        QVERIFY(ann.notices.isEmpty());
    }

    void theSameModeAgainChangesNothing() {
        Sharer ann;
        ann.setMode(QStringLiteral("local"));
        const HostSession *host = ann.sharing->host();
        QVERIFY(host);
        // Created after the first switch, so it counts just the signals of the repeated one.
        QSignalSpy changed(ann.sharing.get(), &SolverSharing::changed);
        ann.setMode(QStringLiteral("local"));
        QCOMPARE(ann.sharing->host(), host);
        QCOMPARE(changed.count(), 0);
    }

    void unreadablePuzzleStaysSolo() {
        Sharer ann;
        ann.unreadable = true;
        ann.setMode(QStringLiteral("local"));
        QVERIFY(!ann.sharing->session());
        // The player sees this fixed sentence, not the text "gone" that readPuz threw.
        QCOMPARE(ann.notices, QStringList{"Could not read this puzzle's file to share it."});
    }

    void keepAliveNotice_data() {
        QTest::addColumn<bool>("global");
        QTest::addColumn<bool>("lan");
        QTest::addColumn<int>("players");
        QTest::addColumn<int>("screens");
        QTest::addColumn<bool>("streamer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");

        QTest::newRow("alone online") << true << false << 0 << 0 << false << "Hosting \u201CTiny\u201D"
                                      << "Waiting for players \u00B7 code K7PM2X";
        QTest::newRow("streamer") << true << false << 0 << 0 << true << "Hosting \u201CTiny\u201D"
                                  << "Waiting for players";
        QTest::newRow("one player") << true << false << 1 << 0 << false << "Hosting \u201CTiny\u201D"
                                    << "1 player with you \u00B7 code K7PM2X";
        QTest::newRow("two players and a TV")
            << true << false << 2 << 1 << false << "Hosting \u201CTiny\u201D"
            << "2 players with you \u00B7 on a TV \u00B7 code K7PM2X";
        // Streamer mode leaves out the code but still shows the number of TVs.
        QTest::newRow("two TVs") << true << false << 0 << 2 << true << "Hosting \u201CTiny\u201D"
                                 << "Waiting for players \u00B7 on 2 TVs";
        QTest::newRow("TV only") << false << false << 0 << 1 << false << "Hosting \u201CTiny\u201D"
                                 << "Showing \u201CTiny\u201D on a TV.";
    }
    void keepAliveNotice() {
        QFETCH(bool, global);
        QFETCH(bool, lan);
        QFETCH(int, players);
        QFETCH(int, screens);
        QFETCH(bool, streamer);
        QFETCH(QString, title);
        QFETCH(QString, text);

        HostedGame hosted({.global = global, .lan = lan});
        runTask(hosted.host->start());
        // The row that is not global gets its code from castCode() instead, which is a task and
        // has to be run to its end.
        const QString code = global ? hosted.host->code() : runTask(hosted.host->castCode());
        std::vector<std::unique_ptr<FakeRelayPipe>> pipes;
        for (int i = 0; i < players; ++i)
            pipes.push_back(hosted.arrive(hello(QStringLiteral("Bo%1").arg(i), toStd(code)),
                                          QStringLiteral("p%1").arg(i)));
        for (int i = 0; i < screens; ++i)
            pipes.push_back(hosted.arrive(screenHello(toStd(code)), QStringLiteral("s%1").arg(i)));
        // Arrivals are handled in the background, so both counts are awaited. Screens count as
        // spectators and not as players: two players and a TV give 3 players, host included, and 1
        // spectator.
        QTRY_COMPARE(int(hosted.host->players().size()), players + 1);
        QTRY_COMPARE(hosted.host->spectatorCount(), screens);

        // The namespace is spelled out because the test method of the same name would hide the
        // function.
        const KeepAliveNotice notice =
            wordlark::keepAliveNotice(*hosted.host, QStringLiteral("Tiny"), streamer);
        QCOMPARE(notice.title, title);
        QCOMPARE(notice.text, text);
        QCOMPARE(wordlark::keepAliveNotice(*hosted.host, QString(), streamer).title,
                 QStringLiteral("Hosting this puzzle"));
    }

    void hostsKeepAliveFollowsTheGame() {
        Sharer ann;
        QSignalSpy told(ann.sharing.get(), &SolverSharing::keepAliveChanged);
        ann.setMode(QStringLiteral("global"));
        QCOMPARE(ann.sharing->keepAlive().value_or(KeepAliveNotice{}).text,
                 QStringLiteral("Waiting for players \u00B7 code K7PM2X"));
        ann.setMode(QStringLiteral("offline"));
        QVERIFY(!ann.sharing->keepAlive());
        // One signal for the start of hosting and one for its end.
        QCOMPARE(told.count(), 2);
    }

    void joinerFallsBackWhenTheGameEnds_data() {
        QTest::addColumn<bool>("streamer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("names shown") << false << "Ann ended the game. You can keep solving on your own.";
        QTest::newRow("streamer mode") << true << "A ended the game. You can keep solving on your own.";
    }
    void joinerFallsBackWhenTheGameEnds() {
        QFETCH(bool, streamer);
        QFETCH(QString, notice);

        Sharer ann;
        ann.settings.requireCode = false;
        ann.setMode(QStringLiteral("local"));
        LanJoiner joined = joinLan(*ann.sharing->host(), QStringLiteral("Bo"));
        QVERIFY(joined.session);
        Sharer bo(QStringLiteral("Bo"));
        bo.settings.streamerMode = streamer;
        // The session moves out of joined, so it must be checked for null before this line. From
        // here on it works with bo.game, as the letter that reaches Ann below shows.
        bo.sharing->adopt(std::move(joined.session));
        QVERIFY(bo.sharing->client());
        QCOMPARE(bo.sharing->mode(), QString());
        QCOMPARE(bo.sharing->status().hostName, streamer ? QStringLiteral("A") : QStringLiteral("Ann"));
        bo.game.selectCell(1);
        bo.game.type(QStringLiteral("A"));
        QTRY_COMPARE(ann.game.fill().at(1), QStringLiteral("A"));

        // Bo is connected, so this switch asks first. Ann's answer is true by default and the game
        // ends.
        ann.setMode(QStringLiteral("offline"));
        QTRY_VERIFY(!bo.sharing->session());
        QCOMPARE(bo.notices, QStringList{notice});
        QCOMPARE(bo.game.fill().at(1), QStringLiteral("A"));
        QVERIFY(!bo.sharing->status().isClient());
    }

    void leavingSaysSo() {
        Sharer ann;
        ann.settings.requireCode = false;
        ann.setMode(QStringLiteral("local"));
        LanJoiner joined = joinLan(*ann.sharing->host(), QStringLiteral("Bo"));
        QVERIFY(joined.session);
        Sharer bo(QStringLiteral("Bo"));
        bo.sharing->adopt(std::move(joined.session));
        // Waits until the host has counted Bo. Without this, the later count of 1 could be met
        // before he had arrived at all.
        QTRY_COMPARE(ann.sharing->host()->players().size(), 2);
        bo.sharing->leave();
        QCOMPARE(bo.notices, QStringList{"You left the game. Keep solving on your own."});
        QVERIFY(!bo.sharing->session());
        QTRY_COMPARE(ann.sharing->host()->players().size(), 1);
        QVERIFY(ann.notices.isEmpty());
    }

    void settingsReachTheOthers() {
        Sharer ann;
        ann.settings.requireCode = false;
        ann.setMode(QStringLiteral("local"));
        LanJoiner bo = joinLan(*ann.sharing->host(), QStringLiteral("Bo"));
        QVERIFY(bo.session);
        ann.settings.playerName = QStringLiteral("Annie");
        ann.settings.playerColor = 5;
        ann.settings.assistsEnabled = true;
        ann.settings.autocheck = true;
        ann.sharing->applySettings();
        QTRY_COMPARE(bo.session->hostName(), QStringLiteral("Annie"));
        QTRY_VERIFY(bo.session->assists() && bo.session->autocheck());
        // The host is first in the list of players. Her colour is compared without waiting because
        // the name and the assists have arrived by now.
        QCOMPARE(bo.session->players().first().color, 5);
    }
};

// A class with Q_OBJECT that is defined in a .cpp file needs its moc output included below the
// definition.
WORDLARK_TEST(SharingTest)
#include "tst_net_sharing.moc"
