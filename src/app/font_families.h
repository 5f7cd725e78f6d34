#pragma once

#include <QStringList>

namespace wordlark {

// The user-interface font family, "Segoe UI", followed by look-alikes for
// systems that lack it.
QStringList uiFontFamilies();

} // namespace wordlark
