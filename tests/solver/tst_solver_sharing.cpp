// Two players in one process, each with a window of their own, on 127.0.0.1:
// hosting from the solver page, joining from the home screen, removing a
// player, switching to Global through our own relay, and an invitation link
// handed over by a second launch of the program.
#include "app/ui/navigator.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/segmented_choice.h"
#include "app/ui/wordlark_app.h"
#include "game/ui/solver_controls.h"
#include "game/ui/solver_header.h"
#include "game/ui/solver_page.h"
#include "library/ui/home_page.h"
#include "library/ui/home_widgets.h"
#include "net/client_session.h"
#include "net/invite_listener.h"
#include "net/pending_join.h"
#include "net/solver_sharing.h"
#include "net/ui/game_card.h"
#include "net/ui/join_dialog.h"
#include "net/ui/people_dialog.h"
#include "testsupport/dialog_autopilot.h"
#include "testsupport/offline_sources.h"
#include "testsupport/relay_process.h"
#include "testsupport/run_task.h"
#include "testsupport/sample_crossword.h"
#include "testsupport/tcp_proxy.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>

using namespace wordlark;
using namespace wordlark::test;
using namespace std::chrono_literals;

namespace {

// Both texts are compared for exact equality with what the host's page announces, so a change of
// wording in the program has to be repeated here. kBack is also the expected outcome of the
// "connection cut" row.
const QString kCutOff = QStringLiteral("Lost the connection to the WORDLARK server. Reconnecting\u2026");
const QString kBack = QStringLiteral("Reconnected. Everyone is back in the game.");

// A UDP port on loopback that was free a moment ago.
quint16 freeUdpPort() {
    // Binding to port 0 makes the system choose an unused port. The socket closes on return, which
    // releases the number for the host's announcer and the joiner's browser.
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

// Matches the exact text and skips hidden buttons. Null means no such button; the dialog drivers
// below also use that to tell a confirmation box from other dialogs.
QPushButton *buttonOf(QWidget *dialog, const QString &text) {
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == text && b->isVisible())
            return b;
    }
    return nullptr;
}

// Everything a joiner's program reaches for, on loopback.
HomePage::Options homeOptions(const QString &progressFolder, quint16 discoveryPort) {
    HomePage::Options options;
    options.progressFolder = progressFolder;
    // The built-in sources are off in the sources file, so the check at start stays here.
    options.catalog = test::noCatalog();
    // The browser has to use the same port as the announcer set up in openPuzzle(), otherwise the
    // host's game never appears as a card in the join dialog.
    options.browser.address = QHostAddress::LocalHost;
    options.browser.port = discoveryPort;
    options.lan.connect = 5s;
    options.lan.answer = 5s;
    options.relay.waitLimit = 5s;
    options.host.listenAddress = QHostAddress::LocalHost;
    // The list is replaced, not extended, so announcements have loopback as their single target.
    options.host.announcer.targets = QList<QHostAddress>{QHostAddress::LocalHost};
    options.host.announcer.port = discoveryPort;
    return options;
}

// One player's window.
struct Window {
    // The name and library path are set before a page exists, because openPuzzle() and openHome()
    // hand these settings to the pages they create. The library folder has to be made here: it is
    // a subfolder of a fresh temporary folder.
    explicit Window(const QString &name) : app(std::make_unique<WordlarkApp>()) {
        app->settings().playerName = name;
        app->settings().libraryPath = folder.filePath(QStringLiteral("library"));
        QDir().mkpath(*app->settings().libraryPath);
        app->resize(1100, 760);
        app->show();
    }
    // The destructor body runs before members are destroyed, so the window and its pages go while
    // the folder they read and write is still there.
    ~Window() { app.reset(); }

