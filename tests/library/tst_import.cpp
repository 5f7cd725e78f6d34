/*
 * Exercises the import pipeline end to end: picked paths, in-memory sources and web links go in,
 * and puzzle files under the library's Added folder plus an ImportResult come out. Most tests
 * build their input with small document makers and builders, run the import task to completion,
 * then compare counts, skip messages and the files on disk, so a change to wording or naming shows
 * up here. Where a run is interrupted by a password request, a shared ImportResult carries
 * progress into the next attempt. Later tests cover the summary sentence, saving to other folders
 * and links fetched from a loopback server.
 */
#include "archive/aes_zip.h"
#include "base/errors.h"
#include "library/puzzle_import.h"
#include "library_fixtures.h"
#include "puzzle/puz_file.h"
#include "testsupport/fixture_file.h"
#include "testsupport/loopback_http_server.h"
#include "testsupport/puz_builder.h"
#include "testsupport/run_task.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"
#include "testsupport/zip_builder.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

using namespace wordlark;
using test::HttpResponse;
using test::PuzBuilder;
using test::TempFolder;
using test::ZipBuilder;

namespace {

// A valid puzzle of exactly `size` bytes, padded in its notes.
QByteArray puzOfSize(qsizetype size) {
    PuzBuilder builder;
    builder.withGeneratedClues();
    // A first build without the padding measures everything else, and the padding then makes up
    // the difference byte for byte. `size` has to be at least `bare`, as a negative count can't
    // shrink the file.
    const qsizetype bare = builder.build().size();
    builder.notes = QByteArray(size - bare, 'n');
    return builder.build();
}

// A 2 × 2 crossword with one block-free grid numbered 1, 2, 3. `title` goes into the JSON
// unescaped, so a quote or backslash in it would break the document.
QByteArray ipuz(const QByteArray &title = "From ipuz", qsizetype padTo = 0) {
    QByteArray document = "{\"version\":\"http://ipuz.org/v2\",\"kind\":[\"http://ipuz.org/crossword#1\"],"
                          "\"dimensions\":{\"width\":2,\"height\":2},\"puzzle\":[[1,2],[3,0]],"
                          "\"solution\":[[\"I\",\"P\"],[\"U\",\"Z\"]],\"title\":\"" +
                          title +
                          "\",\"clues\":{\"Across\":[[1,\"a\"],[3,\"b\"]],\"Down\":[[1,\"c\"],[2,\"d\"]]}}";
    // JSON allows trailing white space, so the padding changes the size but not the content. A
    // `padTo` below the natural size, such as the default 0, leaves the document as it is.
    if (padTo > document.size())
        document += QByteArray(padTo - document.size(), ' ');
    return document;
}

// A 2 × 2 .jpz crossword titled `title`.
QByteArray jpz(const QByteArray &title) {
    // `title` is pasted into the XML unescaped, so it must not contain characters such as < or &.
    return "<crossword-compiler><rectangular-puzzle><metadata><title>" + title +
           "</title></metadata><crossword><grid width=\"2\" height=\"2\">"
           "<cell x=\"1\" y=\"1\" solution=\"J\" number=\"1\"/><cell x=\"2\" y=\"1\" solution=\"P\" "
           "number=\"2\"/>"
           "<cell x=\"1\" y=\"2\" solution=\"Z\" number=\"3\"/><cell x=\"2\" y=\"2\" solution=\"X\"/></grid>"
           "<clues><title>Across</title><clue number=\"1\">a</clue><clue number=\"3\">b</clue></clues>"
           "<clues><title>Down</title><clue number=\"1\">c</clue><clue number=\"2\">d</clue></clues>"
           "</crossword></rectangular-puzzle></crossword-compiler>";
}

// The reported length and the bytes are independent, so a test can claim a 50 MiB file while
// holding four bytes. Both lambdas capture by value, which lets the source outlive the arguments
// and be read more than once, as the retry tests need.
ImportSource fakeSource(const QString &name, qint64 length, const QByteArray &bytes) {
    return ImportSource{
        .name = name, .length = [length] { return length; }, .read = [bytes] { return bytes; }};
}

// Runs the import to its end before returning, so callers can look at the library folder straight
// away. `known` holds the keys of puzzles to be treated as already in the library.
ImportResult importFiles(const QString &library, const QList<ImportSource> &sources, QSet<QString> known = {},
                         std::optional<QString> passphrase = std::nullopt) {
    return test::runTask(importSources(library, sources, std::move(known), std::move(passphrase)));
}

// The honest variant of fakeSource: the length reported is the length delivered.
ImportSource bytesSource(const QString &name, const QByteArray &bytes) {
    return fakeSource(name, bytes.size(), bytes);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. The column types there must match the QFETCH types. Every test makes its
// own TempFolder, so none depends on files left by another.
class TestImport : public QObject {
    Q_OBJECT

private slots:
    void importsFilesOfEachKind() {
        TempFolder library;
        TempFolder picked;
        // Six picks, three of them good. The upper-case IPUZ checks that extensions match in any
        // case, and the two broken files have a good extension but unreadable content, so they get
        // past the extension check and fail in parsing.
        const QStringList paths{
            picked.write("Sunday.puz", test::tinyPuz(1)),  picked.write("Monday.IPUZ", ipuz()),
            picked.write("Sunday.pdf", "%PDF-1.4"),        picked.write("notes.txt", "hello"),
            picked.write("broken.puz", "PK not a puzzle"), picked.write("broken.ipuz", "{broken")};
        const ImportResult result = test::runTask(importPaths(library.path(), paths, {}, std::nullopt));
        QCOMPARE(result.added, 3);
        QCOMPARE(result.duplicates, 0);
        // Skips are listed in the order the files were picked, while the file list below is in
        // name order.
        QCOMPARE(result.skipped, (QStringList{"notes.txt: not a .puz, .ipuz, .pdf or .zip file",
                                              "broken.puz: not a readable crossword",
                                              "broken.ipuz: Not a readable .ipuz file"}));
        QCOMPARE(library.files(), (QStringList{"Added/Monday.puz", "Added/Sunday.pdf", "Added/Sunday.puz"}));
        QCOMPARE(library.read("Added/Sunday.puz"), test::tinyPuz(1)); // written as it came
        const PuzFile converted = PuzFile::parse(library.read("Added/Monday.puz"));
        QCOMPARE(converted.title(), QStringLiteral("From ipuz"));
        // The key in the result is that of the converted .puz, so reading the stored file back
        // gives the same key.
        QVERIFY(result.keys.contains(converted.key()));
        // Three files were added but only two keys recorded: a PDF has no puzzle key.
        QCOMPARE(result.keys.size(), 2);
    }

    // .jpz files, plain or zipped, picked or inside an archive, are converted
    // like .ipuz files.
    void importsJpzFiles() {
        TempFolder library;
        TempFolder picked;
        // The zipped .jpz takes its name from the picked file, not from the p.xml inside it.
        // Broken.jpz is well-formed XML without a puzzle, and it is reported under its entry name,
        // without box.zip in front.
        const QStringList paths{picked.write("Plain.jpz", jpz("Plain")),
                                picked.write("Zipped.JPZ", ZipBuilder().add("p.xml", jpz("Zipped")).build()),
                                picked.write("box.zip", ZipBuilder()
                                                            .add("Inner.jpz", jpz("Inner"))
                                                            .add("Broken.jpz", "<crossword-compiler/>")
                                                            .build())};
        const ImportResult result = test::runTask(importPaths(library.path(), paths, {}, std::nullopt));
        QCOMPARE(result.skipped,
                 QStringList{"Broken.jpz: Not a crossword (only .jpz crosswords are supported)"});
        QCOMPARE(library.files(), (QStringList{"Added/Inner.puz", "Added/Plain.puz", "Added/Zipped.puz"}));
        const PuzFile zipped = PuzFile::parse(library.read("Added/Zipped.puz"));
        QCOMPARE(zipped.title(), QStringLiteral("Zipped"));
        // Answers come row by row: J P, then Z X.
        QCOMPARE(zipped.answers(), QStringList({"J", "P", "Z", "X"}));
        // The source lists all Across clues before the Down ones, but .puz orders them by cell
        // number with Across first: 1 Across a, 1 Down c, 2 Down d, 3 Across b.
        QCOMPARE(zipped.clues(), QStringList({"a", "c", "d", "b"}));
    }

    // Each limit is inclusive, so every kind has a row at the limit and one a byte above. The
    // limits are 1 MiB for .puz, 2 MiB for .ipuz, 25 MiB for .zip and 50 MiB for .pdf. An empty
    // `skipped` means the file must be added.
    void appliesSizeLimits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("skipped");
        QTest::newRow(".puz at limit") << "a.puz" << qint64(1048576) << QString();
        QTest::newRow(".puz one over") << "a.puz" << qint64(1048577) << "a.puz: too large to be a crossword";
        QTest::newRow(".ipuz at limit") << "a.ipuz" << qint64(2097152) << QString();
        QTest::newRow(".ipuz one over")
            << "a.ipuz" << qint64(2097153) << "a.ipuz: too large to be a crossword";
        QTest::newRow(".zip at limit") << "a.zip" << qint64(26214400) << QString();
        QTest::newRow(".zip one over") << "a.zip" << qint64(26214401) << "a.zip: archive is too large";
        QTest::newRow(".pdf at limit") << "a.pdf" << qint64(52428800) << QString();
        QTest::newRow(".pdf one over") << "a.pdf" << qint64(52428801) << "a.pdf: too large";
    }
    void appliesSizeLimits() {
        QFETCH(QString, name);
        QFETCH(qint64, length);
        QFETCH(QString, skipped);
        QByteArray bytes;
        // "a.ipuz" doesn't end with ".puz", because an i stands where the dot would be, so the
        // order of these checks doesn't matter. Puzzles really have the stated length. The archive
        // and the PDF stay tiny and only claim it, so their refusal has to come from the reported
        // length.
        if (name.endsWith(".puz"))
            bytes = puzOfSize(length);
        else if (name.endsWith(".ipuz"))
            bytes = ipuz("From ipuz", length);
        else if (name.endsWith(".zip"))
            bytes = ZipBuilder().add("in.puz", test::tinyPuz()).build();
        else
            bytes = "%PDF";
        TempFolder library;
        const ImportResult result = importFiles(library.path(), {fakeSource(name, length, bytes)});
        QCOMPARE(result.skipped, skipped.isEmpty() ? QStringList() : QStringList{skipped});
        QCOMPARE(result.added, skipped.isEmpty() ? 1 : 0);
    }

    // The .puz limit again, this time with lengths and bytes that come from files on disk through
    // importPaths instead of from a fake source.
    void readsRealFilesAtTheLimit() {
        TempFolder library;
        TempFolder picked;
        const QStringList paths{picked.write("exact.puz", puzOfSize(1048576)),
                                picked.write("over.puz", puzOfSize(1048577))};
        const ImportResult result = test::runTask(importPaths(library.path(), paths, {}, std::nullopt));
        QCOMPARE(result.added, 1);
        QCOMPARE(result.skipped, QStringList{"over.puz: too large to be a crossword"});
        QCOMPARE(library.read("Added/exact.puz").size(), 1048576);
    }

    void skipsWhatCannotBeRead() {
        TempFolder library;
        TempFolder picked;
        // Writing a file below it turns folder.puz into a directory, a path with a good extension
        // that can't be read as a file. The other path doesn't exist. Neither may end the run:
        // both become skips.
        picked.write("folder.puz/inside.txt", "x");
        const ImportResult result = test::runTask(
            importPaths(library.path(), {picked.filePath("folder.puz"), picked.filePath("missing.zip")}, {},
                        std::nullopt));
        QCOMPARE(result.skipped,
                 (QStringList{"folder.puz: could not be read", "missing.zip: could not be read"}));
    }

    void cancelledRunStopsAfterTheFileAtHand_data() {
        QTest::addColumn<bool>("archive");
        QTest::newRow("files") << false;
        QTest::newRow("archive entries") << true;
    }
    void cancelledRunStopsAfterTheFileAtHand() {
        QFETCH(bool, archive);
        TempFolder library;
        // Shared between the run and the lambda below, so a flag set during a read is seen by the
        // import already under way.
        const auto progress = std::make_shared<ImportProgress>();
        QList<ImportSource> sources;
        // Reading the second file (or the archive) cancels, as the dialog's button would.
        const auto cancelling = [progress](ImportSource source) {
            // The old `read` is captured by value before it is replaced. Calling source.read from
            // inside the new lambda instead would not reach the original bytes.
            source.read = [progress, read = source.read] {
                progress->cancelled = true;
                return read();
            };
            return source;
        };
        if (archive) {
            ZipBuilder zip;
            for (int i = 1; i <= 4; ++i)
                zip.add("p" + QByteArray::number(i) + ".puz", test::tinyPuz(i));
            // The archive's read succeeds, but the flag is set by the time its four entries would
            // be taken, so none is added and later.puz isn't reached.
            sources = {cancelling(bytesSource("four.zip", zip.build())),
                       bytesSource("later.puz", test::tinyPuz(9))};
        } else {
            // one.puz is imported normally, two.puz sets the flag yet is still saved, and
            // three.puz is left out, which gives 2.
            sources = {bytesSource("one.puz", test::tinyPuz(1)),
                       cancelling(bytesSource("two.puz", test::tinyPuz(2))),
                       bytesSource("three.puz", test::tinyPuz(3))};
        }
        const ImportResult result =
            test::runTask(importSources(library.path(), sources, {}, std::nullopt, {}, progress));
        // The file at hand is finished; nothing after it, not even the archive's entries.
        QCOMPARE(result.added, archive ? 0 : 2);
        // The count must agree with the disk: cancelling may not leave a file that the result
        // doesn't mention.
        QCOMPARE(library.files().size(), result.added);
        QVERIFY(progress->done < progress->total);
    }

    // Duplicates are found by puzzle key, whatever the file is called. Of five sources, a.puz and
    // a.ipuz are added. Their copies match keys met earlier in the same run, and b.puz matches the
    // key passed in as known, which makes 2 added and 3 duplicates.
    void detectsDuplicates() {
        TempFolder library;
        const QString knownKey = PuzFile::parse(test::tinyPuz(2)).key();
        const ImportResult result = importFiles(
            library.path(),
            {bytesSource("a.puz", test::tinyPuz(1)), bytesSource("copy of a.puz", test::tinyPuz(1)),
             bytesSource("b.puz", test::tinyPuz(2)), bytesSource("a.ipuz", ipuz()),
             bytesSource("a2.ipuz", ipuz())},
            {knownKey});
        QCOMPARE(result.added, 2);
        QCOMPARE(result.duplicates, 3);
        QCOMPARE(importSummary(result), QStringLiteral("Added 2 puzzles \u00b7 3 already in your library."));
    }

    // The file's own name is preferred, then the puzzle's title, then the word Puzzle. "....puz"
    // leaves only dots before the extension, so the title is used and loses its colon, while
    // "...puz" without a title ends up as Puzzle.puz.
    void namesFilesSafely_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "Daily.puz" << QByteArray("Title") << "Added/Daily.puz";
        QTest::newRow("dots only") << "....puz" << QByteArray("Dotty: Title") << "Added/Dotty Title.puz";
        QTest::newRow("reserved characters") << "<>?.puz" << QByteArray("Star") << "Added/Star.puz";
        QTest::newRow("dots, no title") << "...puz" << QByteArray() << "Added/Puzzle.puz";
        QTest::newRow("no extension part") << ".puz" << QByteArray("Hidden") << "Added/puz.puz";
        // Windows reserves nul as a device name whatever the extension, so a word is added to it.
        QTest::newRow("device name") << "nul.puz" << QByteArray("N") << "Added/nul puzzle.puz";
        // The percent sequences are kept as plain characters, not decoded into slashes. Only the
        // leading dots go, and the result is a single file name inside Added.
        QTest::newRow("climbing name")
            << "..%2F..%2Fescape.puz" << QByteArray("E") << "Added/%2F..%2Fescape.puz";
    }
    void namesFilesSafely() {
        QFETCH(QString, name);
        QFETCH(QByteArray, title);
        QFETCH(QString, written);
        TempFolder library;
        // The library is a subfolder of the temporary folder, so a file written beside it would
        // appear in files() without the lib/ prefix and fail the comparison.
        const ImportResult result =
            importFiles(library.filePath("lib"), {bytesSource(name, test::tinyPuz(0, title))});
        QCOMPARE(result.added, 1);
        QCOMPARE(library.files(), QStringList{"lib/" + written});
    }

