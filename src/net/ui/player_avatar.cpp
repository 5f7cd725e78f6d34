/*
 * Paints a filled circle with a centred letter over it; the size given at construction fixes the
 * widget's bounds and scales the font.
 */
#include "net/ui/player_avatar.h"

#include "app/ui/theme.h"

#include <QPainter>

namespace wordlark {

PlayerAvatar::PlayerAvatar(const QString &letter, const QColor &color, int size, QWidget *parent)
    : QWidget(parent), m_letter(letter), m_color(color), m_size(size) {
    setFixedSize(size, size);
}

QString PlayerAvatar::letterOf(const QString &name) {
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

void PlayerAvatar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(rect());
    painter.setPen(Qt::white);
    // The font scales with the badge: the default size of 36 gives 36 * 4 / 9 = 16.
    painter.setFont(uiFont(m_size * 4 / 9, QFont::Bold));
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
}

} // namespace wordlark

#include "moc_player_avatar.cpp"
