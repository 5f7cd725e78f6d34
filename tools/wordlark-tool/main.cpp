#include "info_command.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

int usage(QTextStream &err) {
    err << "Usage: wordlark-tool info FILE...\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return usage(err);
    const QString command = arguments.takeFirst();
    if (command == QLatin1String("info") && !arguments.isEmpty())
        return wordlark::tool::runInfo(arguments, out);
    return usage(err);
}
