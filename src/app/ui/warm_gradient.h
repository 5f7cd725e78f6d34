#pragma once

#include <QColor>
#include <QLinearGradient>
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

} // namespace wordlark
