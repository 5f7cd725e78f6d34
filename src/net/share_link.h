#pragma once

#include <QString>

namespace wordlark {

// Shares a text the desktop way: puts it on the clipboard. Returns true, the
// text being ready to paste.
bool shareLink(const QString &text);

} // namespace wordlark
