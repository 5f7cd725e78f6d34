#pragma once

#include "base/json.h"
#include "game/game.h"
#include "net/player.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace wordlark {

// What the host and a joiner share: the roster, the host's assists and the
// game they follow. changed() is the notification screens listen to.
class Session : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Follows `game`: its local edits go to the other players and its cursor is
    // announced whenever it moves (once at once).
    virtual void attach(Game *game);
    // After this no more notifications go out and the game is left alone.
    void dispose();

    // Everyone in the game, this side included, in roster order.
    const QList<Player> &players() const { return m_players; }
    const QString &myId() const { return m_myId; }
    bool assists() const { return m_assists; }
    bool autocheck() const { return m_autocheck; }
    const std::optional<QString> &endedReason() const { return m_endedReason; }
    Game *game() const { return m_game; }
    bool disposed() const { return m_disposed; }

    QList<Player> others() const;
    QString hostName() const;
    const Player *player(const QString &id) const;

signals:
    void changed();

protected:
    void notify();
    Player *findPlayer(const QString &id);
    void setEndedReason(const QString &reason);

    // The game's onLocalEdit.
    virtual void _sendEdit(const CellEdit &edit) = 0;
    // This side's cursor moved: the joiner tells the host, the host everyone.
    virtual void _announceCursor(int cursor, bool across) = 0;

    void _onGameChanged();
    // A received cursor: -1 or a square of the attached game.
    std::optional<int> _cursor(const Json &value) const;
    // Checks a received edit and applies it to the game; the edit when applied.
    std::optional<CellEdit> _applyEdit(const Json &message);

    QList<Player> m_players;
    QString m_myId;
    bool m_assists = false;
    bool m_autocheck = false;
    std::optional<QString> m_endedReason;
    QPointer<Game> m_game;
    int m_lastCursor = -2;
    bool m_lastAcross = true;
    bool m_disposed = false;
};

// An edit's keys as they travel ("i", "v", "m", "p").
Json editMessage(const CellEdit &edit);

} // namespace wordlark
