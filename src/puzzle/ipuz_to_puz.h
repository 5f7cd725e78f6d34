#pragma once

#include <QByteArray>
#include <QString>

namespace wordlark {

// The largest .ipuz document the converter accepts, in bytes.
inline constexpr qsizetype kMaxIpuzSize = 2097152;

// A quick content test: does this look like an .ipuz document (bare or
// wrapped in "ipuz(…)")? Reads at most the first few kilobytes.
bool looksLikeIpuz(const QByteArray &bytes);

// Converts an .ipuz crossword to .puz bytes. `credit` is an attribution line
// added to the notes. Throws FormatError naming why the document was refused.
QByteArray ipuzToPuz(const QByteArray &bytes, const QString &credit = {});

} // namespace wordlark
