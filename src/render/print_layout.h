#pragma once

#include "print_fonts.h"
#include "puzzle/puz_file.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

class QPainter;

namespace wordlark {

// Printout coordinates are points from the page's top-left corner; a text's y
// is its baseline.

struct PrintText {
    PrintFace face;
    qreal size;
    QString text;
    qreal x;
    qreal y;
    QColor colour;

    void paint(QPainter &painter, const PrintFonts &fonts) const;
};

struct PrintRect {
    qreal x;
    qreal y;
    qreal width;
    qreal height;
    qreal lineWidth;
    bool filled;

    void paint(QPainter &painter, const PrintFonts &fonts) const;
};

struct PrintCircle {
    qreal centreX;
    qreal centreY;
    qreal radius;

    void paint(QPainter &painter, const PrintFonts &fonts) const;
};

using PrintDraw = std::variant<PrintText, PrintRect, PrintCircle>;
using PrintPage = QList<PrintDraw>;

// A column that clues flow into.
struct PrintRegion {
    qreal x;
    qreal top;
    qreal width;
    qreal bottom;
};

// Lays a puzzle out on US Letter pages: header, right-aligned grid, and the
// clues flowed into columns at the largest size that fits one page, or onto
// further pages of four columns at the smallest size.
class PrintLayout {
public:
    static constexpr qreal kPageWidth = 612;
    static constexpr qreal kPageHeight = 792;

    PrintLayout(const PuzFile &puzzle, const PrintFonts &fonts, std::optional<QString> dateLabel);

    // Throws Error when a clue cannot fit even an empty overflow column.
    QList<PrintPage> run() const;

    QStringList wrap(PrintFace face, const QString &text, qreal size, qreal maxWidth) const;
    qreal width(PrintFace face, const QString &text, qreal size) const;

private:
    std::optional<QList<PrintPage>> flow(const QList<PrintRegion> &regions,
                                         const QList<PrintRegion> &overflowRegions, qreal size) const;

    const PuzFile &m_puzzle;
    Numbering m_numbering;
    const PrintFonts &m_fonts;
    std::optional<QString> m_dateLabel;
};

} // namespace wordlark
