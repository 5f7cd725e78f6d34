#pragma once

#include <QPoint>
#include <QSizeF>
#include <QTransform>

#include <optional>

namespace wordlark {

// The arithmetic of a grid shown through a scene-to-screen transform: every
// square is 48 × 48 scene units, and the view zooms uniformly and pans.
class GridGeometry {
public:
    static constexpr qreal kSquare = 48;
    static constexpr qreal kMaxScale = 6.0;
    static constexpr qreal kZoomStep = 1.35;
    // How far the grid may be dragged beyond its edges, in viewport sides.
    static constexpr qreal kPanMargin = 0.6;

    GridGeometry(int columns, int rows) : m_columns(columns), m_rows(rows) {}

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    QSizeF sceneSize() const { return {m_columns * kSquare, m_rows * kSquare}; }

    static bool isEmpty(const QSizeF &viewport) { return viewport.width() <= 0 || viewport.height() <= 0; }

    // 0.94 of the scale that shows the whole grid (0.25 for an empty viewport).
    qreal fitScale(const QSizeF &viewport) const;
    // The fit scale, centred.
    QTransform fitTransform(const QSizeF &viewport) const;
    // Fitted: the scale is at most 1.01 × the fit scale (an empty viewport counts).
    bool isFitted(const QTransform &transform, const QSizeF &viewport) const;

    // Zooming about the viewport's centre, clamped to [fit, 6]; nothing when
    // the result is (about) the fit scale, and the caller fits instead.
    std::optional<QTransform> zoomed(const QTransform &current, qreal factor, const QSizeF &viewport) const;
    // Zooming about a point of the viewport (wheel and pinch), clamped to [fit, 6].
    QTransform zoomedAbout(const QTransform &current, qreal factor, const QPointF &focus,
                           const QSizeF &viewport) const;
    // The transform moved so that the viewport stays within the pan margin.
    QTransform clampedPan(const QTransform &transform, const QSizeF &viewport) const;

    // The translation that brings square (column, row) into view: each axis
    // on which the square is closer than 0.6 squares to an edge centres it.
    // Nothing when no axis has to move.
    std::optional<QTransform> revealing(const QTransform &current, const QSizeF &viewport, int column,
                                        int row) const;

    // The square under a scene point, or nothing outside the grid.
    std::optional<QPoint> squareAt(const QPointF &scenePoint) const;

private:
    int m_columns;
    int m_rows;
};

} // namespace wordlark
