// The join dialog, the players dialog and the code card, on screen.
#include "app/ui/segmented_choice.h"
#include "app/ui/wordlark_app.h"
#include "game/ui/toggle_switch.h"
#include "net/invitations.h"
#include "net/solver_sharing.h"
#include "net/ui/code_card.h"
#include "net/ui/game_card.h"
#include "net/ui/join_dialog.h"
#include "net/ui/people_dialog.h"
#include "session_fixtures.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

using namespace wordlark;
using namespace wordlark::test;
using namespace std::chrono_literals;

namespace {

// A port on loopback that nobody listens on.
quint16 closedPort() {
    // The system picks a free port for the server, and the server closes when the function
    // returns. What is left is a port number where a connection attempt is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// For "g1" and 5001 this gives {"app":"wordlark","v":2,"id":"g1","port":5001}, ready for the
// browser's handleDatagram().
QByteArray announcedGame(const QString &id, int port) {
    return QStringLiteral(R"({"app":"wordlark","v":2,"id":"%1","port":%2})").arg(id).arg(port).toUtf8();
}

// Runs `act` on the next modal dialog other than `except` once it shows.
void onNextModal(QWidget *except, std::function<void(QDialog *)> act) {
    // Call this before the click that opens the dialog: such a click returns only after the dialog
    // has closed, and the timer fires from the event loop running meanwhile. `except` names the
    // dialog under test, which may itself be the active modal widget.
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, except, act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == except || !dialog->isVisible())
            return;
        // Stopped before `act` runs, because `act` may spin the event loop, and another tick would
        // then run it a second time.
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// Searches all descendants, hidden ones included, for the exact text. A null result therefore
// means that the button doesn't exist at all, which the tests use to show that an action isn't
// offered.
QPushButton *buttonOf(QWidget *dialog, const QString &text) {
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// A host on loopback with its sharing, as the solver page runs it.
struct Hosting {
    // The callbacks keep `this`, so a Hosting must not move. `sharing` is the last member and goes
    // first on destruction, before the game, relay and clock it works with.
    explicit Hosting(Settings &settings) : puzBytes(catGridBytes()), game(PuzFile::parse(puzBytes), clock) {
        SolverSharing::Options options;
        options.readPuz = [this] { return puzBytes; };
        options.host.clock = &clock;
        options.host.connectWire = relay.connector();
        options.host.waitLimit = 300ms;
        options.host.relayCloseDelay = 10ms;
        options.host.listenAddress = QHostAddress::LocalHost;
        options.host.announcer.targets = QList<QHostAddress>{QHostAddress::LocalHost};
        options.host.announcer.port = 9;
        // Answers yes to every question, so no confirmation dialog can block a test.
        options.confirm = [](const Question &) { return true; };
        sharing = std::make_unique<SolverSharing>(settings, game, std::move(options));
    }
    FakeClock clock;
    FakeRelay relay;
    QByteArray puzBytes;
    Game game;
    std::unique_ptr<SolverSharing> sharing;
};

} // namespace

// Qt Test runs the private slots in order and calls a test once per row of its _data slot. All
// tests share one window and its settings, so a test that changes those settings sets them back,
// while tests about hosting use Settings objects of their own.
class DialogsTest : public QObject {
    Q_OBJECT

private:
    TempFolder m_folder;
    std::unique_ptr<WordlarkApp> m_window;
    // What the browser's `ask` callback answers, by port. It survives from test to test, so each
    // test that lists games clears it first.
    QHash<quint16, GameInfo> m_infos;

    // Without a code the dialog waits for the user; with one it joins by itself once shown.
    JoinDialog::Options joinOptions(std::optional<QString> code = std::nullopt) {
        JoinDialog::Options options;
        options.code = code;
        options.browser.address = QHostAddress::LocalHost;
        options.browser.port = 0;
        // Reads m_infos when asked, not when the options are made, so a test can fill it at any
        // time before announcing. An unknown port throws, as if no game answered there.
        options.browser.ask = [this](QHostAddress, quint16 port) -> QCoro::Task<GameInfo> {
            if (!m_infos.contains(port))
                throw UserError(QStringLiteral("no game"));
            co_return m_infos.value(port);
        };
        // Limits how long a join can hang, well under the five seconds a test below allows for the
        // error to appear.
        options.relay.waitLimit = 2s;
        options.lan.connect = 2s;
        options.lan.answer = 2s;
        options.lan.info = 2s;
        return options;
    }

private slots:
    void initTestCase() {
        qputenv("WORDLARK_SETTINGS", m_folder.filePath(QStringLiteral("settings.json")).toUtf8());
        // Points joins by code at a loopback port without a listener, so they fail quickly and
        // never leave the machine. Both variables are set before the window is created.
        qputenv("WORDLARK_RELAY", QStringLiteral("ws://127.0.0.1:%1").arg(closedPort()).toUtf8());
        m_window = std::make_unique<WordlarkApp>();
        m_window->show();
    }
    // Widgets must be destroyed while the QApplication still exists, so the window isn't left to
    // the lifetime of the test object.
    void cleanupTestCase() { m_window.reset(); }

    // Join dialog.

    void codeFieldTakesLettersAndDigits_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lower case") << "b1yy0z"
                                    << "B1YY0Z";
        // Eight keystrokes for six characters: the dash and the space are dropped as they are
        // typed and must not count towards the limit of six, or the "Z" would be lost.
        QTest::newRow("separators") << "b1-yy 0z"
                                    << "B1YY0Z";
        QTest::newRow("seventh character") << "ABCDEFG"
                                           << "ABCDEF";
    }
    void codeFieldTakesLettersAndDigits() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        JoinDialog dialog(m_window.get(), m_window->settings(), joinOptions());
        dialog.show();
        // Real key events, one per character, so the field's filtering works on a growing text as
        // it does for a user.
        QTest::keyClicks(dialog.codeField(), typed);
        QCOMPARE(dialog.codeField()->text(), shown);
    }

