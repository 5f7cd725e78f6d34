#pragma once

#include <QStringList>
#include <QTextStream>

namespace wordlark::tool {

// wordlark-tool pdf IN OUT.pdf [--date LABEL]: writes the puzzle's printout.
// Needs a QGuiApplication. Returns the exit status.
int runPdf(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace wordlark::tool
