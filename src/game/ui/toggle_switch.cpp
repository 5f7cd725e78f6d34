/*
 * Paints a switch whose look depends on one number, m_position, running from 0 (off) to 1 (on). A
 * user's click reaches nextCheckState(), which slides that number to its new end, while
 * checkStateSet() jumps straight there. Each change triggers a repaint, and paintEvent() derives
 * the thumb's place and size and the colours from it.
 */
#include "game/ui/toggle_switch.h"

#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace wordlark {

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent), m_slide(new QVariantAnimation(this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    m_slide->setDuration(motionMs(150));
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toReal();
        update();
    });
}

void ToggleSwitch::checkStateSet() {
    // Set from code: no animation.
    m_slide->stop();
    m_position = isChecked() ? 1 : 0;
    update();
}

void ToggleSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    m_slide->stop();
    // Starts from where the thumb is now, so a click in mid-slide turns it back without a jump.
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(isChecked() ? 1.0 : 0.0);
    m_slide->start();
}

void ToggleSwitch::paintEvent(QPaintEvent *) {
    const ColorScheme &s = currentTheme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.38);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    const QColor on = s.primary;
    const QColor off = s.surfaceContainerHighest;
    // Blends linearly from a at position 0 to b at position 1.
    auto mix = [&](const QColor &a, const QColor &b) {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * m_position,
                                a.greenF() + (b.greenF() - a.greenF()) * m_position,
                                a.blueF() + (b.blueF() - a.blueF()) * m_position);
    };
    // The outline belongs to the off look and disappears halfway through the slide.
    painter.setPen(m_position < 0.5 ? QPen(s.outline, 2) : Qt::NoPen);
    painter.setBrush(mix(off, on));
    painter.drawRoundedRect(track.adjusted(1, 1, -1, -1), r - 1, r - 1);
    // At 52×32 the track is 50×30 and r is 15, so the thumb's centre moves from x = 16 to 36 while
    // its diameter grows from 12 to 24.
    const qreal thumb = 12 + 12 * m_position;
    const qreal x = track.left() + r + (track.width() - 2 * r) * m_position;
    painter.setPen(Qt::NoPen);
    painter.setBrush(mix(s.outline, s.onPrimary));
    painter.drawEllipse(QPointF(x, track.center().y()), thumb / 2, thumb / 2);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(s.primary, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r + 1, r + 1);
    }
}

} // namespace wordlark

#include "moc_toggle_switch.cpp"
