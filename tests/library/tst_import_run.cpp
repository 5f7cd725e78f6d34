// Import runs on screen: progress, passphrase retries, failures and the summary notice.
#include "app/ui/notice_overlay.h"
#include "archive/aes_zip.h"
#include "base/errors.h"
#include "dialog_driver.h"
#include "library/ui/add_puzzles_dialog.h"
#include "library/ui/file_pickers.h"
#include "library/ui/import_run.h"
#include "library/ui/password_dialog.h"
#include "library/ui/skipped_dialog.h"
#include "library_fixtures.h"
#include "testsupport/fixture_file.h"
#include "testsupport/loopback_http_server.h"
#include "testsupport/puz_builder.h"
#include "testsupport/run_task.h"
#include "testsupport/sample_crossword.h"
#include "testsupport/stall_probe.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"
#include "testsupport/zip_builder.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <memory>

using namespace wordlark;
using test::HttpResponse;
using test::onDialog;
using test::TempFolder;

namespace {

// A window with its notices, standing in for the home screen.
struct Screen {
    // Must stay declared before notices: members are initialised in order, and the overlay is
    // created as a child of this window.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window, so the pointer dangles once a test resets the window.
    NoticeOverlay *notices = new NoticeOverlay(window.get());
    int rescans = 0;

