/*
 * Does a three-way merge: each side is compared with the common base to tell what it changed, and
 * the result is built as a new state, leaving the inputs alone. The custom feeds are merged first,
 * because the ids that don't survive there decide which source states are dropped. The remaining
 * states are then merged field by field, with separate rules for plain values, times, maps and the
 * seen list.
 */
#include "sources/sources_merge.h"

#include <QSet>

namespace wordlark {

namespace {

// With base 1, mine 1 and theirs 2 the result is 2; with base 1, mine 3 and theirs 2 both changed
// it and the result is 3.
template <typename T> T pick(const T &base, const T &mine, const T &theirs) {
    return mine == base ? theirs : mine;
}

// The later of two changed times; an unchanged side yields to the other.
std::optional<QDateTime> later(const std::optional<QDateTime> &base, const std::optional<QDateTime> &mine,
                               const std::optional<QDateTime> &theirs) {
    // Covers two cases: my side left the time alone, so theirs stands, or my side cleared it, and
    // then nothing is the result even if theirs has a time.
    if (mine == base || !mine)
        return mine == base ? theirs : mine;
    // After this test both times are set, which the dereferences below need.
    if (theirs == base || !theirs)
        return mine;
    return std::max(*mine, *theirs);
}

// Entry by entry: an entry changed or removed on one side takes that side.
template <typename V>
QMap<QString, V> mergeMaps(const QMap<QString, V> &base, const QMap<QString, V> &mine,
                           const QMap<QString, V> &theirs) {
    // Starting from theirs means that entries only they added are already in place and need no
    // visit.
    QMap<QString, V> merged = theirs;
    QSet<QString> keys(mine.keyBegin(), mine.keyEnd());
    for (auto it = base.cbegin(); it != base.cend(); ++it)
        keys.insert(it.key());
    for (const QString &key : std::as_const(keys)) {
        const auto b = base.constFind(key);
        const auto m = mine.constFind(key);
        const bool inBase = b != base.cend();
        const bool inMine = m != mine.cend();
        // Take base a=1, b=2, mine a=1 and theirs a=5, b=2, c=3. My a is unchanged, so their 5
        // stays; b is gone from mine, so it is removed; c is never visited. The result is a=5,
        // c=3.
        if (inBase == inMine && (!inBase || *b == *m))
            continue; // unchanged on my side: theirs stands
        if (inMine)
            merged.insert(key, *m);
        else
            merged.remove(key);
    }
    return merged;
}

// Theirs in their order, then what I saw that they did not; the oldest go
// beyond the cap.
QStringList mergeSeen(const QStringList &base, const QStringList &mine, const QStringList &theirs) {
    // An address of mine that was already in the base is not added again, since its absence from
    // theirs means they dropped it. Base a, b with mine a, b, c and theirs b, d gives b, d, c.
    QStringList merged = theirs;
    QSet<QString> known(theirs.cbegin(), theirs.cend());
    const QSet<QString> before(base.cbegin(), base.cend());
    for (const QString &address : mine) {
        if (!before.contains(address) && !known.contains(address)) {
            merged.append(address);
            known.insert(address);
        }
    }
    if (merged.size() > SourceState::kMaxSeen)
        merged.remove(0, merged.size() - SourceState::kMaxSeen);
    return merged;
}

SourceState mergeState(const SourceState &base, const SourceState &mine, const SourceState &theirs) {
    SourceState merged;
    merged.on = pick(base.on, mine.on, theirs.on);
    merged.keep = pick(base.keep, mine.keep, theirs.keep);
    merged.seen = mergeSeen(base.seen, mine.seen, theirs.seen);
    merged.files = mergeMaps(base.files, mine.files, theirs.files);
    merged.links = mergeMaps(base.links, mine.links, theirs.links);
    // Must come before lastError and lastKey, which compare the merged time with mine to see whose
    // check was kept. If my check ended at 10:00 and theirs at 10:05, their error stands, even
    // when it is nothing and mine is set.
    merged.lastChecked = later(base.lastChecked, mine.lastChecked, theirs.lastChecked);
    // The error belongs to the check that ended last.
    merged.lastError = merged.lastChecked == mine.lastChecked
                           ? pick(base.lastError, mine.lastError, theirs.lastError)
                           : theirs.lastError;
    merged.lastKey = merged.lastChecked == mine.lastChecked ? pick(base.lastKey, mine.lastKey, theirs.lastKey)
                                                            : theirs.lastKey;
    return merged;
}

QSet<QString> idsOf(const QList<PuzzleSource> &sources) {
    QSet<QString> ids;
    for (const PuzzleSource &source : sources)
        ids.insert(source.id);
    return ids;
}

// A feed in both lists is taken from theirs, in their order, and mine that are new follow. One
// they removed is not brought back by the second loop, because the base still has its id; `taken`
// keeps a feed both sides added from appearing twice.
QList<PuzzleSource> mergeCustom(const QList<PuzzleSource> &base, const QList<PuzzleSource> &mine,
                                const QList<PuzzleSource> &theirs) {
    const QSet<QString> before = idsOf(base);
    const QSet<QString> kept = idsOf(mine);
    QList<PuzzleSource> merged;
    QSet<QString> taken;
    for (const PuzzleSource &source : theirs) {
        if (before.contains(source.id) && !kept.contains(source.id))
            continue; // I removed it
        merged.append(source);
        taken.insert(source.id);
    }
    for (const PuzzleSource &source : mine) {
        if (!before.contains(source.id) && !taken.contains(source.id))
            merged.append(source); // I added it
    }
    return merged;
}

} // namespace

SourcesState mergeSourcesStates(const SourcesState &base, const SourcesState &mine,
                                const SourcesState &theirs) {
    SourcesState merged;
    merged.custom = mergeCustom(base.custom, mine.custom, theirs.custom);
    const QSet<QString> customIds = idsOf(merged.custom);
    // Every custom id seen on any side, less those that survived the merge.
    const QSet<QString> removedFeeds = idsOf(base.custom + mine.custom + theirs.custom) - customIds;

    // An id found only in the base was dropped by both sides, so it needs no visit.
    QSet<QString> ids(mine.states.keyBegin(), mine.states.keyEnd());
    for (auto it = theirs.states.cbegin(); it != theirs.states.cend(); ++it)
        ids.insert(it.key());
    for (const QString &id : std::as_const(ids)) {
        if (removedFeeds.contains(id))
            continue; // a removed feed's state goes with it
        const auto b = base.states.constFind(id);
        const auto m = mine.states.constFind(id);
        const auto t = theirs.states.constFind(id);
        const bool inBase = b != base.states.cend();
        const bool inMine = m != mine.states.cend();
        const bool inTheirs = t != theirs.states.cend();
        // When both sides created the state since the base, a default one stands in as the base,
        // so whatever differs from the defaults counts as a change.
        if (inMine && inTheirs)
            merged.states.insert(id, mergeState(inBase ? *b : SourceState{}, *m, *t));
        else if (inMine)
            merged.states.insert(id, *m);
        else if (!inBase)
            merged.states.insert(id, *t); // new on their side
        // Otherwise I dropped it (a removed feed): it stays dropped.
    }
    merged.catalog = pick(base.catalog, mine.catalog, theirs.catalog);
    merged.lastAutoCheck = later(base.lastAutoCheck, mine.lastAutoCheck, theirs.lastAutoCheck);
    return merged;
}

} // namespace wordlark
