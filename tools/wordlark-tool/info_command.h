#pragma once

#include <QStringList>
#include <QTextStream>

namespace wordlark::tool {

// Prints one JSON object per file; returns the exit status (non-zero when any
// file could not be read).
int runInfo(const QStringList &files, QTextStream &out);

} // namespace wordlark::tool
