// The TV page as the relay serves it: the page and its own files, by exact
// name, with headers that keep a browser from running anything else.
#include "relay_fixture.h"
#include "testsupport/http_exchange.h"
#include "testsupport/test_registry.h"

#include <QRegularExpression>
#include <QTest>

using namespace wordlark;
using namespace wordlark::test;

namespace {

struct Answer {
    int status = 0;
    QByteArray head;
    QByteArray body;
    // Splitting at '\n' leaves a '\r' on each line, which trimmed() takes off. The status line has
    // no colon and is passed over, names match in any case, the first match wins and a missing
    // header gives an empty value.
    QByteArray header(const QByteArray &name) const {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

Answer get(quint16 port, const QByteArray &path, const QByteArray &method = "GET") {
    // The path goes into the request as written, so "/tv/../" and "%2e%2e" reach the relay without
    // a client library tidying them first.
    const QByteArray raw = httpExchange(port, method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    Answer answer;
    // The first blank line ends the head; blank lines in the body stay in it. Without one the
    // answer keeps status 0, which fails all the status checks here.
    const qsizetype split = raw.indexOf("\r\n\r\n");
    if (split < 0)
        return answer;
    answer.head = raw.left(split);
    answer.body = raw.mid(split + 4);
    // "HTTP/1.1 " is nine characters long, so in "HTTP/1.1 200 OK" the three from index 9 are
    // "200".
    answer.status = answer.head.mid(9, 3).toInt();
    return answer;
}

} // namespace

class RelayTvPageTest : public QObject {
    Q_OBJECT

private:
    // One relay serves every test in the class: started in initTestCase and stopped in
    // cleanupTestCase.
    std::unique_ptr<RelayServer> m_relay;

private slots:
    void initTestCase() {
        m_relay = startRelay();
        QVERIFY2(m_relay->port() != 0, "the relay did not start");
    }
    void cleanupTestCase() { m_relay.reset(); }

    void servesThePageAndItsFiles_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("type");
        // Each value here is a fragment the body must contain, so a right type with the wrong body
        // still fails.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("page") << QByteArray("/tv") << QByteArray("text/html; charset=utf-8")
                              << QByteArray(R"(<script src="/tv/tv.js")");
        QTest::newRow("page, slash") << QByteArray("/tv/") << QByteArray("text/html; charset=utf-8")
                                     << QByteArray(R"(id="code-input")");
        QTest::newRow("script") << QByteArray("/tv/tv.js") << QByteArray("text/javascript; charset=utf-8")
                                << QByteArray("spectator: true");
        QTest::newRow("style") << QByteArray("/tv/tv.css") << QByteArray("text/css; charset=utf-8")
                               << QByteArray("@media (max-aspect-ratio: 3/2)");
        QTest::newRow("icon") << QByteArray("/tv/icon.svg") << QByteArray("image/svg+xml")
                              << QByteArray("<svg");
        QTest::newRow("query ignored")
            << QByteArray("/tv?code=ABC234") << QByteArray("text/html; charset=utf-8")
            << QByteArray("<!doctype html>");
    }
    void servesThePageAndItsFiles() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, content);
        const Answer answer = get(m_relay->port(), path);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.header("Content-Type"), type);
        // A missing length reads as 0 and fails here too, since the bodies are not empty.
        QCOMPARE(answer.header("Content-Length").toLongLong(), answer.body.size());
        QVERIFY2(answer.body.contains(content), content.constData());
        QCOMPARE(answer.header("X-Content-Type-Options"), QByteArray("nosniff"));
        const QByteArray policy = answer.header("Content-Security-Policy");
        // Scripts and styles may come only from the relay itself and no site may frame the page.
        // Without inline or eval allowances, the page has to keep its script and style in files of
        // their own.
        QVERIFY2(policy.contains("default-src 'self'"), policy.constData());
        QVERIFY2(policy.contains("frame-ancestors 'none'"), policy.constData());
        QVERIFY2(!policy.contains("unsafe-inline") && !policy.contains("unsafe-eval"), policy.constData());
    }

    // Every file the page names is one the relay serves, and nothing else is.
    void everyFileThePageNamesIsServed() {
        const Answer page = get(m_relay->port(), "/tv");
        QCOMPARE(page.status, 200);
        // Only double-quoted src and href attributes are seen, and the capture is the target
        // between the quotes.
        const QRegularExpression reference(QStringLiteral("(?:src|href)=\"([^\"]+)\""));
        int named = 0;
        for (const QRegularExpressionMatch &match : reference.globalMatch(QString::fromUtf8(page.body))) {
            const QString target = match.captured(1);
            QVERIFY2(target.startsWith(QStringLiteral("/tv/")), qPrintable(target));
            QCOMPARE(get(m_relay->port(), target.toUtf8()).status, 200);
            ++named;
        }
        // Without a minimum the test would pass on a page where the expression matched nothing.
        QVERIFY(named >= 3);
    }

    void servesNothingElse_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown file") << QByteArray("/tv/other.js") << QByteArray("GET") << 404;
        QTest::newRow("climbing out") << QByteArray("/tv/../relay_server.cpp") << QByteArray("GET") << 404;
        QTest::newRow("encoded climb") << QByteArray("/tv/%2e%2e/tv.js") << QByteArray("GET") << 404;
        // The page answers to /tv and /tv/, not to a file name.
        QTest::newRow("resource name") << QByteArray("/tv/index.html") << QByteArray("GET") << 404;
        QTest::newRow("prefix only") << QByteArray("/tvx") << QByteArray("GET") << 404;
        // The path exists but not for this method, hence 405 instead of 404.
        QTest::newRow("posting") << QByteArray("/tv") << QByteArray("POST") << 405;
    }
    void servesNothingElse() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QCOMPARE(get(m_relay->port(), path, method).status, status);
    }
};

WORDLARK_TEST(RelayTvPageTest)
#include "tst_relay_tv_page.moc"
