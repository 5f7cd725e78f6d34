/*
 * Ties a puzzle's game to at most one shared session, hosted or joined. Both kinds come in through
 * setSession(), which attaches the game and listens for changes, and go out through endSession().
 * Each change reaches _sessionChanged(), which turns lost and restored connections into notices,
 * ends a finished session and refreshes the keep-alive notice. Starting to host is a coroutine, so
 * the session may be replaced while it waits, and the steps after the wait check for that. Once
 * close() has run, no new session is taken on.
 */
#include "net/solver_sharing.h"

#include "net/player_names.h"
#include "net/shown_names.h"

#include <QStringList>
#include <QTimer>

namespace wordlark {

namespace {

QString plural(int count, const QString &word) {
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

QStringList playerNames(const Session &session) {
    QStringList names;
    for (const Player &player : session.players())
        names.append(player.name);
    return names;
}

QString modeName(const HostSession *host) {
    // A host with neither the relay nor Wi-Fi open counts as offline: it runs only to show the
    // puzzle on a TV.
    if (!host || (!host->global() && !host->lan()))
        return host_modes::offline;
    return host->global() ? host_modes::global : host_modes::local;
}

// What the player is told when the connection to the game drops or returns.
std::optional<QString> connectionNotice(const HostSession *host, bool reconnecting) {
    // No host here means the session is a joined one, so the notice speaks of the host's
    // connection and not of this device's own.
    if (!host)
        return reconnecting
                   ? QStringLiteral("The host's connection dropped. Waiting for them to come back\u2026")
                   : QStringLiteral("The host is back.");
    if (reconnecting)
        return QStringLiteral("Lost the connection to the WORDLARK server. Reconnecting\u2026");
    // A resume that failed in a game that goes on without the relay (Local
    // Wi-Fi) brings nobody back.
    if (!host->roomCode())
        return std::nullopt;
    return QStringLiteral("Reconnected. Everyone is back in the game.");
}

} // namespace

// Joins up to three parts with a middle dot. Three players and two screens in streamer mode give
// "2 players with you · on 2 TVs"; outside streamer mode a global game adds its code.
KeepAliveNotice keepAliveNotice(const HostSession &host, const QString &puzzleTitle, bool streamerMode) {
    const QString name = puzzleTitle.isEmpty()
                             ? QStringLiteral("this puzzle")
                             : QStringLiteral("\u201C") + puzzleTitle + QStringLiteral("\u201D");
    KeepAliveNotice notice{QStringLiteral("Hosting ") + name, {}};
    if (!host.global() && !host.lan()) {
        notice.text = QStringLiteral("Showing ") + name + QStringLiteral(" on a TV.");
        return notice;
    }
    QStringList parts;
    // The player list includes the host, who is not counted as company.
    const int others = int(host.players().size()) - 1;
    parts << (others <= 0 ? QStringLiteral("Waiting for players")
                          : plural(others, QStringLiteral("player")) + QStringLiteral(" with you"));
    if (const int screens = host.spectatorCount(); screens == 1)
        parts << QStringLiteral("on a TV");
    else if (screens > 1)
        parts << QStringLiteral("on ") + QString::number(screens) + QStringLiteral(" TVs");
    if (host.global() && !streamerMode)
        parts << QStringLiteral("code ") + host.code();
    notice.text = parts.join(QStringLiteral(" \u00B7 "));
    return notice;
}

SolverSharing::SolverSharing(Settings &settings, Game &game, Options options, QObject *parent)
    : QObject(parent), m_settings(settings), m_game(game), m_options(std::move(options)) {}

SolverSharing::~SolverSharing() {
    close();
}

HostSession *SolverSharing::host() const {
    // The cast gives null both without a session and for the other kind, so host() and client()
    // also serve as tests of what is running.
    return qobject_cast<HostSession *>(m_session.get());
}

ClientSession *SolverSharing::client() const {
    return qobject_cast<ClientSession *>(m_session.get());
}

QString SolverSharing::mode() const {
    // A joined game has to be caught first, because modeName() would take its missing host for
    // offline.
    return client() ? QString() : modeName(host());
}

// Needs a session that is not null, and expects the previous one to be gone already.
void SolverSharing::setSession(std::unique_ptr<Session> session) {
    m_session = std::move(session);
    // A new session counts as connected, so its first drop is seen as a change and reported.
    m_lastReconnecting = false;
    m_session->attach(&m_game);
    // Connected after attach(), so anything signalled while attaching does not reach
    // _sessionChanged(); the changed() below covers it.
    connect(m_session.get(), &Session::changed, this, &SolverSharing::_sessionChanged);
    emit changed();
}

void SolverSharing::adopt(std::unique_ptr<ClientSession> session) {
    if (m_closed || m_session || !session) {
        // The refused session is owned by this call, so it is closed before the pointer destroys
        // it.
        if (session)
            session->close();
        return;
    }
    setSession(std::move(session));
}

QCoro::Task<> SolverSharing::startHosting(bool global, bool lan) {
    // An unset readPuz means there is no file to send to joiners, so hosting quietly does not
    // begin.
    if (m_session || !m_options.readPuz || m_closed)
        co_return;
    QByteArray bytes;
    try {
        bytes = m_options.readPuz();
    } catch (const std::exception &) {
        emit notice(QStringLiteral("Could not read this puzzle's file to share it."));
        co_return;
    }
    // The code rule is taken from the settings at this moment; setRequireCode() passes later
    // changes on to the running host.
    HostMode hostMode{.global = global, .lan = lan, .codeRequired = m_settings.requireCode};
    auto session =
        std::make_unique<HostSession>(cleanName(m_settings.playerName), m_settings.playerColorIndex(), bytes,
                                      m_game.puz().title(), hostMode, m_options.host);
    // Set before start(), so the session knows the assists from the moment it begins hosting.
    session->setAssists(m_settings.assistsEnabled, m_settings.autocheck);
    // Ownership moves into m_session on the next line, and endSession() may give the session up
    // during the wait, so it is followed by a pointer that turns null on deletion.
    QPointer<HostSession> started = session.get();
    setSession(std::move(session));
    co_await started->start();
    if (started && !m_closed && m_session.get() == started)
        _keepHostingAlive();
}

QCoro::Task<> SolverSharing::startAsSet() {
    // Any other value of the setting, offline included, starts nothing. The `lan` argument keeps
    // its default of true, so a global game is open on the local Wi-Fi as well.
    if (m_settings.hostMode == host_modes::local || m_settings.hostMode == host_modes::global)
        co_await startHosting(m_settings.hostMode == host_modes::global);
}

// The mode is taken by value because a reference could dangle once the coroutine is suspended. A
// joined game has no mode to switch, and choosing the current mode does nothing, so players are
// not disconnected for no reason.
QCoro::Task<> SolverSharing::setMode(QString mode) {
    if (m_closed || client() || mode == this->mode())
        co_return;
    if (HostSession *running = host()) {
        const int others = int(running->players().size()) - 1;
        // With nobody else in the game, or with no confirm function set, the switch goes ahead
        // unasked.
        if (others >= 1 && m_options.confirm) {
            const bool offline = mode == host_modes::offline;
            const Question question{offline
                                        ? QStringLiteral("Stop hosting?")
                                        : QStringLiteral("Switch to ") +
                                              (mode == host_modes::global ? QStringLiteral("Global")
                                                                          : QStringLiteral("Local Wi-Fi")) +
                                              u'?',
                                    QString::number(others) + QStringLiteral(" other ") +
                                        (others == 1 ? QStringLiteral("player") : QStringLiteral("players")) +
                                        QStringLiteral(" will be disconnected."),
                                    offline ? QStringLiteral("Stop hosting") : QStringLiteral("Switch")};
            // The page may be closed or destroyed while the question is open, so `alive` is tested
            // before any member is read.
            const QPointer<SolverSharing> alive(this);
            const bool confirmed = m_options.confirm(question);
            if (!alive || m_closed || !confirmed)
                co_return;
        }
        // The old session has to go first, since startHosting() returns at once while one exists.
        endSession();
    }
    m_settings.hostMode = mode;
    try {
        m_settings.save();
    } catch (const std::exception &) {
        // Kept for this run; the next save writes it.
    }
    const QPointer<SolverSharing> alive(this);
    if (mode != host_modes::offline)
        co_await startHosting(mode == host_modes::global);
    if (alive && !m_closed)
        emit modeChanged();
}

void SolverSharing::setRequireCode(bool required) {
    m_settings.requireCode = required;
    try {
        m_settings.save();
    } catch (const std::exception &) {
        // Kept for this run.
    }
    // The running host is told even when saving failed, because the new value already holds in
    // memory.
    if (HostSession *running = host())
        running->setCodeRequired(required);
    emit changed();
}

void SolverSharing::endSession() {
    if (!m_session)
        return;
    // Taking the session out of the member first makes host(), client() and session() report none,
    // and a nested endSession() returns early.
    std::unique_ptr<Session> ending = std::move(m_session);
    // Cut off before closing, so changes signalled by close() do not come back into
    // _sessionChanged().
    disconnect(ending.get(), nullptr, this, nullptr);
    if (auto *joined = qobject_cast<ClientSession *>(ending.get()))
        joined->close();
    else if (auto *hosted = qobject_cast<HostSession *>(ending.get()))
        hosted->close();
    ending->dispose();
    // Its sockets may still be reporting in this turn of the event loop.
    ending.release()->deleteLater();
    m_lastReconnecting = false;
    // With no host left this clears the keep-alive notice, so the system is no longer told that a
    // game is running.
    _keepHostingAlive();
    emit changed();
}

void SolverSharing::leave() {
    endSession();
    if (!m_closed)
        emit notice(QStringLiteral("You left the game. Keep solving on your own."));
}

void SolverSharing::applySettings() {
    if (HostSession *running = host()) {
        running->setAssists(m_settings.assistsEnabled, m_settings.autocheck);
        running->renameSelf(cleanName(m_settings.playerName), m_settings.playerColorIndex());
    }
}

void SolverSharing::close() {
    if (m_closed)
        return;
    // Ended before the flag is set, so the listeners still get the last changed(). A second call,
    // such as the destructor's after the page has closed, does nothing.
    endSession();
    m_closed = true;
}

void SolverSharing::_sessionChanged() {
    Session *session = m_session.get();
    if (!session || m_closed)
        return;
    if (const std::optional<QString> &reason = session->endedReason()) {
        // The reason may contain names, so they are shortened here, while the session still has
        // its player list.
        const QString text = shownText(m_settings, *reason, playerNames(*session)) +
                             QStringLiteral(" You can keep solving on your own.");
        // Once the session has finished telling everyone.
        QTimer::singleShot(0, this, [this, ended = QPointer<Session>(session), text] {
            // Several changes may each queue this call. The first one ends the session, and the
            // later ones find that it is no longer the current one, so the notice appears once.
            if (m_closed || !ended || m_session.get() != ended)
                return;
            endSession();
            emit notice(text);
        });
        return;
    }
    const HostSession *hosting = host();
    // A session that is not a host is a joined one, so client() is not null here.
    const bool reconnecting = hosting ? hosting->reconnecting() : client()->hostAway();
    // changed() also comes for other reasons, so only a switch between connected and reconnecting
    // gives a notice.
    if (reconnecting != m_lastReconnecting) {
        m_lastReconnecting = reconnecting;
        if (const std::optional<QString> text = connectionNotice(hosting, reconnecting))
            emit notice(*text);
    }
    emit changed();
    _keepHostingAlive();
}

void SolverSharing::_keepHostingAlive() {
    std::optional<KeepAliveNotice> next;
    if (const HostSession *hosting = host(); hosting && !hosting->endedReason())
        next = keepAliveNotice(*hosting, m_game.puz().title(), m_settings.streamerMode);
    // The title and text are compared as a whole, so keepAliveChanged() is sent only when the
    // system has something new to show.
    if (next == m_keepAlive)
        return;
    m_keepAlive = next;
    emit keepAliveChanged();
}

SharingStatus SolverSharing::status() const {
    SharingStatus status;
    const Session *session = m_session.get();
    // Without a session the default status is returned.
    if (!session)
        return status;
    status.playerCount = int(session->players().size());
    status.assists = session->assists();
    status.autocheck = session->autocheck();
    if (const HostSession *hosting = host()) {
        status.role = SharingStatus::Role::host;
        status.global = hosting->global();
        status.lan = hosting->lan();
    } else {
        status.role = SharingStatus::Role::client;
        // The host's name follows the same initials rule as other players' names.
        status.hostName = shownName(m_settings, session->hostName());
    }
    return status;
}

RemoteView SolverSharing::remote() const {
    if (!m_session)
        return {};
    return RemoteView(m_game, m_session->others());
}

} // namespace wordlark

#include "moc_solver_sharing.cpp"
