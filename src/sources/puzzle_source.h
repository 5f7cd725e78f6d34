#pragma once

#include "base/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace wordlark {

// How a source's address is used. The order matters: names are stored.
enum class SourceKind { rss, latest, dated };

QString sourceKindName(SourceKind kind);
std::optional<SourceKind> sourceKindFromName(const QString &name);

// One place on the web that puzzles arrive from. Immutable.
struct PuzzleSource {
    QString id;   // at most 60 characters
    QString name; // at most 60 characters
    SourceKind kind = SourceKind::rss;
    QString url;      // http(s) with a host
    QString by;       // at most 100 characters
    QString about;    // at most 300 characters
    QString homepage; // at most 300 characters
    QList<int> days;  // 1 Monday … 7 Sunday; empty means every day
    bool onByDefault = false;
    bool official = false;
    bool custom = false;

    // Nothing when the value is not a usable source.
    static std::optional<PuzzleSource> fromJson(const Json &value);
    Json toJson() const;

    // "Sources/" + a folder name made from `name`, relative to the puzzles folder.
    QString folder() const;

    bool operator==(const PuzzleSource &) const = default;
};

// A folder name that every file system accepts, made from a source's name.
QString sourceFolderName(const QString &name);

} // namespace wordlark
