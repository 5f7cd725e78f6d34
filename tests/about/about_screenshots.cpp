// Renders the about page and the support button to PNG files for looking at them:
//   about_screenshots <folder>
// Each build's page with three tiers of supporters and with none, light and
// dark, wide and compact; the support button closed and open.
#include "about_fixture.h"
#include "app/theme_choice.h"
#include "app/tip_jar.h"
#include "app/ui/support_button.h"
#include "app/ui/theme.h"
#include "testsupport/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

using namespace wordlark;

namespace {

// Set by main() before the first picture is saved.
QString g_folder;

void save(QWidget *widget, const QString &name) {
    test::saveScreenshot(widget, g_folder, name, 400);
}

// Does nothing for a page without a scroll area.
void scrollDown(QWidget *page) {
    if (auto *scroll = page->findChild<QScrollArea *>())
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
}

// The window applies the theme of its settings when it is made: the look is
// chosen after each fixture is built.
void renderPages(ThemeMode mode, const QString &suffix) {
    struct Variant {
        Store store;
        QString name;
    };
    for (const Variant &variant :
         {Variant{Store::direct, QStringLiteral("direct")}, Variant{Store::steam, QStringLiteral("steam")},
          Variant{Store::play, QStringLiteral("play")}}) {
        // With 0 tiers the document is {"tiers":[]}, which gives the page without supporters.
        for (int tiers : {3, 0}) {
            test::AboutFixture f(test::supportersDocument(tiers));
            themeChoice().setMode(mode);
            // Set before open(), because the page may ask the store for its tips as soon as it is
            // made.
            f.store.offered = test::threeTips();
            f.app->resize(1000, 1000);
            AboutPage *page = f.open(variant.store);
            f.loaded();
            // One of the Play variants also shows a tip that is waiting: a purchase is started and
            // then reported as pending.
            if (variant.store == Store::play && tiers == 3) {
                // The support buttons of the Play page come from the loaded tips, so first() needs
                // this wait to have a button to return.
                if (!QTest::qWaitFor([&] { return !page->tipJar()->loading(); }, 5000))
                    qFatal("The tip jar did not load its tips");
                // Tips are shown cheapest first, so this is the $1.99 one, the same tip_small that
                // the update names.
                page->supportButtons().first()->click();
                f.store.deliver({Purchase{QStringLiteral("tip_small"), Purchase::Status::pending, false}});
            }
            // Gives names such as about-play-supporters-wide-light and
            // about-direct-none-compact-dark.
            const QString name = QStringLiteral("about-") + variant.name +
                                 (tiers ? QStringLiteral("-supporters-") : QStringLiteral("-none-"));
            save(f.app.get(), name + QStringLiteral("wide-") + suffix);
            // The same window is narrowed, so the compact pictures keep the page's state, the
            // waiting tip included.
            f.app->resize(400, 800);
            save(f.app.get(), name + QStringLiteral("compact-") + suffix);
            scrollDown(page);
            save(f.app.get(), name + QStringLiteral("compact-end-") + suffix);
        }
    }
    // This fixture lives to the end of the function, so its window is closed by hand before the
    // next one opens.
    test::AboutFixture f;
    themeChoice().setMode(mode);
    f.store.available = false;
    f.open(Store::play);
    save(f.app.get(), QStringLiteral("about-play-no-tips-") + suffix);
    f.app.reset();

    // The supporters take ten seconds and the products are held back, so a picture taken right
    // after opening shows both still loading.
    test::AboutFixture loading(test::supportersDocument(3), 10000);
    themeChoice().setMode(mode);
    loading.store.holdProducts = true;
    loading.open(Store::play);
    save(loading.app.get(), QStringLiteral("about-play-loading-") + suffix);
}

void renderButton(const QString &suffix) {
    QWidget backdrop;
    backdrop.setAttribute(Qt::WA_StyledBackground);
    // The colour is read once, here, so the theme must be chosen before this function is called.
    backdrop.setStyleSheet(QStringLiteral("background: %1;").arg(currentTheme().scheme.surface.name()));
    backdrop.resize(360, 120);
    // Owned by the backdrop, which deletes it at the end of the function.
    auto *button = new SupportButton({}, &backdrop);
    button->setAnchor(QPoint(340, 100));
    save(&backdrop, QStringLiteral("support-closed-") + suffix);
    // A click on the closed button opens it; the action is empty, so nothing else can follow.
    button->click();
    save(&backdrop, QStringLiteral("support-open-") + suffix);
}

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    // The default folder is relative to the working directory.
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("about-screenshots");
    QDir().mkpath(g_folder);
    for (const auto &look : {std::pair{ThemeMode::Light, QStringLiteral("light")},
                             std::pair{ThemeMode::Dark, QStringLiteral("dark")}}) {
        renderPages(look.first, look.second);
        // The button's backdrop reads the current theme, so the mode is set again before it is
        // drawn.
        themeChoice().setMode(look.first);
        renderButton(look.second);
    }
    return 0;
}
