// .jpz (Crossword Compiler XML) conversion: fixtures are written here, plain
// and zipped.
#include "tst_jpz.h"

#include "base/errors.h"
#include "puzzle/jpz_to_puz.h"
#include "puzzle/puz_file.h"
#include "testsupport/puz_checksums.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"
#include "testsupport/zip_builder.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using namespace wordlark;
using test::ZipBuilder;

namespace {

// A 3 × 3 grid with one block (bottom right), a rebus square, a circle:
//   C A T        1 2 3
//   A HEART E    4 . .
//   B E #        5 . #
// Words: 1A CAT, 4A A-HEART-E, 5A BE, 1D CAB, 2D A-HEART-E, 3D TE.
struct Jpz {
    QByteArray root = "crossword-compiler-applet";
    QByteArray title = "Tiny <b>jpz</b>";
    QByteArray grid = R"(<grid width="3" height="3">
      <grid-look numbering-scheme="normal"/>
      <cell x="1" y="1" solution="C" number="1" background-shape="circle"/>
      <cell x="2" y="1" solution="A" number="2"/>
      <cell x="3" y="1" solution="T" number="3"/>
      <cell x="1" y="2" solution="A" number="4"/>
      <cell x="2" y="2" solution="HEART"/>
      <cell x="3" y="2" solution="E"/>
      <cell x="1" y="3" solution="B" number="5"/>
      <cell x="2" y="3" solution="é"/>
      <cell x="3" y="3" type="block"/>
    </grid>)";
    QByteArray words = R"(<word id="1" x="1-3" y="1"/>
    <word id="2" x="1-3" y="2"/>
    <word id="3" x="1-2" y="3"/>
    <word id="4"><cells x="1" y="1"/><cells x="1" y="2"/><cells x="1" y="3"/></word>
    <word id="5" x="2" y="1-3"/>
    <word id="6" x="3" y="1-2"/>)";
    QByteArray clues = R"(<clues ordering="normal"><title><b>Across</b></title>
      <clue word="1" number="1" format="3">Pet &amp; <i>friend</i></clue>
      <clue word="2" number="4">Middle</clue>
      <clue word="3" number="5">Live</clue>
    </clues>
    <clues ordering="normal"><title><b>Down</b></title>
      <clue word="4" number="1">Taxi</clue>
      <clue word="5" number="2">Through the heart</clue>
      <clue word="6" number="3">Tea</clue>
    </clues>)";

    QByteArray build() const {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root +
               " xmlns=\"http://crossword.info/xml/crossword-compiler\">"
               "<rectangular-puzzle xmlns=\"http://crossword.info/xml/rectangular-puzzle\">"
               "<metadata><title>" +
               title +
               "</title><creator>Ann Author</creator><copyright>© 2024 Ann</copyright>"
               "<description>Solve it.</description></metadata>"
               "<crossword>" +
               grid + words + clues + "</crossword></rectangular-puzzle></" + root + ">";
    }
};

QByteArray zipped(const QByteArray &xml, const QByteArray &name = "puzzle.xml") {
    return ZipBuilder().add(name, xml).build();
}

