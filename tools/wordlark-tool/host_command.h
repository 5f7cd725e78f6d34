#pragma once

#include <QStringList>
#include <QTextStream>

namespace wordlark::tool {

// Hosts a puzzle file without a screen, online through the relay (--global:
// prints the room code) or on the local network (prints the port, the game
// code and this machine's addresses), then keeps the game until SIGINT or
// SIGTERM (exit 0) or until it ends by itself (its reason on the error
// stream, exit 1). Saves nothing.
int runHost(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace wordlark::tool
