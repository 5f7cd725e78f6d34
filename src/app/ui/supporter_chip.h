#pragma once

#include <QWidget>

namespace wordlark {

// One supporter on the about page: a heart and the name, on a rounded chip.
// The first tier's chips are larger.
class SupporterChip : public QWidget {
    Q_OBJECT
public:
    enum class Size { first, other };

    SupporterChip(QString name, Size size, QWidget *parent = nullptr);

    const QString &name() const { return m_name; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal heartSize() const;
    QFont textFont() const; // at twice the size, drawn at half scale for the half point
    qreal textWidth() const;

    QString m_name;
    Size m_size;
};

} // namespace wordlark
