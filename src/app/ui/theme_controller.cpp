/*
 * Turns the chosen theme mode into the look of the running application. The constructor installs
 * the style and font, applies a first theme, then connects both the user's choice and, from Qt 6.5
 * on, the system's colour scheme to apply(). That method works out the brightness, returns early
 * when it is unchanged, and otherwise replaces the current theme, palette and style sheet before
 * it emits themeChanged().
 */
#include "app/ui/theme_controller.h"

#include "app/ui/icons.h"
#include "app/ui/motion.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleHints>

namespace wordlark {

namespace {

// Fusion, with the house's tooltip delay.
class WordlarkStyle : public QProxyStyle {
public:
    WordlarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 500;
        if (hint == SH_ToolTip_FallAsleepDelay)
            return 2000;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Lays a picture of each open window over it and fades the picture out, so the
// new colours appear through it.
void crossFadeWindows(int durationMs) {
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->size().isEmpty() || window->windowType() == Qt::ToolTip ||
            window->windowType() == Qt::Popup)
            continue;
        // The picture belongs to the window, and the effect and animation belong to the picture,
        // so one deleteLater(), or the window's own end in mid-fade, frees all three.
        auto *picture = new QLabel(window);
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Grabbed while the label is still hidden, so the label is not part of its own picture.
        picture->setPixmap(window->grab());
        picture->setGeometry(window->rect());
        auto *effect = new QGraphicsOpacityEffect(picture);
        picture->setGraphicsEffect(effect);
        picture->show();
        picture->raise();
        auto *fade = new QPropertyAnimation(effect, "opacity", picture);
        fade->setDuration(motionMs(durationMs));
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        QObject::connect(fade, &QPropertyAnimation::finished, picture, &QObject::deleteLater);
        fade->start();
    }
}

} // namespace

// The palette is copied before apply() installs one of ours; later it would no longer tell the
// system's choice.
ThemeController::ThemeController(QObject *parent)
    : QObject(parent), m_systemPalette(QGuiApplication::palette()) {
    Icons::ensureFonts();
    QApplication::setStyle(new WordlarkStyle);
    QApplication::setFont(uiFont(14));
    apply(false);
    connect(&themeChoice(), &ThemeChoice::changed, this, [this] { apply(true); });
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, [this] { apply(true); });
#endif
}

// An unknown colour scheme counts as light. The older path compares lightness on a scale of 0 to
// 255: a window colour of #202020 gives 32, so dark.
bool ThemeController::systemIsDark() const {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
#else
    // Older Qt tells the system's choice only through its palette at start-up.
    return m_systemPalette.color(QPalette::Window).lightness() < 128;
#endif
}

Brightness ThemeController::brightnessFor(ThemeMode mode) const {
    switch (mode) {
    case ThemeMode::Light:
        return Brightness::Light;
    case ThemeMode::Dark:
        return Brightness::Dark;
    case ThemeMode::System:
        break;
    }
    return systemIsDark() ? Brightness::Dark : Brightness::Light;
}

void ThemeController::apply(bool fade) {
    const Brightness brightness = brightnessFor(themeChoice().mode());
    // m_applied starts as Light, so without m_hasApplied a first light theme would be skipped.
    if (m_hasApplied && brightness == m_applied)
        return;
    // The windows must be pictured here, while they still show the old colours.
    if (fade && m_hasApplied)
        crossFadeWindows(kFadeMs);
    m_hasApplied = true;
    m_applied = brightness;
    const Theme theme = wordlarkTheme(brightness);
    // Set first, so that widgets reacting to the new palette or style sheet already read the new
    // theme from currentTheme().
    setCurrentTheme(theme);
    QApplication::setPalette(theme.widgetPalette());
    qApp->setStyleSheet(theme.styleSheet());
    emit themeChanged();
}

} // namespace wordlark

#include "moc_theme_controller.cpp"
