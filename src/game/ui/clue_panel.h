#pragma once

#include "game/remote_view.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;

namespace wordlark {

class ClueTabs;
class ClueTile;
class ElidedText;
class Game;
class PinnedClue;
struct Word;

// The across and down clue lists with their tabs, and the crossing clue pinned
// above the list when it is in the other direction.
class CluePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;

    explicit CluePanel(Game &game, QWidget *parent = nullptr);

    // Brings every piece up to date with the game, the list shown, the other
    // players and this player's colour.
    void refresh(bool showingAcross, const RemoteView &remote, const QColor &localColor);
    void setNameShown(std::function<QString(const QString &)> shown);

    // Scrolls the list so the word's tile sits at 35 % of its height; nothing
    // when the panel or the tile is not on screen.
    void scrollTo(const Word *word, bool animate = true);

    bool showingAcross() const { return m_showingAcross; }
    ClueTile *tile(const Word *word) const { return m_tiles.value(word); }
    QScrollArea *list(bool across) const { return across ? m_acrossList : m_downList; }
    PinnedClue *pinned() const { return m_pinned; }
    ClueTabs *tabs() const { return m_tabs; }

signals:
    void wordChosen(const wordlark::Word *word);
    void tabChosen(bool across);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QScrollArea *makeList(bool across);

    Game &m_game;
    ClueTabs *m_tabs;
    PinnedClue *m_pinned;
    QStackedWidget *m_lists;
    QScrollArea *m_acrossList;
    QScrollArea *m_downList;
    QHash<const Word *, ClueTile *> m_tiles;
    QVariantAnimation *m_scroll;
    bool m_showingAcross = true;
};

// The two tabs, "Across" and "Down", each with its number of words. From the
// keyboard, the arrows and Space switch them.
class ClueTabs : public QWidget {
    Q_OBJECT
public:
    ClueTabs(int acrossCount, int downCount, QWidget *parent = nullptr);
    void setShowingAcross(bool across);
    QRect tabRect(bool across) const;
    QSize sizeHint() const override;

signals:
    void chosen(bool across);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void describe();

    int m_acrossCount;
    int m_downCount;
    bool m_showingAcross = true;
};

// The crossing clue above the list.
class PinnedClue : public QWidget {
    Q_OBJECT
public:
    explicit PinnedClue(QWidget *parent = nullptr);
    void setWord(const Word *word);
    const Word *word() const { return m_word; }

signals:
    void chosen(const wordlark::Word *word);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void recolor();

    const Word *m_word = nullptr;
    QLabel *m_heading;
    ElidedText *m_clue;
};

} // namespace wordlark
