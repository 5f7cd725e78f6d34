#pragma once

#include <QSettings>
#include <QString>

namespace wordlark {

// The scheme of links that open WORDLARK itself, such as wordlark://join/CODE.
inline constexpr char16_t kUrlScheme[] = u"wordlark";

// Registers `executable` as the handler of the scheme in `classes`, the
// user's file-type classes of the Windows registry
// (HKEY_CURRENT_USER\Software\Classes). Called at every start, so a moved
// program keeps receiving its links.
void registerUrlScheme(QSettings &classes, const QString &executable);

} // namespace wordlark
