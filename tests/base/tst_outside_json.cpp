/*
 * Checks parseOutsideJson, which throws a FormatError, and tryParseOutsideJson, which returns an
 * empty optional, on the same texts. Accepted texts are compared with the JSON library's own
 * parser, and refused ones with the exact message. The last group times large or deeply nested
 * texts, so a parser whose cost grows faster than its input fails there. Each table function fills
 * the rows that the test of the same name fetches.
 */
#include "base/errors.h"
#include "base/outside_json.h"
#include "testsupport/hostile_json.h"
#include "testsupport/test_registry.h"

#include <QElapsedTimer>
#include <QTest>

using namespace wordlark;
using namespace wordlark::test;

// The tables carry JsonLimits as a column, which Qt stores in a QVariant. The macro has to stand
// outside any namespace, hence the full name.
Q_DECLARE_METATYPE(wordlark::JsonLimits)

namespace {

// Limits low enough for a short literal to reach them; fields not set here keep their defaults.
JsonLimits smallLimits() {
    JsonLimits limits;
    limits.maxBytes = 64;
    limits.maxDepth = 3;
    limits.maxKeysPerObject = 3;
    return limits;
}

} // namespace

class OutsideJsonTest : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheLibraryReads_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("key order kept")
            << QByteArray(R"({"z":1,"a":2,"m":3})") << QByteArray(R"({"z":1,"a":2,"m":3})");
        // 18446744073709551615 is the largest unsigned 64-bit number, so it must not pass through
        // a signed or floating type. 2e3 counts as floating point and is written back as 2000.0,
        // while 1 stays an integer.
        QTest::newRow("numbers keep their kind") << QByteArray(R"([1,-1,1.0,18446744073709551615,2e3])")
                                                 << QByteArray(R"([1,-1,1.0,18446744073709551615,2000.0])");
        // The second "a" replaces the value but not the position, so {"c":3} is written before
        // "b".
        QTest::newRow("repeated key: first place, last value")
            << QByteArray(R"({"a":1,"b":2,"a":{"c":3}})") << QByteArray(R"({"a":{"c":3},"b":2})");
        // Twelve members with ten different keys: "b" and "i" come twice, and each keeps its first
        // place with its later value.
        QTest::newRow("repeated key in a large object")
            << QByteArray(R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"b":0,"j":1,"i":"x"})")
            << QByteArray(R"({"a":1,"b":0,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":"x","j":1})");
        QTest::newRow("nested") << QByteArray(" {\"a\":[{\"b\":null,\"c\":[true,false]},\"\\u00e9\"]} ")
                                << QByteArray(R"({"a":[{"b":null,"c":[true,false]},"é"]})");
        QTest::newRow("scalar root") << QByteArray("\"text\"") << QByteArray("\"text\"");
        QTest::newRow("empty containers")
            << QByteArray(R"({"a":{},"b":[]})") << QByteArray(R"({"a":{},"b":[]})");
    }
    void readsWhatTheLibraryReads() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, written);
        const Json value = parseOutsideJson(text);
        // Comparing the written text catches a changed key order or number kind. The next two
        // checks hold the value against the library's parser and against the variant that does not
        // throw.
        QCOMPARE(QByteArray::fromStdString(value.dump()), written);
        QVERIFY(value == Json::parse(text.toStdString()));
        QVERIFY(tryParseOutsideJson(text) == value);
    }

    void refusesWithAClearReason_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<JsonLimits>("limits");
        QTest::addColumn<QString>("reason");
        // Positions count from 1 and name the byte where reading stopped. In {"a":} the closing
        // brace is byte 6; the unclosed text has 9 bytes, so its error is at 10, one past the end.
        // Empty text fails at byte 1 by the same rule.
        QTest::newRow("empty") << QByteArray() << JsonLimits{} << "Not valid JSON at byte 1";
        QTest::newRow("syntax") << QByteArray(R"({"a":})") << JsonLimits{} << "Not valid JSON at byte 6";
        QTest::newRow("trailing text") << QByteArray("{} {}") << JsonLimits{} << "Not valid JSON at byte 4";
        QTest::newRow("unclosed") << QByteArray(R"({"a":[1,2)") << JsonLimits{}
                                  << "Not valid JSON at byte 10";
        QTest::newRow("invalid UTF-8")
            << QByteArray("[\"\xff\"]") << JsonLimits{} << "Not valid JSON at byte 3";
        // 65 spaces are not valid JSON either, so the expected reason also fixes the order: length
        // is reported before syntax.
        QTest::newRow("too long") << QByteArray(65, ' ') << smallLimits()
                                  << "The text is longer than 64 bytes";
        // The root counts as the first level, so four brackets exceed a depth of 3. Objects count
        // the same way in the next row.
        QTest::newRow("too deep") << QByteArray("[[[[]]]]") << smallLimits()
                                  << "Values are nested more than 3 deep";
        QTest::newRow("too deep in objects")
            << QByteArray(R"({"a":{"b":{"c":{}}}})") << smallLimits() << "Values are nested more than 3 deep";
        QTest::newRow("too many keys") << QByteArray(R"({"a":1,"b":2,"c":3,"d":4})") << smallLimits()
                                       << "An object has more than 3 keys";
    }
    void refusesWithAClearReason() {
        QFETCH(QByteArray, text);
        QFETCH(JsonLimits, limits);
        QFETCH(QString, reason);
        try {
            parseOutsideJson(text, limits);
            QFAIL("the text was read");
        } catch (const FormatError &e) {
            QCOMPARE(e.message(), reason);
        }
        QVERIFY(!tryParseOutsideJson(text, limits));
    }

    void atTheLimitsIsRead() {
        // The text sits on two limits at once: object, array and object are 3 levels, and the
        // outer object has 3 members. "a" is repeated, so it passes whether or not repeats are
        // counted.
        QVERIFY(tryParseOutsideJson(QByteArray(R"({"a":[{"b":1}],"c":2,"a":3})"), smallLimits()));
        // Two brackets and 62 spaces make exactly 64 bytes, the longest text allowed here.
        QVERIFY(tryParseOutsideJson(QByteArray("[" + QByteArray(62, ' ') + "]"), smallLimits()));
    }

    // Each row states the time allowed on a loaded two-core machine; a quick
    // machine takes a small fraction of it.
    void hostileShapesTakeLinearTime_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<JsonLimits>("limits");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("allowedMs");
        const QByteArray members = manyKeyMembers(220'000);
        JsonLimits unlimitedKeys;
        // With the key limit out of reach, the second row measures the cost of storing the keys,
        // where the first measures how soon they are refused.
        unlimitedKeys.maxKeysPerObject = std::numeric_limits<std::size_t>::max();
        QTest::newRow("2 MB of keys in one object, refused in 1000 ms")
            << "{" + members + "}" << JsonLimits{} << false << 1000;
        QTest::newRow("2 MB of keys in one object, read in 5000 ms when allowed")
            << "{" + members + "}" << unlimitedKeys << true << 5000;
        QByteArray objects = "[";
        // The size is tested before an object is added, so the text ends past 2 MiB by less than
        // one object. The row expects success, so 1000 keys in an object must fit the default
        // limits.
        for (int i = 0; objects.size() < 2 * 1024 * 1024; ++i)
            objects += (i > 0 ? ",{" : "{") + manyKeyMembers(1000) + "}";
        QTest::newRow("2 MB of full objects, read in 3000 ms")
            << objects + "]" << JsonLimits{} << true << 3000;
        QTest::newRow("100,000 nested arrays, refused in 1000 ms")
            << nestedArrays(100'000) << JsonLimits{} << false << 1000;
        QByteArray nestedObjects;
        for (int i = 0; i < 100'000; ++i)
            nestedObjects += "{\"a\":";
        // The innermost value is 0, followed by as many closing braces as were opened. That makes
        // 600,001 bytes of well-formed JSON, so the refusal comes from a limit and not from a
        // syntax error.
        nestedObjects += "0" + QByteArray(100'000, '}');
        QTest::newRow("100,000 nested objects, refused in 1000 ms")
            << nestedObjects << JsonLimits{} << false << 1000;
    }
    void hostileShapesTakeLinearTime() {
        QFETCH(QByteArray, text);
        QFETCH(JsonLimits, limits);
        QFETCH(bool, read);
        QFETCH(int, allowedMs);
        QElapsedTimer timer;
        timer.start();
        const std::optional<Json> value = tryParseOutsideJson(text, limits);
        // The time is taken before the checks, so it covers the parse alone.
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(value.has_value(), read);
        QVERIFY2(elapsed < allowedMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
        qInfo("%lld ms", elapsed);
    }
};

WORDLARK_TEST(OutsideJsonTest)
#include "tst_outside_json.moc"
