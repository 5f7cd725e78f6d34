#include "base/errors.h"
#include "puzzle/puz_file.h"
#include "testsupport/puz_builder.h"
#include "testsupport/test_registry.h"

#include <QRandomGenerator>
#include <QTest>

using namespace wordlark;
using test::PuzBuilder;

Q_DECLARE_METATYPE(PuzBuilder)

namespace {

QString parseError(const QByteArray &bytes) {
    try {
        PuzFile::parse(bytes);
    } catch (const FormatError &error) {
        return error.message();
    }
    return {};
}

QString summaryError(const QByteArray &bytes) {
    try {
        PuzSummary::read(bytes);
    } catch (const FormatError &error) {
        return error.message();
    }
    return {};
}

// A square grid of `side` letters, every word clued.
PuzBuilder openGrid(int side) {
    PuzBuilder b;
    b.width = b.height = side;
    b.solution = QByteArray(side * side, 'A');
    b.withGeneratedClues();
    return b;
}

// A 15 × 15 of English fill with a few blocks, as a locked file would hold.
PuzBuilder englishGrid() {
    const QByteArray text = "THEQUICKBROWNFOXJUMPSOVERTHELAZYDOGWHILEPACKINGMYBOXWITHFIVEDOZENLIQUORJUGS";
    PuzBuilder b;
    b.width = b.height = 15;
    b.solution.clear();
    for (int i = 0; i < 225; ++i)
        b.solution += (i % 15 == 4 && (i / 15) % 3 == 1) || i % 37 == 36 ? '.' : text.at(i % text.size());
    b.title = "Locked";
    b.withGeneratedClues();
    return b;
}

PuzBuilder locked(PuzBuilder b, int code) {
    b.lockCode = code;
    return b;
}

QByteArray rebusSquares(int n, QList<QPair<int, char>> marks) {
    QByteArray grid(n, '\0');
    for (const auto &[index, value] : marks)
        grid[index] = value;
    return grid;
}

} // namespace

class PuzReaderTest : public QObject {
    Q_OBJECT

private slots:
    void keyVectors() {
        QCOMPARE(fnv1aKey(QStringLiteral("abc")), QStringLiteral("e71fa2190541574b"));
        const PuzFile tiny = PuzFile::parse(PuzBuilder{}.build());
        QCOMPARE(tiny.identity(), QStringLiteral("2\u00D72|ABCD|Tiny|Me"));
        QCOMPARE(tiny.key(), QStringLiteral("1d126df00b13fb6c"));
    }

    void readsFields() {
        PuzBuilder b;
        b.width = 3;
        b.height = 2;
        b.solution = "CAT.ox";
        b.title = "  Pets ";
        b.author = "Ann";
        b.copyright = "\xC2\xA9 2024";
        b.clues = {"Feline", "Bovine", "Unused?"};
        b.notes = "Line one\n\n\n\nLine two";
        const PuzFile puz = PuzFile::parse(b.build());
        QCOMPARE(puz.width(), 3);
        QCOMPARE(puz.height(), 2);
        QCOMPARE(puz.solution(), QStringLiteral("CAT.ox"));
        QCOMPARE(puz.title(), QStringLiteral("Pets"));
        QCOMPARE(puz.copyright(), QStringLiteral("\u00A9 2024"));
        QCOMPARE(puz.clues(), QStringList({"Feline", "Bovine", "Unused?"}));
        QCOMPARE(puz.notes(), QStringLiteral("Line one\n\nLine two"));
        QCOMPARE(puz.answers(), QStringList({"C", "A", "T", "", "O", "X"}));
        QCOMPARE(puz.circles(), QList<bool>(6, false));
        QCOMPARE(puz.identity(), QStringLiteral("3\u00D72|CAT.ox|Pets|Ann"));
    }

    void formatErrors_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        const QString tooLarge = QStringLiteral("File is too large to be a crossword");
        const QString notPuz = QStringLiteral("Not an Across Lite .puz file");
        const QString size = QStringLiteral("Grid size is out of range");
        const QString clues = QStringLiteral("Too many clues for the grid");
        const QString cut = QStringLiteral("File is cut short");
        const QString grid = QStringLiteral("Unreadable answer grid");

