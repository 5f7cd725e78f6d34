// wordlark-relay: the relay server for online games.
#include "relay/relay_options.h"
#include "relay/relay_server.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace wordlark;

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a signal handler; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Every connection is a file: take all the system allows, and keep the cap on
// connections within it.
void fitConnectionsToFileLimit(RelayOptions &options) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    // Room for the listeners and the files the program itself opens.
    constexpr rlim_t kSpare = 64;
    if (limit.rlim_cur == RLIM_INFINITY || rlim_t(options.maxConnections) + kSpare <= limit.rlim_cur)
        return;
    options.maxConnections = int(std::max<rlim_t>(1, limit.rlim_cur - std::min(limit.rlim_cur, kSpare)));
    std::fprintf(stderr,
                 "wordlark-relay: --max-connections lowered to %d, as the system allows %llu open files\n",
                 options.maxConnections, static_cast<unsigned long long>(limit.rlim_cur));
}

const char *const kShutdownReason = "The WORDLARK server is restarting. Start the game again in a moment.";

} // namespace

int main(int argc, char *argv[]) {
    // Qt's own event dispatcher: the GLib one walks a list of every socket each
    // time a socket starts or stops waiting to write, which thousands of
    // connections make the relay's main cost.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wordlark-relay"));
    const auto parsed = parseRelayOptions(QCoreApplication::arguments());
    if (const auto *help = std::get_if<RelayHelp>(&parsed)) {
        std::fputs(qPrintable(help->text), stdout);
        return 0;
    }
    if (const auto *error = std::get_if<QString>(&parsed)) {
        std::fprintf(stderr, "wordlark-relay: %s\n", qPrintable(*error));
        return 2;
    }
    RelayOptions options = std::get<RelayOptions>(parsed);
    fitConnectionsToFileLimit(options);
    RelayServer server(options);
    if (!server.listen()) {
        std::fprintf(stderr, "wordlark-relay: %s\n", qPrintable(server.errorString()));
        return 1;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::perror("wordlark-relay: socketpair");
        return 1;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &server, [&server, &notifier] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        notifier.setEnabled(false);
        // With other instances, hosts move there; alone, the games end.
        std::fprintf(stdout,
                     server.clustered() ? "wordlark-relay: draining\n" : "wordlark-relay: stopping\n");
        std::fflush(stdout);
        server.drain(QString::fromUtf8(kShutdownReason));
    });
    QObject::connect(&server, &RelayServer::stopped, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::fprintf(stdout, "wordlark-relay listening on %s\n", qPrintable(server.url()));
    if (!options.redisUrl.isEmpty())
        std::fprintf(stdout, "wordlark-relay sharing rooms through %s\n", qPrintable(options.redisUrl));
    if (options.adminAddress)
        std::fprintf(stdout, "wordlark-relay metrics on port %u\n", unsigned(server.adminPort()));
    std::fflush(stdout);
    return app.exec();
}
