/*
 * Builds the screen for solving one puzzle and keeps its widgets in step with the SolverState that
 * owns the game. Buttons, the on-screen keyboard, the clue list and the physical keys act on the
 * Game; its changed signal comes back to _changed(), which pushes the new state into the wide and
 * the compact widgets alike. News of sharing and the TV arrives through sharingChanged() and ends
 * in that same refresh. Methods that open a dialog hold a QPointer to the page, because it may be
 * deleted while the dialog runs. close() shuts the parts down once, in a fixed order, and many
 * slots check m_closed before they act.
 */
#include "game/ui/solver_page.h"

#include "app/palette.h"
#include "app/ui/dialog_frame.h"
#include "app/ui/modal_dialog.h"
#include "app/ui/motion.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/page_keys.h"
#include "app/ui/theme.h"
#include "base/errors.h"
#include "cast/ui/cast_dialog.h"
#include "game/format_time.h"
#include "game/solver_keys.h"
#include "game/solver_texts.h"
#include "game/ui/clue_bar.h"
#include "game/ui/clue_panel.h"
#include "game/ui/grid_stack.h"
#include "game/ui/on_screen_keyboard.h"
#include "game/ui/play_help_dialog.h"
#include "game/ui/puzzle_grid_view.h"
#include "game/ui/puzzle_info_dialog.h"
#include "game/ui/rate_dialog.h"
#include "game/ui/rebus_dialog.h"
#include "game/ui/solver_controls.h"
#include "game/ui/solver_header.h"
#include "game/ui/solver_settings_dialog.h"
#include "net/client_session.h"
#include "net/shown_names.h"
#include "net/solver_sharing.h"
#include "net/ui/people_dialog.h"
#include "net/wire.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

