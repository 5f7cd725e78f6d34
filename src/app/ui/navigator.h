#pragma once

#include <QPointer>
#include <QStackedWidget>

#include <functional>
#include <vector>

namespace wordlark {

// A page of the navigator that may refuse to be closed by a back action.
class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Whether a back action may close the page right away.
    virtual bool mayClose() const { return true; }
    // Called instead of closing when mayClose() said no; the page decides
    // (asks, then closes itself through the navigator, or stays).
    virtual void closeRefused() {}
};

// The window's page stack. The bottom page (the splash page) is never popped.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // Shows `page` on top and takes it over. `onClosed` runs once it is popped.
    void push(QWidget *page, std::function<void()> onClosed = {});
    // Closes the top page unconditionally (never the bottom one).
    void pop();
    // Closes the top page if it may; a page that refuses handles it itself.
    // True when a page was closed.
    bool maybePop();

    QWidget *top() const;
    int depth() const { return int(m_pages.size()); }
    // True when `widget` is the top page or inside it.
    bool isTop(const QWidget *widget) const;

signals:
    void topChanged(QWidget *top);

private:
    struct Entry {
        QWidget *page;
        std::function<void()> onClosed;
        QPointer<QWidget> focus; // what had the focus when a page was pushed over it
    };
    std::vector<Entry> m_pages;
};

// The navigator of the application window, so code outside any page can go back.
Navigator *appNavigator();
void setAppNavigator(Navigator *navigator);

// The navigator that holds `widget`, else the application's.
Navigator *navigatorOf(const QWidget *widget);

// Asks the application's navigator to close the top page if it may.
void goBack();

} // namespace wordlark
