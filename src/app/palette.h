#pragma once

#include <QColor>

#include <array>

namespace wordlark {

// The application's own colour roles, one set per theme. Screens ask for a
// colour by role and never spell a colour out themselves.
struct Palette {
    QColor background;                  // page background; fill of text fields
    QColor surface;                     // cards and panels; even list rows
    QColor surfaceAlt;                  // odd list rows
    QColor panel;                       // list headers, clue tabs, pinned clue, dialog panels
    QColor strongText;                  // titles and clue numbers
    QColor softText;                    // clue text and secondary text
    std::array<QColor, 3> cardGradient; // the suggestion card, top left to bottom right
    QColor keyboardBackground;
    QColor keyboardKey;
    QColor clueActive;
    QColor clueCrossing;
    QColor cell;
    QColor block;  // black squares and the grid's outer border
    QColor ink;    // letters
    QColor number; // clue numbers in squares
    QColor gridLine;
    QColor circle;
    QColor wordHighlight;
    QColor cursor;
    QColor wrong;
    QColor revealed;
    QColor pencil;
    QColor done; // the done mark and the "In library" mark
    QColor doneBackground;

    static const Palette &light();
    static const Palette &dark();
};

// Colours shared by several screens that do not change with the theme.
inline constexpr QRgb kBrandColor = 0xFF4F46E5;
// The page bars, left to right.
inline constexpr std::array<QRgb, 3> kPageBarGradient = {0xFF5B21B6, 0xFF4F46E5, 0xFF0284C7};

// The eight player colours, indexed by a player's colour number.
inline constexpr std::array<QRgb, 8> playerColors = {0xFF4F46E5, 0xFFDB2777, 0xFF0D9488, 0xFFD97706,
                                                     0xFF0284C7, 0xFF7C3AED, 0xFF16A34A, 0xFFDC2626};

// The player colour for any index, taken modulo 8 (never negative).
QColor playerColor(int index);

} // namespace wordlark
