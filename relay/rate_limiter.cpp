#include "relay/rate_limiter.h"

namespace wordlark {

namespace {
constexpr qint64 kWindowMs = 60'000;
}

bool RateLimiter::allow(const QString &key) {
    const qint64 now = m_clock.monotonicMs();
    if (++m_sinceCleanup >= 4096)
        forgetIdleKeys(now);
    std::deque<qint64> &events = m_events[key];
    while (!events.empty() && now - events.front() >= kWindowMs)
        events.pop_front();
    if (int(events.size()) >= m_limit)
        return false;
    events.push_back(now);
    return true;
}

void RateLimiter::forgetIdleKeys(qint64 now) {
    m_sinceCleanup = 0;
    for (auto it = m_events.begin(); it != m_events.end();) {
        if (it->empty() || now - it->back() >= kWindowMs)
            it = m_events.erase(it);
        else
            ++it;
    }
}

} // namespace wordlark