namespace wordlark {

namespace {

// Keeps the keys and turns each player colour index into its colour, so {12: 3} becomes {12:
// playerColor(3)}.
QHash<int, QColor> colored(const QHash<int, int> &indices) {
    QHash<int, QColor> result;
    for (auto it = indices.cbegin(); it != indices.cend(); ++it)
        result.insert(it.key(), playerColor(it.value()));
    return result;
}

} // namespace

// The order counts. m_state comes first, because sharing, the grid and the clue panel are given
// its Game; the signals are connected before m_state->start(), so whatever that emits reaches the
// page; updateLayout() and _changed() need every widget and come last. The settings are captured
// by reference and must outlive the page.
SolverPage::SolverPage(const Entry &entry, const PuzFile &puzzle, Settings &settings, Options options,
                       QWidget *parent)
    : Page(parent), m_entry(entry), m_options(std::move(options)) {
    setObjectName(QStringLiteral("solverPage"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);

    // Keys and lifecycle first, then the game and its progress.
    m_keys = new PageKeys(this, [this](QKeyEvent *event) { return _onKey(event); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &SolverPage::lifecycleChanged);
    m_state = std::make_unique<SolverState>(puzzle, entry.stem, settings, *m_options.clock,
                                            m_options.progressFolder);
    Game &theGame = m_state->game();
    SolverSharing::Options sharingOptions;
    // The reader holds its own copy of the entry, so it doesn't depend on the caller's reference
    // later. It stays unset when the entry has neither a path nor bytes to read.
    if (entry.puzPath || entry.puzBytes)
        sharingOptions.readPuz = [entry] { return entry.readPuz(); };
    sharingOptions.host = m_options.host;
    sharingOptions.confirm = [this](const Question &question) {
        return confirm(question.title, question.message, question.confirmLabel);
    };
    // Made before m_tv, which is given a reference to it.
    m_sharing = new SolverSharing(settings, theGame, std::move(sharingOptions), this);
    m_tv = new TvSharing(settings, *m_sharing, m_options.makeCaster, this);

    // Both forms of the header and the clue bar live as long as the page; updateLayout() only
    // switches which of them is visible.
    m_wideHeader = new SolverHeader(false, this);
    m_compactHeader = new SolverHeader(true, this);
    m_wideBar = new ClueBar(false, this);
    m_compactBar = new ClueBar(true, this);
    m_grid = new PuzzleGridView;
    m_grid->setGame(&theGame);
    m_grid->setRefocus([this] { refocus(); });
    m_layers = new GridStack(m_grid, this);
    // The grid takes the page's keyboard focus, so screen readers hear the squares.
    setFocusProxy(m_grid);
    m_cluePanel = new CluePanel(theGame, this);
    // Looks the name up in the live settings at each call, so a change to how names are shown
    // needs only a refresh of the panel.
    m_cluePanel->setNameShown([&settings](const QString &name) { return shownName(settings, name); });
    m_side = new QWidget(this);
    m_side->setObjectName(QStringLiteral("sidePanel"));
    // A closed side panel is one of width 0, not a hidden one; this starts it as last saved,
    // without a slide.
    m_side->setFixedWidth(settings.cluePanel ? CluePanel::kWidth : 0);
    // m_side has no layout of its own: eventFilter() hands its height on to the clue panel.
    m_side->installEventFilter(this);
    m_sideAnimation = new QVariantAnimation(this);
    m_sideAnimation->setDuration(kSlideMs);
    m_sideAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_sideAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_side->setFixedWidth(value.toInt()); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_wideHeader);
    column->addWidget(m_compactHeader);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_side);
    auto *main = new QVBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(m_wideBar);
    main->addWidget(m_compactBar);
    main->addWidget(m_layers, 1);
    m_keyboard = new OnScreenKeyboard(this);
    main->addWidget(m_keyboard);
    // The stretch gives this column whatever width the side panel gives up while it slides shut.
    body->addLayout(main, 1);
    column->addLayout(body, 1);

    for (SolverHeader *header : {m_wideHeader, m_compactHeader}) {
        // Leaves the popping to the navigator; once the page is off its stack, the topChanged
        // handler set up in showEvent() calls close().
        connect(header, &SolverHeader::back, this, [this] {
            if (Navigator *navigator = navigatorOf(this))
                navigator->maybePop();
        });
        connect(header, &SolverHeader::players, this, &SolverPage::showPeople);
        connect(header, &SolverHeader::tv, this, &SolverPage::showCast);
        connect(header, &SolverHeader::assist, this, &SolverPage::assist);
        connect(header, &SolverHeader::info, this, &SolverPage::showInfo);
        connect(header, &SolverHeader::help, this, &SolverPage::showHelp);
        connect(header, &SolverHeader::settings, this, &SolverPage::showSettings);
        connect(header, &SolverHeader::clues, this, [this] {
            setDrawerOpen(!m_drawerOpen);
            refocus();
        });
        connect(header, &SolverHeader::menuClosed, this, &SolverPage::refocus);
    }
    for (ClueBar *bar : {m_wideBar, m_compactBar}) {
        connect(bar, &ClueBar::panelToggled, this, &SolverPage::toggleCluePanel);
        // The argument true makes nextWord() step backwards.
        connect(bar, &ClueBar::previousClue, this, [this] {
            game().nextWord(true);
            refocus();
        });
        connect(bar, &ClueBar::nextClue, this, [this] {
            game().nextWord();
            refocus();
        });
        connect(bar, &ClueBar::pencilToggled, this, [this] {
            game().togglePencilMode();
            refocus();
        });
        connect(bar, &ClueBar::rebus, this, &SolverPage::rebus);
    }
    connect(m_keyboard, &OnScreenKeyboard::letter, this, [this](const QString &letter) {
        game().type(letter);
        refocus();
    });
    connect(m_keyboard, &OnScreenKeyboard::backspace, this, [this] {
        game().backspace();
        refocus();
    });
    connect(m_keyboard, &OnScreenKeyboard::switchDirection, this, [this] {
        game().toggleDirection();
        refocus();
    });
    connect(m_keyboard, &OnScreenKeyboard::rebus, this, &SolverPage::rebus);
    // Closing the drawer matters only in the compact layout; in the wide one setDrawerOpen() finds
    // it closed already and returns.
    connect(m_cluePanel, &CluePanel::wordChosen, this, [this](const Word *word) {
        game().selectWord(*word);
        setDrawerOpen(false);
        refocus();
    });
    connect(m_cluePanel, &CluePanel::tabChosen, this, [this](bool across) {
        m_state->showAcross(across);
        refocus();
    });
    connect(m_layers, &GridStack::scrimTapped, this, [this] {
        setDrawerOpen(false);
        refocus();
    });

    connect(m_state.get(), &SolverState::notice, this, &SolverPage::toast);
    connect(m_state.get(), &SolverState::solved, this, &SolverPage::_solved);
    connect(m_state.get(), &SolverState::showingAcrossChanged, this, &SolverPage::_changed);
    connect(m_state.get(), &SolverState::currentWordChanged, this, [this] {
        // After the frame, once the tiles have their places.
        QTimer::singleShot(0, this, &SolverPage::_scrollToCurrent);
    });
    connect(&theGame, &Game::changed, this, &SolverPage::_changed);
    // The clock's tick gets a slot of its own, so a passing second redraws the headers without
    // refreshing the clue list.
    connect(&theGame, &Game::tickChanged, this, &SolverPage::_tick);
    connect(m_sharing, &SolverSharing::changed, this, &SolverPage::sharingChanged);
    connect(m_sharing, &SolverSharing::notice, this, &SolverPage::toast);
    connect(m_sharing, &SolverSharing::keepAliveChanged, this, &SolverPage::keepAliveChanged);
    connect(this, &SolverPage::settingsChanged, m_sharing, &SolverSharing::applySettings);
    connect(m_tv, &TvSharing::changed, this, &SolverPage::sharingChanged);
    connect(m_tv, &TvSharing::notice, this, &SolverPage::toast);

    orderTabs();
    m_state->start();
    m_keyboard->setVisible(settings.onScreenKeyboard());
    updateLayout();
    _changed();
}

// Covers a page deleted without having been popped. It runs while the members and child widgets
// still exist, and does nothing after an earlier close().
SolverPage::~SolverPage() {
    close();
}

// Shuts the page down once. m_closed is set before anything else, so signals that the closing
// parts send back find the page closed already. The TV was given m_sharing, and m_sharing was
// given the game in m_state, so they close in the reverse of the order in which they were made.
void SolverPage::close() {
    if (m_closed)
        return;
    m_closed = true;
    disconnect(qApp, &QGuiApplication::applicationStateChanged, this, &SolverPage::lifecycleChanged);
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    // With the key handler gone, no key can reach the game during the rest of the closing.
    delete m_keys;
    m_keys = nullptr;
    emit closing();
    // The TV goes first, quietly: no "Casting stopped." for a page that closes.
    m_tv->close();
    m_sharing->close();
    m_state->close();
}

// Layout.

void SolverPage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    updateLayout();
}

