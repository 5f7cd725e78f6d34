// The library's dialogs: adding puzzles, the puzzles folder, the passphrase,
// the skipped files and the date range.
#include "app/ui/theme.h"
#include "library/ui/add_puzzles_dialog.h"
#include "library/ui/date_range_dialog.h"
#include "library/ui/file_pickers.h"
#include "library/ui/library_dialog.h"
#include "library/ui/password_dialog.h"
#include "library/ui/skipped_dialog.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using namespace wordlark;
using test::TempFolder;

namespace {

// Fake pickers for one test, restored afterwards.
struct FakePickers {
    // This copy is made before the constructor body runs, so it holds the pickers that were in
    // place earlier. If the replacement came first, the destructor would put the fakes back and
    // later tests would call into a dead object.
    FilePickers saved = filePickers();
    // Left empty, this plays a picker closed without choosing anything; the same goes for an empty
    // `folder`.
    QStringList files;
    QString folder;
    QStringList startFolders; // where each folder picker opened
    int filePicks = 0;

    // The fakes read `files` and `folder` at the moment a picker is opened, so a test can change
    // the answer between two presses. They hold a pointer to this object, so it must not be copied
    // or moved and has to outlive the dialog's last press.
    FakePickers() {
        filePickers().openPuzzleFiles = [this](QWidget *) {
            ++filePicks;
            return files;
        };
        filePickers().pickFolder = [this](QWidget *, const QString &start) {
            startFolders.append(start);
            return folder;
        };
    }
    ~FakePickers() { filePickers() = saved; }
};

// A null or disabled button is recorded as a failure before the click. The checks return from this
// helper only, so the calling test goes on to its next line.
void press(QPushButton *button) {
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Key clicks add to what the field already holds, so it is emptied first. Real key events are used
// so that the dialog sees the edit as a user's typing.
void typeInto(QLineEdit *field, const QString &text) {
    field->clear();
    QTest::keyClicks(field, text);
}

} // namespace

// Qt Test runs each private slot as a test, and feeds a slot the rows of the slot with the same
// name plus `_data`. Dialogs built on the stack outlive their closing, which is why results can
// still be read once they are no longer visible.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // ---- Add puzzles ----

