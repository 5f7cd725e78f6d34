/*
 * Runs fetchSupporters() against a loopback HTTP server and checks which tiers and names come
 * back. Each test builds JSON with tier() and document(), or writes the bytes by hand, and passes
 * it to fetchFrom(), which serves it once and returns the resulting list. The limits pinned here
 * are 5 tiers, 500 names in a tier, 40 characters for a tier name, 60 for a supporter and 64 KiB
 * for the body.
 */
#include "app/supporters.h"
#include "base/json.h"
#include "puzzle/clean_text.h"
#include "testsupport/loopback_http_server.h"
#include "testsupport/run_task.h"
#include "testsupport/test_registry.h"

#include <QTest>

using namespace wordlark;
using test::HttpResponse;

namespace {

Json tier(const std::string &name, int count, const std::string &prefix = "Fan ") {
    // Starts as an explicit array so that a count of 0 gives [] and not null.
    Json names = Json::array();
    for (int i = 0; i < count; ++i)
        names.push_back(prefix + std::to_string(i));
    return Json{{"name", name}, {"supporters", names}};
}

QByteArray document(Json tiers) {
    return QByteArray::fromStdString(Json{{"tiers", std::move(tiers)}}.dump());
}

// The server is local to the call, so it has to stay alive until runTask() has the result; the
// list is returned by value and outlives it. The status changes only the response code, and the
// body is sent either way.
QList<SupporterTier> fetchFrom(const QByteArray &body, int status = 200) {
    test::LoopbackHttpServer server;
    if (!server.listen())
        qFatal("the loopback server did not start");
    HttpResponse response = HttpResponse::text(body, "application/json");
    response.status = status;
    server.serve("/supporters.json", response);
    return test::runTask(fetchSupporters(QUrl(server.url(QStringLiteral("/supporters.json")))));
}

} // namespace

class SupportersTest : public QObject {
    Q_OBJECT

private slots:
    void keepsTheFirstFiveTiersInOrder() {
        Json tiers = Json::array();
        for (int i = 0; i < 7; ++i)
            tiers.push_back(tier("Tier " + std::to_string(i), 2));
        const QList<SupporterTier> result = fetchFrom(document(tiers));
        QCOMPARE(result.size(), 5);
        QCOMPARE(result.first().name, QStringLiteral("Tier 0"));
        QCOMPARE(result.last().name, QStringLiteral("Tier 4"));
        QCOMPARE(result.first().supporters, QStringList({QStringLiteral("Fan 0"), QStringLiteral("Fan 1")}));
    }

    void cleansNamesAndSkipsWhatIsNotATier() {
        // Of the five entries, the first three each break one part of a tier's shape: not an
        // object, a name that is a number, a supporters value that is not an array.
        const Json tiers = Json::array({
            "a text where a tier belongs",
            Json{{"name", 7}, {"supporters", Json::array({"x"})}},
            Json{{"name", "No list"}, {"supporters", "x"}},
            Json{{"name", " Gold\x07 patrons " + std::string(60, 'g')},
                 {"supporters", Json::array({"  Ada\tLovelace ", "\u200b", 42, std::string(80, 'n'), ""})}},
            Json{{"name", "Silver"}, {"supporters", Json::array({"\x01", "   "})}},
        });
        const QList<SupporterTier> result = fetchFrom(document(tiers));
        QCOMPARE(result.size(), 2);
        // The cut comes after cleaning: "Gold patrons " is 13 characters, so 27 of the 60 g's
        // remain. Cutting the raw text to 40 first would leave fewer once the leading space and
        // the control character had gone.
        QCOMPARE(result[0].name.size(), 40);
        QVERIFY2(result[0].name.startsWith(QStringLiteral("Gold patrons")), qPrintable(result[0].name));
        QCOMPARE(result[0].supporters.size(), 2);
        QCOMPARE(result[0].supporters[0], QStringLiteral("Ada Lovelace"));
        QCOMPARE(result[0].supporters[1], QString(60, QLatin1Char('n')));
        // A tier whose names all clean to nothing is kept empty; the page leaves it out.
        QCOMPARE(result[1].name, QStringLiteral("Silver"));
        QVERIFY(result[1].supporters.isEmpty());
    }

    void keepsTheFirst500Names() {
        // 600 short names come to about 6 KB, far below the body limit, so the cap on names is
        // what is tested.
        const QList<SupporterTier> result = fetchFrom(document(Json::array({tier("Everyone", 600)})));
        QCOMPARE(result.size(), 1);
        QCOMPARE(result[0].supporters.size(), 500);
        QCOMPARE(result[0].supporters.last(), QStringLiteral("Fan 499"));
    }

    void malformedUtf8IsReplacedNotRefused() {
        // Written as raw bytes because 0xFF cannot occur in valid UTF-8. The valid two-byte é
        // beside it must survive.
        const QByteArray body = "{\"tiers\":[{\"name\":\"Caf\xC3\xA9\",\"supporters\":[\"Jo\xFF\"]}]}";
        const QList<SupporterTier> result = fetchFrom(body);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result[0].name, QStringLiteral("Caf\u00E9"));
        QCOMPARE(result[0].supporters, QStringList(cleanText(QStringLiteral("Jo\uFFFD"), 60)));
    }

    void failuresGiveAnEmptyList_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QByteArray large = document(Json::array({tier("Big", 1)}));
        // JSON allows trailing spaces, so the padded body still parses and its size, one byte over
        // 64 KiB, is the sole reason to reject it.
        large.append(QByteArray(65537 - large.size(), ' '));
        QTest::newRow("65,537 bytes") << large << 200;
        QTest::newRow("broken JSON") << QByteArray("{\"tiers\": [") << 200;
        QTest::newRow("not an object") << QByteArray("[1, 2]") << 200;
        QTest::newRow("tiers not an array") << QByteArray(R"({"tiers": {"name": "x"}})") << 200;
        // The body is valid, so the empty result has to come from the status.
        QTest::newRow("not found") << document(Json::array({tier("Gold", 1)})) << 404;
    }
    void failuresGiveAnEmptyList() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QVERIFY(fetchFrom(body, status).isEmpty());
    }

    void exactly64KiBIsRead() {
        QByteArray body = document(Json::array({tier("Gold", 1)}));
        // The other side of the limit: 65,536 bytes are accepted, one more is not.
        body.append(QByteArray(65536 - body.size(), ' '));
        QCOMPARE(fetchFrom(body).size(), 1);
    }
};

WORDLARK_TEST(SupportersTest)
#include "tst_supporters.moc"