    // The host: a solver page of its own puzzle, hosting as set.
    SolverPage *openPuzzle(const QByteArray &bytes, quint16 discoveryPort, HostEnvironment host = {}) {
        Entry entry;
        entry.stem = QStringLiteral("Sunday");
        entry.title = QStringLiteral("Sunday");
        // The same bytes are written to the library and parsed for the page below, so the entry's
        // file and the open puzzle agree.
        entry.puzPath = folder.write(QStringLiteral("library/Sunday.puz"), bytes);
        SolverPage::Options options;
        options.progressFolder = folder.filePath(QStringLiteral("progress"));
        // The caller's environment goes in first and the loopback values are laid over it. A
        // custom connectWire therefore survives, while a listen address or announcer set by the
        // caller is overwritten.
        options.host = std::move(host);
        options.host.listenAddress = QHostAddress::LocalHost;
        options.host.announcer.targets = QList<QHostAddress>{QHostAddress::LocalHost};
        options.host.announcer.port = discoveryPort;
        auto *page = new SolverPage(entry, PuzFile::parse(bytes), app->settings(), options);
        app->navigator()->push(page);
        return page;
    }

    HomePage *openHome(quint16 discoveryPort) {
        // Kept in a QPointer because the navigator works with the page from here on; the pointer
        // turns null by itself if the page is deleted.
        home = new HomePage(app->settings(),
                            homeOptions(folder.filePath(QStringLiteral("progress")), discoveryPort));
        app->navigator()->push(home);
        return home;
    }

    // The solver page on top, if any.
    SolverPage *page() const { return qobject_cast<SolverPage *>(app->navigator()->top()); }
    // Null while another kind of page is on top, and also when the solver page has no client
    // session. The tests wait for both changes: to non-null for a completed join, to null for a
    // removal or an ended game.
    ClientSession *joined() const { return page() ? page()->sharing().client() : nullptr; }
    // Empty when the overlay is hidden, so text left from an earlier notice is not mistaken for a
    // current one.
    QString notice() const { return app->notices()->isShowing() ? app->notices()->currentText() : QString(); }

    TempFolder folder;
    std::unique_ptr<WordlarkApp> app;
    QPointer<HomePage> home;
};

// Counts each notice text a window shows.
struct NoticeLog {
    // Counting starts here; notices sent earlier are missed. The page is the context object, so
    // the connection ends with it. The lambda holds the address of this log, which therefore must
    // not be copied or moved.
    explicit NoticeLog(SolverPage *page) {
        QObject::connect(&page->sharing(), &SolverSharing::notice, page,
                         [this](const QString &text) { texts.append(text); });
    }
    int count(const QString &text) const { return int(texts.count(text)); }
    QStringList texts;
};

// Goes straight to the game, without key events. Selecting the square first makes the letter land
// there wherever the cursor was left by earlier typing.
void typeAt(SolverPage *page, int square, const QString &letter) {
    page->game().selectCell(square);
    page->game().type(letter);
}

// The first squares of the puzzle that hold letters.
QList<int> letterSquares(const Game &game, int count) {
    // The values are square indexes in grid order, with '.' squares skipped: a solution starting
    // "AB.C" gives 0, 1, 3 for a count of three. The list is shorter than asked if the grid runs
    // out.
    QList<int> squares;
    for (int i = 0; i < game.squareCount() && squares.size() < count; ++i) {
        if (game.puz().solution().at(i) != u'.')
            squares.append(i);
    }
    return squares;
}

} // namespace

// Every test builds its own windows and picks its own discovery port, so games do not carry over.
// The relay address is a process-wide environment variable, which each test that plays through a
// relay sets anew.
class SolverSharingTest : public QObject {
    Q_OBJECT

private:
    TempFolder m_settingsFolder;
    QByteArray m_puzzle = sampleCrossword(9, 9, 7).build();

