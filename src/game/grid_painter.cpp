#include "game/grid_painter.h"

#include "app/font_families.h"
#include "game/game.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cmath>

namespace wordlark {

namespace {

constexpr qreal kCircleRadius = 0.47 * GridPainter::kSquare;
constexpr qreal kTextCentre = 0.62 * GridPainter::kSquare;
constexpr qreal kLetterSize = 0.58 * GridPainter::kSquare;
constexpr qreal kMinTextSize = 0.2 * GridPainter::kSquare;
constexpr qreal kNumberSize = 12;
constexpr qreal kTriangle = 0.28 * GridPainter::kSquare;
constexpr qreal kHighlightOpacity = 0.22;

QColor blend(const QColor &under, const QColor &over, qreal opacity) {
    auto mix = [&](int a, int b) { return int(std::lround(a + (b - a) * opacity)); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()),
                  mix(under.blue(), over.blue()));
}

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
    return std::max(kLetterSize / (0.62 * characters), kMinTextSize);
}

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
    const QString key = text + QLatin1Char('\x1f') + QString::number(size, 'g', 6) + QLatin1Char('\x1f') +
                        QString::number(color.rgba(), 16) + QLatin1Char('\x1f') + QString::number(weight);
    auto found = m_layouts.find(key);
    if (found != m_layouts.end())
        return *found;

    TextLayout layout;
    const QRawFont font = rawFont(size, weight);
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    qreal x = 0;
    for (const QPointF &advance : advances) {
        positions.append(QPointF(x, 0));
        x += advance.x();
    }
    layout.run.setRawFont(font);
    layout.run.setGlyphIndexes(glyphs);
    layout.run.setPositions(positions);
    layout.width = x;
    layout.ascent = font.ascent();
    layout.descent = font.descent();
    return *m_layouts.insert(key, layout);
}

void GridPainter::drawCentred(QPainter &painter, const QString &text, qreal size, int weight,
                              const QColor &color, qreal centreX, qreal centreY) {
    const TextLayout &text_ = layout(text, size, color, weight);
    // A line height of 1.0: the line box is `size` high, split in the font's
    // ascent-to-descent proportion.
    const qreal baseline = centreY - size / 2 + size * text_.ascent / (text_.ascent + text_.descent);
    painter.setPen(color);
    painter.drawGlyphRun(QPointF(centreX - text_.width / 2, baseline), text_.run);
}

void GridPainter::paint(QPainter &painter, const QRectF &exposed) {
    const PuzFile &puz = m_game.puz();
    const int columns = puz.width(), rows = puz.height();
    if (columns <= 0 || rows <= 0)
        return;
    const int c0 = std::clamp(int(std::floor(exposed.left() / kSquare)), 0, columns - 1);
    const int c1 = std::clamp(int(std::floor(exposed.right() / kSquare)), 0, columns - 1);
    const int r0 = std::clamp(int(std::floor(exposed.top() / kSquare)), 0, rows - 1);
    const int r1 = std::clamp(int(std::floor(exposed.bottom() / kSquare)), 0, rows - 1);
    const QRectF visible(c0 * kSquare, r0 * kSquare, (c1 - c0 + 1) * kSquare, (r1 - r0 + 1) * kSquare);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QVector<bool> inWord; // squares of the current word, among the visible ones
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

    // Plain cells are the common case: one fill, then only what differs.
    painter.fillRect(visible, m_palette.cell);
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
            if (index < circles.size() && circles[index]) {
                painter.setPen(QPen(m_palette.circle, 1.2));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(square.center(), kCircleRadius, kCircleRadius);
            }
            if (numbers[index] > 0) {
                const TextLayout &number =
                    layout(QString::number(numbers[index]), kNumberSize, m_palette.number, QFont::DemiBold);
                const qreal baseline =
                    square.top() + 2 + kNumberSize * number.ascent / (number.ascent + number.descent);
                painter.setPen(m_palette.number);
                painter.drawGlyphRun(QPointF(square.left() + 3, baseline), number.run);
            }
            const QString &text = fill[index];
            if (text.isEmpty())
                continue;
            const Mark mark = marks[index];
            const bool pencilled = pencil[index];
            const QColor color = mark == Mark::wrong      ? m_palette.wrong
                                 : mark == Mark::revealed ? m_palette.revealed
                                 : pencilled              ? m_palette.pencil
                                                          : m_palette.ink;
            drawCentred(painter, text, textSize(int(text.size())),
                        pencilled ? QFont::Normal : QFont::DemiBold, color, square.center().x(),
                        square.top() + kTextCentre);
            if (mark == Mark::wrong) {
                QColor slash = m_palette.wrong;
                slash.setAlphaF(0.75);
                painter.setPen(QPen(slash, 2));
                painter.drawLine(QPointF(square.left() + 6, square.bottom() - 6),
                                 QPointF(square.right() - 6, square.top() + 6));
            } else if (mark == Mark::revealed) {
                const QPointF corner[] = {{square.right() - kTriangle, square.top()},
                                          {square.right(), square.top()},
                                          {square.right(), square.top() + kTriangle}};
                painter.setPen(Qt::NoPen);
                painter.setBrush(m_palette.revealed);
                painter.drawPolygon(corner, 3);
            }
        }
    }

    for (auto it = m_othersCursors.constBegin(); it != m_othersCursors.constEnd(); ++it) {
        const int index = it.key();
        if (index == m_game.cursor() || index < 0 || index >= m_game.squareCount())
            continue;
        const QRectF square((index % columns) * kSquare, (index / columns) * kSquare, kSquare, kSquare);
        if (!square.intersects(visible))
            continue;
        painter.setPen(QPen(it.value(), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square.adjusted(2, 2, -2, -2), 4, 4);
    }

    // Lines and border are axis-aligned: no antialiasing keeps them crisp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QVector<QLineF> lines;
    lines.reserve((c1 - c0 + 2) + (r1 - r0 + 2));
    for (int column = std::max(c0, 1); column <= std::min(c1 + 1, columns - 1); ++column)
        lines.append(QLineF(column * kSquare, visible.top(), column * kSquare, visible.bottom()));
    for (int row = std::max(r0, 1); row <= std::min(r1 + 1, rows - 1); ++row)
        lines.append(QLineF(visible.left(), row * kSquare, visible.right(), row * kSquare));
    painter.setPen(QPen(m_palette.gridLine, 1));
    painter.drawLines(lines);

    painter.setPen(QPen(m_palette.block, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0, 0, columns * kSquare, rows * kSquare));
    painter.restore();
}

} // namespace wordlark
