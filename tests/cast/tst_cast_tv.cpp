// The TV half of sharing from the solver page: the cast dialog, hosting for a
// TV alone, and what the TV is told, with a fake Cast device and our own relay,
// both on 127.0.0.1.
#include "app/ui/navigator.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/segmented_choice.h"
#include "app/ui/wordlark_app.h"
#include "base/service_addresses.h"
#include "cast/tv_sharing.h"
#include "cast/ui/cast_dialog.h"
#include "cast/ui/cast_target_card.h"
#include "dns_packet_builder.h"
#include "fake_cast_device.h"
#include "fake_mdns_responder.h"
#include "game/ui/solver_controls.h"
#include "game/ui/solver_header.h"
#include "game/ui/solver_page.h"
#include "net/host_session.h"
#include "net/invitations.h"
#include "net/solver_sharing.h"
#include "relay/relay_fixture.h"
#include "testsupport/dialog_autopilot.h"
#include "testsupport/run_task.h"
#include "testsupport/sample_crossword.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

using namespace wordlark;
using namespace wordlark::test;
using namespace std::chrono_literals;

namespace {

// Drives the real window and solver page through the cast dialog and then checks both ends: what
// the fake device received, and what the page, header, settings and notices show. TvFixture builds
// that setup anew for each test and must bring up the relay, the device and the environment
// variables before the app and page. Its castDialog opens the dialog and calls the test's lambda
// on every turn until the dialog closes, so these lambdas act as small step machines. Messages
// reach the device over a socket, so checks on them poll with a timeout, while checks on the page
// mostly read its state directly.
const QString kAppNamespace = QStringLiteral("urn:x-cast:app.wordlark");
const QString kReceiverNamespace = QStringLiteral("urn:x-cast:com.google.cast.receiver");

// What the receiver application was sent, in order.
QList<Json> appMessages(const FakeCastDevice &device) {
    QList<Json> messages;
    for (const FakeCastDevice::Message &message : device.received())
        if (message.ns == kAppNamespace)
            messages += message.payload;
    return messages;
}

// Matches the exact text and skips hidden buttons, so null means "not offered to the user".
// Callers that click the result directly rely on the dialog showing that button in its current
// state.
QPushButton *buttonOf(QWidget *dialog, const QString &text) {
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == text && b->isVisible())
            return b;
    }
    return nullptr;
}

