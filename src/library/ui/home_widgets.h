#pragma once

#include <QToolButton>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;

namespace wordlark {

class HomeState;

// A white icon-and-label button of the home header; disabled ones are white at 38 %.
class HeaderButton : public QToolButton {
    Q_OBJECT
public:
    HeaderButton(char16_t glyph, const QString &label, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void recolor();
    char16_t m_glyph;
};

// The band at the top of the home screen: logo, name, count text and, when
// wide, the done fraction and the labelled buttons; compact, icon buttons and
// a More menu.
class HomeHeader : public QWidget {
    Q_OBJECT
public:
    HomeHeader(bool compact, QWidget *parent = nullptr);

    void refresh(const HomeState &state, bool hasLibrary);

    QString countText() const;
    // Wide only: the done fraction shown, or -1 when hidden.
    double progressShown() const;
    QAbstractButton *joinButton() const { return m_join; }
    QAbstractButton *addButton() const { return m_add; }
    QAbstractButton *folderButton() const { return m_folder; }
    QAbstractButton *rescanButton() const { return m_rescan; }
    QAbstractButton *sourcesButton() const { return m_sources; }
    QAction *sourcesAction() const { return m_sourcesAction; }
    QMenu *moreMenu() const { return m_more; }
    // Wide only: the About button.
    QAbstractButton *aboutButton() const { return m_about; }

signals:
    void joinGame();
    void addPuzzles();
    void changeLibrary();
    void rescan();
    void openSources();
    void about();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_compact;
    QLabel *m_count;
    QProgressBar *m_progress = nullptr;
    QAbstractButton *m_join;
    QAbstractButton *m_add;
    QAbstractButton *m_folder = nullptr;
    QAbstractButton *m_rescan = nullptr;
    QAbstractButton *m_sources = nullptr;
    QAbstractButton *m_about = nullptr;
    QMenu *m_more = nullptr;
    QAction *m_rescanAction = nullptr;
    QAction *m_sourcesAction = nullptr;
};

// The search field and the filter chips: dates, rating, hide completed, and
// the shown count. The compact bar scrolls its chips sideways.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    FilterBar(bool compact, QWidget *parent = nullptr);

    void refresh(const HomeState &state);

    QLineEdit *searchField() const { return m_search; }
    QToolButton *dateChip() const { return m_date; }
    QToolButton *clearDateButton() const { return m_clearDate; }
    QToolButton *ratingChip() const { return m_rating; }
    QMenu *ratingMenu() const { return m_ratingMenu; }
    QToolButton *hideCompletedChip() const { return m_hide; }
    QString shownText() const;

signals:
    void searchChanged(const QString &text);
    void pickRange();
    void clearRange();
    void ratingChosen(int filter);
    void hideCompletedToggled(bool hide);

private:
    void restyle();

    bool m_compact;
    QLineEdit *m_search;
    QToolButton *m_date;
    QToolButton *m_clearDate;
    QToolButton *m_rating;
    QMenu *m_ratingMenu;
    QToolButton *m_hide;
    QLabel *m_shown;
};

// The column titles over the wide list, placed like the row's columns.
class ListHeader : public QWidget {
    Q_OBJECT
public:
    explicit ListHeader(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(400, 34); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Lies over the whole page while files are dragged over the window; lets every
// pointer event through.
class DropOverlay : public QWidget {
    Q_OBJECT
public:
    explicit DropOverlay(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The popup of a row: "Restart puzzle" (only with a restart action) and
// "Delete puzzle". Deletes itself once closed.
QMenu *makeRowMenu(QWidget *parent, std::function<void()> restart, std::function<void()> remove);

} // namespace wordlark
