#include "print_layout.h"

#include "base/errors.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace wordlark {

namespace {

constexpr qreal kLeft = 36;
constexpr qreal kTop = 36;
constexpr qreal kRight = 576;
constexpr qreal kBottom = 756;
constexpr qreal kUsableWidth = kRight - kLeft;
constexpr qreal kGutter = 9;

constexpr qreal kTitleSize = 22;
constexpr qreal kDateSize = 15;
constexpr qreal kInfoSize = 10;
constexpr qreal kCopyrightSize = 7.5;
constexpr qreal kMaxGridWidth = 353.7;
constexpr qreal kMaxCell = 24;
constexpr qreal kMaxGridShare = 0.64;

constexpr qreal kLargestClueSize = 10;
constexpr qreal kSmallestClueSize = 6;
constexpr qreal kClueSizeStep = 0.25;

const QColor kBlack(0, 0, 0);
const QColor kCopyrightGrey(117, 117, 117);

QList<PrintRegion> overflowColumns() {
    QList<PrintRegion> columns;
    for (int j = 0; j < 4; ++j)
        columns.append({kLeft + j * 137.25, kTop, 128.25, kBottom});
    return columns;
}

} // namespace

void PrintText::paint(QPainter &painter, const PrintFonts &fonts) const {
    const QRawFont font = fonts.atSize(face, size);
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(fonts.glyphPositions(face, glyphs, size));
    painter.setPen(colour);
    painter.drawGlyphRun(QPointF(x, y), run);
}