// A port on loopback that nobody listens on.
quint16 closedPort() {
    QTcpServer server;
    // Port 0 lets the system choose a free port. The server is a local, so its destructor stops
    // listening on return and a later connection to that port is refused.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A window with a solver page whose TV search and casts reach only the fake
// device, and whose relay is ours.
struct TvFixture {
    // `adjust` runs after the app has its settings and before the page is built from them, so a
    // host mode or streamer mode set there holds from the page's first moment.
    explicit TvFixture(std::function<void(Settings &)> adjust = {}) : relay(startRelay()) {
        // Must come before the next line, which puts the device's port into the mDNS answer.
        living.listen();
        responder.rounds = {{castDeviceAnswer(living.port(), "Living Room", "Chromecast Ultra")}};
        qputenv("WORDLARK_RELAY", relay->url().toUtf8());

        CasterOptions cast;
        cast.discovery.bindAddress = QHostAddress::LocalHost;
        cast.discovery.group = QHostAddress::LocalHost;
        cast.discovery.port = responder.port();
        cast.discovery.interfaces = QList<QNetworkInterface>{loopbackInterface()};
        cast.discovery.roundInterval = 15ms;
        cast.discovery.finalWait = 30ms;
        // With an empty address list there is nothing to scan, which leaves the mDNS answer as the
        // way to find the TV.
        cast.scan.addresses = QList<QHostAddress>{};
        cast.connection.connectTimeout = 3s;
        // An hour is far longer than a test runs, so no heartbeat falls due and mixes with the
        // messages under test.
        cast.connection.heartbeatInterval = 1h;
        cast.connection.requestTimeout = 3s;

        // Settings of its own: what one test saves is not the next one's start.
        qputenv("WORDLARK_SETTINGS", folder.filePath(QStringLiteral("settings.json")).toUtf8());
        app = std::make_unique<WordlarkApp>();
        if (adjust)
            adjust(app->settings());
        app->resize(1100, 760);
        app->show();
        // The same bytes are written to disk for the entry and parsed for the page, so the file
        // and the puzzle on screen agree.
        const QByteArray bytes = sampleCrossword(9, 9, 7).build();
        Entry entry;
        entry.stem = QStringLiteral("Sunday");
        entry.title = QStringLiteral("Sunday");
        entry.puzPath = folder.write(QStringLiteral("Sunday.puz"), bytes);
        SolverPage::Options options;
        options.progressFolder = folder.filePath(QStringLiteral("progress"));
        options.host.listenAddress = QHostAddress::LocalHost;
        // Announcements go to loopback alone, which keeps a hosting test off the local network.
        options.host.announcer.targets = QList<QHostAddress>{QHostAddress::LocalHost};
        options.host.announcer.port = 9;
        options.host.relayCloseDelay = 10ms;
        // Captures the options by value because the local `cast` is gone once this constructor
        // returns, while the page keeps the factory.
        options.makeCaster = [cast] { return Caster::create(cast); };
        page = new SolverPage(entry, PuzFile::parse(bytes), app->settings(), options);
        app->navigator()->push(page);
        // The page is the context object, so the connection ends with the page. Notices collected
        // up to then stay readable in the fixture.
        QObject::connect(&page->tv(), &TvSharing::notice, page,
                         [this](const QString &text) { notices.append(text); });
    }
    // The app goes first, while the members declared after it still exist. Left to the reverse
    // order of members, `notices` would be destroyed before the page that can still emit into it.
    ~TvFixture() { app.reset(); }

    // Opens the cast dialog from the header's TV button and hands it to
    // `drive` on every turn until it closes; false when it stayed open
    // longer than `timeoutMs` (it is then cancelled).
    bool castDialog(std::function<void(CastDialog *)> drive, int timeoutMs = 15000) {
        bool closed = false;
        bool overdue = false;
        QElapsedTimer clock;
        clock.start();
        // The pilot sees whatever dialog is open, so others are left alone by the cast below. It
        // lives until this function returns, which keeps the captured locals valid for it.
        Autopilot pilot([&](QDialog *dialog) {
            auto *cast = qobject_cast<CastDialog *>(dialog);
            if (!cast)
                return;
            // A rejected dialog still sets `closed`, so `overdue` is what turns a timeout into
            // false. With the default, rejection comes after 15 s, and the wait below runs to 20 s
            // to let the dialog unwind.
            if (clock.elapsed() > timeoutMs) {
                overdue = true;
                dialog->reject();
                return;
            }
            drive(cast);
        });
        // Deferred to the event loop because the click returns only when the dialog has closed.
        // The line after it therefore marks the end of the dialog, not its opening.
        QTimer::singleShot(0, page, [this, &closed] {
            page->header()->tvButton()->click();
            closed = true;
        });
        return QTest::qWaitFor([&] { return closed; }, timeoutMs + 5000) && !overdue;
    }

    // Picks the first TV once the search has listed it, and waits for the cast.
    bool castToFirstTv() {
        // The lambda runs again on later turns while the cast is starting, so this flag keeps the
        // card from being clicked twice.
        bool picked = false;
        return castDialog([&](CastDialog *dialog) {
            if (!picked && !dialog->targetCards().isEmpty()) {
                picked = true;
                dialog->targetCards().first()->click();
            }
        });
    }

    // Declared first and so destroyed last: the app, the page and the fake device are gone before
    // the relay they talk to.
    std::unique_ptr<RelayServer> relay;
    FakeCastDevice living;
    FakeMdnsResponder responder;
    TempFolder folder;
    std::unique_ptr<WordlarkApp> app;
    // The navigator is handed the raw page, so this only observes it and turns null when the page
    // is deleted.
    QPointer<SolverPage> page;
    QStringList notices;
};

} // namespace

