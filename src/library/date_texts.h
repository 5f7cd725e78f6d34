#pragma once

#include <QDate>
#include <QString>

namespace wordlark {

// The date texts of every screen, in English whatever the system's language.

// "Tuesday, March 5, 2024"
QString longDate(const QDate &date);
// "Mar 5, 2024"
QString shortDate(const QDate &date);
// "2024-03-05"
QString isoDate(const QDate &date);

} // namespace wordlark
