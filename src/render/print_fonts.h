#pragma once

#include <QRawFont>
#include <QString>

#include <array>

namespace wordlark {

enum class PrintFace { Regular, Bold };

// The printout's two Roboto Condensed faces. Measuring and drawing go through
// the same raw fonts, so a text is drawn exactly as wide as it was measured.
class PrintFonts {
public:
    // The font files are registered from the program's resources once per run;
    // throws Error when they are missing. Must be called on a thread with a
    // QGuiApplication.
    static PrintFonts load();

    // The sum of the glyphs' advance widths, in em (no kerning).
    qreal emWidth(PrintFace face, const QString &text) const;

    // The face scaled to `size` points. Every size shares one font in the PDF.
    QRawFont atSize(PrintFace face, qreal size) const;

    // Glyph positions of `text` drawn at `size`, from its start.
    QList<QPointF> glyphPositions(PrintFace face, const QList<quint32> &glyphs, qreal size) const;

private:
    explicit PrintFonts(std::array<QRawFont, 2> fonts) : m_fonts(std::move(fonts)) {}
    const QRawFont &font(PrintFace face) const { return m_fonts[face == PrintFace::Bold ? 1 : 0]; }

    // Each at its units-per-em pixel size, so advances come in design units.
    std::array<QRawFont, 2> m_fonts;
};

} // namespace wordlark
