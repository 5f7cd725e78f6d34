/*
 * Converts theme modes to and from their text names and holds the one shared mode, whose signal
 * tells listeners when the mode really changes.
 */
#include "app/theme_choice.h"

namespace wordlark {

ThemeMode themeModeNamed(const QString &name) {
    if (name == QLatin1String("light"))
        return ThemeMode::Light;
    if (name == QLatin1String("dark"))
        return ThemeMode::Dark;
    return ThemeMode::System;
}

QString themeModeName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    case ThemeMode::System:
        break;
    }
    return QStringLiteral("system");
}

void ThemeChoice::setMode(ThemeMode mode) {
    // Setting the current mode again emits nothing, so listeners don't recolour for no change.
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit changed(mode);
}

ThemeChoice &themeChoice() {
    static ThemeChoice choice;
    return choice;
}

} // namespace wordlark

#include "moc_theme_choice.cpp"
