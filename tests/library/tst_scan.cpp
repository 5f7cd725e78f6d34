/*
 * Checks how a folder on disk becomes the list of entries in a library, and how the files of an
 * entry are read back and deleted. Most tests write small files to a temporary folder, run
 * scanLibrary() to its end through scan() and compare the entries or just their order. Files are
 * grouped by stem, so one entry may hold a puzzle, a PDF and an official PDF. The deletion tests
 * then use the paths stored in an entry. No state is shared between tests, as each makes its own
 * folder or entry.
 */
#include "base/errors.h"
#include "library/library_scan.h"
#include "puzzle/puz_file.h"
#include "testsupport/puz_builder.h"
#include "testsupport/run_task.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QFile>
#include <QTest>

using namespace wordlark;
using test::PuzBuilder;
using test::TempFolder;

namespace {

// Tests that expect several puzzles from one folder pass a different solution for each, so that
// the puzzles differ in more than their title.
QByteArray puz(const QByteArray &title, const QByteArray &copyright = {},
               const QByteArray &solution = "ABCD") {
    PuzBuilder builder;
    builder.title = title;
    builder.copyright = copyright;
    builder.solution = solution;
    return builder.withGeneratedClues().build();
}

// scanLibrary() gives a task; this runs it to its end, so the tests can treat the scan as a plain
// call.
QList<Entry> scan(const QString &path) {
    return test::runTask(scanLibrary(path));
}

// Keeps the order of the scan, which is what the sorting tests compare.
QStringList stems(const QList<Entry> &entries) {
    QStringList out;
    for (const Entry &entry : entries)
        out.append(entry.stem);
    return out;
}

} // namespace

class TestScan : public QObject {
    Q_OBJECT

private slots:
    void describesEntry() {
        TempFolder folder;
        PuzBuilder builder;
        builder.title = "Sunday";
        builder.author = "Ann";
        builder.copyright = "Someone";
        builder.notes = "Have fun";
        const QByteArray bytes = builder.withGeneratedClues().build();
        // Two folders deep, so the scan has to go down into subfolders to find it.
        const QString path = folder.write(QStringLiteral("Sources/feed/sunday.puz"), bytes);
        const QList<Entry> entries = scan(folder.path());
        QCOMPARE(entries.size(), 1);
        const Entry &entry = entries.first();
        QCOMPARE(entry.stem, QStringLiteral("sunday"));
        QCOMPARE(entry.title, QStringLiteral("Sunday"));
        QCOMPARE(entry.author, QStringLiteral("Ann"));
        QCOMPARE(entry.notes, QStringLiteral("Have fun"));
        QCOMPARE(entry.copyright, QStringLiteral("Someone"));
        // Width and height are joined by the multiplication sign U+00D7, not by the letter x.
        QCOMPARE(entry.size, QStringLiteral("2\u00d72"));
        QCOMPARE(entry.puzPath, std::optional<QString>(path));
        // The key must equal the one PuzFile works out from the same bytes, so that a scanned file
        // and a parsed puzzle can be matched.
        QCOMPARE(entry.key, std::optional<QString>(PuzFile::parse(bytes).key()));
        QVERIFY(!entry.pdfPath && !entry.officialPdfPath && !entry.puzBytes && !entry.date);
        QCOMPARE(entry.readPuz(), bytes);
    }

