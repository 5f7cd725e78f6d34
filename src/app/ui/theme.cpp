#include "app/ui/theme.h"

#include "app/font_families.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace wordlark {

namespace {

QColor rgb(QRgb value) {
    return QColor::fromRgb(value);
}

// Tonal-spot scheme of the brand colour #4F46E5; surfaces are the application's own.
ColorScheme lightScheme() {
    ColorScheme s;
    s.primary = rgb(0xFF5A5892);
    s.onPrimary = rgb(0xFFFFFFFF);
    s.primaryContainer = rgb(0xFFE2DFFF);
    s.onPrimaryContainer = rgb(0xFF424178);
    s.inversePrimary = rgb(0xFFC3C0FF);
    s.secondaryContainer = rgb(0xFFE3E0F9);
    s.onSecondaryContainer = rgb(0xFF464559);
    s.surface = rgb(0xFFFBFAFF);
    s.onSurface = rgb(0xFF1B1B21);
    s.onSurfaceVariant = rgb(0xFF47464F);
    s.surfaceContainerHigh = rgb(0xFFEAE7EF);
    s.surfaceContainerHighest = rgb(0xFFE5E1E9);
    s.outline = rgb(0xFF787680);
    s.outlineVariant = rgb(0xFFC8C5D0);
    s.inverseSurface = rgb(0xFF313036);
    s.onInverseSurface = rgb(0xFFF3EFF7);
    s.error = rgb(0xFFBA1A1A);
    return s;
}

ColorScheme darkScheme() {
    ColorScheme s;
    s.primary = rgb(0xFFC3C0FF);
    s.onPrimary = rgb(0xFF2B2A60);
    s.primaryContainer = rgb(0xFF424178);
    s.onPrimaryContainer = rgb(0xFFE2DFFF);
    s.inversePrimary = rgb(0xFF5A5892);
    s.secondaryContainer = rgb(0xFF464559);
    s.onSecondaryContainer = rgb(0xFFE3E0F9);
    s.surface = rgb(0xFF1B1929);
    s.onSurface = rgb(0xFFE5E1E9);
    s.onSurfaceVariant = rgb(0xFFC8C5D0);
    s.surfaceContainerHigh = rgb(0xFF2A292F);
    s.surfaceContainerHighest = rgb(0xFF35343A);
    s.outline = rgb(0xFF928F9A);
    s.outlineVariant = rgb(0xFF47464F);
    s.inverseSurface = rgb(0xFFE5E1E9);
    s.onInverseSurface = rgb(0xFF313036);
    s.error = rgb(0xFFFFB4AB);
    return s;
}

// `top` laid over `bottom` at `opacity`: the colour of a state layer.
QColor over(const QColor &bottom, const QColor &top, qreal opacity) {
    auto mix = [&](int b, int t) { return int(b + (t - b) * opacity + 0.5); };
    return QColor(mix(bottom.red(), top.red()), mix(bottom.green(), top.green()),
                  mix(bottom.blue(), top.blue()));
}

Theme *&themeInForce() {
    static Theme *theme = nullptr;
    return theme;
}

} // namespace

Theme wordlarkTheme(Brightness brightness) {
    Theme theme;
    theme.brightness = brightness;
    theme.scheme = brightness == Brightness::Dark ? darkScheme() : lightScheme();
    theme.palette = brightness == Brightness::Dark ? Palette::dark() : Palette::light();
    return theme;
}

const Theme &currentTheme() {
    static const Theme light = wordlarkTheme(Brightness::Light);
    const Theme *theme = themeInForce();
    return theme ? *theme : light;
}

void setCurrentTheme(const Theme &theme) {
    static Theme stored;
    stored = theme;
    themeInForce() = &stored;
}

namespace {
std::optional<qreal> &textScaleOverride() {
    static std::optional<qreal> scale;
    return scale;
}
} // namespace

qreal textScale() {
    if (const std::optional<qreal> &scale = textScaleOverride())
        return *scale;
        // The general font's usual size on each platform; users raise it for larger text.
#if defined(Q_OS_WIN)
    constexpr qreal kUsualPoints = 9;
#elif defined(Q_OS_MACOS)
    constexpr qreal kUsualPoints = 13;
#else
    constexpr qreal kUsualPoints = 10;
#endif
    const qreal points = QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF();
    return points > 0 ? std::max<qreal>(1, points / kUsualPoints) : 1;
}

void setTextScaleOverride(std::optional<qreal> scale) {
    textScaleOverride() = scale;
}

