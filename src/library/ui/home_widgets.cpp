#include "library/ui/home_widgets.h"

#include "app/palette.h"
#include "app/ui/icons.h"
#include "app/ui/page_bar.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"
#include "app/ui/wordlark_logo.h"
#include "game/ui/theme_watch.h"
#include "library/home_state.h"
#include "library/ui/home_look.h"
#include "library/ui/library_list.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace wordlark {

using namespace home_look;

namespace {

QColor white(qreal alpha) {
    QColor color(Qt::white);
    color.setAlphaF(alpha);
    return color;
}

QIcon starsIcon(int count) {
    const int side = 16;
    QPixmap pixmap(QSize(5 * side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (int i = 0; i < count; ++i)
        Icons::draw(painter, QRectF(i * side, 0, side, side), icons::kStar, QColor::fromRgb(kGold));
    return QIcon(pixmap);
}

QString chipStyle() {
    const ColorScheme &s = currentTheme().scheme;
    QColor border = s.outlineVariant;
    return QStringLiteral(
               "QToolButton { border: 1px solid %1; border-radius: 8px; padding: 5px 12px; color: %2; "
               "background-color: %3; }"
               "QToolButton::menu-indicator { image: none; width: 0px; }"
               "QToolButton:checked { background-color: %4; color: %5; border-color: %4; }"
               "QToolButton:hover { background-color: %6; }")
        .arg(border.name(), s.onSurfaceVariant.name(), wordlark::palette().surface.name(),
             s.secondaryContainer.name(), s.onSecondaryContainer.name(), wordlark::palette().panel.name());
}

} // namespace

// Header button.

HeaderButton::HeaderButton(char16_t glyph, const QString &label, QWidget *parent)
    : QToolButton(parent), m_glyph(glyph) {
    setText(label);
    setToolTip(label);
    setToolButtonStyle(label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(20, 20));
    setCursor(Qt::PointingHandCursor);
    setFont(uiFont(14, QFont::DemiBold));
    recolor();
}

void HeaderButton::changeEvent(QEvent *event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        recolor();
}

void HeaderButton::recolor() {
    const QColor color = isEnabled() ? white(1.0) : white(0.38);
    setIcon(Icons::icon(m_glyph, color));
    setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; "
                                 "border-radius: 18px; padding: 8px 12px; }"
                                 "QToolButton:hover { background-color: rgba(255,255,255,30); }"
                                 "QToolButton::menu-indicator { image: none; width: 0px; }")
                      .arg(color.name(QColor::HexArgb)));
}

// Header.

