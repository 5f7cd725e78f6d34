/*
 * Draws icons as text: a glyph of the icon font is painted as one character, scaled to the area
 * given. Icons::icon() wraps glyph and colour in an engine whose paint() calls back into
 * Icons::draw(), so buttons and direct painting share one path. Fonts are registered once per
 * process through function-local statics.
 */
#include "app/ui/icons.h"

#include "app/ui/painted_icon_engine.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

namespace wordlark {

namespace {

QString iconFamily() {
    static const QString family = [] {
        // A font that fails to load gives the id -1 and an empty family list; the fallback then
        // names a family that may be installed on the system.
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}

// Paints the glyph at whatever size and ratio the icon is asked for.
class GlyphIconEngine : public PaintedIconEngine {
public:
    GlyphIconEngine(char16_t glyph, QColor color) : m_glyph(glyph), m_color(std::move(color)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = m_color;
        // The colour's own alpha is scaled, not replaced, so a half-transparent icon (0.5) is
        // drawn at 0.19 when disabled.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38);
        Icons::draw(*painter, rect, m_glyph, color);
    }
    QIconEngine *clone() const override { return new GlyphIconEngine(m_glyph, m_color); }

private:
    char16_t m_glyph;
    QColor m_color;
};

} // namespace

void Icons::ensureFonts() {
    static const bool loaded = [] {
        iconFamily();
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/RobotoCondensed-Regular.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/RobotoCondensed-Bold.ttf"));
        return true;
    }();
    Q_UNUSED(loaded);
}

QFont Icons::font(int pixelSize) {
    QFont font(iconFamily());
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void Icons::draw(QPainter &painter, const QRectF &area, char16_t glyph, const QColor &color) {
    // Cut down to whole pixels, as the font takes an integer size: an area of 24.8 by 30 gives 24.
    // An area under one pixel draws nothing.
    const int size = int(std::min(area.width(), area.height()));
    if (size <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(size));
    painter.setPen(color);
    painter.drawText(area, Qt::AlignCenter, QString(QChar(glyph)));
    painter.restore();
}

QIcon Icons::icon(char16_t glyph, const QColor &color) {
    // QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(glyph, color));
}

} // namespace wordlark
