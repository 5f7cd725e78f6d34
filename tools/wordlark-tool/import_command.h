#pragma once

#include <QStringList>
#include <QTextStream>

namespace wordlark::tool {

// Imports files into a library folder, skipping puzzles the folder already
// holds; prints the summary line, then one line per skipped file.
// Arguments: FOLDER PATH... [--passphrase TEXT].
int runImport(QStringList arguments, QTextStream &out, QTextStream &err);

} // namespace wordlark::tool
