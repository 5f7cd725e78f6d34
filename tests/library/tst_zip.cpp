/*
 * Exercises reading of zip archives in two steps: the directory is parsed into entries, then an
 * entry is read from the same bytes under a size cap and with an optional passphrase. Plain
 * archives come from a builder whose fields are changed between add() and build(), which lets
 * headers contradict the data. Encrypted ones are mostly fixtures. Failures are compared by
 * message, or by exception type where a passphrase is missing or wrong. The last test feeds random
 * and mutated bytes through both steps.
 */
#include "archive/aes_zip.h"
#include "archive/zip_archive.h"
#include "base/errors.h"
#include "library_fixtures.h"
#include "testsupport/fixture_file.h"
#include "testsupport/test_registry.h"
#include "testsupport/zip_builder.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

using namespace wordlark;
using test::ZipBuilder;

namespace {

// The reason a call failed with, "" when it did not fail.
template <typename Call> QString failureOf(Call call) {
    // An exception outside FormatError leaves this function, so it cannot pass for an expected
    // message.
    try {
        call();
        return {};
    } catch (const FormatError &error) {
        return error.message();
    }
}

// Reads the single entry of an archive. The same bytes go to both steps because the entry holds an
// offset into them. Leaving out the passphrase means none was given, which is distinct from giving
// a wrong one.
QByteArray readOnly(const QByteArray &archive, qint64 cap, std::optional<QString> passphrase = std::nullopt) {
    const QList<ZipEntry> entries = readZipDirectory(archive);
    // Aborts the run instead of throwing, so a badly built archive cannot be taken for the failure
    // under test.
    if (entries.size() != 1)
        qFatal("expected one entry");
    return entries.first().read(archive, cap, passphrase);
}

QByteArray aesExtra(int strength, quint16 method) {
    // The literal is split before "AE" because a hex escape takes in all hex digits that follow,
    // so \x00 would swallow both letters. The explicit length of 8 keeps the embedded zero bytes.
    QByteArray extra("\x01\x99\x07\x00\x02\x00"
                     "AE",
                     8);
    extra.append(char(strength));
    // The method is stored low byte first: 8 becomes 08 00. With the strength byte the record is 8
    // + 1 + 2 = 11 bytes long.
    extra.append(char(method & 0xFF));
    extra.append(char(method >> 8));
    return extra;
}

} // namespace