// Collects the focusable widgets of both layouts in one list and chains neighbours: [a, b, c]
// becomes (a, b), then (b, c). The pairs must be set in that order, since each builds on the one
// before. A new button outside the header rows has to be added here by hand.
void SolverPage::orderTabs() {
    // Left to right, top to bottom, ending on the grid; hidden layouts are skipped.
    QList<QWidget *> order;
    for (SolverHeader *header : {m_wideHeader, m_compactHeader}) {
        // In the order of the header's row, as they are seen.
        QLayout *row = header->layout();
        for (int i = 0; row && i < row->count(); ++i) {
            // Spacers and nested layouts have no widget; qobject_cast passes that null through, so
            // only buttons are kept.
            if (auto *button = qobject_cast<QAbstractButton *>(row->itemAt(i)->widget()))
                order.append(button);
        }
    }
    for (ClueBar *bar : {m_wideBar, m_compactBar}) {
        const QList<QWidget *> buttons{bar->panelButton(), bar->previousButton(), bar->pencil(),
                                       bar->rebusButton(), bar->nextButton()};
        for (QWidget *button : buttons) {
            if (button)
                order.append(button);
        }
    }
    order.append(m_cluePanel->tabs());
    for (QToolButton *zoom : m_grid->findChildren<QToolButton *>())
        order.append(zoom);
    order.append(m_grid);
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

// Runs at each show, but the part under m_shownOnce only at the first, so the navigator is
// connected and hosting is started once.
void SolverPage::showEvent(QShowEvent *event) {
    Page::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Popped off the navigator: close now rather than when deleted later.
        if (Navigator *navigator = navigatorOf(this)) {
            // A page merely covered by another still has an index of 0 or more and goes on; only
            // one taken off the stack closes.
            connect(navigator, &Navigator::topChanged, this, [this, navigator] {
                if (navigator->indexOf(this) < 0)
                    close();
            });
        }
        // Hosting as set starts after the first frame.
        QTimer::singleShot(0, m_sharing, [sharing = m_sharing] { sharing->startAsSet(); });
    }
    // The filter follows the page if it is shown in another window later. m_watchedWindow is a
    // QPointer, so a window destroyed meanwhile reads as null and is not touched.
    if (QWidget *window = this->window(); window != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window;
        window->installEventFilter(this);
    }
    updateLayout();
    setFocus();
    lifecycleChanged();
}

