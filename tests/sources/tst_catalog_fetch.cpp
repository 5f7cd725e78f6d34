/*
 * Runs the catalog fetch against a loopback server and checks what comes back. A good answer must
 * give the usable sources in their order, cut off at a fixed number of elements. A bad status or
 * an unusable body must give an empty result and not an exception.
 */
#include "sources/catalog_fetch.h"
#include "testsupport/loopback_http_server.h"
#include "testsupport/run_task.h"
#include "testsupport/test_registry.h"

#include <QTest>

using namespace wordlark;
using test::HttpResponse;

namespace {

// Puts one entry without name or address ahead of `count` good ones. It still uses up a place:
// with 150 good entries, the first 100 elements are the bad one and s0 to s98, which leaves 99.
QByteArray catalogOf(int count) {
    Json sources = Json::array();
    sources.push_back(Json{{"id", "bad"}, {"kind", "rss"}});
    for (int i = 0; i < count; ++i)
        sources.push_back(Json{{"id", "s" + std::to_string(i)},
                               {"name", "Source " + std::to_string(i)},
                               {"kind", "rss"},
                               {"url", "https://feeds.example/" + std::to_string(i) + ".xml"}});
    return QByteArray::fromStdString(Json{{"sources", sources}}.dump());
}

} // namespace

class CatalogFetchTest : public QObject {
    Q_OBJECT

private slots:
    void fetchesCatalog() {
        test::LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serve("/sources.json", HttpResponse::text(catalogOf(150), "application/json"));
        const auto catalog = test::runTask(fetchCatalog(QUrl(server.url("/sources.json"))));
        QVERIFY(catalog);
        QCOMPARE(catalog->size(), 99); // the first 100 elements, one of them unusable
        QCOMPARE(catalog->first().id, "s0");
        QCOMPARE(catalog->last().id, "s98");
    }

    void failuresGiveNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not found") << 404 << QByteArray("{}");
        QTest::newRow("broken JSON") << 200 << QByteArray("{\"sources\": [");
        QTest::newRow("not an object") << 200 << QByteArray("[1, 2]");
        QTest::newRow("sources not an array") << 200 << QByteArray(R"({"sources": {}})");
        QTest::newRow("no usable source") << 200 << QByteArray(R"({"sources": [{"id": "x"}]})");
        // 262145 bytes is one more than 256 KiB.
        QTest::newRow("too large") << 200 << QByteArray(262145, ' ');
    }
    void failuresGiveNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        test::LoopbackHttpServer server;
        QVERIFY(server.listen());
        HttpResponse response = HttpResponse::text(body, "application/json");
        response.status = status;
        server.serve("/sources.json", response);
        // An exception would escape runTask() and fail the row, so this also checks that failures
        // are quiet.
        QVERIFY(!test::runTask(fetchCatalog(QUrl(server.url("/sources.json")))));
    }
};

WORDLARK_TEST(CatalogFetchTest)
#include "tst_catalog_fetch.moc"
