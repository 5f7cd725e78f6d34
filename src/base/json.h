#pragma once

#include <nlohmann/json.hpp>

#include <QString>

namespace wordlark {

// Keeps key order and tells integers from other numbers, which files and the
// wire both need.
using Json = nlohmann::ordered_json;

// The member `key` of an object, or a null value (for non-objects too), so a
// missing member never reaches the library's unchecked lookup.
inline const Json &field(const Json &object, const char *key) {
    static const Json null;
    if (!object.is_object())
        return null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

inline QString toQString(const std::string &utf8) {
    return QString::fromStdString(utf8);
}
inline std::string toStd(const QString &text) {
    return text.toStdString();
}

} // namespace wordlark
