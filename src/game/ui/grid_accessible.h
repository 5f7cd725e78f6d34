#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace wordlark {

class PuzzleGridView;

// The grid as screen readers see it: a table whose cells are the squares. Each
// square reads its number, its clue in the direction being solved, its letter or
// "empty" and its marks; the cursor's square is the focused child.
class GridAccessible : public QAccessibleWidget {
public:
    explicit GridAccessible(PuzzleGridView *view);
    ~GridAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;

    PuzzleGridView *view() const;

private:
    mutable QHash<int, QAccessible::Id> m_squares;
};

// Tells screen readers that the cursor moved to `cursor`, or that the square's
// text changed.
void announceCursor(PuzzleGridView *view, int cursor);
void announceSquareChanged(PuzzleGridView *view, int index);

} // namespace wordlark
