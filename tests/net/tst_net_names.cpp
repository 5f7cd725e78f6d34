/*
 * Pins down how player names are generated, filtered, cleaned and shown. Most checks come in
 * pairs: Qt Test runs the slot ending in _data first to fill a table, then runs the slot of the
 * same name once per row, and QFETCH reads that row by column name, so names and types must agree
 * on both sides. Two helpers serve several tests: one takes a generated name apart into list
 * positions, the other builds the two settings that decide how names are shown. The tests share no
 * state, so they can run in any order.
 */
#include "app/settings.h"
#include "net/offensive_words.h"
#include "net/player_names.h"
#include "net/shown_names.h"
#include "testsupport/test_registry.h"

#include <QSet>
#include <QTest>

using namespace wordlark;

namespace {

// The index of the animal and produce words a generated name is made of, or
// nothing when it is not such a name.
std::optional<std::pair<qsizetype, qsizetype>> splitRandomName(const QString &name) {
    // Tries the animals in list order and accepts one only if the whole remainder is a produce
    // word. "KoalaLime" starts with the animal at 60 and leaves "Lime", so the result is {60, 58}.
    // When the remainder is no produce word the search goes on, so an animal that is merely the
    // beginning of a longer one does not hide it.
    const QStringList &animals = animalWords();
    for (qsizetype a = 0; a < animals.size(); ++a) {
        if (!name.startsWith(animals.at(a)))
            continue;
        // indexOf on a string list compares whole entries, so leftover text before or after the
        // produce word gives -1 and the name does not count as generated.
        const qsizetype p = produceWords().indexOf(name.mid(animals.at(a).size()));
        if (p >= 0)
            return std::pair{a, p};
    }
    return std::nullopt;
}

// Settings other than these two keep their defaults, so a test depends on nothing but the flags it
// passes.
Settings displaySettings(bool streamerMode, bool showOtherNames) {
    Settings settings;
    settings.streamerMode = streamerMode;
    settings.showOtherNames = showOtherNames;
    return settings;
}

} // namespace

class TestNames : public QObject {
    Q_OBJECT
private slots:
    void wordListsKeepTheirOrder();
    void offensiveListIsCompiledIn();
    void randomNamesUseEveryWord();
    void noRandomNameIsOffensive();
    void offensiveNames_data();
    void offensiveNames();
    void safeNameReplacesStably_data();
    void safeNameReplacesStably();
    void safeNameKeepsHarmlessNames();
    void cleanName_data();
    void cleanName();
    void initials_data();
    void initials();
    void shownName_data();
    void shownName();
    void shownText_data();
    void shownText();
};

void TestNames::wordListsKeepTheirOrder() {
    const QStringList &animals = animalWords();
    const QStringList &produce = produceWords();
    // The size of each list is compared twice, once as it stands and once as a set, so a duplicate
    // fails even when the total is right. The first, middle and last entries then pin positions: a
    // word inserted before index 60 would move "Koala" and fail here.
    QCOMPARE(animals.size(), 122);
    QCOMPARE(produce.size(), 118);
    QCOMPARE(QSet<QString>(animals.begin(), animals.end()).size(), 122);
    QCOMPARE(QSet<QString>(produce.begin(), produce.end()).size(), 118);
    QCOMPARE(animals.first(), QStringLiteral("Aardvark"));
    QCOMPARE(animals.at(60), QStringLiteral("Koala"));
    QCOMPARE(animals.last(), QStringLiteral("Zorilla"));
    QCOMPARE(produce.first(), QStringLiteral("Ackee"));
    QCOMPARE(produce.at(58), QStringLiteral("Lime"));
    QCOMPARE(produce.last(), QStringLiteral("Zucchini"));
}

