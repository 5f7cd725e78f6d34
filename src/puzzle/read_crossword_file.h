#pragma once

#include <QByteArray>
#include <QString>

namespace wordlark {

// The .puz bytes of a puzzle file. Throws UserError when the file cannot be
// read and FormatError when its contents cannot be turned into a puzzle.
QByteArray readCrosswordFile(const QString &path);

} // namespace wordlark