    // Opens the join dialog from the player's home screen and answers it
    // with `drive` until a solver page for the joined game is on top.
    bool joinFromHome(Window &player, std::function<void(QDialog *)> drive) {
        // The pilot must exist before the click, since the dialog it answers opens from there. The
        // click is queued, so it runs inside the wait below and a dialog that blocks its handler
        // cannot stop this function from reaching the wait. False after 20 seconds; callers check
        // the result.
        Autopilot pilot(std::move(drive));
        QTimer::singleShot(0, player.home, [home = player.home] { home->header()->joinButton()->click(); });
        return QTest::qWaitFor([&] { return player.joined() != nullptr; }, 20000);
    }

private slots:
    void initTestCase() {
        // Set before any window is created, and inherited by the second copy of the program that
        // invitationFromASecondLaunch() starts.
        qputenv("WORDLARK_SETTINGS", m_settingsFolder.filePath(QStringLiteral("settings.json")).toUtf8());
        test::switchOffBuiltInSources();
    }

    void localWifiGame() {
        const quint16 discovery = freeUdpPort();
        Window ann(QStringLiteral("Ann"));
        // Both settings have to be in place before openPuzzle(), because hosting begins with the
        // page and no button is pressed for it.
        ann.app->settings().hostMode = QStringLiteral("local");
        ann.app->settings().requireCode = true;
        SolverPage *annPage = ann.openPuzzle(m_puzzle, discovery);
        // The host object can exist before it is listening; a port other than 0 shows that it is.
        QTRY_VERIFY_WITH_TIMEOUT(annPage->sharing().host() && annPage->sharing().host()->port() != 0, 5000);
        // The host counts as a player, so a game nobody has joined shows 1. The 0 stands in for a
        // button without a count and makes the comparison fail.
        QCOMPARE(annPage->header()->playersButton()->count().value_or(0), 1);
        QVERIFY(annPage->header()->playersButton()->badgeColor() == QColor::fromRgb(0xFF34D399));
        QVERIFY(ann.app->windowTitle().startsWith(QStringLiteral("Hosting \u201C")));
        const QString code = annPage->sharing().host()->code();

        Window bo(QStringLiteral("Bo"));
        bo.openHome(discovery);
        QString promptTitle;
        bool cardClicked = false;
        // The driver is called repeatedly for an open dialog. It does nothing until Ann's
        // announcement has produced a card, clicks that card once, and then answers the separate
        // code prompt.
        const bool joined = joinFromHome(bo, [&](QDialog *dialog) {
            if (auto *join = qobject_cast<JoinDialog *>(dialog)) {
                if (!cardClicked && !join->gameCards().isEmpty() && !join->isBusy()) {
                    cardClicked = true;
                    join->gameCards().first()->click();
                }
            } else if (dialog->objectName() == QLatin1String("codePrompt")) {
                promptTitle = dialog->windowTitle();
                dialog->findChild<QLineEdit *>()->setText(code);
                buttonOf(dialog, QStringLiteral("Join"))->click();
            }
        });
        QVERIFY2(joined, "Bo's solver page did not open for the game");
        QCOMPARE(promptTitle, QStringLiteral("Code for Ann's game"));
        SolverPage *boPage = bo.page();
        // The subtitle has parts separated by a middle dot with two spaces on each side; only the
        // first part is compared.
        QCOMPARE(boPage->header()->subtitle().section(QStringLiteral("  \u00B7  "), 0, 0),
                 QStringLiteral("Playing in Ann's game"));
        // The received puzzle was saved in the library's Shared folder.
        const QStringList shared =
            bo.folder.files().filter(QRegularExpression(QStringLiteral("^library/Shared/.+\\.puz$")));
        QCOMPARE(shared.size(), 1);
        QTRY_COMPARE(annPage->header()->playersButton()->count().value_or(0), 2);

        // The players take turns: Ann types W and R, Bo types O and D. Equal grids therefore need
        // edits to travel in both directions.
        const QList<int> squares = letterSquares(annPage->game(), 4);
        typeAt(annPage, squares.at(0), QStringLiteral("W"));
        typeAt(boPage, squares.at(1), QStringLiteral("O"));
        typeAt(annPage, squares.at(2), QStringLiteral("R"));
        typeAt(boPage, squares.at(3), QStringLiteral("D"));
        QTRY_COMPARE(boPage->game().fill(), annPage->game().fill());
        // Equality alone would also hold for two grids lacking the same letters, so each letter is
        // checked as well.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(annPage->game().fill().at(squares.at(i)), QString(QStringLiteral("WORD").at(i)));

        // Ann removes Bo from the players dialog.
        QString question;
        {
            bool removed = false;
            // The first call clicks Bo's remove button, which brings up the confirmation. Its
            // title is kept for the check below and its Remove button pressed. The players dialog
            // is closed only once its list has shrunk to Ann, so the open dialog must follow the
            // change.
            Autopilot pilot([&](QDialog *dialog) {
                if (auto *people = qobject_cast<PeopleDialog *>(dialog)) {
                    if (!removed) {
                        removed = true;
                        people->removeButton(QStringLiteral("Bo"))->click();
                    } else if (people->rosterNames() == QStringList{"Ann (you)"}) {
                        buttonOf(people, QStringLiteral("Close"))->click();
                    }
                } else if (buttonOf(dialog, QStringLiteral("Remove"))) {
                    question = dialog->windowTitle();
                    buttonOf(dialog, QStringLiteral("Remove"))->click();
                }
            });
            QTimer::singleShot(0, annPage, [annPage] { annPage->header()->playersButton()->click(); });
            QTRY_VERIFY_WITH_TIMEOUT(!bo.joined(), 10000);
        }
        QCOMPARE(question, QStringLiteral("Remove Bo?"));
        QTRY_COMPARE(bo.notice(),
                     QStringLiteral("The host removed you from the game. You can keep solving on your own."));
        // Bo keeps his grid and goes on alone.
        QCOMPARE(bo.page(), boPage);
        QCOMPARE(boPage->game().fill(), annPage->game().fill());
        // Back to a count of 1, but with an amber badge in place of the green one that Ann's page
        // showed while hosting.
        QCOMPARE(boPage->header()->playersButton()->count().value_or(0), 1);
        QVERIFY(boPage->header()->playersButton()->badgeColor() == QColor::fromRgb(0xFFFBBF24));
        QTRY_COMPARE(annPage->header()->playersButton()->count().value_or(0), 1);
    }

