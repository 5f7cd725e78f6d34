/*
 * The first succeed() or fail() stores its outcome before emitting done(), since a waiter may
 * resume inside the emit.
 */
#include "net/one_shot.h"

#include <qcoro/qcorosignal.h>

namespace wordlark {

void OneShot::succeed(Json value) {
    if (m_settled)
        return;
    m_settled = true;
    m_value = std::move(value);
    emit done();
}

void OneShot::fail(const QString &error) {
    if (m_settled)
        return;
    m_settled = true;
    m_failed = true;
    m_error = error;
    emit done();
}

QCoro::Task<bool> OneShot::wait(std::chrono::milliseconds timeout) {
    // After settling, done() is not emitted again.
    if (!m_settled)
        co_await qCoro(this, &OneShot::done, timeout);
    co_return succeeded();
}

} // namespace wordlark

#include "moc_one_shot.cpp"
