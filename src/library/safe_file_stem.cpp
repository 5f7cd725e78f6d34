/*
 * Builds a file stem from free text in a fixed order: clean, blank out reserved characters,
 * collapse spaces, strip the ends, shorten, then handle an empty result and device names.
 */
#include "library/safe_file_stem.h"

#include "puzzle/clean_text.h"

#include <QRegularExpression>

namespace wordlark {

namespace {

constexpr int kCleanLimit = 200;
constexpr int kMaxCodePoints = 80;

bool isReservedDeviceName(const QString &name) {
    // Matches capitals only, so the caller upper-cases the name first.
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"));
    return reserved.match(name).hasMatch();
}

QString firstCodePoints(const QString &text, int count) {
    qsizetype at = 0;
    // A surrogate pair advances two units, so the cut never leaves half a character; a lone
    // surrogate counts as one.
    for (int taken = 0; taken < count && at < text.size(); ++taken)
        at += (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) ? 2
                                                                                                          : 1;
    return text.left(at);
}

} // namespace

QString safeFileStem(const QString &text) {
    static const QRegularExpression reservedCharacters(QStringLiteral("[<>:\"/\\\\|?*]"));
    static const QRegularExpression dotsAtEnds(QStringLiteral("^[.\\s]+|[.\\s]+$"));
    QString stem = cleanText(text, kCleanLimit);
    // A space keeps the words apart: "AC/DC" becomes "AC DC", not "ACDC".
    stem.replace(reservedCharacters, QStringLiteral(" "));
    stem = stem.simplified();
    stem.remove(dotsAtEnds);
    if (stem.toUcs4().size() > kMaxCodePoints)
        stem = firstCodePoints(stem, kMaxCodePoints).trimmed();
    if (stem.isEmpty())
        return QStringLiteral("Puzzle");
    if (isReservedDeviceName(stem.section(QLatin1Char('.'), 0, 0).trimmed().toUpper()))
        stem += QStringLiteral(" puzzle");
    return stem;
}

} // namespace wordlark
