#pragma once

// Widgets: only for tests that link the UI.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace wordlark::test {

// Answers the dialogs that open, one after another, while a test waits. The
// answers run outside the timer's own call, so an answer that opens a dialog
// of its own does not keep the next one from being answered.
class Autopilot : public QObject {
public:
    using Handler = std::function<void(QDialog *)>;
    explicit Autopilot(Handler handler) : m_handler(std::move(handler)) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            QTimer::singleShot(0, this, [this, dialog = QPointer<QDialog>(dialog)] {
                if (dialog && dialog->isVisible())
                    m_handler(dialog);
            });
        });
        m_timer.start();
    }

private:
    Handler m_handler;
    QTimer m_timer;
};

} // namespace wordlark::test
