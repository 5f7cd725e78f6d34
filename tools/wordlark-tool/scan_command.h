#pragma once

#include <QString>
#include <QTextStream>

namespace wordlark::tool {

// Prints the library folder's entries, in list order, as one JSON array.
int runScan(const QString &folder, QTextStream &out, QTextStream &err);

} // namespace wordlark::tool
