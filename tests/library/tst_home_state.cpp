/*
 * Checks the state behind the home screen without any widgets: which puzzles the filters show, the
 * texts for status and counts, the random suggestion, marking done with undo, and what gets saved.
 * Before each test init() builds a new folder, settings and state around the same four entries, so
 * tests do not depend on each other's order. The state works on the test's own Settings object,
 * which lets a test prepare or inspect stored values directly. Solving progress takes another
 * path: writeProgress() puts a JSON file in the folder, and reloadSummaries() must follow to hand
 * its content to the state.
 */
#include "base/run_task.h"
#include "library/date_texts.h"
#include "library/home_state.h"
#include "testsupport/fake_clock.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace wordlark;

namespace {

Entry entry(const QString &stem, const QString &title, std::optional<QDate> date = {},
            const QString &author = {}, const QString &notes = {}) {
    Entry e;
    e.stem = stem;
    e.title = title;
    e.author = author;
    e.notes = notes;
    e.date = date;
    // Hashes the stem into 16 hex digits padded with zeros, so a hash of 0x1f becomes
    // 000000000000001f. The same stem gives the same key within a run, which lets writeProgress()
    // name the matching file.
    e.key = QStringLiteral("%1").arg(qHash(stem), 16, 16, QLatin1Char('0'));
    // None of these tests creates a file at this path; the entries exist in memory only.
    e.puzPath = QStringLiteral("/library/") + stem + QStringLiteral(".puz");
    return e;
}

// Four puzzles with different dates, authors, ratings and states.
QList<Entry> library() {
    // Tests pick entries by position: 0 Tuesday, 1 winter, 2 garden, 3 zoo. A new order would
    // break them. The last two have no date on purpose of the range and span cases, and ratings
    // and done marks are added by the tests.
    return {entry("2024-03-05 - Tuesday", "Tuesday Theme", QDate(2024, 3, 5), "Ann Lee", "A tricky one"),
            entry("2024-02-10", "Winter Words", QDate(2024, 2, 10), "Bob Stone"),
            entry("garden", "Garden Party", {}, "Ann Stone", "Flowers everywhere"),
            entry("zoo", "Zoo Animals", {}, "Carl Lee")};
}

} // namespace

class TestHomeState : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dateTexts_data();
    void dateTexts();
    void filters_data();
    void filters();
    void filtersFollowChanges();
    void status_data();
    void status();
    void countTexts();
    void labels();
    void randomizePrefersShownPuzzles();
    void randomizeWithNothingLeft_data();
    void randomizeWithNothingLeft();
    void markDoneAndUndo_data();
    void markDoneAndUndo();
    void restartClearsProgressAndKeepsRating();
    void changesAreSaved();
    void currentIsFoundWhateverTheFilters();

private:
    // Valid only between init() and cleanup(), since m_state is null outside them.
    HomeState &state() { return *m_state; }
    QString stemsShown() const;
    void writeProgress(const Entry &e, double progress, int elapsed, bool solved = false);
    void reloadSummaries() { m_state->setSummaries(runTask(readSummaries(m_folder->filePath("progress")))); }

    std::unique_ptr<test::TempFolder> m_folder;
    test::FakeClock m_clock;
    Settings m_settings;
    // Built from the settings and clock above, so it is declared last and destroyed first.
    std::unique_ptr<HomeState> m_state;
};

void TestHomeState::init() {
    m_folder = std::make_unique<test::TempFolder>();
    // Set before the state exists, so that whatever it saves lands in the temporary folder and not
    // in the user's own settings.
    qputenv("WORDLARK_SETTINGS", m_folder->filePath("settings.json").toUtf8());
    // Qt Test runs all the test functions on one object, so ratings and done marks from the
    // previous test must be cleared here.
    m_settings = Settings();
    m_state = std::make_unique<HomeState>(m_settings, m_folder->filePath("progress"), m_clock);
    m_state->setEntries(library(), {});
}

void TestHomeState::cleanup() {
    // The state goes while the variable still points at the temporary folder, so nothing it might
    // do at its end can reach other settings.
    m_state.reset();
    qunsetenv("WORDLARK_SETTINGS");
}

// filtered() holds indexes into entries(), not entries. The stems are joined in the order shown,
// so comparing the text checks both content and order.
QString TestHomeState::stemsShown() const {
    QStringList stems;
    for (int index : m_state->filtered())
        stems.append(m_state->entries()[index].stem);
    return stems.join(QLatin1Char(','));
}

// The entry must have a key, as those from entry() do, because it names the file. The number is
// formatted without regard to the locale, so 0.449 keeps its point and the JSON stays valid.
void TestHomeState::writeProgress(const Entry &e, double progress, int elapsed, bool solved) {
    m_folder->write("progress/" + *e.key + ".json",
                    QStringLiteral(R"({"key":"%1","elapsed":%2,"solved":%3,"progress":%4})")
                        .arg(*e.key)
                        .arg(elapsed)
                        .arg(solved ? "true" : "false")
                        .arg(progress)
                        .toUtf8());
}