class TestCastTv : public QObject {
    Q_OBJECT

private slots:
    // Deferred deletions wait for an event loop, which a test run does not return to between
    // tests. Sending them here, for all objects, keeps widgets of one test from living into the
    // next.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Starts with no session at all, so the host that appears must come from the cast. It has a
    // room on the relay but is neither global nor LAN, and it must go when the cast does.
    void castingAloneHostsForTheTvAndStoppingEndsIt() {
        TvFixture f;
        QVERIFY(!f.page->sharing().session());
        QVERIFY2(f.castToFirstTv(), "the cast dialog did not close after picking the TV");

        HostSession *host = f.page->sharing().host();
        QVERIFY2(host, "casting while solving alone started no host");
        QVERIFY(!host->global() && !host->lan());
        QVERIFY2(host->roomCode(), "the TV-only host has no room on the relay");
        // The device reads what was sent in its own time.
        QTRY_COMPARE_WITH_TIMEOUT(appMessages(f.living).size(), 1, 5000);
        const QList<Json> sent = appMessages(f.living);
        QCOMPARE(QString::fromStdString(sent.at(0).dump()),
                 QString::fromStdString(watchMessage(*host->roomCode(), f.relay->url(), "party").dump()));
        // The header names the TV and says nothing of hosting.
        QCOMPARE(f.page->header()->subtitle().section(QStringLiteral("  \u00B7  "), 0, 0),
                 QStringLiteral("On Living Room"));
        QVERIFY(!f.page->header()->subtitle().contains(QStringLiteral("Hosting")));
        QCOMPARE(f.page->header()->tvButton()->toolTip(), QStringLiteral("Casting"));
        QCOMPARE(f.page->header()->playersButton()->count().value_or(0), 1);

        // Open again: the connected form, without a new search; Mirror, then stop.
        const qsizetype questions = f.responder.questions.size();
        QString title;
        bool searched = false;
        int step = 0;
        QVERIFY(f.castDialog([&](CastDialog *dialog) {
            searched = searched || f.page->tv().caster().searching();
            // Mirror is chosen one turn before stopping, so the view message goes out while the TV
            // is still connected and arrives as the second application message.
            if (step == 0) {
                title = dialog->title();
                QVERIFY(dialog->connectedForm());
                QVERIFY(!buttonOf(dialog, QStringLiteral("Get a code")));
                dialog->viewChoice()->button(cast_views::mirror)->click();
                step = 1;
            } else if (step == 1) {
                buttonOf(dialog, QStringLiteral("Stop casting"))->click();
                step = 2;
            }
        }));
        QCOMPARE(title, QStringLiteral("Casting to Living Room"));
        QVERIFY(!searched);
        QCOMPARE(f.responder.questions.size(), questions);
        QTRY_COMPARE(appMessages(f.living).size(), 2);
        QCOMPARE(QString::fromStdString(appMessages(f.living).at(1).dump()),
                 QStringLiteral(R"({"t":"view","view":"mirror"})"));
        QCOMPARE(f.app->settings().castView, QStringLiteral("mirror"));
        // Loads from disk again, which shows that the choice was written out and not merely
        // changed in the app's own settings.
        QCOMPARE(Settings::load().castView, QStringLiteral("mirror"));
        QVERIFY(!f.page->tv().caster().connected());
        QTRY_VERIFY(!f.living.received(kReceiverNamespace, QStringLiteral("STOP")).isEmpty());
        QVERIFY2(!f.page->sharing().session(), "the TV-only host outlived the cast");
        QCOMPARE(f.page->header()->tvButton()->toolTip(), QStringLiteral("Show on a TV"));
        // Stopping from the dialog is the user's own act, so it raises no notice; a cast ended by
        // the TV does.
        QVERIFY(!f.notices.contains(QStringLiteral("Casting stopped.")));
    }

    void stoppingTheCastOfAGlobalGameKeepsTheGame() {
        TvFixture f([](Settings &settings) { settings.hostMode = QStringLiteral("global"); });
        // Global mode makes the page host by itself. Waiting for the room code matters, since
        // casting earlier could not show that an existing game is reused.
        QTRY_VERIFY_WITH_TIMEOUT(f.page->sharing().host() && f.page->sharing().host()->roomCode(), 10000);
        HostSession *host = f.page->sharing().host();
        QVERIFY(f.castToFirstTv());
        // Comparing pointers proves that the cast joined the running host instead of replacing it.
        QCOMPARE(f.page->sharing().host(), host);
        QTRY_COMPARE_WITH_TIMEOUT(appMessages(f.living).size(), 1, 5000);
        QCOMPARE(QString::fromStdString(appMessages(f.living).at(0).dump()),
                 QString::fromStdString(watchMessage(host->code(), f.relay->url(), "party").dump()));
        QVERIFY(f.page->header()->subtitle().startsWith(
            QStringLiteral("Hosting online  \u00B7  On Living Room")));

        QVERIFY(f.castDialog(
            [&](CastDialog *dialog) { buttonOf(dialog, QStringLiteral("Stop casting"))->click(); }));
        QVERIFY(!f.page->tv().caster().connected());
        QCOMPARE(f.page->sharing().host(), host);
        QVERIFY(!host->endedReason());
        QVERIFY(host->global());
    }

