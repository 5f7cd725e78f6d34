#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace wordlark {

// When each peer did something lately (typed a wrong code, asked for the
// game's description); what is older than the window is forgotten.
class RecentEvents {
public:
    explicit RecentEvents(qint64 windowMs) : m_windowMs(windowMs) {}

    // How often `key` did it within the window before `nowMs`.
    qsizetype count(const QString &key, qint64 nowMs);
    void record(const QString &key, qint64 nowMs);

private:
    qint64 m_windowMs;
    QHash<QString, QList<qint64>> m_times;
};

} // namespace wordlark
