/*
 * Draws a game's grid through one scene-to-view transform and lets pointer, wheel and gesture
 * input change that transform or act on the game. Input handlers ask GridGeometry for a permitted
 * transform and apply it through setSceneTransform(), directly or by way of the animation. Changes
 * in the game come back through gameChanged(), which compares the game with a snapshot of what was
 * last shown, repaints the difference, informs screen readers and then brings a moved cursor into
 * view. Direct manipulation stops a running animation first, since its next step would otherwise
 * overwrite the user's movement.
 */
#include "game/ui/puzzle_grid_view.h"

#include "app/ui/icons.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"
#include "game/grid_painter.h"
#include "game/ui/accessible_widgets.h"
#include "game/ui/grid_accessible.h"

#include <QApplication>
#include <QFrame>
#include <QGestureEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace wordlark {

namespace {

constexpr int kControlsInset = 14;
// More squares than this changed at once: repaint everything.
constexpr int kPartialRepaintLimit = 64;
// Zoom per notch of a mouse wheel.
constexpr qreal kWheelStep = 1.2;

// Blends two transforms made of a uniform scale and an offset; rotation and shear are not carried
// over. Going from scale 1 to scale 2, t = 0.5 gives 1.5.
QTransform lerp(const QTransform &a, const QTransform &b, qreal t) {
    auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
    const qreal s = mix(a.m11(), b.m11());
    return QTransform(s, 0, 0, s, mix(a.dx(), b.dx()), mix(a.dy(), b.dy()));
}

// The zoom buttons in the bottom-right corner of the grid area.
class ZoomControls : public QFrame {
public:
    explicit ZoomControls(PuzzleGridView *view) : QFrame(view) {
        setObjectName(QStringLiteral("zoomControls"));
        setAttribute(Qt::WA_StyledBackground);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(4, 4, 4, 4);
        column->setSpacing(0);
        auto add = [&](char16_t glyph, const QString &tip, std::function<void()> action) {
            auto *button = new QToolButton(this);
            button->setToolTip(tip);
            button->setAccessibleName(tip);
            button->setCursor(Qt::PointingHandCursor);
            // Tab reaches the button, but a click does not move the focus to it.
            button->setFocusPolicy(Qt::TabFocus);
            button->setIconSize(QSize(22, 22));
            // Kept on the button so that restyle() can render the icon again in another theme's
            // colour.
            button->setProperty("glyph", int(glyph));
            connect(button, &QToolButton::clicked, this, std::move(action));
            column->addWidget(button);
        };
        add(icons::kAdd, QStringLiteral("Zoom in"), [view] { view->zoom(GridGeometry::kZoomStep); });
        add(icons::kRemove, QStringLiteral("Zoom out"), [view] { view->zoom(1 / GridGeometry::kZoomStep); });
        add(icons::kFitScreen, QStringLiteral("Fit puzzle to window"), [view] { view->fit(); });
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(10);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 70));
        setGraphicsEffect(shadow);
        restyle();
    }

    // Called by the constructor and again by the view's changeEvent(), because the style sheet and
    // the icons have the theme's colours baked in.
    void restyle() {
        const Theme &theme = currentTheme();
        setStyleSheet(QStringLiteral("#zoomControls { background-color: %1; border-radius: 14px; }")
                          .arg(theme.palette.surface.name()));
        for (auto *button : findChildren<QToolButton *>())
            button->setIcon(
                Icons::icon(char16_t(button->property("glyph").toInt()), theme.scheme.onSurfaceVariant));
    }
};

} // namespace

