/*
 * Tests download() over real HTTP on loopback: redirects, status codes, the size limit,
 * compression, timeouts and lost connections. Each test describes the server's answers first, then
 * runs the download to its end and compares either the bytes and final address or the message of
 * the error thrown. The server is made anew for each test and data row, so request counts start
 * from zero. Timing tests set their bounds between the quick correct outcome and the much slower
 * wrong one.
 */
#include "base/errors.h"
#include "sources/download.h"
#include "testsupport/loopback_http_server.h"
#include "testsupport/run_task.h"
#include "testsupport/test_registry.h"

#include <QElapsedTimer>
#include <QTest>

#include <zlib.h>

using namespace wordlark;
using namespace std::chrono_literals;
using test::HttpResponse;
using test::LoopbackHttpServer;

namespace {

// Packs everything in a single deflate() call, which works because the output buffer is sized for
// the worst case beforehand.
QByteArray gzip(const QByteArray &bytes) {
    z_stream stream{};
    // 15 is the largest window; adding 16 tells zlib to write a gzip header and trailer in place
    // of its own.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // deflateBound() needs the stream set up, so it comes after deflateInit2().
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))) + 32, '\0');
    // zlib's input pointer isn't const, but deflate() only reads from it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the unused rest of the buffer, which would otherwise follow the gzip trailer as zero
    // bytes.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// The failure text of a download, or "" when it succeeded.
QString failureOf(const QString &address, qint64 limit, DownloadTimeouts timeouts = {}) {
    // Only UserError is turned into text. Another exception passes through and fails the test.
    try {
        test::runTask(download(QUrl(address), limit, timeouts));
        return {};
    } catch (const UserError &error) {
        return error.message();
    }
}

} // namespace

