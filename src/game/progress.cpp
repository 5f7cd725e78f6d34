/*
 * Converts a game's state to a JSON object and back, with the file path derived from the puzzle's
 * key. Loading hands each field to the game as soon as it has been checked, in a fixed order, so a
 * failure midway leaves the earlier fields applied. Fill and marks must be present and match the
 * grid's size, while the later fields may be absent. Summaries are built from the same files
 * without a game, and take the key from inside the file, not from its name.
 */
#include "game/progress.h"

#include "base/atomic_write.h"
#include "base/outside_json.h"
#include "base/paths.h"
#include "game/game.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <limits>
#include <optional>

namespace wordlark {

namespace {

// Local time in ISO 8601 extended form without a zone. The clock counts whole
// milliseconds, so there are never microseconds to add.
QString isoLocal(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

// A file that cannot be opened, does not parse or holds something other than an object gives the
// same empty result, so callers cannot tell a missing file from a broken one.
std::optional<Json> readObject(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The parser refuses text that is not UTF-8.
    std::optional<Json> value = tryParseOutsideJson(file.readAll(), kStateFileLimits);
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

// An integer of any size, clamped into [low, high]; nothing for other types.
std::optional<qint64> integer(const Json &value, qint64 low, qint64 high) {
    // Unsigned comes first because the integer test below also accepts unsigned values, and
    // reading one above the signed 64-bit maximum as signed would turn it negative.
    if (value.is_number_unsigned())
        return std::min<std::uint64_t>(value.get<std::uint64_t>(), std::uint64_t(high));
    if (value.is_number_integer())
        return std::clamp<qint64>(value.get<std::int64_t>(), low, high);
    return std::nullopt;
}

// Lists are screened with this before their elements are converted, so dereferencing the result of
// integer() there is valid. A number written as 1.0 does not pass.
bool isInteger(const Json &value) {
    return value.is_number_integer();
}

} // namespace

QString Progress::filePath(const QString &key, const QString &folder) {
    return joinPath(folder, key + QStringLiteral(".json"));
}

void Progress::save(const Game &game, const QString &libraryId, const QString &folder) {
    Json fill = Json::array();
    Json marks = Json::array();
    Json pencil = Json::array();
    // Fill and marks get one entry per square in index order, but pencil lists only the flagged
    // indices: flags on squares 1 and 3 give [1,3].
    for (int i = 0; i < game.squareCount(); ++i) {
        fill.push_back(toStd(game.fill().at(i)));
        marks.push_back(int(game.marks().at(i)));
        if (game.pencil().at(i))
            pencil.push_back(i);
    }
    Json file = Json::object();
    file["version"] = 1;
    file["key"] = toStd(game.puz().key());
    file["libraryId"] = toStd(libraryId);
    file["title"] = toStd(game.puz().title());
    file["fill"] = std::move(fill);
    file["marks"] = std::move(marks);
    file["pencil"] = std::move(pencil);
    file["cursor"] = game.cursor();
    file["across"] = game.across();
    file["elapsed"] = game.elapsedSeconds();
    file["solved"] = game.solved();
    // Loading does not read this back; it is stored for the summaries, which have no game to ask.
    file["progress"] = game.progress();
    file["updated"] = toStd(isoLocal(game.clock().now()));
    atomicWrite(filePath(game.puz().key(), folder), QByteArray::fromStdString(file.dump()));
}

bool Progress::load(Game &game, const QString &folder) {
    const std::optional<Json> file = readObject(filePath(game.puz().key(), folder));
    if (!file)
        return false;
    const int squares = game.squareCount();

    const auto fill = file->find("fill");
    if (fill == file->end() || !fill->is_array())
        return false;
    if (qsizetype(fill->size()) != squares)
        return false; // the puzzle file has changed since
    QStringList values;
    values.reserve(squares);
    for (const Json &value : *fill) {
        // A value that is not a string, or that cellValue refuses, becomes an empty square instead
        // of ending the load, which keeps the list aligned with the grid.
        const std::optional<QString> valid =
            value.is_string() ? cellValue(toQString(value.get<std::string>())) : std::nullopt;
        values.append(valid.value_or(QString()));
    }
    // From here on a false return leaves the game partly restored.
    game.setFill(values);

    // One mark a square or none at all: a list of another length cannot be
    // lined up with the grid.
    const auto marks = file->find("marks");
    if (marks == file->end() || !marks->is_array() || qsizetype(marks->size()) != squares ||
        !std::all_of(marks->begin(), marks->end(), isInteger))
        return false;
    QList<Mark> markValues;
    markValues.reserve(squares);
    // Clamped before the cast so that the mark is one of 0, 1 or 2: a stored 7 becomes 2.
    for (const Json &value : *marks)
        markValues.append(Mark(*integer(value, 0, 2)));
    game.setMarks(markValues);

    // Without this field the game's pencil flags stay as they are, whereas a missing direction,
    // time or solved flag is set to its default below.
    if (const auto pencil = file->find("pencil"); pencil != file->end()) {
        if (!pencil->is_array() || !std::all_of(pencil->begin(), pencil->end(), isInteger))
            return false;
        QList<bool> flags(squares, false);
        for (const Json &value : *pencil) {
            // The clamp bounds lie just outside the grid, so a bad index is dropped and not moved
            // onto an edge square: with 25 squares, 900 becomes 25 and is skipped.
            const qint64 index = *integer(value, -1, squares);
            if (index >= 0 && index < squares)
                flags[index] = true;
        }
        game.setPencil(flags);
    }

    if (const auto cursor = file->find("cursor"); cursor != file->end()) {
        // Clamping makes the cast to int lossless yet keeps an outside index outside: with 25
        // squares, 900 reaches setCursor as 25.
        const std::optional<qint64> index = integer(*cursor, -1, squares);
        if (!index)
            return false;
        game.setCursor(int(*index));
    }

    bool across = true;
    if (const auto value = file->find("across"); value != file->end()) {
        if (!value->is_boolean())
            return false;
        across = value->get<bool>();
    }
    game.setAcross(across);

    int elapsed = 0;
    if (const auto value = file->find("elapsed"); value != file->end()) {
        const std::optional<qint64> seconds = integer(*value, 0, std::numeric_limits<int>::max());
        if (!seconds)
            return false;
        elapsed = int(*seconds);
    }
    game.setElapsedSeconds(elapsed);

    bool solved = false;
    if (const auto value = file->find("solved"); value != file->end()) {
        if (!value->is_boolean())
            return false;
        solved = value->get<bool>();
    }
    game.setSolved(solved);
    return true;
}

QMap<QString, SolveSummary> Progress::summaries(const QString &folder) {
    QMap<QString, SolveSummary> result;
    const QDir dir(folder);
    if (!dir.exists())
        return result;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().endsWith(QStringLiteral(".json")))
            continue;
        const std::optional<Json> file = readObject(entry.filePath());
        if (!file)
            continue;
        const auto key = file->find("key");
        const auto solved = file->find("solved");
        const auto progress = file->find("progress");
        const auto elapsed = file->find("elapsed");
        // Only the key is required; the other fields may be missing, but one of the wrong type
        // drops the whole file.
        if (key == file->end() || !key->is_string() || (solved != file->end() && !solved->is_boolean()) ||
            (progress != file->end() && !progress->is_number()) ||
            (elapsed != file->end() && !elapsed->is_number()))
            continue;

        SolveSummary summary;
        // The solved flag takes precedence over whatever fraction is stored.
        if (solved != file->end() && solved->get<bool>())
            summary.progress = 1;
        else if (progress != file->end())
            summary.progress = progress->get<double>();
        if (elapsed != file->end()) {
            // Clamped while still a double, because converting an out-of-range double to int is
            // undefined. Fractions are cut off, so 12.9 gives 12.
            summary.elapsed = int(std::clamp(elapsed->get<double>(), double(std::numeric_limits<int>::min()),
                                             double(std::numeric_limits<int>::max())));
        }
        // When two files hold the same key, the later one in name order replaces the earlier.
        result.insert(toQString(key->get<std::string>()), summary);
    }
    return result;
}

void Progress::clear(const QString &key, const QString &folder) {
    QFile::remove(filePath(key, folder));
}

} // namespace wordlark
