#pragma once

#include <QAbstractButton>
#include <QImage>

#include <functional>
#include <optional>

class QPauseAnimation;
class QVariantAnimation;

namespace wordlark {

// The floating heart on the home screen that leads to the about page. It
// opens into a pill with "Support Free Games!" on hover or a first tap (for 4
// seconds), beats, and shines every 5 seconds while on screen. All timing
// runs on Qt's animation clock; decoration stops when the platform asks for
// less motion.
class SupportButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kResizeMs = 260;
    static constexpr int kBeatMs = 700;
    static constexpr int kShineMs = 1100;
    static constexpr int kCycleMs = 5000;
    static constexpr int kTapOpenMs = 4000;

    // `action` runs when the button is pressed while open.
    explicit SupportButton(std::function<void()> action, QWidget *parent = nullptr);

    // Keeps the button's bottom-right corner there (in the parent's
    // coordinates) while its width changes.
    void setAnchor(const QPoint &bottomRight);

    bool isOpen() const { return m_open; }
    // 0 closed to 1 open, following the width animation.
    qreal openness() const { return m_openness; }
    qreal heartScale() const { return beatScale(m_beat); }
    bool isBeating() const;
    // The shine's position 0..1 while it sweeps.
    std::optional<qreal> shine() const { return m_shine; }
    bool isCycling() const;
    bool closesSoon() const;

    // The heart's scale at beat position `t` (0..1).
    static qreal beatScale(qreal t);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void tap();
    void open();
    void close();
    void animateTo(qreal openness);
    void beat();
    void runShine();
    void updateCycle();
    void applyOpenness(qreal openness);
    int widthFor(qreal openness) const;
    QRectF pillRect() const;
    qreal labelWidth() const;

    std::function<void()> m_action;
    QVariantAnimation *m_resize;
    QVariantAnimation *m_beatAnimation;
    QVariantAnimation *m_shineAnimation;
    QPauseAnimation *m_cycle;
    QPauseAnimation *m_autoClose;
    std::optional<QPoint> m_anchor;
    bool m_open = false;
    qreal m_openness = 0;
    qreal m_beat = 0;
    std::optional<qreal> m_shine;
    QImage m_shadow; // for the pill's current size
    QPointF m_shadowAt;
};

} // namespace wordlark
