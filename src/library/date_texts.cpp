/*
 * Builds date texts from fixed English name tables and plain numbers, so the system locale plays
 * no part.
 */
#include "library/date_texts.h"

#include <array>

namespace wordlark {

namespace {

constexpr std::array<const char *, 7> kWeekdays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                   "Friday", "Saturday", "Sunday"};
constexpr std::array<const char *, 12> kMonths = {"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};

// The date must be valid: month() is 0 for an invalid one, which would index before the table.
QString monthName(const QDate &date) {
    return QString::fromLatin1(kMonths[size_t(date.month() - 1)]);
}

} // namespace

QString longDate(const QDate &date) {
    // Qt numbers weekdays from Monday = 1 to Sunday = 7, matching the table after subtracting one.
    return QStringLiteral("%1, %2 %3, %4")
        .arg(QString::fromLatin1(kWeekdays[size_t(date.dayOfWeek() - 1)]), monthName(date))
        .arg(date.day())
        .arg(date.year());
}

QString shortDate(const QDate &date) {
    // Three letters of the month name: "September" becomes "Sep", "May" stays whole.
    return QStringLiteral("%1 %2, %3").arg(monthName(date).left(3)).arg(date.day()).arg(date.year());
}

QString isoDate(const QDate &date) {
    // Zero padding keeps the width fixed, so March 5 gives "03-05".
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace wordlark
