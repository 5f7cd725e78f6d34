/*
 * Checks how the puzzle grid is scaled, panned, hit-tested and painted. The geometry tests are
 * plain arithmetic on GridGeometry, the painter tests render into an image and read pixels back,
 * and the view tests drive a visible PuzzleGridView with clicks, resizes and cursor moves. For
 * every slot, init builds a fresh Game from one 5 × 5 puzzle; showView then attaches a view to it,
 * and cleanup drops the view before the game. Squares are numbered row × 5 + column and measure 48
 * scene units, which most of the expected values build on.
 */
#include "testsupport/test_registry.h"

#include "app/palette.h"
#include "app/theme_choice.h"
#include "game/game.h"
#include "game/grid_geometry.h"
#include "game/grid_painter.h"
#include "game/ui/grid_preview.h"
#include "game/ui/puzzle_grid_view.h"
#include "testsupport/fake_clock.h"
#include "testsupport/puz_builder.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace wordlark;

namespace {

// 5 × 5 with two blocks:
//   A B C D E
//   F # G H I
//   J K L M N
//   O P Q # R
//   S T U V W
PuzFile smallPuzzle() {
    test::PuzBuilder builder;
    builder.width = 5;
    builder.height = 5;
    // Row by row, with a dot for a block. The dots fall on index 6, column 1 of row 1, and index
    // 18, column 3 of row 3. The W appended next completes the 25 squares.
    builder.solution = "ABCDEF.GHIJKLMNOPQ.RSTUV";
    builder.solution += "W";
    builder.withGeneratedClues();
    // Built as file bytes and parsed again, so the game receives its puzzle through the real
    // parser.
    return PuzFile::parse(builder.build());
}

// Records the area of every repaint.
class PaintSpy : public QObject {
public:
    // The spy has no parent and lives on the test's stack. Qt removes an event filter when the
    // filter object is destroyed, so the widget may outlive it.
    explicit PaintSpy(QWidget *widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    // Returning false lets the paint go ahead. Regions add up until the test clears them.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

} // namespace

class GridViewTest : public QObject {
    Q_OBJECT

private:
    // The order matters on destruction: members go in reverse, so the view goes before the game
    // and the game before its clock.
    test::FakeClock m_clock;
    std::unique_ptr<Game> m_game;
    std::unique_ptr<PuzzleGridView> m_view;
    int m_refocused = 0;

    // Needs m_game from init. A transform that is no longer the identity shows that the first
    // layout has fitted the grid; before that, at() would map to the wrong pixels.
    void showView(QSize size) {
        m_view = std::make_unique<PuzzleGridView>();
        m_view->setGame(m_game.get());
        m_view->setRefocus([this] { ++m_refocused; });
        m_view->resize(size);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QTRY_VERIFY(!m_view->sceneTransform().isIdentity());
    }
    // The centre of square (column, row) on screen.
    QPoint at(int column, int row) {
        // In a 600 × 600 view the fit scale is 2.35 and the offset 18, so square (2, 2) has its
        // centre at 120 × 2.35 + 18 = 300.
        return m_view->sceneTransform().map(QPointF((column + 0.5) * 48, (row + 0.5) * 48)).toPoint();
    }
    // Returns at once if nothing has started yet. Where an animation begins only on a later event,
    // tests first wait for isAnimating to become true.
    void waitForAnimation() { QTRY_VERIFY(!m_view->isAnimating()); }

private slots:
    void init() {
        // The theme choice is reached through a global accessor, so it is set before each test;
        // ink and colour checks below assume light colours.
        themeChoice().setMode(ThemeMode::Light);
        m_game = std::make_unique<Game>(smallPuzzle(), m_clock);
        m_refocused = 0;
    }
    void cleanup() {
        // The view was given a plain pointer to the game, so it has to go first.
        m_view.reset();
        m_game.reset();
    }

