/*
 * Checks the command line, then scans the library and the saved progress to learn which puzzles
 * are present, started or finished, and passes that to checkSources(). The sources state is loaded
 * before the check and saved after it. Status 2 means wrong arguments, 1 a missing folder or an
 * exception, and 0 a completed check, even when single sources reported errors.
 */
#include "fetch_command.h"

#include "app/settings.h"
#include "base/errors.h"
#include "base/run_task.h"
#include "game/progress.h"
#include "library/library_scan.h"
#include "sources/source_fetcher.h"

#include <QFileInfo>

namespace wordlark::tool {

namespace {

QString usageText() {
    return QStringLiteral("Usage: wordlark-tool fetch LIBRARY [--catalog URL]\n");
}

QString puzzles(int count) {
    return count == 1 ? QStringLiteral("puzzle") : QStringLiteral("puzzles");
}

} // namespace

int runFetch(QStringList arguments, QTextStream &out, QTextStream &err) {
    FetchEnvironment environment;
    const qsizetype option = arguments.indexOf(QStringLiteral("--catalog"));
    if (option >= 0) {
        // With nothing after the option the address is empty and so not valid, which ends in the
        // message below.
        const QUrl catalog(option + 1 < arguments.size() ? arguments.at(option + 1) : QString());
        const QString scheme = catalog.scheme();
        if (!catalog.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
            catalog.host().isEmpty()) {
            err << "--catalog needs a web address\n";
            return 2;
        }
        environment.catalog = catalog;
        // Takes out the option and its value, so that only the library may be left.
        arguments.remove(option, 2);
    }
    if (arguments.size() != 1) {
        err << usageText();
        return 2;
    }
    const QString library = arguments.first();
    if (!QFileInfo(library).isDir()) {
        err << "Not a folder: " << library << '\n';
        return 1;
    }
    try {
        const Settings settings = Settings::load();
        const QMap<QString, SolveSummary> summaries = Progress::summaries();
        QSet<QString> keys;
        QMap<QString, double> progressOfStem;
        for (const Entry &entry : runTask(scanLibrary(library))) {
            // Without a key an entry can be neither recognised as present nor matched to saved
            // progress.
            if (!entry.key)
                continue;
            keys.insert(*entry.key);
            if (summaries.contains(*entry.key))
                progressOfStem.insert(entry.stem, summaries.value(*entry.key).progress);
        }
        // The same tests as the home screen's: a puzzle marked done or solved is
        // finished; one with any letter filled in is started.
        const StemTest finished = [&](const QString &stem) {
            // value() gives 0 for a stem with no saved progress, so such a puzzle counts as
            // neither finished nor started.
            return settings.completed.contains(stem) || progressOfStem.value(stem) >= 1;
        };
        const StemTest started = [&](const QString &stem) { return progressOfStem.value(stem) > 0; };

        SourcesState state = SourcesState::load();
        // Taken before the check, so the saved time is when it began, however long it ran. An
        // exception skips the saving.
        const QDateTime asked = environment.now();
        const SourcesReport report = runTask(checkSources(
            library, &state, finished, started, keys,
            [&err](const QString &text) { err << text << Qt::endl; }, std::nullopt, environment));
        state.lastAutoCheck = asked;
        state.save();

        out << report.added << " new " << puzzles(report.added) << ", " << report.removed << " removed.\n";
        for (const QString &line : report.errors)
            out << line << '\n';
        return 0;
    } catch (const std::exception &error) {
        err << "The check failed: " << QString::fromUtf8(error.what()) << '\n';
    }
    return 1;
}

} // namespace wordlark::tool
