#pragma once

#include "app/theme_choice.h"
#include "app/ui/theme.h"

#include <QObject>
#include <QPalette>

namespace wordlark {

// Applies the theme of `themeChoice` to the whole application (style, palette,
// style sheet) and follows every change, cross-fading the open windows.
class ThemeController : public QObject {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 200;

    explicit ThemeController(QObject *parent = nullptr);

    // The brightness that `mode` stands for now.
    Brightness brightnessFor(ThemeMode mode) const;

signals:
    // After the new theme is in force.
    void themeChanged();

private:
    void apply(bool fade);
    bool systemIsDark() const;

    QPalette m_systemPalette;
    Brightness m_applied = Brightness::Light;
    bool m_hasApplied = false;
};

} // namespace wordlark
