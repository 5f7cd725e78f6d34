// A copy of the program's invitation start-up, for tests that run two copies:
//   invite_peer SERVER-NAME [LAUNCH-ARGUMENTS...]
// Prints "handed-off" when a running copy took the launch link, otherwise
// "listening" or "not-listening", then "pending CODE" (or "pending -") each
// time the pending join code changes. Quits when its standard input closes.

#include "net/invite_listener.h"
#include "net/pending_join.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

using namespace wordlark;

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    const QString serverName = arguments.takeAt(1);

    QTextStream out(stdout);
    if (handInviteToRunningCopy(arguments, serverName)) {
        out << "handed-off\n";
        return 0;
    }
    const auto listener = listenForInvites(arguments, serverName);
    const auto printPending = [&out] {
        out << "pending " << pendingJoin().value().value_or(QStringLiteral("-")) << '\n';
        out.flush();
    };
    out << (listener->isListening() ? "listening\n" : "not-listening\n");
    if (pendingJoin().value())
        printPending();
    out.flush();
    QObject::connect(&pendingJoin(), &PendingJoin::changed, printPending);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
