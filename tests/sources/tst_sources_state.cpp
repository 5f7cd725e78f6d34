/*
 * Checks how puzzle sources and their per-feed download state are read from JSON, written back,
 * and merged when two holders share one file. The early tests feed single values to the parsers,
 * where a bad source is refused whole but a bad state field just falls back to a default. The
 * later ones go through a real file in a temporary folder: load remembers what it read, save
 * merges that, the holder's own changes and the file's present content, and the holder ends up
 * with the merged result. Each test builds its own data, so they can run in any order.
 */
#include "sources/sources_merge.h"
#include "sources/sources_state.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QRandomGenerator>
#include <QTest>

using namespace wordlark;

namespace {

// Builds the smallest object that fromJson accepts: id, name, kind and url. The name is derived
// from the id, so source("cat-1") is called "Name cat-1" and two sources with different ids also
// differ by name.
Json source(const char *id, const char *kind = "rss", const char *url = "https://a.example/feed.xml") {
    return Json{{"id", id}, {"name", std::string("Name ") + id}, {"kind", kind}, {"url", url}};
}

} // namespace

class SourcesStateTest : public QObject {
    Q_OBJECT

private slots:
    // Each failing row is well-formed JSON, so a refusal comes from fromJson and not from the
    // parser. The kind is matched by exact case, the scheme must be a web one, and id must be a
    // string.
    void readsSources_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QByteArray(
                                      R"({"id":"a","name":"A","kind":"rss","url":"https:\/\/a.example/f"})")
                               << true;
        QTest::newRow("capital kind")
            << QByteArray(R"({"id":"a","name":"A","kind":"RSS","url":"https:\/\/a.example/f"})") << false;
        QTest::newRow("ftp") << QByteArray(
                                    R"({"id":"a","name":"A","kind":"rss","url":"ftp:\/\/a.example/f"})")
                             << false;
        // Three slashes leave the host part empty, so a URL with the right scheme and a path is
        // still refused.
        QTest::newRow("no host") << QByteArray(
                                        R"({"id":"a","name":"A","kind":"latest","url":"https:\/\/\/f.puz"})")
                                 << false;
        QTest::newRow("id not text")
            << QByteArray(R"({"id":1,"name":"A","kind":"rss","url":"https:\/\/a.example/f"})") << false;
        QTest::newRow("missing name")
            << QByteArray(R"({"id":"a","kind":"rss","url":"https:\/\/a.example/f"})") << false;
        // A value that is not an object must give an empty result like the other bad rows, not an
        // exception.
        QTest::newRow("array") << QByteArray(R"([1])") << false;
    }
    void readsSources() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QCOMPARE(PuzzleSource::fromJson(Json::parse(json.toStdString())).has_value(), valid);
    }

    // Only the required fields can refuse a source. The optional ones here carry wrong types on
    // purpose, and each falls back to its default while the rest of the source is still read.
    void sourceFields() {
        const auto read = PuzzleSource::fromJson(Json::parse(R"({
            "id": " id\u0007 ", "name": "Daily", "kind": "dated", "url": "https:\/\/a.example/{yyyy}/{mm}{dd}.puz",
            "by": 5, "about": "  About  ", "days": [0, 3, "5", 8, 7, 2.0], "onByDefault": "true",
            "official": true, "custom": 1})"));
        // QVERIFY leaves the test when the check fails, so the dereferences below are reached only
        // with a value.
        QVERIFY(read);
        // The input has a space and a bell character around the text; both are gone after reading.
        QCOMPARE(read->id, "id");
        QCOMPARE(read->kind, SourceKind::dated);
        QCOMPARE(read->url, "https://a.example/{yyyy}/{mm}{dd}.puz");
        QCOMPARE(read->by, "");
        QCOMPARE(read->about, "About");
        // Days run from 1 to 7 and must be JSON integers: 0 and 8 are out of range, "5" is text
        // and 2.0 is a floating-point number, which leaves 3 and 7. The parentheses keep the comma
        // inside the braces from splitting the macro's arguments.
        QCOMPARE(read->days, QList<int>({3, 7}));
        // Flags count only as real JSON booleans: the text "true" and the number 1 both read as
        // false, while the plain true of official is kept.
        QVERIFY(!read->onByDefault);
        QVERIFY(read->official);
        QVERIFY(!read->custom);
        // Written back in the same form, keys in order.
        QCOMPARE(
            read->toJson().dump(),
            Json::parse(
                R"({"id":"id","name":"Daily","kind":"dated","url":"https:\/\/a.example/{yyyy}/{mm}{dd}.puz",)"
                R"("by":"","about":"About","homepage":"","days":[3,7],"onByDefault":false,"official":true,"custom":false})")
                .dump());
    }

    void folderNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        // Unusable characters turn into spaces and runs of spaces shrink to one, so the colon and
        // the space after it give a single gap.
        QTest::newRow("unusable characters") << "My: Feed/Daily"
                                             << "Sources/My Feed Daily";
        // The limit of 60 characters applies to the name alone; the "Sources/" prefix is not
        // counted.
        QTest::newRow("long") << QString(70, 'x') << "Sources/" + QString(60, 'x');
        // When cleaning leaves nothing, the folder is called "Feed", so a source never gets the
        // bare "Sources/" folder itself.
        QTest::newRow("only unusable") << "<>:\"/\\|?*"
                                       << "Sources/Feed";
        QTest::newRow("trailing dots") << "Puzzles..."
                                       << "Sources/Puzzles";
        QTest::newRow("leading dots") << "..hidden"
                                      << "Sources/hidden";
        // Without the dot stripping this name would lead out of the Sources folder to its parent.
        QTest::newRow("only dots") << ".."
                                   << "Sources/Feed";
        // The literal is split after \x01 because C is a hex digit: written together, the compiler
        // would read one character \x1C and the letter would be lost.
        QTest::newRow("control characters") << "A\tB\x01"
                                               "C"
                                            << "Sources/A B C";
    }
    void folderNames() {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        PuzzleSource s;
        s.name = name;
        QCOMPARE(s.folder(), folder);
    }

    void retention_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("keep");
        QTest::addColumn<QString>("label");
        QTest::newRow("newest:10") << "newest:10"
                                   << "newest:10"
                                   << "Keep the newest 10";
        // The label may use another unit than the code: 90 days is shown as 3 months, while keep()
        // still returns the stored "days:90".
        QTest::newRow("days:90") << "days:90"
                                 << "days:90"
                                 << "Delete after 3 months";
        QTest::newRow("finished") << "finished"
                                  << "finished"
                                  << "Delete when finished";
        // Having the form of a known code is not enough: newest:10 is accepted but newest:20 is
        // not. Anything unrecognised becomes "all", the choice that deletes nothing.
        QTest::newRow("unknown") << "newest:20"
                                 << "all"
                                 << "Keep all";
        QTest::newRow("case") << "Finished"
                              << "all"
                              << "Keep all";
    }
    void retention() {
        QFETCH(QString, code);
        QFETCH(QString, keep);
        QFETCH(QString, label);
        QCOMPARE(Retention::parse(code).keep(), keep);
        QCOMPARE(Retention::parse(code).label(), label);
    }

    // The list holds at most 3000 entries, oldest first. Adding 1 to 3001 pushes out just "1", so
    // the list then runs from "2" to "3001".
    void seenIsBounded() {
        SourceState state;
        for (int i = 1; i <= 3001; ++i)
            state.markSeen(QString::number(i));
        // Were the repeat appended again or moved to the end, "5" would be the last entry below
        // instead of "3001".
        state.markSeen("5"); // already there: nothing changes
        QCOMPARE(state.seen.size(), 3000);
        QVERIFY(!state.wasSeen("1"));
        QCOMPARE(state.seen.first(), "2");
        QCOMPARE(state.seen.last(), "3001");
    }

    void stateRoundTrip() {
        SourceState state;
        state.on = false;
        state.keep = Retention::parse("days:7");
        state.markSeen("https://a.example/1.puz");
        // The 250 milliseconds are there to show that the written time keeps them; files maps a
        // saved path to a time, while links below maps a download address to such a path.
        state.files.insert("Sources/A/2024-03-05 - One.puz",
                           QDateTime(QDate(2024, 3, 5), QTime(9, 30, 1, 250)));
        state.links.insert("https://a.example/1.puz", "Sources/A/2024-03-05 - One.puz");
        state.lastChecked = QDateTime(QDate(2024, 3, 6), QTime(7, 0));
        state.lastKey = "0123456789abcdef";
        const Json json = state.toJson();
        // Comparing the dumped text rather than the values makes the order of the keys part of the
        // check. An unset lastError is written as null, not left out.
        QCOMPARE(
            json.dump(),
            Json::parse(
                R"({"on":false,"keep":"days:7","seen":["https:\/\/a.example/1.puz"],)"
                R"("files":{"Sources/A/2024-03-05 - One.puz":"2024-03-05T09:30:01.250"},)"
                R"("links":{"https:\/\/a.example/1.puz":"Sources/A/2024-03-05 - One.puz"},)"
                R"("lastChecked":"2024-03-06T07:00:00.000","lastError":null,"lastKey":"0123456789abcdef"})")
                .dump());
        const SourceState back = SourceState::fromJson(json);
        QCOMPARE(back.on, std::optional<bool>(false));
        QCOMPARE(back.keep.keep(), "days:7");
        QCOMPARE(back.files, state.files);
        QCOMPARE(back.links, state.links);
        QCOMPARE(back.lastChecked, state.lastChecked);
        QVERIFY(!back.lastError);
    }

    // Damage stays local: a bad element is dropped from its list or map, and a bad single field
    // becomes unset or the default. The good neighbours "b", "y", "u" and "k" must survive.
    void damagedStateFields() {
        const SourceState state = SourceState::fromJson(Json::parse(R"({
            "on": "yes", "keep": 3, "seen": ["a", 1, null, "b"],
            "files": {"x": "not a date", "y": "2024-03-05T10:00:00", "z": 5},
            "links": {"u": "p", "v": 2}, "lastChecked": "soon", "lastError": 4, "lastKey": "k"})"));
        QVERIFY(!state.on);
        QCOMPARE(state.keep.keep(), "all");
        QCOMPARE(state.seen, QStringList({"a", "b"}));
        // "y" has no milliseconds, yet it is accepted, so times may be read in a shorter form than
        // the one written.
        QCOMPARE(state.files.keys(), QStringList{"y"});
        QCOMPARE(state.links.keys(), QStringList{"u"});
        QVERIFY(!state.lastChecked);
        QVERIFY(!state.lastError);
        QCOMPARE(state.lastKey, QString("k"));
    }

    void loadAndSave() {
        test::TempFolder folder;
        const QString path = folder.filePath("sources.json");
        SourcesState state;
        state.custom.append(*PuzzleSource::fromJson(source("custom-1")));
        state.catalog = QList<PuzzleSource>{*PuzzleSource::fromJson(source("cat-1"))};
        // of() creates the entry when the id is new, which is why a state for "cat-1" exists to be
        // saved.
        state.of("cat-1").markSeen("https://a.example/x.puz");
        state.lastAutoCheck = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
        state.save(path);
        // Saving must leave nothing beside the target, neither a temporary file nor a lock.
        QCOMPARE(folder.files(), QStringList{"sources.json"});
        const QByteArray text = folder.read("sources.json");
        QVERIFY(text.startsWith(R"({"states":{"cat-1":{"on":null,"keep":"all","seen":)"));
        QVERIFY(text.endsWith(R"("lastAutoCheck":"2024-03-05T12:00:00.000"})"));

        SourcesState back = SourcesState::load(path);
        QCOMPARE(back.custom, state.custom);
        QCOMPARE(back.catalog, state.catalog);
        QCOMPARE(back.lastAutoCheck, state.lastAutoCheck);
        QVERIFY(back.of("cat-1").wasSeen("https://a.example/x.puz"));
        // One catalog source plus one custom source: a catalog that is set takes the place of the
        // built-in sources, which would otherwise add to this count.
        QCOMPARE(back.all().size(), 2);
        // A lookup through of() is also an insertion. Code that only wants to look must use
        // states, or it adds an empty entry.
        QVERIFY(!back.states.contains("new"));
        back.of("new");
        QVERIFY(back.states.contains("new"));
    }

    void emptyCatalogKeepsBuiltIn() {
        test::TempFolder folder;
        // The catalog's one entry lacks name, kind and url, so it is dropped and no usable source
        // remains. The catalog then counts as unset, and all() falls back to the two built-in
        // sources.
        folder.write("sources.json",
                     R"({"states":{},"custom":[],"catalog":[{"id":"bad"}],"lastAutoCheck":null})");
        const SourcesState state = SourcesState::load(folder.filePath("sources.json"));
        QVERIFY(!state.catalog);
        const QList<PuzzleSource> all = state.all();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].id, "wordlark-starter");
        QCOMPARE(all[0].name, "WORDLARK Starter Pack");
        QVERIFY(all[0].official && all[0].onByDefault && !all[1].official && all[1].onByDefault);
        QVERIFY(all[0].url.endsWith("/feed.xml"));
        // "/feed.xml" is 9 characters long, so cutting it off leaves the base address, which both
        // built-in sources must share.
        QVERIFY(all[1].url.startsWith(all[0].url.left(all[0].url.size() - 9)));
    }

    void customNameIsCutOnReading() {
        test::TempFolder folder;
        SourcesState state;
        PuzzleSource feed = *PuzzleSource::fromJson(source("custom-1"));
        feed.name = QString(70, 'n');
        feed.custom = true;
        state.custom.append(feed);
        // all() lists custom sources last and passes the name on uncut; the limit of 60 shows only
        // after the trip through the file.
        QCOMPARE(state.all().last().name.size(), 70);
        state.save(folder.filePath("s.json"));
        QCOMPARE(SourcesState::load(folder.filePath("s.json")).custom.first().name.size(), 60);
    }

    void damagedFilesNeverFail() {
        test::TempFolder folder;
        // The fixed seed makes the same damage on each run, so a failing round can be repeated.
        QRandomGenerator random(11);
        const QByteArray seed =
            R"({"states":{"a":{"on":true,"keep":"days:7","seen":["x"],"files":{"p":"2024-01-01T00:00:00.000"}}},)"
            R"("custom":[{"id":"c","name":"C","kind":"rss","url":"https:\/\/c.example/f"}],"catalog":null,"lastAutoCheck":"2024-01-01"})";
        for (int round = 0; round < 1500; ++round) {
            QByteArray bytes = seed;
            // Up to four bytes change per round, since positions may repeat. Some results are
            // still valid JSON with odd values and others cannot be parsed; both must load and
            // leave at least one source.
            for (int k = 0; k < 4; ++k)
                bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
            folder.write("s.json", bytes);
            const SourcesState state = SourcesState::load(folder.filePath("s.json"));
            QVERIFY(state.all().size() >= 1);
        }
        QVERIFY(!SourcesState::load(folder.filePath("missing.json")).catalog);
    }

    // Two holders of one sources file (the program and wordlark-tool fetch)
    // save one after the other and interleaved: neither loses the other's records.
    void savesKeepWhatTheOtherSideWrote_data() {
        QTest::addColumn<bool>("interleaved");
        QTest::newRow("one after the other") << false;
        QTest::newRow("interleaved") << true;
    }
    void savesKeepWhatTheOtherSideWrote() {
        QFETCH(bool, interleaved);
        test::TempFolder folder;
        const QString path = folder.filePath("sources.json");
        const QDateTime t0(QDate(2024, 3, 5), QTime(9, 0));
        {
            // Writes the common starting point. Both holders load it below, so each has the same
            // base to tell its own changes from the other's.
            SourcesState first;
            first.custom.append(*PuzzleSource::fromJson(source("custom-old")));
            first.of("custom-old").files.insert("Sources/Old/o.puz", t0);
            first.of("feed").markSeen("https://a.example/0.puz");
            first.save(path);
        }
        SourcesState app = SourcesState::load(path);
        SourcesState tool = SourcesState::load(path);
        if (!interleaved) {
            tool.of("feed").markSeen("https://a.example/1.puz");
            tool.of("feed").files.insert("Sources/Feed/1.puz", t0);
            tool.of("feed").lastChecked = t0;
            tool.lastAutoCheck = t0;
            tool.save(path);
        }
        // The app: a switch, a rule, a new feed, a removed feed, a browse download.
        app.of("feed").on = true;
        app.of("feed").keep = Retention::parse("newest:10");
        app.of("feed").markSeen("https://a.example/b.puz");
        app.of("feed").links.insert("https://a.example/b.puz", "Sources/Feed/b.puz");
        // A feed lives in two places, the custom list and the states map, and both must go for the
        // removal to be complete.
        app.custom.removeFirst();
        app.states.remove("custom-old");
        app.custom.append(*PuzzleSource::fromJson(source("custom-new")));
        app.of("custom-new").on = true;
        app.save(path);
        if (interleaved) {
            // The tool read before the app's save and writes after it.
            tool.of("feed").markSeen("https://a.example/1.puz");
            tool.of("feed").files.insert("Sources/Feed/1.puz", t0);
            tool.of("feed").lastChecked = t0;
            // The tool adds a record to a feed the app has already removed from the file. The
            // removal wins, and custom-old must not come back.
            tool.of("custom-old").files.insert("Sources/Old/p.puz", t0);
            tool.lastAutoCheck = t0;
            tool.save(path);
            // The tool now holds the app's changes too.
            QCOMPARE(tool.of("feed").on, std::optional<bool>(true));
            // The app has not seen the tool's last save. Saving again, with no new changes of its
            // own, brings those records into memory so that the loop below can expect the same
            // from both.
            app.save(path);
        }
        // The file and the app's memory are checked alike, because save has to update the object
        // as well as the disk.
        for (const SourcesState &state : {SourcesState::load(path), app}) {
            const SourceState feed = state.states.value("feed");
            QCOMPARE(feed.on, std::optional<bool>(true));
            QCOMPARE(feed.keep.keep(), "newest:10");
            // Entries already in the file come first and the saver's own additions follow.
            // Interleaved, b.puz was on disk before the tool added 1.puz; otherwise it is the
            // other way round.
            QCOMPARE(feed.seen,
                     (interleaved ? QStringList{"https://a.example/0.puz", "https://a.example/b.puz",
                                                "https://a.example/1.puz"}
                                  : QStringList{"https://a.example/0.puz", "https://a.example/1.puz",
                                                "https://a.example/b.puz"}));
            QCOMPARE(feed.files.keys(), QStringList{"Sources/Feed/1.puz"});
            QCOMPARE(feed.links.value("https://a.example/b.puz"), "Sources/Feed/b.puz");
            QCOMPARE(feed.lastChecked, std::optional(t0));
            QCOMPARE(state.lastAutoCheck, std::optional(t0));
            QCOMPARE(state.custom.size(), 1);
            QCOMPARE(state.custom.first().id, "custom-new");
            QVERIFY(!state.states.contains("custom-old"));
            QCOMPARE(state.states.value("custom-new").on, std::optional<bool>(true));
        }
        QVERIFY(!folder.exists("sources.json.lock"));
    }

    // Merges in memory, without a file. When both sides changed the rule, mine wins, but the
    // result of a check belongs to whichever side checked last.
    void bothSidesChangingOneFieldKeepsTheLaterCheck() {
        SourcesState base;
        base.of("a").lastChecked = QDateTime(QDate(2024, 3, 1), QTime(8, 0));
        SourcesState mine = base;
        SourcesState theirs = base;
        mine.of("a").lastChecked = QDateTime(QDate(2024, 3, 2), QTime(8, 0));
        mine.of("a").lastError = QStringLiteral("Couldn't reach it just now.");
        mine.of("a").keep = Retention::parse("days:7");
        theirs.of("a").lastChecked = QDateTime(QDate(2024, 3, 3), QTime(8, 0));
        theirs.of("a").keep = Retention::parse("finished");
        theirs.of("b").on = false;
        const SourcesState merged = mergeSourcesStates(base, mine, theirs);
        QCOMPARE(merged.states.value("a").lastChecked, theirs.of("a").lastChecked);
        // Only mine set an error, yet it is dropped: it belongs to the check of 2 March, and
        // theirs succeeded on 3 March. Merged as a field of its own, the outdated error would
        // stay.
        QVERIFY(!merged.states.value("a").lastError);
        QCOMPARE(merged.states.value("a").keep.keep(), "days:7");
        QCOMPARE(merged.states.value("b").on, std::optional<bool>(false));
    }

    void aDamagedFileOnDiskIsReplaced() {
        test::TempFolder folder;
        const QString path = folder.filePath("sources.json");
        SourcesState state = SourcesState::load(path);
        state.of("a").on = true;
        state.save(path);
        // Cut-off JSON must not pass for an empty state. If it did, the merge would take "a" as
        // removed by the other side and drop it, instead of writing it again from memory.
        folder.write("sources.json", "{\"states\":{\"a\"");
        state.of("b").on = false;
        state.save(path);
        const SourcesState back = SourcesState::load(path);
        QCOMPARE(back.states.value("a").on, std::optional<bool>(true));
        QCOMPARE(back.states.value("b").on, std::optional<bool>(false));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc file has to be included
// after it; without it the meta-object code is missing at link time.
WORDLARK_TEST(SourcesStateTest)
#include "tst_sources_state.moc"
