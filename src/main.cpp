/*
 * Starts the desktop program. An invitation is first offered to a copy already running; if none
 * takes it, Steam, the invite listener and the main window are set up and the Qt event loop runs
 * until the program quits. These objects live on the stack of main, so they last as long as the
 * loop and are destroyed in reverse order, the window before Steam.
 */
#include "app/license_registry.h"
#include "app/steam.h"
#include "app/ui/about_page.h"
#include "app/ui/wordlark_app.h"
#include "library/ui/home_page.h"
#include "net/invite_listener.h"
#include "net/pending_join.h"
#include "net/url_scheme.h"

#include <QApplication>
#include <QDir>
#include <QSettings>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("WORDLARK"));
    QApplication::setOrganizationName(QStringLiteral("Wordlark"));

    // Opening an invitation while WORDLARK runs brings it to that copy instead.
    if (wordlark::handInviteToRunningCopy(QCoreApplication::arguments()))
        return 0;

    wordlark::registerNameFilterNotice();

    wordlark::Steam steam;
    steam.start();
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &steam, &wordlark::Steam::stop);

    const auto invites = wordlark::listenForInvites(QCoreApplication::arguments());
#if defined(Q_OS_WIN)
    QSettings classes(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes"), QSettings::NativeFormat);
    wordlark::registerUrlScheme(classes, QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
#endif

    wordlark::WordlarkApp window(steam.personaName());
    window.setHomePage([](wordlark::Settings &settings) { return new wordlark::HomePage(settings); });
    window.setAboutPage([](wordlark::Settings &) { return new wordlark::AboutPage; });
    QObject::connect(&wordlark::pendingJoin(), &wordlark::PendingJoin::changed, &window, [&window] {
        if (!wordlark::pendingJoin().value())
            return;
        // Only the minimized bit is cleared, so a window that was maximized before comes back
        // maximized.
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.raise();
        window.activateWindow();
    });
    window.show();
    return QApplication::exec();
}
