#pragma once

#include <QWidget>

#include <array>

class QVariantAnimation;

namespace wordlark {

// Five stars showing a rating 0..5. Hovering shows the hovered count filled;
// a tap asks for that many stars, or for 0 when it is the current rating; from
// the keyboard, arrows step it and digits set it. The owner stores the value
// and calls setValue().
class StarRating : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHoverMs = 120;
    static constexpr qreal kHoverScale = 1.18;

    explicit StarRating(int starSize = 28, QWidget *parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    // The star under the pointer (1..5), or 0.
    int hovered() const { return m_hovered; }
    // The stars drawn filled: the hovered star, else the value.
    int shown() const { return m_hovered ? m_hovered : m_value; }
    // Star `star` (1..5): its rectangle, for taps.
    QRect starRect(int star) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void changeRequested(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int starAt(const QPoint &point) const;
    void setHovered(int star);
    qreal cellWidth() const { return m_size * 1.12; }

    int m_size;
    int m_value = 0;
    int m_hovered = 0;
    std::array<qreal, 5> m_scale{1, 1, 1, 1, 1};
    std::array<QVariantAnimation *, 5> m_animations{};
};

} // namespace wordlark
