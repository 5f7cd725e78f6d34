/*
 * Paints the exposed part of a game's grid in layers, from cell backgrounds up to the outer
 * border. Text is laid out once per combination of string, size, colour and weight and kept
 * between paints. Each layout names a batch of equal font and colour by index; paint() empties the
 * batches, add() fills them while the squares are walked, and each batch then goes out as one
 * glyph run. Colours follow the cursor, the current word, other players' highlights and the marks.
 */
#include "game/grid_painter.h"

#include "app/font_families.h"
#include "game/game.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cmath>

namespace wordlark {

namespace {

constexpr qreal kCircleRadius = 0.47 * GridPainter::kSquare;
// Text sits below the middle of the square, as the number takes the top left corner.
constexpr qreal kTextCentre = 0.62 * GridPainter::kSquare;
constexpr qreal kLetterSize = 0.58 * GridPainter::kSquare;
constexpr qreal kMinTextSize = 0.2 * GridPainter::kSquare;
constexpr qreal kNumberSize = 12;
constexpr qreal kTriangle = 0.28 * GridPainter::kSquare;
constexpr qreal kHighlightOpacity = 0.22;

// Mixes each channel in a straight line and returns an opaque colour: 255 under 0 at 0.22 gives
// 199.
QColor blend(const QColor &under, const QColor &over, qreal opacity) {
    auto mix = [&](int a, int b) { return int(std::lround(a + (b - a) * opacity)); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()),
                  mix(under.blue(), over.blue()));
}

// QFont takes whole pixel sizes only, so the font is matched at 100 and the raw font is then set
// to the exact, possibly fractional size.
QRawFont rawFont(qreal size, int weight) {
    QFont font;
    font.setFamilies(uiFontFamilies());
    font.setWeight(QFont::Weight(weight));
    font.setPixelSize(100);
    QRawFont raw = QRawFont::fromFont(font);
    raw.setPixelSize(size);
    return raw;
}

} // namespace

GridPainter::GridPainter(const Game &game, const Palette &palette, QHash<int, QColor> highlights,
                         QHash<int, QColor> othersCursors)
    : m_game(game), m_palette(palette), m_highlights(std::move(highlights)),
      m_othersCursors(std::move(othersCursors)) {}

qreal GridPainter::textSize(int characters) {
    if (characters <= 1)
        return kLetterSize;
    // Shrinks with the length: two characters get about 0.47 of the square's side and four about
    // 0.23; from five on the minimum of 0.2 holds.
    return std::max(kLetterSize / (0.62 * characters), kMinTextSize);
}

// The first match wins: own cursor, current word, another player's highlight, plain cell. The
// highlight is blended here, so the caller gets one colour that it can compare with the plain
// cell.
QColor GridPainter::background(int index, bool inCurrentWord) const {
    if (index == m_game.cursor())
        return m_palette.cursor;
    if (inCurrentWord)
        return m_palette.wordHighlight;
    if (const auto found = m_highlights.constFind(index); found != m_highlights.constEnd())
        return blend(m_palette.cell, *found, kHighlightOpacity);
    return m_palette.cell;
}

const GridPainter::TextLayout &GridPainter::layout(const QString &text, qreal size, const QColor &color,
                                                   int weight) {
    // The size is rounded to hundredths, which gives an integer that can be compared exactly.
    const LayoutKey key{text, int(std::lround(size * 100)), color.rgba(), weight};
    if (const auto found = m_layouts.find(key); found != m_layouts.end())
        return found->second;

    TextLayout layout;
    layout.font = rawFont(size, weight);
    layout.glyphs = layout.font.glyphIndexesForString(text);
    // Each glyph starts where the advances before it end: advances of 10 and 12 give positions 0
    // and 10 and a width of 22.
    qreal x = 0;
    for (const QPointF &advance : layout.font.advancesForGlyphIndexes(layout.glyphs)) {
        layout.positions.append(QPointF(x, 0));
        x += advance.x();
    }
    layout.width = x;
    // A line height of 1.0: the line box is `size` high, split in the font's
    // ascent-to-descent proportion.
    layout.baseline = size * layout.font.ascent() / (layout.font.ascent() + layout.font.descent());
    const auto batch = std::find_if(m_batches.begin(), m_batches.end(), [&](const Batch &b) {
        return b.hundredths == key.hundredths && b.weight == weight && b.color == color;
    });
    // With no match this equals the current size, which is the index the push below gives the new
    // batch. An index stays right when m_batches grows.
    layout.batch = int(batch - m_batches.begin());
    if (batch == m_batches.end())
        m_batches.push_back({key.hundredths, weight, color, layout.font, {}, {}});
    return m_layouts.emplace(key, std::move(layout)).first->second;
}