void TestNames::offensiveListIsCompiledIn() {
    const QStringList &words = offensiveWords();
    QCOMPARE(words.size(), 166);
    QCOMPARE(QSet<QString>(words.begin(), words.end()).size(), 166);
    // The list must hold bare lower-case words of 3 to 20 letters. An entry with a capital, digit
    // or space fails, and QVERIFY2 prints which one it was.
    static const QRegularExpression lettersOnly(QStringLiteral("^[a-z]{3,20}$"));
    int shortWords = 0;
    for (const QString &word : words) {
        QVERIFY2(lettersOnly.match(word).hasMatch(), qPrintable(word));
        // Words of up to four letters are counted because length matters to the filter: the rows
        // of offensiveNames_data accept short words buried in harmless names but reject long ones
        // anywhere. Adding a word to the list means updating this count or the total, or both.
        shortWords += word.size() <= 4 ? 1 : 0;
    }
    QCOMPARE(shortWords, 16);
}

void TestNames::randomNamesUseEveryWord() {
    // A fixed seed makes the draws the same on each run, so the coverage check cannot fail by
    // chance. If words are drawn evenly, 20000 names give each of the 122 animals about 164 turns
    // and each of the 118 produce words about 169.
    QRandomGenerator random(2024);
    QSet<qsizetype> animalsSeen;
    QSet<qsizetype> produceSeen;
    for (int i = 0; i < 20000; ++i) {
        const QString name = randomPlayerName(random);
        const auto parts = splitRandomName(name);
        QVERIFY2(parts.has_value(), qPrintable(name));
        animalsSeen.insert(parts->first);
        produceSeen.insert(parts->second);
    }
    // The sets hold distinct list positions, so full sizes mean that no word is out of the
    // generator's reach, including the first and last of each list.
    QCOMPARE(animalsSeen.size(), 122);
    QCOMPARE(produceSeen.size(), 118);

    // Two generators with equal seeds must give equal names, which holds only if the name depends
    // on nothing but the generator passed in. The overload without a generator is checked for form
    // alone, as its result cannot be predicted.
    QRandomGenerator first(99);
    QRandomGenerator second(99);
    QCOMPARE(randomPlayerName(first), randomPlayerName(second));
    QVERIFY(splitRandomName(randomPlayerName()).has_value());
}

void TestNames::noRandomNameIsOffensive() {
    // Offensive names are replaced by random ones, which must pass themselves.
    for (const QString &animal : animalWords()) {
        // Covers all 122 × 118 = 14396 combinations instead of a sample, because two harmless
        // words can form an offensive one where they meet.
        for (const QString &produce : produceWords())
            QVERIFY2(!isOffensiveName(animal + produce), qPrintable(animal + produce));
    }
}

void TestNames::offensiveNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("offensive");

    QTest::newRow("short word exactly") << "Fuck" << true;
    QTest::newRow("short word, lower case") << "slut" << true;
    QTest::newRow("short word as one of several") << "the cum guy" << true;
    // This row and the next four hold a short listed word inside a longer one. They must pass,
    // which is why short words cannot simply be searched for as substrings.
    QTest::newRow("short word inside a town") << "Scunthorpe" << false;
    QTest::newRow("short word inside a bird") << "Cockatoo" << false;
    QTest::newRow("short word inside a fruit") << "Grape" << false;
    QTest::newRow("short word inside an animal") << "Cassowary" << false;
    QTest::newRow("short word inside an author") << "Dickens" << false;
    QTest::newRow("short word with a suffix") << "Spicy" << false;
    QTest::newRow("long word exactly") << "bastard" << true;
    QTest::newRow("long word inside a name") << "Thebullshitter" << true;
    QTest::newRow("long word between letters") << "xXmotherfuckerXx" << true;
    // Look-alikes are read as letters before comparing: 5 as s and 1 as i here, @ as a and $ as s
    // in the next row. The pipe in the row after that stands for l.
    QTest::newRow("digit look-alikes") << "5h1t" << true;
    QTest::newRow("sign look-alikes") << "@$$" << true;
    QTest::newRow("dollar and pipe") << "$|ut" << true;
    QTest::newRow("look-alikes in a long word") << "B4st4rd99" << true;
    QTest::newRow("look-alikes mixed") << "N1gg3r" << true;
    QTest::newRow("exclamation mark") << "Sh!t" << true;
    QTest::newRow("repeated letters, short word") << "Shiiiiit" << true;
    QTest::newRow("repeated letters, long word") << "Biiiitchhh" << true;
    // A capital after a small letter starts a new word, so the middle part is compared alone and
    // matches as a whole short word.
    QTest::newRow("camel case short word") << "BigCuntEnergy" << true;
    QTest::newRow("camel case keeps words apart") << "SuperStar" << false;
    QTest::newRow("spaced letters") << "F U C K" << true;
    QTest::newRow("dotted letters") << "s.l.u.t" << true;
    // A run of single letters is joined into one word, and that word is judged apart from the
    // longer word behind it.
    QTest::newRow("spaced letters then a word") << "S H I T head" << true;
    QTest::newRow("dotted harmless word") << "F.U.N" << false;
    QTest::newRow("random name") << "OtterMango" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("non-latin letters only") << "Ψυχή" << false;
}