    void fitScale_data() {
        // The fit takes 94% of the smaller of the two ratios and centres the scene. For the wide
        // row, the ratios are 4 and 2, so the scale is 1.88 and the offset (508.8, 14.4).
        QTest::addColumn<QSizeF>("viewport");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QPointF>("translation");
        // A 10 × 5 grid is a 480 × 240 scene.
        QTest::newRow("wide viewport")
            << QSizeF(1920, 480) << 0.94 * 2.0 << QPointF((1920 - 480 * 1.88) / 2, (480 - 240 * 1.88) / 2);
        QTest::newRow("tall viewport")
            << QSizeF(480, 2000) << 0.94 << QPointF((480 - 480 * 0.94) / 2, (2000 - 240 * 0.94) / 2);
        // With no width to fit, the scale is 0.25 and centring still applies: (0 − 120) / 2 = −60
        // and (300 − 60) / 2 = 120.
        QTest::newRow("empty viewport") << QSizeF(0, 300) << 0.25 << QPointF(-60, 120);
    }
    void fitScale() {
        QFETCH(QSizeF, viewport);
        QFETCH(qreal, scale);
        QFETCH(QPointF, translation);
        const GridGeometry geometry(10, 5);
        QCOMPARE(geometry.fitScale(viewport), scale);
        const QTransform fit = geometry.fitTransform(viewport);
        QCOMPARE(fit.m11(), scale);
        QCOMPARE(QPointF(fit.dx(), fit.dy()), translation);
        QVERIFY(geometry.isFitted(fit, viewport));
        // These transforms have no translation, so only the scale decides whether a view counts as
        // fitted. 1% off still does and 2% off does not; the empty viewport is left out of the
        // second check.
        QVERIFY(geometry.isFitted(QTransform::fromScale(scale * 1.01, scale * 1.01), viewport));
        QVERIFY(GridGeometry::isEmpty(viewport) ||
                !geometry.isFitted(QTransform::fromScale(scale * 1.02, scale * 1.02), viewport));
    }

    void zoomClampsAndSnapsToFit() {
        const GridGeometry geometry(10, 5);
        const QSizeF viewport(960, 480);
        // Both ratios are 2 here, so the fit scale is 1.88. An empty result from zoomed means "go
        // back to the fit" and is not a failure.
        const QTransform fit = geometry.fitTransform(viewport);
        // Zooming out from the fit snaps back to it.
        QVERIFY(!geometry.zoomed(fit, 1 / 1.35, viewport));
        // Zooming in keeps the viewport's centre in place.
        const QTransform in = *geometry.zoomed(fit, 1.35, viewport);
        QCOMPARE(in.m11(), fit.m11() * 1.35);
        const QPointF centre(480, 240);
        // Takes the scene point that lay under the centre before the zoom and checks that the new
        // transform puts it there again.
        QVERIFY((in.map(fit.inverted().map(centre)) - centre).manhattanLength() < 1e-9);
        // Never beyond 6.
        QTransform far = fit;
        // Four steps are enough to pass the cap, since 1.88 × 1.35⁴ is about 6.24. The remaining
        // steps check that zooming at the cap still returns a transform, as the loop dereferences
        // it unchecked.
        for (int i = 0; i < 20; ++i)
            far = *geometry.zoomed(far, 1.35, viewport);
        QCOMPARE(far.m11(), GridGeometry::kMaxScale);
        // Zooming out from close by stops at the fit scale.
        QVERIFY(!geometry.zoomed(in, 0.1, viewport));
    }

    void panningStaysWithinTheMargin() {
        const GridGeometry geometry(10, 5);
        const QSizeF viewport(400, 300);
        const QTransform zoomed(2, 0, 0, 2, 0, 0);
        // The margin is in scene units, so it is multiplied by the scale of 2 in the limits below.
        const qreal margin = 0.6 * 400;
        const QTransform farRight = geometry.clampedPan(QTransform(2, 0, 0, 2, 5000, -5000), viewport);
        // Dragged too far right, the grid stops at 240 × 2 = 480. Dragged too far up, it stops at
        // 300 − (240 + 240) × 2 = −660.
        QCOMPARE(farRight.dx(), margin * 2);
        QCOMPARE(farRight.dy(), 300 - (240 + margin) * 2);
        // A position within the limits must come back unchanged.
        QCOMPARE(geometry.clampedPan(zoomed, viewport), zoomed);
    }

