#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace wordlark {

// Local date and time as written in state files: "2024-03-05T09:30:00.000",
// no zone suffix (QDateTime has no microseconds, so none are ever written).
QString isoDateTime(const QDateTime &moment);

// A lenient ISO 8601 reading: a date, or a date and time with or without
// fraction and zone ("Z" or an offset). A time without a zone is local; one
// with a zone keeps it, so its date() is the day as written.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

} // namespace wordlark
