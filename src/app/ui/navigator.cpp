/*
 * Keeps a stack of entries in m_pages beside the widgets of QStackedWidget; push() and pop()
 * change both together. Back actions go through goBack() and maybePop(), which ask the page first,
 * while pop() closes it without asking. The application's navigator is held in one QPointer, so it
 * reads as null once that navigator is gone.
 */
#include "app/ui/navigator.h"

#include <QApplication>

namespace wordlark {

namespace {
QPointer<Navigator> &theNavigator() {
    static QPointer<Navigator> navigator;
    return navigator;
}
} // namespace

Navigator *appNavigator() {
    return theNavigator().data();
}

void setAppNavigator(Navigator *navigator) {
    theNavigator() = navigator;
}

Navigator *navigatorOf(const QWidget *widget) {
    // The search starts at the parent, so a navigator passed in is not its own answer.
    for (QWidget *parent = widget ? widget->parentWidget() : nullptr; parent;
         parent = parent->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(parent))
            return navigator;
    }
    return appNavigator();
}

void goBack() {
    if (Navigator *navigator = appNavigator())
        navigator->maybePop();
}

Navigator::Navigator(QWidget *parent) : QStackedWidget(parent) {}

Navigator::~Navigator() {
    if (theNavigator() == this)
        theNavigator() = nullptr;
}

void Navigator::push(QWidget *page, std::function<void()> onClosed) {
    if (!m_pages.empty()) {
        QWidget *focus = QApplication::focusWidget();
        // Focus outside the page is not remembered; pop() then gives the focus to the page itself.
        m_pages.back().focus = m_pages.back().page->isAncestorOf(focus) ? focus : nullptr;
    }
    m_pages.push_back({page, std::move(onClosed), {}});
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
    emit topChanged(page);
}

void Navigator::pop() {
    if (m_pages.size() <= 1)
        return;
    // Moved out first, because the callback has to outlive the entry.
    Entry closing = std::move(m_pages.back());
    m_pages.pop_back();
    Entry &below = m_pages.back();
    setCurrentWidget(below.page);
    removeWidget(closing.page);
    closing.page->hide();
    // Deleted later, since the call may come from a handler of the closing page itself.
    closing.page->deleteLater();
    if (below.focus)
        below.focus->setFocus();
    else
        below.page->setFocus();
    emit topChanged(below.page);
    // The callback runs last, when the stack is consistent again, so it may push another page.
    // That can reallocate m_pages, so the reference `below` must not be used from here on.
    if (closing.onClosed)
        closing.onClosed();
}

bool Navigator::maybePop() {
    if (m_pages.size() <= 1)
        return false;
    // A page not derived from Page has no say and is closed at once.
    auto *page = qobject_cast<Page *>(top());
    if (page && !page->mayClose()) {
        page->closeRefused();
        return false;
    }
    pop();
    return true;
}

QWidget *Navigator::top() const {
    return m_pages.empty() ? nullptr : m_pages.back().page;
}

bool Navigator::isTop(const QWidget *widget) const {
    const QWidget *page = top();
    return page && widget && (widget == page || page->isAncestorOf(widget));
}

} // namespace wordlark

#include "moc_navigator.cpp"
