/*
 * Checks how a game's state is written to one JSON file per puzzle and read back, using real files
 * in a temporary folder. Many tests take the file of a fresh game from savedFile(), change a few
 * keys, write it under the name that the target game's key gives, and load it into a new Game.
 * Together they pin down the order of a load: fill, then marks and pencil, then cursor, across,
 * elapsed and solved. A key of the wrong type ends the load there, and what was applied before it
 * stays. The usual grid has squares 0 to 8 with one block, at 4.
 */
#include "base/json.h"
#include "base/paths.h"
#include "game/game.h"
#include "game/progress.h"
#include "game_fixtures.h"
#include "testsupport/fake_clock.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QDir>
#include <QTest>

using namespace wordlark;
using namespace wordlark::test;
using namespace Qt::StringLiterals;

// Json is a column type in the _data() tables below, and Qt Test holds such values through the
// meta-type system.
Q_DECLARE_METATYPE(wordlark::Json)

namespace {

// Gives the keys in the order the object iterates them. The order check below needs Json to keep
// the order of the parsed text; an object that sorted its keys would put "across" first.
QStringList keysOf(const Json &object) {
    QStringList keys;
    for (const auto &item : object.items())
        keys.append(toQString(item.key()));
    return keys;
}

// Compact JSON text, which QCOMPARE can show.
QString json(const Json &value) {
    // dump() without an indent gives one line, and texts keep their quotes, so a comparison also
    // tells the number 1 from the text "1".
    return toQString(value.dump());
}

} // namespace

// Qt Test runs the slots in the order declared here and calls a slot once per row of its _data()
// partner. That order matters for m_clock, which lives as long as the object: the two save tests
// that compare "updated" expect the time it was created with, so a test that advances the clock
// belongs after them.
class ProgressTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void saveWritesTheFileInOrder();
    void saveReplacesThroughTemporaryFile();
    void saveFailureKeepsThePreviousFile();
    void roundTrip();
    void defaultFolderIsBesideTheSettings();
    void fillMustMatchTheGrid();
    void fillValuesAreValidated_data();
    void fillValuesAreValidated();
    void marksAreClamped();
    void badMarksStopTheLoad_data();
    void badMarksStopTheLoad();
    void pencilIndices();
    void cursorOnBlockKeepsTheStart();
    void missingOptionalKeysGiveDefaults();
    void wrongTypesStopWhereTheyAre_data();
    void wrongTypesStopWhereTheyAre();
    void unreadableFilesLoadNothing_data();
    void unreadableFilesLoadNothing();
    void solvedFileLoadsSolved();
    void summariesSkipBrokenFiles();
    void clearRemovesTheFile();

private:
    // The tests also reach this folder by the relative name "progress/" through m_temp, so the two
    // spellings must stay the same.
    QString folder() const { return joinPath(m_temp->path(), u"progress"_s); }
    // The file a fresh catGrid() game would have, as JSON to edit.
    Json savedFile();
    // The name comes from the game's key, since that is how load() finds the file. The "key"
    // inside the JSON is left as it was and may belong to another puzzle.
    void writeFile(const Game &game, const Json &file) {
        m_temp->write(u"progress/"_s + game.puz().key() + u".json"_s, QByteArray::fromStdString(file.dump()));
    }
    void writeRaw(const QString &name, const QByteArray &bytes) {
        m_temp->write(u"progress/"_s + name, bytes);
    }

    std::unique_ptr<TempFolder> m_temp;
    // Fixed to the millisecond so that the "updated" text can be compared exactly.
    FakeClock m_clock{QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589))};
};

// Runs before each test and each data row, so no files carry over from one to the next. Replacing
// the pointer destroys the previous folder object.
void ProgressTest::init() {
    m_temp = std::make_unique<TempFolder>();
}

// Goes through the real save() rather than a hand-written text, so the edited files keep following
// the format that save() writes.
Json ProgressTest::savedFile() {
    Game game(catGrid(), m_clock);
    Progress::save(game, u"stem"_s, folder());
    return Json::parse(m_temp->read(u"progress/"_s + game.puz().key() + u".json"_s).toStdString());
}

