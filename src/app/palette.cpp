/*
 * Fills the light and dark sets of colour roles and turns a player's number into a colour. Each
 * set is built once, on first use, and callers share a constant reference to it. Both builders
 * have to assign every role, since one left out would stay an invalid QColor.
 */
#include "app/palette.h"

namespace wordlark {

namespace {

// QColor::fromRgb() ignores the alpha byte, so the result is opaque whatever the top two digits
// say.
QColor rgb(QRgb value) {
    return QColor::fromRgb(value);
}

Palette makeLight() {
    Palette p;
    p.background = rgb(0xFFF3F1FB);
    p.surface = rgb(0xFFFFFFFF);
    p.surfaceAlt = rgb(0xFFFCFBFF);
    p.panel = rgb(0xFFF0EDFB);
    p.strongText = rgb(0xFF1E1B2E);
    p.softText = rgb(0xFF2A2740);
    p.cardGradient = {rgb(0xFFFFFFFF), rgb(0xFFF1EEFF), rgb(0xFFE6F4FF)};
    p.keyboardBackground = rgb(0xFFE8E5F4);
    p.keyboardKey = rgb(0xFFFFFFFF);
    p.clueActive = rgb(0xFFD7E6FF);
    p.clueCrossing = rgb(0xFFF1EEFF);
    p.cell = rgb(0xFFFFFFFF);
    p.block = rgb(0xFF1E1B2E);
    p.ink = rgb(0xFF1E1B2E);
    p.number = rgb(0xFF3F3B52);
    p.gridLine = rgb(0xFF9A97AD);
    p.circle = rgb(0xFF6B6880);
    p.wordHighlight = rgb(0xFFD7E6FF);
    p.cursor = rgb(0xFFFFD449);
    p.wrong = rgb(0xFFDC2626);
    p.revealed = rgb(0xFF2563EB);
    p.pencil = rgb(0xFF8E8AA3);
    p.done = rgb(0xFF15803D);
    p.doneBackground = rgb(0xFFF0FDF4);
    return p;
}

// Ordinary squares are dark in this theme too, so the block colour is darker still to keep the two
// apart.
Palette makeDark() {
    Palette p;
    p.background = rgb(0xFF141221);
    p.surface = rgb(0xFF1E1B2E);
    p.surfaceAlt = rgb(0xFF221F33);
    p.panel = rgb(0xFF2A2740);
    p.strongText = rgb(0xFFF2F0FA);
    p.softText = rgb(0xFFD9D5EA);
    p.cardGradient = {rgb(0xFF221F36), rgb(0xFF261F45), rgb(0xFF1B2A44)};
    p.keyboardBackground = rgb(0xFF1A1829);
    p.keyboardKey = rgb(0xFF2E2A44);
    p.clueActive = rgb(0xFF2B3A63);
    p.clueCrossing = rgb(0xFF2A2547);
    p.cell = rgb(0xFF26233A);
    p.block = rgb(0xFF07060C);
    p.ink = rgb(0xFFF2F0FA);
    p.number = rgb(0xFFA9A4C2);
    p.gridLine = rgb(0xFF4A4663);
    p.circle = rgb(0xFF8E8AA8);
    p.wordHighlight = rgb(0xFF2E4373);
    p.cursor = rgb(0xFF8A6A0A);
    p.wrong = rgb(0xFFF87171);
    p.revealed = rgb(0xFF7FA6FF);
    p.pencil = rgb(0xFF9E9AB8);
    p.done = rgb(0xFF4ADE80);
    p.doneBackground = rgb(0xFF14261C);
    return p;
}

} // namespace

// The static object lives until the program ends, so callers may keep the reference.
const Palette &Palette::light() {
    static const Palette palette = makeLight();
    return palette;
}

const Palette &Palette::dark() {
    static const Palette palette = makeDark();
    return palette;
}

QColor playerColor(int index) {
    // The remainder takes the sign of the dividend in C++: -3 % 8 is -3, and adding 8 gives 5. For
    // 10 the steps are 2, 10 and 2, which is why the second % 8 is needed.
    return QColor::fromRgba(playerColors[((index % 8) + 8) % 8]);
}

} // namespace wordlark
