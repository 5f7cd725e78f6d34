/*
 * Makes a blurred, coloured copy of a shape in software: the shape, grown by the spread, is drawn
 * as an alpha mask, blurred by repeated box passes and tinted into an image. The pixel work is
 * done at the device pixel ratio, while the position handed back stays in the shape's coordinates.
 * Callers can keep what render() returns; paint() does the whole work again at each call.
 */
#include "app/ui/shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <vector>

namespace wordlark {

namespace {

// One pass of a running-sum box blur over the alpha bytes, along rows or columns.
void boxBlur(std::vector<uchar> &alpha, int width, int height, int radius, bool horizontal) {
    if (radius <= 0)
        return;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    // Neighbours are 1 byte apart along a row and a full row apart down a column, so one loop
    // serves both directions.
    const int stride = horizontal ? 1 : width;
    std::vector<uchar> line(length);
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        uchar *start = alpha.data() + (horizontal ? l * width : l);
        // The results overwrite the source, so the line is copied out first; otherwise the running
        // sum would subtract bytes that are already blurred.
        for (int i = 0; i < length; ++i)
            line[i] = start[i * stride];
        // Starts with the window around position 0. Places beyond the ends count as 0 but still
        // count in the division, so the edges fade: with radius 1 the bytes 0, 90, 0 become 30,
        // 30, 30.
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            start[i * stride] = uchar(sum / window);
            const int out = i - radius;
            const int in = i + radius + 1;
            sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}

} // namespace

QImage Shadow::render(const QPainterPath &shape, qreal ratio, QPointF *topLeft) const {
    // The blur radius of a box shadow corresponds to a Gaussian of this sigma.
    const qreal sigma = blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
    // A Gaussian has all but vanished three sigmas out, so this margin keeps the blur from being
    // cut off. A blurRadius of 26 without spread gives a sigma of about 15.5 and a pad of 48.
    const qreal pad = std::ceil(3 * sigma + spread + 1);
    const QRectF bounds = shape.boundingRect().adjusted(-pad, -pad, pad, pad);
    // At least one pixel each way, so an empty shape still gives a valid image.
    const int width = std::max(1, int(std::ceil(bounds.width() * ratio)));
    const int height = std::max(1, int(std::ceil(bounds.height() * ratio)));

    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner scope ends the painter before the mask's bytes are read below.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.translate(-bounds.topLeft());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        QPainterPath grown = shape;
        // A stroke twice the spread wide reaches the spread's distance beyond the outline, and the
        // union fills the inside.
        if (spread > 0) {
            QPainterPathStroker stroker;
            stroker.setWidth(2 * spread);
            stroker.setJoinStyle(Qt::RoundJoin);
            grown = shape.united(stroker.createStroke(shape));
        }
        painter.drawPath(grown);
    }

    // Three box blurs approximate the Gaussian.
    const int box = int(std::lround(std::sqrt(12.0 * sigma * ratio * sigma * ratio / 3.0 + 1.0)));
    // For the sigma of 15.5 at ratio 1 the box is 31 wide and the radius 15. Without blur the box
    // is 1 and the radius 0, and boxBlur() returns at once.
    const int radius = std::max(0, (box - 1) / 2);
    std::vector<uchar> alpha(size_t(width) * height);
    // Copied row by row because QImage may pad its scan lines, while alpha is packed without gaps.
    for (int y = 0; y < height; ++y)
        std::copy_n(mask.constScanLine(y), width, alpha.begin() + y * width);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, width, height, radius, true);
        boxBlur(alpha, width, height, radius, false);
    }

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const QRgb base = color.rgba();
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The mask scales the colour's own alpha: 128 under a mask byte of 128 gives 64. The
            // pixel is then premultiplied, as the image format requires.
            const int a = qAlpha(base) * alpha[size_t(y) * width + x] / 255;
            row[x] = qPremultiply(qRgba(qRed(base), qGreen(base), qBlue(base), a));
        }
    }
    image.setDevicePixelRatio(ratio);
    // The offset only moves where the image goes; the pixels are the same for any offset.
    if (topLeft)
        *topLeft = bounds.topLeft() + offset;
    return image;
}

void Shadow::paint(QPainter &painter, const QPainterPath &shape) const {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QPointF topLeft;
    const QImage image = render(shape, ratio, &topLeft);
    painter.drawImage(topLeft, image);
}

} // namespace wordlark
