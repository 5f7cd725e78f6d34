#pragma once

#include "base/run_task.h"

#include <QTimer>

#include <chrono>

namespace wordlark::test {

// Runs a coroutine to its end (rethrowing its failure) under a watchdog that
// stops the whole test program when the coroutine hangs.
template <typename T>
T waitForTask(QCoro::Task<T> task, std::chrono::milliseconds watchdog = std::chrono::seconds(30)) {
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [] { qFatal("A coroutine did not finish in time"); });
    timer.start(watchdog);
    return runTask(std::move(task));
}

} // namespace wordlark::test
