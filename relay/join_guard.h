#pragma once

#include "base/clock.h"
#include "relay/cluster_link.h"
#include "relay/rate_limiter.h"
#include "relay/relay_options.h"

#include <QHash>
#include <QHostAddress>
#include <QList>

#include <chrono>
#include <functional>
#include <optional>

namespace wordlark {

// Joins that name no open room, counted per client address and per IPv6 /64
// and /48. Once a network is past its limit its joins are let through one at
// a time, whatever their code, so guessing codes from a large block of
// addresses pays no better than from one address. With a cluster link the
// joins are counted and spaced on every instance at once, so guessing
// through several instances pays no better either; while Redis cannot be
// asked, each instance counts on its own.
class JoinGuard {
public:
    using Wait = std::optional<std::chrono::milliseconds>;

    JoinGuard(const RelayOptions &options, const Clock &clock, ClusterLink *cluster = nullptr);

    // Hears how long a join from `address` waits before its code is looked
    // up, that turn taken; none when the wait would be longer than `longest`.
    // Without a cluster link `done` runs before this returns.
    void turn(const QHostAddress &address, std::chrono::milliseconds longest,
              const std::function<void(Wait)> &done);
    // A join from `address` named no open room.
    void missed(const QHostAddress &address);

private:
    struct Network {
        QString key;
        RateLimiter *misses;
        int limit;
    };

    QList<Network> networksOf(const QHostAddress &address);
    static QList<ClusterLink::CountedNetwork> counted(const QList<Network> &networks);
    Wait localTurn(const QHostAddress &address, std::chrono::milliseconds longest);

    const Clock &m_clock;
    ClusterLink *m_cluster;
    qint64 m_spacingMs;
    int m_perAddressLimit;
    int m_per64Limit;
    int m_per48Limit;
    RateLimiter m_perAddress;
    RateLimiter m_per64;
    RateLimiter m_per48;
    // When the next join of a slowed network may go.
    QHash<QString, qint64> m_nextTurnMs;
    int m_sinceCleanup = 0;
};

} // namespace wordlark
