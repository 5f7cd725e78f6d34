#pragma once

#include <QByteArray>
#include <QString>

namespace wordlark {

// Writes `bytes` to `path + ".tmp"`, flushes, then renames it onto `path`,
// creating the parent folders first. Throws std::runtime_error (or
// std::filesystem::filesystem_error) on any failure; the old file stays whole.
void atomicWrite(const QString &path, const QByteArray &bytes);

} // namespace wordlark
