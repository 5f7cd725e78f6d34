#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace wordlark {

// An on/off switch: a rounded track with a sliding thumb.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    QVariantAnimation *m_slide;
    qreal m_position = 0; // 0 off, 1 on
};

} // namespace wordlark
