#pragma once

#include <QIconEngine>

namespace wordlark {

// An icon that paints itself at whatever size and pixel ratio it is asked for;
// subclasses give paint() and clone().
class PaintedIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
};

} // namespace wordlark
