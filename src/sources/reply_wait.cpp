/*
 * Suspends a coroutine until a network reply moves on or the time runs out, whichever comes first.
 * Every signal leads to wake, which undoes the connections and resumes the coroutine once per
 * wait.
 */
#include "sources/reply_wait.h"

namespace wordlark {

ReplyWait::ReplyWait(QNetworkReply *reply, std::chrono::milliseconds timeout)
    : m_state(std::make_shared<State>()) {
    m_state->reply = reply;
    m_state->timeout = timeout;
    m_state->timer.setSingleShot(true);
}

void ReplyWait::await_suspend(std::coroutine_handle<> awaiting) {
    State &state = *m_state;
    state.awaiting = awaiting;
    QTimer *context = &state.timer;
    const auto progress = [&state] { wake(state); };
    QObject::connect(state.reply, &QNetworkReply::requestSent, context, progress, Qt::QueuedConnection);
    QObject::connect(state.reply, &QNetworkReply::metaDataChanged, context, progress, Qt::QueuedConnection);
    QObject::connect(state.reply, &QNetworkReply::readyRead, context, progress, Qt::QueuedConnection);
    QObject::connect(state.reply, &QNetworkReply::finished, context, progress, Qt::QueuedConnection);
    QObject::connect(state.reply, &QObject::destroyed, context, progress, Qt::QueuedConnection);
    // Needs no queuing: a timeout already comes from the event loop.
    QObject::connect(context, &QTimer::timeout, context, progress);
    state.timer.start(state.timeout);
}

void ReplyWait::wake(State &state) {
    // Several wake-ups may be queued for one wait; the first resumes, and later ones find no
    // handle.
    if (!state.awaiting)
        return;
    state.timer.stop();
    QObject::disconnect(&state.timer, nullptr, nullptr, nullptr);
    if (state.reply)
        QObject::disconnect(state.reply, nullptr, &state.timer, nullptr);
    // The handle is cleared first because the resumed code may await again or free `state`.
    std::exchange(state.awaiting, {}).resume();
}

} // namespace wordlark
