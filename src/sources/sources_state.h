#pragma once

#include "sources/puzzle_source.h"
#include "sources/source_state.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace wordlark {

// Everything remembered about puzzle sources, kept in sources.json beside the
// settings file. The program and wordlark-tool fetch may both have it open:
// a state remembers what it last read from or wrote to its file, so that a
// save keeps what the other one wrote meanwhile.
class SourcesState {
public:
    // Never fails: a missing or damaged file gives what could be read.
    static SourcesState load();
    static SourcesState load(const QString &path);
    // Writes the whole state through a temporary file, while holding a lock
    // beside it. When the file changed since this state last read or wrote it,
    // those changes are merged in first (mergeSourcesStates), so this state
    // then holds them too. Without a path: the file last read or written, else
    // the one beside the settings. Throws on failure.
    void save();
    void save(const QString &path);

    static SourcesState fromJson(const Json &value);
    Json toJson() const;

    // The catalog (the built-in one until a fetch has succeeded), then the custom feeds.
    QList<PuzzleSource> all() const;
    // The state of a source, created on first use.
    SourceState &of(const QString &id);

    QMap<QString, SourceState> states;
    QList<PuzzleSource> custom;
    std::optional<QList<PuzzleSource>> catalog;
    std::optional<QDateTime> lastAutoCheck;

private:
    struct Synced;
    std::shared_ptr<const Synced> m_synced;
};

// Whether a source is checked: the user's switch, else the source's default.
inline bool isSwitchedOn(const PuzzleSource &source, const SourceState &state) {
    return state.on.value_or(source.onByDefault);
}

// The two sources offered before the first catalog arrives.
QList<PuzzleSource> builtInCatalog();

} // namespace wordlark