HomeHeader::HomeHeader(bool compact, QWidget *parent) : QWidget(parent), m_compact(compact) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(compact ? 12 : 24, 10, compact ? 6 : 18, 10);
    layout->setSpacing(compact ? 8 : 12);
    layout->addWidget(new WordlarkLogo(compact ? 34 : 40, this));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    auto *title = new PlainLabel(QStringLiteral("WORDLARK"), this);
    QFont titleFont = uiFont(compact ? 18 : 20, QFont::ExtraBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white;"));
    m_count = new PlainLabel(this);
    m_count->setFont(uiFont(13));
    m_count->setStyleSheet(QStringLiteral("color: rgba(255,255,255,220);"));
    names->addWidget(title);
    names->addWidget(m_count);
    layout->addLayout(names);
    if (!compact) {
        m_progress = new QProgressBar(this);
        m_progress->setRange(0, 1000);
        m_progress->setTextVisible(false);
        m_progress->setFixedSize(160, 6);
        m_progress->setStyleSheet(
            QStringLiteral("QProgressBar { background: rgba(255,255,255,60); border: none; "
                           "border-radius: 3px; } QProgressBar::chunk { background: "
                           "#FBBF24; border-radius: 3px; }"));
        layout->addSpacing(12);
        layout->addWidget(m_progress);
    }
    layout->addStretch();
    if (compact) {
        m_join = new HeaderButton(kGroupAdd, {}, this);
        m_join->setToolTip(QStringLiteral("Join game"));
        m_join->setAccessibleName(QStringLiteral("Join game"));
        layout->addWidget(m_join);
        m_add = new HeaderButton(kLibraryAdd, {}, this);
        m_add->setToolTip(QStringLiteral("Add puzzles"));
        m_add->setAccessibleName(m_add->toolTip());
        auto *more = new HeaderButton(kMoreVert, {}, this);
        more->setToolTip(QStringLiteral("More"));
        more->setAccessibleName(more->toolTip());
        more->setPopupMode(QToolButton::InstantPopup);
        m_more = new QMenu(more);
        m_more->addAction(QStringLiteral("Library folder\u2026"), this, &HomeHeader::changeLibrary);
        m_sourcesAction = m_more->addAction(QStringLiteral("Puzzle sources"), this, &HomeHeader::openSources);
        m_rescanAction = m_more->addAction(QStringLiteral("Rescan library"), this, &HomeHeader::rescan);
        m_more->addAction(QStringLiteral("About && support"), this, &HomeHeader::about);
        more->setMenu(m_more);
        layout->addWidget(m_add);
        layout->addWidget(more);
    } else {
        m_join = new HeaderButton(kGroupAdd, QStringLiteral("Join game"), this);
        layout->addWidget(m_join);
        m_add = new HeaderButton(kLibraryAdd, QStringLiteral("Add puzzles"), this);
        m_sources = new HeaderButton(kRssFeed, QStringLiteral("Sources"), this);
        m_folder = new HeaderButton(kFolderOpen, QStringLiteral("Library folder"), this);
        m_rescan = new HeaderButton(kRefresh, QStringLiteral("Rescan"), this);
        layout->addWidget(m_add);
        layout->addWidget(m_sources);
        layout->addWidget(m_folder);
        layout->addWidget(m_rescan);
        connect(m_sources, &QAbstractButton::clicked, this, &HomeHeader::openSources);
        m_about = new HeaderButton(icons::kInfo, QStringLiteral("About"), this);
        layout->addWidget(m_about);
        connect(m_folder, &QAbstractButton::clicked, this, &HomeHeader::changeLibrary);
        connect(m_rescan, &QAbstractButton::clicked, this, &HomeHeader::rescan);
        connect(m_about, &QAbstractButton::clicked, this, &HomeHeader::about);
    }
    connect(m_join, &QAbstractButton::clicked, this, &HomeHeader::joinGame);
    connect(m_add, &QAbstractButton::clicked, this, &HomeHeader::addPuzzles);
}

void HomeHeader::refresh(const HomeState &state, bool hasLibrary) {
    m_count->setText(state.countText());
    if (m_progress) {
        const int total = int(state.entries().size());
        m_progress->setVisible(total > 0);
        m_progress->setValue(total > 0 ? qRound(1000.0 * state.doneCount() / total) : 0);
    }
    m_add->setEnabled(hasLibrary);
    if (m_rescan)
        m_rescan->setEnabled(hasLibrary);
    if (m_rescanAction)
        m_rescanAction->setEnabled(hasLibrary);
    if (m_sources)
        m_sources->setEnabled(hasLibrary);
    if (m_sourcesAction)
        m_sourcesAction->setEnabled(hasLibrary);
}

QString HomeHeader::countText() const {
    return m_count->text();
}

double HomeHeader::progressShown() const {
    if (!m_progress || m_progress->isHidden())
        return -1;
    return m_progress->value() / 1000.0;
}

void HomeHeader::paintEvent(QPaintEvent *) {
    paintBarGradient(*this);
}

// Filters.