// Days below ten are padded only in the ISO form: March 5 gives "Mar 5, 2024" but "2024-03-05".
void TestHomeState::dateTexts_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("longText");
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<QString>("iso");
    QTest::newRow("tuesday") << QDate(2024, 3, 5) << "Tuesday, March 5, 2024"
                             << "Mar 5, 2024"
                             << "2024-03-05";
    QTest::newRow("sunday") << QDate(2023, 12, 31) << "Sunday, December 31, 2023"
                            << "Dec 31, 2023"
                            << "2023-12-31";
    QTest::newRow("monday") << QDate(2024, 1, 1) << "Monday, January 1, 2024"
                            << "Jan 1, 2024"
                            << "2024-01-01";
    QTest::newRow("september") << QDate(2025, 9, 13) << "Saturday, September 13, 2025"
                               << "Sep 13, 2025"
                               << "2025-09-13";
}

void TestHomeState::dateTexts() {
    QFETCH(QDate, date);
    QFETCH(QString, longText);
    QFETCH(QString, shortText);
    QFETCH(QString, iso);
    QCOMPARE(longDate(date), longText);
    QCOMPARE(shortDate(date), shortText);
    QCOMPARE(isoDate(date), iso);
}

// The expected stems rely on the marks filters() sets first: Tuesday has 3 stars and is done,
// garden has 5 stars, and the other two are unrated. In the rating column 0 means any, -1 unrated,
// and a positive number that many stars or more.
void TestHomeState::filters_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("rating");
    QTest::addColumn<bool>("range");
    QTest::addColumn<bool>("hideCompleted");
    QTest::addColumn<QString>("shown");
    const QString all = "2024-03-05 - Tuesday,2024-02-10,garden,zoo";
    QTest::newRow("nothing") << "" << 0 << false << false << all;
    QTest::newRow("white space only") << "  \t " << 0 << false << false << all;
    // Every word must match, in any order. Ann Lee lacks "stone" and Bob Stone lacks "ann", so
    // only Ann Stone's garden is left.
    QTest::newRow("two words, any order") << "stone ann" << 0 << false << false << "garden";
    QTest::newRow("two words, one missing") << "ann zebra" << 0 << false << false << "";
    // The words may come from different fields: "lee" is in the author and "tricky" in the notes.
    QTest::newRow("words across fields") << "lee tricky" << 0 << false << false << "2024-03-05 - Tuesday";
    QTest::newRow("letter case") << "WINTER" << 0 << false << false << "2024-02-10";
    QTest::newRow("iso month") << "2024-03" << 0 << false << false << "2024-03-05 - Tuesday";
    // No field of the entry contains this word. It matches because February 10, 2024 was a
    // Saturday, so the search also covers the written-out date.
    QTest::newRow("weekday") << "saturday" << 0 << false << false << "2024-02-10";
    QTest::newRow("month name and spaces") << "  february   2024 " << 0 << false << false << "2024-02-10";
    QTest::newRow("notes") << "flowers" << 0 << false << false << "garden";
    QTest::newRow("unrated") << "" << -1 << false << false << "2024-02-10,zoo";
    QTest::newRow("three and up") << "" << 3 << false << false << "2024-03-05 - Tuesday,garden";
    QTest::newRow("five") << "" << 5 << false << false << "garden";
    QTest::newRow("date range hides undated") << "" << 0 << true << false << "2024-03-05 - Tuesday";
    QTest::newRow("hide completed") << "" << 0 << false << true << "2024-02-10,garden,zoo";
    // Tuesday passes the search, the rating and the range but is done, so it is hidden. Zoo also
    // matches "lee" but has neither stars nor a date.
    QTest::newRow("everything at once") << "lee" << 3 << true << true << "";
}

void TestHomeState::filters() {
    QFETCH(QString, search);
    QFETCH(int, rating);
    QFETCH(bool, range);
    QFETCH(bool, hideCompleted);
    QFETCH(QString, shown);
    const QList<Entry> &entries = state().entries();
    state().setStars(entries[0], 3);
    state().setStars(entries[2], 5);
    state().setDone(entries[0], true);
    state().setSearch(search);
    state().setRatingFilter(rating);
    if (range)
        state().setDateRange(DayRange{QDate(2024, 3, 1), QDate(2024, 3, 31)});
    state().setHideCompleted(hideCompleted);
    QCOMPARE(stemsShown(), shown);
    QCOMPARE(state().shownText(), QString::number(state().filtered().size()) + " shown");
}

