#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QUrl>

#include <chrono>

namespace wordlark {

// Size limits chosen by the callers of download().
inline constexpr qint64 kCatalogDownloadLimit = 262144;
inline constexpr qint64 kFeedDownloadLimit = 2097152;
inline constexpr qint64 kLinkDownloadLimit = 26214400;
inline constexpr qint64 kSupportersDownloadLimit = 65536;

struct DownloadResult {
    QByteArray bytes;
    QUrl address; // the address that finally answered, after redirects
};

struct DownloadTimeouts {
    std::chrono::milliseconds open{15000};      // until the request has been sent
    std::chrono::milliseconds head{30000};      // from then until the response head
    std::chrono::milliseconds bodyPause{30000}; // between two pieces of the body
};

// Fetches one web address, following up to five redirects itself, and gives
// the whole body (at most `limit` bytes after decompression). Every failure is
// a UserError whose message can be shown as it stands. Call on the thread of
// the QCoreApplication.
QCoro::Task<DownloadResult> download(QUrl address, qint64 limit, DownloadTimeouts timeouts = {});

} // namespace wordlark
