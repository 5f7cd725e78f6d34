#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace wordlark {

// Fills a bar at the top of a screen (a page bar, a header) with the brand
// gradient, left to right.
void paintBarGradient(QWidget &bar);

// The bar at the top of a pushed page: a back arrow and the page's title in
// white on the brand gradient. The back arrow closes the page through its
// navigator, which may refuse.
class PageBar : public QWidget {
    Q_OBJECT
public:
    explicit PageBar(const QString &title, QWidget *parent = nullptr);

    QToolButton *backButton() const { return m_back; }
    QString title() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *m_back;
    QLabel *m_title;
};

} // namespace wordlark
