/*
 * Writes moments as local time to the millisecond and reads back a wider range of ISO forms. The
 * pattern checks the shape alone; QDate and QTime then refuse impossible values such as month 13
 * or hour 24.
 */
#include "base/iso_date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace wordlark {

QString isoDateTime(const QDateTime &moment) {
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseIsoDateTime(const QString &text) {
    static const QRegularExpression iso(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?)"
                       R"(\s*(Z|[+-]\d{2}(?::?\d{2})?)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = iso.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // Groups that did not take part read as 0, so a date alone means midnight and "09:30" means
    // zero seconds.
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    // The fraction is padded on the right before it is cut: "5" becomes 500 ms, and "123456" is
    // cut, not rounded, to 123 ms.
    const int millisecond = m.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt();
    const QTime time(hour, minute, second, millisecond);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8).toUpper();
    if (zone.isEmpty())
        return QDateTime(date, time);
    if (zone == QLatin1String("Z"))
        return QDateTime(date, time, QTimeZone::utc());
    // With the colon gone, "+05:30" and "+0530" both leave "0530": (5 * 60 + 30) * 60 = 19800
    // seconds. "+05" has no minutes and counts them as 0.
    const QString digits = zone.mid(1).remove(QLatin1Char(':'));
    int offsetSeconds = (digits.left(2).toInt() * 60 + digits.mid(2, 2).toInt()) * 60;
    if (zone.startsWith(QLatin1Char('-')))
        offsetSeconds = -offsetSeconds;
    return QDateTime(date, time, QTimeZone(offsetSeconds));
}

} // namespace wordlark