    void revealingTheCursor_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<QPointF>("translation");
        // Scale 1, viewport 300 × 300, translation (0, 0): squares are 48 wide, the margin 28.8.
        QTest::newRow("well inside") << 2 << 2 << false << QPointF();
        // Square 0 starts at x = 0, inside the 28.8 margin, so its centre moves to the middle: 150
        // − 24 = 126. Row 2 spans 96 to 144, well inside, so y stays as it is.
        QTest::newRow("near the left edge") << 0 << 2 << true << QPointF(150 - 24, 0);
        // Column 5 spans 240 to 288 and crosses 300 − 28.8 = 271.2, which gives 150 − 240 − 24 =
        // −114.
        QTest::newRow("near the right edge") << 5 << 2 << true << QPointF(150 - 5 * 48 - 24, 0);
        QTest::newRow("near the bottom") << 2 << 5 << true << QPointF(0, 150 - 5 * 48 - 24);
        QTest::newRow("both axes") << 0 << 0 << true << QPointF(126, 126);
    }
    void revealingTheCursor() {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(bool, moves);
        QFETCH(QPointF, translation);
        const GridGeometry geometry(10, 10);
        // An empty result means the square is already comfortably visible. A move changes the
        // translation only, never the scale.
        const auto target = geometry.revealing(QTransform(), QSizeF(300, 300), column, row);
        QCOMPARE(bool(target), moves);
        if (target) {
            QCOMPARE(target->m11(), 1.0);
            QCOMPARE(QPointF(target->dx(), target->dy()), translation);
        }
    }

    void theFirstLayoutFitsAtOnceAndResizesKeepItFitted() {
        showView(QSize(600, 400));
        // showView returns as soon as the transform is set, so an animated first fit would still
        // be running here.
        QVERIFY(!m_view->isAnimating());
        const GridGeometry geometry(5, 5);
        QCOMPARE(m_view->sceneTransform(), geometry.fitTransform(QSizeF(600, 400)));
        m_view->resize(800, 700);
        // The resize may take effect only on a later event; waitForAnimation alone could return
        // before anything has started.
        QTRY_VERIFY(m_view->isAnimating());
        waitForAnimation();
        QCOMPARE(m_view->sceneTransform(), geometry.fitTransform(QSizeF(800, 700)));
    }

    void aResizeWhileZoomedKeepsTheZoomAndShowsTheCursor() {
        showView(QSize(600, 600));
        m_view->zoom(1.35);
        waitForAnimation();
        const qreal scale = m_view->sceneTransform().m11();
        m_game->selectCell(24); // bottom right: the view follows it
        QTRY_VERIFY(m_view->isAnimating());
        waitForAnimation();
        // Index 24 is square (4, 4). When zoomed in, a cursor near the edge is brought to the
        // middle of the view.
        QCOMPARE(at(4, 4), QPoint(300, 300));
        m_view->resize(300, 600);
        QTRY_COMPARE(m_view->width(), 300);
        // After the resize the cursor's old x of 300 lies exactly on the right edge and fails the
        // test for < 300, so this passes only once the view has moved.
        QTRY_VERIFY(at(4, 4).x() > 0 && at(4, 4).x() < 300 && !m_view->isAnimating());
        QCOMPARE(m_view->sceneTransform().m11(), scale);
    }

    void inTheFittedViewTheCursorMovesNothing() {
        showView(QSize(600, 600));
        const QTransform fitted = m_view->sceneTransform();
        m_game->selectCell(24);
        // There is no event to wait for when nothing should happen, so this gives an unwanted
        // animation time to start.
        QTest::qWait(20);
        QVERIFY(!m_view->isAnimating());
        QCOMPARE(m_view->sceneTransform(), fitted);
    }

