#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QTransform>

#include <optional>
#include <utility>
#include <vector>

class QVariantAnimation;

namespace wordlark {

// The splash page's big gradient button. It bounces, wiggles and shines in a
// 2.6-second cycle unless the platform asks for less motion.
class PlayNowButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kCycleMs = 2600;

    explicit PlayNowButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    bool isAnimating() const;
    // Where the pill is drawn at cycle position `t` (0..1) with the hover scale
    // `hover` (1 or 1.07), about the pill's centre.
    QTransform pillTransform(qreal t, qreal hover) const;
    // The shine band's horizontal alignment at the top and at the bottom of the
    // pill for cycle position `t`, when it shows (t ≥ 0.6).
    static std::optional<std::pair<qreal, qreal>> shineAlignment(qreal t);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF pillRect() const;
    QSizeF pillSize() const;
    void updateCycle();
    void animateHover(qreal to);

    QVariantAnimation *m_cycle;
    QVariantAnimation *m_hover;
    qreal m_t = 0;
    qreal m_hoverScale = 1.0;
    std::vector<std::pair<QPointF, QImage>> m_glows; // cached for the pill's size
};

} // namespace wordlark
