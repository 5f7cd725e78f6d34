#pragma once

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>

namespace wordlark {

// Awaits the next sign of progress of a network reply (request sent, head,
// body data, finished) for at most `timeout`; the caller looks at the reply
// afterwards to see what changed. The coroutine is resumed from the event
// loop, never from inside the reply's own signal, and nothing is resumed once
// the awaiter is gone. Await a named object: QCoro copies it (the copies
// share one state), and GCC 12 destroys temporaries inside co_await twice.
class ReplyWait {
public:
    ReplyWait(QNetworkReply *reply, std::chrono::milliseconds timeout);

    bool await_ready() const noexcept { return m_state->reply.isNull() || m_state->reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> awaiting);
    void await_resume() const noexcept {}

private:
    struct State {
        QPointer<QNetworkReply> reply;
        std::chrono::milliseconds timeout;
        // Receives the queued wake-ups; deleting it drops those still queued.
        QTimer timer;
        std::coroutine_handle<> awaiting;
    };
    static void wake(State &state);

    std::shared_ptr<State> m_state;
};

} // namespace wordlark
