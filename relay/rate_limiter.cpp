#include "relay/rate_limiter.h"

namespace wordlark {

namespace {
constexpr qint64 kWindowMs = 60'000;
}

bool RateLimiter::allow(const QString &key) {
    if (reached(key))
        return false;
    record(key);
    return true;
}

void RateLimiter::record(const QString &key) {
    const qint64 now = m_clock.monotonicMs();
    if (++m_sinceCleanup >= 4096)
        forgetIdleKeys(now);
    std::deque<qint64> &events = m_events[key];
    events.push_back(now);
    while (int(events.size()) > m_limit)
        events.pop_front();
}

bool RateLimiter::reached(const QString &key) {
    const auto found = m_events.find(key);
    if (found == m_events.end())
        return false;
    dropOld(*found, m_clock.monotonicMs());
    return int(found->size()) >= m_limit;
}

void RateLimiter::dropOld(std::deque<qint64> &events, qint64 now) const {
    while (!events.empty() && now - events.front() >= kWindowMs)
        events.pop_front();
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
