/*
 * Picks the subcommand from the first argument and passes the remaining ones to its function,
 * whose return value becomes the exit status. The Qt application object is created before anything
 * else, and its kind depends on the subcommand. Whatever matches no branch ends in the usage text
 * and status 2.
 */
#include "convert_command.h"
#include "fetch_command.h"
#include "host_command.h"
#include "import_command.h"
#include "info_command.h"
#include "pdf_command.h"
#include "scan_command.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstring>
#include <memory>

namespace {

int usage(QTextStream &err) {
    err << "Usage: wordlark-tool info FILE...\n"
           "       wordlark-tool pdf IN OUT.pdf [--date LABEL]\n"
           "       wordlark-tool convert IN.ipuz|IN.jpz OUT.puz\n"
           "       wordlark-tool scan FOLDER\n"
           "       wordlark-tool import FOLDER PATH... [--passphrase TEXT]\n"
           "       wordlark-tool host FILE --global [--name NAME]\n"
           "       wordlark-tool host FILE [--name NAME] [--code] [--port PORT] [--listen ADDRESS]\n"
           "                          [--announce-to ADDRESS[,ADDRESS...]] [--announce-port PORT]\n"
           "       wordlark-tool fetch LIBRARY [--catalog URL]\n";
    return 2;
}

// Drawing text needs the GUI side of Qt; a command-line tool has no screen to
// show on, so it draws offscreen unless told otherwise.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char *argv[]) {
    // The raw argv is read here because QCoreApplication::arguments() needs an application object,
    // which does not exist yet. argc comes in by reference since Qt keeps that reference for the
    // application's lifetime; a local copy would dangle after the return.
    if (argc < 2 || std::strcmp(argv[1], "pdf") != 0)
        return std::make_unique<QCoreApplication>(argc, argv);
    // Qt chooses its platform plugin while QGuiApplication is being constructed, so the variable
    // must be set before that. A value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int main(int argc, char *argv[]) {
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return usage(err);
    const QString command = arguments.takeFirst();
    // The info, convert and scan branches test the argument count here, so "scan" with two folders
    // falls through to the usage text. The pdf, host, fetch and import functions receive their
    // arguments unchecked and can report mistakes on the error stream themselves.
    if (command == QLatin1String("info") && !arguments.isEmpty())
        return wordlark::tool::runInfo(arguments, out);
    if (command == QLatin1String("pdf"))
        return wordlark::tool::runPdf(arguments, out, err);
    if (command == QLatin1String("convert") && arguments.size() == 2)
        return wordlark::tool::runConvert(arguments.at(0), arguments.at(1), err);
    if (command == QLatin1String("scan") && arguments.size() == 1)
        return wordlark::tool::runScan(arguments.at(0), out, err);
    if (command == QLatin1String("host"))
        return wordlark::tool::runHost(arguments, out, err);
    if (command == QLatin1String("fetch"))
        return wordlark::tool::runFetch(arguments, out, err);
    if (command == QLatin1String("import"))
        return wordlark::tool::runImport(arguments, out, err);
    return usage(err);
}
