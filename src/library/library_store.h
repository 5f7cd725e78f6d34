#pragma once

#include <QByteArray>
#include <QString>

namespace wordlark {

// The files of the library folder, addressed by relative names that separate
// folders with "/" (for example "Added/Sunday puzzle.puz").
class LibraryStore {
public:
    explicit LibraryStore(QString libraryPath) : m_libraryPath(std::move(libraryPath)) {}

    const QString &libraryPath() const { return m_libraryPath; }

    // Creates the missing parent folders and writes the bytes, flushed to
    // disk; an existing file is replaced. Throws on file-system errors.
    void write(const QString &relative, const QByteArray &bytes) const;
    // Deletes the file if it exists; a missing file is no error.
    void remove(const QString &relative) const;
    bool exists(const QString &relative) const;

    // The full path of a relative name. Throws Error for a name that would
    // leave the library folder (an absolute name, "..", an empty segment).
    QString _file(const QString &relative) const;

private:
    QString m_libraryPath;
};

} // namespace wordlark
