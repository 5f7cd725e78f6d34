/*
 * Checks how titles become file stems and how a store writes, replaces and deletes files below one
 * root folder. Qt Test pairs a slot with its namesake ending in _data and runs it once per row,
 * fetching the columns by name. The store tests each start with their own temporary folder and
 * root the store at its "library" subfolder. The listing therefore also covers the level above the
 * root, where a name climbing out by one step would land.
 */
#include "base/errors.h"
#include "library/library_store.h"
#include "library/safe_file_stem.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QTest>

using namespace wordlark;
using test::TempFolder;

class TestStore : public QObject {
    Q_OBJECT

private slots:
    void safeFileStems_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stem");
        QTest::newRow("reserved characters")
            << QStringLiteral("Sunday: Big / Bold?") << QStringLiteral("Sunday Big Bold");
        // Nothing usable is left once reserved characters, dots and spaces are gone, so the stem
        // falls back to "Puzzle" and is not empty.
        QTest::newRow("all reserved") << QStringLiteral("<>:\"/\\|?*") << QStringLiteral("Puzzle");
        QTest::newRow("dots") << QStringLiteral("...") << QStringLiteral("Puzzle");
        QTest::newRow("empty") << QString() << QStringLiteral("Puzzle");
        QTest::newRow("dots and spaces at the ends")
            << QStringLiteral(" . .Title. . ") << QStringLiteral("Title");
        QTest::newRow("inner dots stay") << QStringLiteral("a..b") << QStringLiteral("a..b");
        QTest::newRow("whitespace runs") << QStringLiteral("a \t  b") << QStringLiteral("a b");
        // Slashes turn into spaces, giving ".. .. etc passwd"; trimming dots and spaces from the
        // ends then leaves "etc passwd".
        QTest::newRow("parent folder") << QStringLiteral("../../etc/passwd") << QStringLiteral("etc passwd");
        QTest::newRow("device") << QStringLiteral("con") << QStringLiteral("con puzzle");
        // Windows reserves device names whatever extension follows, so the part before the dot
        // decides, in either letter case.
        QTest::newRow("device with extension")
            << QStringLiteral("Aux.files") << QStringLiteral("Aux.files puzzle");
        QTest::newRow("COM9") << QStringLiteral("com9") << QStringLiteral("com9 puzzle");
        QTest::newRow("COM0 is no device") << QStringLiteral("com0") << QStringLiteral("com0");
        QTest::newRow("console is no device") << QStringLiteral("console") << QStringLiteral("console");
        QTest::newRow("80 kept") << QString(80, QLatin1Char('x')) << QString(80, QLatin1Char('x'));
        QTest::newRow("81 cut") << QString(81, QLatin1Char('y')) << QString(80, QLatin1Char('y'));
        // The input has 84 characters. Cutting at 80 leaves 79 letters and a space, so trimming
        // has to follow the cut or the stem would end in a space.
        QTest::newRow("cut, then trimmed")
            << QString(79, QLatin1Char('z')) + QStringLiteral(" tail") << QString(79, QLatin1Char('z'));
        QString emoji;
        for (int i = 0; i < 81; ++i)
            emoji += QString::fromUcs4(U"\U0001F600", 1);
        // Each emoji takes two UTF-16 units, so 81 of them are 162 units and the expected 160
        // units are 80 whole emoji. A cut at 80 units would keep only 40.
        QTest::newRow("code points, not units") << emoji << emoji.left(160);
    }
    void safeFileStems() {
        QFETCH(QString, text);
        QFETCH(QString, stem);
        QCOMPARE(safeFileStem(text), stem);
    }

    void writesReplacesAndDeletes() {
        TempFolder folder;
        const LibraryStore store(folder.filePath(QStringLiteral("library")));
        store.write(QStringLiteral("Added/deep/Sunday puzzle.puz"), "one");
        QCOMPARE(folder.read(QStringLiteral("library/Added/deep/Sunday puzzle.puz")), QByteArray("one"));
        QVERIFY(store.exists(QStringLiteral("Added/deep/Sunday puzzle.puz")));
        store.write(QStringLiteral("Added/deep/Sunday puzzle.puz"), "two");
        QCOMPARE(folder.read(QStringLiteral("library/Added/deep/Sunday puzzle.puz")), QByteArray("two"));
        // Exactly one file may be left after the second write, so replacing must leave no
        // temporary or backup copy behind.
        QCOMPARE(folder.files(), QStringList{QStringLiteral("library/Added/deep/Sunday puzzle.puz")});
        store.remove(QStringLiteral("Added/deep/Sunday puzzle.puz"));
        QVERIFY(!store.exists(QStringLiteral("Added/deep/Sunday puzzle.puz")));
        store.remove(QStringLiteral("Added/deep/Sunday puzzle.puz")); // missing: no error
        QCOMPARE(store._file(QStringLiteral("Added/x.puz")), folder.filePath(QStringLiteral("library")) +
                                                                 QDir::separator() + QStringLiteral("Added") +
                                                                 QDir::separator() + QStringLiteral("x.puz"));
    }

    void refusesNamesOutsideTheLibrary_data() {
        QTest::addColumn<QString>("relative");
        QTest::newRow("parent") << QStringLiteral("../x.puz");
        // Goes down one level and up two, which ends one level above the library although the name
        // starts with a folder inside it.
        QTest::newRow("parent inside") << QStringLiteral("Added/../../x.puz");
        QTest::newRow("absolute") << QStringLiteral("/tmp/x.puz");
#ifdef Q_OS_WIN
        // Only Windows treats a backslash as a separator and "C:" as a drive, so these names are
        // refused there and accepted by the next test elsewhere.
        QTest::newRow("backslash") << QStringLiteral("Added\\..\\x.puz");
        QTest::newRow("drive") << QStringLiteral("C:/x.puz");
#endif
        QTest::newRow("empty") << QString();
        QTest::newRow("empty segment") << QStringLiteral("Added//x.puz");
        // Refused even though it would resolve to a file inside the library.
        QTest::newRow("dot segment") << QStringLiteral("./x.puz");
    }
