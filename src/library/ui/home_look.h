#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace wordlark {

// The home screen's icons (Material Icons glyphs) and fixed status colours.
namespace home_look {
inline constexpr char16_t kCalendar = 0xe935;
inline constexpr char16_t kCheckCircle = 0xe86c;
inline constexpr char16_t kDownload = 0xf090;
inline constexpr char16_t kFolderOpen = 0xe2c8;
inline constexpr char16_t kGroupAdd = 0xe7f0;
inline constexpr char16_t kLibraryAdd = 0xe02e;
inline constexpr char16_t kMoreVert = 0xe5d4;
inline constexpr char16_t kNotes = 0xe26c;
inline constexpr char16_t kPdf = 0xe415;
inline constexpr char16_t kPrint = 0xe8ad;
inline constexpr char16_t kRefresh = 0xe5d5;
inline constexpr char16_t kRssFeed = 0xe0e5;
inline constexpr char16_t kSearch = 0xe8b6;
inline constexpr char16_t kShuffle = 0xe043;

inline constexpr QRgb kGold = 0xFFF5A524;
inline constexpr QRgb kAmber = 0xFFD97706;
inline constexpr QRgb kGreen = 0xFF16A34A;
inline constexpr QRgb kBlue = 0xFF0EA5E9;
inline constexpr QRgb kPink = 0xFFDB2777;

// Five small stars, `value` of them filled, in `area` (one square per star).
// An invalid `empty` colour draws the empty stars in the outline colour.
void paintStars(QPainter &painter, const QRectF &area, int value, const QColor &empty = {});
// The star (1..5) at `x` inside stars painted in `area`, or 0.
int starAt(const QRectF &area, qreal x);
// A done checkbox.
void paintCheckbox(QPainter &painter, const QRectF &box, bool checked);
// A thin amber bar filled to `fraction`.
void paintProgressBar(QPainter &painter, const QRectF &area, double fraction,
                      QColor color = QColor::fromRgb(kAmber));
// A fully rounded label: the text in `color` on the same colour at 12 %.
void paintPill(QPainter &painter, const QRectF &area, const QString &text, const QColor &color);
// The width a pill needs for `text`.
qreal pillWidth(const QString &text);
// Runs `restyle` after every theme switch, while `widget` lives.
void followTheme(QWidget *widget, std::function<void()> restyle);
} // namespace home_look

} // namespace wordlark
