/*
 * Turns application-wide key and mouse presses into page actions through event filters on qApp.
 * Each filter object is a child of its page or window, so it is deleted with it, and its
 * destructor takes the filter off again. A filter first narrows an event down to its own window
 * and then acts: returning true ends the event there, false lets it travel on. BackKeys is a
 * PageKeys with a ready-made handler, while the last two filters serve a whole window.
 */
#include "app/ui/page_keys.h"

#include "app/ui/navigator.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace wordlark {

bool focusInTextField() {
    // Walks up from the focused widget because the focus can sit on an inner child of the field.
    // Read-only text views and combo boxes that can't be edited don't count, so page keys still
    // work there.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w))
            return true;
        if (auto *text = qobject_cast<QTextEdit *>(w); text && !text->isReadOnly())
            return true;
        if (auto *text = qobject_cast<QPlainTextEdit *>(w); text && !text->isReadOnly())
            return true;
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->isEditable())
            return true;
    }
    return false;
}

PageKeys::PageKeys(QWidget *page, Handler handler)
    : QObject(page), m_page(page), m_handler(std::move(handler)) {
    qApp->installEventFilter(this);
}

PageKeys::~PageKeys() {
    qApp->removeEventFilter(this);
}

// An open popup, such as a menu, makes the page inactive just as a modal dialog does, so Escape
// closes the menu and not the page beneath it.
bool PageKeys::pageIsActive(const QWidget *page) {
    const Navigator *navigator = appNavigator();
    return navigator && navigator->isTop(page) && page->isVisible() && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget();
}

bool PageKeys::eventFilter(QObject *watched, QEvent *event) {
    // A key travels through the window first and then through widgets; act on
    // the widget delivery only, and only for this page's window.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    if (receiver->window() != m_page->window() || !pageIsActive(m_page))
        return false;
    // A key that no widget accepts is offered to the parent widgets in turn, so the handler may
    // see the same press more than once until it returns true.
    return m_handler(static_cast<QKeyEvent *>(event));
}

BackKeys::BackKeys(QWidget *page)
    : PageKeys(page, [page](QKeyEvent *key) {
          if (key->key() != Qt::Key_Escape && key->key() != Qt::Key_Backspace)
              return false;
          if (focusInTextField())
              return false;
          // The key counts as handled even when the page stays open, so it goes no further.
          if (Navigator *navigator = appNavigator(); navigator && navigator->isTop(page))
              navigator->maybePop();
          return true;
      }) {}

QWidget *BackKeys::wrap(QWidget *page) {
    // No pointer needs keeping: the page owns the new object as its parent.
    new BackKeys(page);
    return page;
}

EnterPressesButtons::EnterPressesButtons(QWidget *window) : QObject(window), m_window(window) {
    qApp->installEventFilter(this);
}

EnterPressesButtons::~EnterPressesButtons() {
    qApp->removeEventFilter(this);
}

bool EnterPressesButtons::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || !m_window)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the keypad carries the keypad modifier, so that one is masked out; with another
    // modifier the key is left alone. Auto-repeat is ignored so that holding Enter presses the
    // button once.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) || key->isAutoRepeat())
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || !button->hasFocus() || !button->isEnabled() || button->window() != m_window)
        return false;
    if (auto *tool = qobject_cast<QToolButton *>(button); tool && tool->menu())
        // The menu runs its own loop: after the key has been handled.
        QTimer::singleShot(0, tool, &QToolButton::showMenu);
    else
        button->animateClick();
    return true;
}

BackMouseButton::BackMouseButton(QWidget *window) : QObject(window), m_window(window) {
    qApp->installEventFilter(this);
}

BackMouseButton::~BackMouseButton() {
    qApp->removeEventFilter(this);
}

bool BackMouseButton::eventFilter(QObject *watched, QEvent *event) {
    // The press reaches the window object once before it is handed to a widget.
    if (event->type() != QEvent::MouseButtonPress || !m_window)
        return false;
    auto *window = qobject_cast<QWindow *>(watched);
    // windowHandle() is null until the native window exists; the press then matches nothing and
    // passes through.
    if (!window || window != m_window->windowHandle())
        return false;
    if (static_cast<QMouseEvent *>(event)->button() == Qt::BackButton)
        goBack();
    return false;
}

} // namespace wordlark

#include "moc_page_keys.cpp"