// Builds a state in which nearly every key differs from its default, then compares the file key by
// key. The letters go to squares 0, 1 and 2, the last one in pencil, and square 6 is revealed.
void ProgressTest::saveWritesTheFileInOrder() {
    Game game(catGrid(), m_clock);
    game.setSkipFilled(false);
    game.type(u"c"_s);
    game.type(u"x"_s);
    game.togglePencilMode();
    game.type(u"t"_s);
    game.setCursor(6);
    game.reveal(Scope::square);
    game.selectCell(5);
    game.setElapsedSeconds(75);
    Progress::save(game, u"Added/Cat puzzle"_s, folder());

    const QString name = game.puz().key() + u".json"_s;
    // Comparing the whole listing also proves that no temporary file is left beside the saved one.
    QCOMPARE(m_temp->files(), QStringList{u"progress/"_s + name});
    const QByteArray text = m_temp->read(u"progress/"_s + name);
    QVERIFY(!text.contains('\n'));
    const Json file = Json::parse(text.toStdString());
    QCOMPARE(keysOf(file), QStringList({u"version"_s, u"key"_s, u"libraryId"_s, u"title"_s, u"fill"_s,
                                        u"marks"_s, u"pencil"_s, u"cursor"_s, u"across"_s, u"elapsed"_s,
                                        u"solved"_s, u"progress"_s, u"updated"_s}));
    QCOMPARE(json(file["version"]), u"1"_s);
    QCOMPARE(json(file["key"]), QString(u'"' + game.puz().key() + u'"'));
    QCOMPARE(json(file["libraryId"]), uR"("Added/Cat puzzle")"_s);
    QCOMPARE(json(file["title"]), uR"("Tiny")"_s);
    QCOMPARE(json(file["fill"]), uR"(["C","X","T","","","","R","",""])"_s);
    // The 2 at square 6 is the revealed mark. The X at square 1 is wrong but has no mark, because
    // nothing has checked it.
    QCOMPARE(json(file["marks"]), u"[0,0,0,0,0,0,2,0,0]"_s);
    QCOMPARE(json(file["pencil"]), u"[2]"_s);
    QCOMPARE(json(file["cursor"]), u"5"_s);
    QCOMPARE(json(file["across"]), u"false"_s);
    QCOMPARE(json(file["elapsed"]), u"75"_s);
    QCOMPARE(json(file["solved"]), u"false"_s);
    // Four of the eight squares that are not blocks are filled: 4 / 8 = 0.5. The wrong X counts as
    // filled like the others.
    QCOMPARE(json(file["progress"]), u"0.5"_s);
    QCOMPARE(json(file["updated"]), uR"("2025-03-14T09:26:53.589")"_s);
}

void ProgressTest::saveReplacesThroughTemporaryFile() {
    Game game(catGrid(), m_clock);
    Progress::save(game, u"stem"_s, folder());
    game.type(u"C"_s);
    // Moves "updated" from 53.589 to 54.589 seconds, which proves that the second save wrote the
    // whole file anew.
    m_clock.advanceMs(1000);
    Progress::save(game, u"stem"_s, folder());
    const QString name = u"progress/"_s + game.puz().key() + u".json"_s;
    QCOMPARE(m_temp->files(), QStringList{name});
    const Json file = Json::parse(m_temp->read(name).toStdString());
    QCOMPARE(json(file["fill"][0]), uR"("C")"_s);
    QCOMPARE(json(file["updated"]), uR"("2025-03-14T09:26:54.589")"_s);
}

// A save that cannot finish must throw and leave the earlier file whole. The C typed after the
// first save tells the two versions apart: if it shows up after the reload, the old file was
// touched.
void ProgressTest::saveFailureKeepsThePreviousFile() {
    Game game(catGrid(), m_clock);
    Progress::save(game, u"stem"_s, folder());
    game.type(u"C"_s);
    {
        // The limit lives only in this inner scope, so it is gone before the checks below read the
        // folder again.
        const test::FileSizeLimit fullDisk(16);
        if (!fullDisk.active())
            QSKIP("this system cannot limit file sizes");
        QVERIFY_THROWS_EXCEPTION(std::exception, Progress::save(game, u"stem"_s, folder()));
    }
    // One file means that the failed attempt also cleaned up its temporary file.
    QCOMPARE(m_temp->files().size(), 1);
    Game reloaded(catGrid(), m_clock);
    QVERIFY(Progress::load(reloaded, folder()));
    QCOMPARE(reloaded.fill().at(0), QString());
}

