#pragma once

#include "base/clock.h"
#include "relay/cluster_link.h"
#include "relay/redis_client.h"
#include "relay/relay_options.h"

namespace wordlark {

// The cluster link over one Redis server: the directory and the limits in
// keys, the messages between instances through pub/sub, one channel per
// instance.
class RedisClusterLink : public ClusterLink {
    Q_OBJECT
public:
    RedisClusterLink(const RedisAddress &address, const RelayOptions &options, const Clock &clock,
                     QObject *parent = nullptr);

    QByteArray instance() const override { return m_instance; }
    void allowConnection(const QString &client, std::function<void(bool)> done) override;
    void claimConnection(const QString &client, int limit, std::function<void(bool)> done) override;
    void releaseConnection(const QString &client) override;
    void joinTurn(const QList<CountedNetwork> &networks, qint64 spacingMs, qint64 longestMs,
                  std::function<void(std::optional<qint64>)> done) override;
    void joinMissed(const QList<CountedNetwork> &networks) override;
    void reserveRoom(const QString &code, const QByteArray &tokenHash, const QString &client,
                     std::function<void(Reservation)> done) override;
    void findRoom(const QString &code, std::function<void(std::optional<DirectoryRoom>)> done) override;
    void takeOver(const QString &code, const DirectoryRoom &seen,
                  std::function<void(std::optional<Members>)> done) override;
    void releaseRoom(const QString &code, const QString &client) override;
    void addMember(const QString &code, const QByteArray &cid) override;
    void removeMember(const QString &code, const QByteArray &cid) override;
    void send(const QByteArray &instance, const ClusterMessage &message) override;
    void heartbeat(const QList<OwnedRoom> &owned, const QSet<QByteArray> &watched,
                   std::function<void(const QSet<QByteArray> &gone)> done) override;
    qint64 directorySize() const override { return m_directorySize; }
    bool settled() const override { return m_commands.pending() == 0; }

    // How long a room stays in the directory without a heartbeat of its owner:
    // long enough for its host to resume elsewhere after the owner died.
    qint64 roomTtlMs() const;
    qint64 instanceTtlMs() const;
    // How long a client's connection counts stay without being written.
    qint64 openCountTtlMs() const;

private:
    QByteArray now() const;
    QByteArray eventName();
    void script(const char *text, const QByteArrayList &keys, const QByteArrayList &arguments,
                RedisClient::Callback done = {});
    void forgetConnection(const QString &client);

    const RelayOptions &m_options;
    const Clock &m_clock;
    QByteArray m_instance;
    RedisClient m_commands;
    RedisClient m_bus;
    quint64 m_events = 0;
    // Connections open here by client, and clients whose count in Redis may
    // be wrong (a claim or release it did not take) until a heartbeat
    // writes it.
    QHash<QString, int> m_openByClient;
    QSet<QString> m_unsureClients;
    quint64 m_beats = 0;
    qint64 m_directorySize = 0;
};

} // namespace wordlark
