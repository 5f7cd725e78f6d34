/*
 * Checks sources for new puzzles, stores what it finds in the library and clears old downloads
 * away. checkSources walks the switched-on sources in turn and hands each to the step for its
 * kind; these steps download, convert to .puz and save, and note in the shared SourcesState which
 * links were dealt with. Because that state can change during any co_await, it is looked up again
 * after each wait. The remaining functions browse or probe a feed, fetch a single item on request
 * and delete a source's puzzles.
 */
#include "sources/source_fetcher.h"

#include "base/errors.h"
#include "base/on_worker.h"
#include "puzzle/ipuz_to_puz.h"
#include "puzzle/jpz_to_puz.h"
#include "puzzle/puz_file.h"
#include "sources/catalog_fetch.h"
#include "sources/download.h"

#include <algorithm>

namespace wordlark {

namespace {

constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;
// Both limits count links tried, not items or puzzles saved.
constexpr int kFirstFeedCheckLimit = 4;
constexpr int kFeedCheckLimit = 30;
constexpr int kFirstDatedWindow = 7;
constexpr int kMaxDatedPause = 14;

QString allDownloadsFailed() {
    return QStringLiteral("Its puzzles couldn't be downloaded just now.");
}
QString couldNotReach() {
    return QStringLiteral("Couldn't reach it just now.");
}
QString notAWebLink() {
    return QStringLiteral("That doesn't look like a web link. It should start with https://");
}
QString notAFeed() {
    return QStringLiteral("That link isn't an RSS or Atom feed.");
}

// A large feed takes a good part of a second to read: off the window's thread.
QCoro::Task<Feed> parseFeedOffThread(DownloadResult downloaded) {
    // The lambda owns a copy of the download, so the worker never depends on this frame's data.
    // Tasks in this file get a name before they are awaited, which keeps temporaries out of
    // co_await; the comment on ReplyWait says why.
    QCoro::Task<Feed> parsing =
        onWorker([downloaded] { return parseFeed(downloaded.bytes, downloaded.address); });
    co_return co_await parsing;
}

bool isWebAddress(const QUrl &address) {
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !address.host().isEmpty();
}

// Paths in the state come from a file anyone can edit: a name that would
// leave the library folder (or that the store refuses, such as one holding
// a colon) is treated as a file that is not there, and is never touched.
bool inLibrary(const LibraryStore &store, const QString &relative) {
    try {
        return store.exists(relative);
    } catch (const Error &) {
        return false;
    }
}

// The source was removed from the sources state while its step waited.
struct SourceGone {};

// Everything one saved puzzle touches. Held by value across awaits; the
// pointers belong to the caller, who keeps them alive for the whole call.
struct SaveTarget {
    // A copy, so the name, address and folder stay usable after the source has been removed.
    PuzzleSource source;
    SourcesState *sources;
    LibraryStore store;
    ImportResult *result;
    const Clock *clock;

