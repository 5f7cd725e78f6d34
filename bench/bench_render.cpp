// The printout of a 15 × 15 and a 21 × 21 puzzle. Laying the pages out (the
// fitting loop included) is the baseline; the ratio to the full render says
// how much writing the PDF adds.
#include "puzzle/puz_file.h"
#include "render/print_layout.h"
#include "render/puz_renderer.h"
#include "testsupport/sample_crossword.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

wordlark::PuzFile samplePuzzle(int side) {
    return wordlark::PuzFile::parse(wordlark::test::sampleCrossword(side, side).build());
}

void layout(benchmark::State &state) {
    const wordlark::PuzFile puzzle = samplePuzzle(int(state.range(0)));
    const wordlark::PrintFonts fonts = wordlark::PrintFonts::load();
    for (auto _ : state) {
        const auto pages =
            wordlark::PrintLayout(puzzle, fonts, QStringLiteral("Tuesday, March 5, 2024")).run();
        benchmark::DoNotOptimize(pages.size());
    }
}

void render(benchmark::State &state) {
    const wordlark::PuzFile puzzle = samplePuzzle(int(state.range(0)));
    for (auto _ : state) {
        const QByteArray pdf =
            wordlark::PuzRenderer::render(puzzle, QStringLiteral("Tuesday, March 5, 2024"));
        benchmark::DoNotOptimize(pdf.size());
    }
}

} // namespace

BENCHMARK(layout)->Arg(15)->Arg(21)->Unit(benchmark::kMillisecond);
BENCHMARK(render)->Arg(15)->Arg(21)->Unit(benchmark::kMillisecond);

int main(int argc, char *argv[]) {
    // Fonts need the GUI side of Qt; there is no screen to show on.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
