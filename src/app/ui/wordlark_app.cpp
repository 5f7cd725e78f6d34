/*
 * Builds the main window around a navigator whose first page is the splash page. Settings are
 * loaded first, because the theme and the pages depend on them. The home and about pages come from
 * factories that run when such a page is opened, and both receive the window's own settings
 * record.
 */
#include "app/ui/wordlark_app.h"

#include "app/theme_choice.h"
#include "app/ui/navigator.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/page_keys.h"
#include "app/ui/splash_page.h"
#include "app/ui/theme_controller.h"
#include "app/ui/wordlark_logo.h"

#include <QApplication>
#include <QVBoxLayout>

namespace wordlark {

namespace {

// One theme controller for the whole application, made with the first window.
void ensureThemeController() {
    // The pointer clears itself when the application object deletes the controller, so a later
    // call makes a new one.
    static QPointer<ThemeController> controller;
    if (!controller)
        controller = new ThemeController(qApp);
}

} // namespace

WordlarkApp::WordlarkApp(std::optional<QString> personaName, QWidget *parent)
    : QMainWindow(parent), m_settings(Settings::load()) {
    // The mode goes in before the controller exists, because its constructor applies a theme at
    // once.
    themeChoice().setMode(themeModeNamed(m_settings.themeMode));
    ensureThemeController();

    setWindowTitle(QStringLiteral("WORDLARK"));
    setWindowIcon(applicationIcon());
    setMinimumSize(360, 480);
    resize(1200, 800);

    auto *frame = new QWidget(this);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new Navigator(frame);
    layout->addWidget(m_navigator);
    setCentralWidget(frame);
    m_notices = new NoticeOverlay(frame);
    setAppNavigator(m_navigator);
    connect(m_navigator, &Navigator::topChanged, m_notices, &NoticeOverlay::pageChanged);
    new BackMouseButton(this);
    new EnterPressesButtons(this);

    m_splash = new SplashPage(m_settings, std::move(personaName), [this](std::function<void()> closed) {
        // m_home is looked up at the time of the call, so it may be set after construction; while
        // it is empty, closed() runs immediately.
        if (!m_home) {
            closed();
            return;
        }
        m_navigator->push(BackKeys::wrap(m_home(m_settings)), std::move(closed));
    });
    m_navigator->push(m_splash);
}

WordlarkApp::~WordlarkApp() = default;

void WordlarkApp::setAboutPage(PageFactory factory) {
    if (!factory) {
        m_splash->setAboutAction({});
        return;
    }
    m_splash->setAboutAction(
        [this, factory = std::move(factory)] { m_navigator->push(BackKeys::wrap(factory(m_settings))); });
}

} // namespace wordlark

#include "moc_wordlark_app.cpp"
