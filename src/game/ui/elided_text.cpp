/*
 * Shows text wrapped to a limited number of lines and shortens what is left over. layoutLines is
 * the one source of lines: painting, height and isElided call it afresh for the width at hand, so
 * there are no stored lines for a setter to leave stale. Setters that change the space needed ask
 * for a new layout as well as a repaint.
 */
#include "game/ui/elided_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace wordlark {

// At least one line: layoutLines stops when its count reaches the limit, and a limit of 0 would
// never match, so the text would run on without end.
ElidedText::ElidedText(int maxLines, QWidget *parent) : QWidget(parent), m_maxLines(std::max(1, maxLines)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedText::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ElidedText::setMaxLines(int lines) {
    m_maxLines = std::max(1, lines);
    updateGeometry();
    update();
}

void ElidedText::setColor(const QColor &color) {
    m_color = color;
    update();
}

void ElidedText::setLineHeight(qreal factor) {
    m_lineHeight = factor;
    updateGeometry();
    update();
}

qreal ElidedText::lineStep() const {
    return std::ceil(QFontMetricsF(font()).height() * m_lineHeight);
}

QList<ElidedText::Line> ElidedText::layoutLines(int width, bool *elided) const {
    QList<Line> lines;
    if (elided)
        *elided = false;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const qreal step = lineStep();
    const QFontMetricsF metrics(font());
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text, not just what wrapped onto it, so
        // that the ellipsis can fall within a word. With a limit of 2, the first line wraps
        // normally and the second gets here.
        if (lines.size() + 1 == m_maxLines) {
            const QString rest = m_text.mid(line.textStart());
            const QString shown = metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
            if (elided)
                *elided = line.textStart() + line.textLength() < m_text.size();
            lines.append({shown, y});
            break;
        }
        lines.append({m_text.mid(line.textStart(), line.textLength()).trimmed(), y});
        y += step;
    }
    layout.endLayout();
    return lines;
}

bool ElidedText::isElided() const {
    bool elided = false;
    layoutLines(width(), &elided);
    return elided;
}

int ElidedText::heightForWidth(int width) const {
    // Empty text has no lines but keeps the height of one.
    const int count = std::max<qsizetype>(1, layoutLines(width).size());
    return int(std::ceil(count * lineStep()));
}

QSize ElidedText::sizeHint() const {
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text)));
    return {std::min(width, 400), int(lineStep())};
}

QSize ElidedText::minimumSizeHint() const {
    return {40, int(lineStep())};
}

void ElidedText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    const qreal step = lineStep();
    // Lines sit in the middle of their step, and the block in the middle of the widget.
    const qreal blockHeight = heightForWidth(width());
    // A widget too short for its block starts at 0, so the first line stays in view. Two steps of
    // 21 in a height of 60 start at (60 - 42) / 2 = 9.
    const qreal top = std::max(0.0, (height() - blockHeight) / 2);
    for (const Line &line : layoutLines(width()))
        painter.drawText(QPointF(0, top + line.y + (step - metrics.height()) / 2 + metrics.ascent()),
                         line.text);
}

void ElidedText::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace wordlark

#include "moc_elided_text.cpp"
