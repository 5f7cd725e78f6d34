#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace wordlark {

// Glyphs of the Material Icons font, named as in the font.
namespace icons {
inline constexpr char16_t kAdd = 0xe145;
inline constexpr char16_t kArrowBack = 0xe5c4;
inline constexpr char16_t kBackspace = 0xe14a;
inline constexpr char16_t kCasino = 0xeb40;
inline constexpr char16_t kCelebration = 0xea65;
inline constexpr char16_t kCheck = 0xe5ca;
inline constexpr char16_t kChevronLeft = 0xe5cb;
inline constexpr char16_t kChevronRight = 0xe5cc;
inline constexpr char16_t kClose = 0xe5cd;
inline constexpr char16_t kDateRange = 0xe916;
inline constexpr char16_t kEdit = 0xe3c9;
inline constexpr char16_t kEditOutline = 0xf035;
inline constexpr char16_t kEmojiEvents = 0xea23;
inline constexpr char16_t kErrorOutline = 0xe001;
inline constexpr char16_t kFavorite = 0xe87d;
inline constexpr char16_t kFitScreen = 0xea10;
inline constexpr char16_t kFolder = 0xe2c7;
inline constexpr char16_t kFolderOpen = 0xe2c8;
inline constexpr char16_t kGridOn = 0xe3ec;
inline constexpr char16_t kHelp = 0xe887;
inline constexpr char16_t kHelpOutline = 0xe8fd;
inline constexpr char16_t kInfo = 0xe88e;
inline constexpr char16_t kLibraryAdd = 0xe02e;
inline constexpr char16_t kLink = 0xe157;
inline constexpr char16_t kLock = 0xe897;
inline constexpr char16_t kPerson = 0xe7fd;
inline constexpr char16_t kPlayArrow = 0xe037;
inline constexpr char16_t kRemove = 0xe15b;
inline constexpr char16_t kSettings = 0xe8b8;
inline constexpr char16_t kStar = 0xe838;
inline constexpr char16_t kStarBorder = 0xe83a;
inline constexpr char16_t kSwapHoriz = 0xe8d4;
inline constexpr char16_t kTextFields = 0xe262;
inline constexpr char16_t kTimer = 0xe425;
inline constexpr char16_t kViewSidebar = 0xf114;
inline constexpr char16_t kVisibility = 0xe8f4;
inline constexpr char16_t kVisibilityOff = 0xe8f5;
inline constexpr char16_t kVpnKey = 0xe0da;
inline constexpr char16_t kWarning = 0xe002;
} // namespace icons

// The one way to draw a Material icon.
class Icons {
public:
    // Loads the bundled fonts once (icons and Roboto Condensed).
    static void ensureFonts();
    // The icon font at a pixel size.
    static QFont font(int pixelSize);
    // Draws `glyph` centred in `area`, sized to the smaller side.
    static void draw(QPainter &painter, const QRectF &area, char16_t glyph, const QColor &color);
    // An icon for buttons, drawn sharp at every device pixel ratio.
    static QIcon icon(char16_t glyph, const QColor &color);
};

} // namespace wordlark
