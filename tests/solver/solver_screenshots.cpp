// Renders the solver page to PNG files for looking at it:
//   solver_screenshots <folder>
// Wide and compact, light and dark, with the drawer open, a check notice, the
// keyboard focus on buttons and the dialogs; then all of it with large text.
#include "app/theme_choice.h"
#include "app/ui/navigator.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/theme.h"
#include "app/ui/wordlark_app.h"
#include "game/ui/play_help_dialog.h"
#include "game/ui/puzzle_info_dialog.h"
#include "game/ui/rebus_dialog.h"
#include "game/ui/solver_page.h"
#include "game/ui/solver_settings_dialog.h"
#include "testsupport/sample_crossword.h"
#include "testsupport/screenshots.h"
#include "testsupport/temp_folder.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

using namespace wordlark;

namespace {

// Set once in main before the first renderAll; save and the timer callback in renderAll both read
// it.
QString g_folder;

// Gives the keyboard focus to the shown widget of that accessible name.
void focusNamed(QWidget *root, const QString &name) {
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        // Hidden widgets are passed over, since one may carry the same name. If nothing visible
        // matches, the focus stays where it was and the picture shows that.
        if (widget->accessibleName() == name && widget->isVisible()) {
            // The Tab reason tells the widget that the focus came from the keyboard, which is what
            // the focus pictures are meant to show.
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void save(QWidget *widget, const QString &name) {
    test::saveScreenshot(widget, g_folder, name, 400);
}

// The element type RemoteView is built from here: `cursor` is a square index, and `across` picks
// which of the two words through that square counts.
struct Others {
    QString name;
    int color;
    int cursor;
    bool across;
};

// Takes one whole set of pictures. The suffix keeps the sets from overwriting each other. The
// progress folder differs per call because each set uses the same stem and ends with a filled
// grid, which the next set could otherwise pick up.
void renderAll(ThemeMode mode, const QString &suffix, const QString &progressFolder) {
    WordlarkApp app;
    themeChoice().setMode(mode);
    app.settings().themeMode = themeModeName(mode);
    app.settings().assistsEnabled = true;
    app.settings().playerColor = 0;
    test::PuzBuilder builder = test::sampleCrossword(15, 15, 7);
    builder.title = "Tuesday Warm-Up";
    builder.author = "Ann Lee";
    builder.copyright = "\xA9 2025 Ann Lee";
    builder.notes = "Theme answers hide a kind of bird.";
    const PuzFile puzzle = PuzFile::parse(builder.build());
    Entry entry;
    entry.stem = QStringLiteral("tuesday-warm-up");
    entry.puzPath = QStringLiteral("/home/ann/Puzzles/tuesday-warm-up.puz");
    SolverPage::Options options;
    options.dateLabel = QStringLiteral("Tuesday, March 4, 2025");
    options.progressFolder = progressFolder;
    auto *page = new SolverPage(entry, puzzle, app.settings(), options);
    app.resize(1280, 820);
    app.show();
    app.navigator()->push(page);

    Game &game = page->game();
    // Some letters: a few right, one wrong, one pencilled.
    for (int i = 0; i < 6; ++i)
        game.type(puzzle.answers().at(game.cursor()));
    // The wrong letter gives the check picture further down something to mark.
    game.type(QStringLiteral("Q"));
    game.nextWord();
    game.togglePencilMode();
    game.type(puzzle.answers().at(game.cursor()));
    game.togglePencilMode();
    game.nextWord();
    game.nextWord();
    const Word &other = game.downWords()[3];
    SharingStatus sharing;
    sharing.role = SharingStatus::Role::host;
    sharing.lan = true;
    // The host plus the two others handed to RemoteView below.
    sharing.playerCount = 3;
    page->setSharing(
        sharing, RemoteView(game, QList<Others>{{"OtterMango", 1, other.cells.at(1), false},
                                                {"Quokka Plum", 2, game.downWords()[8].cells.at(0), false}}));
    save(&app, QStringLiteral("solver-wide-") + suffix);
    focusNamed(page, QStringLiteral("Reveal"));
    save(&app, QStringLiteral("solver-wide-focus-header-") + suffix);
    focusNamed(page, QStringLiteral("Pencil"));
    save(&app, QStringLiteral("solver-wide-focus-bar-") + suffix);
    focusNamed(page, QStringLiteral("Zoom out"));
    save(&app, QStringLiteral("solver-wide-focus-zoom-") + suffix);
    // Takes the focus off the zoom button, so that the pictures from here on show no focused
    // button.
    page->setFocus();

    page->assist(false, Scope::puzzle);
    save(&app, QStringLiteral("solver-wide-check-") + suffix);
    // Otherwise the notice could still lie over the next pictures.
    app.notices()->dismiss();

    page->toggleCluePanel();
    save(&app, QStringLiteral("solver-wide-no-panel-") + suffix);
    page->toggleCluePanel();

    app.resize(420, 820);
    save(&app, QStringLiteral("solver-compact-") + suffix);
    page->setDrawerOpen(true);
    save(&app, QStringLiteral("solver-compact-drawer-") + suffix);
    page->setDrawerOpen(false);
    app.settings().onScreenKeyboardChoice = true;
    // An empty RemoteView takes the two other cursors off the page for the keyboard pictures.
    page->setSharing(sharing, RemoteView{});
    save(&app, QStringLiteral("solver-compact-keyboard-") + suffix);
    app.resize(1280, 820);
    save(&app, QStringLiteral("solver-wide-keyboard-") + suffix);
    app.settings().onScreenKeyboardChoice = false;
    page->setSharing(sharing, RemoteView{});

    // The dialogs have `app` as their parent but are owned here. Locals go in reverse order, so
    // each dialog is deleted, and leaves its parent, before `app` is.
    std::unique_ptr<DialogFrame> help(makePlayHelp(&app, false, false));
    save(help.get(), QStringLiteral("dialog-help-") + suffix);
    std::unique_ptr<DialogFrame> info(makePuzzleInfo(&app, game, options.dateLabel, entry.puzPath));
    save(info.get(), QStringLiteral("dialog-info-") + suffix);
    SolverSettingsDialog settings(&app, app.settings(), true, {});
    save(&settings, QStringLiteral("dialog-settings-") + suffix);
    RebusDialog rebus(&app, QStringLiteral("HE"));
    save(&rebus, QStringLiteral("dialog-rebus-") + suffix);
    rebus.hide();

    // Solved: the rating question over the page.
    QTimer::singleShot(600, [&app, suffix] {
        // The timer is started before the reveal because the rating question is modal: it may hold
        // up the code below in its own event loop until this callback closes it.
        if (auto *dialog = QApplication::activeModalWidget()) {
            dialog->grab().save(QDir(g_folder).filePath(QStringLiteral("dialog-solved-") + suffix + ".png"));
            app.grab().save(QDir(g_folder).filePath(QStringLiteral("solver-solved-") + suffix + ".png"));
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        }
    });
    game.reveal(Scope::puzzle);
    // Twice the timer's delay, so that the callback, which holds a reference to `app`, has run
    // before `app` goes out of scope.
    test::settle(1200);
}

} // namespace

int main(int argc, char *argv[]) {
    test::TempFolder home;
    // Set before any app exists, so that the settings come from the temporary folder and the
    // user's own file is left alone.
    qputenv("WORDLARK_SETTINGS", home.filePath(QStringLiteral("settings.json")).toUtf8());
    QApplication application(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_folder);
    renderAll(ThemeMode::Light, QStringLiteral("light"), home.filePath(QStringLiteral("progress")));
    renderAll(ThemeMode::Dark, QStringLiteral("dark"), home.filePath(QStringLiteral("progress-dark")));
    // A system text size half again as large as usual.
    setTextScaleOverride(1.5);
    // The text scale stays in force once set, so the sets at normal size have to come first.
    renderAll(ThemeMode::Light, QStringLiteral("large-light"),
              home.filePath(QStringLiteral("progress-large")));
    renderAll(ThemeMode::Dark, QStringLiteral("large-dark"),
              home.filePath(QStringLiteral("progress-large-dark")));
    return 0;
}