    Screen() {
        window->resize(900, 700);
        window->show();
    }
    // The returned function holds a pointer to this Screen, so the Screen has to outlive the run
    // it is handed to.
    std::function<void()> rescan() {
        return [this] { ++rescans; };
    }
    QString notice() const { return notices->currentText(); }
};

// An action that gives `result` after a short wait, counting its runs.
ImportAction fixedResult(ImportResult result, int *runs = nullptr) {
    // The captures live in the lambda object and not in the coroutine, so the ImportAction must
    // stay alive until its task has finished; `result` is read only after the wait.
    return [result, runs](QString, std::optional<QString>) -> QCoro::Task<ImportResult> {
        // Counted before the first suspension, so a run that is started but never finished would
        // show up too.
        if (runs)
            ++*runs;
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await pause;
        co_return result;
    };
}

// Skipped files go in through skip(), which takes a name and a reason. With skipped = 2 the names
// are "notes 1.txt" and "notes 2.txt"; the detail tests rely on this numbering.
ImportResult resultOf(int added, int duplicates, int skipped) {
    ImportResult result;
    result.added = added;
    result.duplicates = duplicates;
    for (int i = 0; i < skipped; ++i)
        result.skip(QString("notes %1.txt").arg(i + 1), "not a .puz, .ipuz, .pdf or .zip file");
    return result;
}

// Searches all descendants for an exact, case-sensitive match of the label and gives null when
// there is none. summaryNotice() uses the null to tell that no button is offered; the tests that
// click rely on the button being there.
QPushButton *button(QWidget *dialog, const QString &text) {
    for (QPushButton *candidate : dialog->findChildren<QPushButton *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

} // namespace

// Each test builds its own Screen, starts a run through test::runTask() and checks the notice, the
// rescan count and the library folder afterwards. Handlers for dialogs are registered with
// onDialog() before the run starts, because the test function itself is held up in runTask() while
// the dialogs are open.
class TestImportRun : public QObject {
    Q_OBJECT

private slots:
    // The expected rescan count is 1 exactly in the rows where something was added: duplicates and
    // skipped files leave the library as it was, so there is nothing new to scan.
    void summaryNotice_data() {
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("duplicates");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rescans");
        // Counts 3, 1 and 2 give three parts joined by a middle dot, with one full stop at the
        // end. Parts whose count is zero are left out, as the rows below show.
        QTest::newRow("all three") << 3 << 1 << 2
                                   << "Added 3 puzzles · 1 already in your library · 2 skipped." << 1;
        // A count of one takes the singular "puzzle".
        QTest::newRow("one") << 1 << 0 << 0 << "Added 1 puzzle." << 1;
        QTest::newRow("nothing") << 0 << 0 << 0 << "Nothing was added." << 0;
        QTest::newRow("only duplicates") << 0 << 2 << 0 << "2 already in your library." << 0;
        QTest::newRow("only skipped") << 0 << 0 << 2 << "2 skipped." << 0;
    }
    void summaryNotice() {
        QFETCH(int, added);
        QFETCH(int, duplicates);
        QFETCH(int, skipped);
        QFETCH(QString, text);
        QFETCH(int, rescans);
        Screen screen;
        test::runTask(runImport(screen.window.get(), "/library", "Adding puzzles…",
                                fixedResult(resultOf(added, duplicates, skipped)), screen.rescan()));
        QCOMPARE(screen.notice(), text);
        QCOMPARE(screen.rescans, rescans);
        // Looks for the dialog object itself, so a progress dialog that was merely hidden and left
        // under the window would fail here.
        QVERIFY(!screen.window->findChild<ImportProgressDialog *>());
        auto *details = button(screen.notices, "Details");
        // Details has to be offered exactly when something was skipped; a missing button counts as
        // not offered. isVisibleTo() asks about the button relative to the overlay, so the result
        // doesn't depend on whether the overlay itself is on screen.
        QCOMPARE(details && details->isVisibleTo(screen.notices), skipped > 0);
    }

    void detailsListTheSkippedFilesAndStay() {
        Screen screen;
        // Shortens the life of a passing notice to 20 ms, so that the 60 ms wait below is three
        // times as long and a notice that did pass would be gone by then.
        screen.notices->setPassingMs(20);
        test::runTask(runImport(screen.window.get(), "/library", "Adding puzzles…",
                                fixedResult(resultOf(0, 0, 250)), screen.rescan()));
        QCOMPARE(screen.notice(), "250 skipped.");
        QTest::qWait(60); // longer than a passing notice
        QCOMPARE(screen.notice(), "250 skipped.");
        QTest::mouseClick(button(screen.notices, "Details"), Qt::LeftButton);
        // The click returns while the dialog is open, which lets the test look for it straight
        // away instead of registering a handler first.
        auto *dialog = screen.window->findChild<SkippedDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The list stops after 200 files and sums up the rest in one more line: 250 skipped gives
        // 200 names plus "…and 50 more", 201 lines in all.
        QCOMPARE(dialog->lines().size(), 201);
        QCOMPARE(dialog->lines().first(), "notes 1.txt: not a .puz, .ipuz, .pdf or .zip file");
        QCOMPARE(dialog->lines().last(), "…and 50 more");
    }

    void progressShowsTheLabelWhileRunning() {
        Screen screen;
        QString seen;
        // Capturing by reference is fine here because runTask() finishes the run before `screen`
        // and `seen` go out of scope.
        ImportAction action = [&](QString, std::optional<QString>) -> QCoro::Task<ImportResult> {
            QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(1));
            co_await pause;
            auto *progress = screen.window->findChild<ImportProgressDialog *>();
            // "none" stands for a dialog that is missing or hidden, which keeps that case apart
            // from a dialog with a wrong label.
            seen = progress && progress->isVisible() ? progress->label() : QString("none");
            co_return ImportResult{};
        };
        test::runTask(runImport(screen.window.get(), "/library", "Downloading…", action, screen.rescan()));
        QCOMPARE(seen, "Downloading…");
        QVERIFY(!screen.window->findChild<ImportProgressDialog *>());
    }

    // The handler, the action and runImport() share one ImportProgress. The handler sets the
    // counters and clicks Cancel, the action sees `cancelled` and returns, and only then does the
    // run close its dialog. The two puzzles added before the stop are still reported and not
    // thrown away.
    void progressCountsAndCancels() {
        Screen screen;
        const auto progress = std::make_shared<ImportProgress>();
        QString counted;
        bool cancelOffered = false;
        onDialog<ImportProgressDialog>(this, [&](ImportProgressDialog *dialog) {
            progress->total = 5;
            progress->done = 2;
            // The dialog picks up the new counters in its own time, hence the retry. On failure
            // the macro leaves only this handler: Cancel is never clicked, `counted` stays empty,
            // and the checks after the run fail.
            QTRY_COMPARE(dialog->label(), "Adding puzzles… 2 of 5");
            counted = dialog->label();
            // Kept in a variable and checked after the run, when a failure can end the test
            // function itself.
            cancelOffered = dialog->cancelButton() && dialog->cancelButton()->isEnabled();
            if (cancelOffered)
                dialog->cancelButton()->click();
            QVERIFY(dialog->isVisible()); // the run closes it once it has stopped
        });
        // Stands in for an importer that looks at `cancelled` between two steps. The short sleeps
        // hand control back to the event loop, without which the dialog could neither update nor
        // take the click.
        ImportAction action = [&](QString, std::optional<QString>) -> QCoro::Task<ImportResult> {
            // Ten seconds at most, should the button never come.
            for (int wait = 0; wait < 2000 && !progress->cancelled; ++wait) {
                QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(5));
                co_await pause;
            }
            co_return resultOf(2, 0, 0);
        };
        test::runTask(
            runImport(screen.window.get(), "/library", "Adding puzzles…", action, screen.rescan(), progress));
        QCOMPARE(counted, "Adding puzzles… 2 of 5");
        QVERIFY(cancelOffered);
        QCOMPARE(screen.notice(), "Added 2 puzzles.");
        QVERIFY(!screen.window->findChild<ImportProgressDialog *>());
    }

