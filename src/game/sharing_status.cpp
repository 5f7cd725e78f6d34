/*
 * Derives what the solver page shows and asks from the sharing state, without changing it. A
 * client takes the assist and autocheck flags from the status, and everyone else takes them from
 * the local settings. The two header lines collect only the parts that apply and join them with
 * one shared separator.
 */
#include "game/sharing_status.h"

#include "app/settings.h"

namespace wordlark {

bool assistsOn(const SharingStatus &status, const Settings &settings) {
    return status.isClient() ? status.assists : settings.assistsEnabled;
}

bool autocheckOn(const SharingStatus &status, const Settings &settings) {
    return status.isClient() ? status.autocheck : settings.autocheck;
}

int playersBadgeCount(const SharingStatus &status) {
    return status.inSharedGame() ? status.playerCount : 1;
}

std::optional<Question> leaveQuestion(const SharingStatus &status) {
    if (status.isClient())
        return Question{QStringLiteral("Leave the game?"),
                        QStringLiteral("Your progress on this puzzle stays saved on this device."),
                        QStringLiteral("Leave")};
    // The count includes the host, so a host alone (count 1) is not asked anything, and with one
    // other player (count 2) the question appears.
    if (status.role == SharingStatus::Role::host && status.playerCount > 1)
        return Question{QStringLiteral("End the game for everyone?"),
                        QStringLiteral("Going back to the library stops hosting and disconnects the other "
                                       "players."),
                        QStringLiteral("End game")};
    return std::nullopt;
}

QString headerSeparator() {
    return QStringLiteral("  \u00B7  ");
}

QString wideSubtitle(const SharingStatus &status, const std::optional<QString> &dateLabel,
                     const QString &author) {
    QStringList parts;
    if (status.isClient())
        parts << QStringLiteral("Playing in ") + status.hostName + QStringLiteral("'s game");
    else if (status.role == SharingStatus::Role::host && status.global)
        parts << QStringLiteral("Hosting online");
    else if (status.role == SharingStatus::Role::host && status.lan)
        parts << QStringLiteral("Hosting on Wi-Fi");
    // Independent of the role, so a solo game on a TV shows this part too.
    if (status.tvName)
        parts << QStringLiteral("On ") + *status.tvName;
    if (dateLabel && !dateLabel->isEmpty())
        parts << *dateLabel;
    if (!author.isEmpty())
        parts << author;
    return parts.join(headerSeparator());
}

QString compactStatusLine(const QString &progressText, const std::optional<QString> &timeText,
                          const SharingStatus &status) {
    // The progress text goes in unconditionally and first; "42%" with no time and a solo role
    // gives just "42%".
    QStringList parts{progressText};
    if (timeText)
        parts << *timeText;
    if (status.isClient())
        parts << QStringLiteral("in ") + status.hostName + QStringLiteral("'s game");
    else if (status.role == SharingStatus::Role::host && status.global)
        parts << QStringLiteral("hosting online");
    else if (status.role == SharingStatus::Role::host && status.lan)
        parts << QStringLiteral("hosting on Wi-Fi");
    return parts.join(headerSeparator());
}

} // namespace wordlark