// Switches between the layouts at kCompactWidth: 719 is compact, 720 is wide. The clue panel
// exists once and moves between the drawer and the side panel. A resize that stays within one
// layout costs only the comparison.
void SolverPage::updateLayout() {
    const bool compact = width() < kCompactWidth;
    // The constructor makes the panel a child of the page, so the second test forces the first
    // call through even when the width is wide and m_compact is already false.
    if (compact != m_compact || m_cluePanel->parentWidget() == this) {
        m_compact = compact;
        m_wideHeader->setVisible(!compact);
        m_compactHeader->setVisible(compact);
        m_wideBar->setVisible(!compact);
        m_compactBar->setVisible(compact);
        if (compact) {
            m_side->hide();
            // Undoes the setFixedWidth() of the wide layout, which pins both limits; otherwise the
            // drawer could not size the panel.
            m_cluePanel->setMinimumWidth(0);
            m_cluePanel->setMaximumWidth(QWIDGETSIZE_MAX);
            m_layers->setDrawerContent(m_cluePanel);
        } else {
            // The drawer lets go of the panel before the panel gets its new parent.
            m_layers->setDrawerContent(nullptr);
            setDrawerOpen(false);
            m_cluePanel->setParent(m_side);
            m_cluePanel->setFixedWidth(CluePanel::kWidth);
            m_cluePanel->setGeometry(0, 0, CluePanel::kWidth, m_side->height());
            // Needed because setParent() hides a widget.
            m_cluePanel->show();
            m_side->show();
            updateSidePanel(false);
        }
        _changed();
    }
}

// Brings the side panel to the width the setting asks for, sliding only when the page is on screen
// and motion is not reduced. The running slide is stopped before the width is read, so a second
// toggle at a width of 150 turns round from 150 and doesn't jump to an end first.
void SolverPage::updateSidePanel(bool animate) {
    const int target = m_state->settings().cluePanel ? CluePanel::kWidth : 0;
    m_sideAnimation->stop();
    if (!animate || !isVisible() || Motion::instance().reduced()) {
        m_side->setFixedWidth(target);
        return;
    }
    m_sideAnimation->setStartValue(m_side->width());
    m_sideAnimation->setEndValue(target);
    m_sideAnimation->start();
}