// Saves a game with a many-letter square, a pencilled square and a wrong mark, and expects an
// equal state in a second game built from the same puzzle. Both games need the same puzzle,
// because its key names the file.
void ProgressTest::roundTrip() {
    Game game(makePuzzle(2, 2, "HBCD", 0, "HEART"), m_clock);
    // Square 0 has the answer HEART, and the five letters go into it as one entry. The count of 2
    // filled squares at the end depends on that.
    game.type(u"heart"_s);
    game.toggleUnsure(0);
    game.setAutocheck(true);
    // Lands on square 1, whose answer is B. With autocheck on, the Q is marked wrong at once,
    // which gives the test a mark to carry over.
    game.type(u"Q"_s);
    game.setCursor(2);
    game.setAcross(false);
    game.setElapsedSeconds(3725);
    Progress::save(game, u"stem"_s, folder());

    Game loaded(makePuzzle(2, 2, "HBCD", 0, "HEART"), m_clock);
    QVERIFY(Progress::load(loaded, folder()));
    QCOMPARE(loaded.fill(), game.fill());
    QCOMPARE(loaded.marks(), game.marks());
    QCOMPARE(loaded.marks().at(1), Mark::wrong);
    QCOMPARE(loaded.pencil(), game.pencil());
    QVERIFY(loaded.pencil().at(0));
    QCOMPARE(loaded.cursor(), 2);
    QVERIFY(!loaded.across());
    QCOMPARE(loaded.elapsedSeconds(), 3725);
    QVERIFY(!loaded.solved());
    QCOMPARE(loaded.filledCount(), 2);
}

void ProgressTest::defaultFolderIsBesideTheSettings() {
    const bool wasSet = qEnvironmentVariableIsSet("WORDLARK_SETTINGS");
    const QByteArray saved = qgetenv("WORDLARK_SETTINGS");
    // With settings at config/settings.json, a save that names no folder must go to
    // config/progress.
    qputenv("WORDLARK_SETTINGS", m_temp->filePath(u"config/settings.json"_s).toUtf8());
    Game game(catGrid(), m_clock);
    Progress::save(game, u"stem"_s);
    // The variable belongs to the whole process, so it is put back before the comparison: a
    // failing QCOMPARE returns from the function at once and would skip this step. An unset
    // variable is unset again rather than left empty.
    wasSet ? qputenv("WORDLARK_SETTINGS", saved) : qunsetenv("WORDLARK_SETTINGS");
    QCOMPARE(m_temp->files(), QStringList{u"config/progress/"_s + game.puz().key() + u".json"_s});
}

void ProgressTest::fillMustMatchTheGrid() {
    // 15 × 15: 225 entries load.
    QByteArray solution(225, 'A');
    Game big(makePuzzle(15, 15, solution), m_clock);
    // This file was saved for the small grid, so its "key" and "title" do not match the big
    // puzzle. The load still succeeds, as the file name and the list sizes decide.
    Json file = savedFile();
    file["fill"] = Json::array();
    for (int i = 0; i < 225; ++i)
        file["fill"].push_back("B");
    file["marks"] = Json(std::vector<int>(225, 0));
    writeFile(big, file);
    QVERIFY(Progress::load(big, folder()));
    QCOMPARE(big.filledCount(), 225);

    // Another size: nothing is restored.
    Game game(catGrid(), m_clock);
    // A value other than the default 0, so that the check below would notice a cursor restored
    // from the refused file.
    file["cursor"] = 2;
    writeFile(game, file);
    QVERIFY(!Progress::load(game, folder()));
    QCOMPARE(game.fill(), QStringList(9));
    QCOMPARE(game.cursor(), 0);
}

