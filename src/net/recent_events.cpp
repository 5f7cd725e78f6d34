/*
 * Keeps a list of times per key and prunes a key's list whenever that key is counted or recorded.
 */
#include "net/recent_events.h"

namespace wordlark {

qsizetype RecentEvents::count(const QString &key, qint64 nowMs) {
    const auto found = m_times.find(key);
    if (found == m_times.end())
        return 0;
    // An entry exactly m_windowMs old still counts.
    found->removeIf([&](qint64 at) { return nowMs - at > m_windowMs; });
    const qsizetype recent = found->size();
    if (recent == 0)
        m_times.erase(found);
    return recent;
}

void RecentEvents::record(const QString &key, qint64 nowMs) {
    count(key, nowMs);
    m_times[key].append(nowMs);
}

} // namespace wordlark
