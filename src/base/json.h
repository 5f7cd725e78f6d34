#pragma once

#include <nlohmann/json.hpp>

#include <QString>

namespace wordlark {

// Keeps key order and tells integers from other numbers, which files and the
// wire both need.
using Json = nlohmann::ordered_json;

inline QString toQString(const std::string &utf8) {
    return QString::fromStdString(utf8);
}
inline std::string toStd(const QString &text) {
    return text.toStdString();
}

} // namespace wordlark