// Each row puts one entry into the fill list. A bad entry leaves its square empty and the load
// goes on, unlike a fill that is no list at all, which ends it.
void ProgressTest::fillValuesAreValidated_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<int>("square");
    QTest::addColumn<QString>("expected");
    // The two bytes are É in UTF-8: valid JSON text, but not a letter that the fill accepts.
    QTest::newRow("accent") << Json("\xc3\x89") << 0 << "";
    QTest::newRow("eleven letters") << Json("ABCDEFGHIJK") << 0 << "";
    QTest::newRow("number") << Json(5) << 0 << "";
    QTest::newRow("space") << Json("A B") << 0 << "";
    QTest::newRow("lower case") << Json("heart") << 0 << "HEART";
    QTest::newRow("digits") << Json("42") << 0 << "42";
    // The X would be fine elsewhere; square 4 is the block, which stays empty.
    QTest::newRow("on a block") << Json("X") << 4 << "";
}

void ProgressTest::fillValuesAreValidated() {
    QFETCH(Json, value);
    QFETCH(int, square);
    QFETCH(QString, expected);
    Json file = savedFile();
    file["fill"][square] = value;
    Game game(catGrid(), m_clock);
    writeFile(game, file);
    QVERIFY(Progress::load(game, folder()));
    QCOMPARE(game.fill().at(square), expected);
}

void ProgressTest::marksAreClamped() {
    Json file = savedFile();
    // Numbers outside 0 to 2 move to the nearest end: 7 becomes 2 (revealed) and -3 becomes 0
    // (none). The last one is the largest unsigned 64-bit number. Read as a signed value it would
    // turn into -1 and end up as none, so the test expects revealed.
    file["marks"] = Json({7, -3, 1, 0, 0, 0, 0, 0, 18446744073709551615ULL});
    Game game(catGrid(), m_clock);
    writeFile(game, file);
    QVERIFY(Progress::load(game, folder()));
    QCOMPARE(game.marks().at(0), Mark::revealed);
    QCOMPARE(game.marks().at(1), Mark::none);
    QCOMPARE(game.marks().at(2), Mark::wrong);
    QCOMPARE(game.marks().at(8), Mark::revealed);
}

void ProgressTest::badMarksStopTheLoad_data() {
    QTest::addColumn<Json>("marks"); // null: the key is removed
    QTest::newRow("missing") << Json();
    QTest::newRow("not a list") << Json("000000000");
    QTest::newRow("a fraction") << Json({0, 0, 0, 0, 0, 0, 0, 0, 1.5});
    QTest::newRow("a text") << Json({"1", 0, 0, 0, 0, 0, 0, 0, 0});
    QTest::newRow("too short") << Json({0, 0, 0});
    // Ten entries for nine squares; the values themselves are valid, so only the length can stop
    // the load.
    QTest::newRow("too long") << Json(std::vector<int>(10, 1));
}

// Marks are required, and they are read after the fill but before the cursor. The keys that follow
// are given values other than their defaults, so applying one of them by mistake would show.
void ProgressTest::badMarksStopTheLoad() {
    QFETCH(Json, marks);
    Json file = savedFile();
    file["fill"][0] = "C";
    if (marks.is_null())
        file.erase("marks");
    else
        file["marks"] = marks;
    file["cursor"] = 5;
    file["across"] = false;
    file["elapsed"] = 99;
    file["solved"] = true;
    Game game(catGrid(), m_clock);
    writeFile(game, file);
    QVERIFY(!Progress::load(game, folder()));
    QCOMPARE(game.fill().at(0), u"C"_s); // the fill came first and stays
    QCOMPARE(game.marks(), QList<Mark>(9, Mark::none));
    QCOMPARE(game.cursor(), 0);
    QVERIFY(game.across());
    QCOMPARE(game.elapsedSeconds(), 0);
    QVERIFY(!game.solved());
}

void ProgressTest::pencilIndices() {
    Json file = savedFile();
    file["fill"] = Json({"C", "A", "", "", "", "", "", "", "W"});
    // Covers each reason to drop an index: -1, 9 and 1000 lie outside the grid, 2 is an empty
    // square and 4 is the block. That leaves 1 and 8, which hold letters; the list need not be
    // sorted.
    file["pencil"] = Json({-1, 9, 1000, 2, 1, 8, 4});
    Game game(catGrid(), m_clock);
    writeFile(game, file);
    QVERIFY(Progress::load(game, folder()));
    QCOMPARE(game.pencil(), QList<bool>({false, true, false, false, false, false, false, false, true}));

    file.erase("pencil"); // absent counts as none
    Game again(catGrid(), m_clock);
    writeFile(again, file);
    QVERIFY(Progress::load(again, folder()));
    QCOMPARE(again.pencil(), QList<bool>(9, false));
}

