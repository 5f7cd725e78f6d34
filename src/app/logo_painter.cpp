/*
 * Draws the logo from vector shapes whose sizes are fractions of the square's side, so the
 * proportions hold at any size. image() runs paint() on a transparent bitmap.
 */
#include "app/logo_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace wordlark {

namespace {

constexpr QRgb kGradient[] = {0xFF6D28D9, 0xFF4F46E5, 0xFF0EA5E9};
constexpr QRgb kDarkTile = 0xFF1E1B2E;
constexpr QRgb kAmberTile = 0xFFFBBF24;
constexpr QRgb kWhiteTile = 0xFFFFFFFF;

QRgb tileColor(int index) {
    // With five tiles to a row, index / 5 is the row and index % 5 the column, so 8 is row 1,
    // column 3. The dark tiles pair up under a half turn (1 with 23, 8 with 16), and none lies in
    // the amber middle row, 10 to 14.
    if (index == 1 || index == 8 || index == 16 || index == 23)
        return kDarkTile;
    if (index / 5 == 2)
        return kAmberTile;
    return kWhiteTile;
}

} // namespace

void LogoPainter::paint(QPainter &painter, const QRectF &area) {
    const qreal w = std::min(area.width(), area.height());
    if (w <= 0)
        return;
    const QRectF square(area.center().x() - w / 2, area.center().y() - w / 2, w, w);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    QLinearGradient gradient(square.topLeft(), square.bottomRight());
    gradient.setColorAt(0, QColor::fromRgb(kGradient[0]));
    gradient.setColorAt(0.5, QColor::fromRgb(kGradient[1]));
    gradient.setColorAt(1, QColor::fromRgb(kGradient[2]));
    painter.setBrush(gradient);
    painter.drawRoundedRect(square, 0.22 * w, 0.22 * w);

    const qreal margin = 0.16 * w;
    // For w = 100 the margin is 16 and the pitch (100 - 32) / 5 = 13.6. A tile is then 12.24 wide,
    // and half of the remaining 1.36 on each side centres it in its cell.
    const qreal pitch = (w - 2 * margin) / 5;
    const qreal side = 0.9 * pitch;
    const qreal radius = 0.18 * pitch;
    for (int i = 0; i < 25; ++i) {
        const qreal x = square.left() + margin + (i % 5) * pitch + (pitch - side) / 2;
        const qreal y = square.top() + margin + (i / 5) * pitch + (pitch - side) / 2;
        painter.setBrush(QColor::fromRgb(tileColor(i)));
        painter.drawRoundedRect(QRectF(x, y, side, side), radius, radius);
    }
    painter.restore();
}

QImage LogoPainter::image(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, size, size));
    return image;
}

} // namespace wordlark