PuzzleGridView::PuzzleGridView(QWidget *parent)
    : QWidget(parent), m_animation(new QVariantAnimation(this)), m_zoomControls(new ZoomControls(this)) {
    // Qt no longer clears the background, so paintEvent() has to fill the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The page hands its keyboard focus here, so screen readers find the squares.
    setFocusPolicy(Qt::StrongFocus);
    installSolverAccessibility();
    setMouseTracking(false);
    grabGesture(Qt::PinchGesture);

    // The animation only runs a progress value from 0 to 1; the transforms it blends are m_from
    // and m_to, set by animateTo() before each start.
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setSceneTransform(lerp(m_from, m_to, value.toReal())); });

    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    // Acts while the button is still down. m_longPressed then tells the release not to count as a
    // tap as well, and keeps later movement from starting a pan.
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressed || m_panning)
            return;
        m_longPressed = true;
        secondaryTap(m_pressAt);
    });
}

// Defined here, where GridPainter is a complete type, as the unique_ptr needs that to delete it;
// the header only declares the class.
PuzzleGridView::~PuzzleGridView() = default;

// Without a game this is a 0 by 0 grid, so callers can use the result without a null check.
GridGeometry PuzzleGridView::geometry() const {
    return m_game ? GridGeometry(m_game->puz().width(), m_game->puz().height()) : GridGeometry(0, 0);
}

void PuzzleGridView::setGame(Game *game) {
    if (m_game == game)
        return;
    // Cuts the old game's signals off, so its later changes no longer reach this view.
    if (m_game)
        disconnect(m_game, nullptr, this, nullptr);
    m_game = game;
    // Starts from the game's present cursor, so the first change scrolls only if the cursor really
    // moves.
    m_lastCursor = game ? game->cursor() : -1;
    if (game)
        connect(game, &Game::changed, this, &PuzzleGridView::gameChanged);
    rebuildPainter();
    // A new puzzle appears in place instead of gliding from the previous puzzle's transform.
    if (!GridGeometry::isEmpty(viewport()))
        fit(false);
}

void PuzzleGridView::setHighlights(QHash<int, QColor> highlights) {
    if (highlights == m_highlights)
        return;
    m_highlights = std::move(highlights);
    rebuildPainter();
}

void PuzzleGridView::setOthersCursors(QHash<int, QColor> cursors) {
    if (cursors == m_othersCursors)
        return;
    m_othersCursors = std::move(cursors);
    rebuildPainter();
}

// The game, the palette and the two colour maps are handed over when the painter is constructed,
// so replacing any of them calls for a new painter. Changes within the game do not: gameChanged()
// keeps the painter and repaints. Without a game there is no painter and paintEvent() leaves just
// the background.
void PuzzleGridView::rebuildPainter() {
    m_painter =
        m_game ? std::make_unique<GridPainter>(*m_game, wordlark::palette(), m_highlights, m_othersCursors)
               : nullptr;
    rememberShown();
    update();
}

// Takes the snapshot the next gameChanged() compares against. It must follow that comparison, or
// the differences would be lost.
void PuzzleGridView::rememberShown() {
    if (!m_game)
        return;
    m_shownFill = m_game->fill();
    m_shownMarks = m_game->marks();
    m_shownPencil = m_game->pencil();
    m_shownCursor = m_game->cursor();
    const Word *word = m_game->currentWord();
    m_shownWord = word ? word->cells : QList<int>();
}

// Squares are numbered row by row: in a grid 15 wide, index 17 is column 2, row 1. The result is
// rounded outwards to whole pixels, and is empty without a game or for an index out of range.
QRect PuzzleGridView::squareRect(int index) const {
    if (!m_game || index < 0 || index >= m_game->squareCount())
        return {};
    const int columns = m_game->puz().width();
    const QRectF square((index % columns) * GridGeometry::kSquare, (index / columns) * GridGeometry::kSquare,
                        GridGeometry::kSquare, GridGeometry::kSquare);
    return m_transform.mapRect(square).toAlignedRect();
}

// Needs a game and a valid index, as it checks neither; gameChanged() filters out negative indexes
// before calling.
QRect PuzzleGridView::screenRect(int index) const {
    const int columns = m_game->puz().width();
    const QRectF square((index % columns) * GridGeometry::kSquare, (index / columns) * GridGeometry::kSquare,
                        GridGeometry::kSquare, GridGeometry::kSquare);
    // A little extra for antialiased edges and the other players' outlines.
    return m_transform.mapRect(square).toAlignedRect().adjusted(-2, -2, 2, 2);
}

