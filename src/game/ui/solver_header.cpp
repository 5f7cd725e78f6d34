/*
 * Lays out the bar above the solver in one of two forms, chosen once in the constructor. Both have
 * the back, TV and players buttons and two lines of text; the wide form adds chips, assist menus
 * and dialog buttons, the compact one a clues button and a More menu. Controls of the other form
 * stay null, so the setters check for them and callers need not know the form. Clicks and menu
 * choices leave as signals, and state comes in through the setters.
 */
#include "game/ui/solver_header.h"

#include "app/ui/icons.h"
#include "app/ui/page_bar.h"
#include "app/ui/theme.h"
#include "app/ui/wordlark_logo.h"
#include "game/ui/elided_text.h"
#include "game/ui/solver_controls.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace wordlark {

namespace {

constexpr char16_t kChecklist = 0xe6b1;
constexpr char16_t kVisibility = 0xe8f4;
constexpr char16_t kListBulleted = 0xe241;
constexpr char16_t kMoreVert = 0xe5d4;
constexpr char16_t kInfoOutline = 0xe88f;
constexpr char16_t kGroup = 0xe7ef;
constexpr char16_t kCast = 0xe307;
constexpr char16_t kCastConnected = 0xe308;

QString scopeName(Scope scope) {
    switch (scope) {
    case Scope::square:
        return QStringLiteral("square");
    case Scope::word:
        return QStringLiteral("word");
    case Scope::puzzle:
        return QStringLiteral("puzzle");
    }
    return {};
}

} // namespace

