// Parsing a puzzle against merely copying its bytes: the copy is the baseline,
// so the ratio says how much work the reader adds per byte.
#include "puzzle/puz_file.h"
#include "testsupport/puz_builder.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

QByteArray puzzleOfSide(int side) {
    wordlark::test::PuzBuilder b;
    b.width = b.height = side;
    b.solution.clear();
    for (int i = 0; i < side * side; ++i)
        b.solution += (i % 7 == 3) ? '.' : char('A' + i % 26);
    b.title = "Benchmark";
    b.author = "Bench";
    b.withGeneratedClues();
    b.addSection("GEXT", QByteArray(side * side, '\x80'));
    return b.build();
}

void parse(benchmark::State &state) {
    const QByteArray bytes = puzzleOfSide(int(state.range(0)));
    for (auto _ : state) {
        const wordlark::PuzFile puz = wordlark::PuzFile::parse(bytes);
        benchmark::DoNotOptimize(puz.answers().size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void copyBytes(benchmark::State &state) {
    const QByteArray bytes = puzzleOfSide(int(state.range(0)));
    for (auto _ : state) {
        QByteArray copy(bytes.size(), Qt::Uninitialized);
        std::memcpy(copy.data(), bytes.constData(), size_t(bytes.size()));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(parse)->Arg(15)->Arg(60);
BENCHMARK(copyBytes)->Arg(15)->Arg(60);
BENCHMARK_MAIN();
