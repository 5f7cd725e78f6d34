/*
 * Paints a clickable card for one game: a coloured circle with a letter, two lines of text, an
 * optional lock and an arrow. The constructor stores the contents, and paintEvent() draws them
 * from the current theme and the button's state, working inward from both edges so that the text
 * gets the space left between them.
 */
#include "net/ui/game_card.h"

#include "app/ui/icons.h"
#include "app/ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace wordlark {

GameCard::GameCard(const QString &letter, const QColor &color, const QString &title, const QString &subtitle,
                   bool locked, QWidget *parent)
    : QAbstractButton(parent), m_letter(letter), m_color(color), m_title(title), m_subtitle(subtitle),
      m_locked(locked) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The texts are painted by hand and never set as the button's own, so screen readers need them
    // here.
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
}

void GameCard::paintEvent(QPaintEvent *) {
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = theme.scheme.surfaceContainerHigh;
    // The disabled look is tested first, so a disabled card does not light up under the mouse.
    if (!isEnabled())
        fill.setAlphaF(0.5);
    else if (isDown() || underMouse())
        fill = theme.scheme.surfaceContainerHighest;
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        painter.setPen(QPen(theme.scheme.primary, 2));
        painter.drawPath(shape);
    }

    const qreal opacity = isEnabled() ? 1.0 : 0.45;
    // Set after the background, which has its own fading, so this dims only the contents.
    painter.setOpacity(opacity);
    const QRectF avatar(14, (height() - 36) / 2.0, 36, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(avatar);
    painter.setPen(Qt::white);
    painter.setFont(uiFont(16, QFont::Bold));
    painter.drawText(avatar, Qt::AlignCenter, m_letter);

    const qreal right = width() - 14;
    const QRectF arrow(right - 22, (height() - 22) / 2.0, 22, 22);
    Icons::draw(painter, arrow, icons::kChevronRight, theme.scheme.onSurfaceVariant);
    // At a width of 400 the arrow starts at 364 and the text may reach 356. A lock takes 336 to
    // 356 and moves that limit to 328.
    qreal textRight = arrow.left() - 8;
    if (m_locked) {
        const QRectF lock(textRight - 20, (height() - 20) / 2.0, 20, 20);
        Icons::draw(painter, lock, icons::kLock, theme.scheme.onSurfaceVariant);
        textRight = lock.left() - 8;
    }
    const qreal left = avatar.right() + 14;
    // The text starts at 64, so the same card leaves 292 for it, or 264 with a lock. The minimum
    // of 10 keeps the width positive on a very narrow card.
    const qreal width = std::max<qreal>(10, textRight - left);
    painter.setPen(theme.palette.strongText);
    const QFont titleFont = uiFont(15, QFont::DemiBold);
    painter.setFont(titleFont);
    const QString title = QFontMetricsF(titleFont).elidedText(m_title, Qt::ElideRight, width);
    // The two lines sit at fixed heights, 11 to 33 and 33 to 53, so a card lower than 53 would cut
    // off the subtitle.
    painter.drawText(QRectF(left, 11, width, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setPen(theme.palette.softText);
    const QFont subtitleFont = uiFont(13);
    painter.setFont(subtitleFont);
    const QString subtitle = QFontMetricsF(subtitleFont).elidedText(m_subtitle, Qt::ElideRight, width);
    painter.drawText(QRectF(left, 33, width, 20), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
}

} // namespace wordlark

#include "moc_game_card.cpp"
