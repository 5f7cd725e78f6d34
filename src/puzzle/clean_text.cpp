/*
 * Rebuilds a text code point by code point, turning whitespace runs into single spaces and leaving
 * out invisible characters. Spaces are held back until a visible character follows.
 */
#include "puzzle/clean_text.h"

#include <QList>

namespace wordlark {

namespace {

bool isCollapsedWhitespace(char32_t c, bool multiline) {
    return c == U'\t' || (c == U'\n' && !multiline) || c == U'\r' || c == U' ' || c == 0x00A0 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x3000;
}

// Must be tested after isCollapsedWhitespace: tab and carriage return also lie below 0x20 and
// would vanish here, joining the words around them.
bool isDropped(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x00AD || c == 0x061C ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF) || (c >= 0xE0000 && c <= 0xE007F);
}

} // namespace

QString cleanText(const QString &text, int limit, CleanTextOptions options) {
    QString out;
    out.reserve(qMin(text.size(), limit + 1));
    bool pendingSpace = false;
    int lineBreakRun = 0;

    const auto codePoints = text.toUcs4();
    for (const char32_t c : codePoints) {
        // The limit counts UTF-16 units but is tested between code points, so a surrogate pair is
        // never split.
        if (out.size() >= limit)
            break;
        if (options.multiline && c == U'\n') {
            // No break is written before the first visible character, and a third in a row is
            // skipped: "a\n\n\nb" becomes "a\n\nb".
            if (!out.isEmpty() && lineBreakRun < 2) {
                out += QLatin1Char('\n');
                ++lineBreakRun;
            }
            pendingSpace = false;
            continue;
        }
        if (isCollapsedWhitespace(c, options.multiline)) {
            if (!out.isEmpty())
                pendingSpace = true;
            continue;
        }
        if (isDropped(c))
            continue;
        // Right after a line break the space is left out, so lines don't start indented.
        if (pendingSpace && lineBreakRun == 0)
            out += QLatin1Char(' ');
        // Appended unit by unit: a QString made per character costs an allocation each.
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
        lineBreakRun = 0;
        pendingSpace = false;
    }
    return out.trimmed();
}

} // namespace wordlark