#ifndef Q_OS_WIN
    // Outside Windows a colon and a backslash are ordinary characters: such a
    // name stays inside the library folder, like any other the scan can list.
    void colonsAndBackslashesAreNamesHere_data() {
        QTest::addColumn<QString>("relative");
        QTest::newRow("colon") << QStringLiteral("Added/Sunday: big.puz");
        QTest::newRow("backslash") << QStringLiteral("Added\\..\\x.puz");
        QTest::newRow("drive-like folder") << QStringLiteral("C:/x.puz");
    }
    void colonsAndBackslashesAreNamesHere() {
        QFETCH(QString, relative);
        TempFolder folder;
        const LibraryStore store(folder.filePath(QStringLiteral("library")));
        store.write(relative, "x");
        QCOMPARE(folder.files(), QStringList{QStringLiteral("library/") + relative});
        store.remove(relative);
        QCOMPARE(folder.files(), QStringList());
    }
#endif

    void refusesNamesOutsideTheLibrary() {
        QFETCH(QString, relative);
        TempFolder folder;
        const LibraryStore store(folder.filePath(QStringLiteral("library")));
        // Both calls must throw, and the listing below shows that the refused write left nothing
        // in the temporary folder.
        QVERIFY_THROWS_EXCEPTION(Error, store.write(relative, "x"));
        QVERIFY_THROWS_EXCEPTION(Error, store.remove(relative));
        QCOMPARE(folder.files(), QStringList());
    }
};

// The .moc include below is needed because a Q_OBJECT class is defined in a .cpp file; without it
// the meta-object code would not be linked.
WORDLARK_TEST(TestStore)
#include "tst_store.moc"
