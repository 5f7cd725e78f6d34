/*
 * Passes invitation links between copies of the program over a local socket, so that a link given
 * to a later launch reaches the copy already running. The exchange is one line each way: handOff()
 * sends the route, and acceptConnections() answers whether the handler took it. URL-open events go
 * to the same handler through an application event filter. listenForInvites() ties this to
 * pendingJoin(), which gets the code from the launch arguments first and then from later
 * invitations.
 */
#include "net/invite_listener.h"

#include "app/app_paths.h"
#include "app/settings.h"
#include "net/invitations.h"
#include "net/pending_join.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileOpenEvent>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace wordlark {

namespace {

// An invitation link is short; anything longer is not one.
constexpr qsizetype kMaxRouteBytes = 4096;
// How long a later launch waits for the running copy to take its link.
constexpr int kHandOffTimeoutMs = 3000;
// A connection that sends no complete route in this time is dropped.
constexpr int kIdleConnectionMs = 5000;
constexpr int kProbeTimeoutMs = 500;

const QByteArray kTaken = "1\n";
const QByteArray kLeft = "0\n";

} // namespace

// The newline keeps user name and settings path apart before hashing. The first 24 hex digits, 96
// bits of the hash, give a name of fixed length whatever the path.
QString inviteServerName() {
    const QString identity = systemUserName().value_or(QString()) + u'\n' + Settings::file();
    const QString name =
        QStringLiteral("wordlark-invites-") +
        QString::fromLatin1(
            QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
#if defined(Q_OS_WIN)
    // Named pipes; QLocalServer::UserAccessOption limits them to this user.
    return name;
#else
    // A socket in the user's own runtime folder, where no other user can
    // place one under our name first.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
#endif
}

InviteListener::InviteListener(QString serverName, RouteHandler handler, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName)), m_handler(std::move(handler)) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &InviteListener::acceptConnections);
    // Installed here rather than in listen(), so URL-open events arrive even when the socket
    // cannot be had.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

InviteListener::~InviteListener() {
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool InviteListener::listen() {
    if (m_server.isListening())
        return true;
    // The probe comes first so that a live copy's socket is left alone; removing it would cut that
    // copy off from later launches.
    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    if (probe.waitForConnected(kProbeTimeoutMs))
        return false;
    if (m_server.listen(m_serverName))
        return true;
    if (m_server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // Nobody answered, so the socket is left over from a copy that ended
    // without removing it.
    QLocalServer::removeServer(m_serverName);
    return m_server.listen(m_serverName);
}

void InviteListener::acceptConnections() {
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the timer's context, so deleting it earlier cancels the call. The time
        // runs from acceptance, not from the last byte.
        QTimer::singleShot(kIdleConnectionMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A line may arrive in pieces, and readyRead comes again for the rest.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRouteBytes)
                    socket->abort();
                return;
            }
            // The extra byte is for the newline: a route of exactly 4096 bytes passes, while a
            // longer line comes back without its newline and is refused.
            const QByteArray line = socket->readLine(kMaxRouteBytes + 1);
            if (!line.endsWith('\n')) {
                socket->abort();
                return;
            }
            const QString route = QString::fromUtf8(line.chopped(1));
            socket->write(m_handler(route) ? kTaken : kLeft);
            // Closes only once the reply is written; the disconnected signal then deletes the
            // socket.
            socket->disconnectFromServer();
        });
    }
}

bool InviteListener::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FileOpen) {
        // Links arrive as URLs; opened files are the application's business.
        const QUrl url = static_cast<QFileOpenEvent *>(event)->url();
        if (!url.isEmpty() && !url.isLocalFile() && m_handler(url.toString()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

bool InviteListener::handOff(const QString &serverName, const QString &route, int timeoutMs) {
    const QByteArray message = route.toUtf8() + '\n';
    if (message.size() > kMaxRouteBytes + 1 || route.contains(u'\n'))
        return false;
    // One deadline covers all steps: if connecting takes 1000 of 3000 ms, 2000 remain for writing
    // and the reply.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray reply;
    while (!reply.contains('\n') && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        reply += socket.readAll();
    }
    // A refusal, a timeout and a partial reply all give false.
    return reply == kTaken;
}

std::optional<QString> inviteInArguments(const QStringList &arguments) {
    // Argument 0 is the program itself. The whole argument is returned, and the receiving copy
    // extracts the code again.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (joinCodeIn(arguments.at(i)))
            return arguments.at(i);
    }
    return std::nullopt;
}

bool handInviteToRunningCopy(const QStringList &arguments, const QString &serverName) {
    const std::optional<QString> route = inviteInArguments(arguments);
    return route && InviteListener::handOff(serverName, *route, kHandOffTimeoutMs);
}

std::unique_ptr<InviteListener> listenForInvites(const QStringList &arguments, const QString &serverName) {
    const std::optional<QString> launchRoute = inviteInArguments(arguments);
    pendingJoin().setValue(launchRoute ? joinCodeIn(*launchRoute) : std::nullopt);
    auto listener = std::make_unique<InviteListener>(serverName, [](const QString &route) {
        // A route without a code leaves pendingJoin() as it was and is reported as not taken.
        const std::optional<QString> code = joinCodeIn(route);
        if (code)
            pendingJoin().setValue(code);
        return code.has_value();
    });
    listener->listen();
    return listener;
}

} // namespace wordlark

#include "moc_invite_listener.cpp"
