/*
 * Paints the home screen's small marks (stars, checkbox, progress bar, pill) straight onto a
 * caller's painter, with sizes taken from the given rectangle. The painting code keeps no state
 * and reads the current theme when it draws, so a repaint is enough to pick up new colours.
 * Measuring goes with painting: the star hit test uses the same square cells as the drawing, and
 * the pill's width uses the same font as its text.
 */
#include "library/ui/home_look.h"

#include "app/ui/icons.h"
#include "app/ui/theme.h"

#include "app/theme_choice.h"
#include "game/ui/theme_watch.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>

namespace wordlark::home_look {

namespace {

QFont pillFont() {
    QFont font = uiFont(11, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}

} // namespace

void paintStars(QPainter &painter, const QRectF &area, int value, const QColor &empty) {
    const qreal side = area.height();
    for (int star = 1; star <= 5; ++star) {
        const QRectF box(area.left() + (star - 1) * side, area.top(), side, side);
        const bool filled = star <= value;
        Icons::draw(painter, box, filled ? icons::kStar : icons::kStarBorder,
                    filled            ? QColor::fromRgb(kGold)
                    : empty.isValid() ? empty
                                      : currentTheme().scheme.outlineVariant);
    }
}

int starAt(const QRectF &area, qreal x) {
    // With left 10 and height 20, the stars cover 10 up to but not including 110. So x = 55 gives
    // 1 + int(45 / 20) = 3, and x = 110 gives 0.
    if (x < area.left() || x >= area.left() + 5 * area.height())
        return 0;
    return 1 + int((x - area.left()) / area.height());
}

void paintCheckbox(QPainter &painter, const QRectF &box, bool checked) {
    const ColorScheme &scheme = currentTheme().scheme;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.primary);
        painter.drawRoundedRect(box, 3, 3);
        Icons::draw(painter, box.adjusted(1, 1, -1, -1), icons::kCheck, scheme.onPrimary);
    } else {
        painter.setPen(QPen(scheme.onSurfaceVariant, 2));
        painter.setBrush(Qt::NoBrush);
        // A 2 px pen is centred on its path, so the inset of 1 keeps the whole stroke inside the
        // box.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    }
    painter.restore();
}

void paintProgressBar(QPainter &painter, const QRectF &area, double fraction, QColor color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = color;
    track.setAlphaF(0.18);
    const qreal radius = area.height() / 2;
    painter.setBrush(track);
    painter.drawRoundedRect(area, radius, radius);
    painter.setBrush(color);
    QRectF filled = area;
    // Clamped, so a fraction of 1.3 fills the bar and a negative one gives zero width instead of
    // spilling out of the track.
    filled.setWidth(area.width() * std::clamp(fraction, 0.0, 1.0));
    painter.drawRoundedRect(filled, radius, radius);
    painter.restore();
}

qreal pillWidth(const QString &text) {
    // Leaves 10 px on each side of the text. It must measure with the font that paintPill sets,
    // letter spacing included.
    return QFontMetricsF(pillFont()).horizontalAdvance(text) + 20;
}

void paintPill(QPainter &painter, const QRectF &area, const QString &text, const QColor &color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor back = color;
    back.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(back);
    painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.setPen(color);
    painter.setFont(pillFont());
    painter.drawText(area, Qt::AlignCenter, text);
    painter.restore();
}

// One switch may arrive by both routes, so `restyle` has to bear running twice. The zero timer
// runs it after the other handlers of the same signal, and `widget` as context drops the call once
// it is destroyed.
void followTheme(QWidget *widget, std::function<void()> restyle) {
    onThemeChange(widget, restyle);
    // The palette event does not reach every widget; the choice itself does.
    QObject::connect(&themeChoice(), &ThemeChoice::changed, widget,
                     [widget, restyle] { QTimer::singleShot(0, widget, restyle); });
}

} // namespace wordlark::home_look
