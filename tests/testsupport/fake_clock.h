#pragma once

#include "base/clock.h"

namespace wordlark::test {

// A clock that moves only when the test says so.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 3, 5), QTime(9, 30)))
        : m_now(std::move(start)) {}

    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonicMs; }

    void advanceMs(qint64 ms) {
        m_monotonicMs += ms;
        m_now = m_now.addMSecs(ms);
    }
    void advanceSeconds(qint64 seconds) { advanceMs(seconds * 1000); }
    // Moves the wall clock only (the monotonic clock never goes back).
    void setNow(QDateTime now) { m_now = std::move(now); }

private:
    QDateTime m_now;
    qint64 m_monotonicMs = 1'000'000;
};

} // namespace wordlark::test
