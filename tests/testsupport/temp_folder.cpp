/*
 * Resolves relative names against a temporary directory and reads, writes and lists files there.
 * Setup problems throw std::runtime_error, so a test stops at the cause, while reading a missing
 * file is an ordinary result.
 */
#include "testsupport/temp_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace wordlark::test {

TempFolder::TempFolder() {
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TempFolder::filePath(const QString &relative) const {
    return m_dir.filePath(relative);
}

QString TempFolder::write(const QString &relative, const QByteArray &bytes) const {
    const QString path = filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write throws just like a failed open, and an existing file is replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

QByteArray TempFolder::read(const QString &relative) const {
    QFile file(filePath(relative));
    // A file that cannot be opened reads as empty; use exists() to tell it from an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TempFolder::exists(const QString &relative) const {
    return QFileInfo::exists(filePath(relative));
}

QStringList TempFolder::files() const {
    QStringList names;
    QDirIterator it(path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir root(path());
    while (it.hasNext())
        names.append(root.relativeFilePath(it.next()));
    // Directory iteration has no fixed order, so sorting lets tests compare by position.
    names.sort();
    return names;
}

} // namespace wordlark::test
