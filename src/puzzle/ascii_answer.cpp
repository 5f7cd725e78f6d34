/*
 * Reduces an answer to A–Z and 0–9: the text is upper-cased, plain letters and digits are kept,
 * and the rest goes through a table that spells accented capitals out.
 */
#include "puzzle/ascii_answer.h"
#include "puzzle/puz_format.h"

namespace wordlark {

namespace {

// Expects a character that is already upper-cased. One without an entry gives an empty string, so
// the caller's append drops it.
QString plainLetters(QChar c) {
    switch (c.unicode()) {
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC4:
    case 0xC5:
        return QStringLiteral("A");
    case 0xC7:
        return QStringLiteral("C");
    case 0xC8:
    case 0xC9:
    case 0xCA:
    case 0xCB:
        return QStringLiteral("E");
    case 0xCC:
    case 0xCD:
    case 0xCE:
    case 0xCF:
        return QStringLiteral("I");
    case 0xD1:
        return QStringLiteral("N");
    case 0xD2:
    case 0xD3:
    case 0xD4:
    case 0xD5:
    case 0xD6:
    case 0xD8:
        return QStringLiteral("O");
    case 0xD9:
    case 0xDA:
    case 0xDB:
    case 0xDC:
        return QStringLiteral("U");
    case 0xDD:
        return QStringLiteral("Y");
    case 0xDF:
        return QStringLiteral("SS");
    case 0xC6:
        return QStringLiteral("AE");
    case 0x152:
        return QStringLiteral("OE");
    default:
        return {};
    }
}

} // namespace

QString asciiAnswer(const QString &s) {
    QString answer;
    for (const QChar c : s.toUpper()) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            answer += c;
        else
            answer += plainLetters(c);
        if (answer.size() >= kMaxPuzAnswerLength)
            break;
    }
    // The last character may add two letters and overshoot: nine letters followed by Æ make
    // eleven, and the cut removes the E.
    return answer.left(kMaxPuzAnswerLength);
}

} // namespace wordlark
