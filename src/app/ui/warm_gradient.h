#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRectF>

namespace wordlark {

// The warm diagonal fill of the call-to-action pills ("Play Now!", the
// support button): pink, orange, gold from top left to bottom right.
inline QLinearGradient warmGradient(const QRectF &pill) {
    QLinearGradient fill(pill.topLeft(), pill.bottomRight());
    fill.setColorAt(0, QColor::fromRgb(0xFFDB2777));
    fill.setColorAt(0.5, QColor::fromRgb(0xFFF97316));
    fill.setColorAt(1, QColor::fromRgb(0xFFFBBF24));
    return fill;
}

// The outline of a pill: a rectangle with fully rounded ends.
inline QPainterPath pillPath(const QRectF &rect) {
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    return path;
}

} // namespace wordlark
