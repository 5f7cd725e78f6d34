/*
 * Holds the small controls of the solver page: a pencil toggle, header icons with a count badge,
 * and pills with an icon and text. None of them decides anything about the game: they are given
 * state through setters, keep it, and repaint. The pencil button is styled by the application's
 * style and must be re-polished when its state changes, while the header icon and the pill paint
 * themselves from start to end. The pill's size and its painting share one rule for digit widths
 * and have to stay in step.
 */
#include "game/ui/solver_controls.h"

#include "app/ui/icons.h"
#include "app/ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace wordlark {

namespace {

constexpr QRgb kBadgeHighlighted = 0xFF34D399;
constexpr QRgb kBadgeNormal = 0xFFFBBF24;
constexpr QRgb kBadgeText = 0xFF1E1B2E;

constexpr int kChipHeight = 30;
constexpr int kChipIcon = 16;
constexpr int kChipPadding = 10;
constexpr int kChipGap = 6;

QFont chipFont() {
    return uiFont(14, QFont::Bold);
}

// Every digit gets the widest digit's advance.
qreal digitWidth(const QFontMetricsF &metrics) {
    qreal widest = 0;
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(c)));
    return widest;
}

} // namespace

PencilButton::PencilButton(bool compact, QWidget *parent) : QToolButton(parent), m_compact(compact) {
    setObjectName(QStringLiteral("pencil"));
    setAccessibleName(QStringLiteral("Pencil"));
    setCursor(Qt::PointingHandCursor);
    // Reached with F6 and Tab; a click leaves the keyboard on the grid.
    setFocusPolicy(Qt::TabFocus);
    setIconSize(QSize(20, 20));
    // A click is passed on as a request and leaves m_on alone; the look changes when setOn() is
    // called in answer.
    connect(this, &QToolButton::clicked, this, &PencilButton::toggleRequested);
    // Needed here because setOn() and setCompact() return early when the value is unchanged, so
    // neither would draw the initial state.
    refresh();
}

void PencilButton::setOn(bool on) {
    if (on == m_on)
        return;
    m_on = on;
    refresh();
}

void PencilButton::setCompact(bool compact) {
    if (compact == m_compact)
        return;
    m_compact = compact;
    refresh();
}

void PencilButton::refresh() {
    const Theme &theme = currentTheme();
    // Recorded before the re-polish below, so the palette change that the re-polish sends finds
    // m_dark already up to date in changeEvent() and does not start another refresh.
    m_dark = theme.isDark();
    const QColor ink = m_on ? theme.scheme.onPrimaryContainer : theme.scheme.onSurfaceVariant;
    setProperty("on", m_on);
    if (m_compact) {
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        setIcon(Icons::icon(m_on ? icons::kEdit : icons::kEditOutline, ink));
        // The accessible name set in the constructor still names the button once its text is gone.
        setText(QString());
        setToolTip(m_on ? QStringLiteral("Pencil is on")
                        : QStringLiteral("Pencil: type letters as \"not sure\""));
    } else {
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setIcon(Icons::icon(m_on ? icons::kEdit : icons::kEditOutline, ink));
        setText(m_on ? QStringLiteral("Pencil on") : QStringLiteral("Pencil"));
        setToolTip(m_on ? QStringLiteral("Pencil is on: new letters are marked \"not sure\" (.)")
                        : QStringLiteral("Pencil: type letters as \"not sure\" (.)\n"
                                         "Right-click a square to mark just that letter"));
    }
    // Changing a dynamic property does not restyle a widget by itself. Taking the style off and
    // putting it on again makes style sheet rules that depend on "on" apply to the new value.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void PencilButton::changeEvent(QEvent *event) {
    // Re-polishing sends a palette change of its own: follow only theme switches.
    if (event->type() == QEvent::PaletteChange && currentTheme().isDark() != m_dark)
        refresh();
    QToolButton::changeEvent(event);
}

HeaderIcon::HeaderIcon(char16_t glyph, const QString &tooltip, QWidget *parent)
    : QToolButton(parent), m_glyph(glyph) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint the button when the pointer enters or leaves, which the hover disc in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
}

void HeaderIcon::setGlyph(char16_t glyph, const QString &tooltip) {
    m_glyph = glyph;
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    update();
}

void HeaderIcon::setCount(std::optional<int> count) {
    m_count = count;
    update();
}

void HeaderIcon::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    update();
}

QColor HeaderIcon::badgeColor() const {
    return QColor::fromRgb(m_highlighted ? kBadgeHighlighted : kBadgeNormal);
}