void TestNames::offensiveNames() {
    QFETCH(QString, name);
    QFETCH(bool, offensive);
    QCOMPARE(isOffensiveName(name), offensive);
}

void TestNames::safeNameReplacesStably_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("short word") << "Fuck";
    QTest::newRow("look-alikes") << "5h1t";
    QTest::newRow("long word inside") << "MrBullshitter";
    QTest::newRow("spaced") << "c u n t";
}

void TestNames::safeNameReplacesStably() {
    QFETCH(QString, name);
    // The first result is the reference for the repeated calls below. A replacement drawn from an
    // unseeded generator would pass the form check but fail those.
    const QString replacement = safeName(name);
    QVERIFY2(splitRandomName(replacement).has_value(), qPrintable(replacement));
    QVERIFY(!isOffensiveName(replacement));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(safeName(name), replacement);
}

void TestNames::safeNameKeepsHarmlessNames() {
    QCOMPARE(safeName(QStringLiteral("Quokka Plum")), QStringLiteral("Quokka Plum"));
    QCOMPARE(safeName(QStringLiteral("Scunthorpe")), QStringLiteral("Scunthorpe"));
    // The replacement follows the name, not one fixed choice.
    QSet<QString> replacements;
    for (const char *name : {"fuck", "Fuck", "shit", "whore", "bastard", "twat", "cock"})
        replacements.insert(safeName(QString::fromLatin1(name)));
    // Only more than one distinct result is asked for, since two names may by chance lead to the
    // same replacement.
    QVERIFY(replacements.size() > 1);
}

void TestNames::cleanName_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("number") << "42"
                            << "Player";
    QTest::newRow("null") << "null"
                          << "Player";
    QTest::newRow("boolean") << "true"
                             << "Player";
    QTest::newRow("object") << R"({"name":"Bob"})"
                            << "Player";
    QTest::newRow("empty text") << R"("")"
                                << "Player";
    QTest::newRow("blank text") << R"("   \t  ")"
                                << "Player";
    QTest::newRow("only invisible characters") << R"("\u200b\u0007")"
                                               << "Player";
    QTest::newRow("plain") << R"("Quokka Plum")"
                           << "Quokka Plum";
    QTest::newRow("trimmed") << R"("  Ann  ")"
                             << "Ann";
    QTest::newRow("control characters dropped") << R"("Al\u0007i\u200bce")"
                                                << "Alice";
    QTest::newRow("30 characters cut to 24") << R"("ABCDEFGHIJKLMNOPQRSTUVWXYZabcd")"
                                             << "ABCDEFGHIJKLMNOPQRSTUVWX";
    // Shows the order of the steps. Cutting to 24 first would count the two control characters and
    // end at V; dropping them first leaves room for A to X.
    QTest::newRow("cut after cleaning") << R"("\u0001\u0002ABCDEFGHIJKLMNOPQRSTUVWXYZ")"
                                        << "ABCDEFGHIJKLMNOPQRSTUVWX";
    // The expected text comes from safeName itself, so this row relies on equal names getting
    // equal replacements.
    QTest::newRow("offensive replaced") << R"("Sh1t")" << safeName(QStringLiteral("Sh1t"));
}