    void viewChosenWhileNotCastingIsOnlySaved() {
        TvFixture f;
        bool chosen = false;
        QString explanation;
        QVERIFY(f.castDialog([&](CastDialog *dialog) {
            if (!chosen) {
                chosen = true;
                dialog->viewChoice()->button(cast_views::mirror)->click();
                explanation = dialog->viewLine()->text();
            } else if (!f.page->tv().caster().searching()) {
                buttonOf(dialog, QStringLiteral("Cancel"))->click();
            }
        }));
        QCOMPARE(explanation, QStringLiteral("Follows your cursor and clue, like your own screen."));
        QCOMPARE(f.app->settings().castView, QStringLiteral("mirror"));
        QCOMPARE(Settings::load().castView, QStringLiteral("mirror"));
        QVERIFY(appMessages(f.living).isEmpty());
        QVERIFY(!f.page->sharing().session());
    }

    void switchingTheModeSendsTheTvTheNewGame() {
        TvFixture f;
        QVERIFY(f.castToFirstTv());
        QTRY_COMPARE_WITH_TIMEOUT(appMessages(f.living).size(), 1, 5000);
        runTask(f.page->sharing().setMode(QStringLiteral("global")));
        HostSession *host = f.page->sharing().host();
        QVERIFY2(host && host->global(), "no Global game after the switch");
        // The second message carries the new game's code over the same connection, so the TV moves
        // along without being picked again. The view is still "party" because nothing changed it.
        QTRY_COMPARE_WITH_TIMEOUT(appMessages(f.living).size(), 2, 10000);
        QCOMPARE(QString::fromStdString(appMessages(f.living).at(1).dump()),
                 QString::fromStdString(watchMessage(host->code(), f.relay->url(), "party").dump()));
        QVERIFY(f.page->tv().caster().connected());
    }

    void aCastEndedByTheTvIsReported() {
        TvFixture f;
        QVERIFY(f.castToFirstTv());
        // Drops the connection from the device's side, with no request from the page, which is the
        // case the user has to be told about.
        f.living.closeClient();
        QTRY_VERIFY_WITH_TIMEOUT(f.notices.contains(QStringLiteral("Casting stopped.")), 5000);
        QCOMPARE(f.app->notices()->currentText(), QStringLiteral("Casting stopped."));
        QCOMPARE(f.page->header()->tvButton()->toolTip(), QStringLiteral("Show on a TV"));
        QVERIFY(!f.page->header()->subtitle().contains(QStringLiteral("Living Room")));
    }

    void closingThePageWhileCastingSaysNothing() {
        TvFixture f;
        QVERIFY(f.castToFirstTv());
        f.app->navigator()->pop();
        QTRY_VERIFY(!f.living.received(kReceiverNamespace, QStringLiteral("STOP")).isEmpty());
        // A notice that must not come cannot be waited for, so this leaves time for a late one
        // after the STOP has arrived.
        QTest::qWait(100);
        QVERIFY(!f.notices.contains(QStringLiteral("Casting stopped.")));
        // The signal connection ends with the page, so the overlay is checked as well. A different
        // notice there is acceptable.
        QVERIFY(!f.app->notices()->isShowing() ||
                f.app->notices()->currentText() != QStringLiteral("Casting stopped."));
    }

