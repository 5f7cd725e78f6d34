/*
 * Loads, holds and saves what is known about the sources, so that two processes can work on one
 * file and keep each other's changes. Loading leaves a record of the path, the digest of the bytes
 * and the state they gave. Saving compares the digest on disk with that record and, if they
 * differ, merges with the recorded state as the base before it writes. A new record then replaces
 * the old one and becomes the base of the next save.
 */
#include "sources/sources_state.h"

#include "app/settings.h"
#include "base/atomic_write.h"
#include "base/iso_date_time.h"
#include "base/outside_json.h"
#include "base/service_addresses.h"
#include "sources/sources_merge.h"
#include "wordlark/build_settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace wordlark {

// What a state last read from or wrote to its file.
struct SourcesState::Synced {
    // Absolute, so that it can be compared with the path given to a later save.
    QString path;
    QByteArray digest; // of the file's bytes
    // The base of the next merge; its own m_synced is empty, so records don't chain.
    SourcesState state;
};

namespace {

// Long enough for the other side's save, short enough not to hang the window
// on a lock a crashed process left behind (those are taken over once stale).
constexpr int kLockWaitMs = 5000;

QByteArray digestOf(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// `exists` is false as well for a file that is there but can't be opened.
QByteArray readAll(const QString &path, bool *exists) {
    QFile file(path);
    *exists = file.open(QIODevice::ReadOnly);
    return *exists ? file.readAll() : QByteArray();
}

QList<PuzzleSource> readSources(const Json &array) {
    QList<PuzzleSource> sources;
    for (const Json &element : array) {
        if (auto source = PuzzleSource::fromJson(element))
            sources.append(std::move(*source));
    }
    return sources;
}

Json sourceArray(const QList<PuzzleSource> &sources) {
    Json array = Json::array();
    for (const PuzzleSource &source : sources)
        array.push_back(source.toJson());
    return array;
}

} // namespace

QList<PuzzleSource> builtInCatalog() {
    PuzzleSource starter;
    starter.id = QStringLiteral("wordlark-starter");
    starter.name = QStringLiteral("WORDLARK Starter Pack");
    starter.kind = SourceKind::rss;
    starter.url = services::starterFeedUrl();
    starter.by = QStringLiteral("Various constructors (credited in each puzzle)");
    starter.about =
        QStringLiteral("Free puzzles their makers have shared for anyone to use, picked by WORDLARK.");
    starter.homepage = services::feedsPageUrl();
    starter.onByDefault = true;
    starter.official = true;

    PuzzleSource constructor;
    constructor.id = QString::fromUtf8(build::kConstructorId);
    constructor.name = QString::fromUtf8(build::kConstructorName);
    constructor.kind = SourceKind::rss;
    // Built from the id, so the id has to be set before this.
    constructor.url = services::feedsPageUrl() + QLatin1Char('/') + constructor.id + QStringLiteral(".xml");
    constructor.by = QString::fromUtf8(build::kConstructorBy);
    constructor.about =
        QStringLiteral("Every puzzle %1 has posted is here, and new ones arrive on their own. "
                       "Browse lists them all.")
            .arg(constructor.by);
    constructor.homepage = QString::fromUtf8(build::kConstructorHomeUrl);
    constructor.onByDefault = true;
    return {starter, constructor};
}

SourcesState SourcesState::load() {
    return load(Settings::sourcesFile());
}

SourcesState SourcesState::load(const QString &path) {
    bool exists = false;
    const QByteArray bytes = readAll(path, &exists);
    // Bytes that can't be parsed become a null value, from which fromJson makes an empty state.
    SourcesState state = fromJson(tryParseOutsideJson(bytes, kStateFileLimits).value_or(Json()));
    auto synced = std::make_shared<Synced>();
    synced->path = QFileInfo(path).absoluteFilePath();
    // The digest of a missing file stays empty, which no SHA-256 result equals, so a file that the
    // other side creates later counts as changed.
    synced->digest = exists ? digestOf(bytes) : QByteArray();
    // Copied before m_synced is set, which keeps the record from holding another record.
    synced->state = state;
    state.m_synced = std::move(synced);
    return state;
}

SourcesState SourcesState::fromJson(const Json &value) {
    SourcesState state;
    if (!value.is_object())
        return state;
    if (const auto states = value.find("states"); states != value.end() && states->is_object()) {
        for (const auto &[id, entry] : states->items())
            state.states.insert(toQString(id), SourceState::fromJson(entry));
    }
    if (const auto custom = value.find("custom"); custom != value.end() && custom->is_array())
        state.custom = readSources(*custom);
    if (const auto catalog = value.find("catalog"); catalog != value.end() && catalog->is_array()) {
        // A list without one usable source is ignored, so that all() falls back to the built-in
        // catalog instead of offering nothing.
        QList<PuzzleSource> read = readSources(*catalog);
        if (!read.isEmpty())
            state.catalog = std::move(read);
    }
    if (const auto lastAutoCheck = value.find("lastAutoCheck"); lastAutoCheck != value.end())
        state.lastAutoCheck = jsonDateTime(*lastAutoCheck);
    return state;
}

Json SourcesState::toJson() const {
    Json stateMap = Json::object();
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        stateMap[toStd(it.key())] = it.value().toJson();
    return Json{{"states", stateMap},
                {"custom", sourceArray(custom)},
                {"catalog", catalog ? sourceArray(*catalog) : Json(nullptr)},
                {"lastAutoCheck", lastAutoCheck ? Json(toStd(isoDateTime(*lastAutoCheck))) : Json(nullptr)}};
}

void SourcesState::save() {
    // A state read from a file goes back to it, wherever the settings point by now.
    save(m_synced ? m_synced->path : Settings::sourcesFile());
}

void SourcesState::save(const QString &path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDir().mkpath(QFileInfo(absolute).absolutePath());
    // Held until the function ends, also by an exception, so that reading, merging and writing are
    // one step for others that take the same lock.
    QLockFile lock(absolute + QStringLiteral(".lock"));
    // Saving goes on without the lock rather than losing this state's changes.
    lock.tryLock(kLockWaitMs);
    bool exists = false;
    const QByteArray onDisk = readAll(absolute, &exists);
    // Without a record for this very path there is no base to merge from, and the file is simply
    // overwritten.
    const bool known = m_synced && m_synced->path == absolute;
    // A file deleted meanwhile is written anew without a merge, and so is one whose content no
    // longer parses.
    if (known && exists && digestOf(onDisk) != m_synced->digest) {
        if (const std::optional<Json> theirs = tryParseOutsideJson(onDisk, kStateFileLimits))
            *this = mergeSourcesStates(m_synced->state, *this, fromJson(*theirs));
    }
    const QByteArray bytes = QByteArray::fromStdString(toJson().dump());
    atomicWrite(absolute, bytes);
    // Made only after the write has succeeded, from the very bytes written, so that the next save
    // sees a change only if someone else made one.
    auto synced = std::make_shared<Synced>();
    synced->path = absolute;
    synced->digest = digestOf(bytes);
    synced->state = *this;
    // Without this each record would keep the one before it alive, and the chain would grow with
    // every save.
    synced->state.m_synced.reset();
    m_synced = std::move(synced);
}

QList<PuzzleSource> SourcesState::all() const {
    return catalog.value_or(builtInCatalog()) + custom;
}

// Don't keep the reference across a save. A merge replaces the whole map, and even without one the
// record shares the map's data afterwards, so a write through an old reference would change the
// merge base too. Look the state up again instead.
SourceState &SourcesState::of(const QString &id) {
    auto found = states.find(id);
    if (found == states.end())
        found = states.insert(id, SourceState{});
    return *found;
}

} // namespace wordlark
