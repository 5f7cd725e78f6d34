#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QStackedWidget;
class QVariantAnimation;

namespace wordlark {

class ElidedText;
class GridPreview;
class HomeState;
class PuzFile;
class StarRating;
struct Entry;

// The colour-coded labels over the suggestion's title.
class PillRow : public QWidget {
    Q_OBJECT
public:
    struct Pill {
        QString text;
        QColor color;
    };
    explicit PillRow(QWidget *parent = nullptr);
    void setPills(QList<Pill> pills);
    const QList<Pill> &pills() const { return m_pills; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Pill> m_pills;
};

// The suggested puzzle: its grid, pills, title, date and author, notes, rating
// and done mark, and the buttons that play, print, mark done, randomize and
// restart it. A new suggestion cross-fades in.
class SuggestionCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 220;
    // The parsed puzzle of an entry, or nullptr for a PDF-only one.
    using PuzzleOf = std::function<const PuzFile *(const Entry &)>;

    SuggestionCard(HomeState &state, PuzzleOf puzzleOf, bool compact, QWidget *parent = nullptr);

    // Shows the state's current entry.
    void refresh();
    void setPrinting(bool printing);

    QPushButton *playButton() const { return m_play; }
    QAbstractButton *printButton() const { return m_print; }
    QAbstractButton *markDoneButton() const { return m_markDone; }
    QAbstractButton *randomizeButton() const { return m_randomize; }
    QPushButton *restartButton() const { return m_restart; }
    QCheckBox *completeBox() const { return m_complete; }
    StarRating *stars() const { return m_stars; }
    PillRow *pills() const { return m_pills; }
    QString titleText() const;
    QString metaText() const;
    // Whether the PDF box stands in for the grid.
    bool showsPdfBox() const;
    bool isFading() const;

signals:
    void playRequested();
    void printRequested();
    void markDoneRequested();
    void randomizeRequested();
    void restartRequested();
    void starsChosen(int stars);
    void doneToggled(bool done);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void restyle();
    void fadeFrom(const QPixmap &old);

    HomeState &m_state;
    PuzzleOf m_puzzleOf;
    bool m_compact;
    QString m_shownStem;
    bool m_printing = false;

    QStackedWidget *m_content;
    QLabel *m_empty;
    QWidget *m_card;
    QStackedWidget *m_previewStack;
    GridPreview *m_preview;
    QWidget *m_pdfBox;
    PillRow *m_pills;
    ElidedText *m_title;
    QLabel *m_meta;
    ElidedText *m_notes = nullptr;
    StarRating *m_stars;
    QCheckBox *m_complete;
    QLabel *m_completeLabel;
    QPushButton *m_play;
    QAbstractButton *m_print;
    QAbstractButton *m_markDone;
    QAbstractButton *m_randomize;
    QPushButton *m_restart;
    QLabel *m_fadeOverlay;
    QVariantAnimation *m_fade;
};

} // namespace wordlark