    void readsIpuzEntries() {
        TempFolder folder;
        folder.write("b.ipuz",
                     "{\"version\":\"http://ipuz.org/v2\",\"kind\":[\"http://ipuz.org/crossword#1\"],"
                     "\"dimensions\":{\"width\":2,\"height\":1},\"puzzle\":[[1,0]],"
                     "\"solution\":[[\"O\",\"K\"]],\"title\":\"From ipuz\","
                     "\"clues\":{\"Across\":[[1,\"Fine\"]]}}");
        // Broken JSON must drop only this file; the scan goes on and still lists b.ipuz.
        folder.write("c.ipuz", "{not json");
        const QList<Entry> entries = scan(folder.path());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].title, QStringLiteral("From ipuz"));
        QCOMPARE(entries[0].size, QStringLiteral("2\u00d71"));
        // readPuz() gives .puz bytes for other formats too, so callers need only one parser. The
        // entry's key has to match these converted bytes.
        const QByteArray converted = entries[0].readPuz();
        QCOMPARE(entries[0].key, std::optional<QString>(PuzFile::parse(converted).key()));
    }

    void readsJpzEntries() {
        TempFolder folder;
        folder.write(
            "d.jpz",
            "<crossword-compiler><rectangular-puzzle><metadata><title>From jpz</title></metadata>"
            "<crossword><grid width=\"2\" height=\"1\"><cell x=\"1\" y=\"1\" solution=\"O\" number=\"1\"/>"
            "<cell x=\"2\" y=\"1\" solution=\"K\"/></grid><clues><title>Across</title>"
            "<clue number=\"1\">Fine</clue></clues></crossword></rectangular-puzzle></crossword-compiler>");
        // As with .ipuz, a file that can't be parsed is left out without ending the scan.
        folder.write("e.jpz", "<crossword-compiler>broken");
        const QList<Entry> entries = scan(folder.path());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].title, QStringLiteral("From jpz"));
        QCOMPARE(entries[0].size, QStringLiteral("2\u00d71"));
        QCOMPARE(PuzFile::parse(entries[0].readPuz()).clues(), QStringList{"Fine"});
    }

    // A folder that doesn't exist gives an empty list and not an error.
    void missingFolderIsEmpty() {
        TempFolder folder;
        QVERIFY(scan(folder.filePath(QStringLiteral("nowhere"))).isEmpty());
    }

    // Files with the same stem form one entry even when they lie in different folders. Both .ipuz
    // files hold only {}, which is no puzzle, so the entry has to point to the .puz whichever file
    // is met first.
    void groupsFilesOfOneStem() {
        TempFolder folder;
        folder.write(QStringLiteral("x/a.ipuz"), "{}");
        const QString puzPath = folder.write(QStringLiteral("y/a.puz"), puz("A"));
        folder.write(QStringLiteral("a.ipuz"), "{}");
        const QString pdfPath = folder.write(QStringLiteral("z/a.pdf"), "%PDF-1.4");
        // The folder's name sends this PDF to officialPdfPath, which is why it doesn't compete
        // with z/a.pdf for pdfPath.
        const QString officialPath =
            folder.write(QStringLiteral("Daily Official-PDF/a.pdf"), "%PDF-1.4 print");
        const QList<Entry> entries = scan(folder.path());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].puzPath, std::optional<QString>(puzPath));
        QCOMPARE(entries[0].pdfPath, std::optional<QString>(pdfPath));
        QCOMPARE(entries[0].officialPdfPath, std::optional<QString>(officialPath));
        QCOMPARE(Entry::readPdf(*entries[0].officialPdfPath), QByteArray("%PDF-1.4 print"));
    }

    // A PDF is official when the name of the folder directly around it ends in "official-pdf", in
    // any case. "Daily OFFICIAL-Pdf" passes; "official-pdf/more" fails because the nearest folder
    // is "more", and "official-pdfs" fails because of its last letter.
    void officialFolderRule_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("official");
        QTest::newRow("official-pdf") << QStringLiteral("official-pdf/a.pdf") << true;
        QTest::newRow("any case, prefix") << QStringLiteral("Daily OFFICIAL-Pdf/a.pdf") << true;
        QTest::newRow("deeper") << QStringLiteral("official-pdf/more/a.pdf") << false;
        QTest::newRow("suffix after") << QStringLiteral("official-pdfs/a.pdf") << false;
        QTest::newRow("plain") << QStringLiteral("a.pdf") << false;
    }
    void officialFolderRule() {
        QFETCH(QString, relative);
        QFETCH(bool, official);
        TempFolder folder;
        const QString path = folder.write(relative, "%PDF");
        const QList<Entry> entries = scan(folder.path());
        QCOMPARE(entries.size(), 1);
        // The PDF must land in exactly one of the two fields, never in both.
        QCOMPARE(entries[0].officialPdfPath, official ? std::optional<QString>(path) : std::nullopt);
        QCOMPARE(entries[0].pdfPath, official ? std::nullopt : std::optional<QString>(path));
        // With no puzzle to give a title, the entry falls back to the stem.
        QCOMPARE(entries[0].title, QStringLiteral("a"));
    }

    // Extensions match in any case, but stems do not: A.PUZ and a.puz give two entries. Only the
    // last dot counts, so x.puz.bak is no puzzle and two.dots.Pdf has the stem "two.dots". A bare
    // ".puz" has no stem and is left out.
    void choosesFilesByName() {
        TempFolder folder;
        folder.write(QStringLiteral("A.PUZ"), puz("Upper"));
        folder.write(QStringLiteral("a.puz"), puz("Lower", {}, "ABCE"));
        folder.write(QStringLiteral(".puz"), puz("Hidden"));
        folder.write(QStringLiteral("notes.txt"), "text");
        folder.write(QStringLiteral("README"), "text");
        folder.write(QStringLiteral("x.puz.bak"), puz("Backup"));
        folder.write(QStringLiteral("two.dots.Pdf"), "%PDF");
        // Undated entries are listed by title: "Lower", "Upper", "two.dots".
        QCOMPARE(stems(scan(folder.path())),
                 (QStringList{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("two.dots")}));
    }

    void leavesOutLinks() {
        TempFolder folder;
        const QString target = folder.write(QStringLiteral("outside/real.puz"), puz("Real"));
        // The link can't be made while the folder lib is missing, so the second half creates the
        // folder and tries again. The link to a directory below relies on lib being there.
        QVERIFY(QFile::link(target, folder.filePath(QStringLiteral("lib/linked.puz"))) ||
                (QDir().mkpath(folder.filePath(QStringLiteral("lib"))) &&
                 QFile::link(target, folder.filePath(QStringLiteral("lib/linked.puz")))));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("outside")),
                            folder.filePath(QStringLiteral("lib/dir"))));
        // The real puzzle lies outside lib, so it could turn up here only if the scan followed one
        // of the links.
        QVERIFY(scan(folder.filePath(QStringLiteral("lib"))).isEmpty());
    }

    void handlesCorruptPuzzles() {
        TempFolder folder;
        folder.write(QStringLiteral("b.puz"), "not a puzzle at all");
        // Cut off after 55 bytes, this is the start of a real puzzle file but can't be read as a
        // whole. Its PDF keeps the entry alive with no puzzle path, key or size, while b.puz has
        // nothing else and disappears.
        folder.write(QStringLiteral("c.puz"), puz("C").left(55));
        const QString pdf = folder.write(QStringLiteral("c.pdf"), "%PDF");
        const QList<Entry> entries = scan(folder.path());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].stem, QStringLiteral("c"));
        QCOMPARE(entries[0].title, QStringLiteral("c"));
        QVERIFY(!entries[0].puzPath && !entries[0].key);
        QCOMPARE(entries[0].size, QString());
        QCOMPARE(entries[0].pdfPath, std::optional<QString>(pdf));
    }

    void datesAndTitles_data() {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QByteArray>("copyright");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expectedTitle");
        QTest::newRow("stem date, empty title")
            << QStringLiteral("2023-12-31 - Year end") << QByteArray() << QByteArray() << QDate(2023, 12, 31)
            << QStringLiteral("Year end");
        // The date counts without a dash, but only " - " after it separates a title, so the whole
        // stem is shown.
        QTest::newRow("stem date without dash")
            << QStringLiteral("2024-03-05 Tuesday") << QByteArray() << QByteArray() << QDate(2024, 3, 5)
            << QStringLiteral("2024-03-05 Tuesday");
        QTest::newRow("stem date, own title") << QStringLiteral("2024-03-05 - x") << QByteArray("Own")
                                              << QByteArray() << QDate(2024, 3, 5) << QStringLiteral("Own");
        QTest::newRow("copyright date")
            << QStringLiteral("weekly") << QByteArray("W") << QByteArray("\xa9 March 5, 2024 Someone")
            << QDate(2024, 3, 5) << QStringLiteral("W");
        QTest::newRow("copyright, month with dot")
            << QStringLiteral("weekly") << QByteArray("W") << QByteArray("June. 1, 2020") << QDate(2020, 6, 1)
            << QStringLiteral("W");
        // A shortened month name isn't recognised, while the full name with a dot in the row above
        // is.
        QTest::newRow("copyright, short month")
            << QStringLiteral("weekly") << QByteArray("W") << QByteArray("\xa9 Mar. 5, 2024") << QDate()
            << QStringLiteral("W");
        QTest::newRow("copyright, lower-case month")
            << QStringLiteral("weekly") << QByteArray("W") << QByteArray("march 5, 2024") << QDate(2024, 3, 5)
            << QStringLiteral("W");
        QTest::newRow("stem beats copyright")
            << QStringLiteral("2021-01-02") << QByteArray("T") << QByteArray("March 5, 2024")
            << QDate(2021, 1, 2) << QStringLiteral("T");
        QTest::newRow("stem out of calendar, no fallback")
            << QStringLiteral("2023-02-30 - Odd") << QByteArray() << QByteArray("March 5, 2024") << QDate()
            << QStringLiteral("Odd");
        QTest::newRow("month 13") << QStringLiteral("2023-13-01") << QByteArray("T") << QByteArray()
                                  << QDate() << QStringLiteral("T");
        QTest::newRow("copyright out of calendar")
            << QStringLiteral("weekly") << QByteArray("W") << QByteArray("February 30, 2024") << QDate()
            << QStringLiteral("W");
    }
    void datesAndTitles() {
        QFETCH(QString, stem);
        QFETCH(QByteArray, title);
        QFETCH(QByteArray, copyright);
        QFETCH(QDate, date);
        QFETCH(QString, expectedTitle);
        TempFolder folder;
        folder.write(stem + QStringLiteral(".puz"), puz(title, copyright));
        const QList<Entry> entries = scan(folder.path());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].date, date.isValid() ? std::optional<QDate>(date) : std::nullopt);
        QCOMPARE(entries[0].title, expectedTitle);
    }

    void sortsDatedFirst() {
        TempFolder folder;
        folder.write(QStringLiteral("2024-01-02 b.puz"), puz("x", {}, "ABCA"));
        folder.write(QStringLiteral("2024-01-02 a.puz"), puz("y", {}, "ABCB"));
        folder.write(QStringLiteral("2024-02-01.puz"), puz("z", {}, "ABCC"));
        folder.write(QStringLiteral("older.puz"), puz("Older", "January 1, 2020", "ABCE"));
        folder.write(QStringLiteral("u1.puz"), puz("beta", {}, "ABCF"));
        folder.write(QStringLiteral("u2.puz"), puz("Zulu", {}, "ABCG"));
        folder.write(QStringLiteral("u3.puz"), puz("Alpha", {}, "ABCH"));
        QCOMPARE(stems(scan(folder.path())),
                 (QStringList{QStringLiteral("2024-02-01"), QStringLiteral("2024-01-02 a"),
                              QStringLiteral("2024-01-02 b"), QStringLiteral("older"), QStringLiteral("u3"),
                              QStringLiteral("u2"), QStringLiteral("u1")}));
    }

    void deletesEntryFilesInsideTheLibrary() {
        TempFolder folder;
        folder.write(QStringLiteral("x/a.puz"), puz("A"));
        // Two PDFs share the stem, but an entry has room for one; the test doesn't depend on which
        // of them is chosen.
        folder.write(QStringLiteral("y/a.pdf"), "%PDF");
        folder.write(QStringLiteral("z/a.pdf"), "%PDF");
        folder.write(QStringLiteral("official-pdf/a.pdf"), "%PDF");
        const QList<Entry> entries = scan(folder.path());
        QCOMPARE(entries.size(), 1);
        deleteEntryFiles(entries.first(), folder.path());
        // Deleting leaves the paths in the entry untouched, so they can still be used to check
        // that the files are gone.
        QVERIFY(!QFile::exists(*entries.first().puzPath));
        QVERIFY(!QFile::exists(*entries.first().pdfPath));
        QVERIFY(!QFile::exists(*entries.first().officialPdfPath));
        // The second PDF was not the entry's, so it stays and is found again.
        const QList<Entry> again = scan(folder.path());
        QCOMPARE(again.size(), 1);
        QVERIFY(again.first().pdfPath && QFile::exists(*again.first().pdfPath));
    }

