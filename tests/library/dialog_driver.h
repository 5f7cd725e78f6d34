#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace wordlark::test {

// Answers dialogs that open modally while a test waits in another loop: the
// first visible dialog of type T gets `act`, once. The watch ends with `context`.
template <typename T> void onDialog(QObject *context, std::function<void(T *)> act) {
    auto *timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<T *>(widget);
            if (dialog && dialog->isVisible() && dialog->result() == 0 &&
                !dialog->property("answered").toBool()) {
                dialog->setProperty("answered", true);
                timer->stop();
                timer->deleteLater();
                act(dialog);
                return;
            }
        }
    });
    timer->start();
}

} // namespace wordlark::test
