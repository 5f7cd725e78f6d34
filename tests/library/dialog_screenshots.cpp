// Renders the library's dialogs to PNG files for looking at them:
//   library_dialog_screenshots <folder>
// Each dialog is drawn over a wide and a compact window, in the light and the dark theme.
#include "app/theme_choice.h"
#include "app/ui/navigator.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/wordlark_app.h"
#include "library/ui/add_puzzles_dialog.h"
#include "library/ui/date_range_dialog.h"
#include "library/ui/import_run.h"
#include "library/ui/library_dialog.h"
#include "library/ui/password_dialog.h"
#include "library/ui/skipped_dialog.h"
#include "testsupport/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace wordlark;

namespace {

// Set once in main() before anything is rendered, and read by save().
QString g_folder;

// Can be called again on a dialog that is already open. It is then only resized, since a message
// that has appeared meanwhile may need more room, and drawn under the new name.
void save(QWidget *widget, const QString &name) {
    widget->ensurePolished();
    if (!widget->isVisible())
        widget->show();
    widget->adjustSize();
    test::saveScreenshot(widget, g_folder, name, 250);
}

// Makes 250 entries, 4 written out and 246 numbered ones, so that the list has to scroll. The
// first ones test the layout: a reason long enough to wrap, and a file name without spaces, which
// offers no word break.
ImportResult manySkipped() {
    ImportResult result;
    result.skip(QStringLiteral("Sunday Times 2024-03-03.pdf.crdownload"),
                QStringLiteral("not a .puz, .ipuz, .pdf or .zip file"));
    result.skip(QStringLiteral("giant.puz"), QStringLiteral("too large to be a crossword"));
    result.skip(QStringLiteral("old-archive.zip"),
                QStringLiteral("uses old-style ZipCrypto encryption, which is easily "
                               "broken; re-create it with AES-256"));
    result.skip(QStringLiteral(
                    "an_extremely_long_file_name_without_any_spaces_that_goes_on_and_on_and_on_forever.puz"),
                QStringLiteral("not a readable crossword"));
    for (int i = 0; i < 246; ++i)
        result.skip(QStringLiteral("notes %1.txt").arg(i + 1),
                    QStringLiteral("not a .puz, .ipuz, .pdf or .zip file"));
    return result;
}

// Draws the whole set for one theme. Each dialog has a block of its own, so it is destroyed before
// the next one opens over the same window.
void renderAll(ThemeMode mode, const QString &theme) {
    WordlarkApp app;
    // Follows the creation of the window, because a new window starts in the saved theme mode and
    // would undo an earlier choice.
    themeChoice().setMode(mode);
    for (const bool compact : {false, true}) {
        // Keeps the four passes apart in the file names, as in "skipped-compact-dark".
        const QString suffix = (compact ? QStringLiteral("compact-") : QStringLiteral("wide-")) + theme;
        app.resize(compact ? 400 : 1100, 760);
        app.show();
        // An empty page stands behind the dialogs. It is popped at the end of the pass, so the
        // second width starts from the same stack.
        app.navigator()->push(new QWidget);
        test::settle(250);

        {
            AddPuzzlesDialog dialog(&app);
            save(&dialog, QStringLiteral("add-puzzles-") + suffix);
            dialog.linkField()->setText(QStringLiteral("example.com/crosswords/monday.puz"));
            // Submits through the dialog's own method, so the second picture shows the state it
            // reaches by itself.
            dialog.submitLink();
            save(&dialog, QStringLiteral("add-puzzles-error-") + suffix);
        }
        {
            LibraryDialog dialog(&app, QStringLiteral("/home/sam/WORDLARK/puzzles"), true);
            save(&dialog, QStringLiteral("library-first-run-") + suffix);
        }
        {
            // On Linux, /proc takes no new folders, so acceptFolder() runs into a real failure
            // whatever rights the user has.
            LibraryDialog dialog(&app, QStringLiteral("/proc/cannot/be/made"), false);
            dialog.acceptFolder();
            save(&dialog, QStringLiteral("library-error-") + suffix);
        }
        {
            PasswordDialog dialog(&app, QString());
            dialog.field()->setText(QStringLiteral("swordfish"));
            save(&dialog, QStringLiteral("passphrase-") + suffix);
        }
        {
            // The message is handed over on creation, so this takes a second dialog rather than a
            // change to the first.
            PasswordDialog dialog(&app,
                                  QStringLiteral("That passphrase didn't open it. Check it and try again."));
            dialog.field()->setText(QStringLiteral("swordfish"));
            dialog.setRevealed(true);
            save(&dialog, QStringLiteral("passphrase-error-") + suffix);
        }
        {
            SkippedDialog dialog(&app, manySkipped());
            save(&dialog, QStringLiteral("skipped-") + suffix);
        }
        {
            DateRangeDialog dialog(&app, DateRange({2024, 3, 5}, {2024, 3, 19}), {2023, 11, 2},
                                   {2024, 4, 28});
            save(&dialog, QStringLiteral("date-range-") + suffix);
            // A single pick, after the range of 5 to 19 March, and no second one: the picture
            // shows the dialog with a choice half made.
            dialog.pickDay({2024, 3, 27});
            save(&dialog, QStringLiteral("date-range-picking-") + suffix);
        }
        {
            ImportProgressDialog dialog(&app, QStringLiteral("Adding puzzles…"));
            save(&dialog, QStringLiteral("import-progress-") + suffix);
        }
        // The action does nothing because nobody presses it; it is there so that the notice is
        // drawn with its button.
        showNotice(&app, Notice{QStringLiteral("Added 3 puzzles · 1 already in your library · 2 skipped."),
                                QStringLiteral("Details"), [] {}, true});
        save(&app, QStringLiteral("import-notice-") + suffix);
        // Without this the notice could still be showing when the next width is drawn.
        app.notices()->dismiss();
        app.navigator()->pop();
    }
}

} // namespace

int main(int argc, char **argv) {
    // Declared before the application so that it is destroyed after it. The variable is set before
    // any window exists, which keeps the run away from the user's own settings.
    QTemporaryDir settings;
    qputenv("WORDLARK_SETTINGS", settings.filePath(QStringLiteral("settings.json")).toUtf8());
    QApplication application(argc, argv);
    // Without an argument the pictures go to the current folder.
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_folder);
    renderAll(ThemeMode::Light, QStringLiteral("light"));
    renderAll(ThemeMode::Dark, QStringLiteral("dark"));
    return 0;
}