// The filter is set once and never again, so each later result shows that the list is worked out
// anew after a rating or a change of entries.
void TestHomeState::filtersFollowChanges() {
    state().setRatingFilter(HomeState::kUnrated);
    QCOMPARE(state().filtered().size(), 4);
    state().setStars(state().entries()[1], 2);
    QCOMPARE(stemsShown(), "2024-03-05 - Tuesday,garden,zoo");
    state().setEntries(library().mid(2), {});
    QCOMPARE(stemsShown(), "garden,zoo");
}

// The percentage is rounded, so 0.449 gives 45%, and 727 seconds read as 12:07. Once a puzzle is
// solved or marked done, the percentage goes and only the time stays, as in 3725 seconds shown as
// 1:02:05. Zero seconds show no time at all.
void TestHomeState::status_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("solved");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("text");
    QTest::newRow("untouched") << 0.0 << 0 << false << false << "";
    QTest::newRow("in progress") << 0.449 << 727 << false << false << "45% · 12:07";
    QTest::newRow("no time yet") << 0.2 << 0 << false << false << "20%";
    QTest::newRow("time only") << 0.0 << 65 << false << false << "0% · 1:05";
    QTest::newRow("solved") << 1.0 << 3725 << true << false << "1:02:05";
    QTest::newRow("marked done, half filled") << 0.5 << 90 << false << true << "1:30";
    QTest::newRow("marked done, no time") << 0.5 << 0 << false << true << "";
}

void TestHomeState::status() {
    QFETCH(double, progress);
    QFETCH(int, seconds);
    QFETCH(bool, solved);
    QFETCH(bool, done);
    QFETCH(QString, text);
    const Entry e = state().entries()[3];
    writeProgress(e, progress, seconds, solved);
    reloadSummaries();
    if (done)
        state().setDone(e, true);
    QCOMPARE(state().status(e), text);
    // Any trace of work is enough to offer a restart: filled cells, time spent, or a done mark
    // alone.
    QCOMPARE(state().restartOffered(e), progress > 0 || seconds > 0 || done);
}

void TestHomeState::countTexts() {
    state().setEntries({entry("one", "One")}, {});
    QCOMPARE(state().countText(), "1 puzzles · 0 done");
    state().setDone(state().entries()[0], true);
    QCOMPARE(state().countText(), "1 puzzles · 1 done");
    state().setEntries({}, {});
    QCOMPARE(state().countText(), "No puzzles yet");
}

void TestHomeState::labels() {
    QCOMPARE(state().dateLabel(), "Any date");
    state().setDateRange(DayRange{QDate(2024, 3, 1), QDate(2024, 3, 9)});
    QCOMPARE(state().dateLabel(), "Mar 1, 2024 – Mar 9, 2024");
    QCOMPARE(HomeState::ratingLabel(0), "Any rating");
    QCOMPARE(HomeState::ratingLabel(-1), "Unrated");
    QCOMPARE(HomeState::ratingLabel(4), "4★ & up");
    QCOMPARE(HomeState::label(state().entries()[2]), "“Garden Party”");
    QCOMPARE(HomeState::label(entry("x", "")), "this puzzle");
    // The span runs from the earliest to the latest date in the library. It reaches back to
    // February 10 although the range filter set above starts on March 1, so the filter does not
    // narrow it.
    QCOMPARE(state().dateSpan(), (DayRange{QDate(2024, 2, 10), QDate(2024, 3, 5)}));
    state().setEntries({entry("x", "X")}, {});
    // With no dated entry there is no span, rather than an empty or invalid one.
    QVERIFY(!state().dateSpan());
}

// Searching "stone" shows entries 1 and 2, and both are open, so draws stay among them. Once both
// are done, draws come from entries 0 and 3, which the search hides. Forty draws make a miss
// negligible: even with a fair toss each time, one of two puzzles stays out with a chance of 2 in
// 2^40.
void TestHomeState::randomizePrefersShownPuzzles() {
    state().setSearch("stone");
    QSet<QString> picked;
    for (int i = 0; i < 40; ++i) {
        QVERIFY(state().randomize());
        picked.insert(state().current()->stem);
    }
    QCOMPARE(picked, (QSet<QString>{"2024-02-10", "garden"}));
    // Nothing shown is open: every open puzzle may come up.
    state().setDone(state().entries()[1], true);
    state().setDone(state().entries()[2], true);
    picked.clear();
    for (int i = 0; i < 40; ++i) {
        QVERIFY(state().randomize());
        picked.insert(state().current()->stem);
    }
    QCOMPARE(picked, (QSet<QString>{"2024-03-05 - Tuesday", "zoo"}));
}

void TestHomeState::randomizeWithNothingLeft_data() {
    QTest::addColumn<bool>("currentOpen");
    QTest::newRow("all done") << false;
    QTest::newRow("only the suggestion open") << true;
}