QFont uiFont(int pixelSize, int weight) {
    QFont font;
    font.setFamilies(uiFontFamilies());
    // 96 pixels to the inch at the usual size: 0.75 point a pixel.
    font.setPointSizeF(pixelSize * 0.75 * textScale());
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString cssColor(const QColor &color, qreal opacity) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(int(color.alpha() * opacity + 0.5));
}

void setTextColor(QWidget *widget, const QColor &color) {
    widget->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
}

void paintFocusRing(QPainter &painter, const QRectF &area, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(currentTheme().scheme.primary, 2));
    painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

QPalette Theme::widgetPalette() const {
    const ColorScheme &s = scheme;
    const Palette &p = palette;
    QPalette result;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        auto text = [&](const QColor &c) {
            QColor color = c;
            if (disabled)
                color.setAlphaF(0.38);
            return color;
        };
        result.setColor(group, QPalette::Window, p.background);
        result.setColor(group, QPalette::WindowText, text(p.strongText));
        result.setColor(group, QPalette::Base, p.surface);
        result.setColor(group, QPalette::AlternateBase, p.surfaceAlt);
        result.setColor(group, QPalette::Text, text(s.onSurface));
        result.setColor(group, QPalette::PlaceholderText, s.onSurfaceVariant);
        result.setColor(group, QPalette::Button, p.surface);
        result.setColor(group, QPalette::ButtonText, text(s.primary));
        result.setColor(group, QPalette::BrightText, s.onPrimary);
        result.setColor(group, QPalette::Highlight, s.primary);
        result.setColor(group, QPalette::HighlightedText, s.onPrimary);
        result.setColor(group, QPalette::Link, s.primary);
        result.setColor(group, QPalette::LinkVisited, s.primary);
        result.setColor(group, QPalette::ToolTipBase, s.inverseSurface);
        result.setColor(group, QPalette::ToolTipText, s.onInverseSurface);
        result.setColor(group, QPalette::Light, p.surface);
        result.setColor(group, QPalette::Midlight, s.surfaceContainerHigh);
        result.setColor(group, QPalette::Mid, s.outlineVariant);
        result.setColor(group, QPalette::Dark, s.outline);
        result.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
    }
    return result;
}

