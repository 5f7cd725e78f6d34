/*
 * Builds the texts that invite friends to a game and finds the room code in an opened link or
 * other text.
 */
#include "net/invitations.h"

#include "base/service_addresses.h"

#include <QRegularExpression>
#include <QStringList>

namespace wordlark {

QString inviteLink(const QString &code) {
    return services::inviteLinkBase() + code;
}

QString inviteText(bool global, const QString &code, bool codeRequired) {
    if (global) {
        return QStringLiteral("Join my WORDLARK game! ") + inviteLink(code) +
               QStringLiteral(" (or open WORDLARK, choose Join game, and enter the code ") + code +
               QStringLiteral(").");
    }
    QString text = QStringLiteral(
        "Join my WORDLARK game on our Wi-Fi! Open the WORDLARK app, choose Join game, pick my game");
    if (codeRequired)
        text += QStringLiteral(", and enter the code ") + code;
    return text + u'.';
}

// Searches anywhere in the text, in either case, and takes the first match. "/join/abc234" gives
// "ABC234", while "/join/abc2345" gives nothing, because the lookahead refuses a letter or digit
// right after the sixth character.
std::optional<QString> joinCodeIn(const QString &text) {
    // Room codes leave out I, L, O, 0 and 1, which are easy to misread.
    static const QRegularExpression pattern(QStringLiteral("join[/=]([A-HJKMNP-Z2-9]{6})(?![A-Za-z0-9])"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toUpper();
}

// "AB2" becomes "A B 2", or three spaced bullets when hidden, so the length still shows.
QString spacedCode(const QString &code, bool hidden) {
    QStringList characters;
    for (const QChar c : code)
        characters.append(hidden ? QString(QChar(0x2022)) : QString(c));
    return characters.join(u' ');
}

} // namespace wordlark
