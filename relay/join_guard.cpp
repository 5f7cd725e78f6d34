#include "relay/join_guard.h"

#include "relay/client_address.h"

#include <algorithm>

namespace wordlark {

JoinGuard::JoinGuard(const RelayOptions &options, const Clock &clock)
    : m_clock(clock), m_spacingMs(options.wrongCodeSpacing.count()),
      m_perAddress(clock, options.wrongCodesPerAddress), m_per64(clock, options.wrongCodesPer64),
      m_per48(clock, options.wrongCodesPer48) {}

QList<JoinGuard::Network> JoinGuard::networksOf(const QHostAddress &address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return {{QHostAddress(v4).toString(), &m_perAddress}};
    return {{address.toString(), &m_perAddress},
            {ipv6Network(address, 64), &m_per64},
            {ipv6Network(address, 48), &m_per48}};
}

std::optional<std::chrono::milliseconds> JoinGuard::turn(const QHostAddress &address,
                                                         std::chrono::milliseconds longest) {
    const qint64 now = m_clock.monotonicMs();
    QList<Network> slowed = networksOf(address);
    slowed.removeIf([](const Network &network) { return !network.misses->reached(network.key); });
    if (slowed.isEmpty())
        return std::chrono::milliseconds(0);
    qint64 at = now;
    for (const Network &network : slowed)
        at = std::max(at, m_nextTurnMs.value(network.key, now));
    if (at - now > longest.count())
        return std::nullopt;
    if (++m_sinceCleanup >= 4096) {
        m_sinceCleanup = 0;
        m_nextTurnMs.removeIf([now](const auto &entry) { return entry.value() <= now; });
    }
    for (const Network &network : slowed)
        m_nextTurnMs[network.key] = at + m_spacingMs;
    return std::chrono::milliseconds(at - now);
}

void JoinGuard::missed(const QHostAddress &address) {
    for (const Network &network : networksOf(address))
        network.misses->record(network.key);
}

} // namespace wordlark
