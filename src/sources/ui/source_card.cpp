/*
 * Builds the card of one source and turns clicks into signals, leaving every change of stored
 * state to the receiver. The constructor decides which optional pieces exist at all: a remove
 * button for custom sources, a browse button for RSS ones and a website button when there is a
 * homepage. showState() then decides what is visible or enabled from the state it is handed, so it
 * must run after each change. recolor() tints the pieces that exist and runs at construction, on a
 * theme change and when the status turns into or out of an error.
 */
#include "sources/ui/source_card.h"

#include "app/ui/busy_indicator.h"
#include "app/ui/icons.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"
#include "game/ui/theme_watch.h"
#include "game/ui/toggle_switch.h"
#include "library/ui/home_look.h"
#include "sources/retention.h"
#include "sources/source_texts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace wordlark {

namespace {

using home_look::kRefresh;
constexpr char16_t kDeleteSweep = 0xe16c;
constexpr char16_t kRemoveCircle = 0xe15d;
constexpr char16_t kListAlt = 0xe0ee;
constexpr char16_t kOpenInNew = 0xe89e;

// Leaves the icon unset, since recolor() supplies it in the theme's colour. With no text on the
// button, the tooltip doubles as the accessible name.
QToolButton *iconButton(const QString &tooltip, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(22, 22));
    return button;
}

QPushButton *textButton(const QString &label, QWidget *parent) {
    auto *button = new QPushButton(label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    button->setIconSize(QSize(18, 18));
    return button;
}

} // namespace

// The initialisers depend on the declaration order in the class: m_source is filled first and then
// read for the name and byline, and m_keepRow must exist before it becomes the parent of m_keep
// and m_status.
SourceCard::SourceCard(PuzzleSource source, QWidget *parent)
    : QFrame(parent), m_source(std::move(source)), m_name(new PlainLabel(m_source.name, this)),
      m_byline(new PlainLabel(sourceByline(m_source), this)), m_toggle(new ToggleSwitch(this)),
      m_check(iconButton(QStringLiteral("Check for new puzzles"), this)), m_busy(new BusyIndicator(22, this)),
      m_delete(iconButton(QStringLiteral("Delete all its puzzles"), this)), m_keepRow(new QWidget(this)),
      m_keep(new QComboBox(m_keepRow)), m_status(new PlainLabel(QString(), m_keepRow)) {
    style::markCard(this);
    setAccessibleName(m_source.name);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 14, 14);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_name->setFont(uiFont(16, QFont::Bold));
    m_name->setWordWrap(true);
    m_byline->setFont(uiFont(13));
    m_byline->setWordWrap(true);
    m_byline->setVisible(!m_byline->text().isEmpty());
    names->addWidget(m_name);
    names->addWidget(m_byline);
    top->addLayout(names, 1);
    top->addWidget(m_busy, 0, Qt::AlignTop);
    top->addWidget(m_check, 0, Qt::AlignTop);
    top->addWidget(m_delete, 0, Qt::AlignTop);
    // For other sources m_remove stays null, and so does what removeButton() returns; the browse
    // and website buttons follow the same pattern.
    if (m_source.custom) {
        m_remove = iconButton(QStringLiteral("Remove this feed"), this);
        top->addWidget(m_remove, 0, Qt::AlignTop);
        connect(m_remove, &QToolButton::clicked, this, &SourceCard::remove);
    }
    m_toggle->setAccessibleName(QStringLiteral("Get puzzles from ") + m_source.name);
    top->addWidget(m_toggle, 0, Qt::AlignTop);
    column->addLayout(top);

    if (m_source.kind == SourceKind::rss) {
        m_browse = textButton(QStringLiteral("Browse puzzles"), this);
        column->addWidget(m_browse, 0, Qt::AlignLeft);
        connect(m_browse, &QPushButton::clicked, this, &SourceCard::browse);
    }

    auto *keepRow = new QHBoxLayout(m_keepRow);
    keepRow->setContentsMargins(0, 0, 0, 0);
    keepRow->setSpacing(12);
    // The label is what the user sees, while the item data carries the rule's code. keepChosen
    // sends that code and showState() searches for it, so neither depends on the position in the
    // list.
    for (const Retention &rule : Retention::all())
        m_keep->addItem(rule.label(), rule.keep());
    m_keep->setAccessibleName(QStringLiteral("What to keep"));
    m_keep->setCursor(Qt::PointingHandCursor);
    m_status->setFont(uiFont(13));
    m_status->setWordWrap(true);
    keepRow->addWidget(m_keep);
    keepRow->addWidget(m_status, 1);
    if (!m_source.homepage.isEmpty()) {
        m_website = textButton(QStringLiteral("Website"), m_keepRow);
        keepRow->addWidget(m_website);
        connect(m_website, &QPushButton::clicked, this, &SourceCard::website);
    }
    column->addWidget(m_keepRow);

    connect(m_toggle, &ToggleSwitch::clicked, this, &SourceCard::switched);
    connect(m_check, &QToolButton::clicked, this, &SourceCard::check);
    connect(m_delete, &QToolButton::clicked, this, &SourceCard::deleteAll);
    // QComboBox emits activated only for a choice made by the user, even if the same entry is
    // picked again, and not for setCurrentIndex().
    connect(m_keep, &QComboBox::activated, this,
            [this](int index) { emit keepChosen(m_keep->itemData(index).toString()); });
    recolor();
    onThemeChange(this, [this] { recolor(); });
}

