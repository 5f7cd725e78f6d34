#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace wordlark {

// Resident memory of this process in bytes, now and at its peak; 0 where the
// system does not tell.
qint64 residentBytes();
qint64 peakResidentBytes();

// How late the event loop runs what is due: a timer that should fire every
// `interval` notes by how much it was late.
class LoopLagProbe : public QObject {
public:
    explicit LoopLagProbe(std::chrono::milliseconds interval = std::chrono::milliseconds(100),
                          QObject *parent = nullptr);

    // The worst lateness over roughly the last ten seconds, a stall still
    // going on included.
    double recentSeconds() const;

private:
    void onTick();
    qint64 latenessMs() const;

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    QElapsedTimer m_sinceRotation;
    qint64 m_intervalMs;
    qint64 m_worstMs = 0;
    qint64 m_previousWorstMs = 0;
};

} // namespace wordlark
