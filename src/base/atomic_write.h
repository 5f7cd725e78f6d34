#pragma once

#include <QByteArray>
#include <QString>

namespace wordlark {

// Writes `bytes` to a ".tmp" file of this writer's own beside `path`, syncs it
// to disk, then renames it onto `path`, creating the parent folders first.
// Throws std::runtime_error (or std::filesystem::filesystem_error) on any
// failure; the old file stays whole and the temporary file is removed.
void atomicWrite(const QString &path, const QByteArray &bytes);

} // namespace wordlark