class TestZip : public QObject {
    Q_OBJECT

private slots:
    void readsDirectory() {
        ZipBuilder zip;
        zip.add("folder/", {}, 0).add("folder/a.puz", "AAAA").add("b.ipuz", "BB", 0);
        zip.files[1].flags = 0x0800;
        zip.comment = QByteArray(65535, 'c'); // the end record is found behind the longest comment
        const QList<ZipEntry> entries = readZipDirectory(zip.build());
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[1].name, QStringLiteral("folder/a.puz"));
        // No method was passed to add() for this entry, so 8, deflate, is the builder's default.
        QCOMPARE(entries[1].method, quint16(8));
        QCOMPARE(entries[1].flags, quint16(0x0800));
        QCOMPARE(entries[1].size, quint32(4));
        QCOMPARE(entries[2].name, QStringLiteral("b.ipuz"));
        QCOMPARE(entries[2].compressedSize, quint32(2));
    }

    void namesAreLatin1() {
        ZipBuilder zip;
        // A lone E9 byte is not valid UTF-8. Latin-1 maps each byte to the code point of the same
        // value, which gives U+00E9.
        zip.add("caf\xe9.puz", "x", 0);
        QCOMPARE(readZipDirectory(zip.build()).first().name, QStringLiteral("caf\u00e9.puz"));
    }

    void refusesDirectory_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("failure");
        const QString damaged = QStringLiteral("damaged archive");
        ZipBuilder one;
        one.add("a.puz", "AAAA");
        const QByteArray good = one.build();

        QTest::newRow("empty") << QByteArray() << QStringLiteral("not a readable .zip");
        QTest::newRow("text") << QByteArray("just some text, not an archive")
                              << QStringLiteral("not a readable .zip");
        QByteArray farEnd = good;
        // The comment length is a 16-bit field, so 65535 is its maximum and this is one byte more.
        // readsDirectory covers the longest distance that is still accepted.
        farEnd.append(65536, 'c'); // the record lies further back than any comment could push it
        QTest::newRow("end record too far back") << farEnd << QStringLiteral("not a readable .zip");

        ZipBuilder zip64 = one;
        zip64.zip64 = true;
        QTest::newRow("zip64") << zip64.build() << QStringLiteral("archive format not supported");

        ZipBuilder many;
        // One above the limit; acceptsLimits checks that 2000 entries still pass.
        for (int i = 0; i < 2001; ++i)
            many.add("f" + QByteArray::number(i) + ".txt", {}, 0);
        QTest::newRow("2001 entries") << many.build() << QStringLiteral("archive has too many files");

        ZipBuilder more = one;
        // The end record promises two entries but the directory holds one, so reading the second
        // runs out of records.
        more.declaredCount = 2;
        QTest::newRow("fewer records than stated") << more.build() << damaged;

        QByteArray beyond = good;
        const qsizetype end = beyond.lastIndexOf("PK\x05\x06");
        beyond[end + 16] = char(0x7F); // directory offset far past the end
        QTest::newRow("directory beyond the end") << beyond << damaged;

        // This is 25 * 1024 * 1024 + 1 bytes. Zeros contain no end record, so getting this message
        // shows that the size is checked before the search for one.
        QTest::newRow("over 25 MiB") << QByteArray(26214401, '\0') << QStringLiteral("archive is too large");
    }
    void refusesDirectory() {
        QFETCH(QByteArray, archive);
        QFETCH(QString, failure);
        QCOMPARE(failureOf([&] { readZipDirectory(archive); }), failure);
    }

    void acceptsLimits() {
        ZipBuilder many;
        for (int i = 0; i < 2000; ++i)
            many.add("f" + QByteArray::number(i) + ".txt", {}, 0);
        QCOMPARE(readZipDirectory(many.build()).size(), 2000);
    }

    void readsEntries_data() {
        QTest::addColumn<quint16>("method");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("cap");
        QTest::addColumn<QString>("failure");
        const QString tooLarge = QStringLiteral("too large to be a crossword");
        QTest::newRow("stored") << quint16(0) << 5000 << 5000 << QString();
        // The cap is inclusive: 5000 bytes pass under a cap of 5000 and 5001 do not, for stored
        // and deflated data alike.
        QTest::newRow("stored, one over") << quint16(0) << 5001 << 5000 << tooLarge;
        QTest::newRow("deflated") << quint16(8) << 5000 << 5000 << QString();
        QTest::newRow("deflated, one over") << quint16(8) << 5001 << 5000 << tooLarge;
        // An empty entry still has a short deflate stream, which must yield no bytes and no error.
        QTest::newRow("deflated, empty") << quint16(8) << 0 << 5000 << QString();
        QTest::newRow("bzip2") << quint16(12) << 10 << 5000 << QStringLiteral("unsupported compression");
    }
    void readsEntries() {
        QFETCH(quint16, method);
        QFETCH(int, size);
        QFETCH(int, cap);
        QFETCH(QString, failure);
        QByteArray data(size, Qt::Uninitialized);
        // The letters repeat every 9 bytes and the added shift every 7, so the pattern repeats
        // only every 63 bytes and shifted or misplaced output shows up in the comparison.
        for (int i = 0; i < size; ++i)
            data[i] = char("CROSSWORD"[i % 9] + i % 7);
        ZipBuilder zip;
        zip.add("p.puz", data, method);
        const QByteArray archive = zip.build();
        QByteArray read;
        QCOMPARE(failureOf([&] { read = readOnly(archive, cap); }), failure);
        if (failure.isEmpty())
            QCOMPARE(read, data);
    }

    void stopsAZipBomb() {
        // Declares 100 bytes but inflates to 16 MB; reading stops at the cap.
        ZipBuilder zip;
        zip.add("bomb.puz", QByteArray(16'000'000, '\0'));
        // The declared 100 bytes lie well under the cap of 1048576, so a check of the header alone
        // would let this through. The bytes must be counted as they are inflated.
        zip.files[0].declaredSize = 100;
        const QByteArray archive = zip.build();
        // Confirms that the archive really is small, so that its packed size cannot be what
        // triggers the failure.
        QVERIFY(archive.size() < 20'000);
        QCOMPARE(failureOf([&] { readOnly(archive, 1048576); }),
                 QStringLiteral("too large to be a crossword"));
    }

    void refusesDamagedEntries_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("failure");
        const QString damaged = QStringLiteral("damaged archive");
        ZipBuilder zip;
        zip.add("a.puz", QByteArray(3000, 'a'));
        const QByteArray good = zip.build();

        QByteArray badSignature = good;
        // The directory is found from the end of the archive and still parses. The damage only
        // shows when the entry is read and its local header is checked.
        badSignature[0] = 'X';
        QTest::newRow("local header signature") << badSignature << damaged;

        ZipBuilder longData = zip;
        longData.files[0].stored = deflateRawOf(QByteArray(3000, 'a')) + QByteArray(10, 'x');
        QByteArray beyond = longData.build();
        // Central directory says the data runs far past the end of the archive.
        const qsizetype central = beyond.indexOf("PK\x01\x02");
        // Bytes 20 to 23 of a central record hold the compressed size, low byte first. Setting the
        // top byte to 0x10 adds 0x10000000, about 268 million bytes.
        beyond[central + 23] = char(0x10);
        QTest::newRow("data beyond the end") << beyond << damaged;

        ZipBuilder truncated;
        truncated.add("a.puz", {}, 8);
        // Five bytes are only the start of the stream, so the input ends before the final block
        // does.
        truncated.files[0].stored = deflateRawOf(QByteArray(3000, 'a')).left(5);
        QTest::newRow("deflate cut short") << truncated.build() << damaged;

        ZipBuilder garbage;
        garbage.add("a.puz", {}, 8);
        // The low bits of the first byte mark a final block of type 3, which deflate reserves, so
        // decoding fails at once.
        garbage.files[0].stored = QByteArray("\xff\xff\xff\xff\xff\xff", 6);
        QTest::newRow("not deflate") << garbage.build() << QStringLiteral("invalid block type");
    }
    void refusesDamagedEntries() {
        QFETCH(QByteArray, archive);
        QFETCH(QString, failure);
        QCOMPARE(failureOf([&] { readOnly(archive, 1048576); }), failure);
    }

    void opensAesArchives_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("passphrase");
        QTest::newRow("AES-128, stored") << QStringLiteral("aes128.zip") << QStringLiteral("crossword");
        QTest::newRow("AES-192") << QStringLiteral("aes192.zip") << QStringLiteral("crossword");
        QTest::newRow("AES-256") << QStringLiteral("aes256.zip") << QStringLiteral("crossword");
        QTest::newRow("AES-256, non-ASCII passphrase")
            << QStringLiteral("aes256-unicode.zip") << QStringLiteral("Kreuzworträtsel-密码");
    }
    void opensAesArchives() {
        QFETCH(QString, file);
        QFETCH(QString, passphrase);
        const QByteArray archive = test::libraryFixture(file);
        QCOMPARE(readOnly(archive, 1048576, passphrase), test::libraryFixture(QStringLiteral("secret.puz")));
        // A missing passphrase and a wrong one raise different types, so a caller can tell a first
        // request from a repeated one.
        QVERIFY_THROWS_EXCEPTION(ZipPasswordNeeded, readOnly(archive, 1048576));
        QVERIFY_THROWS_EXCEPTION(ZipPasswordWrong, readOnly(archive, 1048576, QStringLiteral("crossw0rd")));
        // Only the non-ASCII row gets here. Its UTF-8 bytes are turned into one character each, so
        // "ä" becomes two characters. A reader that encoded passphrases as Latin-1 would turn them
        // back into the right bytes and accept this; encoding as UTF-8 gives other bytes and must
        // refuse.
        if (!passphrase.isEmpty() && passphrase.at(passphrase.size() - 1) > QChar(0x7F))
            QVERIFY_THROWS_EXCEPTION(ZipPasswordWrong,
                                     readOnly(archive, 1048576, QString::fromLatin1(passphrase.toUtf8())));
    }

    void detectsAlteredAesData_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("AES-128") << QStringLiteral("aes128.zip");
        QTest::newRow("AES-256") << QStringLiteral("aes256.zip");
    }
    void detectsAlteredAesData() {
        QFETCH(QString, file);
        QByteArray archive = test::libraryFixture(file);
        const ZipEntry entry = readZipDirectory(archive).first();
        const qsizetype header = entry.offset;
        // The data follows the 30 fixed bytes of the local header, the name and the extra field,
        // whose lengths stand at bytes 26 and 28. They are read from the local header because its
        // extra field may differ in length from the one in the directory.
        const qsizetype data = header + 30 + qFromLittleEndian<quint16>(archive.constData() + header + 26) +
                               qFromLittleEndian<quint16>(archive.constData() + header + 28);
        // AES data starts with a salt, 8 bytes for AES-128 and 16 for AES-256, then 2 bytes that
        // verify the passphrase. For AES-128 the flipped byte is thus number 8 + 2 + 3 = 13. Salt
        // and verifier stay intact, so the passphrase is accepted and the authentication code has
        // to catch the change.
        const int saltAndVerifier = file == QLatin1String("aes128.zip") ? 8 + 2 : 16 + 2;
        archive[data + saltAndVerifier + 3] = char(archive[data + saltAndVerifier + 3] ^ 0x01);
        QCOMPARE(failureOf([&] { entry.read(archive, 1048576, QStringLiteral("crossword")); }),
                 QStringLiteral("damaged or altered archive"));
    }

    void refusesZipCryptoWithoutAsking() {
        const QString expected = QStringLiteral(
            "uses old-style ZipCrypto encryption, which is easily broken; re-create it with AES-256");
        // The message must be the same with and without a passphrase: asking for one would be
        // pointless when the entry is refused anyway.
        QCOMPARE(failureOf([&] { readOnly(test::libraryFixture(QStringLiteral("zipcrypto.zip")), 1048576); }),
                 expected);
        QCOMPARE(failureOf([&] {
                     readOnly(test::libraryFixture(QStringLiteral("zipcrypto.zip")), 1048576,
                              QStringLiteral("crossword"));
                 }),
                 expected);
        // Method 99 without the AES record counts as ZipCrypto too.
        ZipBuilder zip;
        zip.add("a.puz", "secret", 99);
        // Bit 0 of the flags marks the entry as encrypted.
        zip.files[0].flags = 1;
        QCOMPARE(failureOf([&] { readOnly(zip.build(), 1048576); }), expected);
    }

    void findsAesExtra_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<int>("strength"); // 0: none found
        QTest::addColumn<int>("method");
        const QByteArray timestamp("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
        QTest::newRow("alone") << aesExtra(3, 8) << 3 << 8;
        // The search has to step over foreign records by their stated size: here 4 header bytes
        // and 5 data bytes, which leads to offset 9, where the AES record starts.
        QTest::newRow("after another record") << timestamp + aesExtra(1, 0) << 1 << 0;
        QTest::newRow("none") << timestamp << 0 << 0;
        // The record still states 7 data bytes, but only 6 are left after its 4 header bytes.
        QTest::newRow("cut short") << aesExtra(3, 8).left(10) << 0 << 0;
        QByteArray small = aesExtra(2, 8);
        small[2] = 6; // data size must be above 6
        QTest::newRow("too small") << small << 0 << 0;
        QTest::newRow("empty") << QByteArray() << 0 << 0;
    }
    void findsAesExtra() {
        QFETCH(QByteArray, extra);
        QFETCH(int, strength);
        QFETCH(int, method);
        const std::optional<AesExtra> found = readAesExtra(extra);
        // Compared before the branch, so a record that was not found fails the row instead of
        // skipping the checks below.
        QCOMPARE(found.has_value(), strength != 0);
        if (found) {
            QCOMPARE(found->strength, strength);
            QCOMPARE(found->method, method);
        }
    }

    void refusesBadAesData_data() {
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("failure");
        // A length of 100 is enough for any key size, so only the strength can be the reason for
        // the failure.
        QTest::newRow("strength 0") << 0 << 100 << QStringLiteral("unsupported encryption strength");
        QTest::newRow("strength 4") << 4 << 100 << QStringLiteral("unsupported encryption strength");
        // The shortest valid data is salt, 2 verifier bytes and a 10-byte authentication code with
        // nothing between: 8 + 2 + 10 = 20 for AES-128 and 16 + 2 + 10 = 28 for AES-256. Both rows
        // are one byte short.
        QTest::newRow("AES-128 too short") << 1 << 19 << QStringLiteral("damaged archive");
        QTest::newRow("AES-256 too short") << 3 << 27 << QStringLiteral("damaged archive");
    }
    void refusesBadAesData() {
        QFETCH(int, strength);
        QFETCH(int, length);
        QFETCH(QString, failure);
        QCOMPARE(failureOf([&] { aesDecryptEntry(QByteArray(length, 'x'), QStringLiteral("pw"), strength); }),
                 failure);
    }

    void pbkdf2MatchesKnownValue() {
        // PBKDF2-HMAC-SHA1, 1000 iterations, as given by Python's hashlib.pbkdf2_hmac.
        QCOMPARE(pbkdf2Sha1("password", "salt", 20).toHex(),
                 QByteArray("6e88be8bad7eae9d9e10aa061224034fed48d03f"));
    }

    // Random and mutated archives only ever fail with the known exceptions.
    void survivesBadInput() {
        // The fixed seed gives the same archives on each run, so a failing round can be repeated.
        QRandomGenerator random(20240305);
        ZipBuilder zip;
        zip.add("a.puz", QByteArray(2000, 'a')).add("b.zip", "inner", 0).add("c.ipuz", "{}", 8);
        const QList<QByteArray> seeds{zip.build(), test::libraryFixture(QStringLiteral("aes256.zip")),
                                      test::libraryFixture(QStringLiteral("aes256-unicode.zip")),
                                      test::libraryFixture(QStringLiteral("zipcrypto.zip"))};
        for (int round = 0; round < 2000; ++round) {
            QByteArray bytes;
            if (round % 10 == 0) {
                bytes.resize(random.bounded(400));
                for (char &c : bytes)
                    c = char(random.bounded(256));
                // Adds an end record signature and up to 18 bytes after it, 22 in total like a
                // real end record, so that random input also gets past the search and into the
                // parsing of its fields.
                if (round % 20 == 0)
                    bytes += QByteArray("PK\x05\x06", 4) + bytes.left(18);
            } else {
                // The copy detaches when it is first written to, so the seeds stay intact for
                // later rounds.
                bytes = seeds[round % seeds.size()];
                const int changes = 1 + random.bounded(8);
                for (int i = 0; i < changes; ++i)
                    bytes[random.bounded(bytes.size())] = char(random.bounded(256));
                // Cutting at a random place often removes the end record, and may leave no bytes
                // at all.
                if (round % 7 == 0)
                    bytes.truncate(random.bounded(bytes.size()));
            }
            try {
                for (const ZipEntry &entry : readZipDirectory(bytes)) {
                    // The inner try lets the remaining entries be read after one has failed. A
                    // passphrase is always given, so a request for one is not caught and would
                    // fail the test.
                    try {
                        entry.read(bytes, 1048576, QStringLiteral("crossword"));
                    } catch (const FormatError &) {
                    } catch (const ZipPasswordWrong &) {
                    }
                }
            } catch (const FormatError &) {
            }
        }
    }

private:
    static QByteArray deflateRawOf(const QByteArray &bytes) { return test::deflateRaw(bytes); }
};

WORDLARK_TEST(TestZip)
#include "tst_zip.moc"
