#pragma once

#include "app/palette.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

namespace wordlark {

enum class Brightness { Light, Dark };

// The Material 3 colours generated from the brand colour (tonal-spot scheme),
// with the surface colour set to the application's own.
struct ColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor inversePrimary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor outline;
    QColor outlineVariant;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor error;
};

// Everything that differs between the light and the dark look.
struct Theme {
    Brightness brightness = Brightness::Light;
    ColorScheme scheme;
    Palette palette;

    bool isDark() const { return brightness == Brightness::Dark; }
    // The widget palette built from the scheme and the palette.
    QPalette widgetPalette() const;
    // The one style sheet for cards, fields, buttons, dialogs, menus and tooltips.
    QString styleSheet() const;
};

Theme wordlarkTheme(Brightness brightness = Brightness::Light);

// The theme in force (light until the frame applies one).
const Theme &currentTheme();
void setCurrentTheme(const Theme &theme);
// The palette of the theme in force.
inline const Palette &palette() {
    return currentTheme().palette;
}

// The user-interface font ("Segoe UI", with look-alikes where it is missing) at
// a size and weight. Sizes are pixels at the platform's usual text size; the
// font is given in points, grown by textScale().
QFont uiFont(int pixelSize, int weight = QFont::Normal);
// How much larger than usual the system's text is (1 at the usual size, never less).
qreal textScale();
// Replaces what the platform says (tests and screenshots of large text).
void setTextScaleOverride(std::optional<qreal> scale);

// The keyboard focus ring of painted widgets: a 2-pixel line in the primary
// colour of the theme in force, around `area`.
// A colour for a style sheet, its alpha scaled by `opacity`.
QString cssColor(const QColor &color, qreal opacity = 1.0);
// Gives a widget's text one colour through its style sheet.
void setTextColor(class QWidget *widget, const QColor &color);

void paintFocusRing(class QPainter &painter, const QRectF &area, qreal radius);

// Dynamic properties the style sheet keys on.
namespace style {
inline constexpr char kCard[] = "card";       // QFrame: a rounded surface card
inline constexpr char kVariant[] = "variant"; // QPushButton: "filled", "tonal", "text", "outlined"
// Sets the variant of a button and lets the style sheet pick it up.
void setVariant(class QWidget *button, const char *variant);
void markCard(class QWidget *frame);
} // namespace style

} // namespace wordlark
