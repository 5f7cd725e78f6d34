/*
 * Draws a turning arc from a step counter that a timer advances, asking for a repaint at each
 * step. The timer runs between the show and hide events, and the arc resumes from the step where
 * it stopped.
 */
#include "app/ui/busy_indicator.h"

#include "app/ui/theme.h"

#include <QPainter>

#include <cmath>

namespace wordlark {

namespace {
constexpr int kFrameMs = 16;
constexpr int kStepsPerTurn = 84; // about 1.3 s a turn
} // namespace

BusyIndicator::BusyIndicator(int size, QWidget *parent) : QWidget(parent), m_size(size) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Wraps after 252 steps, when three turns and one length cycle are both complete; wrapping
        // after 84 would make the length jump.
        m_step = (m_step + 1) % (kStepsPerTurn * 3);
        update();
    });
}

void BusyIndicator::setColor(const QColor &color) {
    m_color = color;
    update();
}

void BusyIndicator::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

void BusyIndicator::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the stroke falls outside the ring's line, hence the inset: at size 28 the stroke is 2.8
    // and each side moves in by 2.4.
    const qreal stroke = std::max(2.0, m_size / 10.0);
    const QRectF ring =
        QRectF(rect()).adjusted(stroke / 2 + 1, stroke / 2 + 1, -stroke / 2 - 1, -stroke / 2 - 1);
    QPen pen(m_color.isValid() ? m_color : currentTheme().scheme.primary, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The arc turns steadily while its length breathes between 30° and 270°.
    const qreal turn = 360.0 * m_step / kStepsPerTurn;
    const qreal phase = 2 * M_PI * m_step / (kStepsPerTurn * 3);
    const qreal span = 150 + 120 * std::sin(phase);
    // Qt counts arcs in sixteenths of a degree, anticlockwise, so the minus sign makes it turn
    // clockwise.
    painter.drawArc(ring, int(-turn * 16), int(span * 16));
}

} // namespace wordlark

#include "moc_busy_indicator.cpp"