FilterBar::FilterBar(bool compact, QWidget *parent) : QWidget(parent), m_compact(compact) {
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(compact
                                     ? QStringLiteral("Search titles, authors, dates")
                                     : QStringLiteral("Search titles, authors, notes or dates   (Ctrl+F)"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(40);
    m_search->setAccessibleName(QStringLiteral("Search"));

    m_date = new QToolButton(this);
    m_date->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_date->setCursor(Qt::PointingHandCursor);
    m_clearDate = new QToolButton(this);
    m_clearDate->setToolTip(QStringLiteral("Clear the dates"));
    m_clearDate->setAccessibleName(m_clearDate->toolTip());
    m_clearDate->setCursor(Qt::PointingHandCursor);
    m_clearDate->setAutoRaise(true);

    m_rating = new QToolButton(this);
    m_rating->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_rating->setPopupMode(QToolButton::InstantPopup);
    m_rating->setToolTip(QStringLiteral("Filter by rating"));
    m_rating->setCursor(Qt::PointingHandCursor);
    m_ratingMenu = new QMenu(m_rating);
    m_ratingMenu->setToolTip(QStringLiteral("Filter by rating"));
    const auto addChoice = [this](const QString &text, int filter, const QIcon &icon = {}) {
        QAction *action = m_ratingMenu->addAction(icon, text);
        action->setCheckable(true);
        action->setData(filter);
        connect(action, &QAction::triggered, this, [this, filter] { emit ratingChosen(filter); });
    };
    addChoice(QStringLiteral("Any rating"), HomeState::kAnyRating);
    for (int stars = 5; stars >= 1; --stars) {
        if (compact)
            addChoice(HomeState::ratingLabel(stars).replace(QLatin1Char('&'), QStringLiteral("&&")), stars);
        else
            addChoice(stars == 5 ? QString() : QStringLiteral("  && up"), stars, starsIcon(stars));
    }
    addChoice(QStringLiteral("Unrated"), HomeState::kUnrated);
    m_rating->setMenu(m_ratingMenu);

    m_hide = new QToolButton(this);
    m_hide->setText(QStringLiteral("Hide completed"));
    m_hide->setCheckable(true);
    m_hide->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_hide->setCursor(Qt::PointingHandCursor);
    m_shown = new PlainLabel(this);
    m_shown->setFont(uiFont(13));

    auto *chips = new QWidget(this);
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    auto *dateGroup = new QHBoxLayout;
    dateGroup->setSpacing(0);
    dateGroup->addWidget(m_date);
    dateGroup->addWidget(m_clearDate);
    chipRow->addLayout(dateGroup);
    chipRow->addWidget(m_rating);
    chipRow->addWidget(m_hide);
    chipRow->addWidget(m_shown);

    if (compact) {
        chipRow->addStretch();
        auto *scroll = new QScrollArea(this);
        scroll->setWidget(chips);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFixedHeight(chips->sizeHint().height() + 4);
        chips->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 4, 16, 4);
        layout->setSpacing(8);
        layout->addWidget(m_search);
        layout->addWidget(scroll);
    } else {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(24, 4, 24, 8);
        layout->setSpacing(12);
        layout->addWidget(m_search, 1);
        layout->addWidget(chips);
    }

    connect(m_search, &QLineEdit::textChanged, this, &FilterBar::searchChanged);
    connect(m_date, &QToolButton::clicked, this, &FilterBar::pickRange);
    connect(m_clearDate, &QToolButton::clicked, this, &FilterBar::clearRange);
    connect(m_hide, &QToolButton::clicked, this, &FilterBar::hideCompletedToggled);
    home_look::followTheme(this, [this] { restyle(); });
    restyle();
}

void FilterBar::restyle() {
    const ColorScheme &s = currentTheme().scheme;
    const QString chip = chipStyle();
    for (QToolButton *button : {m_date, m_rating, m_hide})
        button->setStyleSheet(chip);
    m_date->setIcon(Icons::icon(kCalendar, s.onSurfaceVariant));
    m_rating->setIcon(Icons::icon(icons::kStar, QColor::fromRgb(kGold)));
    m_hide->setIcon(m_hide->isChecked() ? Icons::icon(icons::kCheck, s.onSecondaryContainer) : QIcon());
    m_clearDate->setIcon(Icons::icon(icons::kClose, s.onSurfaceVariant));
    m_search->addAction(Icons::icon(kSearch, s.onSurfaceVariant), QLineEdit::LeadingPosition);
    const QList<QAction *> leading = m_search->actions();
    if (leading.size() > 1)
        m_search->removeAction(leading.first());
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: 1px solid %2; }")
                                .arg(wordlark::palette().surface.name(), s.outlineVariant.name()));
    m_shown->setStyleSheet(QStringLiteral("color: %1;").arg(wordlark::palette().softText.name()));
}

