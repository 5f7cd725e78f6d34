#include "app/ui/switch.h"

#include "app/ui/theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace wordlark {

Switch::Switch(QWidget *parent) : QAbstractButton(parent), m_slide(new QVariantAnimation(this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toReal();
        update();
    });
}

void Switch::checkStateSet() {
    // Set from code: no slide.
    m_slide->stop();
    m_position = isChecked() ? 1 : 0;
    update();
}

void Switch::nextCheckState() {
    QAbstractButton::nextCheckState();
    slide();
}

void Switch::slide() {
    m_slide->stop();
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(isChecked() ? 1.0 : 0.0);
    m_slide->start();
}

void Switch::paintEvent(QPaintEvent *) {
    const ColorScheme &s = currentTheme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const bool on = isChecked();
    painter.setOpacity(isEnabled() ? 1.0 : 0.38);

    painter.setPen(on ? Qt::NoPen : QPen(s.outline, 2));
    painter.setBrush(on ? s.primary : s.surfaceContainerHighest);
    painter.drawRoundedRect(on ? track : track.adjusted(1, 1, -1, -1), radius, radius);

    // The thumb grows from 16 to 24 as it slides on.
    const qreal thumb = 16 + 8 * m_position + (isDown() ? 4 : 0);
    const qreal left = track.left() + radius;
    const qreal right = track.right() - radius;
    const QPointF centre(left + (right - left) * m_position, track.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? s.onPrimary : s.outline);
    painter.drawEllipse(centre, thumb / 2, thumb / 2);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(s.primary, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}

} // namespace wordlark
