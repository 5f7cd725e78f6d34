#pragma once

#include <QMargins>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace wordlark {

// A page's scrolling body: a column at most `maxWidth` points wide, centred
// and kept at the top, over the page's own background.
struct CentredColumn {
    QScrollArea *scroll;
    QWidget *column;
    QVBoxLayout *layout;
};

// The caller places `scroll` in its own layout and fills `layout`.
CentredColumn makeCentredColumn(QWidget *parent, int maxWidth, const QMargins &margins, int spacing);

} // namespace wordlark