void TestNames::cleanName() {
    QFETCH(QString, json);
    QFETCH(QString, expected);
    // The namespace is spelled out because inside the class the plain name finds the test slot,
    // which hides the function under test. The same goes for initials, shownName and shownText.
    QCOMPARE(wordlark::cleanName(Json::parse(json.toStdString())), expected);
}

void TestNames::initials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("blank") << "   "
                           << "?";
    QTest::newRow("empty") << ""
                           << "?";
    // At most two initials are taken, so the third word adds nothing.
    QTest::newRow("three words") << "otter mango lime"
                                 << "OM";
    QTest::newRow("two words") << "Quokka Plum"
                               << "QP";
    QTest::newRow("camel case") << "OtterMango"
                                << "OM";
    QTest::newRow("one word") << "  ann  "
                              << "A";
    QTest::newRow("inner capital") << "McDonald"
                                   << "MD";
    QTest::newRow("accented letters") << "émileZola"
                                      << "ÉZ";
    // The emoji takes two QChars in UTF-16. Taking only the first QChar of the word would leave
    // half a character.
    QTest::newRow("emoji kept whole") << "😀 smile"
                                      << "😀S";
    QTest::newRow("tabs between words") << "ann\t\tlee"
                                        << "AL";
}

void TestNames::initials() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(wordlark::initials(name), expected);
}

void TestNames::shownName_data() {
    QTest::addColumn<bool>("streamerMode");
    QTest::addColumn<bool>("showOtherNames");
    QTest::addColumn<QString>("expected");

    // The four rows are the full truth table: the whole name appears only with streamer mode off
    // and other names allowed.
    QTest::newRow("names shown") << false << true << "OtterMango";
    QTest::newRow("streamer mode") << true << true << "OM";
    QTest::newRow("names hidden") << false << false << "OM";
    QTest::newRow("both") << true << false << "OM";
}

void TestNames::shownName() {
    QFETCH(bool, streamerMode);
    QFETCH(bool, showOtherNames);
    QFETCH(QString, expected);
    QCOMPARE(wordlark::shownName(displaySettings(streamerMode, showOtherNames), QStringLiteral("OtterMango")),
             expected);
}

void TestNames::shownText_data() {
    QTest::addColumn<bool>("streamerMode");
    QTest::addColumn<QStringList>("players");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QStringList players{QStringLiteral("OtterMango"), QStringLiteral("Quokka Plum")};
    QTest::newRow("names shown") << false << players << "OtterMango removed Quokka Plum."
                                 << "OtterMango removed Quokka Plum.";
    QTest::newRow("every name, every time")
        << true << players << "OtterMango removed Quokka Plum. Bye OtterMango"
        << "OM removed QP. Bye OM";
    QTest::newRow("no names in the text") << true << players << "The host ended the game."
                                          << "The host ended the game.";
    // An empty search text is found at every position, so an empty player name must be skipped or
    // it would scatter initials through the text.
    QTest::newRow("empty names ignored")
        << true << QStringList{QString(), QStringLiteral("Ann")} << "Ann left."
        << "A left.";
    // Replacing "Ann" first would turn the longer name into "Aabel Lee". The shorter name stands
    // first in the list, so list order alone would give the wrong result.
    QTest::newRow("longer name not cut by a shorter one")
        << true << QStringList{QStringLiteral("Ann"), QStringLiteral("Annabel Lee")} << "Annabel Lee and Ann"
        << "AL and A";
    // The initials put in for the first player equal the second player's name, so text already
    // replaced must not be searched again.
    QTest::newRow("initials not replaced again")
        << true << QStringList{QStringLiteral("OtterMango"), QStringLiteral("OM")} << "OtterMango"
        << "OM";
}

void TestNames::shownText() {
    QFETCH(bool, streamerMode);
    QFETCH(QStringList, players);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(wordlark::shownText(displaySettings(streamerMode, true), text, players), expected);
}

// Registers the class with the test runner. The moc include after it is needed because a Q_OBJECT
// class is defined in a .cpp file.
WORDLARK_TEST(TestNames)
#include "tst_net_names.moc"