// Glyphs and positions must grow in step, as a glyph run pairs them by index. The origin is the
// left end of the baseline.
void GridPainter::add(const TextLayout &layout, QPointF origin) {
    Batch &batch = m_batches[layout.batch];
    batch.glyphs += layout.glyphs;
    for (const QPointF &position : layout.positions)
        batch.positions.append(origin + position);
}

void GridPainter::paint(QPainter &painter, const QRectF &exposed) {
    const PuzFile &puz = m_game.puz();
    const int columns = puz.width(), rows = puz.height();
    if (columns <= 0 || rows <= 0)
        return;
    // The exposed area may reach past the grid, so both ends are clamped; the check above ensures
    // that columns - 1 and rows - 1 are not negative.
    const int c0 = std::clamp(int(std::floor(exposed.left() / kSquare)), 0, columns - 1);
    const int c1 = std::clamp(int(std::floor(exposed.right() / kSquare)), 0, columns - 1);
    const int r0 = std::clamp(int(std::floor(exposed.top() / kSquare)), 0, rows - 1);
    const int r1 = std::clamp(int(std::floor(exposed.bottom() / kSquare)), 0, rows - 1);
    const QRectF visible(c0 * kSquare, r0 * kSquare, (c1 - c0 + 1) * kSquare, (r1 - r0 + 1) * kSquare);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // One flag per square saves a search through the word for each square painted. The list stays
    // empty when there is no current word.
    QList<bool> inWord; // squares of the current word
    if (const Word *word = m_game.currentWord()) {
        inWord.fill(false, m_game.squareCount());
        for (int cell : word->cells)
            inWord[cell] = true;
    }
    const QList<int> &numbers = m_game.numbers();
    const QStringList &fill = m_game.fill();
    const QList<Mark> &marks = m_game.marks();
    const QList<bool> &pencil = m_game.pencil();
    const QList<bool> &circles = puz.circles();
    // Only the contents are dropped. The batches themselves must stay in order, because cached
    // layouts refer to them by index.
    for (Batch &batch : m_batches) {
        batch.glyphs.clear();
        batch.positions.clear();
    }

    // Everything a square shows stays inside it, so the squares are painted in
    // layers (backgrounds, circles, then all text at once, then marks), which
    // lets the text go out in a few calls instead of one per square.
    QList<QRectF> circled, slashes, triangles;
    painter.fillRect(visible, m_palette.cell); // plain cells are the common case
    for (int row = r0; row <= r1; ++row) {
        for (int column = c0; column <= c1; ++column) {
            const int index = row * columns + column;
            const QRectF square(column * kSquare, row * kSquare, kSquare, kSquare);
            if (m_game.isBlack(index)) {
                painter.fillRect(square, m_palette.block);
                continue;
            }
            const QColor back = background(index, !inWord.isEmpty() && inWord[index]);
            if (back != m_palette.cell)
                painter.fillRect(square, back);
            // The list of circles may be shorter than the grid, hence the bounds test.
            if (index < circles.size() && circles[index])
                circled.append(square);
            if (numbers[index] > 0) {
                // A second cache by number, which spares building the string and key. It holds
                // pointers into m_layouts, whose entries must therefore not move when others are
                // added.
                const TextLayout *&number = m_numberLayouts[numbers[index]];
                if (!number)
                    number = &layout(QString::number(numbers[index]), kNumberSize, m_palette.number,
                                     QFont::DemiBold);
                add(*number, QPointF(square.left() + 3, square.top() + 2 + number->baseline));
            }
            const QString &text = fill[index];
            if (text.isEmpty())
                continue;
            const Mark mark = marks[index];
            const bool pencilled = pencil[index];
            // A mark outranks the pencil colour, but a pencilled square keeps its lighter weight
            // either way.
            const QColor color = mark == Mark::wrong      ? m_palette.wrong
                                 : mark == Mark::revealed ? m_palette.revealed
                                 : pencilled              ? m_palette.pencil
                                                          : m_palette.ink;
            const qreal size = textSize(int(text.size()));
            const TextLayout &letters =
                layout(text, size, color, pencilled ? QFont::Normal : QFont::DemiBold);
            // Centres the measured width across the square and the line box on kTextCentre, then
            // goes down to the baseline.
            add(letters, QPointF(square.center().x() - letters.width / 2,
                                 square.top() + kTextCentre - size / 2 + letters.baseline));
            if (mark == Mark::wrong)
                slashes.append(square);
            else if (mark == Mark::revealed)
                triangles.append(square);
        }
    }

    painter.setPen(QPen(m_palette.circle, 1.2));
    painter.setBrush(Qt::NoBrush);
    for (const QRectF &square : circled)
        painter.drawEllipse(square.center(), kCircleRadius, kCircleRadius);

    QGlyphRun run;
    for (const Batch &batch : m_batches) {
        // Batches persist between paints, so one may have nothing to draw this time.
        if (batch.glyphs.isEmpty())
            continue;
        run.setRawFont(batch.font);
        run.setGlyphIndexes(batch.glyphs);
        run.setPositions(batch.positions);
        painter.setPen(batch.color);
        // No offset, since add() has already placed the glyphs in scene coordinates.
        painter.drawGlyphRun(QPointF(), run);
    }

    QColor slash = m_palette.wrong;
    // Partly transparent, so the letter under the slash stays readable.
    slash.setAlphaF(0.75);
    painter.setPen(QPen(slash, 2));
    for (const QRectF &square : slashes)
        painter.drawLine(QPointF(square.left() + 6, square.bottom() - 6),
                         QPointF(square.right() - 6, square.top() + 6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_palette.revealed);
    // Fills the top right corner, away from the number at the top left.
    for (const QRectF &square : triangles) {
        const QPointF corner[] = {{square.right() - kTriangle, square.top()},
                                  {square.right(), square.top()},
                                  {square.right(), square.top() + kTriangle}};
        painter.drawPolygon(corner, 3);
    }

    for (auto it = m_othersCursors.constBegin(); it != m_othersCursors.constEnd(); ++it) {
        const int index = it.key();
        // The own cursor already has its background. Indexes outside the grid are skipped, as the
        // keys come from the caller.
        if (index == m_game.cursor() || index < 0 || index >= m_game.squareCount())
            continue;
        // In a grid 15 wide, index 17 is column 2, row 1.
        const QRectF square((index % columns) * kSquare, (index / columns) * kSquare, kSquare, kSquare);
        if (!square.intersects(visible))
            continue;
        painter.setPen(QPen(it.value(), 3));
        painter.setBrush(Qt::NoBrush);
        // Inset by 2, so the outer half of the pen, 1.5 wide, stays inside the square.
        painter.drawRoundedRect(square.adjusted(2, 2, -2, -2), 4, 4);
    }

    // Lines and border are axis-aligned: no antialiasing keeps them crisp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QList<QLineF> lines;
    lines.reserve((c1 - c0 + 2) + (r1 - r0 + 2));
    for (int column = std::max(c0, 1); column <= std::min(c1 + 1, columns - 1); ++column)
        lines.append(QLineF(column * kSquare, visible.top(), column * kSquare, visible.bottom()));
    for (int row = std::max(r0, 1); row <= std::min(r1 + 1, rows - 1); ++row)
        lines.append(QLineF(visible.left(), row * kSquare, visible.right(), row * kSquare));
    painter.setPen(QPen(m_palette.gridLine, 1));
    painter.drawLines(lines);

    painter.setPen(QPen(m_palette.block, 3));
    painter.setBrush(Qt::NoBrush);
    // Drawn last, over the ends of the grid lines, and around the whole grid whatever part is
    // exposed. Half the pen's width falls outside the grid.
    painter.drawRect(QRectF(0, 0, columns * kSquare, rows * kSquare));
    painter.restore();
}

} // namespace wordlark
