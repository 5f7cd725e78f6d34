#include "sources/reply_wait.h"

namespace wordlark {

ReplyWait::ReplyWait(QNetworkReply *reply, std::chrono::milliseconds timeout)
    : m_reply(reply), m_timeout(timeout), m_timer(std::make_unique<QTimer>()) {
    m_timer->setSingleShot(true);
}

void ReplyWait::await_suspend(std::coroutine_handle<> awaiting) {
    m_awaiting = awaiting;
    QTimer *context = m_timer.get();
    const auto progress = [this] { wake(); };
    QObject::connect(m_reply, &QNetworkReply::requestSent, context, progress, Qt::QueuedConnection);
    QObject::connect(m_reply, &QNetworkReply::metaDataChanged, context, progress, Qt::QueuedConnection);
    QObject::connect(m_reply, &QNetworkReply::readyRead, context, progress, Qt::QueuedConnection);
    QObject::connect(m_reply, &QNetworkReply::finished, context, progress, Qt::QueuedConnection);
    QObject::connect(m_reply, &QObject::destroyed, context, progress, Qt::QueuedConnection);
    QObject::connect(context, &QTimer::timeout, context, progress);
    m_timer->start(m_timeout);
}

void ReplyWait::wake() {
    if (!m_awaiting)
        return;
    m_timer->stop();
    QObject::disconnect(m_timer.get(), nullptr, nullptr, nullptr);
    if (m_reply)
        QObject::disconnect(m_reply, nullptr, m_timer.get(), nullptr);
    std::exchange(m_awaiting, {}).resume();
}

} // namespace wordlark