SolverHeader::SolverHeader(bool compact, QWidget *parent)
    : QWidget(parent), m_compact(compact),
      m_back(new HeaderIcon(icons::kArrowBack, QStringLiteral("Back to library"), this)),
      m_title(new ElidedText(1, this)), m_subtitle(new ElidedText(1, this)),
      m_tv(new HeaderIcon(kCast, QStringLiteral("Show on a TV"), this)),
      m_players(new HeaderIcon(kGroup, QStringLiteral("Players"), this)) {
    setObjectName(compact ? QStringLiteral("compactHeader") : QStringLiteral("wideHeader"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(compact ? 4 : 10, compact ? 6 : 10, compact ? 4 : 14, compact ? 6 : 10);
    row->setSpacing(compact ? 2 : 6);
    connect(m_back, &QToolButton::clicked, this, &SolverHeader::back);
    m_players->setObjectName(QStringLiteral("playersButton"));
    connect(m_players, &QToolButton::clicked, this, &SolverHeader::players);
    m_tv->setObjectName(QStringLiteral("tvButton"));
    connect(m_tv, &QToolButton::clicked, this, &SolverHeader::tv);
    row->addWidget(m_back);
    if (!compact) {
        row->addSpacing(2);
        row->addWidget(new WordlarkLogo(32, this));
        row->addSpacing(6);
    }

    auto *titles = new QVBoxLayout;
    titles->setSpacing(compact ? 0 : 1);
    m_title->setObjectName(QStringLiteral("headerTitle"));
    m_title->setFont(uiFont(compact ? 16 : 19, QFont::Bold));
    m_title->setColor(Qt::white);
    m_subtitle->setObjectName(QStringLiteral("headerSubtitle"));
    QFont subtitleFont = uiFont(compact ? 12 : 13, compact ? QFont::DemiBold : QFont::Normal);
    m_subtitle->setFont(subtitleFont);
    m_subtitle->setColor(QColor(255, 255, 255, 210));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    // The titles are the stretching item of the row, so they take the spare width and push what
    // follows to the right edge.
    row->addLayout(titles, 1);

    if (!compact) {
        m_progress = new ProgressChip(this);
        m_timer = new Chip(icons::kTimer, QString(), this);
        row->addWidget(m_progress);
        row->addWidget(m_timer);
        row->addSpacing(6);
        m_check = new HeaderIcon(kChecklist, QStringLiteral("Check"), this);
        // A tool button does not take ownership of its menu; assistMenu() makes the header the
        // parent. With instant popup a press opens the menu directly, so these two buttons need no
        // clicked connection.
        m_check->setMenu(assistMenu(false));
        m_check->setPopupMode(QToolButton::InstantPopup);
        m_reveal = new HeaderIcon(kVisibility, QStringLiteral("Reveal"), this);
        m_reveal->setMenu(assistMenu(true));
        m_reveal->setPopupMode(QToolButton::InstantPopup);
        row->addWidget(m_check);
        row->addWidget(m_reveal);
        row->addWidget(m_tv);
        row->addWidget(m_players);
        auto *info = new HeaderIcon(kInfoOutline, QStringLiteral("Puzzle info"), this);
        auto *help =
            new HeaderIcon(icons::kHelpOutline, QStringLiteral("How to play: clues, Pencil and Rebus"), this);
        auto *settings = new HeaderIcon(icons::kSettings, QStringLiteral("Settings"), this);
        connect(info, &QToolButton::clicked, this, &SolverHeader::info);
        connect(help, &QToolButton::clicked, this, &SolverHeader::help);
        connect(settings, &QToolButton::clicked, this, &SolverHeader::settings);
        row->addWidget(info);
        row->addWidget(help);
        row->addWidget(settings);
    } else {
        m_clues = new HeaderIcon(kListBulleted, QStringLiteral("Clues"), this);
        connect(m_clues, &QToolButton::clicked, this, &SolverHeader::clues);
        row->addWidget(m_clues);
        row->addWidget(m_tv);
        row->addWidget(m_players);
        auto *more = new HeaderIcon(kMoreVert, QStringLiteral("More"), this);
        // Created empty and filled at the end of the constructor. The same menu object is kept for
        // good and just its entries are replaced, so the connection below is made once.
        m_more = new QMenu(more);
        connect(m_more, &QMenu::aboutToHide, this, &SolverHeader::menuClosed, Qt::QueuedConnection);
        more->setMenu(m_more);
        more->setPopupMode(QToolButton::InstantPopup);
        row->addWidget(more);
    }
    // m_assists is already false, so this counts as no change and does not fill the More menu. Its
    // effect is to hide Check and Reveal in the wide form, and the compact form needs the explicit
    // fillMore() below.
    setAssists(false);
    setPlayers(1, false);
    if (compact)
        fillMore();
}

QMenu *SolverHeader::assistMenu(bool reveal) {
    auto *menu = new QMenu(this);
    addAssistEntries(menu, reveal);
    // Queued, so the focus returns after the chosen action has run.
    connect(menu, &QMenu::aboutToHide, this, &SolverHeader::menuClosed, Qt::QueuedConnection);
    return menu;
}

// Adds one entry for each scope, from the smallest to the largest. The lambda copies reveal and
// scope because it runs long after the loop has ended: "Check word" emits assist(false,
// Scope::word).
void SolverHeader::addAssistEntries(QMenu *menu, bool reveal) {
    for (const Scope scope : {Scope::square, Scope::word, Scope::puzzle}) {
        const QString label =
            (reveal ? QStringLiteral("Reveal ") : QStringLiteral("Check ")) + scopeName(scope);
        menu->addAction(label, this, [this, reveal, scope] { emit assist(reveal, scope); });
    }
}

// Rebuilds the menu from nothing, so switching the assists on and off cannot leave duplicates or
// stale entries. Clearing also deletes the old actions, so no pointer to one may be kept across
// this call. It needs m_more and may be called in the compact form only.
void SolverHeader::fillMore() {
    m_more->clear();
    m_more->addAction(QStringLiteral("Puzzle info"), this, &SolverHeader::info);
    m_more->addAction(QStringLiteral("How to play"), this, &SolverHeader::help);
    m_more->addAction(QStringLiteral("Settings"), this, &SolverHeader::settings);
    if (m_assists) {
        m_more->addSeparator();
        addAssistEntries(m_more, false);
        addAssistEntries(m_more, true);
    }
}

void SolverHeader::setTitle(const QString &title) {
    m_title->setText(title);
}

void SolverHeader::setSubtitle(const QString &text) {
    m_subtitle->setText(text);
    // A hidden label takes no room in the layout, so an empty subtitle leaves no blank line under
    // the title.
    m_subtitle->setVisible(!text.isEmpty());
}

QString SolverHeader::title() const {
    return m_title->text();
}
QString SolverHeader::subtitle() const {
    return m_subtitle->text();
}

// In the compact form there is no chip and the call does nothing.
void SolverHeader::setProgress(double progress, bool solved) {
    if (m_progress)
        m_progress->setProgress(progress, solved);
}

// No time hides the chip but leaves its last text in place, so timerChip()->text() can still
// return the old time while the chip is hidden.
void SolverHeader::setTime(const std::optional<QString> &time) {
    if (!m_timer)
        return;
    m_timer->setVisible(time.has_value());
    if (time)
        m_timer->setContent(icons::kTimer, *time);
}

void SolverHeader::setAssists(bool on) {
    // Compared before m_assists is overwritten, so a repeated call with the same value does not
    // rebuild the More menu.
    const bool changed = on != m_assists;
    m_assists = on;
    // Check and Reveal are created together, so testing one covers both.
    if (m_check) {
        m_check->setVisible(on);
        m_reveal->setVisible(on);
    }
    if (m_more && changed)
        fillMore();
}

// The badge shows the count whether or not the game is shared; sharing changes just its colour.
void SolverHeader::setPlayers(int count, bool shared) {
    m_players->setCount(count);
    m_players->setHighlighted(shared);
}

// The two flags are independent: the glyph and tooltip are updated even while the button is
// hidden, so it is right as soon as it is offered again.
void SolverHeader::setTv(bool offered, bool casting) {
    m_tv->setVisible(offered);
    if (casting)
        m_tv->setGlyph(kCastConnected, QStringLiteral("Casting"));
    else
        m_tv->setGlyph(kCast, QStringLiteral("Show on a TV"));
}

void SolverHeader::paintEvent(QPaintEvent *) {
    paintBarGradient(*this);
}

} // namespace wordlark

#include "moc_solver_header.cpp"
