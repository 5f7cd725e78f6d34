#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace wordlark::test {

// The longest stall a test accepts: the window should never stand still for more
// than 50 ms, and a loaded two-core machine stretches that.
constexpr qint64 kStallLimitMs = 400;

// Measures, while it lives, the longest time the event loop of its thread went
// without running its timer: how long the window would have stood frozen.
class StallProbe : public QObject {
public:
    // Busy machines make timers late too; the tests' thresholds allow for that.
    static constexpr int kTickMs = 2;

    StallProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTickMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            m_longestMs = std::max(m_longestMs, now - m_lastMs);
            m_lastMs = now;
        });
        m_clock.start();
        m_timer.start();
    }

    // The longest gap between two ticks so far, in milliseconds.
    qint64 longestMs() const { return std::max(m_longestMs, m_clock.elapsed() - m_lastMs); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    qint64 m_longestMs = 0;
};

} // namespace wordlark::test
