// Scanning a library of 10,000 puzzles against only listing and reading the
// same files, and importing a 2,000-entry archive against only writing its
// puzzles. Both sides of each pair are timed by the wall clock, since the
// scan works on other threads.

#include "base/run_task.h"
#include "library/library_scan.h"
#include "library/library_store.h"
#include "library/puzzle_import.h"
#include "ratio_reporter.h"
#include "testsupport/sample_crossword.h"
#include "testsupport/zip_builder.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

using namespace wordlark;

namespace {

constexpr int kLibraryPuzzles = 10000;
constexpr int kArchiveEntries = 2000;

// Puzzles spread over folders like a library that sources have filled.
struct GeneratedLibrary {
    QTemporaryDir folder;
    GeneratedLibrary() {
        const LibraryStore store(folder.path());
        for (int i = 0; i < kLibraryPuzzles; ++i) {
            const QString relative = QStringLiteral("Sources/Source %1/2024-%2-%3 - Puzzle %4.puz")
                                         .arg(i % 40)
                                         .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                         .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                         .arg(i);
            store.write(relative, test::sampleCrossword(15, 15, unsigned(i)).build());
        }
    }
};

const GeneratedLibrary &generatedLibrary() {
    static const GeneratedLibrary library;
    return library;
}

const QByteArray &generatedArchive() {
    static const QByteArray archive = [] {
        test::ZipBuilder zip;
        for (int i = 0; i < kArchiveEntries; ++i)
            zip.add("puzzles/p" + QByteArray::number(i) + ".puz",
                    test::sampleCrossword(15, 15, unsigned(100000 + i)).build());
        return zip.build();
    }();
    return archive;
}

void BM_ReadLibraryBaseline(benchmark::State &state) {
    const QString path = generatedLibrary().folder.path();
    for (auto _ : state) {
        qint64 total = 0;
        QDirIterator files(path, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                total += file.readAll().size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["files"] = kLibraryPuzzles;
}

void BM_ScanLibrary(benchmark::State &state) {
    const QString path = generatedLibrary().folder.path();
    for (auto _ : state) {
        const QList<Entry> entries = runTask(scanLibrary(path));
        if (entries.size() != kLibraryPuzzles)
            state.SkipWithError("the scan missed puzzles");
        benchmark::DoNotOptimize(entries.size());
    }
    state.counters["files"] = kLibraryPuzzles;
}

void BM_WriteArchiveBaseline(benchmark::State &state) {
    const QByteArray &archive = generatedArchive();
    QList<QByteArray> puzzles;
    for (int i = 0; i < kArchiveEntries; ++i)
        puzzles.append(test::sampleCrossword(15, 15, unsigned(100000 + i)).build());
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<QTemporaryDir>();
        const LibraryStore store(folder->path());
        state.ResumeTiming();
        for (int i = 0; i < kArchiveEntries; ++i)
            store.write(QStringLiteral("Added/p%1.puz").arg(i), puzzles.at(i));
        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
    }
    state.counters["archive_bytes"] = double(archive.size());
}

void BM_ImportArchive(benchmark::State &state) {
    const QByteArray &archive = generatedArchive();
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        const ImportSource source{.name = QStringLiteral("puzzles.zip"),
                                  .length = [&] { return qint64(archive.size()); },
                                  .read = [&] { return archive; }};
        const ImportResult result = runTask(importSources(folder->path(), {source}, {}, std::nullopt));
        if (result.added != kArchiveEntries)
            state.SkipWithError("the import missed puzzles");
        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
    }
    state.counters["archive_bytes"] = double(archive.size());
}

} // namespace

BENCHMARK(BM_ReadLibraryBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteArchiveBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    return bench::runWithRatios(argc, argv,
                                {{"BM_ScanLibrary/real_time", "BM_ReadLibraryBaseline/real_time"},
                                 {"BM_ImportArchive/real_time", "BM_WriteArchiveBaseline/real_time"}});
}
