#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

class QPainter;
class QPainterPath;

namespace wordlark {

// A soft shadow or glow of a shape, blurred like a CSS box shadow.
struct Shadow {
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;
    qreal spread = 0;

    // The shadow of `shape` as an image, and where its top-left corner goes
    // (in the shape's coordinates). `ratio` is the device pixel ratio.
    QImage render(const QPainterPath &shape, qreal ratio, QPointF *topLeft) const;
    // Renders and paints it at once (for shapes that change every frame).
    void paint(QPainter &painter, const QPainterPath &shape) const;
};

} // namespace wordlark