    void zoomButtons() {
        showView(QSize(600, 600));
        QMap<QString, QToolButton *> buttons;
        for (auto *button : m_view->findChildren<QToolButton *>())
            buttons.insert(button->toolTip(), button);
        // QMap sorts its keys, so the expected list is alphabetical and does not depend on the
        // order in which the buttons were created.
        QCOMPARE(buttons.keys(), (QStringList{QStringLiteral("Fit puzzle to window"),
                                              QStringLiteral("Zoom in"), QStringLiteral("Zoom out")}));
        const qreal fit = m_view->sceneTransform().m11();
        buttons[QStringLiteral("Zoom in")]->click();
        waitForAnimation();
        QCOMPARE(m_view->sceneTransform().m11(), fit * 1.35);
        buttons[QStringLiteral("Zoom out")]->click();
        waitForAnimation();
        // Dividing by the same 1.35 lands back on the fit scale, where the view counts as fitted
        // again.
        QVERIFY(m_view->isFitted());
        buttons[QStringLiteral("Zoom in")]->click();
        waitForAnimation();
        buttons[QStringLiteral("Fit puzzle to window")]->click();
        waitForAnimation();
        QCOMPARE(m_view->sceneTransform().m11(), fit);
        // The panel sits 14 in from the right and bottom edges.
        QWidget *panel = buttons.first()->parentWidget();
        // QRect::right() is the last pixel inside, one less than left + width, hence the extra −
        // 1. In a view 600 wide the panel's right() is 585.
        QCOMPARE(m_view->width() - panel->geometry().right() - 1, 14);
        QCOMPARE(m_view->height() - panel->geometry().bottom() - 1, 14);
    }

    void hitTesting() {
        showView(QSize(600, 600));
        QCOMPARE(m_view->cellAt(at(2, 2)), std::optional<int>(12));
        QCOMPARE(m_view->cellAt(at(1, 1)), std::nullopt);      // a block
        // The fitted grid starts 18 pixels in, so (2, 2) lies outside it.
        QCOMPARE(m_view->cellAt(QPointF(2, 2)), std::nullopt); // the margin
        // Half a unit inside the grid's last corner, at about 580.8 pixels. The grid ends at 582,
        // so 3 more pixels leave it.
        const QPointF last = m_view->sceneTransform().map(QPointF(5 * 48 - 0.5, 5 * 48 - 0.5));
        QCOMPARE(m_view->cellAt(last), std::optional<int>(24));
        QCOMPARE(m_view->cellAt(last + QPointF(3, 3)), std::nullopt); // just outside
    }

