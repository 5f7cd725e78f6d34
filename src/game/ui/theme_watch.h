#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace wordlark {

// Runs `recolor` whenever the application switches its theme, for widgets that
// bake colours into icons or style sheets. Lives as long as `widget`.
void onThemeChange(QWidget *widget, std::function<void()> recolor);

} // namespace wordlark
