#pragma once

#include "game/game.h"
#include "game/grid_geometry.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;
class QGestureEvent;

namespace wordlark {

class GridPainter;

// Shows a game's grid: fits it to the area, zooms and pans, keeps the cursor
// in view and turns taps into game actions. Everything shown comes from the
// game and the two maps of other players; the view keeps only its transform.
class PuzzleGridView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 200;
    static constexpr int kLongPressMs = 500;

    explicit PuzzleGridView(QWidget *parent = nullptr);
    ~PuzzleGridView() override;

    void setGame(Game *game);
    Game *game() const { return m_game; }
    // Squares of other players' words, and their cursors, in their colours.
    void setHighlights(QHash<int, QColor> highlights);
    void setOthersCursors(QHash<int, QColor> cursors);
    // Hands the keyboard focus back to the page after a tap.
    void setRefocus(std::function<void()> refocus) { m_refocus = std::move(refocus); }

    // Fits and centres the whole puzzle.
    void fit(bool animate = true);
    // Zooms about the viewport's centre (the buttons use 1.35 and 1 / 1.35).
    void zoom(qreal factor);

    const QTransform &sceneTransform() const { return m_transform; }
    bool isAnimating() const;
    bool isFitted() const;
    // The square under a point of the view, or nothing (blocks and margins).
    std::optional<int> cellAt(const QPointF &point) const;
    // Where a square is drawn, in the view's coordinates.
    QRect squareRect(int index) const;
    void setLongPressMs(int ms) { m_longPress.setInterval(ms); }

signals:
    void sceneTransformChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    GridGeometry geometry() const;
    QSizeF viewport() const { return QSizeF(m_viewport); }
    void setSceneTransform(const QTransform &transform);
    void animateTo(const QTransform &target);
    void stopAnimation();
    void endInteraction();
    void ensureVisible(int cursor);
    void gameChanged();
    void rebuildPainter();
    void rememberShown();
    QRect screenRect(int index) const;
    void tap(const QPointF &point);
    void secondaryTap(const QPointF &point);
    void refocus();
    bool pinch(QGestureEvent *event);

    QPointer<Game> m_game;
    QHash<int, QColor> m_highlights;
    QHash<int, QColor> m_othersCursors;
    std::function<void()> m_refocus;
    std::unique_ptr<GridPainter> m_painter;

    QTransform m_transform;
    QVariantAnimation *m_animation;
    QTransform m_from;
    QTransform m_to;
    QSize m_viewport;
    int m_lastCursor = -1;

    // What was painted last, so a change repaints only the squares it touched.
    QStringList m_shownFill;
    QList<Mark> m_shownMarks;
    QList<bool> m_shownPencil;
    int m_shownCursor = -1;
    QList<int> m_shownWord;

    // Pointer state.
    QPointF m_pressAt;
    QTransform m_pressTransform;
    bool m_pressed = false;
    bool m_panning = false;
    bool m_longPressed = false;
    QTimer m_longPress;

    QWidget *m_zoomControls;
};

} // namespace wordlark
