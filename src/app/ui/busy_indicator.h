#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace wordlark {

// An indeterminate circular progress indicator: a turning arc in the primary
// colour (or a colour given). It turns only while visible.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int size, QWidget *parent = nullptr);

    // An invalid colour follows the theme's primary colour.
    void setColor(const QColor &color);
    bool isTurning() const { return m_timer.isActive(); }

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    QColor m_color;
    QTimer m_timer;
    int m_step = 0;
};

} // namespace wordlark
