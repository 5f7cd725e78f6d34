#pragma once

#include "base/clock.h"
#include "base/service_addresses.h"
#include "library/puzzle_import.h"
#include "sources/feed_reader.h"
#include "sources/puzzle_source.h"
#include "sources/sources_state.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace wordlark {

// The outcome of one check of the sources.
struct SourcesReport {
    int added = 0;      // puzzles saved into the library
    int removed = 0;    // files deleted by retention
    QStringList errors; // "source name: why", one per source whose check failed
};

// A test on a library entry's stem (its file name without extension).
using StemTest = std::function<bool(const QString &stem)>;

// What the fetcher needs from around it; the defaults are the program's own.
// The clock must outlive every call that uses it.
struct FetchEnvironment {
    const Clock *clock = &systemClock();
    QUrl catalog = QUrl(services::catalogUrl());
    QString sourcesFile; // empty: the one beside the settings file
    // Told before each source of a check is looked at.
    std::function<void(const PuzzleSource &)> sourceStarted;

    QDateTime now() const { return clock->now(); }
    void save(SourcesState &state) const;
};

// Checks every source that is on (or only the one with the id `only`): brings
// new puzzles into the source's folder of the library, remembers what was
// handled, applies retention and saves the state after each source. A
// source's failure becomes its lastError and a line of the report; only a
// failure to delete or save passes to the caller. A source removed from
// `state` while it is checked is dropped quietly. `state` must outlive the task.
QCoro::Task<SourcesReport> checkSources(QString libraryPath, SourcesState *state, StemTest finished,
                                        StemTest started, QSet<QString> knownKeys,
                                        std::function<void(const QString &)> status = {},
                                        std::optional<QString> only = {}, FetchEnvironment environment = {});

// `at` minus 48 hours; nothing for nothing.
std::optional<QDateTime> autoSince(const std::optional<QDateTime> &at);

// Deletes the source's files that its rule lets go (never a puzzle that has
// been started and not finished) and forgets files that are gone. Gives the
// number deleted.
int applyRetention(SourceState &state, const LibraryStore &store, const StemTest &finished,
                   const StemTest &started, const QDateTime &now);

// The feed of an rss source, for browsing. Throws UserError or FormatError.
QCoro::Task<Feed> browseFeed(PuzzleSource source);

// The addresses whose downloaded file is still in the library.
QSet<QString> linksInLibrary(const QString &libraryPath, const SourceState &state);

// Saves every link of one feed item into the source's folder and remembers it
// in the source's state, looked up in `state` after every wait (the source may
// be removed meanwhile). The first failed download passes to the caller;
// unreadable files are skips of the result. `state` must outlive the task.
QCoro::Task<ImportResult> downloadFeedItem(QString libraryPath, PuzzleSource source, SourcesState *state,
                                           FeedItem item, FetchEnvironment environment = {});

// Deletes every file the source saved; what was seen stays seen, so checks do
// not bring the same puzzles back. Gives the number deleted.
int deleteSourcePuzzles(const QString &libraryPath, SourceState &state);

// Tries an address the user typed as a new custom feed: the source it makes and
// the number of items with crossword links. Throws UserError.
QCoro::Task<std::pair<PuzzleSource, int>> probeFeed(QString text);

// The text under which a feed link is remembered in `seen` and `links`.
QString linkText(const QUrl &link);

// The id of the custom feed at an address: stable across runs and machines.
QString customFeedId(const QString &address);

} // namespace wordlark
