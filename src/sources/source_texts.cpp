/*
 * Turns reports, source states and feed items into the English wording and yes-or-no answers the
 * screens need. The functions work from their arguments alone and change none of them, so they can
 * be called in any order.
 */
#include "sources/source_texts.h"

#include <QSet>
#include <QStringList>

namespace wordlark {

namespace {

QString counted(int count, const char *one, const char *many) {
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

} // namespace

// The first sentence is there even when nothing was added, so the result is never empty; the other
// two appear only for counts above zero. With 1 added, 2 removed and no errors it reads "1 new
// puzzle. 2 old ones cleared out."
QString reportSentence(const SourcesReport &report) {
    QStringList parts;
    parts.append(report.added == 0
                     ? QStringLiteral("No new puzzles.")
                     : QString::number(report.added) + QStringLiteral(" new ") +
                           QLatin1String(report.added == 1 ? "puzzle" : "puzzles") + QLatin1Char('.'));
    if (report.removed > 0)
        parts.append(QString::number(report.removed) + QStringLiteral(" old ") +
                     QLatin1String(report.removed == 1 ? "one" : "ones") + QStringLiteral(" cleared out."));
    if (!report.errors.isEmpty())
        parts.append(counted(int(report.errors.size()), "source", "sources") +
                     QStringLiteral(" couldn't be reached."));
    return parts.join(QLatin1Char(' '));
}

QString sourceByline(const PuzzleSource &source) {
    QStringList parts;
    if (!source.by.isEmpty() && source.by != source.name)
        parts.append(source.by);
    if (!source.about.isEmpty())
        parts.append(source.about);
    return parts.join(QStringLiteral(" \u00B7 "));
}

// An error hides the count, even when earlier checks left files. The count covers `files` only, so
// it can be lower than sourcePuzzleCount, which adds the paths in `links`.
SourceStatus sourceStatus(const SourceState &state) {
    if (state.lastError)
        return {*state.lastError, true};
    if (!state.lastChecked)
        return {QStringLiteral("Not checked yet"), false};
    return {QString::number(state.files.size()) + QStringLiteral(" in your library"), false};
}

// A set is used because one path can be in both maps, or be reached from several addresses. Files
// a and b with links to b and c give 3, not 4.
int sourcePuzzleCount(const SourceState &state) {
    QSet<QString> paths(state.files.keyBegin(), state.files.keyEnd());
    for (const QString &path : state.links)
        paths.insert(path);
    return int(paths.size());
}

QString deleteAllTitle(const QString &name) {
    return QStringLiteral("Delete all ") + name + QStringLiteral(" puzzles?");
}

QString deleteAllText(int count) {
    return QStringLiteral("This removes the ") +
           (count == 1 ? QStringLiteral("puzzle") : QString::number(count) + QStringLiteral(" puzzles")) +
           QStringLiteral(" it added to your library. Your progress and ratings are kept, so if you get one "
                          "again from Browse it picks up where you left off. They won't download again on "
                          "their own.");
}

QString deletedText(int count, const QString &name) {
    return QStringLiteral("Deleted ") + counted(count, "puzzle", "puzzles") + QStringLiteral(" from ") +
           name + QLatin1Char('.');
}

QString feedItemTitle(const FeedItem &item) {
    return item.title.isEmpty() ? QStringLiteral("Untitled") : item.title;
}

bool feedItemInLibrary(const FeedItem &item, const QSet<QString> &inLibrary) {
    // Without this test the loop would find nothing missing and an item without links would count
    // as being in the library.
    if (item.links.isEmpty())
        return false;
    for (const QUrl &link : item.links) {
        if (!inLibrary.contains(linkText(link)))
            return false;
    }
    return true;
}

// A blank search matches every item. The title itself is searched, not the "Untitled" that
// feedItemTitle shows for an empty one.
bool feedItemMatches(const FeedItem &item, const QString &search) {
    const QString wanted = search.trimmed().toLower();
    return wanted.isEmpty() || item.title.toLower().contains(wanted);
}

} // namespace wordlark
