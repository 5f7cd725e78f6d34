#pragma once

#include "library/library_store.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace wordlark {

// Size limits of imported files, in bytes; a size equal to a limit is accepted.
inline constexpr qint64 kMaxImportedPuz = 1048576;
inline constexpr qint64 kMaxImportedIpuz = 2097152; // .jpz too
inline constexpr qint64 kMaxImportedPdf = 52428800;

// The outcome of one import run.
struct ImportResult {
    QSet<QString> keys;    // puzzle keys the library holds, with those saved in this run
    int added = 0;         // files written (puzzles and PDFs)
    int duplicates = 0;    // puzzles not written because their key was known
    QStringList skipped;   // "name: reason", one per file or archive entry not taken
    QSet<QString> handled; // the files and archive entries this run is done with

    void skip(const QString &name, const QString &reason) {
        skipped.append(name + QStringLiteral(": ") + reason);
    }
};

// One file to import. `length` and `read` throw when the file cannot be read.
struct ImportSource {
    QString name; // file name with extension, no folder
    std::function<qint64()> length;
    std::function<QByteArray()> read;

    // A file on disk; anything but a regular file cannot be read.
    static ImportSource fromPath(const QString &path);
};

// What an import run has done so far. When an attempt ends for a passphrase,
// the next attempt of the same run is given the same one and carries on where
// the last stopped: nothing is imported twice, and the outcome counts all.
using ImportSoFar = std::shared_ptr<ImportResult>;

// Where an import stands: counted by the worker that reads, inflates and writes
// the files, read and stopped from the window's thread.
struct ImportProgress {
    std::atomic<int> done{0};  // files and archive entries handled
    std::atomic<int> total{0}; // those known so far
    std::atomic<bool> cancelled{false};
};

// Imports files, links and archives into the library's "Added" folder,
// skipping puzzles whose keys are known; the work runs off the window's
// thread. Problems with single files become lines of `skipped`. A run ends
// early only with ZipPasswordNeeded or ZipPasswordWrong (ask for a passphrase
// and run again with the same `soFar`), for a link with a UserError whose
// message is shown as it stands, or when `progress` is cancelled (the result
// then counts what was done). Files written before that stay in the library.
QCoro::Task<ImportResult> importSources(QString libraryPath, QList<ImportSource> sources,
                                        QSet<QString> knownKeys, std::optional<QString> passphrase,
                                        ImportSoFar soFar = {},
                                        std::shared_ptr<ImportProgress> progress = {});
QCoro::Task<ImportResult> importPaths(QString libraryPath, QStringList paths, QSet<QString> knownKeys,
                                      std::optional<QString> passphrase, ImportSoFar soFar = {},
                                      std::shared_ptr<ImportProgress> progress = {});
QCoro::Task<ImportResult> importUrl(QString libraryPath, QString link, QSet<QString> knownKeys,
                                    std::optional<QString> passphrase, ImportSoFar soFar = {},
                                    std::shared_ptr<ImportProgress> progress = {});

// Saves one crossword file of either format under a name made from `stem`
// (or the puzzle's title) in `folder`, unless its key is already known. Gives
// the relative name written, or nothing when the puzzle was a duplicate or not
// a crossword (then `name` gets a line in `skipped`).
std::optional<QString> savePuzzleBytes(const LibraryStore &store, const QByteArray &bytes,
                                       const QString &stem, ImportResult &result, const QString &folder,
                                       const QString &name);

// One line for the user, for example "Added 3 puzzles · 1 already in your library · 2 skipped."
QString importSummary(const ImportResult &result);

// The skipped-files list as shown: at most the first 200 lines, each cleaned to
// one line of at most 240 characters, then "…and N more" when there are more.
QStringList skippedLines(const ImportResult &result);

} // namespace wordlark
