/*
 * Separates the date option from the two file names, then reads, parses and renders the puzzle in
 * memory before writing the PDF. A puzzle that fails to read or render therefore never touches the
 * output path.
 */
#include "pdf_command.h"

#include "base/atomic_write.h"
#include "base/errors.h"
#include "puzzle/puz_file.h"
#include "puzzle/read_crossword_file.h"
#include "render/puz_renderer.h"

#include <optional>

namespace wordlark::tool {

int runPdf(const QStringList &arguments, QTextStream &out, QTextStream &err) {
    QStringList files;
    std::optional<QString> dateLabel;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--date")) {
            // The increment steps onto the label so the loop won't take it for a file. In "a.puz
            // b.pdf --date Monday", i goes from 2 to 3 and picks Monday; without the label, 3
            // equals the size and the command stops.
            if (++i == arguments.size()) {
                err << "--date needs a label, for example --date \"Tuesday, March 5, 2024\"\n";
                return 2;
            }
            dateLabel = arguments[i];
        } else {
            files.append(arguments[i]);
        }
    }
    // Unknown options were collected as files too, so a stray one beside IN and OUT makes three
    // and ends here.
    if (files.size() != 2) {
        err << "Usage: wordlark-tool pdf IN OUT.pdf [--date LABEL]\n";
        return 2;
    }
    try {
        const QByteArray pdf = PuzRenderer::render(PuzFile::parse(readCrosswordFile(files[0])), dateLabel);
        atomicWrite(files[1], pdf);
    } catch (const Error &error) {
        err << "Could not make the printout of " << files[0] << ": " << error.message() << '\n';
        return 1;
    } catch (const std::exception &error) {
        err << "Could not write " << files[1] << ": " << error.what() << '\n';
        return 1;
    }
    out << "Wrote " << files[1] << '\n';
    return 0;
}

} // namespace wordlark::tool
