/*
 * Checks that seconds turn into clock text, feeding the rows of formatTime_data one by one to
 * formatTime, which compares the whole string.
 */
#include "testsupport/test_registry.h"

#include "game/format_time.h"

#include <QTest>

using namespace wordlark;

class TimeTextTest : public QObject {
    Q_OBJECT

private slots:
    void formatTime_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << QStringLiteral("0:00");
        QTest::newRow("seconds") << 5 << QStringLiteral("0:05");
        // 425 is 7 * 60 + 5; the seconds are padded to two digits, the leading minutes are not.
        QTest::newRow("minutes") << 425 << QStringLiteral("7:05");
        QTest::newRow("last second before an hour") << 3599 << QStringLiteral("59:59");
        QTest::newRow("one hour") << 3600 << QStringLiteral("1:00:00");
        // 3729 is 3600 + 2 * 60 + 9; once hours lead, the minutes are padded too.
        QTest::newRow("hours") << 3729 << QStringLiteral("1:02:09");
        QTest::newRow("ten hours") << 36000 << QStringLiteral("10:00:00");
        // Below zero the text stops at 0:00 and carries no sign.
        QTest::newRow("negative") << -3 << QStringLiteral("0:00");
    }
    void formatTime() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(wordlark::formatTime(seconds), text);
    }
};

WORDLARK_TEST(TimeTextTest)
#include "tst_time_text.moc"
