// Renders the home screen to PNG files for looking at it:
//   home_screenshots <folder>
// Both layouts in both themes, with a library of forty puzzles in mixed states,
// the keyboard focus on a row and on the stars; then all of it with large text.
#include "app/theme_choice.h"
#include "app/ui/theme.h"
#include "dialog_driver.h"
#include "game/ui/rate_dialog.h"
#include "game/ui/star_rating.h"
#include "home_fixture.h"
#include "library/ui/library_dialog.h"

#include "library/ui/home_widgets.h"
#include "library/ui/library_list.h"
#include "library/ui/suggestion_card.h"
#include "testsupport/screenshots.h"

#include <QDir>
#include <QPainter>

using namespace wordlark;

namespace {

void save(QWidget *widget, const QString &folder, const QString &name) {
    test::saveScreenshot(widget, folder, name, 400);
}

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    // A relative default, so the folder is created below the current one.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("home-screenshots");
    QDir().mkpath(folder);
    for (const auto &look : {std::tuple{ThemeMode::Light, QStringLiteral("light"), 1.0},
                             std::tuple{ThemeMode::Dark, QStringLiteral("dark"), 1.0},
                             std::tuple{ThemeMode::Light, QStringLiteral("large-light"), 1.5},
                             std::tuple{ThemeMode::Dark, QStringLiteral("large-dark"), 1.5}}) {
        const ThemeMode mode = std::get<0>(look);
        const QString suffix = std::get<1>(look);
        // Set before the fixture creates its window, so the page is laid out at this text size
        // from the start.
        setTextScaleOverride(std::get<2>(look));
        test::HomeFixture f([](test::HomeFolders &folders, Settings &settings) {
            folders.fillMixed(settings);
            // Must be spelled exactly as fillMixed() builds the stem of its third puzzle.
            settings.suggestion = QStringLiteral("2024-03-26 - Winter Words");
        });
        // Comes after the fixture because a new window starts in the saved theme mode.
        themeChoice().setMode(mode);
        f.scanned();
        save(f.app.get(), folder, QStringLiteral("home-wide-") + suffix);
        LibraryListView *list = f.page->list();
        // The focus is given as the Tab key would give it, so the picture shows the marking that
        // keyboard users see.
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        save(f.app.get(), folder, QStringLiteral("home-wide-focus-row-") + suffix);
        f.page->card()->findChild<StarRating *>()->setFocus(Qt::TabFocusReason);
        save(f.app.get(), folder, QStringLiteral("home-wide-focus-stars-") + suffix);
        f.page->card()->playButton()->setFocus(Qt::TabFocusReason);
        save(f.app.get(), folder, QStringLiteral("home-wide-focus-play-") + suffix);
        // Takes the focus off the play button, which would otherwise keep its marking in the
        // pictures that follow.
        f.page->setFocus();
        // The fifth title of fillMixed(), one of those that exist only as a PDF.
        f.state().setSuggestion(f.entry(QStringLiteral("2024-03-24 - Kitchen Table")));
        save(f.app.get(), folder, QStringLiteral("home-wide-pdf-only-") + suffix);
        // The fourth title has both a puzzle and a print edition, and a rating of 1 + 3 % 5 = 4.
        f.state().setSuggestion(f.entry(QStringLiteral("2024-03-25 - Night Owls")));
        f.state().setRatingFilter(3);
        save(f.app.get(), folder, QStringLiteral("home-wide-filtered-") + suffix);
        // Cleared first, so that the empty list in the next picture comes from the search alone.
        f.state().setRatingFilter(0);
        f.state().setSearch(QStringLiteral("no such puzzle"));
        save(f.app.get(), folder, QStringLiteral("home-wide-no-match-") + suffix);
        f.state().setSearch({});
        f.app->resize(400, 820);
        save(f.app.get(), folder, QStringLiteral("home-compact-") + suffix);
        f.page->compactScroll()->verticalScrollBar()->setValue(420);
        save(f.app.get(), folder, QStringLiteral("home-compact-scrolled-") + suffix);
        f.app->resize(1200, 800);
        // Shown directly, since no real drag takes place, and hidden again afterwards.
        f.page->findChild<DropOverlay *>()->show();
        save(f.app.get(), folder, QStringLiteral("home-drop-") + suffix);
        f.page->findChild<DropOverlay *>()->hide();

        // The first run: the folder dialog over the empty home screen.
        auto *watch = new QObject;
        test::onDialog<LibraryDialog>(watch, [&folder, suffix, mode](LibraryDialog *dialog) {
            // A new window starts in the saved theme mode.
            themeChoice().setMode(mode);
            test::settle(400);
            QPixmap shot = dialog->parentWidget()->window()->grab();
            // The dialog is a window of its own and is missing from a grab of its parent. The
            // picture is therefore put together by hand: the parent, a black layer at 80 of 255,
            // then the dialog in the middle. A face 500 wide on a shot 1200 wide starts at (1200 -
            // 500) / 2 = 350.
            QPainter painter(&shot);
            painter.fillRect(shot.rect(), QColor(0, 0, 0, 80));
            const QPixmap face = dialog->grab();
            painter.drawPixmap((shot.width() - face.width()) / 2, (shot.height() - face.height()) / 2, face);
            painter.end();
            shot.save(
                QDir(folder).filePath(QStringLiteral("home-first-run-") + suffix + QStringLiteral(".png")));
            // Ends the modal loop, so that the wait below can go on.
            dialog->done(QDialog::Rejected);
        });
        test::HomeFixture empty(
            [](test::HomeFolders &, Settings &settings) { settings.libraryPath.reset(); });
        if (!QTest::qWaitFor([&empty] { return !empty.page->state().scanning(); }, 5000))
            qWarning("The empty library was still being scanned");
        // Removes the timer as well if no dialog ever appeared, so it cannot answer one in the
        // next round.
        delete watch;
        save(empty.app.get(), folder, QStringLiteral("home-empty-") + suffix);
    }
    return 0;
}