        QByteArray padded = PuzBuilder{}.build();
        padded.append(1048576 - padded.size(), '\0');
        QTest::newRow("exactly 1 MiB") << padded << QString();
        QTest::newRow("one byte more") << padded + '\0' << tooLarge;
        QTest::newRow("oversized garbage") << QByteArray(1048577, 'x') << tooLarge;

        QTest::newRow("51 bytes with magic") << PuzBuilder{}.build().left(51) << notPuz;
        QByteArray wrongMagic = PuzBuilder{}.build();
        wrongMagic[5] = 'x';
        QTest::newRow("wrong magic") << wrongMagic << notPuz;
        QTest::newRow("empty") << QByteArray() << notPuz;

        for (const auto &[w, h, message] : {std::tuple{0, 5, size}, std::tuple{5, 0, size},
                                            std::tuple{61, 1, size}, std::tuple{1, 61, size}}) {
            PuzBuilder b;
            b.width = w;
            b.height = h;
            b.solution = QByteArray(w * h, 'A');
            QTest::addRow("size %dx%d", w, h) << b.build() << message;
        }
        QTest::newRow("60x60") << openGrid(60).build() << QString();

        PuzBuilder maxClues;
        maxClues.clueCount = 8;
        QTest::newRow("2n clues") << maxClues.build() << QString();
        PuzBuilder tooMany;
        tooMany.clueCount = 9;
        QTest::newRow("2n+1 clues") << tooMany.build() << clues;

        const QByteArray full = PuzBuilder{}.build();
        QTest::newRow("ends after fill grid") << full.left(52 + 8) << QString();
        QTest::newRow("ends inside fill grid") << full.left(52 + 7) << cut;

