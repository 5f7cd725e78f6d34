#pragma once

#include <QStringList>
#include <QTextStream>

namespace wordlark::tool {

// Hosts a puzzle file online through the relay: prints the room code, then
// keeps the game until SIGINT or SIGTERM (exit 0) or until it ends by itself
// (its reason on the error stream, exit 1).
int runHost(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace wordlark::tool
