/*
 * Loads an entry's puzzle or PDF bytes on request, reporting failures as exceptions.
 */
#include "library/entry.h"

#include "base/errors.h"
#include "puzzle/read_crossword_file.h"

#include <QFile>

namespace wordlark {

QByteArray Entry::readPuz() const {
    // Bytes held in memory win over a path, so no file is read for them.
    if (puzBytes)
        return *puzBytes;
    if (!puzPath)
        throw UserError(QStringLiteral("This puzzle has no playable file."));
    return readCrosswordFile(*puzPath);
}

QByteArray Entry::readPdf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll() returns what it got even after an error, so a partial read is caught here.
    if (file.error() != QFileDevice::NoError)
        throw UserError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return bytes;
}

} // namespace wordlark
