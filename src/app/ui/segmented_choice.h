#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class QPushButton;

namespace wordlark {

// A row of joined buttons of which one is chosen, each standing for a value.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    // `options` are (label, value) pairs, left to right.
    explicit SegmentedChoice(const QList<std::pair<QString, QString>> &options, QWidget *parent = nullptr);

    // Shows `value` as chosen (nothing is emitted).
    void setValue(const QString &value);
    QString value() const { return m_value; }
    QPushButton *button(const QString &value) const;

signals:
    // The user chose a segment; the owner decides and calls setValue().
    void chosen(const QString &value);

private:
    void restyle();

    QList<QPushButton *> m_buttons;
    QString m_value;
};

} // namespace wordlark
