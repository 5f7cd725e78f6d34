#include "sources/download.h"

#include "base/errors.h"
#include "sources/reply_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

namespace wordlark {

namespace {

constexpr int kMaxRequests = 6; // the first request and five redirects
// How much QtNetwork may hold ahead of us, so an oversized body is not
// fetched far beyond the limit before it is noticed.
constexpr qint64 kReadBuffer = 65536;

QString tooManyRedirects() {
    return QStringLiteral("That link redirects too many times.");
}
QString unusableRedirect() {
    return QStringLiteral("That link redirects somewhere WORDLARK can't follow.");
}
QString statusError(int status) {
    return QStringLiteral("The website answered with an error (%1).").arg(status);
}
QString tooLarge() {
    return QStringLiteral("That file is too large.");
}
QString tooSlow() {
    return QStringLiteral("The website took too long to answer.");
}
QString couldNotDownload() {
    return QStringLiteral("Could not download that link. Check the address and your internet connection.");
}

// One manager for the whole run; it belongs to the application object so it
// goes away before QCoreApplication does.
QNetworkAccessManager &networkManager() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

struct AbortReply {
    void operator()(QNetworkReply *reply) const {
        reply->abort();
        reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, AbortReply>;

QNetworkRequest makeRequest(const QUrl &address) {
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Wordlark/1.0"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Each download stands alone: no cookies carried from one to the next.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

bool headArrived(const QNetworkReply &reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

std::chrono::milliseconds remaining(const QDeadlineTimer &deadline) {
    return std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime()));
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The reply ended before it could give what was waited for.
[[noreturn]] void failFinished(const QNetworkReply &reply) {
    if (reply.error() == QNetworkReply::TimeoutError)
        throw UserError(tooSlow());
    throw UserError(couldNotDownload());
}

// Waits for the response head: opening the request (until it has been sent)
// and then the head each have their own time limit.
QCoro::Task<void> awaitHead(QNetworkReply *reply, DownloadTimeouts timeouts) {
    auto sent = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [sent] { *sent = true; });
    QDeadlineTimer deadline(timeouts.open);
    bool waitingForHead = false;
    for (;;) {
        if (headArrived(*reply))
            co_return;
        if (reply->isFinished())
            failFinished(*reply);
        if (*sent && !waitingForHead) {
            waitingForHead = true;
            deadline = QDeadlineTimer(timeouts.head);
        }
        if (deadline.hasExpired())
            throw UserError(tooSlow());
        ReplyWait progress(reply, remaining(deadline));
        co_await progress;
    }
}

// Reads the body piece by piece, refusing it as soon as it would pass `limit`.
QCoro::Task<QByteArray> readBody(QNetworkReply *reply, qint64 limit, DownloadTimeouts timeouts) {
    QByteArray kept;
    QDeadlineTimer deadline(timeouts.bodyPause);
    for (;;) {
        if (const qint64 available = reply->bytesAvailable(); available > 0) {
            if (kept.size() + available > limit)
                throw UserError(tooLarge());
            kept += reply->read(available);
            deadline = QDeadlineTimer(timeouts.bodyPause);
            continue;
        }
        if (reply->isFinished()) {
            if (reply->error() != QNetworkReply::NoError)
                failFinished(*reply);
            co_return kept;
        }
        if (deadline.hasExpired())
            throw UserError(tooSlow());
        ReplyWait progress(reply, remaining(deadline));
        co_await progress;
    }
}

} // namespace

QCoro::Task<DownloadResult> download(QUrl address, qint64 limit, DownloadTimeouts timeouts) {
    QUrl current = address;
    for (int requests = 0;; ++requests) {
        if (requests == kMaxRequests)
            throw UserError(tooManyRedirects());
        ReplyPtr reply(networkManager().get(makeRequest(current)));
        reply->setReadBufferSize(kReadBuffer);
        co_await awaitHead(reply.get(), timeouts);

        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (isRedirect(status)) {
            const QByteArray location = reply->rawHeader("location").trimmed();
            const QUrl target = current.resolved(QUrl::fromEncoded(location));
            const QString scheme = target.scheme().toLower();
            if (location.isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
                throw UserError(unusableRedirect());
            current = target;
            continue;
        }
        if (status != 200)
            throw UserError(statusError(status));
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > limit)
            throw UserError(tooLarge());
        QByteArray bytes = co_await readBody(reply.get(), limit, timeouts);
        co_return DownloadResult{std::move(bytes), current};
    }
}

} // namespace wordlark
