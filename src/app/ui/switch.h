#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace wordlark {

// An on/off switch in the theme's colours: a pill track with a sliding thumb.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 150;

    explicit Switch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(52, 32); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void slide();

    QVariantAnimation *m_slide;
    qreal m_position = 0; // 0 off … 1 on
};

} // namespace wordlark
