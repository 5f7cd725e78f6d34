#pragma once

#include "base/clock.h"
#include "relay/rate_limiter.h"
#include "relay/relay_options.h"

#include <QHash>
#include <QHostAddress>
#include <QList>

#include <chrono>
#include <optional>

namespace wordlark {

// Joins that name no open room, counted per client address and per IPv6 /64
// and /48. Once a network is past its limit its joins are let through one at
// a time, whatever their code, so guessing codes from a large block of
// addresses pays no better than from one address.
class JoinGuard {
public:
    JoinGuard(const RelayOptions &options, const Clock &clock);

    // How long a join from `address` waits before its code is looked up, and
    // that turn taken; none when the wait would be longer than `longest`.
    std::optional<std::chrono::milliseconds> turn(const QHostAddress &address,
                                                  std::chrono::milliseconds longest);
    // A join from `address` named no open room.
    void missed(const QHostAddress &address);

private:
    struct Network {
        QString key;
        RateLimiter *misses;
    };

    QList<Network> networksOf(const QHostAddress &address);

    const Clock &m_clock;
    qint64 m_spacingMs;
    RateLimiter m_perAddress;
    RateLimiter m_per64;
    RateLimiter m_per48;
    // When the next join of a slowed network may go.
    QHash<QString, qint64> m_nextTurnMs;
    int m_sinceCleanup = 0;
};

} // namespace wordlark
