/*
 * Turns puzzle sources into JSON and back, and makes the folder name their downloads are filed
 * under. Reading is strict about what a source can't do without and lenient about the rest: a
 * missing required key, an unknown kind or an address that isn't http(s) rejects the whole value,
 * while other missing or wrongly typed fields fall back to empty or false. Both directions use
 * sourceKindName for the stored spelling of a kind.
 */
#include "sources/puzzle_source.h"

#include "puzzle/clean_text.h"

#include <QRegularExpression>
#include <QUrl>

namespace wordlark {

namespace {

// A missing key and a value of another type both give an empty string, so optional fields never
// make fromJson fail.
QString cleanedText(const Json &object, const char *key, int limit) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    return cleanText(toQString(found->get<std::string>()), limit);
}

// Only a JSON true counts; the text "true" or the number 1 gives false.
bool isTrue(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

bool isWebAddress(const QString &text) {
    const QUrl url(text);
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !url.host().isEmpty();
}

} // namespace

QString sourceKindName(SourceKind kind) {
    switch (kind) {
    case SourceKind::rss:
        return QStringLiteral("rss");
    case SourceKind::latest:
        return QStringLiteral("latest");
    case SourceKind::dated:
        return QStringLiteral("dated");
    }
    return {};
}

// Searches through sourceKindName, so each spelling exists once. The match is exact and
// case-sensitive, and a new kind must join this list or stored sources of that kind are rejected.
std::optional<SourceKind> sourceKindFromName(const QString &name) {
    for (const SourceKind kind : {SourceKind::rss, SourceKind::latest, SourceKind::dated}) {
        if (sourceKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

std::optional<PuzzleSource> PuzzleSource::fromJson(const Json &value) {
    if (!value.is_object())
        return std::nullopt;
    // These keys must be known to exist as strings before the lookups below, because operator[] on
    // a const object has no defined result for a missing key.
    for (const char *key : {"id", "name", "url", "kind"}) {
        const auto found = value.find(key);
        if (found == value.end() || !found->is_string())
            return std::nullopt;
    }
    const auto kind = sourceKindFromName(toQString(value["kind"].get<std::string>()));
    const QString url = toQString(value["url"].get<std::string>());
    if (!kind || !isWebAddress(url))
        return std::nullopt;

    PuzzleSource source;
    source.id = cleanedText(value, "id", 60);
    source.name = cleanedText(value, "name", 60);
    source.kind = *kind;
    source.url = url;
    source.by = cleanedText(value, "by", 100);
    source.about = cleanedText(value, "about", 300);
    source.homepage = cleanedText(value, "homepage", 300);
    const auto days = value.find("days");
    if (days != value.end() && days->is_array()) {
        // Entries that aren't whole numbers from 1 to 7 are dropped one by one: [1, 9, "2", 5]
        // gives 1 and 5. The range is tested at 64 bits, before the narrowing to int.
        for (const Json &day : *days) {
            if (day.is_number_integer() && day.get<std::int64_t>() >= 1 && day.get<std::int64_t>() <= 7)
                source.days.append(int(day.get<std::int64_t>()));
        }
    }
    source.onByDefault = isTrue(value, "onByDefault");
    source.official = isTrue(value, "official");
    source.custom = isTrue(value, "custom");
    return source;
}

Json PuzzleSource::toJson() const {
    Json dayList = Json::array();
    for (const int day : days)
        dayList.push_back(day);
    return Json{{"id", toStd(id)},
                {"name", toStd(name)},
                {"kind", toStd(sourceKindName(kind))},
                {"url", toStd(url)},
                {"by", toStd(by)},
                {"about", toStd(about)},
                {"homepage", toStd(homepage)},
                {"days", dayList},
                {"onByDefault", onByDefault},
                {"official", official},
                {"custom", custom}};
}

QString PuzzleSource::folder() const {
    return QStringLiteral("Sources/") + sourceFolderName(name);
}

// The result depends on the name alone, so sources with equal names share a folder. "A/B:
// Daily..." first becomes "A B  Daily...", then "A B Daily..." once runs of spaces collapse, and
// finally "A B Daily".
QString sourceFolderName(const QString &name) {
    static const QRegularExpression unusable(QStringLiteral(R"([<>:"/\\|?*\x{0000}-\x{001F}])"));
    static const QRegularExpression spaces(QStringLiteral(R"(\s+)"));
    static const QRegularExpression edgeDots(QStringLiteral(R"(^\.+|\.+$)"));
    QString folder = QString(name).replace(unusable, QStringLiteral(" "));
    folder = folder.replace(spaces, QStringLiteral(" ")).trimmed();
    if (folder.size() > 60)
        folder = folder.left(60).trimmed();
    folder.remove(edgeDots);
    // A name of dots alone would otherwise name the Sources folder itself.
    return folder.isEmpty() ? QStringLiteral("Feed") : folder;
}

} // namespace wordlark
