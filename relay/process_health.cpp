#include "relay/process_health.h"

#include <QFile>

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace wordlark {

namespace {
constexpr qint64 kLagWindowMs = 10'000;
}

qint64 residentBytes() {
    // The second field of statm is the resident set in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * qint64(sysconf(_SC_PAGESIZE));
}

qint64 peakResidentBytes() {
    rusage usage{};
    const qint64 peak = getrusage(RUSAGE_SELF, &usage) == 0 ? qint64(usage.ru_maxrss) * 1024 : 0;
    // The system notes the peak only now and then.
    return std::max(peak, residentBytes());
}

LoopLagProbe::LoopLagProbe(std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent), m_intervalMs(interval.count()) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LoopLagProbe::onTick);
    m_timer.start(interval);
    m_sinceTick.start();
    m_sinceRotation.start();
}

qint64 LoopLagProbe::latenessMs() const {
    return std::max<qint64>(0, m_sinceTick.elapsed() - m_intervalMs);
}

void LoopLagProbe::onTick() {
    m_worstMs = std::max(m_worstMs, latenessMs());
    m_sinceTick.restart();
    if (m_sinceRotation.elapsed() >= kLagWindowMs) {
        m_previousWorstMs = std::exchange(m_worstMs, 0);
        m_sinceRotation.restart();
    }
}

double LoopLagProbe::recentSeconds() const {
    return double(std::max({m_worstMs, m_previousWorstMs, latenessMs()})) / 1000.0;
}

} // namespace wordlark
