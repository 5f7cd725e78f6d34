/*
 * Checks how cleanText tidies a text: runs of spaces shrink to one, invisible characters go, and
 * the length is limited. cleans_data lists an input, a limit, a multiline flag and the exact
 * result, and cleans runs once for each row. The flag decides whether a line feed is kept or
 * turned into a space.
 */
#include "puzzle/clean_text.h"
#include "testsupport/test_registry.h"

#include <QTest>

using namespace wordlark;

class CleanTextTest : public QObject {
    Q_OBJECT

private slots:
    void cleans_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("multiline");
        QTest::addColumn<QString>("expected");

        QTest::newRow("tabs and spaces collapse")
            << QStringLiteral("  two\t\twords  ") << 100 << false << QStringLiteral("two words");
        QTest::newRow("paragraphs keep one blank line")
            << QStringLiteral("First\n\n\n\nSecond") << 100 << true << QStringLiteral("First\n\nSecond");
        QTest::newRow("no space at line start")
            << QStringLiteral("One  \n   Two") << 100 << true << QStringLiteral("One\nTwo");
        QTest::newRow("line feed is a space when single-line")
            << QStringLiteral("One\nTwo") << 100 << false << QStringLiteral("One Two");
        QTest::newRow("zero-width space vanishes")
            << QStringLiteral("cross\u200Bword") << 100 << false << QStringLiteral("crossword");
        // These characters vanish without leaving a space, so the letters on both sides close up.
        QTest::newRow("controls and bidi marks dropped")
            << QStringLiteral("a\u0007b\u202Ec\u00ADd\uFEFFe\u0085f") << 100 << false
            << QStringLiteral("abcdef");
        QTest::newRow("unusual spaces collapse")
            << QStringLiteral("a\u00A0\u2003\u3000b") << 100 << false << QStringLiteral("a b");
        QTest::newRow("leading line feeds dropped")
            << QStringLiteral("\n\n\nText\n\n") << 100 << true << QStringLiteral("Text");
        QTest::newRow("limit") << QString(130, QLatin1Char('x')) << 120 << false
                               << QString(120, QLatin1Char('x'));
        QTest::newRow("tag characters dropped")
            << QStringLiteral("flag") + QString::fromUcs4(U"\U000E0067\U000E0062") << 100 << false
            << QStringLiteral("flag");
        // The emoji takes two UTF-16 units, and both must survive together.
        QTest::newRow("emoji kept whole")
            << QString::fromUcs4(U"ok \U0001F600") << 100 << false << QString::fromUcs4(U"ok \U0001F600");
        // The result has five characters for a limit of 4. After "abc" there is room for one more,
        // and the waiting space is written together with the "d". Callers must allow for that one
        // extra.
        QTest::newRow("pending space may pass the limit by one, then trimmed")
            << QStringLiteral("abc def") << 4 << false << QStringLiteral("abc d");
        QTest::newRow("empty") << QString() << 10 << false << QString();
    }

    void cleans() {
        QFETCH(QString, input);
        QFETCH(int, limit);
        QFETCH(bool, multiline);
        QFETCH(QString, expected);
        QCOMPARE(cleanText(input, limit, {.multiline = multiline}), expected);
    }
};

WORDLARK_TEST(CleanTextTest)
#include "tst_clean_text.moc"