void PuzzleGridView::gameChanged() {
    if (!m_game)
        return;
    QList<int> touched;
    // Copied because rememberShown() overwrites the snapshot before the announcements below need
    // the old cursor and word.
    const int shownCursor = m_shownCursor;
    const QList<int> shownWord = m_shownWord;
    const QStringList &fill = m_game->fill();
    const QList<Mark> &marks = m_game->marks();
    const QList<bool> &pencil = m_game->pencil();
    // With a different number of squares the indexes can't be compared, so the loop is skipped and
    // the whole view repainted.
    const bool sameSize = m_shownFill.size() == fill.size();
    // Stops as soon as the limit is passed, since the exact list no longer matters by then.
    for (int i = 0; sameSize && i < fill.size() && touched.size() <= kPartialRepaintLimit; ++i) {
        if (fill[i] != m_shownFill[i] || marks[i] != m_shownMarks[i] || pencil[i] != m_shownPencil[i])
            touched.append(i);
    }
    const Word *word = m_game->currentWord();
    const QList<int> wordCells = word ? word->cells : QList<int>();
    // The square left behind has to lose its cursor and the new one has to gain it. The same goes
    // for the old and new word below: moving between two words of 15 adds 2 + 15 + 15 = 32
    // entries, still within the limit of 64. Duplicates count towards it.
    if (m_game->cursor() != m_shownCursor)
        touched << m_shownCursor << m_game->cursor();
    if (wordCells != m_shownWord)
        touched << m_shownWord << wordCells;

    if (!sameSize || touched.size() > kPartialRepaintLimit) {
        update();
    } else {
        QRegion region;
        // An index of -1 stands for no cursor and has no square to repaint.
        for (int index : touched)
            if (index >= 0)
                region += screenRect(index);
        if (!region.isEmpty())
            update(region);
    }
    rememberShown();

    // Screen readers hear of changed squares, then of where the cursor is.
    if (sameSize && touched.size() <= kPartialRepaintLimit) {
        // The cursor's square is left out, because announceCursor() covers it afterwards.
        for (const int index : std::as_const(touched)) {
            if (index >= 0 && index != m_game->cursor())
                announceSquareChanged(this, index);
        }
    }
    if (m_game->cursor() != shownCursor || wordCells != shownWord || touched.contains(m_game->cursor()))
        announceCursor(this, m_game->cursor());

    if (m_game->cursor() != m_lastCursor) {
        m_lastCursor = m_game->cursor();
        // Runs from the event loop, after the current change has been handled. With `this` as
        // context, the call is dropped if the view is destroyed first.
        QTimer::singleShot(0, this, [this, cursor = m_lastCursor] { ensureVisible(cursor); });
    }
}

bool PuzzleGridView::isAnimating() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

bool PuzzleGridView::isFitted() const {
    return geometry().isFitted(m_transform, viewport());
}

// Every change of the transform passes through here. An equal transform is ignored, so listeners
// hear only of real changes.
void PuzzleGridView::setSceneTransform(const QTransform &transform) {
    if (transform == m_transform)
        return;
    m_transform = transform;
    update();
    emit sceneTransformChanged();
}

void PuzzleGridView::animateTo(const QTransform &target) {
    // With reduced motion the view jumps to the target instead.
    if (Motion::instance().reduced()) {
        stopAnimation();
        setSceneTransform(target);
        return;
    }
    m_animation->stop();
    // Starts from what is on screen now, so a new target given in mid-animation continues smoothly
    // from there.
    m_from = m_transform;
    m_to = target;
    m_animation->start();
}

void PuzzleGridView::stopAnimation() {
    m_animation->stop();
}