// A cursor that cannot be used is ignored without failing the load: 4 is the block, and -1 and 9
// lie just outside 0 to 8. The final load with 8 shows that the last square is still accepted.
void ProgressTest::cursorOnBlockKeepsTheStart() {
    Json file = savedFile();
    for (const int cursor : {4, -1, 9}) {
        file["cursor"] = cursor;
        Game game(catGrid(), m_clock);
        writeFile(game, file);
        QVERIFY(Progress::load(game, folder()));
        QCOMPARE(game.cursor(), 0);
    }
    file["cursor"] = 8;
    Game game(catGrid(), m_clock);
    writeFile(game, file);
    QVERIFY(Progress::load(game, folder()));
    QCOMPARE(game.cursor(), 8);
}

void ProgressTest::missingOptionalKeysGiveDefaults() {
    Json file = savedFile();
    // Fill and marks are not in this list, because a load without marks fails.
    for (const char *key : {"across", "elapsed", "solved", "cursor", "pencil", "version", "key", "title"})
        file.erase(key);
    Game game(catGrid(), m_clock);
    writeFile(game, file);
    QVERIFY(Progress::load(game, folder()));
    QVERIFY(game.across());
    QCOMPARE(game.elapsedSeconds(), 0);
    QVERIFY(!game.solved());
    QCOMPARE(game.cursor(), 0);
}

// The two flags say how far a load gets before the bad key. A bad "across" comes after the cursor
// and before the time, so 8 is applied and 40 is not; a bad "solved" comes after both.
void ProgressTest::wrongTypesStopWhereTheyAre_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<Json>("value");
    QTest::addColumn<bool>("cursorApplied");
    QTest::addColumn<bool>("elapsedApplied");
    QTest::newRow("fill not a list") << "fill" << Json("CAT") << false << false;
    QTest::newRow("pencil not a list") << "pencil" << Json(2) << false << false;
    QTest::newRow("pencil of texts") << "pencil" << Json({"2"}) << false << false;
    QTest::newRow("cursor a text") << "cursor" << Json("8") << false << false;
    QTest::newRow("across a number") << "across" << Json(0) << true << false;
    QTest::newRow("elapsed a fraction") << "elapsed" << Json(1.5) << true << false;
    QTest::newRow("solved a number") << "solved" << Json(1) << true << true;
}

void ProgressTest::wrongTypesStopWhereTheyAre() {
    QFETCH(QString, key);
    QFETCH(Json, value);
    QFETCH(bool, cursorApplied);
    QFETCH(bool, elapsedApplied);
    Json file = savedFile();
    file["cursor"] = 8;
    file["elapsed"] = 40;
    // Set last, so a row about "cursor" or "elapsed" replaces the good value given just above.
    file[toStd(key)] = value;
    Game game(catGrid(), m_clock);
    writeFile(game, file);
    QVERIFY(!Progress::load(game, folder()));
    QCOMPARE(game.cursor(), cursorApplied ? 8 : 0);
    QCOMPARE(game.elapsedSeconds(), elapsedApplied ? 40 : 0);
    QVERIFY(!game.solved());
}

void ProgressTest::unreadableFilesLoadNothing_data() {
    QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("fill: C,A,T");
    QTest::newRow("not an object") << QByteArray("[1, 2, 3]");
    // The byte C9 starts a two-byte UTF-8 sequence, but a quote follows it. The list has the right
    // nine entries, so only the encoding can make the load fail.
    QTest::newRow("not UTF-8") << QByteArray("{\"fill\":[\"\xc9\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]}");
}

void ProgressTest::unreadableFilesLoadNothing() {
    QFETCH(QByteArray, bytes);
    Game game(catGrid(), m_clock);
    if (!bytes.isEmpty())
        writeRaw(game.puz().key() + u".json"_s, bytes);
    QVERIFY(!Progress::load(game, folder()));
    QCOMPARE(game.fill(), QStringList(9));
}

