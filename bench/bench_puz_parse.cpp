// Parsing a puzzle against merely copying its bytes: the copy is the baseline,
// so the ratio says how much work the reader adds per byte. Beside it, opening
// a locked puzzle (every unlocking code tried) and converting a .jpz document.
#include "puzzle/jpz_to_puz.h"
#include "puzzle/puz_file.h"
#include "testsupport/puz_builder.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

wordlark::test::PuzBuilder builderOfSide(int side) {
    wordlark::test::PuzBuilder b;
    b.width = b.height = side;
    b.solution.clear();
    for (int i = 0; i < side * side; ++i)
        b.solution += (i % 7 == 3) ? '.' : char('A' + i % 26);
    b.title = "Benchmark";
    b.author = "Bench";
    b.withGeneratedClues();
    b.addSection("GEXT", QByteArray(side * side, '\x80'));
    return b;
}

QByteArray puzzleOfSide(int side) {
    return builderOfSide(side).build();
}

// The same grid in Crossword Compiler's XML, every word clued by reference.
QByteArray jpzOfSide(int side) {
    const wordlark::test::PuzBuilder b = builderOfSide(side);
    QByteArray cells;
    QByteArray words;
    QByteArray across;
    QByteArray down;
    int number = 0;
    auto block = [&](int i) { return b.solution.at(i) == '.'; };
    for (int i = 0; i < side * side; ++i) {
        const QByteArray x = QByteArray::number(i % side + 1);
        const QByteArray y = QByteArray::number(i / side + 1);
        if (block(i)) {
            cells += "<cell x=\"" + x + "\" y=\"" + y + "\" type=\"block\"/>";
            continue;
        }
        const int column = i % side;
        const int row = i / side;
        const bool startsAcross = (column == 0 || block(i - 1)) && column + 1 < side && !block(i + 1);
        const bool startsDown = (row == 0 || block(i - side)) && row + 1 < side && !block(i + side);
        QByteArray label;
        if (startsAcross || startsDown)
            label = " number=\"" + QByteArray::number(++number) + "\"";
        cells +=
            "<cell x=\"" + x + "\" y=\"" + y + "\" solution=\"" + b.solution.mid(i, 1) + "\"" + label + "/>";
        const QByteArray id = QByteArray::number(number);
        if (startsAcross) {
            words +=
                "<word id=\"a" + id + "\" x=\"" + x + "-" + QByteArray::number(side) + "\" y=\"" + y + "\"/>";
            across += "<clue word=\"a" + id + "\" number=\"" + id + "\">Across <i>clue</i> " + id + "</clue>";
        }
        if (startsDown) {
            words +=
                "<word id=\"d" + id + "\" x=\"" + x + "\" y=\"" + y + "-" + QByteArray::number(side) + "\"/>";
            down += "<clue word=\"d" + id + "\" number=\"" + id + "\">Down clue " + id + "</clue>";
        }
    }
    return "<?xml version=\"1.0\"?><crossword-compiler-applet><rectangular-puzzle><metadata><title>Benchmark"
           "</title><creator>Bench</creator></metadata><crossword><grid width=\"" +
           QByteArray::number(side) + "\" height=\"" + QByteArray::number(side) + "\">" + cells + "</grid>" +
           words + "<clues><title>Across</title>" + across + "</clues><clues><title>Down</title>" + down +
           "</clues></crossword></rectangular-puzzle></crossword-compiler-applet>";
}

void parse(benchmark::State &state) {
    const QByteArray bytes = puzzleOfSide(int(state.range(0)));
    for (auto _ : state) {
        const wordlark::PuzFile puz = wordlark::PuzFile::parse(bytes);
        benchmark::DoNotOptimize(puz.answers().size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void parseLocked(benchmark::State &state) {
    wordlark::test::PuzBuilder b = builderOfSide(int(state.range(0)));
    b.lockCode = 8765;
    const QByteArray bytes = b.build();
    for (auto _ : state) {
        const wordlark::PuzFile puz = wordlark::PuzFile::parse(bytes);
        benchmark::DoNotOptimize(puz.answers().size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void convertJpz(benchmark::State &state) {
    const QByteArray bytes = jpzOfSide(int(state.range(0)));
    for (auto _ : state) {
        const QByteArray puz = wordlark::jpzToPuz(bytes);
        benchmark::DoNotOptimize(puz.size());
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
BENCHMARK(parseLocked)->Arg(15)->Arg(21);
BENCHMARK(convertJpz)->Arg(15)->Arg(60);
BENCHMARK(copyBytes)->Arg(15)->Arg(60);
BENCHMARK_MAIN();
