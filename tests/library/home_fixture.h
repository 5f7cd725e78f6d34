/*
 * Runs the real home page in a real window for tests, with its folders, clock, printer choice and
 * catalog address replaced. HomeFolders points the process at a temporary folder through
 * environment variables and can fill it with puzzles and progress files. HomeFixture then creates
 * the window, lets the caller prepare the settings, and only after that creates the page. The
 * page's first scan may still be running when the constructor returns, so a test calls scanned()
 * before it looks at entries.
 */
#pragma once

#include "app/ui/navigator.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/wordlark_app.h"
#include "game/progress.h"
#include "library/ui/home_page.h"
#include "sources/source_checks.h"
#include "testsupport/fake_clock.h"
#include "testsupport/offline_sources.h"
#include "testsupport/puz_builder.h"
#include "testsupport/sample_crossword.h"
#include "testsupport/temp_folder.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace wordlark::test {

// A home of its own: the settings, progress and install folders and a
// library folder inside one temporary folder.
struct HomeFolders {
    TempFolder folder;

    // The variables must be set before a window reads its settings, so this object has to exist
    // first. They belong to the process: a second HomeFolders takes them over, and destroying
    // either one clears them for both.
    HomeFolders() {
        qputenv("WORDLARK_SETTINGS", folder.filePath("app/settings.json").toUtf8());
        qputenv("WORDLARK_HOME", folder.filePath("install").toUtf8());
        switchOffBuiltInSources();
    }
    ~HomeFolders() {
        qunsetenv("WORDLARK_SETTINGS");
        qunsetenv("WORDLARK_HOME");
    }

    QString library() const { return folder.filePath("library"); }
    // Worked out from WORDLARK_SETTINGS, so it is the "progress" folder beside app/settings.json.
    // writeProgress() spells the same place as "app/progress/", and the two must agree.
    QString progress() const { return Settings::progressFolder(); }

    // Writes a playable puzzle into the library; gives its key.
    QString addPuzzle(const QString &relative, const QByteArray &title, const QByteArray &author = "Ann Lee",
                      const QByteArray &notes = {}, unsigned seed = 1, int size = 5) const {
        PuzBuilder builder = sampleCrossword(size, size, seed);
        builder.title = title;
        builder.author = author;
        builder.notes = notes;
        const QByteArray bytes = builder.build();
        folder.write("library/" + relative, bytes);
        // Parses the very bytes that were written, so the key is the one the page will work out
        // for this file.
        return PuzFile::parse(bytes).key();
    }
    // The default bytes carry a PDF signature and nothing more: enough for a file to be listed,
    // not for one to be drawn.
    void addPdf(const QString &relative, const QByteArray &bytes = "%PDF-1.4 not really") const {
        folder.write("library/" + relative, bytes);
    }
    // Writes just the four values that a summary reads. Such a file shows up in the list, but
    // loading it into a game would fail, as it has no marks. The number is written with a decimal
    // point in every locale, which JSON needs.
    void writeProgress(const QString &key, double progress, int elapsed, bool solved = false) const {
        folder.write("app/progress/" + key + ".json",
                     QStringLiteral("{\"key\":\"%1\",\"elapsed\":%2,\"solved\":%3,\"progress\":%4}")
                         .arg(key)
                         .arg(elapsed)
                         .arg(solved ? QStringLiteral("true") : QStringLiteral("false"))
                         .arg(progress)
                         .toUtf8());
    }

    // Forty puzzles in every state: dated and undated, rated, done, in
    // progress, with notes, PDF-only and print editions. Marks and ratings go
    // into `settings`.
    void fillMixed(Settings &settings) const {
        // The loop below runs to 40 and indexes this table directly, so the number of titles and
        // the limit have to change together.
        static const char *const kTitles[] = {
            "Morning Commute", "Garden Party", "Winter Words",  "Night Owls",     "Kitchen Table",
            "Sea Shanty",      "Puzzle Hunt",  "Market Day",    "Quiet Library",  "Festival Lights",
            "Snow Day",        "Harbour View", "Mountain Pass", "Jazz Standards", "City Lights",
            "Summer Camp",     "Old Maps",     "Board Games",   "Movie Night",    "Bird Watching",
            "Coffee Break",    "River Bend",   "Small Talk",    "Open Road",      "Paper Trail",
            "Rainy Sunday",    "Late Show",    "Lucky Numbers", "Picnic Basket",  "Word Play",
            "Star Gazing",     "Tea Time",     "Long Weekend",  "Science Fair",   "Second Helping",
            "Hidden Gems",     "Fresh Start",  "Marathon",      "Crossroads",     "Grand Finale"};
        static const char *const kAuthors[] = {"Ann Lee", "Bob Stone", "Carla Mendes", "Dev Patel",
                                               "Eun-ji Park"};
        for (int i = 0; i < 40; ++i) {
            const QByteArray title = kTitles[i];
            QString stem = QString::fromLatin1(title);
            // The first 28 are dated backwards from 28 March 2024, so the third title becomes
            // "2024-03-26 - Winter Words". The other 12 have no date. Code elsewhere looks entries
            // up by these stems.
            if (i < 28)
                stem = QDate(2024, 3, 28).addDays(-i).toString(Qt::ISODate) + QStringLiteral(" - ") + stem;
            // Numbers 4, 13, 22 and 31 exist only as a PDF. They skip the rest of the loop, so
            // they get no key, progress, completion or rating.
            if (i % 9 == 4) {
                addPdf("PDFs/" + stem + ".pdf");
                continue;
            }
            const QByteArray notes =
                i % 7 == 2 ? QByteArray("A themed puzzle with a twist in the middle.") : QByteArray();
            const QString key = addPuzzle("Sources/Daily/" + stem + ".puz", title, kAuthors[i % 5], notes,
                                          unsigned(i + 1), i % 5 == 0 ? 15 : 9);
            // The same stem in the folder beside "Daily" adds a print edition to the puzzle just
            // written; this happens for numbers 3, 14, 25 and 36.
            if (i % 11 == 3)
                addPdf("Sources/Daily official-pdf/" + stem + ".pdf");
            if (i % 4 == 1) {
                // Completion and ratings are stored by stem, progress by the puzzle's key.
                settings.completed.insert(stem, QStringLiteral("2024-03-20"));
                writeProgress(key, 1.0, 300 + i * 37, true);
            } else if (i % 4 == 2) {
                // Here i % 8 is either 2 or 6, so the progress is about 0.35 or 0.75. Number 2
                // gets 0.35 and 60 + 2 * 23 = 106 seconds.
                writeProgress(key, 0.15 + (i % 8) * 0.1, 60 + i * 23);
            }
            if (i % 3 == 0)
                settings.ratings.insert(stem, 1 + i % 5);
        }
    }
};

