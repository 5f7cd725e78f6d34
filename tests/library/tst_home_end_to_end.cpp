// The whole road of a newcomer: the program starts, Play Now! opens the home
// screen, the first-run dialog offers the default library with the sample
// puzzles, a sample is played, solved by typing and rated, and the home screen
// shows it done with its time.
#include "app/ui/play_now_button.h"
#include "app/ui/splash_page.h"
#include "dialog_driver.h"
#include "game/ui/rate_dialog.h"
#include "game/ui/solver_page.h"
#include "game/ui/star_rating.h"
#include "home_fixture.h"
#include "library/ui/home_widgets.h"
#include "library/ui/library_dialog.h"
#include "library/ui/suggestion_card.h"
#include "testsupport/test_registry.h"

#include <QLineEdit>

using namespace wordlark;

// One long test, because each stage needs what the stage before it left behind in the folders and
// settings.
class TestHomeEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void newcomerSolvesASample();
};

void TestHomeEndToEnd::newcomerSolvesASample() {
    test::HomeFolders folders;
    // A fresh install: the samples beside the program.
    const QDir samples(WORDLARK_SAMPLES);
    QVERIFY(QDir().mkpath(folders.folder.filePath("install/puzzles")));
    for (const QString &name : samples.entryList(QDir::Files))
        QVERIFY(QFile::copy(samples.filePath(name), folders.folder.filePath("install/puzzles/" + name)));
    // Declared before the program, as the home page keeps a pointer to the clock and locals are
    // destroyed in reverse order.
    test::FakeClock clock;
    auto app = std::make_unique<WordlarkApp>();
    app->notices()->setPassingMs(60000);
    app->setHomePage([&clock](Settings &settings) {
        HomePage::Options options;
        options.clock = &clock;
        options.catalog = test::noCatalog();
        return new HomePage(settings, options);
    });
    app->resize(1200, 800);
    app->show();
    QApplication::setActiveWindow(app.get());

    QString offered;
    auto watch = std::make_unique<QObject>();
    // The handler must be in place before Play Now! is clicked, since that click leads to the
    // dialog.
    test::onDialog<LibraryDialog>(watch.get(), [&offered](LibraryDialog *dialog) {
        offered = dialog->pathField()->text();
        dialog->useButton()->click();
    });
    app->splash()->nameField()->setText("Newcomer");
    app->splash()->playButton()->click();
    auto *home = qobject_cast<HomePage *>(app->navigator()->top());
    QVERIFY(home);
    // Waiting for the scan alone could pass too early, before the dialog has offered a folder and
    // any scan has begun.
    QTRY_VERIFY_WITH_TIMEOUT(!offered.isEmpty() && !home->state().scanning(), 10000);
    QCOMPARE(offered, QDir(folders.folder.filePath("install/puzzles")).absolutePath());
    QCOMPARE(home->state().entries().size(), 4);
    QCOMPARE(home->header()->countText(), "4 puzzles · 0 done");
    const Entry *suggested = home->state().current();
    QVERIFY(suggested);
    // Kept as text, since the entry is looked up afresh after the game.
    const QString stem = suggested->stem;

    // Play it: Ctrl+Enter opens the suggestion.
    QTest::keyClick(app.get(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(qobject_cast<SolverPage *>(app->navigator()->top()));
    auto *solver = qobject_cast<SolverPage *>(app->navigator()->top());

    // No rating gives -1, so the later wait for 5 cannot pass before the handler has run.
    int rated = -1;
    test::onDialog<RateDialog>(watch.get(), [&rated](RateDialog *dialog) {
        QTest::mouseClick(dialog->stars(), Qt::LeftButton, {}, dialog->stars()->starRect(5).center());
        rated = dialog->value();
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == "Done")
                button->click();
        }
    });
    const PuzFile &puzzle = solver->game().puz();
    // The fake clock makes the playing time exact: 65 seconds show as 1:05 on the home screen.
    clock.advanceSeconds(65);
    for (int i = 0; i < puzzle.squareCount(); ++i) {
        if (puzzle.isBlock(i))
            continue;
        // Each square is selected explicitly, so the result does not depend on where the cursor
        // moves after a letter.
        solver->game().selectCell(i);
        const QChar letter = puzzle.solution().at(i);
        // Keys go to the focused widget as they would from a keyboard, or to the solver page if
        // nothing has the focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : solver;
        // The event carries the key's capital code with lower-case text, as a letter typed without
        // Shift does.
        QKeyEvent press(QEvent::KeyPress, letter.unicode(), Qt::NoModifier, QString(letter.toLower()));
        QApplication::sendEvent(target, &press);
    }
    QTRY_COMPARE(rated, 5);
    QVERIFY(solver->game().solved());
    // The rating dialog has to be gone before the solver page is left.
    QTRY_VERIFY(!QApplication::activeModalWidget());

    // Back home: done, rated, with its time.
    app->navigator()->maybePop();
    QTRY_COMPARE(app->navigator()->top(), home);
    const Entry &entry = home->state().entries()[home->state().indexOf(stem)];
    QVERIFY(home->state().isDone(entry));
    QCOMPARE(home->state().stars(entry), 5);
    QTRY_COMPARE(home->state().status(entry), "1:05"); // summaries are read off the window's thread
    QCOMPARE(home->header()->countText(), "4 puzzles · 1 done");
    // Read back from storage, so this proves that the results were saved and not just held in
    // memory.
    const Settings saved = Settings::load();
    QCOMPARE(saved.completed.value(stem), "2024-03-05");
    QCOMPARE(saved.ratings.value(stem), 5);
    QCOMPARE(saved.playerName, "Newcomer");
    // The program goes first, while its folders and clock still exist.
    app.reset();
}

WORDLARK_TEST(TestHomeEndToEnd)
#include "tst_home_end_to_end.moc"
