#pragma once

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

// For the programs that draw screens to PNG files to look at.
namespace wordlark::test {

// Runs the event loop for a while, so fades and cross-fades finish.
inline void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Shows the widget, lets it settle and writes it to FOLDER/NAME.png, printing the path.
inline void saveScreenshot(QWidget *widget, const QString &folder, const QString &name, int settleMs) {
    widget->ensurePolished();
    if (!widget->isVisible())
        widget->show();
    settle(settleMs);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    qInfo("%s", qPrintable(path));
}

} // namespace wordlark::test