        PuzBuilder zeroByte;
        zeroByte.solution = QByteArray("AB\0D", 4);
        QTest::newRow("NUL in solution") << zeroByte.build() << grid;
        PuzBuilder highByte;
        highByte.solution = "AB\x7F"
                            "D";
        QTest::newRow("DEL in solution") << highByte.build() << grid;
    }

    void formatErrors() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(parseError(bytes), message);
        QCOMPARE(summaryError(bytes), message);
    }

    void fileEndingEarlyGivesEmptyTexts() {
        PuzBuilder b;
        b.clues = {"One", "Two", "Three", "Four"};
        const PuzFile puz = PuzFile::parse(b.build().left(52 + 8));
        QVERIFY(puz.title().isEmpty());
        QVERIFY(puz.author().isEmpty());
        QVERIFY(puz.notes().isEmpty());
        QCOMPARE(puz.clues(), QStringList(4, QString()));
        QCOMPARE(puz.identity(), QStringLiteral("2\u00D72|ABCD||"));
    }

    void latin1TitleKeepsControlCharacterInIdentity() {
        PuzBuilder b;
        b.title = "Bob\x92s puzzle"; // a Windows apostrophe: not valid UTF-8
        const PuzFile puz = PuzFile::parse(b.build());
        QCOMPARE(puz.title(), QStringLiteral("Bobs puzzle"));
        QCOMPARE(puz.identity(), QStringLiteral("2\u00D72|ABCD|Bob\u0092s puzzle|Me"));
    }

    void utf8TextIsDecoded() {
        PuzBuilder b;
        b.author = "Jos\xC3\xA9";
        QCOMPARE(PuzFile::parse(b.build()).author(), QStringLiteral("Jos\u00E9"));
    }

    void lowerCaseSolutionGivesUpperCaseAnswer() {
        PuzBuilder b;
        b.solution = "abCD";
        const PuzFile puz = PuzFile::parse(b.build());
        QCOMPARE(puz.answers(), QStringList({"A", "B", "C", "D"}));
        QCOMPARE(puz.solution(), QStringLiteral("abCD"));
        QVERIFY(puz.identity().contains(QStringLiteral("|abCD|")));
    }

    void lockedSolutionOpensUnlocked_data() {
        QTest::addColumn<PuzBuilder>("unlocked");
        QTest::addColumn<int>("code");
        QTest::newRow("15x15, code 1234") << englishGrid() << 1234;
        QTest::newRow("15x15, code 9999") << englishGrid() << 9999;
        QTest::newRow("15x15, code 0007") << englishGrid() << 7;
        PuzBuilder odd = englishGrid();
        odd.solution[0] = '.'; // an odd number of letters
        QTest::newRow("odd letter count") << odd.withGeneratedClues() << 4821;
        PuzBuilder diagramless = englishGrid();
        diagramless.solution.replace('.', ':');
        QTest::newRow("diagramless") << diagramless << 3141;
    }

    void lockedSolutionOpensUnlocked() {
        QFETCH(PuzBuilder, unlocked);
        QFETCH(int, code);
        const QByteArray lockedBytes = locked(unlocked, code).build();
        QVERIFY2(lockedBytes.mid(52, 225) != unlocked.solution, "the fixture should store scrambled letters");
        const PuzFile plain = PuzFile::parse(unlocked.build());
        const PuzFile opened = PuzFile::parse(lockedBytes);
        QCOMPARE(opened.solution(), plain.solution());
        QCOMPARE(opened.answers(), plain.answers());
        QCOMPARE(opened.key(), plain.key());
        QCOMPARE(PuzSummary::read(lockedBytes).key, plain.key());
    }

    void lockedSolutionWithoutFittingCodeIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        PuzBuilder damaged = locked(englishGrid(), 1234);
        // No code of the 10,000 gives this checksum for the fixture's letters.
        damaged.lockChecksum = 1;
        QTest::newRow("damaged checksum") << damaged.build();
        QByteArray digit = locked(englishGrid(), 1234).build();
        digit[52 + 3] = '7'; // the lock scrambles only letters
        QTest::newRow("a digit among the letters") << digit;
    }

    void lockedSolutionWithoutFittingCodeIsRefused() {
        QFETCH(QByteArray, bytes);
        const QString sentence = QStringLiteral("This puzzle is locked, and no code unlocks its answers");
        QCOMPARE(parseError(bytes), sentence);
        QCOMPARE(summaryError(bytes), sentence);
        QVERIFY_THROWS_EXCEPTION(LockedPuzzleError, PuzFile::parse(bytes));
    }

    void diagramlessColonsAreBlocks() {
        // A:B:
        // CDEF
        // G:H:
        PuzBuilder b;
        b.width = 4;
        b.height = 3;
        b.solution = "A:B:CDEFG:H:";
        b.clues = {"1D", "2D", "3A"};
        const PuzFile puz = PuzFile::parse(b.build());
        QCOMPARE(puz.solution(), QStringLiteral("A.B.CDEFG.H."));
        QCOMPARE(puz.answers(), QStringList({"A", "", "B", "", "C", "D", "E", "F", "G", "", "H", ""}));
        const Numbering n = puz.number();
        QCOMPARE(n.numbers, QList<int>({1, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(n.across, (std::map<int, QString>{{3, "3A"}}));
        QCOMPARE(n.down, (std::map<int, QString>{{1, "1D"}, {2, "2D"}}));
        // The key is made from the grid as stored, so it is the one earlier versions gave.
        QCOMPARE(puz.identity(), QStringLiteral("4\u00D73|A:B:CDEFG:H:|Tiny|Me"));
        QCOMPARE(PuzSummary::read(b.build()).key, puz.key());
    }

    void prefixBeforeTheFileIsSkipped_data() {
        QTest::addColumn<int>("prefixLength");
        QTest::addColumn<bool>("read");
        QTest::newRow("13 bytes") << 13 << true;
        QTest::newRow("64 bytes") << 64 << true;
        QTest::newRow("65 bytes") << 65 << false;
    }

    void prefixBeforeTheFileIsSkipped() {
        QFETCH(int, prefixLength);
        QFETCH(bool, read);
        PuzBuilder b = englishGrid();
        b.addSection("GEXT", QByteArray(225, '\x80'));
        const PuzFile plain = PuzFile::parse(b.build());
        b.prefix = QByteArray(prefixLength, '\x01');
        const QByteArray bytes = b.build();
        QCOMPARE(PuzFile::looksLikePuz(bytes), read);
        if (!read) {
            QCOMPARE(parseError(bytes), QStringLiteral("Not an Across Lite .puz file"));
            return;
        }
        const PuzFile prefixed = PuzFile::parse(bytes);
        QCOMPARE(prefixed.answers(), plain.answers());
        QCOMPARE(prefixed.clues(), plain.clues());
        QCOMPARE(prefixed.circles(), plain.circles());
        QCOMPARE(prefixed.key(), plain.key());
        QCOMPARE(PuzSummary::read(bytes).key, plain.key());
    }

    void extraSections_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QList<bool>>("circles");

        const QStringList plain{"A", "B", "C", "D"};
        const QList<bool> none(4, false);
        const QByteArray table = " 0 : HEART ; 1:DIAMOND;";

        QTest::newRow("GEXT circles")
            << PuzBuilder{}.addSection("GEXT", QByteArray("\x80\x00\x00\x80", 4)).build() << plain
            << QList<bool>{true, false, false, true};
        QTest::newRow("GEXT other bits ignored")
            << PuzBuilder{}.addSection("GEXT", QByteArray("\x40\x20\x00\x01", 4)).build() << plain << none;
        QTest::newRow("GEXT one byte short")
            << PuzBuilder{}.addSection("GEXT", QByteArray("\x80\x80\x80", 3)).build() << plain << none;
        QTest::newRow("later GEXT wins") << PuzBuilder{}
                                                .addSection("GEXT", QByteArray("\x80\x00\x00\x00", 4))
                                                .addSection("GEXT", QByteArray("\x00\x80\x00\x00", 4))
                                                .build()
                                         << plain << QList<bool>{false, true, false, false};

        QTest::newRow("rebus") << PuzBuilder{}
                                      .addSection("GRBS", rebusSquares(4, {{0, 1}, {3, 2}}))
                                      .addSection("RTBL", table)
                                      .build()
                               << QStringList{"HEART", "B", "C", "DIAMOND"} << none;
        QTest::newRow("table before grid")
            << PuzBuilder{}.addSection("RTBL", table).addSection("GRBS", rebusSquares(4, {{1, 2}})).build()
            << QStringList{"A", "DIAMOND", "C", "D"} << none;
        QTest::newRow("long value cut, bad entries ignored")
            << PuzBuilder{}
                   .addSection("GRBS", rebusSquares(4, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}))
                   .addSection("RTBL", "0:THIRTEENCHARS; 1:!!!; 256:X; x:Y;:Z;3:ok")
                   .build()
            << QStringList{"THIRTEENCH", "B", "C", "OK"} << none;
        QTest::newRow("missing table key falls back to letter")
            << PuzBuilder{}.addSection("GRBS", rebusSquares(4, {{2, 9}})).addSection("RTBL", table).build()
            << plain << none;
        QTest::newRow("two RTBL add up, later key replaces")
            << PuzBuilder{}
                   .addSection("GRBS", rebusSquares(4, {{0, 1}, {1, 2}, {2, 3}}))
                   .addSection("RTBL", "0:ONE;1:TWO")
                   .addSection("RTBL", "1:DEUX;2:TROIS")
                   .build()
            << QStringList{"ONE", "DEUX", "TROIS", "D"} << none;
        QTest::newRow("later GRBS wins") << PuzBuilder{}
                                                .addSection("RTBL", table)
                                                .addSection("GRBS", rebusSquares(4, {{0, 1}}))
                                                .addSection("GRBS", rebusSquares(4, {{1, 1}}))
                                                .build()
                                         << QStringList{"A", "HEART", "C", "D"} << none;
        QTest::newRow("rebus on a block stays empty") << [] {
            PuzBuilder b;
            b.solution = "A.CD";
            return b.addSection("GRBS", rebusSquares(4, {{1, 1}})).addSection("RTBL", "0:X").build();
        }() << QStringList{"A", "", "C", "D"} << none;

        PuzBuilder thirtyThird;
        for (int i = 0; i < 32; ++i)
            thirtyThird.addSection("LTIM", "0,0");
        thirtyThird.addSection("GEXT", QByteArray(4, '\x80'));
        QTest::newRow("33rd section unread") << thirtyThird.build() << plain << none;
        PuzBuilder thirtySecond;
        for (int i = 0; i < 31; ++i)
            thirtySecond.addSection("LTIM", "0,0");
        thirtySecond.addSection("GEXT", QByteArray(4, '\x80'));
        QTest::newRow("32nd section read") << thirtySecond.build() << plain << QList<bool>(4, true);

        PuzBuilder overrun;
        overrun.sections.append({"GEXT", QByteArray(4, '\x80'), 40});
        QTest::newRow("section running past the end") << overrun.build() << plain << none;
    }

    void extraSections() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, answers);
        QFETCH(QList<bool>, circles);
        const PuzFile puz = PuzFile::parse(bytes);
        QCOMPARE(puz.answers(), answers);
        QCOMPARE(puz.circles(), circles);
    }

    void numbering() {
        // A.B.
        // CDEF
        // G.H.
        PuzBuilder b;
        b.width = 4;
        b.height = 3;
        b.solution = "A.B.CDEFG.H.";
        b.clues = {"1D", "2D", "3A", "surplus"};
        const Numbering n = PuzFile::parse(b.build()).number();
        QCOMPARE(n.numbers, QList<int>({1, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(n.across, (std::map<int, QString>{{3, "3A"}}));
        QCOMPARE(n.down, (std::map<int, QString>{{1, "1D"}, {2, "2D"}}));
    }

    void numberingWithTooFewClues() {
        PuzBuilder b;
        b.clues = {"Only across"};
        const Numbering n = PuzFile::parse(b.build()).number();
        QCOMPARE(n.numbers, QList<int>({1, 2, 3, 0}));
        QCOMPARE(n.across, (std::map<int, QString>{{1, "Only across"}, {3, ""}}));
        QCOMPARE(n.down, (std::map<int, QString>{{1, ""}, {2, ""}}));
    }

    void looksLikePuz() {
        QVERIFY(PuzFile::looksLikePuz(PuzBuilder{}.build()));
        QVERIFY(PuzFile::looksLikePuz(QByteArray("\0\0ACROSS&DOWN\0", 14)));
        QVERIFY(!PuzFile::looksLikePuz(QByteArray("\0\0ACROSS&DOWN", 13)));
        QVERIFY(!PuzFile::looksLikePuz("{\"version\":\"http://ipuz.org/v2\"}"));
    }

    // Bad input never crashes: it parses or it fails with a format error, and
    // the library's summary reader accepts, refuses and describes it alike.
    void survivesRandomAndMutatedBytes() {
        QRandomGenerator random(20241215);
        const QList<QByteArray> seeds{
            PuzBuilder{}.build(),
            openGrid(15).addSection("GEXT", QByteArray(225, '\x80')).build(),
            PuzBuilder{}.addSection("GRBS", rebusSquares(4, {{0, 1}})).addSection("RTBL", "0:HEART;").build(),
            [] {
                // Small, so that the 10,000 codes tried per variant stay cheap.
                PuzBuilder small;
                small.width = small.height = 5;
                small.solution = "WORDS.LARK.NOTES.ROAMSTEAD";
                small.solution.chop(1);
                return locked(small.withGeneratedClues(), 2468).build();
            }(),
            [] {
                PuzBuilder diagramless = englishGrid();
                diagramless.solution.replace('.', ':');
                diagramless.prefix = "13 bytes here";
                return diagramless.build();
            }(),
        };
        int parsed = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = seeds[round % seeds.size()];
            switch (round % 4) {
            case 0: // flip bytes
                for (int k = 0; k < 8; ++k)
                    bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
                break;
            case 1: // truncate
                bytes.truncate(random.bounded(int(bytes.size()) + 1));
                break;
            case 2: // random tail after a valid header
                bytes.truncate(52);
                for (int k = random.bounded(400); k > 0; --k)
                    bytes.append(char(random.bounded(256)));
                bytes[0x2C] = char(random.bounded(62));
                bytes[0x2D] = char(random.bounded(62));
                break;
            default: // pure noise
                bytes = QByteArray(random.bounded(600), '\0');
                for (char &c : bytes)
                    c = char(random.bounded(256));
            }
            const QString error = parseError(bytes);
            QCOMPARE(summaryError(bytes), error);
            if (!error.isEmpty())
                continue;
            const PuzFile puz = PuzFile::parse(bytes);
            QCOMPARE(puz.answers().size(), puz.squareCount());
            QCOMPARE(puz.key().size(), 16);
            puz.number();
            const PuzSummary summary = PuzSummary::read(bytes);
            QCOMPARE(summary.width, puz.width());
            QCOMPARE(summary.height, puz.height());
            QCOMPARE(summary.title, puz.title());
            QCOMPARE(summary.author, puz.author());
            QCOMPARE(summary.copyright, puz.copyright());
            QCOMPARE(summary.notes, puz.notes());
            QCOMPARE(summary.key, puz.key());
            ++parsed;
        }
        QVERIFY(parsed > 0);
    }
};

WORDLARK_TEST(PuzReaderTest)
#include "tst_puz_reader.moc"
