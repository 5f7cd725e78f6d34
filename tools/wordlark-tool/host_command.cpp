/*
 * Hosts one puzzle from the command line until a signal or the session's own end stops it. The
 * options are parsed, the file is read, and a game is attached to a host session that is started
 * before the event loop runs. SIGTERM and SIGINT only write a byte to a socket pair; a notifier in
 * the event loop reacts to it and closes the session there. Status 2 means wrong usage, 1 a
 * failure and 0 a requested stop.
 */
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
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace wordlark::tool {

namespace {

// At file scope because a signal handler is passed nothing but the signal's number. The handler
// writes to end 1 and the notifier watches end 0.
int stopPipe[2] = {-1, -1};

// A handler may call only async-signal-safe functions; write() is one, while closing the session
// or quitting Qt from here is not allowed.
void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

constexpr int kUsageStatus = 2;

// Takes `option VALUE` out of the arguments; none when absent, an empty text
// when the value is missing.
std::optional<QString> takeValue(QStringList &arguments, const QString &option) {
    const qsizetype at = arguments.indexOf(option);
    if (at < 0)
        return std::nullopt;
    if (at + 1 >= arguments.size()) {
        arguments.remove(at);
        return QString();
    }
    const QString value = arguments.at(at + 1);
    arguments.remove(at, 2);
    return value;
}

// Text that is not a number and numbers above 65535 give nothing: "70000" is refused. 0 passes, so
// a caller that cannot use it must check for itself.
std::optional<quint16> portOf(const QString &text) {
    bool ok = false;
    const uint port = text.toUInt(&ok);
    return ok && port <= 65535 ? std::optional<quint16>(quint16(port)) : std::nullopt;
}

// What the command line asks for, or the usage text's reason to refuse it.
struct HostOptions {
    QString file;
    QString name = QStringLiteral("Host");
    HostMode mode;
    HostEnvironment environment;
};

// Each known option is taken out of the list, so what is left at the end must be the file alone.
// Unknown options, a second file or a missing one are caught by that last test.
std::optional<HostOptions> parseOptions(QStringList rest) {
    HostOptions options;
    options.mode.global = rest.removeAll(QStringLiteral("--global")) > 0;
    options.mode.codeRequired = rest.removeAll(QStringLiteral("--code")) > 0;
    // An option without its value arrives as an empty text, not as absent, and is refused.
    if (const auto name = takeValue(rest, QStringLiteral("--name"))) {
        if (name->isEmpty())
            return std::nullopt;
        options.name = *name;
    }
    if (const auto port = takeValue(rest, QStringLiteral("--port"))) {
        const std::optional<quint16> value = portOf(*port);
        if (!value)
            return std::nullopt;
        options.environment.listenPort = *value;
    }
    if (const auto listen = takeValue(rest, QStringLiteral("--listen"))) {
        options.environment.listenAddress = QHostAddress(*listen);
        if (options.environment.listenAddress.isNull())
            return std::nullopt;
    }
    if (const auto targets = takeValue(rest, QStringLiteral("--announce-to"))) {
        QList<QHostAddress> list;
        for (const QString &text : targets->split(u',', Qt::SkipEmptyParts)) {
            const QHostAddress address(text.trimmed());
            if (address.isNull())
                return std::nullopt;
            list.append(address);
        }
        if (list.isEmpty())
            return std::nullopt;
        options.environment.announcer.targets = list;
    }
    if (const auto port = takeValue(rest, QStringLiteral("--announce-port"))) {
        const std::optional<quint16> value = portOf(*port);
        // Unlike the listening port, the port to announce to must be a real one, so 0 is refused.
        if (!value || *value == 0)
            return std::nullopt;
        options.environment.announcer.port = *value;
    }
    if (rest.size() != 1 || rest.first().startsWith(QStringLiteral("--")))
        return std::nullopt;
    options.file = rest.first();
    return options;
}

} // namespace

int runHost(const QStringList &arguments, QTextStream &out, QTextStream &err) {
    std::optional<HostOptions> options = parseOptions(arguments);
    if (!options) {
        err << "Usage: wordlark-tool host FILE --global [--name NAME]\n"
               "       wordlark-tool host FILE [--name NAME] [--code] [--port PORT] [--listen ADDRESS]\n"
               "                          [--announce-to ADDRESS[,ADDRESS...]] [--announce-port PORT]\n";
        return kUsageStatus;
    }
    QByteArray bytes;
    std::optional<PuzFile> puz;
    try {
        bytes = readCrosswordFile(options->file);
        puz = PuzFile::parse(bytes);
    } catch (const Error &e) {
        err << options->file << ": " << e.message() << "\n";
        return 1;
    }

    Game game(*puz);
    HostSession host(options->name, 0, bytes, puz->title(), options->mode, std::move(options->environment));
    host.attach(&game);
    int status = 0;
    QObject::connect(&host, &Session::changed, &host, [&] {
        // Only an end that was not asked for counts as a failure. After host.close() below,
        // closed() keeps this branch from turning the status into 1.
        if (host.endedReason() && !host.closed()) {
            err << *host.endedReason() << "\n";
            err.flush();
            status = 1;
            QCoreApplication::quit();
        }
    });
    // The pair must exist before the handlers are installed, or an early signal would write to
    // descriptor -1 and be lost.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe) != 0)
        return 1;
    QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &host, [&] {
        // The byte is never read, so the descriptor stays readable and the notifier would fire
        // over and over if left on.
        stop.setEnabled(false);
        host.close();
        // Time for the game's end to reach the relay. Not qApp: where another file of the
        // same unity batch includes QGuiApplication, qApp casts this QCoreApplication to one.
        QTimer::singleShot(300, QCoreApplication::instance(), &QCoreApplication::quit);
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    // Waits for the start to finish, since the code and port printed below are read from the
    // started session.
    QCoro::waitFor(host.start());
    if (host.startError()) {
        err << *host.startError() << "\n";
        return 1;
    }
    if (host.global()) {
        out << host.code() << "\n";
    } else {
        out << "Port: " << host.port() << "\n";
        out << "Code: " << host.code() << (host.codeRequired() ? " (required)" : " (not required)") << "\n";
        const QStringList addresses = host.localAddresses();
        out << "Addresses: " << (addresses.isEmpty() ? QStringLiteral("none") : addresses.join(u", "))
            << "\n";
    }
    // Whoever reads the output through a pipe needs the code now, not when the program ends.
    out.flush();
    QCoreApplication::exec();
    game.dispose();
    return status;
}

} // namespace wordlark::tool
