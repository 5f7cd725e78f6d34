/*
 * Renders an icon into a transparent pixmap by calling the subclass's paint(). The size is in
 * logical units: 24 by 24 at scale 2 gives 48 by 48 pixels, while paint() still draws in a 24 by
 * 24 rectangle.
 */
#include "app/ui/painted_icon_engine.h"

#include <QPainter>
#include <QPixmap>

namespace wordlark {

QPixmap PaintedIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap PaintedIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                                        qreal scale) {
    QPixmap pixmap(size * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
}

} // namespace wordlark