// The wide layout has no drawer, so there any request counts as closing. A request for the present
// state does nothing, which lets callers close the drawer without asking whether it is open.
void SolverPage::setDrawerOpen(bool open) {
    if (!m_compact)
        open = false;
    if (open == m_drawerOpen)
        return;
    m_drawerOpen = open;
    m_layers->setOpen(open, isVisible());
    // Waits for the event loop, so that the drawer has been laid out before the list scrolls to
    // the current word.
    if (open)
        QTimer::singleShot(0, this, [this] { m_cluePanel->scrollTo(game().currentWord(), false); });
}

// The setting itself is the record of whether the panel is open. It is flipped first, and
// everything after it, the slide and the clue bars included, reads it from there.
void SolverPage::toggleCluePanel() {
    Settings &settings = m_state->settings();
    settings.cluePanel = !settings.cluePanel;
    try {
        settings.save();
    } catch (const std::exception &error) {
        // Kept for this run.
        toast(QStringLiteral("Could not save the settings: ") + errorMessage(error));
    }
    updateSidePanel(true);
    _changed();
    // Scrolls when the slide of kSlideMs, 220 ms, should be over.
    if (settings.cluePanel)
        QTimer::singleShot(kSlideMs, this, [this] { m_cluePanel->scrollTo(game().currentWord(), false); });
    refocus();
}

// Only watches: both cases fall through to the base class, and no event is swallowed here.
bool SolverPage::eventFilter(QObject *watched, QEvent *event) {
    // The panel keeps its full width while m_side is narrower, so a slide uncovers it without
    // wrapping the clues anew. In the compact layout the panel has another parent and is left
    // alone.
    if (watched == m_side && event->type() == QEvent::Resize && m_cluePanel->parentWidget() == m_side)
        m_cluePanel->setGeometry(0, 0, CluePanel::kWidth, m_side->height());
    if (watched == m_watchedWindow && (event->type() == QEvent::WindowStateChange ||
                                       event->type() == QEvent::Hide || event->type() == QEvent::Show))
        lifecycleChanged();
    return Page::eventFilter(watched, event);
}

// State to screen.

QColor SolverPage::localColor() const {
    return playerColor(m_state->settings().playerColorIndex());
}

// No value means the timer is switched off, which differs from a time of zero.
std::optional<QString> SolverPage::timeText() const {
    if (!m_state->settings().showTimer)
        return std::nullopt;
    return formatTime(m_state->game().elapsedSeconds());
}

// Highlights and cursors go straight to the grid, while m_remote is kept because each _changed()
// hands it to the clue panel. The status must be stored before _applyPrefs(), whose refresh of the
// headers reads it back from m_state.
void SolverPage::setSharing(const SharingStatus &status, const RemoteView &remote) {
    m_remote = remote;
    m_grid->setHighlights(colored(remote.highlights()));
    m_grid->setOthersCursors(colored(remote.othersCursors()));
    m_state->setSharing(status);
    _applyPrefs();
}

void SolverPage::adoptSession(std::unique_ptr<ClientSession> session) {
    m_sharing->adopt(std::move(session));
}

// Serves the changed signals of both m_sharing and m_tv. The TV's name comes from m_tv, so it is
// filled into a copy of the sharing status here.
void SolverPage::sharingChanged() {
    if (m_closed)
        return;
    SharingStatus status = m_sharing->status();
    status.tvName = m_tv->tvName();
    setSharing(status, m_sharing->remote());
}

void SolverPage::keepAliveChanged() {
    // On the desktop the window itself says that a game is hosted; nothing
    // stops hosting while it is minimised.
    QWidget *window = m_watchedWindow ? m_watchedWindow.data() : this->window();
    // Before it is shown inside a window, the page can be its own window; then there is no title
    // to set.
    if (!window || window == this)
        return;
    const std::optional<KeepAliveNotice> notice = m_sharing->keepAlive();
    window->setWindowTitle(notice ? notice->title + QStringLiteral(" · ") + notice->text +
                                        QStringLiteral(" — WORDLARK")
                                  : QStringLiteral("WORDLARK"));
}

void SolverPage::_applyPrefs() {
    m_state->applyPrefs();
    m_keyboard->setVisible(m_state->settings().onScreenKeyboard());
    _changed();
}

