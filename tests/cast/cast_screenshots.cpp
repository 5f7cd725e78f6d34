// Renders the cast dialog to PNG files for looking at it:
//   cast_screenshots <folder>
// Searching, TVs listed, one being connected, a code for a browser, the code
// in streamer mode, no TVs with an error, and casting; light and dark. The
// caster is a stand-in: nothing touches the network.
#include "app/theme_choice.h"
#include "app/ui/navigator.h"
#include "app/ui/wordlark_app.h"
#include "base/errors.h"
#include "cast/caster.h"
#include "cast/ui/cast_dialog.h"
#include "cast/ui/cast_target_card.h"
#include "testsupport/screenshots.h"
#include "testsupport/temp_folder.h"

#include <QApplication>
#include <QPushButton>

#include <qcoro/qcorotimer.h>

using namespace wordlark;
using namespace wordlark::test;
using namespace std::chrono_literals;

namespace {

// Set in main before the first rendering and read by save().
QString g_folder;

// A caster whose state the program sets.
class StandInCaster final : public Caster {
public:
    // Searching and connecting finish at once and change nothing, so the dialog shows just what
    // set() was given.
    QCoro::Task<> search() override { co_return; }
    QCoro::Task<> connect(CastTarget) override { co_return; }
    void send(const Json &) override {}
    void disconnect() override {}

    // The three values are set before the single notify(), so a listener sees them together and no
    // state in between. Leaving out the last argument clears an earlier connection.
    void set(QList<CastTarget> targets, bool searching, std::optional<CastTarget> connected = {}) {
        setTargets(std::move(targets));
        setSearching(searching);
        setConnected(std::move(connected));
        notify();
    }
};

const QList<CastTarget> kTargets{
    {QStringLiteral("1"), QStringLiteral("Living Room TV"), QStringLiteral("Chromecast with Google TV")},
    {QStringLiteral("2"), QStringLiteral("Kitchen display"), QStringLiteral("Nest Hub")},
    {QStringLiteral("3"), QStringLiteral("Cast device at 192.168.1.31"), QStringLiteral("192.168.1.31")},
};

CastDialog::Options options(bool streamer) {
    CastDialog::Options options;
    options.view = QStringLiteral("party");
    options.streamerMode = streamer;
    options.tvPageUrl = QStringLiteral("https://relay.wordlark.example/tv");
    // The code is returned without waiting, so a picture taken right after fetchCode() can show
    // it.
    options.getCode = []() -> QCoro::Task<QString> { co_return QStringLiteral("B4YY7Z"); };
    // Never finishes: the card stays in its connecting state.
    options.pick = [](CastTarget) -> QCoro::Task<> { co_await QCoro::sleepFor(1h); };
    options.changeView = [](QString) {};
    options.stop = [] {};
    return options;
}

void save(QWidget *widget, const QString &name) {
    // Polishing applies the style first, because fonts and margins decide the size that
    // adjustSize() picks. A widget that is already visible is not shown again, so one dialog can
    // be saved in several states.
    widget->ensurePolished();
    if (!widget->isVisible())
        widget->show();
    widget->adjustSize();
    saveScreenshot(widget, g_folder, name, 300);
}

void renderAll(ThemeMode mode, const QString &theme) {
    WordlarkApp app;
    // The mode is set before the window is shown and before a dialog is made, so both start in the
    // theme being rendered.
    themeChoice().setMode(mode);
    app.resize(1100, 760);
    app.show();
    // An empty page serves as the background; it is popped again at the end of the function.
    app.navigator()->push(new QWidget);
    settle(250);

    StandInCaster caster;
    caster.set({}, true);
    {
        CastDialog dialog(&app, caster, options(false));
        // The same state is set again now that the dialog exists, so it also arrives through
        // notify().
        caster.set({}, true);
        save(&dialog, QStringLiteral("cast-searching-") + theme);
        caster.set(kTargets, false);
        save(&dialog, QStringLiteral("cast-devices-") + theme);
        // pick() sleeps for an hour, so the dialog is saved while the connection is still pending.
        // The block then ends and destroys the dialog.
        dialog.pickTarget(kTargets.first());
        save(&dialog, QStringLiteral("cast-connecting-") + theme);
    }
    {
        // From here on the caster is set first, so these dialogs are built with their state
        // already in place.
        caster.set(kTargets, false);
        CastDialog dialog(&app, caster, options(false));
        dialog.fetchCode();
        save(&dialog, QStringLiteral("cast-code-") + theme);
    }
    {
        caster.set({}, false);
        CastDialog dialog(&app, caster, options(true));
        dialog.fetchCode();
        dialog.chooseView(QStringLiteral("mirror"));
        save(&dialog, QStringLiteral("cast-streamer-") + theme);
    }
    {
        caster.set({}, false);
        CastDialog::Options failing = options(false);
        failing.getCode = []() -> QCoro::Task<QString> {
            throw UserError(
                QStringLiteral("Could not reach the WORDLARK server. Check your internet connection."));
            // This line is not reached, but its co_return makes the lambda a coroutine. The error
            // is therefore kept in the task and appears where the dialog awaits it; in a plain
            // function it would be thrown by the call itself.
            co_return QString();
        };
        CastDialog dialog(&app, caster, failing);
        dialog.fetchCode();
        save(&dialog, QStringLiteral("cast-error-") + theme);
    }
    {
        caster.set(kTargets, false, kTargets.first());
        CastDialog dialog(&app, caster, options(false));
        save(&dialog, QStringLiteral("cast-connected-") + theme);
    }
    app.navigator()->pop();
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_folder);
    TempFolder settingsFolder;
    // The variable has to be set before renderAll(), which changes the theme mode, so that the
    // program works with a settings file in the temporary folder. The folder is a local of main
    // and so outlives both renderings.
    qputenv("WORDLARK_SETTINGS", settingsFolder.filePath(QStringLiteral("settings.json")).toUtf8());
    renderAll(ThemeMode::Light, QStringLiteral("light"));
    renderAll(ThemeMode::Dark, QStringLiteral("dark"));
    return 0;
}
