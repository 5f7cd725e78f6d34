#pragma once

#include "app/settings.h"
#include "app/ui/navigator.h"
#include "base/clock.h"
#include "cast/tv_sharing.h"
#include "game/remote_view.h"
#include "game/sharing_status.h"
#include "game/solver_state.h"
#include "library/entry.h"
#include "net/lan_overrides.h"
#include "puzzle/puz_file.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace wordlark {

class ClueBar;
class CluePanel;
class PageKeys;
class PuzzleGridView;
class SolverHeader;
class GridStack;
class OnScreenKeyboard;
class ClientSession;
class SolverSharing;

// The screen on which one puzzle is solved: the header, the clue bar, the grid
// and the clue list (beside the grid when wide, in a drawer when compact),
// the physical keys, the assists and the "Solved!" question.
//
// The page's SolverSharing hosts, joins and leaves shared games; it reports
// through setSharing(), and hears of settings changes and of the page closing.
class SolverPage : public Page {
    Q_OBJECT
public:
    static constexpr int kCompactWidth = 720;
    static constexpr int kSlideMs = 220;
    static constexpr int kScrimMs = 200;

    struct Options {
        std::optional<QString> dateLabel;
        std::function<void(int)> onSolved; // the rating chosen when solved, 0 for none
        Clock *clock = &systemClock();
        QString progressFolder = Settings::progressFolder();
        // Where hosting listens and announces.
        HostEnvironment host = hostEnvironmentFromOverrides();
        // Makes the TV caster at first use; unset, the desktop caster.
        TvSharing::CasterFactory makeCaster;
    };

    SolverPage(const Entry &entry, const PuzFile &puzzle, Settings &settings, Options options,
               QWidget *parent = nullptr);
    ~SolverPage() override;

    SolverState &state() { return *m_state; }
    Game &game() { return m_state->game(); }
    bool isCompact() const { return m_compact; }
    bool isDrawerOpen() const { return m_drawerOpen; }

    // The page's shared game and where its other players are.
    void setSharing(const SharingStatus &status, const RemoteView &remote);
    SolverSharing &sharing() { return *m_sharing; }
    TvSharing &tv() { return *m_tv; }
    // A game joined from another player; right after making the page, before
    // it is shown (a page that runs a game hosts nothing at its first frame).
    void adoptSession(std::unique_ptr<ClientSession> session);

    // Page operations.
    void refocus();
    void toast(const QString &text);
    bool confirm(const QString &title, const QString &message, const QString &confirmLabel);
    void assist(bool reveal, Scope scope);
    void rebus();
    void showSettings();
    void showHelp();
    void showInfo();
    void showPeople();
    void showCast();
    void setDrawerOpen(bool open);
    void toggleCluePanel();

    // Navigation.
    bool mayClose() const override;
    void closeRefused() override;

    // Pieces, for tests and screenshots.
    SolverHeader *header() const;
    ClueBar *clueBar() const;
    CluePanel *cluePanel() const { return m_cluePanel; }
    PuzzleGridView *grid() const { return m_grid; }
    OnScreenKeyboard *keyboard() const { return m_keyboard; }
    QWidget *scrim() const;
    QWidget *drawer() const;
    QWidget *sidePanel() const { return m_side; }

signals:
    // After each change made in the settings dialog (and saved).
    void settingsChanged();
    // The page is closing: a shared game ends now, before the last save.
    void closing();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _onKey(QKeyEvent *event);
    bool _onControlKey(QKeyEvent *event);
    // A button of the page, not the grid, has the keyboard focus.
    bool controlHasFocus() const;
    void _changed();
    void _tick();
    void _solved();
    void _applyPrefs();
    void _scrollToCurrent();
    void updateLayout();
    void orderTabs();
    void updateHeaders();
    void updateSidePanel(bool animate);
    void lifecycleChanged();
    void close();
    void sharingChanged();
    void keepAliveChanged();
    QColor localColor() const;
    std::optional<QString> timeText() const;

    Entry m_entry;
    Options m_options;
    std::unique_ptr<SolverState> m_state;
    RemoteView m_remote;
    bool m_compact = false;
    bool m_drawerOpen = false;
    bool m_closed = false;
    bool m_shownOnce = false;
    SolverSharing *m_sharing;
    bool m_askingRebus = false; // a second quick Escape opens no second dialog
    TvSharing *m_tv;

    SolverHeader *m_wideHeader;
    SolverHeader *m_compactHeader;
    ClueBar *m_wideBar;
    ClueBar *m_compactBar;
    QWidget *m_side;
    CluePanel *m_cluePanel;
    PuzzleGridView *m_grid;
    GridStack *m_layers;
    OnScreenKeyboard *m_keyboard;
    QVariantAnimation *m_sideAnimation;
    PageKeys *m_keys;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace wordlark