void PrintRect::paint(QPainter &painter, const PrintFonts &) const {
    const QRectF rect(x, y, width, height);
    if (filled) {
        painter.fillRect(rect, Qt::black);
        return;
    }
    painter.setPen(QPen(Qt::black, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

void PrintCircle::paint(QPainter &painter, const PrintFonts &) const {
    painter.setPen(QPen(Qt::black, 0.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(centreX, centreY), radius, radius);
}

PrintLayout::PrintLayout(const PuzFile &puzzle, const PrintFonts &fonts, std::optional<QString> dateLabel)
    : m_puzzle(puzzle), m_numbering(puzzle.number()), m_fonts(fonts), m_dateLabel(std::move(dateLabel)) {}

qreal PrintLayout::width(PrintFace face, const QString &text, qreal size) const {
    return m_fonts.emWidth(face, text) * size;
}

QStringList PrintLayout::wrap(PrintFace face, const QString &text, qreal size, qreal maxWidth) const {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QStringList lines;
    QString line;
    for (const QString &word : text.split(whiteSpace, Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (width(face, candidate, size) <= maxWidth) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty())
            lines.append(line);
        line = word;
        // A word wider than the column is cut into pieces, never dropped.
        while (line.size() >= 2 && width(face, line, size) > maxWidth) {
            qsizetype cut = line.size() - 1;
            while (cut >= 2 && width(face, line.left(cut), size) > maxWidth)
                --cut;
            if (cut < 2)
                cut = 1;
            lines.append(line.left(cut));
            line = line.mid(cut);
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

std::optional<QList<PrintPage>> PrintLayout::flow(const QList<PrintRegion> &regions,
                                                  const QList<PrintRegion> &overflowRegions,
                                                  qreal size) const {
    const qreal lineHeight = 1.13 * size;
    const qreal numberWidth = width(PrintFace::Bold, QStringLiteral("000"), size);
    const qreal headingSize = size + 1.5;

    QList<PrintPage> pages(1);
    QList<PrintRegion> current = regions;
    qsizetype regionIndex = 0;
    bool onOverflow = false;
    qreal y = current.first().top;
    auto region = [&]() -> const PrintRegion & { return current[regionIndex]; };

    auto advance = [&]() {
        if (++regionIndex < current.size()) {
            y = region().top;
            return true;
        }
        if (overflowRegions.isEmpty())
            return false;
        pages.append(PrintPage());
        current = overflowRegions;
        regionIndex = 0;
        onOverflow = true;
        y = region().top;
        return true;
    };
    // Finds room for an item of height `height`; false when there is none.
    auto makeRoom = [&](qreal height) {
        while (y + height > region().bottom) {
            // Every overflow column is alike: what misses an empty one never fits.
            if (onOverflow && y <= region().top)
                throw Error(QStringLiteral("a clue is too long to fit on a page"));
            if (!advance())
                return false;
        }
        return true;
    };
    auto draw = [&](PrintText text) { pages.last().append(std::move(text)); };

    const std::pair<QString, const std::map<int, QString> *> sections[] = {
        {QStringLiteral("ACROSS"), &m_numbering.across},
        {QStringLiteral("DOWN"), &m_numbering.down},
    };
    for (const auto &[heading, clues] : sections) {
        if (y > region().top + 1)
            y += 0.9 * size;
        if (!makeRoom(headingSize * 1.5))
            return std::nullopt;
        const qreal headingX =
            region().x + (region().width - width(PrintFace::Bold, heading, headingSize)) / 2;
        draw({PrintFace::Bold, headingSize, heading, headingX, y + headingSize, kBlack});
        y += headingSize * 1.5;

        for (const auto &[number, clue] : *clues) {
            const QStringList lines = wrap(PrintFace::Regular, clue.isEmpty() ? QStringLiteral("-") : clue,
                                           size, region().width - numberWidth - 3);
            const qreal height = lines.size() * lineHeight + 0.28 * size;
            if (!makeRoom(height))
                return std::nullopt;
            const QString label = QString::number(number);
            draw({PrintFace::Bold, size, label,
                  region().x + numberWidth - width(PrintFace::Bold, label, size), y + size, kBlack});
            for (qsizetype i = 0; i < lines.size(); ++i)
                draw({PrintFace::Regular, size, lines[i], region().x + numberWidth + 3,
                      y + size + i * lineHeight, kBlack});
            y += height;
        }
    }
    return pages;
}

QList<PrintPage> PrintLayout::run() const {
    PrintPage first;

    // Header: title lines, the date beside the first, then byline and notes.
    const qreal dateWidth = m_dateLabel ? width(PrintFace::Bold, *m_dateLabel, kDateSize) : 0;
    const QString title = m_puzzle.title().isEmpty() ? QStringLiteral("Untitled") : m_puzzle.title();
    const QStringList titleLines = wrap(PrintFace::Bold, title, kTitleSize, kUsableWidth - dateWidth - 18);
    qreal baseline = 0;
    for (qsizetype i = 0; i < titleLines.size(); ++i) {
        baseline = kTop + 0.92 * kTitleSize + i * kTitleSize * 1.08;
        first.append(PrintText{PrintFace::Bold, kTitleSize, titleLines[i], kLeft, baseline, kBlack});
    }
    if (m_dateLabel) {
        const qreal firstBaseline = kTop + 0.92 * kTitleSize;
        first.append(
            PrintText{PrintFace::Bold, kDateSize, *m_dateLabel, kRight - dateWidth, firstBaseline, kBlack});
    }

    QStringList infoLines;
    if (!m_puzzle.author().isEmpty())
        infoLines.append(QStringLiteral("By ") + m_puzzle.author());
    static const QRegularExpression lineBreaks(QStringLiteral("\\n+"));
    const QStringList paragraphs = m_puzzle.notes().split(lineBreaks, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const QString paragraph = i == 0 ? QStringLiteral("Note: ") + paragraphs[i] : paragraphs[i];
        infoLines += wrap(PrintFace::Regular, paragraph, kInfoSize, kUsableWidth);
    }
    qreal y = baseline + 4;
    for (const QString &line : infoLines) {
        y += 12;
        first.append(PrintText{PrintFace::Regular, kInfoSize, line, kLeft, y, kBlack});
    }
    const qreal gridTop = y + 12;

    // Grid, right-aligned, at most 353.7 wide and 64% of the height below its top.
    const int columns = m_puzzle.width();
    const int rows = m_puzzle.height();
    qreal cell = std::min(kMaxGridWidth / columns, kMaxCell);
    const qreal tallest = kMaxGridShare * (kBottom - gridTop);
    if (cell * rows > tallest)
        cell = tallest / rows;
    const qreal numberSize = std::clamp(0.32 * cell, 4.0, 7.0);
    const qreal gridLeft = kRight - columns * cell;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int i = r * columns + c;
            const qreal x = gridLeft + c * cell;
            const qreal top = gridTop + r * cell;
            if (m_puzzle.isBlock(i)) {
                first.append(PrintRect{x, top, cell, cell, 0, true});
                continue;
            }
            first.append(PrintRect{x, top, cell, cell, 0.45, false});
            if (m_puzzle.circles().at(i))
                first.append(PrintCircle{x + cell / 2, top + cell / 2, 0.47 * cell});
            if (const int number = m_numbering.numbers.at(i); number > 0)
                first.append(PrintText{PrintFace::Regular, numberSize, QString::number(number), x + 1.3,
                                       top + 0.95 * numberSize, kBlack});
        }
    }
    first.append(PrintRect{gridLeft, gridTop, columns * cell, rows * cell, 1.2, false});

    const qreal gridBottom = gridTop + rows * cell;
    qreal belowTop = gridBottom + 10;
    if (!m_puzzle.copyright().isEmpty()) {
        const qreal copyrightWidth = width(PrintFace::Bold, m_puzzle.copyright(), kCopyrightSize);
        first.append(PrintText{PrintFace::Bold, kCopyrightSize, m_puzzle.copyright(), kRight - copyrightWidth,
                               gridBottom + 9, kCopyrightGrey});
        belowTop = gridBottom + 17;
    }

    // Clue columns: two left of the grid, then four below it.
    QList<PrintRegion> regions;
    const qreal sideWidth = (gridLeft - kLeft - kGutter - kGutter) / 2;
    regions.append({kLeft, gridTop, sideWidth, kBottom});
    regions.append({kLeft + sideWidth + kGutter, gridTop, sideWidth, kBottom});
    const qreal belowWidth = (columns * cell - 3 * kGutter) / 4;
    for (int j = 0; j < 4; ++j)
        regions.append({gridLeft + j * (kGutter + belowWidth), belowTop, belowWidth, kBottom});

    std::optional<QList<PrintPage>> clues;
    const int steps = int((kLargestClueSize - kSmallestClueSize) / kClueSizeStep);
    for (int step = 0; step <= steps && !clues; ++step)
        clues = flow(regions, {}, kLargestClueSize - step * kClueSizeStep);
    if (!clues)
        clues = flow(regions, overflowColumns(), kSmallestClueSize);

    QList<PrintPage> pages = *clues;
    pages.first() = first + pages.first();
    return pages;
}

} // namespace wordlark
