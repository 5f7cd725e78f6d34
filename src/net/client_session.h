#pragma once

#include "net/lan_timings.h"
#include "net/pipe.h"
#include "net/session.h"
#include "net/web_socket_wire.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace wordlark {

class OneShot;

// What joining through the relay reaches for; tests replace it.
struct RelayJoinEnvironment {
    WireConnector connectWire = webSocketConnector();
    // For the relay connection, and then for the host's welcome.
    std::chrono::milliseconds waitLimit{10'000};
};

// The joining side of a shared game: mirrors the host's state into its own
// game and sends its edits and cursor to the host.
class ClientSession : public Session {
    Q_OBJECT
public:
    ~ClientSession() override;

    // Joins a game on the local network. Throws UserError with a text for
    // the user.
    static QCoro::Task<std::unique_ptr<ClientSession>> join(QString address, quint16 port, QString name,
                                                            int color, QString code, LanTimings timings = {});

    // Sends `hello` on an open pipe and waits for the welcome. Throws
    // UserError with a text for the user.
    static QCoro::Task<std::unique_ptr<ClientSession>>
    _start(std::unique_ptr<Pipe> pipe, Json hello,
           std::chrono::milliseconds welcomeWait = std::chrono::milliseconds(10'000));

    // Joins through the relay with the code the player typed (any case, any
    // separators). Throws UserError with a text for the user.
    static QCoro::Task<std::unique_ptr<ClientSession>> joinCode(QString code, QString name, int color,
                                                                RelayJoinEnvironment environment = {});

    // Loads the host's state into the game, then follows it.
    void attach(Game *game) override;
    // Leaves the game.
    void close();

    const QByteArray &puzBytes() const { return m_puzBytes; }
    bool hostAway() const { return m_hostAway; }
    const QList<CellEdit> &pendingEdits() const { return m_pendingEdits; }
    const QStringList &initialFill() const { return m_initialFill; }
    const QList<int> &initialMarks() const { return m_initialMarks; }
    int initialElapsed() const { return m_initialElapsed; }

protected:
    void _sendEdit(const CellEdit &edit) override;
    void _announceCursor(int cursor, bool across) override;

private:
    explicit ClientSession(std::unique_ptr<Pipe> pipe);

    void _onText(const QString &text);
    void _onPipeEnded();
    bool _onWelcome(const Json &welcome);
    void _setPlayers(const Json &list);
    void _send(const Json &message);
    void _onMessage(const Json &message);
    void _onSync(const Json &message);

    std::unique_ptr<Pipe> m_pipe;
    OneShot *m_welcome = nullptr;
    QByteArray m_puzBytes;
    QStringList m_initialFill;
    QList<int> m_initialMarks;
    QList<int> m_initialPencil;
    int m_initialElapsed = 0;
    bool m_hostAway = false;
    QList<CellEdit> m_pendingEdits;
};

} // namespace wordlark
