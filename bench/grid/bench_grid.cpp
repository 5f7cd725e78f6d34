// Painting a 60 × 60 grid, every white square filled, into a 1600 × 1000
// raster image as the grid view does: a full repaint must stay well under a
// 60 Hz frame, and the repaint after one letter changes (only that square's
// area) must cost far less. Clearing the image is the baseline.
#include "app/palette.h"
#include "game/game.h"
#include "game/grid_geometry.h"
#include "game/grid_painter.h"
#include "ratio_reporter.h"
#include "testsupport/sample_crossword.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kSide = 60;
const QSize kViewport(1600, 1000);

struct Scene {
    std::unique_ptr<wordlark::Game> game;
    QTransform transform;
    QImage image{kViewport, QImage::Format_ARGB32_Premultiplied};

    Scene() {
        game = std::make_unique<wordlark::Game>(
            wordlark::PuzFile::parse(wordlark::test::sampleCrossword(kSide, kSide).build()));
        QStringList fill = game->fill();
        for (int i = 0; i < fill.size(); ++i)
            if (!game->isBlack(i))
                fill[i] = game->puz().solution().mid(i, 1);
        game->setFill(fill);
        transform = wordlark::GridGeometry(kSide, kSide).fitTransform(QSizeF(kViewport));
    }

    // Paints what the view paints for an exposed device rectangle.
    void paint(wordlark::GridPainter &painter, const QRect &exposed) {
        QPainter p(&image);
        p.setClipRect(exposed);
        p.fillRect(exposed, wordlark::Palette::light().background);
        p.setTransform(transform);
        painter.paint(p, transform.inverted().mapRect(QRectF(exposed)));
    }
};

Scene &scene() {
    static Scene s;
    return s;
}

void clearImage(benchmark::State &state) {
    Scene &s = scene();
    for (auto _ : state) {
        QPainter p(&s.image);
        p.fillRect(s.image.rect(), Qt::white);
    }
}

void fullRepaint(benchmark::State &state) {
    Scene &s = scene();
    wordlark::GridPainter painter(*s.game, wordlark::Palette::light());
    s.paint(painter, s.image.rect()); // the first paint fills the text cache
    for (auto _ : state)
        s.paint(painter, s.image.rect());
}

void singleLetterRepaint(benchmark::State &state) {
    Scene &s = scene();
    wordlark::GridPainter painter(*s.game, wordlark::Palette::light());
    s.paint(painter, s.image.rect());
    const int index = 30 * kSide + 30;
    const QRect square = s.transform.mapRect(QRectF((index % kSide) * 48.0, (index / kSide) * 48.0, 48, 48))
                             .toAlignedRect()
                             .adjusted(-2, -2, 2, 2);
    for (auto _ : state)
        s.paint(painter, square);
}

} // namespace

BENCHMARK(clearImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(fullRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(singleLetterRepaint)->Unit(benchmark::kMicrosecond);

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    wordlark::bench::RatioReporter reporter(
        {{"fullRepaint", "clearImage"}, {"singleLetterRepaint", "fullRepaint"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
