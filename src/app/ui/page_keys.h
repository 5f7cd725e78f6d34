#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace wordlark {

// True when the keyboard focus is inside a text field, where keys type.
bool focusInTextField();

// Application-wide key handling for one page: `handler` sees key presses only
// while the page is the top page of the application's navigator and no modal
// dialog is open; it returns true to consume the key. Lives as long as the page.
class PageKeys : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(QKeyEvent *)>;
    PageKeys(QWidget *page, Handler handler);
    ~PageKeys() override;

    // Whether the page may act on keys now.
    static bool pageIsActive(const QWidget *page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_page;
    Handler m_handler;
};

// Escape and Backspace close the page (when it may be closed), unless a text
// field has the focus.
class BackKeys : public PageKeys {
    Q_OBJECT
public:
    explicit BackKeys(QWidget *page);
    // Wraps `page` and returns it, for use at a push.
    static QWidget *wrap(QWidget *page);
};

// Enter presses the button that has the keyboard focus, as Space does, on every
// page of the window (dialogs keep Enter for their default button); a button
// with a menu opens it.
class EnterPressesButtons : public QObject {
    Q_OBJECT
public:
    explicit EnterPressesButtons(QWidget *window);
    ~EnterPressesButtons() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
};

// The mouse's back button goes back on every page of the window. The press
// still reaches the page.
class BackMouseButton : public QObject {
    Q_OBJECT
public:
    explicit BackMouseButton(QWidget *window);
    ~BackMouseButton() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace wordlark