void PuzzleGridView::fit(bool animate) {
    if (GridGeometry::isEmpty(viewport()))
        return;
    const QTransform target = geometry().fitTransform(viewport());
    if (animate) {
        animateTo(target);
    } else {
        stopAnimation();
        setSceneTransform(target);
    }
}

// When zoomed() yields no target for the factor, the whole puzzle is fitted instead.
void PuzzleGridView::zoom(qreal factor) {
    if (const auto target = geometry().zoomed(m_transform, factor, viewport()))
        animateTo(*target);
    else
        fit();
}

// Does nothing while an animation runs, so as not to replace its target, nor when the puzzle is
// fitted and already in view.
void PuzzleGridView::ensureVisible(int cursor) {
    if (!m_game || GridGeometry::isEmpty(viewport()) || isAnimating() || isFitted())
        return;
    const int columns = m_game->puz().width();
    if (const auto target = geometry().revealing(m_transform, viewport(), cursor % columns, cursor / columns))
        animateTo(*target);
}

// A gesture may end at a transform that counts as fitted without being exact; this settles it on
// the exact fit.
void PuzzleGridView::endInteraction() {
    if (isFitted())
        fit();
}

std::optional<int> PuzzleGridView::cellAt(const QPointF &point) const {
    if (!m_game)
        return std::nullopt;
    // Undoes the scene transform: at scale 2 and offset 10, view x 50 becomes scene x 20.
    const auto square = geometry().squareAt(m_transform.inverted().map(point));
    if (!square)
        return std::nullopt;
    const int index = square->y() * m_game->puz().width() + square->x();
    if (m_game->isBlack(index))
        return std::nullopt;
    return index;
}

void PuzzleGridView::refocus() {
    if (m_refocus)
        m_refocus();
}

void PuzzleGridView::tap(const QPointF &point) {
    if (const auto index = cellAt(point); index && m_game)
        m_game->selectCell(*index);
    // The focus goes back even if the tap hit a block or the margin.
    refocus();
}

void PuzzleGridView::secondaryTap(const QPointF &point) {
    if (const auto index = cellAt(point); index && m_game) {
        // The cursor moves only if it is elsewhere, so marking the current square does not select
        // it a second time.
        if (*index != m_game->cursor())
            m_game->selectCell(*index);
        m_game->toggleUnsure(*index);
    }
    refocus();
}

void PuzzleGridView::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    // Filled before the transform is set, as the exposed rectangle is in view coordinates. The
    // painter below gets the same rectangle mapped back to the scene.
    painter.fillRect(event->rect(), wordlark::palette().background);
    if (!m_painter)
        return;
    painter.setTransform(m_transform);
    m_painter->paint(painter, m_transform.inverted().mapRect(QRectF(event->rect())));
}

void PuzzleGridView::resizeEvent(QResizeEvent *event) {
    const QSize hint = m_zoomControls->sizeHint();
    m_zoomControls->setGeometry(width() - kControlsInset - hint.width(),
                                height() - kControlsInset - hint.height(), hint.width(), hint.height());
    if (size() != m_viewport) {
        const QSizeF old = viewport();
        const bool wasEmpty = GridGeometry::isEmpty(old);
        // Must be judged against the old viewport, before m_viewport takes the new size. A fitted
        // puzzle is then fitted again, without animation on the first real size; otherwise the
        // cursor is kept in view.
        const bool wasFitted = geometry().isFitted(m_transform, old);
        m_viewport = size();
        QTimer::singleShot(0, this, [this, wasEmpty, wasFitted] {
            if (wasFitted)
                fit(!wasEmpty);
            else if (m_game)
                ensureVisible(m_game->cursor());
        });
    }
    QWidget::resizeEvent(event);
}

void PuzzleGridView::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_panning = false;
        m_longPressed = false;
        m_pressAt = event->position();
        m_pressTransform = m_transform;
        m_longPress.start();
    }
    event->accept();
}

