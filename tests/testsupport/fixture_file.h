#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace wordlark::test {

// The bytes of a test's data file; a missing one stops the test program.
inline QByteArray readFixture(const QString &folder, const QString &name) {
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

} // namespace wordlark::test
