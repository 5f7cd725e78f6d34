#pragma once

#include <QString>

namespace wordlark {

// A title made into a file name (without extension) that is safe on every
// platform: no folder separators or reserved characters, no leading or
// trailing dots, at most 80 code points, never empty, never a device name.
QString safeFileStem(const QString &text);

} // namespace wordlark
