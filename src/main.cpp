#include "app/license_registry.h"
#include "app/steam.h"
#include "app/ui/wordlark_app.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("WORDLARK"));
    QApplication::setOrganizationName(QStringLiteral("Wordlark"));

    wordlark::registerNameFilterNotice();

    wordlark::Steam steam;
    steam.start();
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &steam, &wordlark::Steam::stop);

    wordlark::WordlarkApp window;
    window.show();
    return QApplication::exec();
}
