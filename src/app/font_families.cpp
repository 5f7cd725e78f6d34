/*
 * Returns a fixed list of font names in order of preference.
 */
#include "app/font_families.h"

namespace wordlark {

QStringList uiFontFamilies() {
    return {QStringLiteral("Segoe UI"), QStringLiteral("Roboto"), QStringLiteral("Noto Sans"),
            QStringLiteral("DejaVu Sans")};
}

} // namespace wordlark
