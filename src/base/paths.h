#pragma once

#include <QDir>
#include <QString>

namespace wordlark {

// Joins path parts with the platform's separator (a backslash on Windows).
inline QString joinPath(const QString &folder, const QString &name) {
    if (folder.isEmpty())
        return name;
    const QString separator = QDir::separator();
    if (folder.endsWith(separator) || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + separator + name;
}

template <typename... Names>
QString joinPath(const QString &folder, const QString &name, const Names &...more) {
    return joinPath(joinPath(folder, name), more...);
}

} // namespace wordlark