    void numbersNameCollisions() {
        TempFolder library;
        importFiles(library.path(), {bytesSource("Name.puz", test::tinyPuz(1))});
        // The three puzzles named Name.puz have different content, or they would count as
        // duplicates and never need a number. Numbering starts at (2), takes files from earlier
        // runs into account and is separate for each extension. The two PDFs are identical, yet
        // both are kept.
        importFiles(library.path(),
                    {bytesSource("Name.puz", test::tinyPuz(2)), bytesSource("Name.puz", test::tinyPuz(3)),
                     bytesSource("Name.pdf", "%PDF"), bytesSource("Name.pdf", "%PDF")});
        // "Name (2)" sorts before "Name." because a space comes before a dot.
        QCOMPARE(library.files(), (QStringList{"Added/Name (2).pdf", "Added/Name (2).puz",
                                               "Added/Name (3).puz", "Added/Name.pdf", "Added/Name.puz"}));
    }

    // Rows give the archive's bytes, the files expected under the library and the skip messages.
    // Problems with the archive as a whole are reported as archive.zip, the name importsArchives
    // gives it, and problems with an entry under the entry's own name.
    void importsArchives_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("skipped");

        // Folder entries are passed over without a message, and folder names are dropped from the
        // written path. The third argument of add is the ZIP compression method, where 0 means
        // stored.
        QTest::newRow("puzzles in folders") << ZipBuilder()
                                                   .add("2024/", {}, 0)
                                                   .add("2024/Jan/one.puz", test::tinyPuz(1))
                                                   .add("two.ipuz", ipuz(), 0)
                                                   .build()
                                            << QStringList{"Added/one.puz", "Added/two.puz"} << QStringList();
        QTest::newRow("only text") << ZipBuilder().add("readme.txt", "hello").build() << QStringList()
                                   << QStringList{"archive.zip: no crossword files inside"};
        ZipBuilder oversize;
        oversize.add("big.puz", test::tinyPuz());
        // The content is small and valid; only the declared size is one byte over the .puz limit.
        // The declaration alone is enough for a skip.
        oversize.files[0].declaredSize = 1048577;
        QTest::newRow("only an oversize puzzle")
            << oversize.build() << QStringList() << QStringList{"big.puz: too large to be a crossword"};
        const QByteArray innermost = ZipBuilder().add("deepest.puz", test::tinyPuz(3)).build();
        const QByteArray inner =
            ZipBuilder().add("inner.puz", test::tinyPuz(2)).add("innermost.zip", innermost, 0).build();
        // Archives are followed one level down. inner.puz is taken from sub/inner.ZIP, but
        // innermost.zip inside that is not opened, so deepest.puz is neither written nor reported.
        QTest::newRow("inner archives")
            << ZipBuilder().add("outer.puz", test::tinyPuz(1)).add("sub/inner.ZIP", inner).build()
            << QStringList{"Added/inner.puz", "Added/outer.puz"} << QStringList();
        // The message names the inner archive only; the outer one doesn't add a second message of
        // its own.
        QTest::newRow("inner archive without crosswords")
            << ZipBuilder().add("inner.zip", ZipBuilder().add("x.txt", "x").build()).build() << QStringList()
            << QStringList{"inner.zip: no crossword files inside"};
        // An unreadable inner archive costs one skip, and the entries after it are still imported.
        QTest::newRow("not an archive inside")
            << ZipBuilder().add("inner.zip", "not a zip").add("ok.puz", test::tinyPuz()).build()
            << QStringList{"Added/ok.puz"} << QStringList{"inner.zip: not a readable .zip"};
        ZipBuilder zip64;
        zip64.add("a.puz", test::tinyPuz());
        zip64.zip64 = true;
        QTest::newRow("zip64") << zip64.build() << QStringList()
                               << QStringList{"archive.zip: archive format not supported"};
        ZipBuilder many;
        // None of these entries is a crossword, yet the message is about their number, so the
        // count takes precedence over the "no crossword files inside" message.
        for (int i = 0; i < 2001; ++i)
            many.add("f" + QByteArray::number(i) + ".txt", {}, 0);
        QTest::newRow("2001 entries")
            << many.build() << QStringList() << QStringList{"archive.zip: archive has too many files"};
        // Method 14 can't be unpacked, which affects that entry alone: fine.puz is still written.
        QTest::newRow("unsupported method")
            << ZipBuilder().add("odd.puz", test::tinyPuz(), 14).add("fine.puz", test::tinyPuz(1)).build()
            << QStringList{"Added/fine.puz"} << QStringList{"odd.puz: unsupported compression"};
        ZipBuilder bomb;
        bomb.add("bomb.puz", QByteArray(4'000'000, 'A'));
        // The opposite of the oversize row: the entry declares 200 bytes, well within the limit,
        // but holds 4,000,000. The limit therefore has to apply to the bytes actually unpacked,
        // not just to the declaration.
        bomb.files[0].declaredSize = 200;
        QTest::newRow("zip bomb") << bomb.build() << QStringList()
                                  << QStringList{"bomb.puz: too large to be a crossword"};
        // Only the last part of an entry's path is used, with both slashes and backslashes taken
        // as separators.
        QTest::newRow("climbing entry name")
            << ZipBuilder()
                   .add("../../../escape.puz", test::tinyPuz())
                   .add("..\\..\\other.puz", test::tinyPuz(1))
                   .build()
            << QStringList{"Added/escape.puz", "Added/other.puz"} << QStringList();
        // This entry is skipped with a reason; unlike the AES archives below, it doesn't end the
        // run with a request for a passphrase.
        QTest::newRow("ZipCrypto") << test::libraryFixture("zipcrypto.zip") << QStringList()
                                   << QStringList{
                                          "secret.puz: uses old-style ZipCrypto encryption, which is easily "
                                          "broken; re-create it with AES-256"};
    }
    void importsArchives() {
        QFETCH(QByteArray, archive);
        QFETCH(QStringList, written);
        QFETCH(QStringList, skipped);
        TempFolder library;
        const ImportResult result =
            importFiles(library.filePath("lib"), {bytesSource("archive.zip", archive)});
        QStringList files = library.files();
        // Takes the prefix off so that the rows can be written relative to the library.
        for (QString &file : files)
            file.remove(0, 4); // "lib/"
        QCOMPARE(files, written);
        QCOMPARE(result.skipped, skipped);
        QCOMPARE(result.added, written.size());
    }

    // An archive whose only puzzle is already known did contain a crossword, so it must count as a
    // duplicate and not give the "no crossword files inside" message. With nothing added, the
    // summary starts at the duplicates.
    void archiveOfDuplicatesSaysSo() {
        TempFolder library;
        const ImportResult result = importFiles(
            library.path(), {bytesSource("a.zip", ZipBuilder().add("a.puz", test::tinyPuz()).build())},
            {PuzFile::parse(test::tinyPuz()).key()});
        QCOMPARE(result.duplicates, 1);
        QCOMPARE(result.skipped, QStringList());
        QCOMPARE(importSummary(result), QStringLiteral("1 already in your library."));
    }

    // All three AES key lengths are covered, and the last row has a passphrase with characters
    // outside ASCII, which makes its text encoding matter.
    void opensEncryptedArchives_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("passphrase");
        QTest::newRow("AES-128") << "aes128.zip"
                                 << "crossword";
        QTest::newRow("AES-192") << "aes192.zip"
                                 << "crossword";
        QTest::newRow("AES-256") << "aes256.zip"
                                 << "crossword";
        QTest::newRow("non-ASCII passphrase")
            << "aes256-unicode.zip" << QStringLiteral("Kreuzworträtsel-密码");
    }
    void opensEncryptedArchives() {
        QFETCH(QString, file);
        QFETCH(QString, passphrase);
        TempFolder library;
        const QList<ImportSource> sources{bytesSource("first.puz", test::tinyPuz(1)),
                                          bytesSource(file, test::libraryFixture(file))};
        // One run, three attempts: each carries on where the last one stopped.
        const auto soFar = std::make_shared<ImportResult>();
        const auto attempt = [&](std::optional<QString> tried) {
            return test::runTask(importSources(library.path(), sources, {}, tried, soFar));
        };
        QVERIFY_THROWS_EXCEPTION(ZipPasswordNeeded, attempt(std::nullopt));
        QCOMPARE(library.files(), QStringList{"Added/first.puz"}); // written before the run ended
        QVERIFY_THROWS_EXCEPTION(ZipPasswordWrong, attempt(QStringLiteral("wrong")));
        const ImportResult result = attempt(passphrase);
        // Counts accumulate over the attempts: first.puz from the first one and secret.puz from
        // the third. Were first.puz taken again on a retry, it would show up as a duplicate or a
        // second file.
        QCOMPARE(result.added, 2);
        QCOMPARE(result.duplicates, 0);
        QCOMPARE(library.files(), (QStringList{"Added/first.puz", "Added/secret.puz"}));
        // Decryption must give back the original file byte for byte.
        QCOMPARE(library.read("Added/secret.puz"), test::libraryFixture("secret.puz"));
    }

    // An archive whose plain entry comes before the encrypted one: the retry
    // takes only the encrypted entry.
    void retryPassesOverEntriesAlreadyTaken() {
        TempFolder library;
        QByteArray secret = test::libraryFixture("aes256.zip");
        // The encrypted archive is nested between two plain entries, so the passphrase has to
        // reach an inner archive, and the retry has to resume in the middle of the outer one.
        const QList<ImportSource> sources{bytesSource("outer.zip", ZipBuilder()
                                                                       .add("plain.puz", test::tinyPuz(2))
                                                                       .add("inner.zip", secret)
                                                                       .add("late.puz", test::tinyPuz(3))
                                                                       .build())};
        const auto soFar = std::make_shared<ImportResult>();
        QVERIFY_THROWS_EXCEPTION(ZipPasswordNeeded, test::runTask(importSources(library.path(), sources, {},
                                                                                std::nullopt, soFar)));
        const ImportResult result =
            test::runTask(importSources(library.path(), sources, {}, QStringLiteral("crossword"), soFar));
        // plain.puz, secret.puz and late.puz, each counted once over both runs. Starting the outer
        // archive afresh would make plain.puz a duplicate.
        QCOMPARE(result.added, 3);
        QCOMPARE(result.duplicates, 0);
        QCOMPARE(result.skipped, QStringList());
        QCOMPARE(library.files(), (QStringList{"Added/late.puz", "Added/plain.puz", "Added/secret.puz"}));
    }

    void lockedPuzzleWithoutCodeIsSkippedWithTheReason() {
        TempFolder library;
        PuzBuilder locked;
        // Ten letters at width 5 make a grid of two rows.
        locked.solution = "WORDSLARKS";
        locked.width = 5;
        locked.lockCode = 1234;
        locked.lockChecksum = 0xFFFF; // no code gives it
        const ImportResult result = importFiles(library.path(), {bytesSource("locked.puz", locked.build())});
        // The puzzle parses, but without its answers it isn't kept: there is a skip with the
        // reason and no file in the library.
        QCOMPARE(result.skipped, QStringList{"locked.puz: locked, and no code unlocks its answers"});
        QCOMPARE(library.files(), QStringList());
    }

    void skipsAlteredEncryptedEntries() {
        QByteArray archive = test::libraryFixture("aes256.zip");
        // Finds where the encrypted data starts. In a ZIP local header, the two bytes at offset 28
        // hold the length of the extra field, which follows the name; 10 is the length of
        // "secret.puz". Reading at a fixed offset relies on this entry being the first in the
        // archive.
        const qsizetype nameEnd = archive.indexOf("secret.puz") + 10;
        const qsizetype data = nameEnd + qFromLittleEndian<quint16>(archive.constData() + 28);
        // AES-256 entries start with a 16-byte salt and a 2-byte password check, so this flips one
        // bit in the sixth byte of ciphertext. Salt and check stay intact, so the passphrase is
        // still accepted and the damage is reported as such, not as a wrong password.
        archive[data + 16 + 2 + 5] = char(archive[data + 16 + 2 + 5] ^ 0x40);
        TempFolder library;
        const ImportResult result =
            importFiles(library.path(), {bytesSource("a.zip", archive)}, {}, "crossword");
        QCOMPARE(result.skipped, QStringList{"secret.puz: damaged or altered archive"});
        QCOMPARE(result.added, 0);
    }

    // Parts with a zero count are left out and the rest are joined by a middle dot, with "puzzle"
    // in the singular for one. "Nothing was added." appears only when all three counts are zero;
    // two skips alone give "2 skipped."
    void summarises_data() {
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("duplicates");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QString>("summary");
        QTest::newRow("nothing") << 0 << 0 << 0 << "Nothing was added.";
        QTest::newRow("one") << 1 << 0 << 0 << "Added 1 puzzle.";
        QTest::newRow("all") << 3 << 1 << 2
                             << QStringLiteral(
                                    "Added 3 puzzles \u00b7 1 already in your library \u00b7 2 skipped.");
        QTest::newRow("only skipped") << 0 << 0 << 2 << "2 skipped.";
    }
    void summarises() {
        QFETCH(int, added);
        QFETCH(int, duplicates);
        QFETCH(int, skipped);
        QFETCH(QString, summary);
        ImportResult result{.added = added, .duplicates = duplicates};
        // The summary uses only the number of skips, so the name and reason can be anything.
        for (int i = 0; i < skipped; ++i)
            result.skip("f", "r");
        QCOMPARE(importSummary(result), summary);
    }

    // savePuzzleBytes returns the path relative to the library, or nullopt when nothing was
    // written. One result goes through all four calls and collects the duplicate and the skip.
    void savesForOtherFolders() {
        TempFolder library;
        const LibraryStore store(library.path());
        ImportResult result;
        QCOMPARE(savePuzzleBytes(store, test::tinyPuz(1), "2024-03-05", result, "Sources/Daily", "feed item"),
                 std::optional<QString>("Sources/Daily/2024-03-05.puz"));
        // No extension is given, so the format must be recognised from the bytes, and the .ipuz is
        // stored as .puz.
        QCOMPARE(savePuzzleBytes(store, ipuz(), "x", result, "Sources/Daily", "feed item"),
                 std::optional<QString>("Sources/Daily/x.puz"));
        QCOMPARE(savePuzzleBytes(store, test::tinyPuz(1), "again", result, "Sources/Daily", "feed item"),
                 std::nullopt);
        QCOMPARE(savePuzzleBytes(store, "<html>", "page", result, "Sources/Daily", "feed item"),
                 std::nullopt);
        QCOMPARE(result.duplicates, 1);
        // The message uses the label passed last, not the intended file name "page".
        QCOMPARE(result.skipped, QStringList{"feed item: not a crossword file"});
    }

    void importsLinks() {
        test::LoopbackHttpServer server;
        QVERIFY(server.listen());
        // The saved name comes from the address the redirect leads to, with %20 decoded, and not
        // from "/go".
        server.serve("/go", HttpResponse::redirect("/files/Weekly%20Puzzle.puz"));
        server.serve("/files/Weekly%20Puzzle.puz",
                     HttpResponse::text(test::tinyPuz(1), "application/octet-stream"));
        server.serve("/pack.zip", HttpResponse::text(ZipBuilder().add("z.puz", test::tinyPuz(2)).build()));
        // A path without an extension: the content identifies it as .ipuz, and the last part of
        // the path names the file.
        server.serve("/doc", HttpResponse::text(ipuz("Linked")));
        server.serve("/page.html", HttpResponse::text("<html>download page</html>", "text/html"));
        TempFolder library;
        for (const char *path : {"/go", "/pack.zip", "/doc"}) {
            const ImportResult result = test::runTask(importUrl(
                library.path(), "  " + server.url(QString::fromLatin1(path)) + " ", {}, std::nullopt));
            QCOMPARE(result.added, 1);
        }
        QCOMPARE(library.files(), (QStringList{"Added/Weekly Puzzle.puz", "Added/doc.puz", "Added/z.puz"}));
        // Returns the message of the UserError thrown, or an empty string if the import succeeds,
        // so an unexpected success fails the comparison. Other exception types pass through.
        const auto failure = [&](const QString &link) {
            try {
                test::runTask(importUrl(library.path(), link, {}, std::nullopt));
                return QString();
            } catch (const UserError &error) {
                return error.message();
            }
        };
        QCOMPARE(
            failure(server.url("/page.html")),
            QStringLiteral("That link didn't lead to a .puz, .ipuz or .zip file. Some sites show a download "
                           "page first; download the file and add it from your computer instead."));
        // Nothing is served at this path, so the server's 404 has to reach the user as a readable
        // message.
        QCOMPARE(failure(server.url("/missing.puz")),
                 QStringLiteral("The website answered with an error (404)."));
        // A scheme other than the web's, no scheme, no host and an empty string all get the same
        // message.
        for (const QString &bad : {QStringLiteral("ftp://127.0.0.1/a.puz"), QStringLiteral("puzzle.puz"),
                                   QStringLiteral("https://"), QString()})
            QCOMPARE(failure(bad),
                     QStringLiteral("That doesn't look like a web link. It should start with https://"));
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included in that same file, after the class
// definition, so the include below has to stay after the class.
WORDLARK_TEST(TestImport)
#include "tst_import.moc"
