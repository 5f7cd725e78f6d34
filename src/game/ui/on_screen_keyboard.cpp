/*
 * Builds a touch keyboard from custom-painted buttons in nested layouts and turns their clicks
 * into signals. The constructor makes the keys once: a letter key emits its own character, while
 * the other keys pass the click on to a signal without arguments. Neither the keyboard nor its
 * keys accept focus, so a tap leaves it on the widget that had it. Colours are read from the
 * current theme at each paint.
 */
#include "game/ui/on_screen_keyboard.h"

#include "app/ui/icons.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace wordlark {

namespace {
// Lies inside the button rather than in the layout: rows use zero spacing, so a tap in the gap
// between two tiles still lands on a key. A button is 46 + 2 * 3 = 52 high.
constexpr int kKeyMargin = 3; // around every key
constexpr qreal kKeyRadius = 8;
// Stretch factors that keep the letters equally wide, since each of the three letter rows sums to
// 20: 10 * 2, then 1 + 9 * 2 + 1, then 3 + 7 * 2 + 3.
constexpr int kLetterWeight = 2;
constexpr int kWideWeight = 3;
} // namespace

KeyButton::KeyButton(const QString &label, char16_t glyph, bool accent, QWidget *parent)
    : QAbstractButton(parent), m_glyph(glyph), m_accent(accent) {
    setText(label);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Ignored makes the layout disregard the hinted width of 40, so the stretch factors alone
    // divide the row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(OnScreenKeyboard::kKeyHeight + 2 * kKeyMargin);
}

QSize KeyButton::sizeHint() const {
    return QSize(40, OnScreenKeyboard::kKeyHeight + 2 * kKeyMargin);
}

void KeyButton::paintEvent(QPaintEvent *) {
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF key = QRectF(rect()).adjusted(kKeyMargin, kKeyMargin, -kKeyMargin, -kKeyMargin);

    // A slight elevation: a soft edge below the key.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, theme.isDark() ? 90 : 40));
    painter.drawRoundedRect(key.translated(0, 1.5), kKeyRadius, kKeyRadius);

    QColor fill = m_accent ? theme.scheme.primaryContainer : theme.palette.keyboardKey;
    // darker() with a factor below 100 lightens, so a pressed or hovered key turns brighter in a
    // dark theme and darker in a light one. Pressed wins over hovered.
    if (isDown())
        fill = fill.darker(theme.isDark() ? 80 : 112);
    else if (underMouse())
        fill = fill.darker(theme.isDark() ? 90 : 104);
    painter.setBrush(fill);
    painter.drawRoundedRect(key, kKeyRadius, kKeyRadius);

    const QColor ink = theme.scheme.onSurface;
    if (m_glyph) {
        Icons::draw(painter, QRectF(key.center() - QPointF(11, 11), QSizeF(22, 22)), m_glyph, ink);
        return;
    }
    const bool word = text().size() > 1;
    painter.setFont(uiFont(word ? 13 : 19, QFont::Bold));
    painter.setPen(ink);
    painter.drawText(key, Qt::AlignCenter, text());
}

OnScreenKeyboard::OnScreenKeyboard(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(0);

    auto row = [&] {
        auto *layout = new QHBoxLayout;
        layout->setSpacing(0);
        column->addLayout(layout);
        return layout;
    };
    auto letters = [&](QHBoxLayout *layout, const QString &keys) {
        for (const QChar c : keys) {
            auto *key = new KeyButton(QString(c), 0, false, this);
            connect(key, &KeyButton::clicked, this, [this, c] { emit letter(QString(c)); });
            layout->addWidget(key, kLetterWeight);
        }
    };

    letters(row(), QStringLiteral("QWERTYUIOP"));

    QHBoxLayout *second = row();
    second->addStretch(1);
    letters(second, QStringLiteral("ASDFGHJKL"));
    second->addStretch(1);

    QHBoxLayout *third = row();
    auto *rebusKey = new KeyButton(QStringLiteral("REBUS"), 0, true, this);
    connect(rebusKey, &KeyButton::clicked, this, &OnScreenKeyboard::rebus);
    third->addWidget(rebusKey, kWideWeight);
    letters(third, QStringLiteral("ZXCVBNM"));
    auto *backspaceKey = new KeyButton(QString(), icons::kBackspace, true, this);
    // The key shows an icon and has no text, so screen readers need this name.
    backspaceKey->setAccessibleName(QStringLiteral("Backspace"));
    connect(backspaceKey, &KeyButton::clicked, this, &OnScreenKeyboard::backspace);
    third->addWidget(backspaceKey, kWideWeight);

    auto *switchKey = new KeyButton(QString(), icons::kSwapHoriz, true, this);
    switchKey->setAccessibleName(QStringLiteral("Switch direction"));
    connect(switchKey, &KeyButton::clicked, this, &OnScreenKeyboard::switchDirection);
    row()->addWidget(switchKey, 1);
}

void OnScreenKeyboard::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), currentTheme().palette.keyboardBackground);
}

} // namespace wordlark

#include "moc_on_screen_keyboard.cpp"
