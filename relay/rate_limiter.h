#pragma once

#include "base/clock.h"

#include <QHash>
#include <QString>

#include <deque>

namespace wordlark {

// Allows each key at most `limit` events in any minute.
class RateLimiter {
public:
    RateLimiter(const Clock &clock, int limit) : m_clock(clock), m_limit(limit) {}

    // True, and counts the event, when the key is still under its limit.
    bool allow(const QString &key);

private:
    void forgetIdleKeys(qint64 now);

    const Clock &m_clock;
    int m_limit;
    QHash<QString, std::deque<qint64>> m_events;
    int m_sinceCleanup = 0;
};

} // namespace wordlark