#ifndef Q_OS_WIN
    // Left out on Windows, where file names can't contain these characters. Elsewhere a backslash
    // is an ordinary part of a name and must not be taken for a folder separator, nor the colon
    // for a prefix.
    void deletesNamesWithColonsAndBackslashes() {
        TempFolder folder;
        folder.write(QStringLiteral("Added/Sunday: big\\bold.puz"), puz("A"));
        folder.write(QStringLiteral("Added/Sunday: big\\bold.pdf"), "%PDF");
        const QList<Entry> entries = scan(folder.path());
        QCOMPARE(entries.size(), 1);
        deleteEntryFiles(entries.first(), folder.path());
        QCOMPARE(folder.files(), QStringList());
    }
#endif

    // "library-other" begins with the same letters as "library", so comparing the paths as plain
    // text would take its file for one inside. The check has to stop at a folder boundary: the
    // outside puzzle stays, and the PDF of the same entry is still deleted.
    void leavesFilesOutsideTheLibrary() {
        TempFolder folder;
        Entry entry;
        entry.puzPath = folder.write(QStringLiteral("library-other/a.puz"), "x");
        entry.pdfPath = folder.write(QStringLiteral("library/a.pdf"), "x");
        deleteEntryFiles(entry, folder.filePath(QStringLiteral("library")));
        QVERIFY(QFile::exists(*entry.puzPath));
        QVERIFY(!QFile::exists(*entry.pdfPath));
    }

    // Bytes held in memory win, and the path isn't touched: it leads nowhere, yet the first read
    // succeeds. Once the bytes are reset, the same path is tried and the failure comes out as a
    // UserError.
    void readPuzPrefersBytesInMemory() {
        Entry entry;
        entry.puzBytes = QByteArray("held");
        entry.puzPath = QStringLiteral("/does/not/exist.puz");
        QCOMPARE(entry.readPuz(), QByteArray("held"));
        entry.puzBytes.reset();
        QVERIFY_THROWS_EXCEPTION(UserError, entry.readPuz());
    }
};

WORDLARK_TEST(TestScan)
#include "tst_scan.moc"
