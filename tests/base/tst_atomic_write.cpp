/*
 * Runs atomicWrite in temporary folders and checks two things after it: the bytes at the target
 * path and the list of files left in the folder. The list matters as much as the bytes, because a
 * forgotten temporary file would show up there. The cases go from plain replacement, through a
 * blocked rename and a write that runs out of room, to two threads saving to one path.
 */
#include "base/atomic_write.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace wordlark;
using test::TempFolder;

class AtomicWriteTest : public QObject {
    Q_OBJECT

private slots:
    void replacesTheFileAndLeavesNothingElse() {
        TempFolder folder;
        const QString path = folder.filePath("state/deep/settings.json");
        atomicWrite(path, "first");
        atomicWrite(path, "second, longer");
        QCOMPARE(folder.read("state/deep/settings.json"), QByteArray("second, longer"));
        // Empty input has to leave an empty file. The file list below shows that the file still
        // exists, which its empty content alone would not prove.
        atomicWrite(path, QByteArray());
        QCOMPARE(folder.read("state/deep/settings.json"), QByteArray());
        QCOMPARE(folder.files(), QStringList{"state/deep/settings.json"});
    }

    // A folder where the file should be: the rename fails as it would on a
    // full or locked disk, and the writer's own temporary file goes with it.
    void failureKeepsTheOldStateAndRemovesTheTemporaryFile() {
        TempFolder folder;
        // A file inside settings.json turns that path into a folder that is not empty, which a
        // rename cannot replace.
        folder.write("settings.json/keep", "old");
        QVERIFY_THROWS_EXCEPTION(std::exception, atomicWrite(folder.filePath("settings.json"), "new"));
        QCOMPARE(folder.files(), QStringList{"settings.json/keep"});
        QCOMPARE(folder.read("settings.json/keep"), QByteArray("old"));
    }

    void fullDiskKeepsTheOldFileAndRemovesTheTemporaryFile() {
        TempFolder folder;
        folder.write("settings.json", "old");
        {
            // The 64 bytes written below cannot fit under the limit of 16. The block confines the
            // limit to the failing write, and the checks come after it.
            const test::FileSizeLimit fullDisk(16);
            if (!fullDisk.active())
                QSKIP("this system cannot limit file sizes");
            QVERIFY_THROWS_EXCEPTION(std::exception,
                                     atomicWrite(folder.filePath("settings.json"), QByteArray(64, 'n')));
        }
        QCOMPARE(folder.files(), QStringList{"settings.json"});
        QCOMPARE(folder.read("settings.json"), QByteArray("old"));
    }

    // Two running copies saving at once: each write lands whole, none fails.
    void concurrentWritersNeverMixOrFail() {
        TempFolder folder;
        const QString path = folder.filePath("sources.json");
        // The two texts differ in letter and in length, so a mix shows either way: 16,384 bytes of
        // b, or 24,576 bytes that start with a, match neither.
        const QByteArray a(16 * 1024, 'a');
        const QByteArray b(24 * 1024, 'b');
        std::atomic<int> failures = 0;
        const auto writer = [&](const QByteArray &bytes) {
            for (int i = 0; i < 40; ++i) {
                try {
                    atomicWrite(path, bytes);
                } catch (const std::exception &) {
                    // An exception that left the thread function would end the whole program, so
                    // failures are counted here and compared on the main thread. The counter is
                    // atomic because both threads may raise it.
                    ++failures;
                }
            }
        };
        std::thread first(writer, a);
        std::thread second(writer, b);
        first.join();
        second.join();
        QCOMPARE(failures.load(), 0);
        const QByteArray result = folder.read("sources.json");
        QVERIFY2(result == a || result == b, qPrintable(QStringLiteral("%1 mixed bytes").arg(result.size())));
        QCOMPARE(folder.files(), QStringList{"sources.json"});
    }
};

WORDLARK_TEST(AtomicWriteTest)
#include "tst_atomic_write.moc"
