#pragma once

#include <QString>
#include <QTextStream>

namespace wordlark::tool {

// Converts an .ipuz document to a .puz file. On failure prints why to `err`
// and returns a non-zero exit status; the output file is then left untouched.
int runConvert(const QString &input, const QString &output, QTextStream &err);

} // namespace wordlark::tool