    void linkIsCheckedBeforeClosing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("link"); // empty: refused
        QTest::addColumn<bool>("withEnter");
        QTest::newRow("https") << "https://example.com/cw/monday.puz"
                               << "https://example.com/cw/monday.puz" << false;
        QTest::newRow("http, by Enter") << "http://127.0.0.1:8080/a.zip"
                                        << "http://127.0.0.1:8080/a.zip" << true;
        QTest::newRow("spaces around") << "   https://example.com/a.puz \t"
                                       << "https://example.com/a.puz" << true;
        // The scheme is matched without regard to case, yet the link comes back exactly as typed,
        // with HTTPS still in capitals.
        QTest::newRow("capital scheme") << "HTTPS://example.com/a.puz"
                                        << "HTTPS://example.com/a.puz" << false;
        QTest::newRow("no scheme") << "example.com/cw/monday.puz"
                                   << "" << false;
        // By URL grammar the text before the first colon can be a scheme, so this may be read as
        // scheme `example.com` with path `8080/a.puz`. Asking only whether a scheme is present
        // would let it through.
        QTest::newRow("host and port only") << "example.com:8080/a.puz"
                                            << "" << true;
        QTest::newRow("ftp") << "ftp://example.com/a.puz"
                             << "" << false;
        // The scheme is fine here, but the third slash starts the path at once and leaves the host
        // empty, so the host needs a check of its own.
        QTest::newRow("no host") << "https:///a.puz"
                                 << "" << false;
        QTest::newRow("empty") << ""
                               << "" << true;
        // A well-formed address with a full path, refused because its scheme is not one of the
        // web's.
        QTest::newRow("file") << "file:///home/me/a.puz"
                              << "" << false;
    }
    void linkIsCheckedBeforeClosing() {
        QFETCH(QString, typed);
        QFETCH(QString, link);
        QFETCH(bool, withEnter);
        AddPuzzlesDialog dialog(nullptr);
        dialog.show();
        // Keyboard focus is settled only once the window is on screen, so the focus check has to
        // wait for that.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.linkField());
        QCOMPARE(dialog.errorText(), QString());
        QTest::keyClicks(dialog.linkField(), typed);
        if (withEnter)
            QTest::keyClick(dialog.linkField(), Qt::Key_Return);
        else
            press(dialog.addButton());
        // An empty expected link means refusal: the dialog stays open, holds no choice and
        // explains itself. The error text was checked to be empty before the attempt, so this
        // message must come from it.
        if (link.isEmpty()) {
            QVERIFY(dialog.isVisible());
            QVERIFY(!dialog.choice());
            QCOMPARE(dialog.errorText(), "Paste a full web link, starting with https://");
        } else {
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // The optional is tested before it is dereferenced, and the kind of choice before
            // `std::get`, which throws on the wrong alternative.
            QVERIFY(dialog.choice() && std::holds_alternative<AddLink>(*dialog.choice()));
            QCOMPARE(std::get<AddLink>(*dialog.choice()).link, link);
        }
    }

    // The fake first returns no files, as a cancelled picker does, and the dialog must stay open
    // with no choice. With two paths set, the same button closes the dialog by itself, without a
    // press on Add.
    void pickerClosedWithoutFilesKeepsDialogOpen() {
        FakePickers pickers;
        AddPuzzlesDialog dialog(nullptr);
        dialog.show();
        press(dialog.chooseFilesButton());
        QCOMPARE(pickers.filePicks, 1);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.choice());

        pickers.files = {"/home/me/a.puz", "/home/me/b.zip"};
        press(dialog.chooseFilesButton());
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.choice() && std::holds_alternative<AddFiles>(*dialog.choice()));
        QCOMPARE(std::get<AddFiles>(*dialog.choice()).paths, pickers.files);
    }

    // A valid link is typed first, so the missing choice at the end shows that dismissing the
    // dialog discards the input, not that there was nothing to take.
    void cancelOrEscapeGivesNothing() {
        for (const bool escape : {false, true}) {
            AddPuzzlesDialog dialog(nullptr);
            dialog.show();
            QTest::keyClicks(dialog.linkField(), "https://example.com/a.puz");
            if (escape) {
                QTest::keyClick(dialog.linkField(), Qt::Key_Escape);
            } else {
                auto buttons = dialog.findChildren<QPushButton *>();
                auto cancel = std::find_if(buttons.begin(), buttons.end(),
                                           [](QPushButton *b) { return b->text() == "Cancel"; });
                QVERIFY(cancel != buttons.end());
                press(*cancel);
            }
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(!dialog.choice());
        }
    }

    // ---- Puzzles folder ----

    void firstRunCannotBeDismissed() {
        // The last argument marks the first run. Escape and a direct `reject()` must then leave
        // the dialog open, since the program has no folder to work with yet.
        LibraryDialog dialog(nullptr, "/somewhere", true);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), "Welcome to WORDLARK");
        QVERIFY(!dialog.cancelButton());
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            QVERIFY(button->text() != "Cancel");
        QTest::keyClick(dialog.pathField(), Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        dialog.reject();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.pathField()->text(), "/somewhere");
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_COMPARE(QApplication::focusWidget(), dialog.pathField());
        // Only the window's own close button ends it, with no folder, so the program can be quit.
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // QDialog's stock close handling goes through `reject()`, which this dialog ignores on a
        // first run. Closing the window therefore has to be told apart from rejecting, or the user
        // could not get out at all.
        dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.chosenPath());
    }

    void laterRunsCanBeCancelled() {
        // The same dialog with the first-run argument false: both ways out close it, and neither
        // gives a path although the field held one.
        for (const bool escape : {false, true}) {
            LibraryDialog dialog(nullptr, "/somewhere", false);
            dialog.show();
            QCOMPARE(dialog.windowTitle(), "Puzzles folder");
            QVERIFY(dialog.cancelButton());
            if (escape)
                QTest::keyClick(dialog.pathField(), Qt::Key_Escape);
            else
                press(dialog.cancelButton());
            QVERIFY(!dialog.isVisible());
            QVERIFY(!dialog.chosenPath());
        }
    }

    void acceptingCreatesTheFolder_data() {
        QTest::addColumn<QString>("typed"); // relative to the temporary folder; "@" stands for it
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("withEnter");
        QTest::newRow("existing") << "@/there"
                                  << "there" << false;
        QTest::newRow("missing, nested") << "@/a/b/c"
                                         << "a/b/c" << true;
        QTest::newRow("spaces around") << "  @/spaced  "
                                       << "spaced" << true;
        // A relative path is resolved against the current directory, which the test points at the
        // temporary folder; the result is `rel/puzzles` inside it.
        QTest::newRow("relative") << "rel/puzzles"
                                  << "rel/puzzles" << false;
        // Cleaning drops `x/..` and the trailing `./`, which leaves `y` directly in the temporary
        // folder.
        QTest::newRow("dots") << "@/x/../y/./"
                              << "y" << false;
    }
    void acceptingCreatesTheFolder() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(bool, withEnter);
        TempFolder temp;
        QDir().mkpath(temp.filePath("there"));
        // The current directory belongs to the whole process, so the old one is kept for putting
        // back.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(temp.path());
        LibraryDialog dialog(nullptr, QString(), false);
        dialog.show();
        typeInto(dialog.pathField(), typed.replace("@", temp.path()));
        if (withEnter)
            QTest::keyClick(dialog.pathField(), Qt::Key_Return);
        else
            press(dialog.useButton());
        // Restored before the first check, because a failing check leaves the function at once and
        // later tests would run in a folder that has been deleted.
        QDir::setCurrent(previous);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QString wanted = QDir(temp.path()).absoluteFilePath(expected);
        QVERIFY(dialog.chosenPath());
        // The chosen path is expected to be absolute, cleaned and written with the platform's
        // separators, so the wanted path goes through the same steps before they are compared.
        QCOMPARE(*dialog.chosenPath(), QDir::toNativeSeparators(QDir::cleanPath(wanted)));
        QVERIFY(QFileInfo(wanted).isDir());
        QVERIFY(QFileInfo(*dialog.chosenPath()).isAbsolute());
    }

    // A path of spaces counts as empty. The button stays enabled, as `press` insists on, but
    // neither it nor Enter closes the dialog or brings up an error.
    void emptyPathDoesNothing() {
        LibraryDialog dialog(nullptr, "   ", true);
        dialog.show();
        press(dialog.useButton());
        QTest::keyClick(dialog.pathField(), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.errorText(), QString());
    }

    void folderThatCannotBeCreatedShowsError() {
        TempFolder temp;
        const QString file = temp.write("plain.txt", "not a folder");
        // The first path exists but is a plain file; the second cannot be made because its parent
        // is that file. Both end in the same message, with the dialog open for another try.
        for (const QString &path : {file, file + "/inside"}) {
            LibraryDialog dialog(nullptr, path, true);
            dialog.show();
            press(dialog.useButton());
            QVERIFY(dialog.isVisible());
            QVERIFY(!dialog.chosenPath());
            QCOMPARE(dialog.errorText(), "That folder does not exist and could not be created.");
        }
    }

    void browsingStartsInTheWrittenFolder() {
        FakePickers pickers;
        TempFolder temp;
        LibraryDialog dialog(nullptr, temp.path(), false);
        dialog.show();
        // The fake `folder` is still empty, which counts as a cancelled picker, so the written
        // path must survive.
        press(dialog.browseButton()); // cancelled
        QCOMPARE(pickers.startFolders, QStringList{temp.path()});
        QCOMPARE(dialog.pathField()->text(), temp.path());

        typeInto(dialog.pathField(), temp.filePath("not/there"));
        pickers.folder = temp.filePath("picked");
        press(dialog.browseButton());
        // The typed folder does not exist, so the picker is given an empty start instead of a path
        // it could not open.
        QCOMPARE(pickers.startFolders.last(), QString());
        // A picked folder only fills the field. The dialog stays open, and the path is accepted
        // later by the usual button or Enter.
        QCOMPARE(dialog.pathField()->text(), QDir::toNativeSeparators(pickers.folder));
        QVERIFY(dialog.isVisible());
    }

    // ---- Passphrase ----

    void passphraseIsGivenAsTyped() {
        // The second argument is the error to show from the start; an empty one stands for the
        // first time of asking.
        PasswordDialog dialog(nullptr, QString());
        dialog.show();
        QCOMPARE(dialog.windowTitle(), "This archive is protected");
        QCOMPARE(dialog.errorText(), QString());
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_COMPARE(QApplication::focusWidget(), dialog.field());
        QCOMPARE(dialog.field()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.field()->placeholderText(), "Passphrase");

        QTest::keyClick(dialog.field(), Qt::Key_Return); // empty: stays
        QVERIFY(dialog.isVisible());
        // Spaces at both ends are kept, unlike in the link and folder fields, since they can be
        // part of a passphrase and trimming would change it.
        QTest::keyClicks(dialog.field(), " pass word ");
        QTest::keyClick(dialog.field(), Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.passphrase(), std::optional<QString>(" pass word "));
    }

    void unlockButtonNeedsText() {
        PasswordDialog dialog(nullptr, "That passphrase didn't open it. Check it and try again.");
        dialog.show();
        QCOMPARE(dialog.errorText(), "That passphrase didn't open it. Check it and try again.");
        // If no button has this text the pointer stays null, and `press` reports that.
        QPushButton *unlock = nullptr;
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            if (button->text() == "Unlock")
                unlock = button;
        // `press` demands an enabled button, so Unlock can be pressed with an empty field; the
        // press is simply without effect.
        press(unlock);
        QVERIFY(dialog.isVisible());
        dialog.field()->setText("Kreuzworträtsel-密码");
        press(unlock);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.passphrase(), std::optional<QString>("Kreuzworträtsel-密码"));
    }

    void revealTogglesTheCharacters() {
        PasswordDialog dialog(nullptr, QString());
        QAction *reveal = dialog.revealAction();
        QCOMPARE(reveal->toolTip(), "Show");
        // The action switches the echo mode, its own tooltip and the input method hints together.
        // A keyboard told that the text is hidden while it is shown, or the reverse, would treat
        // it wrongly, so the hints are checked in both states.
        reveal->trigger();
        QCOMPARE(dialog.field()->echoMode(), QLineEdit::Normal);
        QCOMPARE(reveal->toolTip(), "Hide");
        QVERIFY(!(dialog.field()->inputMethodHints() & Qt::ImhHiddenText));
        reveal->trigger();
        QCOMPARE(dialog.field()->echoMode(), QLineEdit::Password);
        QCOMPARE(reveal->toolTip(), "Show");
        QVERIFY(dialog.field()->inputMethodHints() & Qt::ImhNoPredictiveText);
    }

    // Escape gives an empty optional even with text in the field, so the caller can tell a
    // cancelled request from an entered passphrase.
    void cancelledPassphraseGivesNothing() {
        PasswordDialog dialog(nullptr, QString());
        dialog.show();
        QTest::keyClicks(dialog.field(), "secret");
        QTest::keyClick(dialog.field(), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.passphrase());
    }

    // ---- Skipped files ----

    void skippedListIsCappedAt200_data() {
        QTest::addColumn<int>("count");
        // Counts lines, not files: past 200 files, one closing line tells how many were left out.
        // For 450 files that is 200 + 1 = 201 lines, ending in 450 - 200 = 250 more, while exactly
        // 200 files need no such line.
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("last");
        QTest::newRow("2") << 2 << 2 << "file 1.txt: not a .puz, .ipuz, .pdf or .zip file";
        QTest::newRow("200") << 200 << 200 << "file 199.txt: not a .puz, .ipuz, .pdf or .zip file";
        QTest::newRow("201") << 201 << 201 << "…and 1 more";
        QTest::newRow("450") << 450 << 201 << "…and 250 more";
    }
    void skippedListIsCappedAt200() {
        QFETCH(int, count);
        QFETCH(int, shown);
        QFETCH(QString, last);
        ImportResult result;
        for (int i = 0; i < count; ++i)
            result.skip(QString("file %1.txt").arg(i), "not a .puz, .ipuz, .pdf or .zip file");
        QWidget window;
        window.resize(900, 700);
        window.show();
        showSkipped(&window, result);
        auto *dialog = window.findChild<SkippedDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), "Skipped files");
        const QStringList lines = dialog->lines();
        QCOMPARE(lines.size(), shown);
        QCOMPARE(lines.first(), "file 0.txt: not a .puz, .ipuz, .pdf or .zip file");
        QCOMPARE(lines.last(), last);
        auto *list = dialog->findChild<QTextEdit *>("skippedList");
        QVERIFY(list);
        QCOMPARE(list->toPlainText(), lines.join('\n'));
        // Even with 201 lines the dialog has to stay lower than the 700 pixels of the window it
        // belongs to.
        QVERIFY(dialog->height() < window.height());
        QPushButton *close = dialog->findChild<QPushButton *>();
        QCOMPARE(close->text(), "Close");
        // The guarded pointer turns null when the dialog is destroyed, so the test can wait for
        // that without touching freed memory. `dialog`, `list` and `close` must not be used after
        // the press.
        const QPointer<SkippedDialog> guard(dialog);
        press(close);
        QTRY_VERIFY(!guard); // deletes itself
    }

    void skippedLinesAreCleaned() {
        ImportResult result;
        // The line break becomes a space and the U+202E character, which would reverse the order
        // of the text after it, is dropped, so one file gives exactly one readable line.
        result.skip("bad\nname\u202e.puz", "not a readable crossword");
        // Uncut, this line would have 300 + 4 characters of name, 2 of separator and 27 of reason,
        // 333 in all; it is shortened to 240.
        result.skip(QString(300, 'x') + ".puz", "too large to be a crossword");
        const QStringList lines = skippedLines(result);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], "bad name.puz: not a readable crossword");
        QCOMPARE(lines[1].size(), 240);
        QVERIFY(!lines[1].contains('\n'));
    }

    // ---- Date range ----

    void dateRangeStartsFromTheSpanOrTheCurrentRange() {
        const QDate earliest(2024, 1, 3), latest(2024, 3, 20);
        // With no range given, the dialog starts from the whole span, which also limits the days
        // the calendar offers.
        DateRangeDialog whole(nullptr, std::nullopt, earliest, latest);
        QCOMPARE(whole.range(), DateRange(earliest, latest));
        QCOMPARE(whole.calendar()->minimumDate(), earliest);
        QCOMPARE(whole.calendar()->maximumDate(), latest);

        // A given range wins over the span, and the calendar opens on its month, February, not on
        // the first month of the span.
        DateRangeDialog current(nullptr, DateRange({2024, 2, 1}, {2024, 2, 9}), earliest, latest);
        QCOMPARE(current.range(), DateRange(QDate(2024, 2, 1), QDate(2024, 2, 9)));
        QCOMPARE(current.calendar()->monthShown(), 2);
    }

    void pickingDaysMakesARange() {
        DateRangeDialog dialog(nullptr, std::nullopt, {2024, 1, 1}, {2024, 12, 31});
        // The first pick sets both ends to the same day, so `range()` is valid at every step, and
        // `isPickingLast()` tells that the next pick sets the end.
        dialog.pickDay({2024, 5, 10});
        QVERIFY(dialog.isPickingLast());
        QCOMPARE(dialog.range(), DateRange(QDate(2024, 5, 10), QDate(2024, 5, 10)));
        dialog.pickDay({2024, 5, 2}); // before the start: starts again there
        QCOMPARE(dialog.range(), DateRange(QDate(2024, 5, 2), QDate(2024, 5, 2)));
        QVERIFY(dialog.isPickingLast());
        // June 1 is not before May 2, so this pick completes the range and the next one will be a
        // first day again.
        dialog.pickDay({2024, 6, 1});
        QVERIFY(!dialog.isPickingLast());
        QCOMPARE(dialog.range(), DateRange(QDate(2024, 5, 2), QDate(2024, 6, 1)));
        dialog.pickDay({2024, 7, 4}); // a third pick starts a new range
        QCOMPARE(dialog.range(), DateRange(QDate(2024, 7, 4), QDate(2024, 7, 4)));
    }

    void dateFieldsKeepTheOrderAndBounds() {
        DateRangeDialog dialog(nullptr, DateRange({2024, 2, 1}, {2024, 2, 9}), {2024, 1, 1}, {2024, 3, 31});
        dialog.lastField()->setDate({2024, 1, 20}); // before the first day: both move
        QCOMPARE(dialog.range(), DateRange(QDate(2024, 1, 20), QDate(2024, 1, 20)));
        // The mirrored case: March 5 lies after the last day, January 20, so the last day is
        // pulled along and the range never runs backwards.
        dialog.firstField()->setDate({2024, 3, 5});
        QCOMPARE(dialog.range(), DateRange(QDate(2024, 3, 5), QDate(2024, 3, 5)));
        dialog.firstField()->setDate({2023, 6, 1}); // outside the span
        QCOMPARE(dialog.firstField()->date(), QDate(2024, 1, 1));
    }

    void dateRangeByKeyboard() {
        DateRangeDialog dialog(nullptr, DateRange({2024, 2, 10}, {2024, 2, 10}), {2024, 1, 1}, {2024, 3, 31});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The calendar hands the focus to a widget inside it, so the keys are sent to that one and
        // not to the calendar itself.
        QWidget *grid = QApplication::focusWidget();
        QVERIFY(grid && dialog.calendar()->isAncestorOf(grid));
        QTest::keyClick(grid, Qt::Key_Left);
        QTest::keyClick(grid, Qt::Key_Return); // first day: Feb 9
        // Down moves by one row, a week: February 9 + 7 is the 16th. Return picks a day without
        // closing the dialog, which is why it can serve for both ends.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return); // last day: Feb 16
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.range(), DateRange(QDate(2024, 2, 9), QDate(2024, 2, 16)));
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }
};

// The generated .moc file is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
WORDLARK_TEST(TestDialogs)
#include "tst_dialogs.moc"