    void tapsSelectAndAlwaysRefocus() {
        showView(QSize(600, 600));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, at(3, 2));
        QCOMPARE(m_game->cursor(), 13);
        QCOMPARE(m_refocused, 1);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, at(1, 1)); // a block
        QCOMPARE(m_game->cursor(), 13);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(1, 1)); // the margin
        QCOMPARE(m_game->cursor(), 13);
        // All three clicks hand the focus back, including the two that selected nothing.
        QCOMPARE(m_refocused, 3);
        // Tapping the cursor square again turns the direction.
        const bool across = m_game->across();
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, at(3, 2));
        QCOMPARE(m_game->across(), !across);
    }

    void rightClickAndLongPressMarkALetterUnsure_data() {
        QTest::addColumn<bool>("longPress");
        QTest::newRow("right click") << false;
        QTest::newRow("long press") << true;
    }
    void rightClickAndLongPressMarkALetterUnsure() {
        QFETCH(bool, longPress);
        showView(QSize(600, 600));
        // Shorter than the 80 ms the press is held below, so the long press is certain to fire
        // before the release.
        m_view->setLongPressMs(30);
        QStringList fill = m_game->fill();
        // Only square 12 gets a letter. Square 13 stays empty for the case where there is nothing
        // to pencil.
        fill[12] = QStringLiteral("L");
        m_game->setFill(fill);
        auto press = [&](QPoint point) {
            if (longPress) {
                QTest::mousePress(m_view.get(), Qt::LeftButton, {}, point);
                QTest::qWait(80);
                QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, point);
            } else {
                QTest::mouseClick(m_view.get(), Qt::RightButton, {}, point);
            }
        };
        press(at(2, 2)); // filled: moves there and pencils it
        QCOMPARE(m_game->cursor(), 12);
        QVERIFY(m_game->pencil()[12]);
        press(at(2, 2));
        QVERIFY(!m_game->pencil()[12]);
        press(at(3, 2)); // empty: only moves
        QCOMPARE(m_game->cursor(), 13);
        QVERIFY(!m_game->pencil()[13]);
        // One refocus for each gesture: the release that follows a long press must not count as a
        // further tap.
        QCOMPARE(m_refocused, 3);
    }

    void aLetterRepaintsOnlyWhatItTouched() {
        showView(QSize(600, 600));
        // Lets the paints from showing the window finish before the spy starts listening.
        QTest::qWait(20);
        PaintSpy spy(m_view.get());
        m_game->selectCell(12);
        m_game->setAcross(true);
        QCoreApplication::processEvents();
        // Moving the cursor to 12 has its own repaint, which is delivered above and must not count
        // towards the letter's area.
        spy.painted = QRegion();
        m_game->type(QStringLiteral("L")); // fills 12 and moves the cursor to 13, same word
        QTRY_VERIFY(!spy.painted.isEmpty());
        const qreal square = 48 * m_view->sceneTransform().m11();
        // A square is 48 × 2.35 = 112.8 pixels, so the two touched squares take about 226 and the
        // limit is 282. Repainting the whole five-square word would need 564.
        QVERIFY2(spy.painted.boundingRect().width() < 2.5 * square,
                 qPrintable(QString::number(spy.painted.boundingRect().width())));
        QVERIFY(spy.painted.boundingRect().height() < 1.5 * square);
    }

    void letterSizes_data() {
        QTest::addColumn<int>("characters");
        QTest::addColumn<qreal>("size");
        QTest::newRow("one letter") << 1 << 27.84;
        QTest::newRow("two letters") << 2 << 27.84 / 1.24;
        // Five and ten letters share one size, so the shrinking has stopped by then and long
        // entries keep a minimum size.
        QTest::newRow("five letters") << 5 << 9.6;
        QTest::newRow("ten letters") << 10 << 9.6;
    }
    void letterSizes() {
        QFETCH(int, characters);
        QFETCH(qreal, size);
        QVERIFY(qAbs(GridPainter::textSize(characters) - size) < 1e-9);
        // Checks the table's own quotient against a literal: 27.84 / 1.24 is about 22.4516.
        if (characters == 2)
            QVERIFY(qAbs(size - 22.45) < 0.01);
    }

    void theLocalWordCoversOtherPlayersWords() {
        const QColor pink = playerColor(1);
        m_game->selectCell(10); // J, the across word J..N
        m_game->setAcross(true);
        // The third argument maps squares to other players' colours. 11 also belongs to the local
        // word and 5 does not, which shows which of the two wins.
        GridPainter painter(*m_game, Palette::light(), {{11, pink}, {5, pink}}, {});
        const Palette &p = Palette::light();
        QCOMPARE(painter.background(10, true), p.cursor);
        QCOMPARE(painter.background(11, true), p.wordHighlight);
        // The tint lies 22% of the way from white to the player's colour. A channel of 100, for
        // example, becomes 255 − 155 × 0.22 = 220.9, rounded to 221.
        const QColor blended = painter.background(5, false);
        QCOMPARE(blended,
                 QColor(qRound(255 + (pink.red() - 255) * 0.22), qRound(255 + (pink.green() - 255) * 0.22),
                        qRound(255 + (pink.blue() - 255) * 0.22)));
        QCOMPARE(painter.background(20, false), p.cell);
    }

    void otherCursorsAreOutlinedExceptOnTheLocalCursor() {
        const QColor teal = playerColor(2);
        m_game->selectCell(12);
        // The fourth argument holds the other players' cursors. One is on the local cursor at 12,
        // the other on a square of its own at 20.
        GridPainter painter(*m_game, Palette::light(), {}, {{12, teal}, {20, teal}});
        QImage image(5 * 48, 5 * 48, QImage::Format_ARGB32);
        QPainter p(&image);
        painter.paint(p, QRectF(0, 0, 5 * 48, 5 * 48));
        p.end();
        // The outline's stroke covers 0.5 to 3.5 units inside the square's edge.
        auto outline = [&](int index) {
            // Samples the middle of the top edge, 2 units in, which is the centre of the stroke.
            // The image has one pixel per scene unit, so index 20 is read at (24, 194).
            return image.pixelColor((index % 5) * 48 + 24, (index / 5) * 48 + 2).rgb();
        };
        QCOMPARE(outline(20), teal.rgb());
        QVERIFY(outline(12) != teal.rgb());
    }

    void marksArePainted() {
        QStringList fill = m_game->fill();
        fill[12] = QStringLiteral("X");
        fill[13] = QStringLiteral("M");
        m_game->setFill(fill);
        QList<Mark> marks = m_game->marks();
        marks[12] = Mark::wrong;
        marks[13] = Mark::revealed;
        m_game->setMarks(marks);
        // Keeps the cursor and its word off row 2. A highlight there would differ from the plain
        // cell colour by itself and make the slash check below meaningless.
        m_game->selectCell(0);
        const Palette &p = Palette::light();
        GridPainter painter(*m_game, p);
        QImage image(5 * 48, 5 * 48, QImage::Format_ARGB32);
        QPainter qp(&image);
        painter.paint(qp, QRectF(0, 0, 5 * 48, 5 * 48));
        // Painting has to end before the image's pixels are read.
        qp.end();
        // The revealed triangle fills the top-right corner; the wrong slash crosses near the bottom left.
        QCOMPARE(image.pixelColor(3 * 48 + 45, 2 * 48 + 3).rgb(), p.revealed.rgb());
        // Only tests that the pixel is not plain cell colour, because a smoothed edge may blend
        // the slash with what lies under it.
        QVERIFY(image.pixelColor(2 * 48 + 9, 2 * 48 + 39).rgb() != p.cell.rgb());
        QCOMPARE(image.pixelColor(1 * 48 + 24, 1 * 48 + 24).rgb(), p.block.rgb());
    }

    void previewShowsNumbersOnlyFrom11UnitsASquare() {
        const PuzFile puzzle = smallPuzzle();
        GridPreview preview(puzzle);
        QCOMPARE(preview.heightForWidth(100), 100);
        // The width is shared by five squares: 54 gives 10.8 units each, just under the limit, and
        // 55 gives exactly 11.
        QVERIFY(!preview.showsNumbers(54));
        QVERIFY(preview.showsNumbers(55));
        preview.resize(54, 54);
        const QImage small = preview.grab().toImage();
        preview.resize(110, 110);
        const QImage large = preview.grab().toImage();
        // Square 0 carries number 1: dark pixels near its top left only in the large preview.
        auto hasInk = [](const QImage &image, QRect area) {
            // QRect's bottom() and right() are the last row and column inside the area, so the
            // loops include them.
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (qGray(image.pixel(x, y)) < 160)
                        return true;
            return false;
        };
        // Both areas start a few pixels in from the corner, so a dark line along the grid's edge
        // is not taken for the number.
        QVERIFY(hasInk(large, QRect(3, 3, 8, 8)));
        QVERIFY(!hasInk(small, QRect(2, 2, 6, 6)));
    }
};

WORDLARK_TEST(GridViewTest)
#include "tst_grid_view.moc"
