/*
 * Draws the logo through LogoPainter in two forms: straight into a square widget at each repaint,
 * and as a set of pixmaps from 16 to 256 pixels for the icon.
 */
#include "app/ui/wordlark_logo.h"

#include "app/logo_painter.h"

#include <QPainter>
#include <QPixmap>

namespace wordlark {

WordlarkLogo::WordlarkLogo(int size, QWidget *parent) : QWidget(parent) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void WordlarkLogo::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    LogoPainter::paint(painter, rect());
}

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(LogoPainter::image(size)));
    return icon;
}

} // namespace wordlark

#include "moc_wordlark_logo.cpp"
