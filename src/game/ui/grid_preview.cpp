/*
 * Paints a reduced picture of a puzzle, scaled to the widget without distortion. setPuzzle stores
 * the puzzle and works out its clue numbers once, so that paintEvent only reads them. The
 * preferred height follows from the width and the puzzle's proportions; in a space of another
 * shape the picture is centred.
 */
#include "game/ui/grid_preview.h"

#include "app/font_families.h"
#include "app/ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace wordlark {

namespace {
constexpr QRgb kBlock = 0xFF1E1B2E;
constexpr QRgb kLine = 0xFFB9B6C9;
constexpr QRgb kNumber = 0xFF55516A;
constexpr qreal kNumbersFrom = 11;
} // namespace

GridPreview::GridPreview(const PuzFile &puzzle, QWidget *parent) : QWidget(parent), m_puzzle(puzzle) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Called for the clue numbers, which the initialiser list leaves empty.
    setPuzzle(puzzle);
}

void GridPreview::setPuzzle(const PuzFile &puzzle) {
    m_puzzle = puzzle;
    m_numbers = puzzle.number().numbers;
    updateGeometry();
    update();
}

qreal GridPreview::aspectRatio() const {
    return m_puzzle.height() > 0 ? qreal(m_puzzle.width()) / m_puzzle.height() : 1.0;
}

int GridPreview::heightForWidth(int width) const {
    // Rounds to the nearest unit: a grid of 21 by 15 has a ratio of 1.4, so a width of 120 gives
    // 85.7 and returns 86.
    return int(width / aspectRatio() + 0.5);
}

QSize GridPreview::sizeHint() const {
    return QSize(120, heightForWidth(120));
}

bool GridPreview::showsNumbers(qreal width) const {
    // Goes by width alone, so it agrees with paintEvent as long as the height does not force a
    // smaller picture. A grid of 15 columns needs 165.
    return m_puzzle.width() > 0 && width / m_puzzle.width() >= kNumbersFrom;
}

void GridPreview::paintEvent(QPaintEvent *) {
    const int columns = m_puzzle.width(), rows = m_puzzle.height();
    if (columns <= 0 || rows <= 0)
        return;
    // The largest rectangle of the puzzle's proportions inside the widget.
    qreal w = width(), h = w / aspectRatio();
    // A grid of 21 by 15 in a widget of 210 by 100 would be 150 tall, so it is refitted to 140 by
    // 100, with 35 left free on each side.
    if (h > height()) {
        h = height();
        w = h * aspectRatio();
    }
    const qreal a = w / columns;
    const QRectF area((width() - w) / 2, (height() - h) / 2, w, h);
    QPainterPath outline;
    outline.addRoundedRect(area, 0.6 * a, 0.6 * a);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    // Keeps the corner squares from sticking out of the rounded corners.
    painter.setClipPath(outline);
    painter.fillRect(area, Qt::white);
    for (int i = 0; i < columns * rows; ++i) {
        if (m_puzzle.isBlock(i))
            painter.fillRect(QRectF(area.left() + (i % columns) * a, area.top() + (i / columns) * a, a, a),
                             QColor::fromRgb(kBlock));
    }
    QColor circle = currentTheme().scheme.primary;
    circle.setAlphaF(0.8);
    // The pen grows with the square, within limits: a side of 15 gives 1.05, while 30 would give
    // 2.1 and is held at 1.4.
    painter.setPen(QPen(circle, std::clamp(0.07 * a, 0.6, 1.4)));
    painter.setBrush(Qt::NoBrush);
    const QList<bool> &circles = m_puzzle.circles();
    for (int i = 0; i < circles.size() && i < columns * rows; ++i) {
        if (circles[i])
            painter.drawEllipse(
                QPointF(area.left() + (i % columns + 0.5) * a, area.top() + (i / columns + 0.5) * a),
                0.44 * a, 0.44 * a);
    }
    painter.setPen(QPen(QColor::fromRgb(kLine), 0.6));
    for (int c = 1; c < columns; ++c)
        painter.drawLine(QPointF(area.left() + c * a, area.top()),
                         QPointF(area.left() + c * a, area.bottom()));
    for (int r = 1; r < rows; ++r)
        painter.drawLine(QPointF(area.left(), area.top() + r * a), QPointF(area.right(), area.top() + r * a));
    if (a >= kNumbersFrom) {
        QFont font;
        font.setFamilies(uiFontFamilies());
        font.setPixelSize(std::max(1, int(0.3 * a + 0.5)));
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(kNumber));
        const QFontMetricsF metrics(font);
        for (int i = 0; i < m_numbers.size(); ++i) {
            // Only numbers above 0 are drawn. drawText takes the baseline, so the ascent is added
            // to bring the top of the digits near the top of the square.
            if (m_numbers[i] > 0)
                painter.drawText(QPointF(area.left() + (i % columns) * a + 0.08 * a,
                                         area.top() + (i / columns) * a + 0.04 * a + metrics.ascent()),
                                 QString::number(m_numbers[i]));
        }
    }
    // The clip has to go first, as it would cut off the outer half of the outline's stroke.
    painter.restore();
    painter.setPen(QPen(QColor::fromRgb(kBlock), 1.5));
    painter.drawPath(outline);
}

void GridPreview::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace wordlark

#include "moc_grid_preview.cpp"
