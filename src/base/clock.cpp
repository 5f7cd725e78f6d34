/*
 * Gives the wall clock straight from the system and the monotonic one from a timer started when
 * systemClock() first builds its single shared instance.
 */
#include "base/clock.h"

#include <QElapsedTimer>

namespace wordlark {

namespace {

class SystemClock final : public Clock {
public:
    SystemClock() { m_started.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_started.elapsed(); }

private:
    QElapsedTimer m_started;
};

} // namespace

Clock &systemClock() {
    static SystemClock clock;
    return clock;
}

} // namespace wordlark
