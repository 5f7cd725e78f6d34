#include "puzzle/read_crossword_file.h"

#include "base/errors.h"

#include <QFile>

namespace wordlark {

namespace {

// One byte past the reader's limit is enough for it to refuse a file as too
// large, so a huge file is never loaded whole.
constexpr qint64 kReadLimit = 1048576 + 1;

} // namespace

QByteArray readCrosswordFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.read(kReadLimit);
    if (path.toLower().endsWith(QLatin1String(".ipuz")))
        throw FormatError(QStringLiteral(".ipuz files cannot be read yet"));
    return bytes;
}

} // namespace wordlark
