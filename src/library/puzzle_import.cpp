/*
 * Brings crosswords from files, archives, links or plain bytes into the library. importPaths()
 * wraps paths as sources for importSources(), which handles them one by one on a worker by their
 * extension, while importUrl() and savePuzzleBytes() go by content. Crosswords of each format end
 * in _savePuz(), which parses them, turns away known keys and writes the file; PDFs are stored as
 * they are. One ImportResult runs through it all: its keys catch duplicates, and its handled ids
 * let a run that stopped for a passphrase be resumed without repeating finished work.
 */
#include "library/puzzle_import.h"

#include "archive/aes_zip.h"
#include "archive/zip_archive.h"
#include "base/errors.h"
#include "base/on_worker.h"
#include "library/safe_file_stem.h"
#include "puzzle/clean_text.h"
#include "puzzle/ipuz_to_puz.h"
#include "puzzle/jpz_to_puz.h"
#include "puzzle/puz_file.h"
#include "puzzle/read_crossword_file.h"
#include "sources/download.h"

#include <QFileInfo>
#include <QUrl>

#include <chrono>

namespace wordlark {

namespace {

const QString kAddedFolder = QStringLiteral("Added");

QString tooLargeForCrossword() {
    return QStringLiteral("too large to be a crossword");
}
QString archiveTooLarge() {
    return QStringLiteral("archive is too large");
}

bool endsWith(const QString &lowerName, const char *extension) {
    return lowerName.endsWith(QLatin1String(extension));
}

bool _isPuz(const QByteArray &bytes) {
    return PuzFile::looksLikePuz(bytes);
}

// These four bytes open the first entry of a ZIP file. An archive without entries begins
// differently and is not recognised.
bool _isZip(const QByteArray &bytes) {
    return bytes.size() >= 5 && bytes.startsWith("PK\x03\x04");
}

// A name whose only dot comes first, such as ".puz", is kept whole rather than cut to nothing.
QString _stem(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Tries "Added/Sunday.puz", then "Added/Sunday (2).puz", "(3)" and so on until a name is free.
// Nothing reserves that name, so the caller has to write the file before it asks for another.
QString _unique(const LibraryStore &store, const QString &stem, const QString &extension,
                const QString &folder) {
    QString relative = folder + QLatin1Char('/') + stem + extension;
    for (int n = 2; store.exists(relative); ++n)
        relative = folder + QLatin1Char('/') + stem + QStringLiteral(" (%1)").arg(n) + extension;
    return relative;
}

// Returns the relative name of the written file, or nothing when the puzzle was skipped or a
// duplicate; the result records which it was.
std::optional<QString> _savePuz(const LibraryStore &store, const QByteArray &bytes, const QString &stem,
                                ImportResult &result, const QString &name,
                                const QString &folder = kAddedFolder) {
    std::optional<PuzFile> puz;
    try {
        puz = PuzFile::parse(bytes);
    } catch (const LockedPuzzleError &) {
        result.skip(name, QStringLiteral("locked, and no code unlocks its answers"));
        return std::nullopt;
    } catch (const FormatError &) {
        result.skip(name, QStringLiteral("not a readable crossword"));
        return std::nullopt;
    }
    const QString key = puz->key();
    // The keys hold those of the library and those saved earlier in this run, so two copies within
    // one archive count as one addition and one duplicate.
    if (result.keys.contains(key)) {
        ++result.duplicates;
        return std::nullopt;
    }
    result.keys.insert(key);
    QString fileStem = safeFileStem(stem);
    // A stem that comes out as plain "Puzzle" says nothing about the contents, so the puzzle's own
    // title is used when it has one.
    if (fileStem == QLatin1String("Puzzle") && !puz->title().isEmpty())
        fileStem = safeFileStem(puz->title());
    const QString relative = _unique(store, fileStem, QStringLiteral(".puz"), folder);
    // The bytes are stored as they came in; parsing served only to check them and to get the key
    // and title.
    store.write(relative, bytes);
    ++result.added;
    return relative;
}

// Saves a document that is converted to .puz (.ipuz or .jpz).
std::optional<QString> _saveConverted(const LibraryStore &store, const QByteArray &bytes, const QString &stem,
                                      ImportResult &result, const QString &name, const QString &folder,
                                      QByteArray (*convert)(const QByteArray &, const QString &)) {
    // Conversion comes first and the outcome takes the same way as a .puz, so a puzzle that exists
    // in two formats is found to be a duplicate if both give the same key.
    QByteArray converted;
    try {
        converted = convert(bytes, {});
    } catch (const FormatError &error) {
        result.skip(name, error.message());
        return std::nullopt;
    }
    return _savePuz(store, converted, stem, result, name, folder);
}

std::optional<QString> _saveIpuz(const LibraryStore &store, const QByteArray &bytes, const QString &stem,
                                 ImportResult &result, const QString &name,
                                 const QString &folder = kAddedFolder) {
    return _saveConverted(store, bytes, stem, result, name, folder, ipuzToPuz);
}

std::optional<QString> _saveJpz(const LibraryStore &store, const QByteArray &bytes, const QString &stem,
                                ImportResult &result, const QString &name,
                                const QString &folder = kAddedFolder) {
    return _saveConverted(store, bytes, stem, result, name, folder, jpzToPuz);
}

// Imports the crosswords of an archive, and at depth 0 those of the archives
// inside it. `id` names the archive within the run; its entries are known by
// `id` + "/" + their position, so an attempt after a passphrase passes over
// the entries an earlier attempt handled. Reading, inflating and writing take
// a while: this runs on a worker.
void _importZip(const LibraryStore &store, const QByteArray &bytes, const QString &name, ImportResult &result,
                const std::optional<QString> &passphrase, const QString &id, ImportProgress &progress,
                int depth = 0) {
    QList<ZipEntry> entries;
    try {
        // Without a readable directory the archive is skipped as a whole, under its own name.
        entries = readZipDirectory(bytes);
    } catch (const FormatError &error) {
        result.skip(name, error.message());
        return;
    }
    // Compared at the end to see whether this archive has already reported something.
    const qsizetype skippedBefore = result.skipped.size();
    bool taken = false;
    // An archive inside this one adds its own entries when it is reached, so the total can grow
    // during the run.
    progress.total += int(entries.size());
    for (qsizetype position = 0; position < entries.size(); ++position) {
        // Checked between entries, so the one under way is finished. Returning here also avoids
        // the message that nothing was found inside.
        if (progress.cancelled)
            return;
        ++progress.done;
        const ZipEntry &entry = entries.at(position);
        const QString entryId = id + QLatin1Char('/') + QString::number(position);
        if (result.handled.contains(entryId)) {
            // Counts as taken, or a resumed archive whose crosswords were all saved earlier would
            // be reported as having none.
            taken = true;
            continue;
        }
        // Keeps what follows the last slash of either kind, so folders inside the archive do not
        // show up in the saved name.
        const QString base = entry.name.mid(
            qMax(entry.name.lastIndexOf(QLatin1Char('/')), entry.name.lastIndexOf(QLatin1Char('\\'))) + 1);
        const QString lower = base.toLower();
        try {
            // Archives are opened one level deep. At depth 1 a .zip matches neither branch and is
            // passed over without a message.
            if (depth == 0 && endsWith(lower, ".zip")) {
                // The listed size is tested before reading, and the same limit is given to the
                // read itself.
                if (entry.size > kMaxArchiveSize) {
                    result.skip(base, archiveTooLarge());
                } else {
                    const QByteArray inner = entry.read(bytes, kMaxArchiveSize, passphrase);
                    taken = true;
                    // The entry's id becomes the inner archive's id: "2/5/0" is the first entry of
                    // the archive at position 5 in source 2.
                    _importZip(store, inner, base, result, passphrase, entryId, progress, depth + 1);
                }
            } else if (endsWith(lower, ".puz") || endsWith(lower, ".ipuz") || endsWith(lower, ".jpz")) {
                const bool puz = endsWith(lower, ".puz");
                const qint64 limit = puz ? kMaxImportedPuz : kMaxImportedIpuz;
                if (entry.size > limit) {
                    result.skip(base, tooLargeForCrossword());
                } else {
                    const QByteArray data = entry.read(bytes, limit, passphrase);
                    taken = true;
                    if (puz)
                        _savePuz(store, data, _stem(base), result, base);
                    else if (endsWith(lower, ".ipuz"))
                        _saveIpuz(store, data, _stem(base), result, base);
                    else
                        _saveJpz(store, data, _stem(base), result, base);
                }
            }
        } catch (const FormatError &error) {
            // One damaged entry is noted and the loop goes on to the next.
            result.skip(base, error.message());
        }
        // Skipped entries are marked too, so a later attempt does not report them twice. An
        // exception that leaves the loop passes this line by, and that entry is tried again.
        result.handled.insert(entryId);
    }
    // Only when nothing of this archive was taken and nothing of it was skipped.
    if (!taken && result.skipped.size() == skippedBefore)
        result.skip(name, QStringLiteral("no crossword files inside"));
}

ImportSoFar startedRun(ImportSoFar soFar, const QSet<QString> &knownKeys) {
    // Without an earlier result a new run begins. The result is shared, so a caller that passed
    // its own still has the finished work when an attempt ends in an exception.
    if (!soFar)
        soFar = std::make_shared<ImportResult>();
    soFar->keys.unite(knownKeys);
    return soFar;
}

// Imports one file of the run into `result`; on a worker, as it reads,
// inflates and writes.
void _importSource(const LibraryStore &store, const ImportSource &source, const QString &id,
                   ImportResult &result, const std::optional<QString> &passphrase, ImportProgress &progress) {
    const QString lower = source.name.toLower();
    try {
        // Asked before reading, so a file that is too large is never loaded. For a path it also
        // throws when there is no such file, which ends below as "could not be read".
        const qint64 length = source.length();
        if (endsWith(lower, ".puz")) {
            if (length <= kMaxImportedPuz)
                _savePuz(store, source.read(), _stem(source.name), result, source.name);
            else
                result.skip(source.name, tooLargeForCrossword());
        } else if (endsWith(lower, ".ipuz") || endsWith(lower, ".jpz")) {
            if (length > kMaxImportedIpuz)
                result.skip(source.name, tooLargeForCrossword());
            else if (endsWith(lower, ".ipuz"))
                _saveIpuz(store, source.read(), _stem(source.name), result, source.name);
            else
                _saveJpz(store, source.read(), _stem(source.name), result, source.name);
        } else if (endsWith(lower, ".zip")) {
            if (length <= kMaxArchiveSize) {
                _importZip(store, source.read(), source.name, result, passphrase, id, progress);
            } else {
                result.skip(source.name, archiveTooLarge());
            }
        } else if (endsWith(lower, ".pdf")) {
            if (length <= kMaxImportedPdf) {
                const QByteArray bytes = source.read();
                // A PDF has no puzzle key to compare, so it is not checked for duplicates; a taken
                // name just gets a number.
                store.write(
                    _unique(store, safeFileStem(_stem(source.name)), QStringLiteral(".pdf"), kAddedFolder),
                    bytes);
                ++result.added;
            } else {
                result.skip(source.name, QStringLiteral("too large"));
            }
        } else {
            result.skip(source.name, QStringLiteral("not a .puz, .ipuz, .pdf or .zip file"));
        }
    } catch (const ZipPasswordNeeded &) {
        // Both password errors need handlers ahead of the general one, which would turn them into
        // a skipped file. Throwing again also leaves the source unmarked, so the next attempt with
        // a passphrase takes it up.
        throw;
    } catch (const ZipPasswordWrong &) {
        throw;
    } catch (const std::exception &) {
        result.skip(source.name, QStringLiteral("could not be read"));
    }
    // Reached for saved and skipped sources alike; neither is looked at again when the run is
    // resumed.
    result.handled.insert(id);
}

} // namespace

ImportSource ImportSource::fromPath(const QString &path) {
    // Turning backslashes into slashes first finds the last part of either style of path:
    // "C:\Puz\a.zip" gives "a.zip".
    const QStringList segments = QString(path)
                                     .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                     .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    ImportSource source;
    source.name = segments.isEmpty() ? path : segments.last();
    // Both functions hold their own copy of the path and run only when called, so making a source
    // does not touch the disk and a missing file shows up during the import.
    source.length = [path] {
        const QFileInfo info(path);
        if (!info.isFile())
            throw UserError(QStringLiteral("Not a file: %1").arg(path));
        return info.size();
    };
    source.read = [path] { return readBoundedFile(path, kMaxImportedPdf); };
    return source;
}

QCoro::Task<ImportResult> importSources(QString libraryPath, QList<ImportSource> sources,
                                        QSet<QString> knownKeys, std::optional<QString> passphrase,
                                        ImportSoFar soFar, std::shared_ptr<ImportProgress> progress) {
    if (!progress)
        progress = std::make_shared<ImportProgress>();
    const LibraryStore store(libraryPath);
    soFar = startedRun(std::move(soFar), knownKeys);
    // The reference stays good across each co_await because the coroutine's own soFar keeps the
    // object alive.
    ImportResult &result = *soFar;
    progress->total += int(sources.size());
    for (qsizetype position = 0; position < sources.size(); ++position) {
        if (progress->cancelled)
            break;
        const ImportSource &source = sources.at(position);
        // Ids are positions in the list, so a resumed run has to be given the same sources in the
        // same order.
        const QString id = QString::number(position);
        if (result.handled.contains(id))
            continue;
        // Capturing by reference works because the coroutine waits for the job before it leaves
        // this scope. Only one job runs at a time, so the jobs do not compete for the result.
        QCoro::Task<> importing =
            onWorker([&] { _importSource(store, source, id, result, passphrase, *progress); });
        co_await importing;
        ++progress->done;
    }
    // After a cancellation this still returns what was imported up to then. It is a copy; the
    // shared result stays with whoever holds it.
    co_return result;
}

QCoro::Task<ImportResult> importPaths(QString libraryPath, QStringList paths, QSet<QString> knownKeys,
                                      std::optional<QString> passphrase, ImportSoFar soFar,
                                      std::shared_ptr<ImportProgress> progress) {
    QList<ImportSource> sources;
    for (const QString &path : std::as_const(paths))
        sources.append(ImportSource::fromPath(path));
    // The id of each path is its place in the list, so resuming needs the same paths in the same
    // order.
    QCoro::Task<ImportResult> run = importSources(libraryPath, sources, std::move(knownKeys), passphrase,
                                                  std::move(soFar), std::move(progress));
    co_return co_await run;
}

QCoro::Task<ImportResult> importUrl(QString libraryPath, QString link, QSet<QString> knownKeys,
                                    std::optional<QString> passphrase, ImportSoFar soFar,
                                    std::shared_ptr<ImportProgress> progress) {
    if (!progress)
        progress = std::make_shared<ImportProgress>();
    const QUrl address(link.trimmed());
    const QString scheme = address.scheme().toLower();
    // Checked before any request is made. A bare host name without a scheme is refused here, as is
    // a scheme other than the two web ones.
    if (!address.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        address.host().isEmpty())
        throw UserError(QStringLiteral("That doesn't look like a web link. It should start with https://"));

    QCoro::Task<DownloadResult> fetch = download(address, kLinkDownloadLimit);
    const DownloadResult downloaded = co_await fetch;
    const QStringList segments = downloaded.address.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Named after the last part of the address that the download reports, or after its host when
    // the path is empty.
    const QString name = segments.isEmpty() ? downloaded.address.host() : segments.last();

    const LibraryStore store(libraryPath);
    soFar = startedRun(std::move(soFar), knownKeys);
    ImportResult &result = *soFar;
    // Has to come before the ZIP test: a zipped .jpz would otherwise be opened as an ordinary
    // archive, and its contents judged by their names.
    if (looksLikeJpz(downloaded.bytes)) { // zipped or not
        QCoro::Task<> saving =
            onWorker([&] { _saveJpz(store, downloaded.bytes, _stem(name), result, name); });
        co_await saving;
    } else if (_isZip(downloaded.bytes)) {
        QCoro::Task<> archive = onWorker([&] {
            // The link is the only source of its run, so its archive gets the fixed id "0" and its
            // entries "0/0", "0/1" and so on. A second attempt downloads again and recognises
            // handled entries by these positions.
            _importZip(store, downloaded.bytes, name, result, passphrase, QStringLiteral("0"), *progress);
        });
        co_await archive;
    } else if (_isPuz(downloaded.bytes)) {
        QCoro::Task<> saving =
            onWorker([&] { _savePuz(store, downloaded.bytes, _stem(name), result, name); });
        co_await saving;
    } else if (looksLikeIpuz(downloaded.bytes)) {
        QCoro::Task<> saving =
            onWorker([&] { _saveIpuz(store, downloaded.bytes, _stem(name), result, name); });
        co_await saving;
    } else {
        throw UserError(QStringLiteral("That link didn't lead to a .puz, .ipuz or .zip file. Some sites show "
                                       "a download page first; download "
                                       "the file and add it from your computer instead."));
    }
    co_return result;
}

// Goes by the content alone; the name serves only for messages. It adds no known keys itself, so
// duplicates are found only against those the caller has put into the result.
std::optional<QString> savePuzzleBytes(const LibraryStore &store, const QByteArray &bytes,
                                       const QString &stem, ImportResult &result, const QString &folder,
                                       const QString &name) {
    if (_isPuz(bytes))
        return _savePuz(store, bytes, stem, result, name, folder);
    if (looksLikeIpuz(bytes))
        return _saveIpuz(store, bytes, stem, result, name, folder);
    if (looksLikeJpz(bytes))
        return _saveJpz(store, bytes, stem, result, name, folder);
    result.skip(name, QStringLiteral("not a crossword file"));
    return std::nullopt;
}

// Leaves out counts of zero: one added, two duplicates and one skipped give "Added 1 puzzle · 2
// already in your library · 1 skipped."
QString importSummary(const ImportResult &result) {
    QStringList parts;
    if (result.added > 0)
        parts.append(QStringLiteral("Added %1 %2")
                         .arg(result.added)
                         .arg(result.added == 1 ? QStringLiteral("puzzle") : QStringLiteral("puzzles")));
    if (result.duplicates > 0)
        parts.append(QStringLiteral("%1 already in your library").arg(result.duplicates));
    if (!result.skipped.isEmpty())
        parts.append(QStringLiteral("%1 skipped").arg(result.skipped.size()));
    if (parts.isEmpty())
        return QStringLiteral("Nothing was added.");
    return parts.join(QStringLiteral(" \u00b7 ")) + QLatin1Char('.');
}

QStringList skippedLines(const ImportResult &result) {
    constexpr int kShownLines = 200;
    constexpr int kLineLimit = 240;
    QStringList lines;
    // mid() stops at the end of a shorter list. With 250 skipped files the answer has 201 lines,
    // the last one saying "…and 50 more".
    const QStringList shown = result.skipped.mid(0, kShownLines);
    for (const QString &line : shown)
        lines.append(cleanText(line, kLineLimit));
    if (result.skipped.size() > kShownLines)
        lines.append(QStringLiteral("\u2026and %1 more").arg(result.skipped.size() - kShownLines));
    return lines;
}

} // namespace wordlark