    void badCodesAndAddressesDoNotConnect_data() {
        QTest::addColumn<bool>("byCode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString codeHint = QStringLiteral("Game codes are 6 letters and numbers, like B1YY0Z.");
        const QString addressHint =
            QStringLiteral("Enter the address shown on the host's Players screen, like 192.168.1.20:52814.");
        QTest::newRow("five characters") << true << "B1YY0" << codeHint;
        QTest::newRow("empty code") << true << "" << codeHint;
        QTest::newRow("no port") << false << "192.168.1.20" << addressHint;
        QTest::newRow("six-digit port") << false << "127.0.0.1:123456" << addressHint;
        // 70000 has an acceptable five digits but exceeds 65535, the highest port, so counting
        // digits alone would let it through.
        QTest::newRow("port beyond range") << false << "127.0.0.1:70000" << addressHint;
        QTest::newRow("two colons") << false << "127.0.0.1:80:80" << addressHint;
    }
    void badCodesAndAddressesDoNotConnect() {
        QFETCH(bool, byCode);
        QFETCH(QString, text);
        QFETCH(QString, error);
        JoinDialog dialog(m_window.get(), m_window->settings(), joinOptions());
        dialog.show();
        (byCode ? dialog.codeField() : dialog.addressField())->setText(text);
        // The task is run to its end, and the dialog must then be idle with its field enabled, so
        // that the user can correct the entry and try again.
        runTask(byCode ? dialog.joinByCode() : dialog.joinByAddress());
        QCOMPARE(dialog.errorText(), error);
        QVERIFY(!dialog.isBusy());
        QVERIFY(dialog.codeField()->isEnabled());
    }

    void failedJoinsSayWhy_data() {
        QTest::addColumn<bool>("byCode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("relay out of reach")
            << true << "K7PM2X"
            << "Could not reach the WORDLARK server. Check your internet connection.";
        QTest::newRow("nobody at the address") << false << QStringLiteral("127.0.0.1:%1").arg(closedPort())
                                               << "No WORDLARK game answered at that address.";
    }
    void failedJoinsSayWhy() {
        QFETCH(bool, byCode);
        QFETCH(QString, text);
        QFETCH(QString, error);
        JoinDialog dialog(m_window.get(), m_window->settings(), joinOptions());
        dialog.show();
        (byCode ? dialog.codeField() : dialog.addressField())->setText(text);
        // The task is kept but not yet awaited. A QCoro task runs until its first suspension as
        // soon as it is called, so the busy state can be checked here, before runTask() carries
        // the join to its failure.
        auto joining = byCode ? dialog.joinByCode() : dialog.joinByAddress();
        QVERIFY(dialog.isBusy());
        QVERIFY(dialog.busyBar()->isVisible());
        // While a join is under way the inputs are locked, so a second one can't be started beside
        // it.
        QVERIFY(!dialog.codeField()->isEnabled() && !dialog.addressButton()->isEnabled());
        runTask(std::move(joining));
        QCOMPARE(dialog.errorText(), error);
        QVERIFY(!dialog.isBusy());
        QVERIFY(!dialog.busyBar()->isVisible());
        QVERIFY(dialog.result() != QDialog::Accepted);
    }

    void listsGamesByHostName() {
        m_infos.clear();
        // Zed is announced first but must be listed second, which shows that the order comes from
        // host names and not from arrival. Amy's empty title brings out the "Untitled puzzle"
        // text, and the counts 1 and 2 cover "player" and "players".
        m_infos.insert(5001, GameInfo{QStringLiteral("Zed"), QStringLiteral("Sunday"), 1, true, 2});
        m_infos.insert(5002, GameInfo{QStringLiteral("Amy"), QString(), 2, false, 4});
        Settings &settings = m_window->settings();
        JoinDialog dialog(m_window.get(), settings, joinOptions());
        dialog.show();
        QVERIFY(dialog.lookingLine()->isVisible());
        dialog.browser().handleDatagram(announcedGame(QStringLiteral("g1"), 5001), QHostAddress::LocalHost);
        dialog.browser().handleDatagram(announcedGame(QStringLiteral("g2"), 5002), QHostAddress::LocalHost);
        // A card appears only after the `ask` callback has answered, so the count is polled.
        QTRY_COMPARE(dialog.gameCards().size(), 2);
        QVERIFY(!dialog.lookingLine()->isVisible());
        const QList<GameCard *> cards = dialog.gameCards();
        QCOMPARE(cards.at(0)->title(), QStringLiteral("Untitled puzzle"));
        QCOMPARE(cards.at(0)->subtitle(), QStringLiteral("Amy  \u00B7  2 players"));
        QVERIFY(!cards.at(0)->locked());
        QCOMPARE(cards.at(1)->title(), QStringLiteral("Sunday"));
        QCOMPARE(cards.at(1)->subtitle(), QStringLiteral("Zed  \u00B7  1 player"));
        QVERIFY(cards.at(1)->locked());

        settings.streamerMode = true;
        // Announcing the same id again makes the list pick up streamer mode, which cuts "Zed" to
        // "Z".
        dialog.browser().handleDatagram(announcedGame(QStringLiteral("g1"), 5001), QHostAddress::LocalHost);
        // value(1) gives null while the list has fewer than two cards, so polling compares an
        // empty string then instead of reading past the end.
        QTRY_COMPARE(dialog.gameCards().value(1) ? dialog.gameCards().at(1)->subtitle() : QString(),
                     QStringLiteral("Z  \u00B7  1 player"));
        settings.streamerMode = false;
    }

    void cancellingTheCodePromptLeavesTheDialogIdle() {
        m_infos.clear();
        m_infos.insert(5003, GameInfo{QStringLiteral("Zed"), QStringLiteral("Sunday"), 1, true, 2});
        JoinDialog dialog(m_window.get(), m_window->settings(), joinOptions());
        dialog.show();
        dialog.browser().handleDatagram(announcedGame(QStringLiteral("g3"), 5003), QHostAddress::LocalHost);
        QTRY_COMPARE(dialog.gameCards().size(), 1);
        QString promptTitle;
        // Set up before the click, because click() doesn't return until the code prompt has
        // closed. That is also why the title can be compared right after it.
        onNextModal(&dialog, [&promptTitle](QDialog *prompt) {
            promptTitle = prompt->windowTitle();
            prompt->reject();
        });
        dialog.gameCards().first()->click();
        QCOMPARE(promptTitle, QStringLiteral("Code for Zed's game"));
        QVERIFY(!dialog.isBusy());
        // Cancelling is the user's choice and not a failure, so no error may appear.
        QCOMPARE(dialog.errorText(), QString());
        QVERIFY(dialog.gameCards().first()->isEnabled());
    }

    void aGivenCodeJoinsAtOnce() {
        // The lower-case code must show up in capitals. Constructing the dialog only fills the
        // field; the join starts after show(), which the two busy checks around it confirm.
        JoinDialog dialog(m_window.get(), m_window->settings(), joinOptions(QStringLiteral("k7pm2x")));
        QCOMPARE(dialog.codeField()->text(), QStringLiteral("K7PM2X"));
        QVERIFY(!dialog.isBusy());
        dialog.show();
        QTRY_VERIFY(dialog.isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(
            dialog.errorText(),
            QStringLiteral("Could not reach the WORDLARK server. Check your internet connection."), 5000);
    }

    // Code card.

    void codeCardSaysWhatTheCodeIsFor_data() {
        QTest::addColumn<bool>("global");
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("code"); // with "#" for the host's code
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("peek");
        // Global rows can spell out the code because the fake relay always opens its room as
        // K7PM2X. A local code is known only once the host exists, hence the "#" placeholder.
        QTest::newRow("global") << true << true << false << "GAME CODE"
                                << "K 7 P M 2 X" << true << false;
        QTest::newRow("global, hidden") << true << true << true << "GAME CODE"
                                        << "\u2022 \u2022 \u2022 \u2022 \u2022 \u2022" << true << true;
        QTest::newRow("local with code") << false << true << false << "ROOM CODE"
                                         << "#" << false << false;
        QTest::newRow("local, hidden") << false << true << true << "ROOM CODE"
                                       << "\u2022 \u2022 \u2022 \u2022" << false << true;
        // Hiding is on here, but with no code to hide there are no bullets and no button to peek.
        QTest::newRow("local, open") << false << false << true << "NO CODE NEEDED"
                                     << "Open to your network" << false << false;
    }
    void codeCardSaysWhatTheCodeIsFor() {
        QFETCH(bool, global);
        QFETCH(bool, required);
        QFETCH(bool, hide);
        QFETCH(QString, label);
        QFETCH(QString, code);
        QFETCH(bool, link);
        QFETCH(bool, peek);
        // Exactly one way of sharing is on in each row, since `lan` is the opposite of `global`.
        HostedGame hosted({.global = global, .lan = !global, .codeRequired = required});
        runTask(hosted.host->start());
        CodeCard card(*hosted.host, hide);
        card.show();
        QCOMPARE(card.label(), label);
        // Replaces the placeholder with the started host's own code, spaced as the card shows it:
        // "AB" would become "A B".
        if (code == QLatin1String("#")) {
            QStringList spaced;
            for (const QChar c : hosted.host->code())
                spaced.append(QString(c));
            code = spaced.join(u' ');
        }
        QCOMPARE(card.codeText(), code);
        QCOMPARE(card.linkButton()->isVisible(), link);
        QVERIFY(card.inviteButton()->isVisible());
        QCOMPARE(card.peekButton()->isVisible(), peek);
        if (peek) {
            // The code is readable only while the button is held: no bullet may remain after the
            // press, and they must be back right after the release.
            QTest::mousePress(card.peekButton(), Qt::LeftButton);
            QVERIFY(!card.codeText().contains(QChar(0x2022)));
            QTest::mouseRelease(card.peekButton(), Qt::LeftButton);
            QVERIFY(card.codeText().startsWith(QChar(0x2022)));
        }
    }

    void copyingSaysSoForTwoSeconds() {
        HostedGame hosted({.global = true});
        runTask(hosted.host->start());
        CodeCard card(*hosted.host, false);
        // Shortens the two seconds to 200 ms, so the test can wait for the labels to change back.
        card.setCopiedMs(200);
        card.show();
        card.linkButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), inviteLink(QStringLiteral("K7PM2X")));
        QCOMPARE(card.linkButton()->text(), QStringLiteral("Link copied"));
        card.inviteButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), inviteText(true, QStringLiteral("K7PM2X"), true));
        QCOMPARE(card.inviteButton()->text(), QStringLiteral("Invite copied"));
        QTRY_COMPARE(card.linkButton()->text(), QStringLiteral("Copy link"));
        // Compared without waiting: the invite label must already have reverted by the time the
        // link label has.
        QCOMPARE(card.inviteButton()->text(), QStringLiteral("Copy invite"));
    }

    // Players dialog.

    void playersDialogOfTheHost_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("streamer");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("card");
        QTest::addColumn<bool>("requireSwitch");
        QTest::addColumn<bool>("address");
        QTest::newRow("offline") << "offline" << false << "Only you are solving." << false << false << false;
        QTest::newRow("local")
            << "local" << false
            << "Players on your network can find this game under Join game in their library." << true << true
            << true;
        // Same as the row above except for the last column: in streamer mode the host's address
        // must stay off the screen.
        QTest::newRow("local, streamer")
            << "local" << true
            << "Players on your network can find this game under Join game in their "
               "library."
            << true << true << false;
        // A global game has no switch for requiring a code, since joining from anywhere depends on
        // it.
        QTest::newRow("global")
            << "global" << false
            << "Anyone with the code can join from anywhere: Join game in their library, then "
               "enter the code."
            << true << false << false;
    }
    void playersDialogOfTheHost() {
        QFETCH(QString, mode);
        QFETCH(bool, streamer);
        QFETCH(QString, line);
        QFETCH(bool, card);
        QFETCH(bool, requireSwitch);
        QFETCH(bool, address);
        Settings settings;
        settings.playerName = QStringLiteral("Ann");
        settings.streamerMode = streamer;
        Hosting ann(settings);
        runTask(ann.sharing->setMode(mode), 5000);
        PeopleDialog dialog(m_window.get(), *ann.sharing);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Players"));
        QVERIFY(dialog.modeChoice());
        QCOMPARE(dialog.modeChoice()->value(), mode);
        QCOMPARE(dialog.modeLine()->text(), line);
        // Offline there may be no card at all, so a null card and a hidden one both count as not
        // shown.
        QCOMPARE(dialog.codeCard() != nullptr && dialog.codeCard()->isVisible(), card);
        QCOMPARE(dialog.requireCodeRow()->isVisible(), requireSwitch);
        // Loopback is no address to give out, so a machine without a network shows none.
        const bool hasAddresses = ann.sharing->host() && !ann.sharing->host()->localAddresses().isEmpty();
        QCOMPARE(dialog.addressLine()->isVisible(), address && hasAddresses);
        if (dialog.addressLine()->isVisible())
            QVERIFY(
                dialog.addressLine()->text().startsWith(QStringLiteral("Can't find it? Join by address: ")));
        QCOMPARE(dialog.rosterNames(), QStringList{"Ann (you)"});
        QVERIFY(buttonOf(&dialog, QStringLiteral("Report a problem")));
        QVERIFY(!buttonOf(&dialog, QStringLiteral("Leave game")));
    }

    void requireCodeFollowsTheSwitch() {
        Settings settings;
        Hosting ann(settings);
        runTask(ann.sharing->setMode(QStringLiteral("local")), 5000);
        PeopleDialog dialog(m_window.get(), *ann.sharing);
        dialog.show();
        // Fresh settings require a code, so the single click below turns the rule off.
        QVERIFY(ann.sharing->host()->codeRequired());
        QVERIFY(dialog.requireCodeSwitch()->isChecked());
        dialog.requireCodeSwitch()->click();
        // One click has to reach three places: the running session, the stored setting and the
        // card's label. None of the checks waits, so all three must change within the click.
        QVERIFY(!ann.sharing->host()->codeRequired());
        QVERIFY(!settings.requireCode);
        QCOMPARE(dialog.codeCard()->label(), QStringLiteral("NO CODE NEEDED"));
    }

    void modeChoiceSwitchesHosting() {
        Settings settings;
        Hosting ann(settings);
        PeopleDialog dialog(m_window.get(), *ann.sharing);
        dialog.show();
        QCOMPARE(dialog.modeChoice()->value(), QStringLiteral("offline"));
        dialog.modeChoice()->button(QStringLiteral("local"))->click();
        // Starting to host is asynchronous, so the session, the selected mode and the card are
        // each polled.
        QTRY_VERIFY(ann.sharing->host());
        QTRY_COMPARE(dialog.modeChoice()->value(), QStringLiteral("local"));
        QTRY_VERIFY(dialog.codeCard() && dialog.codeCard()->isVisible());
        // The dialog grows to show the card instead of hiding it below a scroll.
        const CodeCard *card = dialog.codeCard();
        // visibleRegion() leaves out whatever a parent clips, so equal sizes mean that no part of
        // the card is cut off.
        QTRY_COMPARE(card->visibleRegion().boundingRect().size(), card->size());
    }

    void hostRemovesAPlayer() {
        Settings settings;
        settings.playerName = QStringLiteral("Ann");
        // Lets Bo join below with an empty code.
        settings.requireCode = false;
        Hosting ann(settings);
        runTask(ann.sharing->setMode(QStringLiteral("local")), 5000);
        LanTimings timings;
        timings.connect = 3s;
        timings.answer = 3s;
        // A real session over loopback. It is kept so that the end of the test can check that Bo's
        // side notices the removal.
        std::unique_ptr<ClientSession> bo = runTask(ClientSession::join(
            QStringLiteral("127.0.0.1"), ann.sharing->host()->port(), QStringLiteral("Bo"), 2, {}, timings));
        PeopleDialog dialog(m_window.get(), *ann.sharing);
        dialog.show();
        QTRY_COMPARE(dialog.rosterNames(), (QStringList{"Ann (you)", "Bo"}));
        // The host can't remove themselves, so their own row has no such button.
        QVERIFY(!dialog.removeButton(QStringLiteral("Ann (you)")));
        QAbstractButton *remove = dialog.removeButton(QStringLiteral("Bo"));
        QVERIFY(remove);
        QCOMPARE(remove->toolTip(), QStringLiteral("Remove from the game"));
        QString title;
        // Prepared before remove->click(), which blocks on the question until this handler presses
        // its button.
        onNextModal(&dialog, [&title](QDialog *question) {
            title = question->windowTitle();
            if (QPushButton *yes = buttonOf(question, QStringLiteral("Remove")))
                yes->click();
        });
        remove->click();
        QCOMPARE(title, QStringLiteral("Remove Bo?"));
        QTRY_COMPARE(dialog.rosterNames(), QStringList{"Ann (you)"});
        // Removal has to end the connection too, not just take the name off the host's list; Bo's
        // session records a reason once that reaches it.
        QTRY_VERIFY(bo->endedReason().has_value());
    }

    void playersDialogOfAJoiner_data() {
        QTest::addColumn<bool>("streamer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("names") << false << "Playing in Ann's game" << QStringList{"Ann", "Bo (you)"};
        // Streamer mode shortens other people's names, in the title as well as the roster, while
        // the player's own name stays whole.
        QTest::newRow("streamer") << true << "Playing in A's game" << QStringList{"A", "Bo (you)"};
    }
    void playersDialogOfAJoiner() {
        QFETCH(bool, streamer);
        QFETCH(QString, title);
        QFETCH(QStringList, names);
        Settings hostSettings;
        hostSettings.playerName = QStringLiteral("Ann");
        hostSettings.requireCode = false;
        Hosting ann(hostSettings);
        runTask(ann.sharing->setMode(QStringLiteral("local")), 5000);
        LanTimings timings;
        timings.connect = 3s;
        timings.answer = 3s;
        // Separate from the host's settings, so streamer mode affects only what Bo sees.
        Settings settings;
        settings.playerName = QStringLiteral("Bo");
        settings.streamerMode = streamer;
        Hosting bo(settings);
        // Bo's sharing never selects a mode. Adopting the joined session puts it in the joiner's
        // role, and the dialog then offers no mode choice or code card.
        bo.sharing->adopt(runTask(ClientSession::join(
            QStringLiteral("127.0.0.1"), ann.sharing->host()->port(), QStringLiteral("Bo"), 2, {}, timings)));
        PeopleDialog dialog(m_window.get(), *bo.sharing);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), title);
        QVERIFY(!dialog.modeChoice());
        QVERIFY(!dialog.codeCard());
        QTRY_COMPARE(dialog.rosterNames(), names);
        // Only a host may remove players, so no row has the button here, Bo's own included.
        for (const QString &name : names)
            QVERIFY(!dialog.removeButton(name));
        QVERIFY(buttonOf(&dialog, QStringLiteral("Leave game")));
        buttonOf(&dialog, QStringLiteral("Leave game"))->click();
        // Leaving has its own result code, so whoever opened the dialog can tell it from a plain
        // close.
        QCOMPARE(dialog.result(), PeopleDialog::kLeave);
    }
};

WORDLARK_TEST(DialogsTest)
#include "tst_net_dialogs.moc"
