/*
 * Writes, deletes and looks up files of the library folder by relative name. Each operation gets
 * its full path from _file(), which throws for a name that staysInside() refuses, so the disk is
 * not touched for such a name.
 */
#include "library/library_store.h"

#include "base/atomic_write.h"
#include "base/errors.h"
#include "base/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wordlark {

namespace {

bool staysInside(const QString &relative) {
    if (relative.isEmpty())
        return false;
#ifdef Q_OS_WIN
    // A backslash separates folders and a colon names a drive or a stream here;
    // elsewhere both are ordinary characters of a file name.
    if (relative.contains(QLatin1Char('\\')) || relative.contains(QLatin1Char(':')))
        return false;
#endif
    // split() keeps empty segments, so "/a", "a//b" and "a/" are refused along with "." and "..".
    // Dots within a longer name, as in "a..b", are allowed.
    const QStringList segments = relative.split(QLatin1Char('/'));
    for (const QString &segment : segments)
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    return true;
}

} // namespace

QString LibraryStore::_file(const QString &relative) const {
    if (!staysInside(relative))
        throw Error(QStringLiteral("Not a name inside the library: %1").arg(relative));
    return joinPath(m_libraryPath, QDir::toNativeSeparators(relative));
}

void LibraryStore::write(const QString &relative, const QByteArray &bytes) const {
    atomicWrite(_file(relative), bytes);
}

void LibraryStore::remove(const QString &relative) const {
    QFile file(_file(relative));
    // The existence test comes first so that a missing file is not reported as a failed deletion.
    if (file.exists() && !file.remove())
        throw Error(QStringLiteral("Could not delete %1: %2").arg(file.fileName(), file.errorString()));
}

bool LibraryStore::exists(const QString &relative) const {
    return QFileInfo::exists(_file(relative));
}

} // namespace wordlark