class TestDownload : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well as before each plain test.
    void init() {
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
    }
    void cleanup() { m_server.reset(); }

    void returnsBodyAndSendsUserAgent() {
        m_server->serve("/puzzle.puz", HttpResponse::text("PUZZLE", "application/octet-stream"));
        const DownloadResult result = test::runTask(download(QUrl(at("/puzzle.puz")), 100));
        QCOMPARE(result.bytes, QByteArray("PUZZLE"));
        QCOMPARE(result.address, QUrl(at("/puzzle.puz")));
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().headers.value("user-agent"), QByteArray("Wordlark/1.0"));
    }

    void followsRedirects_data() {
        QTest::addColumn<int>("redirects");
        QTest::addColumn<QString>("failure");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("five") << 5 << QString();
        QTest::newRow("six") << 6 << QStringLiteral("That link redirects too many times.");
    }
    void followsRedirects() {
        QFETCH(int, redirects);
        QFETCH(QString, failure);
        // One status per hop. The table needs at least as many entries as the largest `redirects`,
        // which is 6.
        const int statuses[] = {301, 302, 303, 307, 308, 302};
        // Builds a chain /hop0 to /hop1 and so on, with the page at the end. For 5 redirects the
        // last one leads from /hop4 to /hop5, which answers "done".
        for (int i = 0; i < redirects; ++i)
            m_server->serve("/hop" + QByteArray::number(i),
                            HttpResponse::redirect("/hop" + QByteArray::number(i + 1), statuses[i]));
        m_server->serve("/hop" + QByteArray::number(redirects), HttpResponse::text("done"));
        const QString start = at("/hop0");
        if (!failure.isEmpty()) {
            QCOMPARE(failureOf(start, 100), failure);
            // /hop0 to /hop5 are asked for; the redirect answered by /hop5 is the sixth and isn't
            // followed, so /hop6 sees no request.
            QCOMPARE(m_server->requests().size(), 6);
            return;
        }
        const DownloadResult result = test::runTask(download(QUrl(start), 100));
        QCOMPARE(result.bytes, QByteArray("done"));
        QCOMPARE(result.address, QUrl(m_server->url(QStringLiteral("/hop%1").arg(redirects))));
    }

    void resolvesRelativeLocations() {
        // Resolved against /a/b/start, "../c/next" becomes /a/c/next. The second redirect leaves
        // out only the scheme, which has to be taken from the current address.
        m_server->serve("/a/b/start", HttpResponse::redirect("../c/next?x=1"));
        m_server->serve("/a/c/next", HttpResponse::redirect(
                                         "//127.0.0.1:" + QByteArray::number(m_server->port()) + "/end"));
        m_server->serve("/end", HttpResponse::text("end"));
        const DownloadResult result = test::runTask(download(QUrl(at("/a/b/start")), 100));
        QCOMPARE(result.bytes, QByteArray("end"));
        QCOMPARE(result.address, QUrl(at("/end")));
        // The query of a Location must reach the server, though the page is registered by its path
        // alone.
        QCOMPARE(m_server->requests().at(1).target, QByteArray("/a/c/next?x=1"));
    }

    void refusesUnusableRedirects_data() {
        QTest::addColumn<QList<QByteArray>>("locations");
        QTest::addColumn<QString>("failure");
        const QString unusable = QStringLiteral("That link redirects somewhere WORDLARK can't follow.");
        QTest::newRow("ftp") << QList<QByteArray>{"ftp://127.0.0.1/puzzle.puz"} << unusable;
        QTest::newRow("file") << QList<QByteArray>{"file:///etc/passwd"} << unusable;
        // An empty list sends a 302 with no Location header at all.
        QTest::newRow("missing") << QList<QByteArray>{} << unusable;
    }
    void refusesUnusableRedirects() {
        QFETCH(QList<QByteArray>, locations);
        QFETCH(QString, failure);
        HttpResponse response;
        response.status = 302;
        for (const QByteArray &location : locations)
            response.headers.append(QPair<QByteArray, QByteArray>("Location", location));
        m_server->serve("/start", response);
        QCOMPARE(failureOf(at("/start"), 100), failure);
    }

    void reportsOtherStatuses_data() {
        QTest::addColumn<int>("status");
        // 204 and 206 count as success in HTTP, and 300 and 304 lie in the redirect range, yet
        // they must be reported just like 404 and 500.
        for (const int status : {204, 206, 300, 304, 404, 500})
            QTest::newRow(QByteArray::number(status).constData()) << status;
    }
    void reportsOtherStatuses() {
        QFETCH(int, status);
        m_server->serve("/page", HttpResponse{.status = status});
        QCOMPARE(failureOf(at("/page"), 100),
                 QStringLiteral("The website answered with an error (%1).").arg(status));
    }

    void enforcesLimit_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("fits");
        // The limit is inclusive: 1000 bytes pass and 1001 don't.
        QTest::newRow("declared, at limit") << 1000 << false << true;
        QTest::newRow("declared, one over") << 1001 << false << false;
        QTest::newRow("undeclared, at limit") << 1000 << true << true;
        QTest::newRow("undeclared, one over") << 1001 << true << false;
    }
    void enforcesLimit() {
        QFETCH(int, size);
        QFETCH(bool, chunked);
        QFETCH(bool, fits);
        HttpResponse response = HttpResponse::text(QByteArray(size, 'x'));
        // A chunked answer carries no Content-Length, so its size comes out only while reading. In
        // pieces of 300, the body of 1001 stands at 900 after three and passes the limit with the
        // fourth.
        response.chunkedEncoding = chunked;
        response.chunkSize = 300;
        m_server->serve("/file", response);
        QCOMPARE(failureOf(at("/file"), 1000), fits ? QString() : QStringLiteral("That file is too large."));
    }

    void stopsReadingOnceTheLimitWouldPass() {
        // 40 pieces 50 ms apart: reading it all would take two seconds.
        HttpResponse response = HttpResponse::text(QByteArray(40 * 1000, 'x'));
        response.chunkedEncoding = true;
        response.chunkSize = 1000;
        response.chunkDelayMs = 50;
        m_server->serve("/endless", response);
        QElapsedTimer elapsed;
        elapsed.start();
        // Pieces of 1000 bytes pass 2500 with the third, a fraction of a second in. The bound of
        // 1500 ms below tells that from reading all 40 pieces, with room for a slow machine.
        QCOMPARE(failureOf(at("/endless"), 2500), QStringLiteral("That file is too large."));
        QVERIFY2(elapsed.elapsed() < 1500, qPrintable(QString::number(elapsed.elapsed())));
    }

    void countsDecompressedBytes_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("fits");
        QTest::newRow("at limit") << 50000 << true;
        QTest::newRow("one over") << 50001 << false;
    }
    void countsDecompressedBytes() {
        QFETCH(int, size);
        QFETCH(bool, fits);
        const QByteArray plain(size, 'z');
        HttpResponse response = HttpResponse::text(gzip(plain));
        // Makes sure the packed size is far below the limit of 50000. Only a count of the unpacked
        // bytes can then tell 50000 from 50001.
        QVERIFY(response.body.size() < 1000);
        response.headers.append(QPair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
        m_server->serve("/packed", response);
        if (!fits) {
            QCOMPARE(failureOf(at("/packed"), 50000), QStringLiteral("That file is too large."));
            return;
        }
        // The row that fits also compares the content, so a body left packed or cut short would
        // fail.
        QCOMPARE(test::runTask(download(QUrl(at("/packed")), 50000)).bytes, plain);
    }

    void timesOut_data() {
        QTest::addColumn<bool>("stallHead");
        QTest::newRow("head") << true;
        QTest::newRow("body") << false;
    }
    void timesOut() {
        QFETCH(bool, stallHead);
        HttpResponse response = HttpResponse::text(QByteArray(100, 'x'));
        // Either the whole answer is held back for ten seconds, or it starts and then pauses that
        // long between pieces of ten bytes.
        if (stallHead) {
            response.delayMs = 10000;
        } else {
            response.chunkSize = 10;
            response.chunkDelayMs = 10000;
        }
        m_server->serve("/slow", response);
        // The two waits under test are short, while opening gets five seconds so that it isn't the
        // one to run out.
        const DownloadTimeouts timeouts{.open = 5000ms, .head = 200ms, .bodyPause = 200ms};
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(failureOf(at("/slow"), 1000, timeouts),
                 QStringLiteral("The website took too long to answer."));
        // Below both the five seconds for opening and the ten of the stall, so passing means one
        // of the 200 ms waits ended the download.
        QVERIFY(elapsed.elapsed() < 3000);
    }

    void failsWithoutConnection_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:%1/x");
        // Empty marks the row whose address has to be taken from the running server.
        QTest::newRow("dropped") << QString();
        QTest::newRow("unsupported scheme") << QStringLiteral("gopher://127.0.0.1:%1/x");
    }
    void failsWithoutConnection() {
        QFETCH(QString, address);
        m_server->serve("/drop", HttpResponse{.dropConnection = true});
        if (address.isEmpty()) {
            address = at("/drop");
        } else {
            // Read the port before the server goes. The dropped row keeps its server, since it has
            // to accept the connection and then close it.
            const quint16 port = m_server->port();
            m_server.reset(); // nothing listens there any more
            address = address.arg(port);
        }
        QCOMPARE(
            failureOf(address, 100),
            QStringLiteral("Could not download that link. Check the address and your internet connection."));
    }

private:
    // Needs a live server, so don't call it after m_server has been reset.
    QString at(const char *path) const { return m_server->url(QString::fromLatin1(path)); }

    std::unique_ptr<LoopbackHttpServer> m_server;
};

WORDLARK_TEST(TestDownload)
#include "tst_download.moc"
