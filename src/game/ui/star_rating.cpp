/*
 * Draws a row of five stars and turns mouse and key input into rating requests. Input never
 * changes the stored value: the handlers emit changeRequested(), and the display follows once
 * setValue() is called. Hovering is kept apart from the value, so setHovered() can preview another
 * count and animate the star sizes without touching the rating. The animations write into m_scale,
 * which paintEvent() reads on each repaint.
 */
#include "game/ui/star_rating.h"

#include "app/ui/icons.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"
#include "game/ui/accessible_widgets.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace wordlark {

namespace {
constexpr QRgb kGold = 0xFFF5A524;
} // namespace

StarRating::StarRating(int starSize, QWidget *parent) : QWidget(parent), m_size(starSize) {
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Rating"));
    installSolverAccessibility();
    for (int i = 0; i < 5; ++i) {
        auto *animation = new QVariantAnimation(this);
        // The duration goes through motionMs() once, here, so later hovers reuse the value it gave
        // at construction.
        animation->setDuration(motionMs(kHoverMs));
        connect(animation, &QVariantAnimation::valueChanged, this, [this, i](const QVariant &value) {
            m_scale[i] = value.toReal();
            update();
        });
        m_animations[i] = animation;
    }
}

// Clamps to 0..5 and emits no changeRequested(), so it can be called from a handler of that signal
// without looping. An unchanged value causes neither a repaint nor an accessibility event.
void StarRating::setValue(int value) {
    value = std::clamp(value, 0, 5);
    if (value == m_value)
        return;
    m_value = value;
    update();
    QAccessibleValueChangeEvent changed(this, value);
    QAccessible::updateAccessibility(&changed);
}

// Rounds up so that no fraction is cut off: with size 28, 5 × 31.36 = 156.8 gives 157 wide, and
// 33.04 gives 34 high.
QSize StarRating::sizeHint() const {
    // Room for the grown star above and below.
    return QSize(int(std::ceil(5 * cellWidth())), int(std::ceil(m_size * kHoverScale)));
}

QRect StarRating::starRect(int star) const {
    return QRectF((star - 1) * cellWidth(), 0, cellWidth(), height()).toAlignedRect();
}

int StarRating::starAt(const QPoint &point) const {
    if (!rect().contains(point))
        return 0;
    // With size 28 a cell is 31.36 wide, so x = 62 gives 1 + 1 = star 2. The clamp keeps points
    // beyond the fifth cell on star 5.
    return std::clamp(int(point.x() / cellWidth()) + 1, 1, 5);
}

void StarRating::setHovered(int star) {
    if (star == m_hovered)
        return;
    // Handles the star being left and the one being entered; 0 means no star and has no animation.
    for (int i : {m_hovered, star}) {
        if (i == 0)
            continue;
        QVariantAnimation *animation = m_animations[i - 1];
        animation->stop();
        // Starting from the current scale avoids a jump when the pointer returns before the last
        // animation has ended.
        animation->setStartValue(m_scale[i - 1]);
        animation->setEndValue(i == star ? kHoverScale : 1.0);
        animation->start();
    }
    m_hovered = star;
    update();
}

void StarRating::paintEvent(QPaintEvent *) {
    const Theme &theme = currentTheme();
    QPainter painter(this);
    for (int star = 1; star <= 5; ++star) {
        const qreal side = m_size * m_scale[star - 1];
        const QPointF centre((star - 0.5) * cellWidth(), height() / 2.0);
        // The box grows around the cell's centre, so a scaled star stays in place.
        const QRectF box(centre - QPointF(side / 2, side / 2), QSizeF(side, side));
        const bool filled = star <= shown();
        Icons::draw(painter, box, filled ? icons::kStar : icons::kStarBorder,
                    filled ? QColor::fromRgb(kGold) : theme.scheme.outlineVariant);
    }
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), 6);
}

void StarRating::keyPressEvent(QKeyEvent *event) {
    // Arrows step the rating; a digit sets it.
    const int key = event->key();
    // Steps stop at 0 and 5. Unlike a tap, the digit of the current rating requests that same
    // rating again, not 0.
    if (key == Qt::Key_Right || key == Qt::Key_Up)
        emit changeRequested(std::min(5, m_value + 1));
    else if (key == Qt::Key_Left || key == Qt::Key_Down)
        emit changeRequested(std::max(0, m_value - 1));
    else if (key >= Qt::Key_0 && key <= Qt::Key_5)
        emit changeRequested(key - Qt::Key_0);
    else
        QWidget::keyPressEvent(event);
}

void StarRating::mouseMoveEvent(QMouseEvent *event) {
    setHovered(starAt(event->position().toPoint()));
}

void StarRating::leaveEvent(QEvent *event) {
    setHovered(0);
    QWidget::leaveEvent(event);
}

void StarRating::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Star 0, a release outside the widget, requests nothing.
    if (const int star = starAt(event->position().toPoint()))
        emit changeRequested(star == m_value ? 0 : star);
}

} // namespace wordlark

#include "moc_star_rating.cpp"
