/*
 * Turns the files below the library folder into a sorted list of entries, one for each stem. On a
 * worker, _scan() lists the files, groups them by stem, reads and describes the entries in
 * parallel, drops those left without a file and sorts the rest. A file that cannot be read costs
 * only its own entry, while a folder that cannot be listed ends the scan; that failure crosses
 * back as text in ScanOutcome and is thrown again by scanLibrary(). Deleting an entry goes through
 * LibraryStore, which checks the relative names.
 */
#include "library/library_scan.h"

#include "base/errors.h"
#include "library/library_store.h"
#include "puzzle/puz_file.h"
#include "puzzle/read_crossword_file.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrent>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <vector>

namespace wordlark {

namespace {

namespace fs = std::filesystem;

// Native paths are wide strings on Windows and bytes elsewhere. This and toNative() have to use
// matching conversions, or a name with non-ASCII letters would not survive the way there and back.
QString fromNative(const fs::path &path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(path.native().c_str());
#endif
}

fs::path toNative(const QString &path) {
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

// Every regular file below the folder, symbolic links neither kept nor followed.
QStringList listFiles(const QString &libraryPath) {
    // Always throws, so the code after a call to it needs no return.
    const auto fail = [&](const std::error_code &error) {
        throw UserError(
            QStringLiteral("Could not read the folder %1: %2")
                .arg(QDir::toNativeSeparators(libraryPath), QString::fromStdString(error.message())));
    };
    QStringList files;
    std::error_code error;
    // The forms that take an error code are used for opening and for advancing, so that both
    // failures end in the same UserError.
    fs::recursive_directory_iterator it(toNative(libraryPath), fs::directory_options::none, error);
    if (error)
        fail(error);
    for (const fs::recursive_directory_iterator end; it != end;) {
        // The entry's type comes from the directory listing itself, so this
        // costs no extra system call per file.
        std::error_code typeError;
        // The link test has to come first, because is_regular_file() looks at a link's target. A
        // type that cannot be found out leaves out that one file, whereas a failed step below ends
        // the scan.
        if (!it->is_symlink(typeError) && !typeError && it->is_regular_file(typeError) && !typeError)
            files.append(QDir::toNativeSeparators(fromNative(it->path())));
        it.increment(error);
        if (error)
            fail(error);
    }
    return files;
}

// Gives -1 for a bare name, so that mid(slash + 1) still returns all of it.
qsizetype lastSeparator(const QString &path) {
    return qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QDir::separator()));
}

// Gathers the files of each stem into one entry, in the order stems are met.
QList<Entry> _group(const QStringList &paths) {
    QList<Entry> entries;
    // Holds positions, not pointers, since appending to the list can move its entries. Stems are
    // compared with their case and without their folder, so "Sunday.puz" and "Sunday.pdf" from two
    // folders form one entry.
    QHash<QString, qsizetype> byStem;
    for (const QString &path : paths) {
        const qsizetype slash = lastSeparator(path);
        const QString name = path.mid(slash + 1);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Passes over names without a dot and those whose only dot comes first, such as ".puz",
        // which have no stem. "a.b.puz" has the stem "a.b".
        if (dot < 1)
            continue;
        const QString extension = name.mid(dot + 1).toLower();
        const bool puz = extension == QLatin1String("puz");
        // Documents converted when read; any .puz of the stem wins over them.
        const bool ipuz = extension == QLatin1String("ipuz") || extension == QLatin1String("jpz");
        const bool pdf = extension == QLatin1String("pdf");
        if (!puz && !ipuz && !pdf)
            continue;
        const QString stem = name.left(dot);
        auto found = byStem.constFind(stem);
        if (found == byStem.constEnd()) {
            found = byStem.insert(stem, entries.size());
            entries.append(Entry{.stem = stem});
        }
        Entry &entry = entries[*found];
        // A .puz always takes the place, so the last one listed wins, while a converted document
        // only fills an empty one. "x.ipuz" and "x.puz" therefore end with the .puz in either
        // order.
        if (puz) {
            entry.puzPath = path;
        } else if (ipuz) {
            if (!entry.puzPath)
                entry.puzPath = path;
        } else {
            // Looks at how the folder part of the path ends, ignoring case. The first PDF found of
            // each of the two kinds is kept.
            const bool official =
                path.left(qMax<qsizetype>(slash, 0)).toLower().endsWith(QLatin1String("official-pdf"));
            std::optional<QString> &target = official ? entry.officialPdfPath : entry.pdfPath;
            if (!target)
                target = path;
        }
    }
    return entries;
}

// QDate accepts only days that exist: 2023, 2, 29 gives no date.
std::optional<QDate> validDate(int year, int month, int day) {
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

const QHash<QString, int> &_months() {
    static const QHash<QString, int> months{
        {QStringLiteral("january"), 1},  {QStringLiteral("february"), 2},  {QStringLiteral("march"), 3},
        {QStringLiteral("april"), 4},    {QStringLiteral("may"), 5},       {QStringLiteral("june"), 6},
        {QStringLiteral("july"), 7},     {QStringLiteral("august"), 8},    {QStringLiteral("september"), 9},
        {QStringLiteral("october"), 10}, {QStringLiteral("november"), 11}, {QStringLiteral("december"), 12}};
    return months;
}

std::optional<QDate> _copyrightDate(const QString &copyright) {
    static const QRegularExpression pattern(QStringLiteral("([A-Za-z]+)\\.? (\\d{1,2}), (\\d{4})"));
    const QRegularExpressionMatch match = pattern.match(copyright);
    if (!match.hasMatch())
        return std::nullopt;
    // value() answers 0 for a word that is no month, as in "Issue 9, 2024".
    const int month = _months().value(match.captured(1).toLower());
    if (month == 0)
        return std::nullopt;
    return validDate(match.captured(3).toInt(), month, match.captured(2).toInt());
}

// Fills in what the playable file says, the date and the title.
void _describe(Entry &entry, const std::optional<QByteArray> &bytes) {
    if (entry.puzPath) {
        try {
            // A file that could not be read is sent to the same handler as one that cannot be
            // parsed.
            if (!bytes)
                throw FormatError(QStringLiteral("unreadable"));
            const PuzSummary puz = PuzSummary::read(*bytes);
            entry.title = puz.title;
            entry.author = puz.author;
            entry.notes = puz.notes;
            entry.copyright = puz.copyright;
            entry.size = QString::number(puz.width) + QChar(0x00D7) + QString::number(puz.height);
            entry.key = puz.key;
        } catch (const std::exception &) {
            // The entry stops being playable but lives on if it has a PDF; otherwise _scan()
            // removes it.
            entry.puzPath.reset();
            entry.puzBytes.reset();
        }
    }

    static const QRegularExpression datePrefix(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    const QRegularExpressionMatch prefix = datePrefix.match(entry.stem);
    entry.date = prefix.hasMatch() ? validDate(prefix.captured(1).toInt(), prefix.captured(2).toInt(),
                                               prefix.captured(3).toInt())
                                   : _copyrightDate(entry.copyright);

    if (entry.title.isEmpty()) {
        static const QRegularExpression titlePrefix(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}\\s*-\\s*"));
        // Works on a copy, because the stem itself identifies the entry in the settings.
        // "2024-03-09 - Sunday" becomes "Sunday", while a bare "2024-03-09" has no dash after it
        // and stays whole.
        entry.title = QString(entry.stem).remove(titlePrefix);
    }
}

// std::sort needs a strict ordering, so equal entries must compare false both ways. Stems are
// unique after grouping, which means two dated entries never tie.
bool listedBefore(const Entry &a, const Entry &b) {
    if (a.date && b.date)
        return *a.date != *b.date ? *a.date > *b.date : a.stem < b.stem;
    if (a.date || b.date)
        return bool(a.date);
    return a.title < b.title;
}

// Sorts positions rather than entries: moving whole entries around is what
// sorting a large library would spend its time on.
QList<Entry> _sorted(QList<Entry> entries) {
    std::vector<qsizetype> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](qsizetype a, qsizetype b) { return listedBefore(entries.at(a), entries.at(b)); });
    QList<Entry> sorted;
    sorted.reserve(entries.size());
    // Entries are moved out only once sorting is over, as the comparison reads them. Each position
    // occurs once, so none is moved twice.
    for (const qsizetype index : order)
        sorted.append(std::move(entries[index]));
    return sorted;
}

// A read error is kept as missing bytes, so one bad file does not stop the parallel run;
// _describe() then decides what remains of the entry.
void readAndDescribe(Entry &entry) {
    std::optional<QByteArray> bytes;
    if (entry.puzPath) {
        try {
            bytes = readCrosswordFile(*entry.puzPath);
        } catch (const std::exception &) {
        }
    }
    _describe(entry, bytes);
}

QList<Entry> _scan(const QString &libraryPath) {
    // Has to come before listFiles(), which would throw for a missing folder.
    if (!QFileInfo(libraryPath).isDir())
        return {};
    QList<Entry> entries = _group(listFiles(libraryPath));
    // Each entry is read and parsed on its own, so the work is spread over
    // the cores; the list keeps its order.
    QtConcurrent::blockingMap(entries, readAndDescribe);
    // Only possible after the parallel step, since that is where an unreadable puzzle loses its
    // path.
    entries.removeIf(
        [](const Entry &entry) { return !entry.puzPath && !entry.pdfPath && !entry.officialPdfPath; });
    return _sorted(std::move(entries));
}

// Carries either the entries or an error text from the worker to the waiting coroutine.
struct ScanOutcome {
    QList<Entry> entries;
    QString failure;
};

} // namespace

