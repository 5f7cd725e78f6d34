#pragma once

#include "testsupport/temp_folder.h"

#include <QFile>
#include <QTest>

namespace wordlark::test {

// A folder in which nothing can be written, made one of two ways: read-only permissions,
// which the superuser ignores, or a plain file standing where the folder should be, which
// stops every writer (an injected failure that works for the superuser too).
class UnwritableFolder {
public:
    enum class Way { ReadOnly, FileInTheWay };

    explicit UnwritableFolder(Way way) : m_path(m_folder.filePath(QStringLiteral("unwritable"))) {
        if (way == Way::FileInTheWay) {
            m_folder.write(QStringLiteral("unwritable"), QByteArray());
            return;
        }
        m_folder.write(QStringLiteral("unwritable/settings.json"), QByteArray("{}"));
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
        QFile::setPermissions(filePath(QStringLiteral("settings.json")), QFile::ReadOwner);
        QFile probe(filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            m_unavailable = QStringLiteral("read-only folders stay writable here (running as root)");
            probe.remove();
        }
    }
    ~UnwritableFolder() {
        // Writable again, so the temporary folder can go.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }
    // Why this way cannot stop writes on this machine; empty when it can.
    QString unavailableReason() const { return m_unavailable; }

private:
    TempFolder m_folder;
    QString m_path;
    QString m_unavailable;
};

// Points WORDLARK_SETTINGS at `path` while it lives.
class SettingsFileOverride {
public:
    explicit SettingsFileOverride(const QString &path) : m_previous(qgetenv("WORDLARK_SETTINGS")) {
        qputenv("WORDLARK_SETTINGS", path.toUtf8());
    }
    ~SettingsFileOverride() { qputenv("WORDLARK_SETTINGS", m_previous); }

private:
    QByteArray m_previous;
};

} // namespace wordlark::test
