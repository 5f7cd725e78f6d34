#pragma once

#include <QByteArray>
#include <QString>

namespace wordlark {

// The largest .jpz document the converter accepts, in bytes, plain or
// unzipped.
inline constexpr qsizetype kMaxJpzSize = 2097152;

// A quick content test: is this a crossword in Crossword Compiler's XML
// format (.jpz), as plain XML or zipped? Reads at most a few kilobytes of the
// XML.
bool looksLikeJpz(const QByteArray &bytes);

// Converts a .jpz crossword (plain XML, or a zip holding it) to .puz bytes.
// `credit` is an attribution line added to the notes. Throws FormatError
// naming why the document was refused.
QByteArray jpzToPuz(const QByteArray &bytes, const QString &credit = {});

} // namespace wordlark