QString Theme::styleSheet() const {
    const ColorScheme &s = scheme;
    const Palette &p = palette;
    const std::vector<std::pair<QString, QString>> values = {
        {QStringLiteral("{background}"), cssColor(p.background)},
        {QStringLiteral("{surface}"), cssColor(p.surface)},
        {QStringLiteral("{panel}"), cssColor(p.panel)},
        {QStringLiteral("{strongText}"), cssColor(p.strongText)},
        {QStringLiteral("{softText}"), cssColor(p.softText)},
        {QStringLiteral("{primary}"), cssColor(s.primary)},
        {QStringLiteral("{onPrimary}"), cssColor(s.onPrimary)},
        {QStringLiteral("{primaryHover}"), cssColor(over(s.primary, s.onPrimary, 0.08))},
        {QStringLiteral("{primaryPressed}"), cssColor(over(s.primary, s.onPrimary, 0.12))},
        {QStringLiteral("{primary08}"), cssColor(s.primary, 0.08)},
        {QStringLiteral("{primary12}"), cssColor(s.primary, 0.12)},
        {QStringLiteral("{primary50}"), cssColor(s.primary, 0.5)},
        {QStringLiteral("{primaryContainer}"), cssColor(s.primaryContainer)},
        {QStringLiteral("{onPrimaryContainer}"), cssColor(s.onPrimaryContainer)},
        {QStringLiteral("{secondaryContainer}"), cssColor(s.secondaryContainer)},
        {QStringLiteral("{secondaryContainerHover}"),
         cssColor(over(s.secondaryContainer, s.onSecondaryContainer, 0.08))},
        {QStringLiteral("{onSecondaryContainer}"), cssColor(s.onSecondaryContainer)},
        {QStringLiteral("{onSurface}"), cssColor(s.onSurface)},
        {QStringLiteral("{onSurface08}"), cssColor(s.onSurface, 0.08)},
        {QStringLiteral("{onSurface12}"), cssColor(s.onSurface, 0.12)},
        {QStringLiteral("{onSurface38}"), cssColor(s.onSurface, 0.38)},
        {QStringLiteral("{onSurfaceVariant}"), cssColor(s.onSurfaceVariant)},
        {QStringLiteral("{dialog}"), cssColor(isDark() ? p.surface : s.surface)},
        {QStringLiteral("{menu}"), cssColor(s.surfaceContainerHigh)},
        {QStringLiteral("{outline}"), cssColor(s.outline)},
        {QStringLiteral("{outlineVariant}"), cssColor(s.outlineVariant)},
        {QStringLiteral("{outlineVariant50}"), cssColor(s.outlineVariant, 0.5)},
        {QStringLiteral("{inverseSurface}"), cssColor(s.inverseSurface)},
        {QStringLiteral("{onInverseSurface}"), cssColor(s.onInverseSurface)},
    };
    QString sheet = QStringLiteral(R"(
QToolTip { background-color: {inverseSurface}; color: {onInverseSurface}; border: none;
  border-radius: 4px; padding: 5px 8px; }
QFrame[card="true"] { background-color: {surface}; border: 1px solid {outlineVariant50};
  border-radius: 18px; }
QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox { background-color: {background};
  color: {onSurface}; border: none; border-radius: 12px; padding: 9px 12px;
  selection-background-color: {primary}; selection-color: {onPrimary}; }
QLineEdit:disabled, QAbstractSpinBox:disabled { color: {onSurface38}; }
QLineEdit:focus, QAbstractSpinBox:focus { border: 2px solid {primary}; padding: 7px 10px; }
QPushButton { background-color: transparent; color: {primary}; border: none; border-radius: 20px;
  min-height: 40px; padding: 0px 14px; font-weight: 600; }
QPushButton:hover { background-color: {primary08}; }
QPushButton:pressed { background-color: {primary12}; }
QPushButton:focus { border: 2px solid {primary}; }
QPushButton:disabled { color: {onSurface38}; }
QPushButton[variant="filled"] { background-color: {primary}; color: {onPrimary}; padding: 0px 24px; }
QPushButton[variant="filled"]:hover { background-color: {primaryHover}; }
QPushButton[variant="filled"]:pressed { background-color: {primaryPressed}; }
QPushButton[variant="filled"]:focus { border: 2px solid {onSurface}; }
QPushButton[variant="filled"]:disabled { background-color: {onSurface12}; color: {onSurface38}; }
QPushButton[variant="tonal"] { background-color: {secondaryContainer}; color: {onSecondaryContainer};
  padding: 0px 24px; }
QPushButton[variant="tonal"]:hover { background-color: {secondaryContainerHover}; }
QPushButton[variant="outlined"] { border: 1px solid {outline}; padding: 0px 24px; }
QToolButton { background-color: transparent; color: {onSurfaceVariant}; border: none;
  border-radius: 18px; padding: 8px; font-weight: 600; }
QToolButton[on="true"], QToolButton[on="false"] { padding: 8px 12px; }
QToolButton:hover { background-color: {onSurface08}; }
QToolButton:pressed { background-color: {onSurface12}; }
QToolButton:focus { border: 2px solid {primary}; }
QToolButton:checked, QToolButton[on="true"] { background-color: {primaryContainer};
  color: {onPrimaryContainer}; }
QToolButton[on="true"]:hover { background-color: {primaryContainer}; }
QDialog { background-color: {dialog}; }
QDialog QLabel { color: {onSurfaceVariant}; }
QDialog QLabel[role="title"] { color: {onSurface}; }
QMenu { background-color: {menu}; color: {onSurface}; border: none; border-radius: 4px; padding: 8px 0px; }
QMenu::item { padding: 10px 28px 10px 16px; }
QMenu::item:selected { background-color: {onSurface08}; }
QMenu::item:disabled { color: {onSurface38}; }
QMenu::separator { height: 1px; background: {outlineVariant}; margin: 8px 0px; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: {outlineVariant}; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:horizontal { background: {outlineVariant}; border-radius: 3px; min-width: 32px; }
QScrollBar::handle:hover { background: {outline}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QScrollArea { background: transparent; border: none; }
)");
    for (const auto &[key, value] : values)
        sheet.replace(key, value);
    return sheet;
}

namespace style {

void setVariant(QWidget *button, const char *variant) {
    button->setProperty(kVariant, QString::fromLatin1(variant));
    button->style()->unpolish(button);
    button->style()->polish(button);
}

void markCard(QWidget *frame) {
    frame->setProperty(kCard, true);
    frame->setAttribute(Qt::WA_StyledBackground);
}

} // namespace style

} // namespace wordlark
