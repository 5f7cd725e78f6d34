#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace wordlark {

class HomeState;
struct Entry;

// The filtered library as a list model: one row per shown entry, in list order.
// Rows are reset whenever the state changes; the views paint from the state.
class LibraryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The index of the row's entry in HomeState::entries().
    static constexpr int kEntryRole = Qt::UserRole + 1;

    explicit LibraryListModel(HomeState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    HomeState &state() const { return m_state; }
    const Entry &entryAt(int row) const;

private:
    HomeState &m_state;
};

// Paints one row: striped, the suggestion highlighted, done titles struck
// through, amber progress bars. Wide rows have the DONE, DATE, TITLE, AUTHOR
// and RATING columns; compact rows stack the title over date and author.
class LibraryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kWideHeight = 46;
    static constexpr int kCompactHeight = 66;

    // Where the parts of a row lie.
    struct Geometry {
        QRectF checkbox;
        QRectF date;
        QRectF title; // title with its icons, status and bar (wide); title line (compact)
        QRectF author;
        QRectF stars;
    };

    LibraryRowDelegate(HomeState &state, bool compact, QObject *parent = nullptr);

    static Geometry geometry(const QRect &row, bool compact);
    // The column title positions of the wide header, matching the rows.
    static Geometry headerGeometry(const QRect &row) { return geometry(row, false); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The tooltip at `point` of a row, or "".
    QString toolTipAt(const QRect &row, const Entry &entry, const QPoint &point) const;

private:
    struct TitleParts {
        QRectF notes, pdf, bar;
    };
    TitleParts titleParts(const QRect &row, const Entry &entry) const;
    qreal compactMetaWidth(const QRectF &line, const Entry &entry) const;
    QColor emptyStars(const Entry &entry) const;
    void paintWide(QPainter &painter, const QRect &row, const Entry &entry) const;
    void paintCompact(QPainter &painter, const QRect &row, const Entry &entry) const;

    HomeState &m_state;
    bool m_compact;
};

// The list view of the library: a tap on the checkbox or the stars changes
// them, a tap elsewhere asks for the suggestion, a double tap opens (wide
// only), a secondary click asks for the row menu. From the keyboard, arrows
// move between rows, Enter opens, Space suggests, D marks done, 0 to 5 rate,
// and the Menu key asks for the row menu. Compact lists grow to their whole
// height so that the page scrolls them with the card above.
class LibraryListView : public QListView {
    Q_OBJECT
public:
    LibraryListView(LibraryListModel *model, bool compact, QWidget *parent = nullptr);

    bool isCompact() const { return m_compact; }
    // The visual rectangle of the row, for tests.
    QRect rowRect(int row) const { return visualRect(model()->index(row, 0)); }

    QSize sizeHint() const override;

signals:
    void doneToggled(int entryIndex, bool done);
    void starsChosen(int entryIndex, int stars);
    void tapped(int entryIndex);
    void doubleTapped(int entryIndex);
    void menuRequested(int entryIndex, const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void fitHeight();
    void rememberCurrent();
    void restoreCurrent();

    bool m_compact;
    int m_pressedRow = -1;
    QString m_currentStem; // the keyboard's row across the model's resets
};

} // namespace wordlark