    void globalGameThroughOurRelay_data() {
        // Each row picks how the connection fails and the notice Ann must get after the cut-off
        // one.
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("connection cut") << false << kBack;
        // A restarted relay has forgotten the room, so the game cannot resume.
        QTest::newRow("relay restarted") << true
                                         << "Lost the connection to the WORDLARK server, so the online game "
                                            "ended. You can keep solving on your own.";
    }
    void globalGameThroughOurRelay() {
        QFETCH(bool, restart);
        QFETCH(QString, outcome);
        // Held by pointer so that it can be stopped and replaced halfway. Being declared before
        // the windows, it is destroyed after them.
        auto relay = std::make_unique<RelayProcess>(QStringLiteral(RELAY_PATH));
        QVERIFY2(!relay->url().isEmpty(), "the relay did not start");
        // The part after the last colon is the port: a URL ending in ":4567" gives 4567. The proxy
        // forwards to it and a restarted relay has to listen on it again.
        const quint16 relayPort = quint16(relay->url().section(u':', -1).toUInt());
        qputenv("WORDLARK_RELAY", relay->url().toUtf8());
        // The host reaches the relay through a proxy that can cut it off.
        TcpProxy proxy(relayPort);
        QVERIFY(proxy.listen());
        HostEnvironment viaProxy;
        // Only the port is exchanged; the rest of the URL stays. This wire is given to Ann alone,
        // so cutting the proxy drops the host's link and leaves Bo's own connection untouched.
        viaProxy.connectWire = [port = proxy.port()](QUrl url, std::chrono::milliseconds timeout) {
            url.setPort(port);
            return connectWebSocketWire(url, timeout);
        };
        const quint16 discovery = freeUdpPort();
        Window ann(QStringLiteral("Ann"));
        ann.app->settings().hostMode = QStringLiteral("local");
        ann.app->settings().requireCode = false;
        SolverPage *annPage = ann.openPuzzle(m_puzzle, discovery, viaProxy);
        NoticeLog annNotices(annPage);
        QTRY_VERIFY_WITH_TIMEOUT(annPage->sharing().host() && annPage->sharing().host()->port() != 0, 5000);

        // Two players on the local network first.
        LanTimings timings;
        timings.connect = 5s;
        timings.answer = 5s;
        std::vector<std::unique_ptr<ClientSession>> locals;
        // Cy and Di are bare client sessions without windows. Each join is run to its end before
        // the next begins, and with Ann the host then lists three players.
        for (const QString &name : {QStringLiteral("Cy"), QStringLiteral("Di")})
            locals.push_back(runTask(ClientSession::join(
                QStringLiteral("127.0.0.1"), annPage->sharing().host()->port(), name, 2, {}, timings)));
        QTRY_COMPARE(annPage->sharing().host()->players().size(), 3);

        // Ann switches to Global.
        QStringList asked;
        {
            bool chosen = false;
            // Clicking "global" leads to a confirmation, because players are connected. After
            // Switch is pressed, the players dialog stays open until the mode has changed and a
            // six-character room code has arrived, which shows that the room exists.
            Autopilot pilot([&](QDialog *dialog) {
                if (auto *people = qobject_cast<PeopleDialog *>(dialog)) {
                    if (!chosen) {
                        chosen = true;
                        people->modeChoice()->button(QStringLiteral("global"))->click();
                    } else if (annPage->sharing().mode() == QLatin1String("global") &&
                               annPage->sharing().host()->code().size() == 6) {
                        buttonOf(people, QStringLiteral("Close"))->click();
                    }
                } else if (QPushButton *yes = buttonOf(dialog, QStringLiteral("Switch"))) {
                    asked = {dialog->windowTitle(), dialog->findChildren<QLabel *>().last()->text()};
                    yes->click();
                }
            });
            QTimer::singleShot(0, annPage, [annPage] { annPage->header()->playersButton()->click(); });
            // Waiting for the modal dialog to close as well keeps the pilot alive until it has
            // nothing left to answer.
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget() &&
                                         annPage->sharing().mode() == QLatin1String("global"),
                                     10000);
        }
        // The number leaves Ann out: three players, less the host, are two.
        QCOMPARE(asked, (QStringList{"Switch to Global?", "2 other players will be disconnected."}));
        QCOMPARE(ann.app->settings().hostMode, QStringLiteral("global"));
        // The local sessions do not move to the relay with the host; each must report a reason for
        // its end.
        for (const auto &local : locals)
            QTRY_VERIFY(local->endedReason());
        const QString roomCode = annPage->sharing().host()->code();
        QCOMPARE(roomCode.size(), 6);

