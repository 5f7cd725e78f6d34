/*
 * Hangs an event filter on a widget that calls a callback at each application palette change; the
 * first colouring is left to the caller.
 */
#include "game/ui/theme_watch.h"

#include <QEvent>
#include <QWidget>

namespace wordlark {

namespace {

class ThemeWatch : public QObject {
public:
    ThemeWatch(QWidget *widget, std::function<void()> recolor)
        : QObject(widget), m_recolor(std::move(recolor)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // The theme is in force before the application palette changes.
        if (event->type() == QEvent::ApplicationPaletteChange)
            m_recolor();
        // Returning false lets the widget handle the event too.
        return false;
    }

private:
    std::function<void()> m_recolor;
};

} // namespace

void onThemeChange(QWidget *widget, std::function<void()> recolor) {
    // The widget is the parent and deletes the watch.
    new ThemeWatch(widget, std::move(recolor));
}

} // namespace wordlark
