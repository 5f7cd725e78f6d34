#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

namespace wordlark {

// The WORDLARK logo: a rounded gradient square holding a 5 × 5 grid of tiles.
// The one source of the logo and of the application icon.
class LogoPainter {
public:
    // Paints the logo into the largest square centred in `area`.
    static void paint(QPainter &painter, const QRectF &area);

    // The logo as an image of side `size` (device pixels), on transparency.
    static QImage image(int size);
};

} // namespace wordlark