// A window with the home page on top of its navigator.
struct HomeFixture {
    // Stays the first member: it sets the environment before the window is created and clears it
    // after the window has gone.
    HomeFolders folders;
    FakeClock clock;
    std::unique_ptr<WordlarkApp> app;
    // The page is handed to the navigator. This pointer turns null when the page is deleted, which
    // the destructor checks for.
    QPointer<HomePage> page;
    // Stays -1 until the page asks for a printer, so a test can tell "never asked" from a page
    // count.
    int printedPages = -1;
    QString printedName;
    // Where the print dialog's choice prints, as a PDF file; empty: the dialog is cancelled.
    QString printTo;

    // `prepare` runs on the settings before the page starts.
    // `catalog` is where source checks fetch the catalog.
    explicit HomeFixture(std::function<void(HomeFolders &, Settings &)> prepare = {},
                         QSize size = QSize(1200, 800), QUrl catalog = noCatalog()) {
        app = std::make_unique<WordlarkApp>();
        // Set before `prepare` runs, so a test can still change the path or reset it to get a
        // first run.
        app->settings().libraryPath = folders.library();
        QDir().mkpath(folders.library());
        if (prepare)
            prepare(folders, app->settings());
        // A minute, so that a notice does not vanish while a slow test is still looking at it.
        app->notices()->setPassingMs(60000);
        app->resize(size);
        app->show();
        HomePage::Options options;
        options.clock = &clock;
        options.progressFolder = folders.progress();
        options.catalog = catalog;
        // Nothing answers there: the about page shows no supporters.
        options.about.supportersUrl = QUrl(QStringLiteral("http://127.0.0.1:9/supporters.json"));
        options.about.store = Store::direct;
        // Takes the place of the print dialog. It notes the page count and document name before
        // deciding, so a test can check them for a cancelled print too. Returning false is the
        // cancellation.
        options.choosePrinter = [this](QPrinter &printer, int pageCount, QWidget *) {
            printedPages = pageCount;
            printedName = printer.docName();
            if (printTo.isEmpty())
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printTo);
            printer.setResolution(300); // an everyday printer's

            return true;
        };
        page = new HomePage(app->settings(), options);
        app->navigator()->push(page);
        QCoreApplication::processEvents();
    }
    ~HomeFixture() {
        // A check of the sources still under way would outlive the screen and
        // the test's servers: let it end first.
        (void)QTest::qWaitFor([this] { return !page || !page->sourceChecks().running(); }, 10000);
        // Destroys the window, and the page with it, while the clock and folders it uses still
        // exist.
        app.reset();
    }

    HomeState &state() { return page->state(); }
    // Waits until the first scan has ended.
    bool scanned() {
        // Gives false after ten seconds, so a test should check the result.
        return QTest::qWaitFor([this] { return !page->state().scanning(); }, 10000);
    }
    QString notice() const { return app->notices()->currentText(); }
    int entryIndex(const QString &stem) { return state().indexOf(stem); }
    // The stem must be in the list, as the index is used unchecked. The reference points into the
    // page's own entries, so look it up again after a change to the library.
    const Entry &entry(const QString &stem) { return state().entries()[entryIndex(stem)]; }
    // Sends the key to the widget with the focus, as a keyboard would, or to the page if nothing
    // has it. Ctrl is held by default; pass Qt::NoModifier for a plain key.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : page.data();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // The notice's action button.
    QPushButton *noticeAction() const {
        // Hidden buttons are passed over, and null means that no button is on show, so check
        // before clicking.
        for (QPushButton *button : app->notices()->findChildren<QPushButton *>()) {
            if (button->isVisible())
                return button;
        }
        return nullptr;
    }
};

} // namespace wordlark::test
