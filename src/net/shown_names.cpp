/*
 * Decides whether other players appear by full name or by initials, and applies that choice to a
 * single name or to every listed name inside a sentence.
 */
#include "net/shown_names.h"

#include "net/player_names.h"

#include <QRegularExpression>

#include <algorithm>

namespace wordlark {

bool showsInitials(const Settings &settings) {
    return settings.streamerMode || !settings.showOtherNames;
}

QString shownName(const Settings &settings, const QString &name) {
    return showsInitials(settings) ? initials(name) : name;
}

QString shownText(const Settings &settings, const QString &text, const QStringList &playerNames) {
    if (!showsInitials(settings))
        return text;
    // An empty name would match at every position of the text, so it is left out.
    QStringList names;
    for (const QString &name : playerNames) {
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    if (names.isEmpty())
        return text;
    // Longest first and in one pass, so "Anna" is not half-replaced as "Ann"
    // and no initials are replaced again.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QStringList alternatives;
    for (const QString &name : std::as_const(names))
        alternatives.append(QRegularExpression::escape(name));
    // At each position the first alternative that matches wins, which is why the order of the list
    // matters.
    const QRegularExpression pattern(alternatives.join(u'|'));

    QString out;
    qsizetype from = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // For "Bye Ann!" this copies "Bye ", adds the initials of Ann and moves `from` to 7,
        // leaving "!" for the tail.
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += initials(match.captured());
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace wordlark
