// Typing through a 60 × 60 grid and saving and loading its progress, each
// against the least work the same job needs.

#include "base/atomic_write.h"
#include "base/json.h"
#include "game/game.h"
#include "game/progress.h"
#include "ratio_reporter.h"
#include "testsupport/puz_builder.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace wordlark;

namespace {

constexpr int kSide = 60;

// Letters everywhere except a block at every fifth row and column crossing.
const PuzFile &bigPuzzle() {
    static const PuzFile puz = [] {
        test::PuzBuilder builder;
        builder.width = kSide;
        builder.height = kSide;
        builder.solution.clear();
        for (int i = 0; i < kSide * kSide; ++i) {
            const bool block = (i / kSide) % 5 == 4 && (i % kSide) % 5 == 4;
            builder.solution.append(block ? '.' : char('A' + i % 26));
        }
        builder.withGeneratedClues();
        return PuzFile::parse(builder.build());
    }();
    return puz;
}

QString letterFor(int index) {
    return QString(QLatin1Char(char('A' + index % 26)));
}

void typeEverything(Game &game) {
    for (const Word &word : game.acrossWords()) {
        game.selectWord(word);
        for (const int cell : word.cells)
            game.type(letterFor(cell));
    }
}

int typedSquares() {
    int count = 0;
    const Game game(bigPuzzle());
    for (const Word &word : game.acrossWords())
        count += int(word.cells.size());
    return count;
}

benchmark::Counter perOperation(int operations) {
    return benchmark::Counter(operations,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TypeThroughGrid(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<Game>(bigPuzzle());
        state.ResumeTiming();
        typeEverything(*game);
        benchmark::DoNotOptimize(game->solved());
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    state.counters["per_type"] = perOperation(typedSquares());
}

// Storing each letter and comparing it with the answer, nothing else.
void BM_TypeBaseline(benchmark::State &state) {
    const Game shape(bigPuzzle());
    const QStringList &answers = bigPuzzle().answers();
    for (auto _ : state) {
        QStringList fill(shape.squareCount());
        int correct = 0;
        for (const Word &word : shape.acrossWords()) {
            for (const int cell : word.cells) {
                fill[cell] = letterFor(cell);
                correct += fill.at(cell) == answers.at(cell);
            }
        }
        benchmark::DoNotOptimize(correct);
    }
    state.counters["per_type"] = perOperation(typedSquares());
}

struct SavedGame {
    QTemporaryDir folder;
    std::unique_ptr<Game> game = std::make_unique<Game>(bigPuzzle());
    SavedGame() {
        typeEverything(*game);
        Progress::save(*game, QStringLiteral("Sources/Daily/big"), folder.path());
    }
    QByteArray bytes() const {
        QFile file(Progress::filePath(game->puz().key(), folder.path()));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

void BM_SaveProgress(benchmark::State &state) {
    SavedGame saved;
    for (auto _ : state)
        Progress::save(*saved.game, QStringLiteral("Sources/Daily/big"), saved.folder.path());
    state.counters["bytes"] = double(saved.bytes().size());
}

// Writing the same bytes through the same replace-by-rename.
void BM_WriteBaseline(benchmark::State &state) {
    SavedGame saved;
    const QByteArray bytes = saved.bytes();
    const QString path = saved.folder.filePath(QStringLiteral("baseline.json"));
    for (auto _ : state)
        atomicWrite(path, bytes);
}

void BM_LoadProgress(benchmark::State &state) {
    SavedGame saved;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<Game>(bigPuzzle());
        state.ResumeTiming();
        benchmark::DoNotOptimize(Progress::load(*game, saved.folder.path()));
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}

// Parsing the same text, nothing else.
void BM_ParseBaseline(benchmark::State &state) {
    SavedGame saved;
    const QByteArray bytes = saved.bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::parse(bytes.begin(), bytes.end()).size());
}

} // namespace

BENCHMARK(BM_TypeBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeThroughGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveProgress)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadProgress)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    return bench::runWithRatios(argc, argv,
                                {{"BM_TypeThroughGrid", "BM_TypeBaseline"},
                                 {"BM_SaveProgress", "BM_WriteBaseline"},
                                 {"BM_LoadProgress", "BM_ParseBaseline"}});
}
