// Renders the sharing dialogs to PNG files for looking at them:
//   sharing_screenshots <folder>
// The join dialog (empty, with three games, busy, with an error), the players
// dialog (offline, Local Wi-Fi, Global, a joiner, streamer mode) and the code
// card, over a wide and a compact window, in the light and the dark theme.
// Everything stays on loopback.
#include "app/theme_choice.h"
#include "app/ui/navigator.h"
#include "app/ui/wordlark_app.h"
#include "fake_relay.h"
#include "net/solver_sharing.h"
#include "net/ui/code_card.h"
#include "net/ui/join_dialog.h"
#include "net/ui/people_dialog.h"
#include "session_fixtures.h"
#include "testsupport/screenshots.h"
#include "testsupport/temp_folder.h"

#include <QApplication>
#include <QLineEdit>
#include <QTcpServer>

using namespace wordlark;
using namespace wordlark::test;
using namespace std::chrono_literals;

namespace {

// Set by main() before the first render; save() reads it for each picture.
QString g_folder;

// Can be called repeatedly on one dialog as its state changes: it is shown only the first time,
// but sized to its present content each time.
void save(QWidget *widget, const QString &name) {
    widget->ensurePolished();
    if (!widget->isVisible())
        widget->show();
    widget->adjustSize();
    saveScreenshot(widget, g_folder, name, 300);
}

// A solver page's sharing on loopback, with a fake relay for Global.
struct Sharing {
    // The readPuz callback keeps `this`, so the object must stay where it was built. Members are
    // built in declaration order, which gives the game its clock and puzzle bytes; `sharing` comes
    // last and is therefore destroyed first, while the game and relay it uses still exist.
    explicit Sharing(Settings &settings) : puzBytes(catGridBytes()), game(PuzFile::parse(puzBytes), clock) {
        SolverSharing::Options options;
        options.readPuz = [this] { return puzBytes; };
        options.host.connectWire = relay.connector();
        options.host.relayCloseDelay = 10ms;
        options.host.listenAddress = QHostAddress::LocalHost;
        options.host.announcer.targets = QList<QHostAddress>{QHostAddress::LocalHost};
        options.host.announcer.port = 9;
        sharing = std::make_unique<SolverSharing>(settings, game, std::move(options));
    }
    FakeClock clock;
    FakeRelay relay;
    QByteArray puzBytes;
    Game game;
    std::unique_ptr<SolverSharing> sharing;
};

std::unique_ptr<ClientSession> joinLan(const HostSession &host, const QString &name, int color) {
    return runTask(ClientSession::join(QStringLiteral("127.0.0.1"), host.port(), name, color, host.code()));
}

JoinDialog::Options joinOptions(const QHash<quint16, GameInfo> &infos) {
    JoinDialog::Options options;
    options.browser.address = QHostAddress::LocalHost;
    options.browser.port = 0;
    // The hash is captured by value because the callback outlives this function's reference to it.
    // The port alone picks the answer, and an unlisted port yields a default GameInfo.
    options.browser.ask = [infos](QHostAddress, quint16 port) -> QCoro::Task<GameInfo> {
        co_return infos.value(port);
    };
    return options;
}

// Hands the browser an announcement directly, with no socket involved. For "g1" and 5001 the text
// is {"app":"wordlark","v":2,"id":"g1","port":5001}; the browser's `ask` callback then supplies
// the details for that port.
void announce(JoinDialog &dialog, const QString &id, int port) {
    dialog.browser().handleDatagram(
        QStringLiteral(R"({"app":"wordlark","v":2,"id":"%1","port":%2})").arg(id).arg(port).toUtf8(),
        QHostAddress::LocalHost);
}

// Builds a fresh window for the theme and goes through all dialogs twice, wide and then compact.
// Each block scopes its dialogs and sessions, so they are gone before the next picture is set up.
void renderAll(ThemeMode mode, const QString &theme) {
    WordlarkApp app;
    themeChoice().setMode(mode);
    Settings &settings = app.settings();
    settings.playerName = QStringLiteral("OtterMango");
    settings.playerColor = 2;
    for (const bool compact : {false, true}) {
        // Ends every file name, so "join-empty-" in the compact dark pass becomes
        // "join-empty-compact-dark" and no pass overwrites another.
        const QString suffix = (compact ? QStringLiteral("compact-") : QStringLiteral("wide-")) + theme;
        app.resize(compact ? 400 : 1100, 760);
        app.show();
        app.navigator()->push(new QWidget);
        settle(250);

        // Join dialog.
        const QHash<quint16, GameInfo> infos{
            {5001, GameInfo{QStringLiteral("Quokka Plum"), QStringLiteral("Saturday Stumper"), 3, true, 1}},
            {5002, GameInfo{QStringLiteral("Badger"), QStringLiteral("Tuesday mini"), 1, false, 4}},
            {5003, GameInfo{QStringLiteral("Zebra Lime"),
                            QStringLiteral("A rather long puzzle title that will not fit on one line"), 2,
                            true, 6}}};
        {
            JoinDialog dialog(&app, settings, joinOptions(infos));
            save(&dialog, QStringLiteral("join-empty-") + suffix);
            announce(dialog, QStringLiteral("g1"), 5001);
            announce(dialog, QStringLiteral("g2"), 5002);
            announce(dialog, QStringLiteral("g3"), 5003);
            settle(200);
            save(&dialog, QStringLiteral("join-games-") + suffix);
            // Five characters, one short of a code, so the join ends in the format hint without a
            // connection. The returned task is dropped on purpose: a QCoro task starts at once and
            // needs no awaiting.
            dialog.codeField()->setText(QStringLiteral("B1YY0"));
            dialog.joinByCode();
            save(&dialog, QStringLiteral("join-error-") + suffix);
            QTcpServer silent; // accepts and never answers: the dialog stays busy
            // Port 0 lets the system pick a free port, which is read back for the address typed
            // below.
            silent.listen(QHostAddress::LocalHost, 0);
            dialog.addressField()->setText(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
            dialog.joinByAddress();
            save(&dialog, QStringLiteral("join-busy-") + suffix);
        }

        // Players dialog.
        for (const QString &modeName :
             {QStringLiteral("offline"), QStringLiteral("local"), QStringLiteral("global")}) {
            Sharing host(settings);
            runTask(host.sharing->setMode(modeName), 5000);
            // Declared after `host`, so Bo's session is destroyed before the host it is connected
            // to.
            std::unique_ptr<ClientSession> bo;
            if (modeName == QLatin1String("local"))
                bo = joinLan(*host.sharing->host(), QStringLiteral("Bo"), 4);
            // Gives the join time to show up in the host's roster before the dialog is pictured.
            settle(100);
            PeopleDialog dialog(&app, *host.sharing);
            save(&dialog, QStringLiteral("players-") + modeName + u'-' + suffix);
            // The card is built from the host session, so it is drawn only for the two modes that
            // open one.
            if (modeName != QLatin1String("offline")) {
                CodeCard card(*host.sharing->host(), false);
                card.resize(460, card.sizeHint().height());
                save(&card, QStringLiteral("code-card-") + modeName + u'-' + suffix);
            }
        }
        {
            // These settings belong to the window and are shared by both passes, so the flag is
            // turned off again at the end of the block.
            settings.streamerMode = true;
            Sharing host(settings);
            runTask(host.sharing->setMode(QStringLiteral("local")), 5000);
            std::unique_ptr<ClientSession> bo =
                joinLan(*host.sharing->host(), QStringLiteral("Quokka Plum"), 1);
            settle(100);
            PeopleDialog dialog(&app, *host.sharing);
            save(&dialog, QStringLiteral("players-streamer-") + suffix);
            settings.streamerMode = false;
        }
        {
            // The host gets its own settings because its name and code rule must differ from the
            // joiner's, whose settings are the window's.
            Settings hostSettings;
            hostSettings.playerName = QStringLiteral("Quokka Plum");
            hostSettings.requireCode = false;
            Sharing host(hostSettings);
            runTask(host.sharing->setMode(QStringLiteral("local")), 5000);
            Sharing joiner(settings);
            // This side never chooses a mode; adopting a joined session is what makes its dialog
            // show the joiner's view.
            joiner.sharing->adopt(joinLan(*host.sharing->host(), settings.playerName, 2));
            std::unique_ptr<ClientSession> third =
                joinLan(*host.sharing->host(), QStringLiteral("Badger"), 5);
            settle(200);
            PeopleDialog dialog(&app, *joiner.sharing);
            save(&dialog, QStringLiteral("players-joiner-") + suffix);
        }
        // Undoes the push at the top of the pass, so pages don't pile up between the two sizes.
        app.navigator()->pop();
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_folder);
    TempFolder settingsFolder;
    // Must come before renderAll() builds a WordlarkApp, so the run uses a settings file in the
    // temporary folder. The folder object lives until main() returns, longer than both windows.
    qputenv("WORDLARK_SETTINGS", settingsFolder.filePath(QStringLiteral("settings.json")).toUtf8());
    renderAll(ThemeMode::Light, QStringLiteral("light"));
    renderAll(ThemeMode::Dark, QStringLiteral("dark"));
    return 0;
}
