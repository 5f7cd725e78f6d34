#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace wordlark {

// A round badge in a player's colour with one white letter.
class PlayerAvatar : public QWidget {
    Q_OBJECT
public:
    PlayerAvatar(const QString &letter, const QColor &color, int size = 36, QWidget *parent = nullptr);

    QString letter() const { return m_letter; }
    QSize sizeHint() const override { return {m_size, m_size}; }

    // The first letter of a name, upper-cased; "?" for an empty name.
    static QString letterOf(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_letter;
    QColor m_color;
    int m_size;
};

} // namespace wordlark
