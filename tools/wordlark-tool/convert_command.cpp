/*
 * Converts in memory first and writes only when that succeeded, so an unreadable input never
 * touches the output. A .jpz suffix in any letter case picks the jpz reader; every other name is
 * read as ipuz. Either failure is printed and gives status 1.
 */
#include "convert_command.h"

#include "base/atomic_write.h"
#include "base/errors.h"
#include "puzzle/ipuz_to_puz.h"
#include "puzzle/jpz_to_puz.h"
#include "puzzle/read_crossword_file.h"

#include <exception>

namespace wordlark::tool {

int runConvert(const QString &input, const QString &output, QTextStream &err) {
    QByteArray puz;
    try {
        puz = input.toLower().endsWith(QLatin1String(".jpz"))
                  ? jpzToPuz(readBoundedFile(input, kMaxJpzSize))
                  : ipuzToPuz(readBoundedFile(input, kMaxIpuzSize));
    } catch (const Error &error) {
        err << error.message() << '\n';
        return 1;
    }
    try {
        atomicWrite(output, puz);
    } catch (const std::exception &error) {
        err << QStringLiteral("Could not write %1: %2").arg(output, QString::fromLocal8Bit(error.what()))
            << '\n';
        return 1;
    }
    return 0;
}

} // namespace wordlark::tool