QCoro::Task<QList<Entry>> scanLibrary(QString libraryPath) {
    // The worker shares nothing with the caller and hands back the whole list.
    // (Named, not a temporary inside co_await: GCC 12 destroys those twice.)
    QFuture<ScanOutcome> work = QtConcurrent::run([libraryPath] {
        try {
            return ScanOutcome{.entries = _scan(libraryPath)};
        } catch (const Error &error) {
            return ScanOutcome{.failure = error.message()};
        } catch (const std::exception &error) {
            return ScanOutcome{.failure = QString::fromLocal8Bit(error.what())};
        }
    });
    ScanOutcome outcome = co_await work;
    // Whatever type was caught on the worker, the caller sees a UserError with its text.
    if (!outcome.failure.isEmpty())
        throw UserError(outcome.failure);
    co_return std::move(outcome.entries);
}

void deleteEntryFiles(const Entry &entry, const QString &libraryPath) {
    QStringList paths;
    // The same path in two fields is deleted once.
    for (const std::optional<QString> &path : {entry.puzPath, entry.pdfPath, entry.officialPdfPath})
        if (path && !paths.contains(*path))
            paths.append(*path);
    const QString separator = QDir::separator();
    // The closing separator keeps a sibling folder out: with the library "/home/Puz", the path
    // "/home/Puzzles/x.puz" does not match. Paths without the prefix are passed over.
    const QString prefix = libraryPath.endsWith(separator) ? libraryPath : libraryPath + separator;
    const LibraryStore store(libraryPath);
    for (const QString &path : std::as_const(paths))
        if (path.startsWith(prefix))
            store.remove(path.mid(prefix.size()).replace(separator, QStringLiteral("/")));
}

} // namespace wordlark