// Sets everything from the current state and keeps no note of what changed, so it may be called at
// any time and as often as needed. The hidden clue bar is updated too.
void SolverPage::_changed() {
    const Game &game = m_state->game();
    const Word *word = game.currentWord();
    for (ClueBar *bar : {m_wideBar, m_compactBar}) {
        bar->setWord(word);
        bar->setLocalColor(localColor());
        bar->setPencilOn(game.pencilMode());
        bar->setPanelOpen(m_state->settings().cluePanel);
    }
    m_cluePanel->refresh(m_state->showingAcross(), m_remote, localColor());
    updateHeaders();
}

void SolverPage::_tick() {
    updateHeaders();
}

// The wide header has separate places for progress and time; the compact one folds both into its
// subtitle together with the sharing status. Both get the same title, player count and TV state.
void SolverPage::updateHeaders() {
    const Game &game = m_state->game();
    const SharingStatus &sharing = m_state->sharing();
    const QString title = solver_texts::title(game.puz().title());
    const bool assists = m_state->assistsOn();
    m_wideHeader->setTitle(title);
    m_wideHeader->setSubtitle(wideSubtitle(sharing, m_options.dateLabel, game.puz().author()));
    m_wideHeader->setProgress(game.progress(), game.solved());
    m_wideHeader->setTime(timeText());
    m_wideHeader->setAssists(assists);
    m_compactHeader->setTitle(title);
    m_compactHeader->setSubtitle(
        compactStatusLine(solver_texts::progress(game.progress(), game.solved()), timeText(), sharing));
    m_compactHeader->setAssists(assists);
    for (SolverHeader *header : {m_wideHeader, m_compactHeader}) {
        header->setPlayers(playersBadgeCount(sharing), sharing.inSharedGame());
        // A client in someone else's game is offered no TV, in keeping with showCast(), which
        // returns early for one. The second value says whether a TV is connected.
        header->setTv(!sharing.isClient(), sharing.tvName.has_value());
    }
}

void SolverPage::_scrollToCurrent() {
    // The call was queued, and the page may have closed since.
    if (!m_closed)
        m_cluePanel->scrollTo(m_state->game().currentWord());
}

// Keys.

bool SolverPage::_onKey(QKeyEvent *event) {
    // Three stages, where true means the key is used up: first F6 and the way back from the
    // buttons, then everything else left to a focused button, and last the solver's own keys.
    // Space on a focused button therefore never reaches the game.
    if (_onControlKey(event))
        return true;
    if (controlHasFocus())
        return false;
    const std::optional<SolverKey> key = solverKey(*event);
    if (!key)
        return false;
    if (key->command == SolverKey::Command::rebus) {
        // Out of the key delivery: the dialog runs its own loop.
        QTimer::singleShot(0, this, &SolverPage::rebus);
        return true;
    }
    runSolverKey(m_state->game(), *key);
    return true;
}

// The zoom buttons inside the grid count as controls, the grid itself does not. Focus in another
// window doesn't count either, as isAncestorOf() stays within one window.
bool SolverPage::controlHasFocus() const {
    const QWidget *focus = QApplication::focusWidget();
    return focus && focus != m_grid && isAncestorOf(focus);
}