void FilterBar::refresh(const HomeState &state) {
    if (m_search->text() != state.search())
        m_search->setText(state.search());
    m_date->setText(state.dateLabel());
    m_clearDate->setVisible(state.dateRange().has_value());
    // "&" would mark a shortcut letter.
    m_rating->setText(state.ratingLabel().replace(QLatin1Char('&'), QStringLiteral("&&")));
    for (QAction *action : m_ratingMenu->actions())
        action->setChecked(action->data().toInt() == state.ratingFilter());
    const bool hide = state.hideCompleted();
    if (m_hide->isChecked() != hide) {
        m_hide->setChecked(hide);
        restyle();
    }
    m_shown->setText(state.shownText());
}

QString FilterBar::shownText() const {
    return m_shown->text();
}

// List header.

ListHeader::ListHeader(QWidget *parent) : QWidget(parent) {
    setFixedHeight(34);
}

void ListHeader::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), wordlark::palette().panel);
    QFont font = uiFont(11, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    painter.setFont(font);
    painter.setPen(wordlark::palette().softText);
    const LibraryRowDelegate::Geometry g = LibraryRowDelegate::headerGeometry(rect());
    const auto at = [&](qreal left, qreal width, const QString &text, Qt::Alignment align = Qt::AlignLeft) {
        painter.drawText(QRectF(left, 0, width, height()), align | Qt::AlignVCenter, text);
    };
    at(g.checkbox.left() - 12, 42, QStringLiteral("DONE"), Qt::AlignHCenter);
    at(g.date.left(), g.date.width(), QStringLiteral("DATE"));
    at(g.title.left(), g.title.width(), QStringLiteral("TITLE"));
    at(g.author.left(), g.author.width(), QStringLiteral("AUTHOR"));
    at(g.stars.left(), g.stars.width(), QStringLiteral("RATING"));
}

// Drop overlay.

DropOverlay::DropOverlay(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    hide();
}

bool DropOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void DropOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = currentTheme().scheme.primary;
    tint.setAlphaF(0.18);
    painter.fillRect(rect(), tint);
    const QRectF panel(width() / 2.0 - 190, height() / 2.0 - 80, 380, 160);
    painter.setPen(QPen(currentTheme().scheme.primary, 2, Qt::DashLine));
    painter.setBrush(wordlark::palette().surface);
    painter.drawRoundedRect(panel, 18, 18);
    Icons::draw(painter, QRectF(panel.center().x() - 24, panel.top() + 28, 48, 48), kDownload,
                currentTheme().scheme.primary);
    painter.setPen(wordlark::palette().strongText);
    painter.setFont(uiFont(16, QFont::DemiBold));
    painter.drawText(QRectF(panel.left(), panel.top() + 92, panel.width(), 40), Qt::AlignCenter,
                     QStringLiteral("Drop .puz or .pdf files to add them"));
}

// Row menu.

QMenu *makeRowMenu(QWidget *parent, std::function<void()> restart, std::function<void()> remove) {
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (restart)
        QObject::connect(menu->addAction(QStringLiteral("Restart puzzle")), &QAction::triggered, menu,
                         restart);
    QObject::connect(menu->addAction(QStringLiteral("Delete puzzle")), &QAction::triggered, menu, remove);
    return menu;
}

} // namespace wordlark

#include "moc_home_widgets.cpp"
