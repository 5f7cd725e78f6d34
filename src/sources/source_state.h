#pragma once

#include "base/json.h"
#include "sources/retention.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace wordlark {

// What is remembered about one source between runs.
struct SourceState {
    static constexpr int kMaxSeen = 3000;

    std::optional<bool> on; // nothing: the source's onByDefault decides
    Retention keep = Retention::parse(QStringLiteral("all"));
    QStringList seen;               // handled addresses, oldest first
    QMap<QString, QDateTime> files; // library-relative path -> when saved
    QMap<QString, QString> links;   // address -> library-relative path
    std::optional<QDateTime> lastChecked;
    std::optional<QString> lastError;
    std::optional<QString> lastKey;

    // Never fails: anything unreadable keeps its default.
    static SourceState fromJson(const Json &value);
    Json toJson() const;

    // Remembers an address, dropping the oldest beyond kMaxSeen.
    void markSeen(const QString &address);
    bool wasSeen(const QString &address) const { return seen.contains(address); }
};

// The date-time of a JSON value's text form, or nothing.
std::optional<QDateTime> jsonDateTime(const Json &value);

} // namespace wordlark
