#pragma once

#include "sources/feed_reader.h"
#include "sources/puzzle_source.h"
#include "sources/source_fetcher.h"
#include "sources/source_state.h"

#include <QString>

namespace wordlark {

// The texts of the sources and browse screens.

// "No new puzzles. 2 old ones cleared out. 1 source couldn't be reached."
QString reportSentence(const SourcesReport &report);
// `by` (unless it is the name) and `about`, those present, joined by " · ".
QString sourceByline(const PuzzleSource &source);

// The small status of a card: the last error, "Not checked yet", or
// "N in your library".
struct SourceStatus {
    QString text;
    bool error = false;
};
SourceStatus sourceStatus(const SourceState &state);

// The distinct files a source has added (tracked or downloaded).
int sourcePuzzleCount(const SourceState &state);
// "Delete all NAME puzzles?" and its explanation for `count` puzzles.
QString deleteAllTitle(const QString &name);
QString deleteAllText(int count);
// "Deleted 3 puzzles from NAME."
QString deletedText(int count, const QString &name);

// A feed item's title, or "Untitled".
QString feedItemTitle(const FeedItem &item);
// Whether every link of the item is among the addresses in the library.
bool feedItemInLibrary(const FeedItem &item, const QSet<QString> &inLibrary);
// Whether the item's lower-cased title holds the trimmed, lower-cased search.
bool feedItemMatches(const FeedItem &item, const QString &search);

} // namespace wordlark
