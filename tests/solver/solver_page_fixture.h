#pragma once

#include "app/ui/navigator.h"
#include "app/ui/wordlark_app.h"
#include "game/ui/solver_page.h"
#include "testsupport/fake_clock.h"
#include "testsupport/temp_folder.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace wordlark::test {

// A window with the solver page on top of its navigator, saving progress to a
// folder of its own unless told another.
struct SolverFixture {
    TempFolder folder;
    FakeClock clock;
    std::unique_ptr<WordlarkApp> app = std::make_unique<WordlarkApp>();
    QPointer<SolverPage> page;
    int solvedRating = -1;
    int solvedCalls = 0;

    explicit SolverFixture(const PuzFile &puzzle, QSize size = QSize(1200, 800),
                           std::function<void(Settings &)> settings = {}, QString progressFolder = {}) {
        if (settings)
            settings(app->settings());
        Entry entry;
        entry.stem = QStringLiteral("test-puzzle");
        entry.puzPath = QStringLiteral("/puzzles/test-puzzle.puz");
        SolverPage::Options options;
        options.clock = &clock;
        options.progressFolder = progressFolder.isEmpty() ? folder.path() : progressFolder;
        options.onSolved = [this](int rating) {
            solvedRating = rating;
            ++solvedCalls;
        };
        app->resize(size);
        app->show();
        app->activateWindow();
        QApplication::setActiveWindow(app.get());
        page = new SolverPage(entry, puzzle, app->settings(), options);
        app->navigator()->push(page);
        QCoreApplication::processEvents();
    }

    // The page holds the keyboard focus of its window (its grid takes it for it).
    bool pageHasFocus() const {
        const QWidget *focus = app->focusWidget();
        return page && focus && (focus == page.data() || focus == page->focusProxy());
    }
    ~SolverFixture() { app.reset(); }

    Game &game() { return page->game(); }

    // Sends a key press (or auto-repeat) to the widget with the focus.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {},
             bool repeat = false) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : page.data();
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text, repeat);
        QApplication::sendEvent(target, &press);
    }
    void type(const QString &letter) { key(QChar(letter.at(0).toUpper()).unicode(), Qt::NoModifier, letter); }
};

// Runs `act` on the next modal dialog as soon as it is open (in its own loop).
// The wait ends with `context`.
inline void onNextDialog(QObject *context, std::function<void(QDialog *)> act) {
    auto *timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// The button of a dialog with that text.
inline QPushButton *button(QWidget *dialog, const QString &text) {
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Presses the button with that text on the next dialog; remembers the dialog's title.
inline void answerNextDialog(QObject *context, const QString &buttonText, QString *title = nullptr) {
    onNextDialog(context, [buttonText, title](QDialog *dialog) {
        if (title)
            *title = dialog->windowTitle();
        QPushButton *b = button(dialog, buttonText);
        if (b)
            b->click();
        else
            dialog->reject();
    });
}

} // namespace wordlark::test
