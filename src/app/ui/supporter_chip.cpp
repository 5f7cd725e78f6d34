#include "app/ui/supporter_chip.h"

#include "app/ui/icons.h"
#include "app/ui/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace wordlark {

namespace {

constexpr QRgb kHeartColor = 0xFFDB2777;
constexpr qreal kChipPadX = 12;
constexpr qreal kChipPadY = 6;
constexpr qreal kNameGap = 6;

} // namespace

SupporterChip::SupporterChip(QString name, Size size, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_size(size) {
    setAccessibleName(m_name);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal SupporterChip::heartSize() const {
    return m_size == Size::first ? 18 : 15;
}

QFont SupporterChip::textFont() const {
    return uiFont(m_size == Size::first ? 30 : 27, QFont::DemiBold);
}

qreal SupporterChip::textWidth() const {
    return QFontMetricsF(textFont()).horizontalAdvance(m_name) / 2;
}

QSize SupporterChip::sizeHint() const {
    const qreal textHeight = QFontMetricsF(textFont()).height() / 2;
    const qreal height = std::max(heartSize(), textHeight) + 2 * kChipPadY;
    return QSize(int(std::ceil(2 * kChipPadX + heartSize() + kNameGap + textWidth())),
                 int(std::ceil(height)));
}

void SupporterChip::paintEvent(QPaintEvent *) {
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(QPen(theme.scheme.outlineVariant, 1));
    painter.setBrush(theme.palette.panel);
    painter.drawPath(pill);

    const qreal heart = heartSize();
    Icons::draw(painter, QRectF(kChipPadX, (height() - heart) / 2, heart, heart), icons::kFavorite,
                QColor::fromRgba(kHeartColor));

    // Elided to the room there is, so a narrow window never cuts a name mid-letter.
    const qreal left = kChipPadX + heart + kNameGap;
    const qreal room = std::max<qreal>(0, width() - left - kChipPadX);
    const QFont font = textFont();
    const QString shown = QFontMetricsF(font).elidedText(m_name, Qt::ElideRight, 2 * room);
    painter.scale(0.5, 0.5);
    painter.setFont(font);
    painter.setPen(theme.palette.strongText);
    painter.drawText(QRectF(2 * left, 0, 2 * room + 2, 2 * height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shown);
}

} // namespace wordlark

#include "moc_supporter_chip.cpp"