void PuzzleGridView::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressed)
        return;
    const QPointF delta = event->position() - m_pressAt;
    // Small movements below the platform's drag distance still count as a tap. After a long press
    // no pan begins.
    if (!m_panning && !m_longPressed && delta.manhattanLength() >= QApplication::startDragDistance()) {
        m_panning = true;
        m_longPress.stop();
        stopAnimation();
        // The pan is measured from here rather than from the press, so the grid does not jump by
        // the distance already moved.
        m_pressTransform = m_transform;
        m_pressAt = event->position();
        return;
    }
    if (m_panning) {
        QTransform moved = m_pressTransform;
        // translate() works in scene units, hence the division: dragging 30 pixels at scale 2
        // moves 15 units, which is 30 pixels on screen. Using the total distance from the start
        // keeps the pan tied to the pointer after it was held at an edge.
        moved.translate(delta.x() / moved.m11(), delta.y() / moved.m11());
        setSceneTransform(geometry().clampedPan(moved, viewport()));
    }
}

void PuzzleGridView::mouseReleaseEvent(QMouseEvent *event) {
    // A right click acts on release and leaves the state of a left press alone.
    if (event->button() == Qt::RightButton) {
        secondaryTap(event->position());
        return;
    }
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    m_longPress.stop();
    if (m_panning)
        endInteraction();
    else if (!m_longPressed)
        tap(event->position());
    m_panning = false;
}

void PuzzleGridView::wheelEvent(QWheelEvent *event) {
    event->accept();
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas, as trackpads send them, pan the grid; with Ctrl held, or from a wheel without
    // them, the event zooms.
    const bool trackpadScroll = !pixels.isNull() && !(event->modifiers() & Qt::ControlModifier);
    stopAnimation();
    if (trackpadScroll) {
        QTransform moved = m_transform;
        moved.translate(pixels.x() / moved.m11(), pixels.y() / moved.m11());
        setSceneTransform(geometry().clampedPan(moved, viewport()));
        return;
    }
    // A notch is 120 units: 240 gives 2 notches and a factor of 1.2 * 1.2 = 1.44, and -120 gives 1
    // / 1.2.
    const qreal notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    setSceneTransform(
        geometry().zoomedAbout(m_transform, std::pow(kWheelStep, notches), event->position(), viewport()));
    endInteraction();
}

bool PuzzleGridView::pinch(QGestureEvent *event) {
    auto *gesture = static_cast<QPinchGesture *>(event->gesture(Qt::PinchGesture));
    if (!gesture)
        return false;
    if (gesture->state() == Qt::GestureStarted)
        stopAnimation();
    if (gesture->changeFlags() & QPinchGesture::ScaleFactorChanged) {
        // The centre comes in screen coordinates. The scale factor is relative to the previous
        // step, so it is applied to the current transform.
        const QPointF focus = mapFromGlobal(gesture->centerPoint());
        setSceneTransform(geometry().zoomedAbout(m_transform, gesture->scaleFactor(), focus, viewport()));
    }
    if (gesture->state() == Qt::GestureFinished || gesture->state() == Qt::GestureCanceled)
        endInteraction();
    event->accept();
    return true;
}

bool PuzzleGridView::event(QEvent *event) {
    if (event->type() == QEvent::Gesture)
        return pinch(static_cast<QGestureEvent *>(event));
    // Native zoom values are increments: 0.05 means a factor of 1.05. Other native gestures are
    // consumed without effect.
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::BeginNativeGesture) {
            stopAnimation();
        } else if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            setSceneTransform(
                geometry().zoomedAbout(m_transform, 1 + gesture->value(), gesture->position(), viewport()));
        } else if (gesture->gestureType() == Qt::EndNativeGesture) {
            endInteraction();
        }
        return true;
    }
    return QWidget::event(event);
}

void PuzzleGridView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // The cast holds because the constructor creates this widget as ZoomControls, a class
        // known only in this file.
        static_cast<ZoomControls *>(m_zoomControls)->restyle();
        rebuildPainter();
    }
    QWidget::changeEvent(event);
}

} // namespace wordlark

#include "moc_puzzle_grid_view.cpp"
