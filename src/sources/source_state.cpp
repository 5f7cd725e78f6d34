/*
 * Turns what is remembered about one source into JSON and back, and keeps its list of handled
 * addresses bounded. Reading starts from a default state and replaces a field only when the JSON
 * value has the expected type, so a missing or mistyped field leaves the others unaffected.
 * Writing puts out null for an optional that is not set, which reading takes as nothing again.
 */
#include "sources/source_state.h"

#include "base/iso_date_time.h"

namespace wordlark {

namespace {

Json optionalText(const std::optional<QString> &text) {
    return text ? Json(toStd(*text)) : Json(nullptr);
}

std::optional<QString> textOf(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return toQString(found->get<std::string>());
}

} // namespace

// A string is parsed without its JSON quotes; a value of another type is parsed as its dumped
// text, so the number 2024 reaches the parser as the text 2024.
std::optional<QDateTime> jsonDateTime(const Json &value) {
    if (value.is_null())
        return std::nullopt;
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    return parseIsoDateTime(toQString(text));
}

SourceState SourceState::fromJson(const Json &value) {
    SourceState state;
    if (!value.is_object())
        return state;
    if (const auto on = value.find("on"); on != value.end() && on->is_boolean())
        state.on = on->get<bool>();
    if (const auto keep = textOf(value, "keep"))
        state.keep = Retention::parse(*keep);
    // The order of the array is kept, because markSeen drops from the front and relies on the
    // oldest being there.
    if (const auto seen = value.find("seen"); seen != value.end() && seen->is_array()) {
        for (const Json &address : *seen) {
            if (address.is_string())
                state.seen.append(toQString(address.get<std::string>()));
        }
    }
    if (const auto files = value.find("files"); files != value.end() && files->is_object()) {
        for (const auto &[path, saved] : files->items()) {
            // An entry whose time can't be read is left out whole, so its path is then no longer
            // tracked in `files`.
            if (const auto when = jsonDateTime(saved))
                state.files.insert(toQString(path), *when);
        }
    }
    if (const auto links = value.find("links"); links != value.end() && links->is_object()) {
        for (const auto &[address, path] : links->items()) {
            if (path.is_string())
                state.links.insert(toQString(address), toQString(path.get<std::string>()));
        }
    }
    if (const auto checked = value.find("lastChecked"); checked != value.end())
        state.lastChecked = jsonDateTime(*checked);
    state.lastError = textOf(value, "lastError");
    state.lastKey = textOf(value, "lastKey");
    return state;
}

Json SourceState::toJson() const {
    Json seenList = Json::array();
    for (const QString &address : seen)
        seenList.push_back(toStd(address));
    Json fileMap = Json::object();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        fileMap[toStd(it.key())] = toStd(isoDateTime(it.value()));
    Json linkMap = Json::object();
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        linkMap[toStd(it.key())] = toStd(it.value());
    return Json{{"on", on ? Json(*on) : Json(nullptr)},
                {"keep", toStd(keep.keep())},
                {"seen", seenList},
                {"files", fileMap},
                {"links", linkMap},
                {"lastChecked", lastChecked ? Json(toStd(isoDateTime(*lastChecked))) : Json(nullptr)},
                {"lastError", optionalText(lastError)},
                {"lastKey", optionalText(lastKey)}};
}

// An address already in the list keeps its place instead of moving to the end, so it ages from
// when it was first added. With 3000 held, a new one makes 3001 and the one at the front goes.
void SourceState::markSeen(const QString &address) {
    if (seen.contains(address))
        return;
    seen.append(address);
    if (seen.size() > kMaxSeen)
        seen.remove(0, seen.size() - kMaxSeen);
}

} // namespace wordlark
