#pragma once

#include "base/clock.h"

#include <QHash>
#include <QString>

#include <deque>

namespace wordlark {

// Counts events per key over the last minute against a limit.
class RateLimiter {
public:
    RateLimiter(const Clock &clock, int limit) : m_clock(clock), m_limit(limit) {}

    // True, and counts the event, when the key is still under its limit.
    bool allow(const QString &key);
    // Counts an event whatever the count was.
    void record(const QString &key);
    // The key had `limit` events or more in the last minute.
    bool reached(const QString &key);

private:
    void dropOld(std::deque<qint64> &events, qint64 now) const;
    void forgetIdleKeys(qint64 now);

    const Clock &m_clock;
    int m_limit;
    // The latest `limit` events of each key: enough to tell whether it is reached.
    QHash<QString, std::deque<qint64>> m_events;
    int m_sinceCleanup = 0;
};

} // namespace wordlark
