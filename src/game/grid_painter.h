#pragma once

#include "app/palette.h"

#include <QColor>
#include <QHash>
#include <QRawFont>
#include <QRectF>

#include <unordered_map>
#include <vector>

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
    struct LayoutKey {
        QString text;
        int hundredths = 0; // the size in hundredths of a unit
        QRgb color = 0;
        int weight = 0;
        bool operator==(const LayoutKey &) const = default;
    };
    struct KeyHash {
        size_t operator()(const LayoutKey &key) const {
            return qHashMulti(0, key.text, key.hundredths, key.color, key.weight);
        }
    };
    struct TextLayout {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions; // from the start of the baseline
        qreal width = 0;
        qreal baseline = 0; // below the top of a line box as high as the size
        int batch = 0;      // the batch of glyphs drawn with the same font and colour
    };
    // Glyphs of many squares drawn in one call.
    struct Batch {
        int hundredths;
        int weight;
        QColor color;
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

    const TextLayout &layout(const QString &text, qreal size, const QColor &color, int weight);
    void add(const TextLayout &layout, QPointF origin);

    const Game &m_game;
    Palette m_palette;
    QHash<int, QColor> m_highlights;
    QHash<int, QColor> m_othersCursors;
    // Node-based, so the layouts stay where they are as the cache grows.
    std::unordered_map<LayoutKey, TextLayout, KeyHash> m_layouts;
    QHash<int, const TextLayout *> m_numberLayouts; // clue number → its layout
    std::vector<Batch> m_batches;
};

} // namespace wordlark
