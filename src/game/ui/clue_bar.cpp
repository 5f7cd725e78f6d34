/*
 * Lays out and paints the bar that shows the current clue between its buttons. It knows no game:
 * the owner pushes in the word, the colour and the pencil and panel states, and clicks leave as
 * signals. Theme colours of the child widgets are set in recolor(), while the background reads the
 * theme on each paint. The panel and rebus buttons are built only in the wide form, so their
 * pointers stay null in the compact one and need a check before use.
 */
#include "game/ui/clue_bar.h"

#include "app/ui/icons.h"
#include "app/ui/painted_icon_engine.h"
#include "app/ui/plain_label.h"
#include "app/ui/shadow.h"
#include "app/ui/theme.h"
#include "game/solver_texts.h"
#include "game/ui/elided_text.h"
#include "game/ui/solver_controls.h"
#include "game/ui/theme_watch.h"
#include "game/word.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace wordlark {

namespace {

constexpr int kBarRadius = 14;
// Space between the widget's edge and the painted box, which leaves room for the shadow. The
// layout's margins are counted from it.
constexpr int kBarMargin = 10;

// The sidebar glyph drawn as an outline, for the closed panel.
class OutlinedGlyph : public PaintedIconEngine {
public:
    OutlinedGlyph(char16_t glyph, QColor color) : m_glyph(glyph), m_color(std::move(color)) {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override {
        // The shorter side sets the font size, so the glyph is scaled to a rectangle that is not
        // square as well.
        QFont font = Icons::font(std::min(rect.width(), rect.height()));
        QPainterPath path;
        // The text is laid out at the origin and moved afterwards by its real outline, not by font
        // metrics. With the outline's centre at (10, -8) and the rectangle's at (12, 12), the
        // shift is (2, 20).
        path.addText(0, 0, font, QString(QChar(m_glyph)));
        const QRectF bounds = path.boundingRect();
        const QPointF shift = QRectF(rect).center() - bounds.center();
        // The painter belongs to the caller, so the pen, the brush and the translation must be
        // undone at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(shift);
        painter->setPen(QPen(m_color, 1.4));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }
    // QIcon copies its engine through this when it detaches, so the copy must carry both the glyph
    // and the colour.
    QIconEngine *clone() const override { return new OutlinedGlyph(m_glyph, m_color); }

private:
    char16_t m_glyph;
    QColor m_color;
};

} // namespace

ClueBar::ClueBar(bool compact, QWidget *parent)
    : QWidget(parent), m_compact(compact), m_label(new PlainLabel(this)),
      m_clue(new ElidedText(compact ? 6 : 4, this)), m_pencil(new PencilButton(compact, this)) {
    setObjectName(QStringLiteral("clueBar"));
    auto *row = new QHBoxLayout(this);
    // Measured against the box in paintEvent(): the sides are 18 and the box starts at 10, leaving
    // 8 pixels inside it. At the top it is 16 against 6, leaving 10.
    row->setContentsMargins(kBarMargin + 8, kBarMargin + 6, kBarMargin + 8, kBarMargin + 8);
    row->setSpacing(compact ? 4 : 8);

    if (!compact) {
        // The tooltip is empty here because setPanelOpen() below sets it, and the accessible name
        // with it, to suit the state.
        m_panel = iconButton(icons::kViewSidebar, QString());
        connect(m_panel, &QToolButton::clicked, this, &ClueBar::panelToggled);
        row->addWidget(m_panel);
    }
    m_previous = iconButton(icons::kChevronLeft, QStringLiteral("Previous clue (Shift+Tab)"));
    connect(m_previous, &QToolButton::clicked, this, &ClueBar::previousClue);
    row->addWidget(m_previous);

    m_label->setObjectName(QStringLiteral("clueLabel"));
    m_label->setFont(uiFont(compact ? 14 : 15, QFont::Bold));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMinimumWidth(compact ? 40 : 48);
    m_label->setContentsMargins(8, 3, 8, 3);
    row->addWidget(m_label, 0, Qt::AlignVCenter);

    m_clue->setObjectName(QStringLiteral("clueText"));
    m_clue->setFont(uiFont(compact ? 15 : 18, QFont::Normal));
    m_clue->setLineHeight(1.15);
    // The only item with a stretch factor, so the clue takes the width that the buttons and the
    // label leave.
    row->addWidget(m_clue, 1);

    connect(m_pencil, &PencilButton::toggleRequested, this, &ClueBar::pencilToggled);
    row->addWidget(m_pencil);
    if (!compact) {
        m_rebus = new QToolButton(this);
        m_rebus->setText(QStringLiteral("Rebus"));
        m_rebus->setAccessibleName(m_rebus->text());
        m_rebus->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_rebus->setToolTip(QStringLiteral("Several letters in one square (Esc or Insert)"));
        m_rebus->setCursor(Qt::PointingHandCursor);
        m_rebus->setFocusPolicy(Qt::TabFocus);
        m_rebus->setFont(uiFont(14, QFont::DemiBold));
        m_rebus->setIconSize(QSize(20, 20));
        connect(m_rebus, &QToolButton::clicked, this, &ClueBar::rebus);
        row->addWidget(m_rebus);
    }
    m_next = iconButton(icons::kChevronRight, QStringLiteral("Next clue (Tab)"));
    connect(m_next, &QToolButton::clicked, this, &ClueBar::nextClue);
    row->addWidget(m_next);

    // Must follow the creation of m_previous and m_next, which recolor() uses without a check. In
    // the compact form this returns before recolouring, so the call after it is needed there.
    setPanelOpen(true);
    recolor();
    onThemeChange(this, [this] { recolor(); });
}

QToolButton *ClueBar::iconButton(char16_t glyph, const QString &tooltip) {
    auto *button = new QToolButton(this);
    // Kept on the button so that recolor() can build the icon again in another colour; no icon is
    // set here.
    button->setProperty("glyph", int(glyph));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(m_compact ? 36 : 40, m_compact ? 36 : 40);
    return button;
}

void ClueBar::recolor() {
    const Theme &theme = currentTheme();
    const QColor ink = theme.scheme.onSurfaceVariant;
    for (QToolButton *button : {m_previous, m_next})
        button->setIcon(Icons::icon(char16_t(button->property("glyph").toInt()), ink));
    // An open panel shows the glyph in the primary colour, a closed one only its outline. QIcon
    // takes ownership of the new engine.
    if (m_panel)
        m_panel->setIcon(m_panelOpen ? Icons::icon(icons::kViewSidebar, theme.scheme.primary)
                                     : QIcon(new OutlinedGlyph(icons::kViewSidebar, ink)));
    if (m_rebus) {
        m_rebus->setIcon(Icons::icon(icons::kTextFields, theme.scheme.primary));
        m_rebus->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; padding: 6px 12px; border-radius: 18px; }")
                .arg(theme.scheme.primary.name()));
    }
    m_clue->setColor(theme.palette.strongText);
    // The stored colour has not changed, but the label may be using the theme's primary colour in
    // its place, so its style sheet is built again.
    setLocalColor(m_localColor);
    update();
}

