#include "puzzle/read_crossword_file.h"

#include "base/errors.h"
#include "puzzle/ipuz_to_puz.h"
#include "puzzle/jpz_to_puz.h"

#include <QFile>

namespace wordlark {

namespace {

constexpr qint64 kPuzLimit = 1048576;
constexpr qint64 kFirstRead = 65536;

} // namespace

QByteArray readBoundedFile(const QString &path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    // Most files fit the first read, so their size is never asked for: that
    // would cost a system call per file when a library is scanned.
    QByteArray bytes(qMin(kFirstRead, limit + 1), Qt::Uninitialized);
    const qint64 got = file.read(bytes.data(), bytes.size());
    if (got < 0)
        throw UserError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    bytes.resize(got);
    if (got == kFirstRead && got <= limit)
        bytes += file.read(limit + 1 - got);
    return bytes;
}

QByteArray readCrosswordFile(const QString &path) {
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".ipuz")))
        return ipuzToPuz(readBoundedFile(path, kMaxIpuzSize));
    if (lower.endsWith(QLatin1String(".jpz")))
        return jpzToPuz(readBoundedFile(path, kMaxJpzSize));
    return readBoundedFile(path, kPuzLimit);
}

} // namespace wordlark
