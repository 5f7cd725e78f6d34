#pragma once

#include <QStringList>
#include <QTextStream>

namespace wordlark::tool {

// Runs one check of every puzzle source that is on, bringing new puzzles into
// the library folder, with the sources state beside the settings file; prints
// the report, then one line per source that failed. Progress goes to `err`.
// Arguments: LIBRARY [--catalog URL].
int runFetch(QStringList arguments, QTextStream &out, QTextStream &err);

} // namespace wordlark::tool