QString conversionError(const QByteArray &bytes) {
    try {
        jpzToPuz(bytes);
    } catch (const FormatError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

Jpz withGrid(const QByteArray &grid) {
    Jpz jpz;
    jpz.grid = grid;
    return jpz;
}

} // namespace

void TestJpz::converts_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray xml = Jpz().build();
    QTest::newRow("plain") << xml;
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF\n" + xml;
    QTest::newRow("zipped") << zipped(xml);
    QTest::newRow("zipped, stored, behind a folder entry")
        << ZipBuilder().add("__MACOSX/", {}, 0).add("x.jpz", xml, 0).build();
    Jpz root = Jpz();
    root.root = "crossword-compiler";
    QTest::newRow("crossword-compiler root") << root.build();
}
void TestJpz::converts() {
    QFETCH(QByteArray, bytes);
    QVERIFY(wordlark::looksLikeJpz(bytes));
    const QByteArray puzBytes = jpzToPuz(bytes, QStringLiteral("From the feed"));
    QCOMPARE(test::puzChecksumProblems(puzBytes), QStringList());
    const PuzFile puz = PuzFile::parse(puzBytes);
    QCOMPARE(puz.width(), 3);
    QCOMPARE(puz.height(), 3);
    QCOMPARE(puz.answers(), QStringList({"C", "A", "T", "A", "HEART", "E", "B", "E", ""}));
    QCOMPARE(puz.circles(), QList<bool>({true, false, false, false, false, false, false, false, false}));
    QCOMPARE(puz.title(), "Tiny jpz");
    QCOMPARE(puz.author(), "Ann Author");
    QCOMPARE(puz.copyright(), "© 2024 Ann");
    QCOMPARE(puz.notes(), "Solve it.\n\nFrom the feed");
    const Numbering numbering = puz.number();
    QCOMPARE(numbering.numbers, QList<int>({1, 2, 3, 4, 0, 0, 5, 0, 0}));
    QCOMPARE(numbering.across, (std::map<int, QString>{{1, "Pet & friend"}, {4, "Middle"}, {5, "Live"}}));
    QCOMPARE(numbering.down, (std::map<int, QString>{{1, "Taxi"}, {2, "Through the heart"}, {3, "Tea"}}));
}

// Without word references, a clue goes by its list's heading and the
// square that shows its number.
void TestJpz::cluesByNumberWithoutWords() {
    Jpz jpz;
    jpz.words.clear();
    jpz.clues.replace(" word=\"", " ref=\"");
    const Numbering numbering = PuzFile::parse(jpzToPuz(jpz.build())).number();
    QCOMPARE(numbering.across.at(4), "Middle");
    QCOMPARE(numbering.down.at(3), "Tea");
}

void TestJpz::refusals_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString unreadable = QStringLiteral("Not a readable .jpz file");
    const QString shape = QStringLiteral("The puzzle grid doesn't match the puzzle size");
    const QByteArray xml = Jpz().build();

    QTest::newRow("cut short") << xml.left(xml.size() / 2) << unreadable;
    QTest::newRow("another XML document") << QByteArray("<html><body/></html>") << unreadable;
    QTest::newRow("document type declaration") << QByteArray("<!DOCTYPE x [<!ENTITY e \"boom\">]>") +
                                                      xml.mid(xml.indexOf("<crossword-compiler-applet"))
                                               << unreadable;
    QTest::newRow("external entity")
        << QByteArray("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>") +
               xml.mid(xml.indexOf("<crossword-compiler-applet")).replace("Ann Author", "&e;")
        << unreadable;
    QTest::newRow("nested 100,000 deep")
        << QByteArray("<crossword-compiler>") + QByteArray("<a>").repeated(100000) +
               QByteArray("</a>").repeated(100000) + "</crossword-compiler>"
        << unreadable;
    QTest::newRow("too large") << xml + QByteArray(2097152 - xml.size() + 1, ' ')
                               << QStringLiteral("File is too large to be a crossword");
    QTest::newRow("zip of something else") << zipped("hello", "readme.txt") << unreadable;
    QTest::newRow("empty zip directory") << ZipBuilder().build() << unreadable;
    Jpz coded;
    coded.grid.clear();
    QByteArray codedXml = coded.build();
    codedXml.replace("<crossword>", "<coded>").replace("</crossword>", "</coded>");
    QTest::newRow("not a crossword") << codedXml
                                     << QStringLiteral(
                                            "Not a crossword (only .jpz crosswords are supported)");
    QTest::newRow("size 61") << withGrid(R"(<grid width="61" height="3"/>)").build()
                             << QStringLiteral("Grid size is out of range");
    QTest::newRow("no grid") << withGrid({}).build() << QStringLiteral("Grid size is out of range");
    QTest::newRow("cell outside") << withGrid(Jpz().grid.replace(R"(x="3" y="3")", R"(x="4" y="3")")).build()
                                  << shape;
    QTest::newRow("cell missing")
        << withGrid(Jpz().grid.replace(R"(<cell x="3" y="3" type="block"/>)", "")).build() << shape;
    QTest::newRow("barred") << withGrid(Jpz().grid.replace(R"(solution="A" number="2")",
                                                           R"(solution="A" number="2" right-bar="true")"))
                                   .build()
                            << QStringLiteral("Barred grids aren't supported yet");
    QTest::newRow("not rectangular")
        << withGrid(Jpz().grid.replace(R"(type="block")", R"(type="void")")).build()
        << QStringLiteral("Only rectangular grids are supported");
    QTest::newRow("no answers")
        << withGrid(Jpz().grid.replace(QByteArray(" solution="), QByteArray(" hint="))).build()
        << QStringLiteral("This puzzle has no answers to check against");
    QTest::newRow("an empty answer")
        << withGrid(Jpz().grid.replace(R"(solution="T")", R"(solution="?")")).build()
        << QStringLiteral("An answer square is empty");
    Jpz shifted;
    shifted.words.replace(R"(<word id="6" x="3" y="1-2"/>)", R"(<word id="6" x="3" y="2-3"/>)");
    QTest::newRow("clue on a square that starts no word")
        << shifted.build() << QStringLiteral("This puzzle's clue numbers don't match its grid");
    Jpz clueless;
    clueless.clues.clear();
    QTest::newRow("no clues") << clueless.build()
                              << QStringLiteral("This puzzle has no clues that fit its grid");
}
void TestJpz::refusals() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QCOMPARE(conversionError(bytes), message);
}

