#include "sources/sources_state.h"

#include "app/settings.h"
#include "base/atomic_write.h"
#include "base/iso_date_time.h"
#include "base/outside_json.h"
#include "base/service_addresses.h"
#include "wordlark/build_settings.h"

#include <QFile>

namespace wordlark {

namespace {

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromJson(tryParseOutsideJson(file.readAll(), kStateFileLimits).value_or(Json()));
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

void SourcesState::save() const {
    save(Settings::sourcesFile());
}

void SourcesState::save(const QString &path) const {
    atomicWrite(path, QByteArray::fromStdString(toJson().dump()));
}

QList<PuzzleSource> SourcesState::all() const {
    return catalog.value_or(builtInCatalog()) + custom;
}

SourceState &SourcesState::of(const QString &id) {
    auto found = states.find(id);
    if (found == states.end())
        found = states.insert(id, SourceState{});
    return *found;
}

} // namespace wordlark