    // Looked up afresh after every wait: the sources screen may remove a
    // custom feed while it is being fetched. Throws SourceGone.
    SourceState &state() const {
        // Don't hold the returned reference across a co_await: the entry may be removed in the
        // meantime.
        const auto found = sources->states.find(source.id);
        if (found == sources->states.end())
            throw SourceGone{};
        return *found;
    }
};

// The .puz bytes of a downloaded file. Throws FormatError when it is not a
// readable crossword.
QByteArray _asPuz(const QByteArray &bytes, const QString &credit) {
    // A .puz file is returned byte for byte; parsing it only serves to throw on a broken one.
    // Converted files are parsed as well, so whatever this returns can be read back. The credit is
    // used only in conversions.
    if (PuzFile::looksLikePuz(bytes)) {
        PuzFile::parse(bytes);
        return bytes;
    }
    const bool ipuz = looksLikeIpuz(bytes);
    if (ipuz || looksLikeJpz(bytes)) {
        QByteArray converted = ipuz ? ipuzToPuz(bytes, credit) : jpzToPuz(bytes, credit);
        PuzFile::parse(converted);
        return converted;
    }
    throw FormatError(QStringLiteral("not a crossword file"));
}

void _save(const QByteArray &puz, const SaveTarget &target, const QString &title,
           const std::optional<QDateTime> &date, const QString &link) {
    const PuzFile parsed = PuzFile::parse(puz);
    const QDateTime now = target.clock->now();
    // A date read as UTC keeps its UTC day.
    const QString dateText = date.value_or(now).date().toString(QStringLiteral("yyyy-MM-dd"));
    // The name comes from the puzzle itself, then the feed item, then the source. A file might be
    // called "2024-03-05 - Monday Mini".
    QString name = parsed.title();
    if (name.isEmpty())
        name = title;
    if (name.isEmpty())
        name = target.source.name;
    const std::optional<QString> path =
        savePuzzleBytes(target.store, puz, dateText + QStringLiteral(" - ") + name, *target.result,
                        target.source.folder(), name);
    // Looked up only after the bytes are stored. The link counts as seen even when no path came
    // back, but then there is no file to remember.
    SourceState &state = target.state();
    state.markSeen(link);
    if (path) {
        state.files.insert(*path, now);
        state.links.insert(link, *path);
    }
}

// "/puzzles/today.puz" gives "today.puz"; an address with no path gives its host.
QString lastPathSegment(const QUrl &address) {
    const QStringList segments = address.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return segments.isEmpty() ? address.host() : segments.last();
}

// A file that is not a crossword is remembered as seen and recorded as a skip;
// a failed download passes to the caller and leaves the link unseen.
QCoro::Task<> _savePuzzleAt(QString link, SaveTarget target, QString title, std::optional<QDateTime> date,
                            QString credit) {
    // `link` is also the key in the seen set, so callers must pass the same text they gave to
    // wasSeen.
    const QUrl address(link);
    QCoro::Task<DownloadResult> fetch = download(address, kFeedDownloadLimit);
    const DownloadResult downloaded = co_await fetch;
    QByteArray puz;
    try {
        puz = _asPuz(downloaded.bytes, credit);
    } catch (const FormatError &error) {
        target.state().markSeen(link);
        target.result->skip(title.isEmpty() ? lastPathSegment(address) : title, error.message());
        co_return;
    }
    // Outside the try, so that a failure to store reaches the caller and isn't recorded as a file
    // that is no crossword.
    _save(puz, target, title, date, link);
}

QCoro::Task<Feed> fetchFeed(QUrl address) {
    QCoro::Task<DownloadResult> fetch = download(address, kFeedDownloadLimit);
    const DownloadResult downloaded = co_await fetch;
    QCoro::Task<Feed> parsing = parseFeedOffThread(downloaded);
    co_return co_await parsing;
}

// The first check takes only the top of the feed and marks everything below as seen, so the
// backlog is never downloaded later. Further checks mark items dated before autoSince as seen and
// try the unseen links of the others. Items without a date never count as old.
QCoro::Task<> _checkFeed(SaveTarget target) {
    QCoro::Task<Feed> fetch = fetchFeed(QUrl(target.source.url));
    const Feed feed = co_await fetch;
    const bool first = !target.state().lastChecked.has_value();
    const std::optional<QDateTime> since = autoSince(target.state().lastChecked);
    const int limit = first ? kFirstFeedCheckLimit : kFeedCheckLimit;
    int tried = 0;
    int failed = 0;
    for (const FeedItem &item : feed.items) {
        const bool old = since && item.date && *item.date < *since;
        // Tested once per item, so an item's links stay together: with a limit of 4 and 3 tried,
        // an item with 3 new links still brings the count to 6.
        const bool full = tried >= limit;
        if (full && !first)
            break; // the rest waits for the next check
        if (old || full) {
            for (const QUrl &link : item.links)
                target.state().markSeen(linkText(link));
            continue;
        }
        for (const QUrl &link : item.links) {
            const QString text = linkText(link);
            if (target.state().wasSeen(text))
                continue;
            ++tried;
            // SourceGone isn't a std::exception, so it passes this handler and ends the whole feed
            // instead of counting as a failed link.
            try {
                QCoro::Task<> save = _savePuzzleAt(text, target, item.title, item.date, item.credit);
                co_await save;
            } catch (const std::exception &) {
                ++failed; // left unseen: tried again at the next check
            }
        }
    }
    // Three failures out of three tries is an error; two out of three is not, nor is a check with
    // nothing new to try. A file that turns out not to be a crossword counts as tried but not as
    // failed.
    if (failed >= 1 && failed == tried)
        throw UserError(allDownloadsFailed());
}

// The address stays the same while the puzzle behind it changes, so the seen set can't tell
// whether there is something new. The puzzle's own key is compared with that of the last one
// instead. Nothing is caught here: a failed download or an unreadable file ends the step, and
// checkSources records the error.
QCoro::Task<> _checkLatest(SaveTarget target) {
    QCoro::Task<DownloadResult> fetch = download(QUrl(target.source.url), kFeedDownloadLimit);
    const DownloadResult downloaded = co_await fetch;
    const QByteArray puz = _asPuz(downloaded.bytes, QString());
    const QString key = PuzFile::parse(puz).key();
    if (target.state().lastKey == key)
        co_return;
    target.state().lastKey = key;
    // Each new puzzle is saved under the same link, so state.links points to the latest one, while
    // state.files still lists the earlier ones for retention.
    _save(puz, target, QString(), target.clock->now(), target.source.url);
}

// Fills in each placeholder wherever it occurs, padded with zeros: for 5 March 2024,
// "{yy}{mm}{dd}" becomes "240305". A pattern without placeholders comes back unchanged.
QString datedAddress(QString pattern, const QDate &date) {
    pattern.replace(QStringLiteral("{yyyy}"), QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')));
    pattern.replace(QStringLiteral("{yy}"),
                    QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0')));
    pattern.replace(QStringLiteral("{mm}"), QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')));
    pattern.replace(QStringLiteral("{dd}"), QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')));
    return pattern;
}

// The dates a dated source tries, oldest first: a week on the first check,
// then the days since the last one (at least yesterday, at most two weeks back).
QList<QDate> datedWindow(const PuzzleSource &source, const SourceState &state, const QDateTime &now) {
    int count = kFirstDatedWindow;
    if (state.lastChecked) {
        // Counts whole periods of 24 hours, and the 1 added below stands for today. A check 3 days
        // and 5 hours ago gives 3, so 4 dates; one an hour ago gives 0, raised to 1, so yesterday
        // and today; one 40 days ago is cut to 14, so 15 dates.
        const qint64 days = state.lastChecked->msecsTo(now) / kMsPerDay;
        count = int(std::clamp<qint64>(days, 1, kMaxDatedPause)) + 1;
    }
    QList<QDate> dates;
    const QDate today = now.date();
    for (int offset = count - 1; offset >= 0; --offset) {
        const QDate date = today.addDays(-offset);
        // Days the source doesn't publish on are left out of the window; it isn't stretched to
        // make up for them.
        if (source.days.isEmpty() || source.days.contains(date.dayOfWeek()))
            dates.append(date);
    }
    return dates;
}

QCoro::Task<> _checkDated(SaveTarget target) {
    const QList<QDate> dates = datedWindow(target.source, target.state(), target.clock->now());
    for (const QDate &date : dates) {
        const QString address = datedAddress(target.source.url, date);
        if (target.state().wasSeen(address) || !isWebAddress(QUrl(address)))
            continue;
        // Each date stands alone: one that fails neither stops the later dates nor gives the
        // source an error. The puzzle's own date is passed on, so a file fetched days late is
        // still named after the day it belongs to.
        try {
            QCoro::Task<> save =
                _savePuzzleAt(address, target, QString(), QDateTime(date, QTime(0, 0)), QString());
            co_await save;
        } catch (const std::exception &) {
            // Stays unseen and is tried again while it is inside the window.
        }
    }
}

// Steps take their target by value because a coroutine's reference parameters could dangle once it
// is suspended.
QCoro::Task<> checkOne(SaveTarget target) {
    switch (target.source.kind) {
    case SourceKind::rss: {
        QCoro::Task<> step = _checkFeed(target);
        co_await step;
        break;
    }
    case SourceKind::latest: {
        QCoro::Task<> step = _checkLatest(target);
        co_await step;
        break;
    }
    case SourceKind::dated: {
        QCoro::Task<> step = _checkDated(target);
        co_await step;
        break;
    }
    }
}

QString checkingText(const QString &name) {
    return QStringLiteral("Checking %1\u2026").arg(name);
}

QString errorLine(const QString &name, const QString &error) {
    return name + QStringLiteral(": ") + error;
}

// False for a source removed while an earlier one was checked.
bool isListed(const SourcesState &state, const QString &id) {
    const QList<PuzzleSource> sources = state.all();
    return std::any_of(sources.cbegin(), sources.cend(),
                       [&](const PuzzleSource &source) { return source.id == id; });
}

// A test that wasn't supplied answers no: without `finished`, the "finished" rule deletes nothing,
// and without `started`, no puzzle is protected as started.
bool holds(const StemTest &test, const QString &stem) {
    return test && test(stem);
}

// "Sources/Feed/2024-03-05 - Mini.puz" gives "2024-03-05 - Mini", the form the finished and
// started tests are asked about.
QString stemOf(const QString &path) {
    QString stem = path.section(QLatin1Char('/'), -1);
    if (stem.endsWith(QLatin1String(".puz")))
        stem.chop(4);
    return stem;
}

} // namespace

void FetchEnvironment::save(SourcesState &state) const {
    if (sourcesFile.isEmpty())
        state.save();
    else
        state.save(sourcesFile);
}

// The two days of overlap leave room for items that show up late and for dates whose offset
// parseFeedDate ignored. Links already seen are skipped, so the overlap doesn't download anything
// twice.
std::optional<QDateTime> autoSince(const std::optional<QDateTime> &at) {
    if (!at)
        return std::nullopt;
    return at->addSecs(-48 * 60 * 60);
}

// Seen marks and saved links of feed items are keyed by this exact text. Changing the encoding
// would make links already stored look new.
QString linkText(const QUrl &link) {
    return link.toString(QUrl::FullyEncoded);
}

QString customFeedId(const QString &address) {
    // FNV-1a over the UTF-8 bytes: the same address gives the same id everywhere.
    quint32 hash = 2166136261u;
    for (const char byte : address.toUtf8()) {
        // The cast matters for bytes from 0x80 up: a signed char would be widened with its sign
        // and change the upper bits of the hash. The multiplication is meant to wrap at 32 bits.
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return QStringLiteral("custom-") + QString::number(hash, 16);
}

QCoro::Task<SourcesReport> checkSources(QString libraryPath, SourcesState *state, StemTest finished,
                                        StemTest started, QSet<QString> knownKeys,
                                        std::function<void(const QString &)> status,
                                        std::optional<QString> only, FetchEnvironment environment) {
    SourcesReport report;
    const LibraryStore store(libraryPath);
    QCoro::Task<std::optional<QList<PuzzleSource>>> catalogFetch = fetchCatalog(environment.catalog);
    std::optional<QList<PuzzleSource>> catalog = co_await catalogFetch;
    // When the catalog can't be had, the one already in the state stays in use.
    if (catalog)
        state->catalog = std::move(catalog);

    const QList<PuzzleSource> sources = state->all();
    for (const PuzzleSource &source : sources) {
        // The order counts: of() creates an entry where there is none, so a source removed during
        // an earlier wait must be turned away first. For the others, that entry is what
        // SaveTarget::state later expects to find.
        if ((only && *only != source.id) || !isListed(*state, source.id) ||
            !isSwitchedOn(source, state->of(source.id)))
            continue;
        if (environment.sourceStarted)
            environment.sourceStarted(source);
        if (status)
            status(checkingText(source.name));
        // One set for all sources, so one check never saves the same puzzle twice.
        ImportResult result{.keys = knownKeys};
        std::optional<QString> error;
        try {
            QCoro::Task<> step = checkOne(SaveTarget{source, state, store, &result, environment.clock});
            co_await step;
        } catch (const SourceGone &) {
        } catch (const UserError &failure) {
            error = failure.message();
        } catch (const std::exception &) {
            error = couldNotReach();
        }
        // Taken over even after a failure, since some puzzles may have been saved before it.
        knownKeys = result.keys;
        report.added += result.added;
        // A feed removed while it was checked leaves no state behind.
        if (state->states.contains(source.id)) {
            SourceState &sourceState = state->of(source.id);
            sourceState.lastError = error;
            if (error)
                report.errors.append(errorLine(source.name, *error));
            // Set after a failed check too; lastError tells the two apart.
            sourceState.lastChecked = environment.now();
            report.removed += applyRetention(sourceState, store, finished, started, environment.now());
        }
        // Saved after each source, so a failure further on doesn't lose what this one recorded.
        environment.save(*state);
    }
    co_return report;
}

int applyRetention(SourceState &state, const LibraryStore &store, const StemTest &finished,
                   const StemTest &started, const QDateTime &now) {
    // keys() returns a separate list, so entries can be removed during the loop. This tidying
    // comes before the rule is looked at and therefore happens under "Keep all" as well.
    for (const QString &path : state.files.keys()) {
        if (!inLibrary(store, path))
            state.files.remove(path);
    }
    const Retention &rule = state.keep;
    if (!rule.whenFinished() && rule.newestCount() == 0 && rule.days() == 0)
        return 0;

    QList<std::pair<QString, QDateTime>> entries;
    for (auto it = state.files.cbegin(); it != state.files.cend(); ++it)
        entries.append({it.key(), it.value()});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });

    QStringList chosen;
    for (qsizetype position = 0; position < entries.size(); ++position) {
        const auto &[path, saved] = entries.at(position);
        const QString stem = stemOf(path);
        bool candidate = false;
        if (rule.whenFinished())
            candidate = holds(finished, stem);
        else if (rule.newestCount() > 0)
            candidate = position >= rule.newestCount();
        else
            candidate = saved.msecsTo(now) / kMsPerDay >= rule.days();
        // A puzzle the user has started and not finished is never deleted.
        if (candidate && (holds(finished, stem) || !holds(started, stem)))
            chosen.append(path);
    }
    for (const QString &path : chosen) {
        // The file goes first: if removing it throws, its entry is still there for the next
        // attempt. The link stays marked as seen, so later checks don't bring the puzzle back.
        store.remove(path);
        state.files.remove(path);
    }
    return int(chosen.size());
}

QCoro::Task<Feed> browseFeed(PuzzleSource source) {
    QCoro::Task<Feed> fetch = fetchFeed(QUrl(source.url));
    co_return co_await fetch;
}

// Tests each remembered file, because state.links can still name puzzles that have since been
// deleted. The state itself isn't changed.
QSet<QString> linksInLibrary(const QString &libraryPath, const SourceState &state) {
    const LibraryStore store(libraryPath);
    QSet<QString> links;
    for (auto it = state.links.cbegin(); it != state.links.cend(); ++it) {
        if (inLibrary(store, it.value()))
            links.insert(it.key());
    }
    return links;
}

QCoro::Task<ImportResult> downloadFeedItem(QString libraryPath, PuzzleSource source, SourcesState *state,
                                           FeedItem item, FetchEnvironment environment) {
    ImportResult result;
    state->of(source.id); // from here on, a missing state means the source was removed
    const SaveTarget target{source, state, LibraryStore(libraryPath), &result, environment.clock};
    try {
        // Seen marks aren't consulted, so the user can fetch an item again after it was skipped or
        // deleted. A failed download ends the loop and passes to the caller. Nothing here writes
        // the state to disk.
        for (const QUrl &link : item.links) {
            QCoro::Task<> save = _savePuzzleAt(linkText(link), target, item.title, item.date, item.credit);
            co_await save;
        }
    } catch (const SourceGone &) {
        // Removed meanwhile: what was saved stays in the library, unremembered.
    }
    co_return result;
}

int deleteSourcePuzzles(const QString &libraryPath, SourceState &state) {
    const LibraryStore store(libraryPath);
    // A set, because a path usually stands in both maps and several links may lead to one file;
    // each file is then deleted and counted once. Seen marks are kept, so the next check doesn't
    // download everything again.
    QSet<QString> paths(state.files.keyBegin(), state.files.keyEnd());
    for (const QString &path : std::as_const(state.links))
        paths.insert(path);
    int deleted = 0;
    for (const QString &path : std::as_const(paths)) {
        if (inLibrary(store, path)) {
            store.remove(path);
            ++deleted;
        }
    }
    state.files.clear();
    state.links.clear();
    return deleted;
}

QCoro::Task<std::pair<PuzzleSource, int>> probeFeed(QString text) {
    const QUrl address(text.trimmed());
    if (!isWebAddress(address))
        throw UserError(notAWebLink());
    QCoro::Task<DownloadResult> fetch = download(address, kFeedDownloadLimit);
    const DownloadResult downloaded = co_await fetch;
    // Tested before parsing, so that an ordinary web page gets a clear message instead of a
    // parser's error.
    if (!looksLikeFeed(downloaded.bytes))
        throw UserError(notAFeed());
    Feed feed;
    try {
        QCoro::Task<Feed> parsing = parseFeedOffThread(downloaded);
        feed = co_await parsing;
    } catch (const FormatError &error) {
        throw UserError(error.message());
    }
    PuzzleSource source;
    // The address and the id come from the trimmed text the user gave, so entering the same link
    // again yields the same id. The fallback name and the homepage use the address the feed was
    // fetched from.
    source.url = linkText(address);
    source.id = customFeedId(source.url);
    source.name = feed.title.isEmpty() ? downloaded.address.host() : feed.title;
    source.kind = SourceKind::rss;
    source.homepage = downloaded.address.scheme() + QString::fromUtf8("://") + downloaded.address.host();
    source.custom = true;
    co_return std::pair{source, int(feed.items.size())};
}

} // namespace wordlark
