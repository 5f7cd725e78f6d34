#pragma once

#include "app/palette.h"

#include <QColor>
#include <QGlyphRun>
#include <QHash>
#include <QRectF>

class QPainter;

namespace wordlark {

class Game;

// Paints a game's grid in scene units (48 per square): squares with their
// letters and marks, the local cursor and word, other players' cursors and
// words, the grid lines and the border. Text layouts are cached for as long as
// the painter lives.
class GridPainter {
public:
    static constexpr qreal kSquare = 48;

    // `highlights` and `othersCursors` map square indices to player colours.
    GridPainter(const Game &game, const Palette &palette, QHash<int, QColor> highlights = {},
                QHash<int, QColor> othersCursors = {});

    // Paints the squares that meet `exposed` (scene units); the painter's
    // transform maps the scene to the device.
    void paint(QPainter &painter, const QRectF &exposed);

    // The letter size for a text of `characters` characters.
    static qreal textSize(int characters);
    // What a square's background is: the local cursor and word first, then
    // another player's word, then the plain cell.
    QColor background(int index, bool inCurrentWord) const;

    const QHash<int, QColor> &highlights() const { return m_highlights; }
    const QHash<int, QColor> &othersCursors() const { return m_othersCursors; }

private:
    struct TextLayout {
        QGlyphRun run;
        qreal width = 0;
        qreal ascent = 0;
        qreal descent = 0;
    };
    const TextLayout &layout(const QString &text, qreal size, const QColor &color, int weight);
    // Draws `text` centred on `centreX`, its line box (height = size) centred on `centreY`.
    void drawCentred(QPainter &painter, const QString &text, qreal size, int weight, const QColor &color,
                     qreal centreX, qreal centreY);

    const Game &m_game;
    Palette m_palette;
    QHash<int, QColor> m_highlights;
    QHash<int, QColor> m_othersCursors;
    QHash<QString, TextLayout> m_layouts;
};

} // namespace wordlark