void ClueBar::setWord(const Word *word) {
    m_label->setText(word ? word->label() : QString());
    // Without a word the label is hidden, since its coloured background would otherwise remain as
    // an empty patch.
    m_label->setVisible(word != nullptr);
    m_clue->setText(word ? word->clue : QString());
    const QString spoken =
        word ? solver_texts::spokenClue(word->number, word->across, word->clue) : QString();
    // The same word can be set repeatedly; screen readers are told only when the spoken text
    // really differs.
    if (spoken != accessibleName()) {
        setAccessibleName(spoken);
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

void ClueBar::setLocalColor(const QColor &color) {
    // Stored as given, even when invalid, so that the fallback to the primary colour follows later
    // theme changes.
    m_localColor = color;
    m_label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 8px; }")
                               .arg(color.isValid() ? color.name() : currentTheme().scheme.primary.name()));
}

void ClueBar::setPencilOn(bool on) {
    m_pencil->setOn(on);
}

void ClueBar::setPanelOpen(bool open) {
    // Recorded before the check, so the state is right even in the compact form, which has no
    // button to update.
    m_panelOpen = open;
    if (!m_panel)
        return;
    m_panel->setToolTip(open ? QStringLiteral("Hide the clue list") : QStringLiteral("Show the clue list"));
    // The button shows only an icon, so its tooltip also serves as the name that is read aloud.
    m_panel->setAccessibleName(m_panel->toolTip());
    recolor();
}

void ClueBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A widget of 400 by 80 gives a box from (10, 6) to (390, 70), which is 380 by 64. The smaller
    // top inset moves the box up within its margin.
    const QRectF box = QRectF(rect()).adjusted(kBarMargin, kBarMargin - 4, -kBarMargin, -kBarMargin);
    QPainterPath shape;
    shape.addRoundedRect(box, kBarRadius, kBarRadius);
    const bool dark = currentTheme().isDark();
    // The shadow is painted before the surface, so the box covers any part of it that falls
    // inside.
    Shadow{QColor(0, 0, 0, dark ? 90 : 28), QPointF(0, 2), 8, 0}.paint(painter, shape);
    painter.fillPath(shape, currentTheme().palette.surface);
}

} // namespace wordlark

#include "moc_clue_bar.cpp"
