/*
 * Paints one row of the target list by hand: background, focus outline, TV icon, arrow and one or
 * two lines of text, each placed from the current width and height. The connecting flag is fixed
 * at construction, so a change of state needs a new card. While it is set, a child spinner takes
 * the arrow's place.
 */
#include "cast/ui/cast_target_card.h"

#include "app/ui/busy_indicator.h"
#include "app/ui/icons.h"
#include "app/ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace wordlark {

namespace {
constexpr char16_t kTv = 0xe333;
constexpr int kSpinnerSize = 22;
} // namespace

CastTargetCard::CastTargetCard(const CastTarget &target, bool connecting, QWidget *parent)
    : QAbstractButton(parent), m_target(target), m_connecting(connecting) {
    setObjectName(QStringLiteral("castTargetCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(target.name);
    setAccessibleDescription(target.subtitle);
    if (connecting)
        m_spinner = new BusyIndicator(kSpinnerSize, this);
}

// The spinner covers the arrow's square: on a 360 by 64 card both start at x = 360 - 14 - 22 =
// 324, y = 21.
void CastTargetCard::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    if (m_spinner)
        m_spinner->move(width() - 14 - kSpinnerSize, (height() - kSpinnerSize) / 2);
}

void CastTargetCard::paintEvent(QPaintEvent *) {
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = theme.scheme.surfaceContainerHigh;
    // A disabled card gives no hover or press highlight.
    if (isEnabled() && (isDown() || underMouse()))
        fill = theme.scheme.surfaceContainerHighest;
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        painter.setPen(QPen(theme.scheme.primary, 2));
        painter.drawPath(shape);
    }

    // The card being connected stays bright; the others wait, dimmed.
    painter.setOpacity(isEnabled() || m_connecting ? 1.0 : 0.45);
    // The opacity applies from here on, so the background and focus outline already painted keep
    // their full strength.
    const QRectF icon(16, (height() - 28) / 2.0, 28, 28);
    Icons::draw(painter, icon, kTv, theme.scheme.primary);

    const qreal right = width() - 14;
    const QRectF arrow(right - 22, (height() - 22) / 2.0, 22, 22);
    if (!m_connecting)
        Icons::draw(painter, arrow, icons::kChevronRight, theme.scheme.onSurfaceVariant);
    const qreal left = icon.right() + 14;
    // On a 360 wide card the text runs from 58 to 316, which is 258 wide. The floor of 10 keeps
    // the width positive on a very narrow card.
    const qreal width = std::max<qreal>(10, arrow.left() - 8 - left);
    const bool twoLines = !m_target.subtitle.isEmpty();
    painter.setPen(theme.palette.strongText);
    const QFont nameFont = uiFont(15, QFont::Bold);
    painter.setFont(nameFont);
    const QString name = QFontMetricsF(nameFont).elidedText(m_target.name, Qt::ElideRight, width);
    // With a subtitle, the name fills 11 to 33 and the subtitle 33 to 53, leaving 11 above and
    // below in a height of 64. Alone, the name is centered.
    painter.drawText(twoLines ? QRectF(left, 11, width, 22) : QRectF(left, 0, width, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!twoLines)
        return;
    painter.setPen(theme.palette.softText);
    const QFont subtitleFont = uiFont(13);
    painter.setFont(subtitleFont);
    const QString subtitle = QFontMetricsF(subtitleFont).elidedText(m_target.subtitle, Qt::ElideRight, width);
    painter.drawText(QRectF(left, 33, width, 20), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
}

} // namespace wordlark

#include "moc_cast_target_card.cpp"
