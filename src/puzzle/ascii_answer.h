#pragma once

#include <QString>

namespace wordlark {

// A square's answer as a .puz file can hold it: upper case, accented capitals
// spelt with plain letters, everything but A–Z and 0–9 dropped, at most 10
// characters. Empty when nothing usable is left.
QString asciiAnswer(const QString &s);

} // namespace wordlark
