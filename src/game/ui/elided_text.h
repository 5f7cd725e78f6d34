#pragma once

#include <QColor>
#include <QWidget>

namespace wordlark {

// Wrapped text limited to a number of lines, the last one ending in an
// ellipsis when the text does not fit.
class ElidedText : public QWidget {
    Q_OBJECT
public:
    explicit ElidedText(int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    void setMaxLines(int lines);
    // Invalid: the palette's window text.
    void setColor(const QColor &color);
    void setLineHeight(qreal factor);
    // Whether the whole text did not fit at the present width.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Line {
        QString text;
        qreal y;
    };
    QList<Line> layoutLines(int width, bool *elided = nullptr) const;
    qreal lineStep() const;

    QString m_text;
    int m_maxLines;
    QColor m_color;
    qreal m_lineHeight = 1.2;
};

} // namespace wordlark