// `checking` concerns this source and `checkRunning` any source. While A is checked and both A and
// B are on, A shows its spinner and B a disabled check button. A source that is off shows neither,
// and its whole keep row is hidden.
void SourceCard::showState(const SourceState &state, bool checking, bool checkRunning) {
    const bool on = isSwitchedOn(m_source, state);
    {
        // Signals are blocked so that displaying a state cannot come back as if the user had
        // changed it; the combo box below gets the same treatment.
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(on);
    }
    m_busy->setVisible(on && checking);
    m_check->setVisible(on && !checking);
    m_check->setEnabled(!checkRunning);
    // Does not depend on the switch, so puzzles fetched earlier can still be deleted after the
    // source was turned off.
    m_delete->setVisible(!state.files.isEmpty() || !state.links.isEmpty());
    m_keepRow->setVisible(on);
    {
        const QSignalBlocker blocker(m_keep);
        // findData() returns -1 for a code that is not in the list, which would leave the box
        // blank; max() turns that into entry 0, the first rule.
        m_keep->setCurrentIndex(std::max(0, m_keep->findData(state.keep.keep())));
    }
    const SourceStatus status = sourceStatus(state);
    m_status->setText(status.text);
    // recolor() reads m_error, so the flag is stored first. A new text with the same flag needs no
    // restyling.
    if (status.error != m_error) {
        m_error = status.error;
        recolor();
    }
}

void SourceCard::recolor() {
    const Theme &theme = currentTheme();
    const auto color = [](const QColor &c) {
        return QStringLiteral("color: %1;").arg(c.name(QColor::HexArgb));
    };
    m_name->setStyleSheet(color(theme.palette.strongText));
    m_byline->setStyleSheet(color(theme.scheme.onSurfaceVariant));
    m_status->setStyleSheet(color(m_error ? theme.scheme.error : theme.scheme.onSurfaceVariant));
    const QColor icon = theme.scheme.onSurfaceVariant;
    m_check->setIcon(Icons::icon(kRefresh, icon));
    m_delete->setIcon(Icons::icon(kDeleteSweep, icon));
    // The optional buttons may be null, depending on the source.
    if (m_remove)
        m_remove->setIcon(Icons::icon(kRemoveCircle, icon));
    if (m_browse)
        m_browse->setIcon(Icons::icon(kListAlt, theme.scheme.primary));
    if (m_website)
        m_website->setIcon(Icons::icon(kOpenInNew, theme.scheme.primary));
}

} // namespace wordlark

#include "moc_source_card.cpp"
