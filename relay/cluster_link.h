#pragma once

#include "relay/cluster_message.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace wordlark {

// A room as the shared directory knows it.
struct DirectoryRoom {
    QByteArray owner;     // the instance holding its host
    QByteArray tokenHash; // SHA-256 of the resume token, in hexadecimal
    QString client;       // the client that opened it
    bool ownerAlive = false;
    // The directory's own text of the entry, for taking it over.
    QByteArray entry;
};

// What a relay instance shares with the others when several serve the same
// rooms: the room directory, limits that hold across instances, and the
// messages between them. Without one, a relay serves its own rooms alone.
class ClusterLink : public QObject {
    Q_OBJECT
public:
    enum class Reservation { Reserved, CodeTaken, RateLimited, TooManyOpen, Unavailable };
    // Joiners of a room by connection id, with the instance holding each.
    using Members = std::vector<std::pair<QByteArray, QByteArray>>;
    struct OwnedRoom {
        QString code;
        QString client;
    };

    using QObject::QObject;

    // This instance's name: 5 of a–z and 0–9, new on every start.
    virtual QByteArray instance() const = 0;

    // A network whose joins with unknown room codes are counted, and how
    // many of those it may have per minute before its joins are slowed.
    struct CountedNetwork {
        QString key;
        int limit = 0;
    };

    // Counts a new connection from `client` against the per-minute limit.
    virtual void allowConnection(const QString &client, std::function<void(bool)> done) = 0;
    // Counts a connection of `client` open here against `limit` open at once
    // on every instance. Once `done` hears true the connection counts until
    // releaseConnection(); it hears true too when Redis cannot be asked.
    virtual void claimConnection(const QString &client, int limit, std::function<void(bool)> done) = 0;
    virtual void releaseConnection(const QString &client) = 0;
    // Takes the turn of a join from `networks`: how long it waits, counted on
    // every instance; -1 when that would be longer than `longestMs`; none
    // when Redis cannot be asked.
    virtual void joinTurn(const QList<CountedNetwork> &networks, qint64 spacingMs, qint64 longestMs,
                          std::function<void(std::optional<qint64>)> done) = 0;
    // A join from `networks` named no open room.
    virtual void joinMissed(const QList<CountedNetwork> &networks) = 0;
    // Reserves `code` for a room opened by `client`, checking the client's
    // open rooms and rooms per minute.
    virtual void reserveRoom(const QString &code, const QByteArray &tokenHash, const QString &client,
                             std::function<void(Reservation)> done) = 0;
    virtual void findRoom(const QString &code, std::function<void(std::optional<DirectoryRoom>)> done) = 0;
    // Makes this instance the owner when the entry is still `seen`; the
    // room's joiners then, none when another instance was faster.
    virtual void takeOver(const QString &code, const DirectoryRoom &seen,
                          std::function<void(std::optional<Members>)> done) = 0;
    // Forgets a room this instance owned.
    virtual void releaseRoom(const QString &code, const QString &client) = 0;
    virtual void addMember(const QString &code, const QByteArray &cid) = 0;
    virtual void removeMember(const QString &code, const QByteArray &cid) = 0;
    virtual void send(const QByteArray &instance, const ClusterMessage &message) = 0;
    // Keeps this instance, the rooms it owns and the counts of connections
    // open here alive in the directory, and tells which of the `watched`
    // instances are gone.
    virtual void heartbeat(const QList<OwnedRoom> &owned, const QSet<QByteArray> &watched,
                           std::function<void(const QSet<QByteArray> &gone)> done) = 0;
    // Rooms in the directory at the last heartbeat, over all instances.
    virtual qint64 directorySize() const = 0;
    // Everything sent so far has been answered.
    virtual bool settled() const = 0;

signals:
    void received(const wordlark::ClusterMessage &message);
};

} // namespace wordlark
