#pragma once

#include "sources/puzzle_source.h"
#include "sources/source_state.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace wordlark {

// Everything remembered about puzzle sources, kept in sources.json beside the
// settings file.
class SourcesState {
public:
    // Never fails: a missing or damaged file gives what could be read.
    static SourcesState load();
    static SourcesState load(const QString &path);
    // Writes the whole state through a temporary file. Throws on failure.
    void save() const;
    void save(const QString &path) const;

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
};

// The two sources offered before the first catalog arrives.
QList<PuzzleSource> builtInCatalog();

} // namespace wordlark
