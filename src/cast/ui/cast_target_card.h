#pragma once

#include "cast/cast_device.h"

#include <QAbstractButton>

namespace wordlark {

class BusyIndicator;

// One TV of the cast dialog's list: a TV icon, the name in bold, the subtitle
// when there is one, and an arrow, or a spinner while it is being connected.
class CastTargetCard : public QAbstractButton {
    Q_OBJECT
public:
    CastTargetCard(const CastTarget &target, bool connecting, QWidget *parent = nullptr);

    const CastTarget &target() const { return m_target; }
    bool connecting() const { return m_connecting; }

    QSize sizeHint() const override { return {360, 64}; }
    QSize minimumSizeHint() const override { return {200, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CastTarget m_target;
    bool m_connecting;
    BusyIndicator *m_spinner = nullptr;
};

} // namespace wordlark