void ProgressTest::solvedFileLoadsSolved() {
    Json file = savedFile();
    file["fill"] = Json({"C", "A", "T", "A", "", "O", "R", "O", "W"});
    file["solved"] = true;
    file["elapsed"] = 300;
    Game game(catGrid(), m_clock);
    writeFile(game, file);
    QVERIFY(Progress::load(game, folder()));
    QVERIFY(game.solved());
    // A solved game must not start counting again: after five more seconds on the clock the time
    // is still the 300 read from the file.
    game.startTimer();
    QVERIFY(!game.timerRunning());
    m_clock.advanceSeconds(5);
    QCOMPARE(game.elapsedSeconds(), 300);
}

// Fills the folder with good and bad files and expects summaries from the good ones alone. One bad
// file must not stop the rest from being read. The results go by the "key" inside each file, not
// by its name.
void ProgressTest::summariesSkipBrokenFiles() {
    QVERIFY(Progress::summaries(folder()).isEmpty()); // no folder yet

    Game game(catGrid(), m_clock);
    game.type(u"C"_s);
    game.type(u"A"_s);
    game.setElapsedSeconds(61);
    Progress::save(game, u"stem"_s, folder());

    writeRaw(u"solved.json"_s, R"({"key":"aaaa","solved":true,"progress":0.25,"elapsed":12})");
    writeRaw(u"fresh.json"_s, R"({"key":"bbbb","solved":false})");
    // Here a fractional time is cut down to 90, whereas load() refuses a fraction for the same
    // key.
    writeRaw(u"fraction.json"_s, R"({"key":"cccc","progress":0.5,"elapsed":90.9})");
    writeRaw(u"notes.txt"_s, R"({"key":"dddd"})");
    writeRaw(u"garbage.json"_s, "this is not JSON");
    writeRaw(u"latin1.json"_s, "{\"key\":\"\xe9t\xe9\"}");
    writeRaw(u"numberkey.json"_s, R"({"key":12})");
    writeRaw(u"list.json"_s, R"([{"key":"eeee"}])");
    writeRaw(u"wrongtype.json"_s, R"({"key":"ffff","solved":"yes"})");
    // Has the same key as solved.json and comes after it by name. Its 0.75 replaces the earlier
    // record as a whole; the "solved" of the first file does not carry over.
    writeRaw(u"zz-later.json"_s, R"({"key":"aaaa","progress":0.75})");
    writeRaw(u"leftover.json.tmp"_s, R"({"key":"gggg"})");

    const QMap<QString, SolveSummary> summaries = Progress::summaries(folder());
    QStringList keys{u"aaaa"_s, u"bbbb"_s, u"cccc"_s, game.puz().key()};
    // QMap gives its keys sorted, and the place of the game's own key among them is not known
    // beforehand.
    keys.sort();
    QCOMPARE(summaries.keys(), keys);
    // Two of eight squares are filled: 2 / 8 = 0.25.
    QCOMPARE(summaries[game.puz().key()].progress, 0.25);
    QCOMPARE(summaries[game.puz().key()].elapsed, 61);
    QCOMPARE(summaries[u"aaaa"_s].progress, 0.75); // listed later wins
    QCOMPARE(summaries[u"bbbb"_s].progress, 0.0);
    QCOMPARE(summaries[u"bbbb"_s].elapsed, 0);
    QCOMPARE(summaries[u"cccc"_s].progress, 0.5);
    QCOMPARE(summaries[u"cccc"_s].elapsed, 90);

    writeRaw(u"zz-later.json"_s, R"({"key":"aaaa","solved":true,"progress":0.25,"elapsed":12})");
    // "solved" outweighs the stored number, so 0.25 is reported as 1.0.
    QCOMPARE(Progress::summaries(folder())[u"aaaa"_s].progress, 1.0);
}

void ProgressTest::clearRemovesTheFile() {
    Game game(catGrid(), m_clock);
    game.type(u"C"_s);
    Progress::save(game, u"stem"_s, folder());
    QVERIFY(Progress::summaries(folder()).contains(game.puz().key()));
    Progress::clear(game.puz().key(), folder());
    QVERIFY(!Progress::summaries(folder()).contains(game.puz().key()));
    Game fresh(catGrid(), m_clock);
    QVERIFY(!Progress::load(fresh, folder()));
    // An exception from this second call would fail the test.
    Progress::clear(game.puz().key(), folder()); // nothing left: no failure
}

WORDLARK_TEST(ProgressTest)
#include "tst_game_progress.moc"
