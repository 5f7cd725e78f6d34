#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace wordlark {

// The local socket through which copies of WORDLARK started by the same user
// with the same settings file pass invitation links to each other.
QString inviteServerName();

// Receives the routes (links) that are opened while this copy runs: from a
// later launch of the program, through a local socket only this user can
// reach, and from the platform's URL-open events. The handler says whether it
// took the route; routes it leaves are left to the rest of the application.
class InviteListener : public QObject {
    Q_OBJECT
public:
    using RouteHandler = std::function<bool(const QString &route)>;

    InviteListener(QString serverName, RouteHandler handler, QObject *parent = nullptr);
    ~InviteListener() override;

    // Starts receiving. False when another running copy already receives
    // links under this name (URL-open events still reach this copy).
    bool listen();
    bool isListening() const { return m_server.isListening(); }

    // From a later launch: hands `route` to the copy that listens under
    // `serverName`. True once that copy has taken it.
    static bool handOff(const QString &serverName, const QString &route, int timeoutMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void acceptConnections();

    QString m_serverName;
    RouteHandler m_handler;
    QLocalServer m_server;
};

// The launch argument that carries a join code, if any.
std::optional<QString> inviteInArguments(const QStringList &arguments);

// A second launch with an invitation hands it to the copy that already runs.
// True when that copy took it and this one should quit.
bool handInviteToRunningCopy(const QStringList &arguments, const QString &serverName = inviteServerName());

// Sets `pendingJoin` from the launch arguments, then keeps setting it from
// every invitation opened while the application runs.
std::unique_ptr<InviteListener> listenForInvites(const QStringList &arguments,
                                                 const QString &serverName = inviteServerName());

} // namespace wordlark