void TestHomeState::randomizeWithNothingLeft() {
    QFETCH(bool, currentOpen);
    const QList<Entry> entries = state().entries();
    for (int i = 0; i < entries.size(); ++i) {
        // Leaves entry 1 open in the second row only. As it is also the suggestion, randomize()
        // has no other puzzle to move to.
        if (i != 1 || !currentOpen)
            state().setDone(entries[i], true);
    }
    state().setSuggestion(entries[1]);
    QVERIFY(!state().randomize());
    // A failed draw leaves the suggestion alone, even in the first row, where that puzzle is
    // itself done.
    QCOMPARE(state().current()->stem, entries[1].stem);
}

void TestHomeState::markDoneAndUndo_data() {
    QTest::addColumn<int>("startStars");
    QTest::addColumn<bool>("startDone");
    QTest::addColumn<int>("chosen");
    QTest::newRow("unrated, not done") << 0 << false << 4;
    QTest::newRow("rated, not done, rating removed") << 2 << false << 0;
    QTest::newRow("already done earlier") << 5 << true << 3;
}

// Follows one puzzle through markDone() and undo(). The returned value carries what undo() needs,
// so the earlier stars, done date and suggestion must all come back.
void TestHomeState::markDoneAndUndo() {
    QFETCH(int, startStars);
    QFETCH(bool, startDone);
    QFETCH(int, chosen);
    const Entry garden = state().entries()[2];
    if (startStars)
        state().setStars(garden, startStars);
    if (startDone)
        m_settings.completed.insert(garden.stem, "2020-01-02");
    state().setSuggestion(garden);

    const MarkedDone marked = state().markDone(garden, chosen);
    QCOMPARE(m_settings.completed.value(garden.stem), "2024-03-05");
    // No rating is stored as a missing entry, not as a zero, so choosing 0 stars must remove the
    // stem from the map.
    QCOMPARE(m_settings.ratings.contains(garden.stem), chosen > 0);
    QCOMPARE(state().stars(garden), chosen);
    QVERIFY(state().current());
    QVERIFY(state().current()->stem != garden.stem);
    // The next puzzle is drawn at random, so the expected notice is built from the one actually
    // picked.
    QCOMPARE(marked.notice, "Marked “Garden Party” done. Up next: “" + state().current()->title + "”.");

    state().undo(marked);
    QCOMPARE(m_settings.ratings.contains(garden.stem), startStars > 0);
    QCOMPARE(state().stars(garden), startStars);
    QCOMPARE(state().isDone(garden), startDone);
    if (startDone)
        QCOMPARE(m_settings.completed.value(garden.stem), "2020-01-02");
    QCOMPARE(state().current()->stem, garden.stem);
}

void TestHomeState::restartClearsProgressAndKeepsRating() {
    const Entry zoo = state().entries()[3];
    writeProgress(zoo, 1.0, 300, true);
    reloadSummaries();
    state().setDone(zoo, true);
    state().setStars(zoo, 4);
    QCOMPARE(state().status(zoo), "5:00");
    state().restart(zoo);
    QVERIFY(!m_folder->exists("progress/" + *zoo.key + ".json"));
    QVERIFY(!state().isDone(zoo));
    QCOMPARE(state().stars(zoo), 4);
    // No reloadSummaries() comes before this, so restart() must drop the summary held in memory as
    // well as the file.
    QCOMPARE(state().status(zoo), "");
    QVERIFY(!state().restartOffered(zoo));
}

// No save call appears here: each setter has to write the settings itself, and load() reads them
// back from the file in the temporary folder.
void TestHomeState::changesAreSaved() {
    const Entry zoo = state().entries()[3];
    state().setSuggestion(zoo);
    state().setStars(zoo, 2);
    state().setDone(zoo, true);
    state().setHideCompleted(true);
    const Settings saved = Settings::load();
    QCOMPARE(saved.suggestion, std::optional<QString>("zoo"));
    QCOMPARE(saved.ratings.value("zoo"), 2);
    QCOMPARE(saved.completed.value("zoo"), "2024-03-05");
    QVERIFY(saved.hideCompleted);
    state().setStars(zoo, 0);
    QVERIFY(!Settings::load().ratings.contains("zoo"));
}

// The current puzzle is looked up among all entries, so a search for "winter" does not hide zoo.
// Once zoo leaves the library, the lookup gives null although the suggestion was never cleared by
// the test.
void TestHomeState::currentIsFoundWhateverTheFilters() {
    state().setSuggestion(state().entries()[3]);
    state().setSearch("winter");
    QCOMPARE(state().current()->stem, "zoo");
    state().setEntries(library().mid(0, 3), {});
    QVERIFY(!state().current());
    QCOMPARE(state().knownKeys().size(), 3);
}

WORDLARK_TEST(TestHomeState)
#include "tst_home_state.moc"
