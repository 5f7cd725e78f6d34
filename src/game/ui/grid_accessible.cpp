/*
 * Presents the grid's squares to screen readers as children of one accessible widget. A square has
 * no QObject of its own, so GridAccessible makes an interface for it on first request, registers
 * it with QAccessible and keeps the id in m_squares for later requests and for deletion. Squares
 * store no text or state; they read the view's current game at each call. The two announce
 * functions use the same child lookup to report focus and name changes.
 */
#include "game/ui/grid_accessible.h"

#include "game/game.h"
#include "game/solver_texts.h"
#include "game/ui/puzzle_grid_view.h"

#include <QPointer>
#include <QWindow>

namespace wordlark {

namespace {

// One square of the grid; it lives in QAccessible's registry, owned by the grid's interface.
class SquareAccessible : public QAccessibleInterface {
public:
    SquareAccessible(PuzzleGridView *view, int index) : m_view(view), m_index(index) {}

    bool isValid() const override {
        // False once the view is gone, has no game or has a game with too few squares, since a
        // reader may hold a square longer than that. The methods that read the game check this
        // first.
        return m_view && m_view->game() && m_index < m_view->game()->squareCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override { return QAccessible::Cell; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        const Game &game = *m_view->game();
        switch (t) {
        case QAccessible::Name:
            return solver_texts::squareDescription(game, m_index);
        case QAccessible::Value:
            return game.fill().at(m_index);
        default:
            return {};
        }
    }

    QRect rect() const override {
        if (!isValid())
            return {};
        // Accessibility works in screen coordinates, while squareRect is in the view's own.
        const QRect local = m_view->squareRect(m_index);
        return QRect(m_view->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const Game &game = *m_view->game();
        // Black squares cannot take focus but stay in the tree, so that child indexes equal square
        // indexes.
        state.focusable = !game.isBlack(m_index);
        state.selectable = state.focusable;
        const bool isCursor = game.cursor() == m_index;
        // The cursor's square stays selected when the keyboard focus leaves the grid, but is then
        // no longer focused.
        state.focused = isCursor && m_view->hasFocus();
        state.selected = isCursor;
        state.readOnly = game.solved();
        return state;
    }

private:
    QPointer<PuzzleGridView> m_view;
    int m_index;
};

} // namespace

GridAccessible::GridAccessible(PuzzleGridView *view) : QAccessibleWidget(view, QAccessible::Table) {}

GridAccessible::~GridAccessible() {
    // The registry owns the interfaces, and they have no QObject whose end would remove them, so
    // they are deleted here by id.
    for (const QAccessible::Id id : std::as_const(m_squares))
        QAccessible::deleteAccessibleInterface(id);
}

PuzzleGridView *GridAccessible::view() const {
    // The cast holds because the constructor takes no other kind of widget.
    return static_cast<PuzzleGridView *>(widget());
}

int GridAccessible::childCount() const {
    const Game *game = view()->game();
    return game ? game->squareCount() : 0;
}

QAccessibleInterface *GridAccessible::child(int index) const {
    // Testing the range first keeps squares registered for a larger game from being handed out for
    // a smaller one. Those in range are reused, as they look up the game themselves.
    if (index < 0 || index >= childCount())
        return nullptr;
    auto found = m_squares.constFind(index);
    if (found == m_squares.cend())
        found = m_squares.insert(
            index, QAccessible::registerAccessibleInterface(new SquareAccessible(view(), index)));
    return QAccessible::accessibleInterface(*found);
}

int GridAccessible::indexOfChild(const QAccessibleInterface *child) const {
    if (!child)
        return -1;
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
    // Searches only the squares that child has already handed out; an interface not among them
    // gives -1.
    for (auto it = m_squares.cbegin(); it != m_squares.cend(); ++it) {
        if (it.value() == id)
            return it.key();
    }
    return -1;
}

QAccessibleInterface *GridAccessible::focusChild() const {
    const Game *game = view()->game();
    return game && view()->hasFocus() ? child(game->cursor()) : nullptr;
}

QAccessibleInterface *GridAccessible::childAt(int x, int y) const {
    const std::optional<int> cell = view()->cellAt(view()->mapFromGlobal(QPoint(x, y)));
    return cell ? child(*cell) : nullptr;
}

QString GridAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name)
        return QStringLiteral("Crossword grid");
    return QAccessibleWidget::text(t);
}

// Only while a screen reader listens: Qt drops the events otherwise.
void announceCursor(PuzzleGridView *view, int cursor) {
    // A cursor move while the focus is elsewhere must not pull the reader to the grid.
    if (!QAccessible::isActive() || !view->hasFocus())
        return;
    if (QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(view)) {
        if (QAccessibleInterface *square = grid->child(cursor)) {
            QAccessibleEvent focus(square, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

void announceSquareChanged(PuzzleGridView *view, int index) {
    // There is no focus test here, because a square's text can change while the focus is
    // elsewhere.
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(view)) {
        if (QAccessibleInterface *square = grid->child(index)) {
            QAccessibleEvent changed(square, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
    }
}

} // namespace wordlark
