#pragma once

#include <QAbstractButton>
#include <QColor>

namespace wordlark {

// One game of the join dialog's list: the host's avatar, the title, the host
// and player count, a lock when a code is needed, and an arrow.
class GameCard : public QAbstractButton {
    Q_OBJECT
public:
    GameCard(const QString &letter, const QColor &color, const QString &title, const QString &subtitle,
             bool locked, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    bool locked() const { return m_locked; }

    QSize sizeHint() const override { return {360, 64}; }
    QSize minimumSizeHint() const override { return {200, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_letter;
    QColor m_color;
    QString m_title;
    QString m_subtitle;
    bool m_locked;
};

} // namespace wordlark
