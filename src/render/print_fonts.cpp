#include "print_fonts.h"

#include "base/errors.h"

#include <QFontDatabase>

namespace wordlark {

namespace {

struct FontFile {
    QString name;
    QFont::Weight weight;
};

const FontFile kFontFiles[] = {
    {QStringLiteral("RobotoCondensed-Regular.ttf"), QFont::Normal},
    {QStringLiteral("RobotoCondensed-Bold.ttf"), QFont::Bold},
};

// Registered with the font database (not loaded as bare raw fonts) because
// only fonts the database knows get embedded in a PDF; raw fonts from memory
// would be drawn as outlines.
const std::array<QString, 2> &registeredFamilies() {
    static const std::array<QString, 2> families = [] {
        std::array<QString, 2> found;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + kFontFiles[i].name);
            const QStringList names = QFontDatabase::applicationFontFamilies(id);
            if (!names.isEmpty())
                found[i] = names.first();
        }
        return found;
    }();
    return families;
}

QRawFont rawFont(const QString &family, const FontFile &file) {
    if (family.isEmpty())
        throw Error(QStringLiteral("the font %1 is missing").arg(file.name));
    QFont font(family);
    font.setWeight(file.weight);
    font.setStyle(QFont::StyleNormal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || raw.familyName() != family ||
        (raw.weight() >= QFont::DemiBold) != (file.weight >= QFont::DemiBold))
        throw Error(QStringLiteral("the font %1 could not be loaded").arg(file.name));
    raw.setPixelSize(raw.unitsPerEm());
    return raw;
}

} // namespace

PrintFonts PrintFonts::load() {
    const std::array<QString, 2> &families = registeredFamilies();
    return PrintFonts({rawFont(families[0], kFontFiles[0]), rawFont(families[1], kFontFiles[1])});
}

qreal PrintFonts::emWidth(PrintFace face, const QString &text) const {
    const QRawFont &raw = font(face);
    qreal units = 0;
    for (const QPointF &advance :
         raw.advancesForGlyphIndexes(raw.glyphIndexesForString(text), QRawFont::UseDesignMetrics))
        units += advance.x();
    return units / raw.unitsPerEm();
}

QRawFont PrintFonts::atSize(PrintFace face, qreal size) const {
    QRawFont scaled = font(face);
    scaled.setPixelSize(size);
    return scaled;
}

QList<QPointF> PrintFonts::glyphPositions(PrintFace face, const QList<quint32> &glyphs, qreal size) const {
    const QRawFont &raw = font(face);
    const qreal scale = size / raw.unitsPerEm();
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    qreal x = 0;
    for (const QPointF &advance : raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics)) {
        positions.append(QPointF(x, 0));
        x += advance.x() * scale;
    }
    return positions;
}

} // namespace wordlark
