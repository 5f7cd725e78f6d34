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
// the awaiter is gone.
class ReplyWait {
public:
    ReplyWait(QNetworkReply *reply, std::chrono::milliseconds timeout);

    bool await_ready() const noexcept { return m_reply.isNull() || m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> awaiting);
    void await_resume() const noexcept {}

private:
    void wake();

    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_timeout;
    // Receives the queued wake-ups; deleting it drops those still queued.
    std::unique_ptr<QTimer> m_timer;
    std::coroutine_handle<> m_awaiting;
};

} // namespace wordlark
