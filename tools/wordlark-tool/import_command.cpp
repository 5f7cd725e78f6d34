/*
 * Scans the library folder for the keys of the puzzles it holds, then passes those keys to the
 * import along with the given paths. The scan has to finish first, since its keys are what the
 * import compares against. The exit status is 2 for bad arguments, 1 for an error while scanning
 * or importing, and 0 otherwise, even when files were skipped.
 */
#include "import_command.h"

#include "archive/aes_zip.h"
#include "base/errors.h"
#include "base/run_task.h"
#include "library/library_scan.h"
#include "library/puzzle_import.h"

namespace wordlark::tool {

int runImport(QStringList arguments, QTextStream &out, QTextStream &err) {
    std::optional<QString> passphrase;
    const qsizetype option = arguments.indexOf(QStringLiteral("--passphrase"));
    if (option >= 0) {
        if (option + 1 >= arguments.size()) {
            err << "--passphrase needs a value\n";
            return 2;
        }
        passphrase = arguments.at(option + 1);
        // Taking out both the option and its value leaves just the folder and the paths, so the
        // option may stand anywhere, even before the folder.
        arguments.remove(option, 2);
    }
    if (arguments.size() < 2) {
        err << "Usage: wordlark-tool import FOLDER PATH... [--passphrase TEXT]\n";
        return 2;
    }
    const QString folder = arguments.takeFirst();
    try {
        QSet<QString> keys;
        for (const Entry &entry : runTask(scanLibrary(folder)))
            if (entry.key)
                keys.insert(*entry.key);
        const ImportResult result = runTask(importPaths(folder, arguments, keys, passphrase));
        out << importSummary(result) << '\n';
        for (const QString &line : result.skipped)
            out << line << '\n';
        return 0;
    } catch (const ZipPasswordNeeded &) {
        err << "An archive is protected; give its passphrase with --passphrase.\n";
    } catch (const ZipPasswordWrong &) {
        err << "That passphrase didn't open it. Check it and try again.\n";
    } catch (const Error &error) {
        err << error.message() << '\n';
    }
    return 1;
}

} // namespace wordlark::tool
