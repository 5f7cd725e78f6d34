/*
 * Builds a scroll area around a canvas whose row holds the width-limited column.
 */
#include "app/ui/centred_column.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace wordlark {

CentredColumn makeCentredColumn(QWidget *parent, int maxWidth, const QMargins &margins, int spacing) {
    auto *scroll = new QScrollArea(parent);
    // The canvas follows the viewport's width, so the column can be centred and its text can wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *canvas = new QWidget(scroll);
    auto *centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(margins);
    auto *column = new QWidget(canvas);
    column->setMaximumWidth(maxWidth);
    // With no horizontal alignment the column fills the width up to its maximum and centres in the
    // rest: 660 available and a maximum of 560 leave 50 on each side.
    centring->addWidget(column, 1, Qt::AlignTop);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    scroll->setWidget(canvas);
    return {scroll, column, layout};
}

} // namespace wordlark
