#pragma once

#include "game/game.h"

#include <QWidget>

#include <optional>

class QMenu;

namespace wordlark {

class ElidedText;
class Chip;
class HeaderIcon;
class ProgressChip;

// The bar at the top of the solver page. Wide: title and subtitle, progress,
// time, the assist menus and the dialogs. Compact: title and a status line,
// the clue drawer and a More menu.
class SolverHeader : public QWidget {
    Q_OBJECT
public:
    SolverHeader(bool compact, QWidget *parent = nullptr);

    bool isCompact() const { return m_compact; }
    void setTitle(const QString &title);
    // The wide subtitle or the compact status line.
    void setSubtitle(const QString &text);
    // Wide only.
    void setProgress(double progress, bool solved);
    void setTime(const std::optional<QString> &time);
    // Whether Check and Reveal are offered.
    void setAssists(bool on);
    // The Players button's badge: everyone in the game, green while shared.
    void setPlayers(int count, bool shared);
    // The TV button: hidden for a joined game, showing whether a TV is cast to.
    void setTv(bool offered, bool casting);

    QString title() const;
    QString subtitle() const;
    ProgressChip *progressChip() const { return m_progress; }
    Chip *timerChip() const { return m_timer; }
    HeaderIcon *checkButton() const { return m_check; }
    HeaderIcon *revealButton() const { return m_reveal; }
    QMenu *moreMenu() const { return m_more; }
    HeaderIcon *backButton() const { return m_back; }
    HeaderIcon *cluesButton() const { return m_clues; }
    HeaderIcon *playersButton() const { return m_players; }
    HeaderIcon *tvButton() const { return m_tv; }

signals:
    void back();
    void assist(bool reveal, wordlark::Scope scope);
    void info();
    void help();
    void settings();
    void clues();
    void players();
    void tv();
    // A menu closed (after its action, if any).
    void menuClosed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMenu *assistMenu(bool reveal);
    void addAssistEntries(QMenu *menu, bool reveal);
    void fillMore();

    bool m_compact;
    bool m_assists = false;
    HeaderIcon *m_back;
    ElidedText *m_title;
    ElidedText *m_subtitle;
    ProgressChip *m_progress = nullptr;
    Chip *m_timer = nullptr;
    HeaderIcon *m_check = nullptr;
    HeaderIcon *m_reveal = nullptr;
    HeaderIcon *m_clues = nullptr;
    HeaderIcon *m_tv;
    HeaderIcon *m_players;
    QMenu *m_more = nullptr;
};

} // namespace wordlark
