#pragma once

#include <QByteArray>
#include <QString>

namespace wordlark {

// The .puz bytes of a puzzle file, converting .ipuz and .jpz documents. Throws
// UserError when the file cannot be read and FormatError when its contents
// cannot be turned into a puzzle.
QByteArray readCrosswordFile(const QString &path);

// At most `limit` + 1 bytes of a file: enough for a size check to refuse a
// file as too large without loading a huge one whole. Throws UserError when
// the file cannot be read.
QByteArray readBoundedFile(const QString &path, qint64 limit);

} // namespace wordlark