void TestJpz::looksLikeJpz_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("expected");
    QTest::newRow("rss") << QByteArray("<rss><channel/></rss>") << false;
    QTest::newRow("ipuz") << QByteArray(R"({"kind":["http://ipuz.org/crossword#1"]})") << false;
    QTest::newRow("zip of a .puz") << zipped("\0\0ACROSS&DOWN", "a.puz") << false;
    QTest::newRow("marker past 4096 bytes")
        << "<x>" + QByteArray(5000, ' ') + "<crossword-compiler>" << false;
    QTest::newRow("empty") << QByteArray() << false;
}
void TestJpz::looksLikeJpz() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, expected);
    QCOMPARE(wordlark::looksLikeJpz(bytes), expected);
}

void TestJpz::toolReadsJpz() {
    test::TempFolder folder;
    const QByteArray xml = Jpz().build();
    const QString plain = folder.write(QStringLiteral("plain.jpz"), xml);
    const QString packed = folder.write(QStringLiteral("packed.JPZ"), zipped(xml));
    auto run = [](const QStringList &arguments) {
        QProcess tool;
        tool.start(QStringLiteral(WORDLARK_TOOL), arguments);
        tool.waitForFinished(60000);
        return std::pair{tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput())};
    };
    const auto [infoStatus, info] = run({QStringLiteral("info"), plain, packed});
    QCOMPARE(infoStatus, 0);
    QCOMPARE(info.count(QStringLiteral("\"title\":\"Tiny jpz\"")), 2);
    const QString out = folder.filePath(QStringLiteral("out.puz"));
    QCOMPARE(run({QStringLiteral("convert"), packed, out}).first, 0);
    QCOMPARE(folder.read(QStringLiteral("out.puz")), jpzToPuz(xml));
}

// Broken documents never crash the converter: each one is refused with a
// format error or gives a file the reader takes.
void TestJpz::randomlyDamagedDocuments() {
    QRandomGenerator random(23);
    const QByteArray xml = Jpz().build();
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes = xml;
        for (int k = random.bounded(1, 5); k > 0 && !bytes.isEmpty(); --k) {
            const int at = random.bounded(int(bytes.size()));
            switch (random.bounded(3)) {
            case 0:
                bytes[at] = "<>/=\"' &#;xy01-"[random.bounded(15)];
                break;
            case 1:
                bytes.remove(at, random.bounded(1, 12));
                break;
            default:
                bytes.insert(at, xml.mid(random.bounded(int(xml.size())), random.bounded(1, 40)));
            }
        }
        if (round % 5 == 0)
            bytes = zipped(bytes);
        QByteArray puz;
        try {
            puz = jpzToPuz(bytes);
        } catch (const FormatError &) {
            continue;
        }
        QCOMPARE(test::puzChecksumProblems(puz), QStringList());
        PuzFile::parse(puz);
    }
}

WORDLARK_TEST(TestJpz)

#include "moc_tst_jpz.cpp"
