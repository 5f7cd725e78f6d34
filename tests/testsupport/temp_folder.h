#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace wordlark::test {

// A temporary folder removed with the object, with small helpers for files in it.
class TempFolder {
public:
    TempFolder();

    QString path() const { return m_dir.path(); }
    // Absolute path of `relative` inside the folder.
    QString filePath(const QString &relative) const;
    // Writes `bytes` to `relative`, creating folders; returns the absolute path.
    QString write(const QString &relative, const QByteArray &bytes) const;
    QByteArray read(const QString &relative) const;
    bool exists(const QString &relative) const;
    // Relative names of all files below the folder, sorted, "/"-separated.
    QStringList files() const;

private:
    QTemporaryDir m_dir;
};

} // namespace wordlark::test