    void codeForABrowserScreen_data() {
        QTest::addColumn<bool>("streamer");
        QTest::newRow("shown") << false;
        QTest::newRow("streamer mode") << true;
    }
    void codeForABrowserScreen() {
        QFETCH(bool, streamer);
        TvFixture f([streamer](Settings &settings) { settings.streamerMode = streamer; });
        bool asked = false;
        bool fetchingSeen = false;
        QString linkLine, shown, peeked, released, address;
        bool peekShown = false;
        QVERIFY(f.castDialog([&](CastDialog *dialog) {
            if (!asked) {
                asked = true;
                linkLine = dialog->linkLine()->text();
                dialog->getCodeButton()->click();
                // Read in the same turn as the click, before the relay's answer can be handled, so
                // it catches the short state where the button is disabled and the code is still on
                // its way.
                fetchingSeen = dialog->fetching() && !dialog->getCodeButton()->isEnabled();
                return;
            }
            if (!dialog->code())
                return;
            shown = dialog->codeLine()->text();
            address = dialog->addressLine()->text();
            peekShown = dialog->peekButton()->isVisible();
            // The code shows only while the button is held. Press, read, release and read again
            // within one turn, so both states are captured before the dialog is cancelled.
            if (peekShown) {
                QTest::mousePress(dialog->peekButton(), Qt::LeftButton);
                peeked = dialog->codeLine()->text();
                QTest::mouseRelease(dialog->peekButton(), Qt::LeftButton);
                released = dialog->codeLine()->text();
            }
            buttonOf(dialog, QStringLiteral("Cancel"))->click();
        }));
        const QString page = services::relayTvPageUrl(f.relay->url());
        QCOMPARE(page, f.relay->url().replace(QStringLiteral("ws://"), QStringLiteral("http://")) +
                           QStringLiteral("/tv"));
        QCOMPARE(linkLine, QStringLiteral("On the TV, open ") + page +
                               QStringLiteral(" in its web browser (Silk on Fire TV), then enter a code."));
        QVERIFY(fetchingSeen);
        HostSession *host = f.page->sharing().host();
        QVERIFY2(host && host->roomCode(), "no TV-only host with a room");
        QVERIFY(!host->global() && !host->lan());
        const QString code = *host->roomCode();
        QCOMPARE(address, page);
        QCOMPARE(peekShown, streamer);
        if (streamer) {
            QCOMPARE(shown, QStringLiteral("\u2022 \u2022 \u2022 \u2022 \u2022 \u2022"));
            QCOMPARE(peeked, spacedCode(code));
            QCOMPARE(released, shown);
        } else {
            QCOMPARE(shown, spacedCode(code));
        }
        // Nothing was cast, and the screen's host stays for the browser.
        QVERIFY(appMessages(f.living).isEmpty());
        // Unlike a stopped cast, closing the dialog must leave this host running, or the code just
        // typed into the browser would lead nowhere.
        QVERIFY(f.page->sharing().host());
    }

    void failuresAreShownInTheDialog() {
        TvFixture f;
        f.living.launch = FakeCastDevice::Launch::NotFound;
        // Replaces the address the fixture set, after the page exists. The code request still has
        // to pick it up, so the relay address must be read when it is needed.
        qputenv("WORDLARK_RELAY", QStringLiteral("ws://127.0.0.1:%1").arg(closedPort()).toUtf8());
        int step = 0;
        QString castError, codeError;
        bool cardsEnabled = false, getCodeEnabled = false;
        QVERIFY(f.castDialog([&](CastDialog *dialog) {
            if (step == 0 && !dialog->targetCards().isEmpty()) {
                dialog->targetCards().first()->click();
                step = 1;
            } else if (step == 1 && !dialog->errorText().isEmpty()) {
                castError = dialog->errorText();
                cardsEnabled = !dialog->targetCards().isEmpty() && dialog->targetCards().first()->isEnabled();
                dialog->getCodeButton()->click();
                step = 2;
            } else if (step == 2 && !dialog->fetching() && !dialog->errorText().isEmpty()) {
                codeError = dialog->errorText();
                getCodeEnabled = dialog->getCodeButton()->isEnabled();
                buttonOf(dialog, QStringLiteral("Cancel"))->click();
            }
        }));
        QCOMPARE(castError,
                 QStringLiteral("Living Room could not start WORDLARK. While it is in testing, it only "
                                "runs on Chromecasts registered in the Google Cast console."));
        QVERIFY(cardsEnabled);
        QCOMPARE(codeError,
                 QStringLiteral("Could not reach the WORDLARK server. Check your internet connection."));
        QVERIFY(getCodeEnabled);
        QVERIFY(!f.page->tv().caster().connected());
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this .cpp and not
// in a header.
WORDLARK_TEST(TestCastTv)
#include "tst_cast_tv.moc"