    // Escape and close() are the two usual ways to get rid of a dialog, and both must be refused:
    // the import would go on with nothing on screen to show or cancel it.
    void progressCannotBeDismissed() {
        ImportProgressDialog dialog(nullptr, "Adding puzzles…");
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        QVERIFY(dialog.isVisible());
    }

    // A UserError carries text meant for the reader and is shown word for word. Other exceptions
    // get the general sentence, so the "damaged archive" of a FormatError must not reach the
    // screen.
    void failuresBecomeNotices_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("message") << 0 << "That doesn't look like a web link. It should start with https://";
        QTest::newRow("format error") << 1 << "Something went wrong while adding puzzles.";
        QTest::newRow("other") << 2 << "Something went wrong while adding puzzles.";
    }
    void failuresBecomeNotices() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        Screen screen;
        ImportAction action = [kind](QString, std::optional<QString>) -> QCoro::Task<ImportResult> {
            QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(1));
            co_await pause;
            // Thrown after the wait, so the exception reaches runImport() through the awaited task
            // and not from the call that starts the action.
            if (kind == 0)
                throw UserError("That doesn't look like a web link. It should start with https://");
            if (kind == 1)
                throw FormatError("damaged archive");
            // An exception from the standard library, outside the program's own error types, must
            // end in a notice as well.
            throw std::bad_alloc();
        };
        test::runTask(runImport(screen.window.get(), "/library", "Adding puzzles…", action, screen.rescan()));
        QCOMPARE(screen.notice(), text);
        // A failed run must clean up like a finished one: the progress dialog goes, and there is
        // no rescan.
        QCOMPARE(screen.rescans, 0);
        QVERIFY(!screen.window->findChild<ImportProgressDialog *>());
    }

    // With no library path the action must not even start. It would have added one puzzle, so a
    // run that went ahead would show in the counter and in the notice.
    void nothingWithoutALibraryFolder() {
        Screen screen;
        int runs = 0;
        test::runTask(runImport(screen.window.get(), QString(), "Adding puzzles…",
                                fixedResult(resultOf(1, 0, 0), &runs), screen.rescan()));
        QCOMPARE(runs, 0);
        QCOMPARE(screen.notice(), QString());
    }

    void screenGoneMeanwhileShowsNothing() {
        Screen screen;
        // Only this child page goes away; the window and its overlay live on, so the test can
        // still read the notice afterwards. The QPointer turns null when the page is deleted.
        QPointer<QWidget> page = new QWidget(screen.window.get());
        ImportAction action = [&](QString, std::optional<QString>) -> QCoro::Task<ImportResult> {
            QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(1));
            co_await pause;
            // Deleted while runImport() is waiting for this action, so the run comes back to a
            // page that no longer exists. The result below would normally bring both a notice and
            // a rescan.
            delete page.data();
            co_return resultOf(2, 0, 1);
        };
        test::runTask(runImport(page, "/library", "Adding puzzles…", action, screen.rescan()));
        QCOMPARE(screen.rescans, 0);
        QCOMPARE(screen.notice(), QString());
        QVERIFY(!screen.window->findChild<ImportProgressDialog *>());
    }

    // A real AES-256 archive: asked without an error, a wrong passphrase asks
    // again with one, the right one imports; known keys are asked afresh each time.
    void passphraseRetries() {
        Screen screen;
        TempFolder files, library;
        const QString archive = files.write("locked.zip", test::libraryFixture("aes256.zip"));
        int keyQueries = 0;
        QStringList errors;
        onDialog<PasswordDialog>(this, [&](PasswordDialog *dialog) {
            errors.append(dialog->errorText());
            dialog->field()->setText("not it");
            QTest::keyClick(dialog->field(), Qt::Key_Return);
            // Registered after the first dialog has been answered, so that it waits for the
            // follow-up one. The first answer is sent with Return and the second by clicking
            // Unlock, which covers both ways to submit.
            onDialog<PasswordDialog>(this, [&](PasswordDialog *again) {
                errors.append(again->errorText());
                again->field()->setText("crossword");
                QTest::mouseClick(button(again, "Unlock"), Qt::LeftButton);
            });
        });
        test::runTask(addFiles(
            screen.window.get(), library.path(), {archive},
            [&] {
                ++keyQueries;
                return QSet<QString>();
            },
            screen.rescan()));
        QCOMPARE(errors, QStringList({"", "That passphrase didn't open it. Check it and try again."}));
        // Three attempts, each with a fresh query: one without a passphrase, one with "not it" and
        // one with "crossword".
        QCOMPARE(keyQueries, 3);
        QCOMPARE(screen.notice(), "Added 1 puzzle.");
        // However many attempts it takes, the whole run ends in a single rescan.
        QCOMPARE(screen.rescans, 1);
        // The full listing also shows that the failed attempts left no partial files behind.
        QCOMPARE(library.files(), QStringList{"Added/secret.puz"});
        QCOMPARE(library.read("Added/secret.puz"), test::libraryFixture("secret.puz"));
    }

    // Retrying after a missing and a wrong passphrase carries on with the
    // archive: the file picked before it is not written again.
    void passphraseRetryImportsNothingTwice() {
        Screen screen;
        TempFolder files, library;
        // The order matters: first.puz has to be written before the archive brings up the
        // passphrase dialog, or there would be nothing to import twice.
        const QStringList paths{files.write("first.puz", test::tinyPuz(3, "First")),
                                files.write("locked.zip", test::libraryFixture("aes256.zip"))};
        int asked = 0;
        onDialog<PasswordDialog>(this, [&](PasswordDialog *dialog) {
            ++asked;
            dialog->field()->setText("not it");
            QTest::keyClick(dialog->field(), Qt::Key_Return);
            onDialog<PasswordDialog>(this, [&](PasswordDialog *again) {
                ++asked;
                again->field()->setText("crossword");
                QTest::keyClick(again->field(), Qt::Key_Return);
            });
        });
        test::runTask(addFiles(screen.window.get(), library.path(), paths, {}, screen.rescan()));
        QCOMPARE(asked, 2);
        QCOMPARE(library.files(), (QStringList{"Added/first.puz", "Added/secret.puz"}));
        // Puzzles added before the prompts count together with those from the archive. Had the
        // retry gone through first.puz again, it would show here as a duplicate or a third puzzle.
        QCOMPARE(screen.notice(), "Added 2 puzzles.");
        QCOMPARE(screen.rescans, 1);
    }

    // Cancelling is the user's own choice, so it brings no notice, not even for first.puz, which
    // was already written.
    void cancelledPassphraseEndsTheRun() {
        Screen screen;
        TempFolder files, library;
        const QStringList paths{files.write("first.puz", test::tinyPuz(3, "First")),
                                files.write("locked.zip", test::libraryFixture("aes256.zip"))};
        onDialog<PasswordDialog>(this, [](PasswordDialog *dialog) {
            QTest::mouseClick(button(dialog, "Cancel"), Qt::LeftButton);
        });
        test::runTask(addFiles(screen.window.get(), library.path(), paths, {}, screen.rescan()));
        QCOMPARE(screen.notice(), QString());
        QCOMPARE(screen.rescans, 0);
        // What was written before the archive stays.
        QCOMPARE(library.files(), QStringList{"Added/first.puz"});
    }

    void windowGoneWhileAskingEndsQuietly() {
        Screen screen;
        TempFolder files, library;
        const QString archive = files.write("locked.zip", test::libraryFixture("aes256.zip"));
        int rescans = 0;
        // The window is destroyed from inside the event loop while the run waits for an answer.
        // From here on screen.notice() must not be called, since the overlay went with the window.
        onDialog<PasswordDialog>(this, [&](PasswordDialog *) { screen.window.reset(); });
        test::runTask(addFiles(screen.window.get(), library.path(), {archive}, {}, [&] { ++rescans; }));
        // Shows that the handler really ran; had no dialog come up, the window would still be
        // there.
        QVERIFY(!screen.window);
        QCOMPARE(rescans, 0);
        QCOMPARE(library.files(), QStringList());
    }

    void importingLeavesTheWindowResponsive() {
        Screen screen;
        TempFolder files, library;
        test::ZipBuilder archive;
        for (int i = 0; i < 2000; ++i) {
            // Every puzzle gets its own number here and in its title, because equal puzzles would
            // be counted as duplicates and the total would fall short of 2,000.
            test::PuzBuilder builder = test::sampleCrossword(15, 15, unsigned(i + 1));
            builder.title = "Daily " + QByteArray::number(i + 1);
            archive.add("daily/" + QByteArray::number(i + 1) + ".puz", builder.build());
        }
        const QString path = files.write("year.zip", archive.build());
        // Created after the archive has been built and written, so that this slow preparation on
        // the same thread isn't measured.
        const test::StallProbe probe;
        // Writing 2,000 files takes seconds; a loaded machine may take many.
        test::runTask(addFiles(screen.window.get(), library.path(), {path}, {}, screen.rescan()), 120000);
        // Read right after the run, before the checks below, so that listing 2,000 files doesn't
        // count as a stall.
        const qint64 longest = probe.longestMs();
        qInfo("longest event-loop stall while importing 2,000 entries: %lld ms", longest);
        QCOMPARE(screen.notice(), "Added 2000 puzzles.");
        QCOMPARE(library.files().size(), 2000);
        // 50 ms on an idle machine; the limit allows for a loaded one.
        QVERIFY2(longest < test::kStallLimitMs, qPrintable(QString::number(longest)));
    }

    void knownPuzzlesCountAsDuplicates() {
        Screen screen;
        TempFolder files, library;
        // again.puz has the same content as a.puz under another name, and counts as a duplicate
        // although no known keys are passed in. notes.txt is of the wrong type and broken.puz
        // can't be read, so six files give 3 added, 1 duplicate and 2 skipped.
        const QStringList paths{
            files.write("a.puz", test::tinyPuz(3)), files.write("b.puz", test::tinyPuz(4)),
            files.write("c.puz", test::tinyPuz(5)), files.write("again.puz", test::tinyPuz(3)),
            files.write("notes.txt", "hello"),      files.write("broken.puz", "ACROSS&DOWN? no")};
        test::runTask(addFiles(screen.window.get(), library.path(), paths, {}, screen.rescan()));
        QCOMPARE(screen.notice(), "Added 3 puzzles · 1 already in your library · 2 skipped.");
        QCOMPARE(screen.rescans, 1);
    }

    void pickedFilesAreImported() {
        Screen screen;
        TempFolder files, library;
        // The pickers are shared by the whole program. They are put back after the run, since the
        // replacement refers to local variables of this test.
        const FilePickers saved = filePickers();
        QStringList picked;
        // Returns whatever `picked` holds at the time of the click: first an empty list, which is
        // how a cancelled picker looks, then the two paths.
        filePickers().openPuzzleFiles = [&](QWidget *) { return picked; };
        const QStringList paths{files.write("Monday.puz", test::tinyPuz(3)),
                                files.write("Monday.pdf", "%PDF-1.4")};
        onDialog<AddPuzzlesDialog>(this, [&](AddPuzzlesDialog *dialog) {
            // An empty choice must leave the dialog open, or the second click would have nothing
            // to act on.
            QTest::mouseClick(dialog->chooseFilesButton(), Qt::LeftButton); // picker cancelled
            picked = paths;
            QTest::mouseClick(dialog->chooseFilesButton(), Qt::LeftButton);
        });
        test::runTask(pickFiles(screen.window.get(), library.path(), {}, screen.rescan()));
        filePickers() = saved;
        // A PDF is imported as well as a puzzle file, and two files with the same stem don't push
        // each other out.
        QCOMPARE(library.files(), QStringList({"Added/Monday.pdf", "Added/Monday.puz"}));
        QCOMPARE(screen.notice(), "Added 2 puzzles.");

        // Cancelling the dialog imports nothing.
        onDialog<AddPuzzlesDialog>(this, [](AddPuzzlesDialog *dialog) { dialog->reject(); });
        test::runTask(pickFiles(screen.window.get(), library.path(), {}, screen.rescan()));
        // Still 1 from the first run; the cancelled dialog added none.
        QCOMPARE(screen.rescans, 1);
    }

    void linkImport_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("puzzle") << QByteArray("/cw/monday.puz") << "Added 1 puzzle."
                                << QStringList{"Added/monday.puz"};
        // The saved file takes its name from the address the redirect leads to, tuesday.puz, and
        // not from the link that was typed.
        QTest::newRow("redirected archive")
            << QByteArray("/latest") << "Added 1 puzzle." << QStringList{"Added/tuesday.puz"};
        QTest::newRow("web page")
            << QByteArray("/page.html")
            << "That link didn't lead to a .puz, .ipuz or .zip file. Some sites show a download "
               "page first; download the file and add it from your computer instead."
            << QStringList();
    }
    void linkImport() {
        QFETCH(QByteArray, path);
        QFETCH(QString, notice);
        QFETCH(QStringList, files);
        test::LoopbackHttpServer server;
        QVERIFY(server.listen());
        // A little delay keeps the progress on screen long enough to be seen.
        HttpResponse monday = HttpResponse::text(test::tinyPuz(3), "application/octet-stream");
        monday.delayMs = 40;
        server.serve("/cw/monday.puz", monday);
        HttpResponse latest = HttpResponse::redirect("/files/tuesday.puz");
        latest.delayMs = 40;
        server.serve("/latest", latest);
        server.serve("/files/tuesday.puz", HttpResponse::text(test::tinyPuz(4), "application/octet-stream"));
        HttpResponse page = HttpResponse::text("<html>Download</html>", "text/html");
        page.delayMs = 40;
        server.serve("/page.html", page);

        Screen screen;
        TempFolder library;
        QString label;
        // The blanks around the link imitate careless pasting; they must be dropped before the
        // download.
        const QString link = "  " + server.url(QString::fromLatin1(path)) + " ";
        onDialog<AddPuzzlesDialog>(this, [&](AddPuzzlesDialog *dialog) {
            QTest::keyClicks(dialog->linkField(), link);
            // Registered before Return is pressed, because that key closes the choice and starts
            // the download whose progress this handler reads.
            onDialog<ImportProgressDialog>(
                this, [&](ImportProgressDialog *progress) { label = progress->label(); });
            QTest::keyClick(dialog->linkField(), Qt::Key_Return);
        });
        test::runTask(pickFiles(screen.window.get(), library.path(), {}, screen.rescan()));
        QCOMPARE(screen.notice(), notice);
        QCOMPARE(library.files(), files);
        QCOMPARE(screen.rescans, files.isEmpty() ? 0 : 1);
        // The first request is the typed link itself, also in the redirect row, where a second
        // request follows.
        QCOMPARE(server.requests().first().path, path);
        QCOMPARE(label, "Downloading…");
    }
};

WORDLARK_TEST(TestImportRun)
#include "tst_import_run.moc"
