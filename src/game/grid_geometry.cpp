/*
 * Computes how a grid is scaled and placed in a viewport, storing only its column and row counts.
 * Transforms come in and go out as values; they are taken to be a uniform scale plus a shift, so
 * m11 stands for the scale of both axes. fitScale() is the lower zoom limit for the zoom methods,
 * and zoomedAbout() also passes its result through clampedPan().
 */
#include "game/grid_geometry.h"

#include <algorithm>
#include <cmath>

namespace wordlark {

qreal GridGeometry::fitScale(const QSizeF &viewport) const {
    // Also guards the divisions below against a grid of size zero.
    if (isEmpty(viewport) || m_columns <= 0 || m_rows <= 0)
        return 0.25;
    const QSizeF scene = sceneSize();
    // The tighter side decides: 15 × 15 squares are 720 units, so a viewport of 1000 × 800 gives
    // 0.94 * 800 / 720, about 1.04.
    return 0.94 * std::min(viewport.width() / scene.width(), viewport.height() / scene.height());
}

QTransform GridGeometry::fitTransform(const QSizeF &viewport) const {
    const qreal s = fitScale(viewport);
    const QSizeF scene = sceneSize();
    return QTransform(s, 0, 0, s, (viewport.width() - scene.width() * s) / 2,
                      (viewport.height() - scene.height() * s) / 2);
}

bool GridGeometry::isFitted(const QTransform &transform, const QSizeF &viewport) const {
    return isEmpty(viewport) || transform.m11() <= 1.01 * fitScale(viewport);
}

std::optional<QTransform> GridGeometry::zoomed(const QTransform &current, qreal factor,
                                               const QSizeF &viewport) const {
    const qreal s = current.m11();
    const qreal fit = fitScale(viewport);
    const qreal next = std::clamp(s * factor, fit, kMaxScale);
    if (next <= 1.001 * fit)
        return std::nullopt;
    const qreal cx = viewport.width() / 2, cy = viewport.height() / 2;
    // The step actually taken after clamping: from 5, a factor of 1.35 asks for 6.75, is held at 6
    // and gives k = 1.2.
    const qreal k = next / s;
    // Scale about the centre, after the current transform.
    return current * QTransform(k, 0, 0, k, cx - k * cx, cy - k * cy);
}

QTransform GridGeometry::zoomedAbout(const QTransform &current, qreal factor, const QPointF &focus,
                                     const QSizeF &viewport) const {
    const qreal s = current.m11();
    const qreal next = std::clamp(s * factor, fitScale(viewport), kMaxScale);
    const qreal k = next / s;
    // The shift keeps `focus` in place, as k * x + (x - k * x) = x; clampedPan() may then move it
    // to respect the margin.
    return clampedPan(current * QTransform(k, 0, 0, k, focus.x() - k * focus.x(), focus.y() - k * focus.y()),
                      viewport);
}

QTransform GridGeometry::clampedPan(const QTransform &transform, const QSizeF &viewport) const {
    const qreal s = transform.m11();
    const qreal margin = kPanMargin * std::max(viewport.width(), viewport.height());
    const QSizeF scene = sceneSize();
    auto clampAxis = [&](qreal t, qreal view, qreal length) {
        // The viewport [−t, view − t] / s must stay inside [−margin, length + margin].
        const qreal low = view - (length + margin) * s;
        const qreal high = margin * s;
        // The grid and its margins are too small to fill the view, so no shift meets both bounds
        // and the grid is centred. For length 240, view 1000, margin 600 and s = 0.5, low is 580
        // and high 300, which gives 440.
        if (low > high)
            return (view - length * s) / 2;
        return std::clamp(t, low, high);
    };
    return QTransform(s, 0, 0, s, clampAxis(transform.dx(), viewport.width(), scene.width()),
                      clampAxis(transform.dy(), viewport.height(), scene.height()));
}

std::optional<QTransform> GridGeometry::revealing(const QTransform &current, const QSizeF &viewport,
                                                  int column, int row) const {
    const qreal s = current.m11();
    const qreal e = kSquare * s;
    const qreal m = 0.6 * e;
    auto axis = [&](int index, qreal t, qreal view) {
        const qreal start = index * e + t;
        // At scale 1 the limit is 28.8: square 0 at shift 0 in a view of 400 is too close and
        // moves to 200 - 0 - 24 = 176.
        if (start < m || start + e > view - m)
            return view / 2 - index * e - e / 2;
        return t;
    };
    const qreal tx = axis(column, current.dx(), viewport.width());
    const qreal ty = axis(row, current.dy(), viewport.height());
    // Exact comparison works here because an axis that need not move returns its shift untouched.
    if (tx == current.dx() && ty == current.dy())
        return std::nullopt;
    return QTransform(s, 0, 0, s, tx, ty);
}

std::optional<QPoint> GridGeometry::squareAt(const QPointF &scenePoint) const {
    // Rounds down, not towards zero: x = -10 must give column -1 and be rejected, not column 0.
    const int column = int(std::floor(scenePoint.x() / kSquare));
    const int row = int(std::floor(scenePoint.y() / kSquare));
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return std::nullopt;
    return QPoint(column, row);
}

} // namespace wordlark