bool SolverPage::_onControlKey(QKeyEvent *event) {
    // Tab belongs to the grid (the next word): F6 reaches the page's buttons instead,
    // where Tab, Space and Enter work them, and Escape or F6 comes back.
    const bool plain = !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
    // Shift and the keypad flag are let through, so Shift+F6 works like F6 while Ctrl+F6 is left
    // alone.
    if (!plain)
        return false;
    const int key = event->key();
    if (!controlHasFocus()) {
        if (key != Qt::Key_F6)
            return false;
        SolverHeader *header = m_compact ? m_compactHeader : m_wideHeader;
        header->backButton()->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Reached only while a button has the focus. On the grid, Escape is not taken here and goes on
    // to solverKey().
    if (key == Qt::Key_F6 || key == Qt::Key_Escape) {
        refocus();
        return true;
    }
    // Space and Tab go to the button; Enter presses it too (EnterPressesButtons).
    return false;
}

// Operations.

void SolverPage::refocus() {
    // The page's focus proxy passes the focus on to the grid.
    if (!m_closed)
        setFocus(Qt::OtherFocusReason);
}

void SolverPage::toast(const QString &text) {
    // A notice for a page that is closed or not on screen is dropped, not kept for later.
    if (m_closed || !isVisible())
        return;
    showNotice(this, text);
}

bool SolverPage::confirm(const QString &title, const QString &message, const QString &confirmLabel) {
    // The namespace is spelled out because the member of the same name would hide the free
    // function.
    return wordlark::confirm(this, title, message, confirmLabel);
}

// Two quick key presses can queue two calls; the second runs inside the first dialog's loop, finds
// m_askingRebus set and returns. Cancelling or leaving the text empty doesn't touch the square.
void SolverPage::rebus() {
    if (m_closed || m_askingRebus)
        return;
    Game &game = m_state->game();
    const QPointer<SolverPage> alive(this);
    m_askingRebus = true;
    const std::optional<QString> text = RebusDialog::ask(this, game.fill().at(game.cursor()));
    // When the page is gone, not even the flag may be reset, since it went with the page.
    if (!alive)
        return;
    m_askingRebus = false;
    if (text && !text->isEmpty())
        game.type(*text);
    refocus();
}

// Only revealing the whole puzzle asks first; a square or a word is revealed at once. A check
// returns its result as text for the notice, while a reveal shows on the grid.
void SolverPage::assist(bool reveal, Scope scope) {
    if (reveal && scope == Scope::puzzle) {
        auto *question = new DialogFrame(this, QStringLiteral("Reveal the whole puzzle?"));
        question->setObjectName(QStringLiteral("revealAll"));
        question->addMessage(QStringLiteral("This fills in every answer and ends the solve."));
        question->addAction(QStringLiteral("Reveal"), DialogFrame::ActionKind::Text, QDialog::Accepted);
        question->addAction(QStringLiteral("Keep solving"), DialogFrame::ActionKind::Filled,
                            QDialog::Rejected);
        const QPointer<SolverPage> alive(this);
        const bool confirmed = acceptedModally(question);
        if (!alive)
            return;
        if (!confirmed) {
            refocus();
            return;
        }
    }
    if (reveal)
        m_state->game().reveal(scope);
    else
        toast(m_state->check(scope));
    refocus();
}

void SolverPage::showSettings() {
    const QPointer<SolverPage> alive(this);
    // The callback runs for each change while the dialog is still open, so the page behind it
    // follows at once. A client gets false here and cannot change the assists.
    showSolverSettings(this, m_state->settings(), !m_state->sharing().isClient(), [this] {
        _applyPrefs();
        emit settingsChanged();
    });
    if (alive)
        refocus();
}

void SolverPage::showHelp() {
    const QPointer<SolverPage> alive(this);
    showPlayHelp(this, m_compact, m_state->settings().onScreenKeyboard());
    if (alive)
        refocus();
}

void SolverPage::showInfo() {
    const QPointer<SolverPage> alive(this);
    showPuzzleInfo(this, m_state->game(), m_options.dateLabel, m_entry.puzPath);
    if (alive)
        refocus();
}

void SolverPage::showPeople() {
    if (m_closed)
        return;
    const QPointer<SolverPage> alive(this);
    const bool leave = PeopleDialog::ask(this, *m_sharing);
    if (!alive)
        return;
    // The dialog only reports the wish to leave; the leaving happens here, after it has closed and
    // the page is known to exist.
    if (leave)
        m_sharing->leave();
    refocus();
}

void SolverPage::showCast() {
    if (m_closed || m_sharing->client())
        return;
    const Settings &settings = m_state->settings();
    CastDialog::Options options;
    // The dialog starts from the present settings; later changes of the view go to the TV through
    // changeView.
    options.view = settings.castView;
    options.streamerMode = settings.streamerMode;
    options.tvPageUrl = tvPageUrl();
    // The page, and with it the TV, outlives its dialogs.
    TvSharing *tv = m_tv;
    options.getCode = [tv] { return tv->codeForScreen(); };
    options.pick = [tv](CastTarget target) { return tv->connectTo(std::move(target)); };
    options.changeView = [tv](QString view) { tv->changeView(std::move(view)); };
    options.stop = [tv] { tv->disconnectTv(); };
    const QPointer<SolverPage> alive(this);
    CastDialog::ask(this, m_tv->caster(), std::move(options));
    if (alive)
        refocus();
}

void SolverPage::_solved() {
    // Saved already; the question is only for a page still on screen.
    if (m_closed || !isVisible())
        return;
    const Game &game = m_state->game();
    RateDialog::Options options;
    options.title = QStringLiteral("Solved!");
    options.message = solver_texts::solvedMessage(solver_texts::title(game.puz().title()),
                                                  formatTime(game.elapsedSeconds()));
    // Starts from the rating given to this puzzle before, or 0 when there is none.
    options.start = m_state->settings().ratings.value(m_entry.stem, 0);
    options.confirmLabel = QStringLiteral("Done");
    options.showCancel = false;
    options.dismissible = false;
    // The rating is kept even when the page went away meanwhile.
    const std::function<void(int)> onSolved = m_options.onSolved;
    const QPointer<SolverPage> alive(this);
    // A dialog that ends without an answer counts as 0, no rating.
    const int rating = RateDialog::ask(this, options).value_or(0);
    if (!alive) {
        if (onSolved)
            onSolved(rating);
        return;
    }
    if (m_options.onSolved)
        m_options.onSolved(rating);
    refocus();
}

// Leaving.

bool SolverPage::mayClose() const {
    return !m_state->leaveNeedsConfirm();
}

// Asks whether to leave after all, and closes the page itself if the answer is yes. Without a
// question for the present sharing status, the page simply stays.
void SolverPage::closeRefused() {
    const std::optional<Question> question = leaveQuestion(m_state->sharing());
    if (!question)
        return;
    const QPointer<SolverPage> alive(this);
    const bool confirmed = confirm(question->title, question->message, question->confirmLabel);
    if (!alive)
        return;
    if (!confirmed) {
        refocus();
        return;
    }
    Navigator *navigator = navigatorOf(this);
    // Checked again after the dialog: meanwhile the page may have closed, left its navigator or
    // been covered, and pop() would then take off another page.
    if (m_closed || !navigator || !navigator->isTop(this))
        return;
    // Closing first means the topChanged handler, which runs on the pop, finds nothing left to do.
    close();
    navigator->pop();
}

// Lifecycle.

void SolverPage::lifecycleChanged() {
    if (m_closed)
        return;
    const Qt::ApplicationState app = QGuiApplication::applicationState();
    const QWidget *window = m_watchedWindow ? m_watchedWindow.data() : this->window();
    // Losing the keyboard focus to another window is not going away.
    const bool away = app == Qt::ApplicationHidden || app == Qt::ApplicationSuspended ||
                      (window && (window->isMinimized() || !window->isVisible()));
    m_state->setAway(away);
}

// Follows m_compact, so the result changes when a resize crosses kCompactWidth; don't hold on to
// it.
SolverHeader *SolverPage::header() const {
    return m_compact ? m_compactHeader : m_wideHeader;
}
ClueBar *SolverPage::clueBar() const {
    return m_compact ? m_compactBar : m_wideBar;
}
QWidget *SolverPage::scrim() const {
    return m_layers->scrim();
}
QWidget *SolverPage::drawer() const {
    return m_layers->drawer();
}

} // namespace wordlark

#include "moc_solver_page.cpp"