// The base class is not called, so nothing of the usual tool button is drawn, including the arrow
// for an attached menu. The layers go from back to front: hover or press disc, focus ring, glyph,
// badge.
void HeaderIcon::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    if (isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, isDown() ? 60 : 36));
        painter.drawEllipse(area.center(), 20, 20);
    }
    if (hasFocus()) {
        // White on the header's colours, in both themes.
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(area.center(), 18, 18);
    }
    const QRectF glyph(area.center() - QPointF(12, 12), QSizeF(24, 24));
    Icons::draw(painter, glyph, m_glyph, isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 110));
    // A count of 0 still gets a badge; an absent count gets none.
    if (!m_count)
        return;
    const QString label = QString::number(*m_count);
    const QFont font = uiFont(10, QFont::Bold);
    // The badge is at least 16 wide, which makes it a circle for narrow text: a 6 wide label would
    // need 14 and gets 16, a 12 wide one gets 20. Its centre stays 1 left of the glyph's right
    // edge at any width. In a 40 by 40 button the glyph spans 8 to 32, so the smallest badge runs
    // from 23 to 39.
    const qreal width = std::max<qreal>(16, QFontMetricsF(font).horizontalAdvance(label) + 8);
    const QRectF badge(glyph.right() - width / 2 - 1, glyph.top() - 5, width, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeColor());
    painter.drawRoundedRect(badge, 8, 8);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(kBadgeText));
    painter.drawText(badge, Qt::AlignCenter, label);
}

Chip::Chip(char16_t glyph, const QString &text, QWidget *parent)
    : QWidget(parent), m_glyph(glyph), m_text(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Chip::setContent(char16_t glyph, const QString &text) {
    if (glyph == m_glyph && text == m_text)
        return;
    // Comparing lengths is enough while digits replace digits, because they all take the same
    // width: 12:07 to 12:08 just repaints, while 9:59 to 10:00 also asks the layout for a new
    // size. The glyph has a fixed size and does not count.
    const bool resize = text.size() != m_text.size();
    m_glyph = glyph;
    m_text = text;
    setAccessibleName(text);
    if (resize)
        updateGeometry();
    update();
}

// Must add up the same cells that paintEvent() steps through, or the text would not fit the pill.
qreal Chip::textWidth() const {
    const QFontMetricsF metrics(chipFont());
    const qreal digit = digitWidth(metrics);
    qreal width = 0;
    for (const QChar c : m_text)
        width += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    return width;
}

// Rounded up so the last character is not cut: the fixed parts make 42, and a text of 35.2 gives
// 78.
QSize Chip::sizeHint() const {
    return QSize(int(std::ceil(2 * kChipPadding + kChipIcon + kChipGap + textWidth())), kChipHeight);
}

void Chip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, int(0.16 * 255)));
    painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
    Icons::draw(painter, QRectF(kChipPadding, (area.height() - kChipIcon) / 2, kChipIcon, kChipIcon), m_glyph,
                Qt::white);

    const QFont font = chipFont();
    const QFontMetricsF metrics(font);
    const qreal digit = digitWidth(metrics);
    painter.setFont(font);
    painter.setPen(Qt::white);
    qreal x = kChipPadding + kChipIcon + kChipGap;
    // Centres the font's ascent and descent in the pill. With a height of 30, an ascent of 14 and
    // a descent of 4 the baseline is at 20, leaving 6 above and 6 below.
    const qreal baseline = (area.height() + metrics.ascent() - metrics.descent()) / 2;
    for (const QChar c : m_text) {
        const qreal advance = metrics.horizontalAdvance(c);
        const qreal cell = c.isDigit() ? digit : advance;
        // A narrow digit is centred in its cell: with a cell of 9 and a "1" of 5 it is moved right
        // by 2, and the next character starts 9 further on. For other characters the shift is 0.
        painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(c));
        x += cell;
    }
}

ProgressChip::ProgressChip(QWidget *parent) : Chip(icons::kGridOn, QStringLiteral("0%"), parent) {}

// The solved flag alone selects the trophy. A fraction of 0.996 rounds to "100%" while the puzzle
// is still unsolved.
void ProgressChip::setProgress(double progress, bool solved) {
    if (solved)
        setContent(icons::kEmojiEvents, QStringLiteral("Solved"));
    else
        setContent(icons::kGridOn, QString::number(std::lround(progress * 100)) + QLatin1Char('%'));
}

} // namespace wordlark

#include "moc_solver_controls.cpp"
