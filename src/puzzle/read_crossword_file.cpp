#include "puzzle/read_crossword_file.h"

#include "base/errors.h"
#include "puzzle/ipuz_to_puz.h"

#include <QFile>

namespace wordlark {

namespace {

constexpr qint64 kPuzLimit = 1048576;

} // namespace

QByteArray readBoundedFile(const QString &path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return file.read(limit + 1);
}

QByteArray readCrosswordFile(const QString &path) {
    if (path.toLower().endsWith(QLatin1String(".ipuz")))
        return ipuzToPuz(readBoundedFile(path, kMaxIpuzSize));
    return readBoundedFile(path, kPuzLimit);
}

} // namespace wordlark