        // Bo joins with the room code.
        Window bo(QStringLiteral("Bo"));
        bo.openHome(discovery);
        bool typed = false;
        QVERIFY2(joinFromHome(bo,
                              [&](QDialog *dialog) {
                                  auto *join = qobject_cast<JoinDialog *>(dialog);
                                  if (!join || typed)
                                      return;
                                  // Set before typing, because the driver is called again while
                                  // the dialog is connecting and would otherwise enter the code
                                  // twice.
                                  typed = true;
                                  QTest::keyClicks(join->codeField(), roomCode.toLower());
                                  join->codeButton()->click();
                              }),
                 "Bo's solver page did not open for the game");
        SolverPage *boPage = bo.page();
        NoticeLog boNotices(boPage);
        const QList<int> squares = letterSquares(annPage->game(), 3);
        // One edit through the relay before the cut proves the link works, and gives a letter to
        // look for after the failure.
        typeAt(boPage, squares.at(0), QStringLiteral("A"));
        QTRY_COMPARE(annPage->game().fill().at(squares.at(0)), QStringLiteral("A"));

        // The relay goes away and comes back.
        if (restart) {
            // The old relay must be gone before the new one is created. Plain assignment would
            // start the new process first, while the old one still held the port. Using the same
            // port keeps the proxy's target and WORDLARK_RELAY valid.
            relay.reset();
            proxy.cutAll();
            relay = std::make_unique<RelayProcess>(
                QStringLiteral(RELAY_PATH),
                QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(relayPort)});
            QVERIFY2(!relay->url().isEmpty(), "the relay did not start again");
        } else {
            // The relay keeps running and still knows the room, so Ann can return to it.
            proxy.cutAll();
        }
        QTRY_COMPARE_WITH_TIMEOUT(annNotices.count(outcome), 1, 20000);
        QCOMPARE(annNotices.count(kCutOff), 1);
        // Leaves time for a late or repeated notice to arrive before the counts are checked again.
        QTest::qWait(200);
        QCOMPARE(annNotices.count(kBack), restart ? 0 : 1);
        QCOMPARE(annNotices.count(kCutOff), 1);
        // The session is gone but the letter Bo typed stays in Ann's grid, and Bo's session has to
        // end too.
        if (restart) {
            QVERIFY(!annPage->sharing().session());
            QCOMPARE(annPage->game().fill().at(squares.at(0)), QStringLiteral("A"));
            QTRY_VERIFY_WITH_TIMEOUT(!bo.joined(), 10000);
            return;
        }
        QCOMPARE(boNotices.count(
                     QStringLiteral("The host's connection dropped. Waiting for them to come back\u2026")),
                 1);
        QTRY_COMPARE(boNotices.count(QStringLiteral("The host is back.")), 1);
        // One letter from each side after the reconnection shows that both directions work again,
        // beyond the notices saying so.
        typeAt(annPage, squares.at(1), QStringLiteral("B"));
        typeAt(boPage, squares.at(2), QStringLiteral("C"));
        QTRY_COMPARE(boPage->game().fill(), annPage->game().fill());
        QCOMPARE(annPage->game().fill().at(squares.at(2)), QStringLiteral("C"));
    }

    void invitationFromASecondLaunch() {
        RelayProcess relay(QStringLiteral(RELAY_PATH));
        QVERIFY2(!relay.url().isEmpty(), "the relay did not start");
        qputenv("WORDLARK_RELAY", relay.url().toUtf8());
        const quint16 discovery = freeUdpPort();
        Window ann(QStringLiteral("Ann"));
        ann.app->settings().hostMode = QStringLiteral("global");
        SolverPage *annPage = ann.openPuzzle(m_puzzle, discovery);
        QTRY_VERIFY_WITH_TIMEOUT(annPage->sharing().host() && annPage->sharing().host()->code().size() == 6,
                                 10000);
        const QString code = annPage->sharing().host()->code();

        // Bo's copy runs with its home screen on top and listens for links.
        Window bo(QStringLiteral("Bo"));
        // Has to be listening before the second copy starts, and stays alive to the end of the
        // test, so the link has a running program to go to.
        const auto listener = listenForInvites({QStringLiteral("wordlark")});
        QVERIFY(listener->isListening());
        bo.openHome(discovery);
        QTRY_VERIFY(bo.home->isVisible());

        QString shownCode;
        // This driver only reads the code field and presses nothing. The join completes below only
        // if the program fills in and submits the code by itself.
        Autopilot pilot([&](QDialog *dialog) {
            if (auto *join = qobject_cast<JoinDialog *>(dialog))
                shownCode = join->codeField()->text();
        });
        // A second launch with the link hands it over and quits.
        QProcess second;
        second.start(QStringLiteral(WORDLARK_PATH),
                     {QStringLiteral("https://wordlark.example/join/") + code});
        // Waited for without blocking: this copy must take the link meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 15000);
        QCOMPARE(second.exitCode(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(bo.joined(), 15000);
        QCOMPARE(shownCode, code);
        // The handed-over invitation has been used up, so it cannot start another join later.
        QVERIFY(!pendingJoin().value());
        QTRY_COMPARE(annPage->sharing().host()->players().size(), 2);
    }
};

WORDLARK_TEST(SolverSharingTest)
#include "tst_solver_sharing.moc"
