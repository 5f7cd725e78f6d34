#include "app/ui/motion.h"

#include <QApplication>
#include <QEvent>

namespace wordlark {

Motion &Motion::instance() {
    static Motion *motion = new Motion;
    return *motion;
}

Motion::Motion() {
    // System settings changes arrive as theme changes.
    qApp->installEventFilter(this);
}

bool Motion::reduced() const {
    if (m_override)
        return *m_override;
#ifdef Q_OS_WIN
    // Windows' "Show animations" setting switches the general UI effects.
    return !QApplication::isEffectEnabled(Qt::UI_General);
#else
    return false;
#endif
}

void Motion::setReducedOverride(std::optional<bool> reduced) {
    m_override = reduced;
    emit changed();
}

bool Motion::eventFilter(QObject *watched, QEvent *event) {
    if (watched == qApp && event->type() == QEvent::ThemeChange)
        emit changed();
    return false;
}

int motionMs(int ms) {
    return Motion::instance().reduced() ? 0 : ms;
}

} // namespace wordlark

#include "moc_motion.cpp"
