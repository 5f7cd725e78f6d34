#pragma once

#include <QString>

namespace wordlark {

// The distribution channel a build was made for.
enum class Store { direct, play, microsoft, steam };

// The first channel whose name equals `name`; `direct` when none does.
Store storeFromName(const QString &name);

// Fixed when the program is built (the WORDLARK_STORE build setting).
Store currentStore();

} // namespace wordlark
