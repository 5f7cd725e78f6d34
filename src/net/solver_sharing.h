#pragma once

#include "app/settings.h"
#include "game/game.h"
#include "game/remote_view.h"
#include "game/sharing_status.h"
#include "net/client_session.h"
#include "net/host_session.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace wordlark {

// The hosting modes of the hostMode setting and the players dialog.
namespace host_modes {
inline const QString offline = QStringLiteral("offline");
inline const QString local = QStringLiteral("local");
inline const QString global = QStringLiteral("global");
} // namespace host_modes

// What the operating system is told while a game is hosted, so the program
// keeps running in the background.
struct KeepAliveNotice {
    QString title;
    QString text;
    bool operator==(const KeepAliveNotice &) const = default;
};

// The keep-alive notice of a host that has not ended, from its state.
KeepAliveNotice keepAliveNotice(const HostSession &host, const QString &puzzleTitle, bool streamerMode);

// The solver page's side of a shared game: it hosts, switches the hosting
// mode, follows a joined game, and turns what happens to the session into
// notices. The page redraws on changed() and shows notice() texts.
class SolverSharing : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The puzzle's .puz bytes; unset when the entry has no playable file.
        // May throw.
        std::function<QByteArray()> readPuz;
        // Where hosting listens, announces and finds the relay.
        HostEnvironment host;
        // Asks before something that cannot be undone; true to go ahead.
        std::function<bool(const Question &)> confirm;
    };

    SolverSharing(Settings &settings, Game &game, Options options, QObject *parent = nullptr);
    ~SolverSharing() override;

    // A game joined from another player: followed from now on.
    void adopt(std::unique_ptr<ClientSession> session);
    // Hosts unless a session runs already or there is nothing to share.
    QCoro::Task<> startHosting(bool global, bool lan = true);
    // Starts hosting when the hostMode setting asks for it.
    QCoro::Task<> startAsSet();
    // The players dialog's mode choice: "offline", "local" or "global".
    QCoro::Task<> setMode(QString mode);
    void setRequireCode(bool required);
    // Ends the session, the game going on alone.
    void endSession();
    // The joiner leaves the game.
    void leave();
    // After the settings dialog: the host passes on assists, name and colour.
    void applySettings();
    // The page closes: the session ends and nothing more is reported.
    void close();

    Session *session() const { return m_session.get(); }
    HostSession *host() const;
    ClientSession *client() const;
    // "offline", "local" or "global" for a host or no session; empty for a client.
    QString mode() const;
    SharingStatus status() const;
    RemoteView remote() const;
    std::optional<KeepAliveNotice> keepAlive() const { return m_keepAlive; }
    const Settings &settings() const { return m_settings; }

signals:
    // The session, its players or its state changed; the page redraws.
    void changed();
    void notice(const QString &text);
    void keepAliveChanged();
    // The hosting mode was switched: a TV watching the old host needs the new one.
    void modeChanged();

private:
    void setSession(std::unique_ptr<Session> session);
    void _sessionChanged();
    void _keepHostingAlive();

    Settings &m_settings;
    Game &m_game;
    Options m_options;
    std::unique_ptr<Session> m_session;
    std::optional<KeepAliveNotice> m_keepAlive;
    bool m_lastReconnecting = false;
    bool m_closed = false;
};

} // namespace wordlark
