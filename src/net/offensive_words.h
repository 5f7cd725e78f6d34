#pragma once

#include <QStringList>

namespace wordlark {

// The words a player name may not spell: lowercase, letters a-z only, read
// once from the list compiled into the program.
const QStringList &offensiveWords();

} // namespace wordlark
