#pragma once

#include <QDateTime>

namespace wordlark {

// The one source of time for everything that waits or compares times, so that
// tests can move time forward instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time (local time zone).
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never goes back; only differences mean anything.
    virtual qint64 monotonicMs() const = 0;
};

// The real clock, shared by the whole program.
Clock &systemClock();

} // namespace wordlark
