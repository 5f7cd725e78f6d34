#include "host_command.h"

#include "base/errors.h"
#include "game/game.h"
#include "net/host_session.h"
#include "puzzle/puz_file.h"
#include "puzzle/read_crossword_file.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace wordlark::tool {

namespace {

int stopPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

constexpr int kUsageStatus = 2;

} // namespace

int runHost(const QStringList &arguments, QTextStream &out, QTextStream &err) {
    QStringList rest = arguments;
    const bool global = rest.removeAll(QStringLiteral("--global")) > 0;
    QString name = QStringLiteral("Host");
    if (const qsizetype at = rest.indexOf(QStringLiteral("--name")); at >= 0 && at + 1 < rest.size()) {
        name = rest.at(at + 1);
        rest.remove(at, 2);
    }
    if (!global || rest.size() != 1) {
        err << "Usage: wordlark-tool host FILE --global [--name NAME]\n";
        return kUsageStatus;
    }
    QByteArray bytes;
    std::optional<PuzFile> puz;
    try {
        bytes = readCrosswordFile(rest.first());
        puz = PuzFile::parse(bytes);
    } catch (const Error &e) {
        err << rest.first() << ": " << e.message() << "\n";
        return 1;
    }

    Game game(*puz);
    HostSession host(name, 0, bytes, puz->title(), HostMode{.global = true});
    host.attach(&game);
    int status = 0;
    QObject::connect(&host, &Session::changed, &host, [&] {
        if (host.endedReason() && !host.closed()) {
            err << *host.endedReason() << "\n";
            err.flush();
            status = 1;
            QCoreApplication::quit();
        }
    });
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe) != 0)
        return 1;
    QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &host, [&] {
        stop.setEnabled(false);
        host.close();
        // Time for the game's end to reach the relay.
        QTimer::singleShot(300, qApp, &QCoreApplication::quit);
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    QCoro::waitFor(host.start());
    if (host.startError()) {
        err << *host.startError() << "\n";
        return 1;
    }
    out << host.code() << "\n";
    out.flush();
    QCoreApplication::exec();
    game.dispose();
    return status;
}

} // namespace wordlark::tool
