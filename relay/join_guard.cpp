/*
 * Decides how long a join waits before its code is looked up. missed() records failures for the
 * networks an address belongs to, and turn() spaces out joins from networks that have reached
 * their limit. The cluster link decides when there is one; localTurn() does so otherwise, or when
 * the link has no answer.
 */
#include "relay/join_guard.h"

#include "relay/client_address.h"

#include <algorithm>

namespace wordlark {

// The limiters are built from the limit members, which must therefore stay declared before them.
JoinGuard::JoinGuard(const RelayOptions &options, const Clock &clock, ClusterLink *cluster)
    : m_clock(clock), m_cluster(cluster), m_spacingMs(options.wrongCodeSpacing.count()),
      m_perAddressLimit(options.wrongCodesPerAddress), m_per64Limit(options.wrongCodesPer64),
      m_per48Limit(options.wrongCodesPer48), m_perAddress(clock, m_perAddressLimit),
      m_per64(clock, m_per64Limit), m_per48(clock, m_per48Limit) {}

// An IPv4 address, mapped or not, gives one network and any other gives three. The prefix length
// in the wider keys keeps them apart in m_nextTurnMs.
QList<JoinGuard::Network> JoinGuard::networksOf(const QHostAddress &address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return {{QHostAddress(v4).toString(), &m_perAddress, m_perAddressLimit}};
    return {{address.toString(), &m_perAddress, m_perAddressLimit},
            {ipv6Network(address, 64), &m_per64, m_per64Limit},
            {ipv6Network(address, 48), &m_per48, m_per48Limit}};
}

QList<ClusterLink::CountedNetwork> JoinGuard::counted(const QList<Network> &networks) {
    QList<ClusterLink::CountedNetwork> shared;
    for (const Network &network : networks)
        shared.append({network.key, network.limit});
    return shared;
}

void JoinGuard::turn(const QHostAddress &address, std::chrono::milliseconds longest,
                     const std::function<void(Wait)> &done) {
    if (!m_cluster) {
        done(localTurn(address, longest));
        return;
    }
    m_cluster->joinTurn(counted(networksOf(address)), m_spacingMs, longest.count(),
                        [this, address, longest, done](std::optional<qint64> waitMs) {
                            if (!waitMs)
                                done(localTurn(address, longest));
                            else if (*waitMs < 0)
                                done(std::nullopt);
                            else
                                done(std::chrono::milliseconds(*waitMs));
                        });
}

// With a spacing of 1000 ms, a slowed join at 5000 goes at once and sets the next turn to 6000;
// another at 5200 waits 800 ms and moves it to 7000.
JoinGuard::Wait JoinGuard::localTurn(const QHostAddress &address, std::chrono::milliseconds longest) {
    const qint64 now = m_clock.monotonicMs();
    QList<Network> slowed = networksOf(address);
    slowed.removeIf([](const Network &network) { return !network.misses->reached(network.key); });
    if (slowed.isEmpty())
        return std::chrono::milliseconds(0);
    qint64 at = now;
    for (const Network &network : slowed)
        at = std::max(at, m_nextTurnMs.value(network.key, now));
    // Refused before anything is stored, so a join turned away does not lengthen the queue.
    if (at - now > longest.count())
        return std::nullopt;
    if (++m_sinceCleanup >= 4096) {
        m_sinceCleanup = 0;
        // A missing entry reads as now, just like one that has passed, so dropping these changes
        // no wait.
        m_nextTurnMs.removeIf([now](const auto &entry) { return entry.value() <= now; });
    }
    // Every slowed network moves on together, so addresses in the same slowed /64 queue behind one
    // another.
    for (const Network &network : slowed)
        m_nextTurnMs[network.key] = at + m_spacingMs;
    return std::chrono::milliseconds(at - now);
}

void JoinGuard::missed(const QHostAddress &address) {
    const QList<Network> networks = networksOf(address);
    // Counted here as well, for the time Redis cannot be asked.
    for (const Network &network : networks)
        network.misses->record(network.key);
    if (m_cluster)
        m_cluster->joinMissed(counted(networks));
}

} // namespace wordlark
