/*
 * Drives a headless Chromium over its DevTools WebSocket so that tests can load local pages, run
 * scripts in them and take screenshots. Starting launches the process, reads the socket address
 * from its error output, then creates a page and attaches to it; the page commands need that
 * session. Requests go through one call function, which numbers each and runs the event loop until
 * the message handler has stored the reply with that number. Failures come back as false, an empty
 * optional or empty bytes, mostly with a text in m_error.
 */
#include "headless_browser.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <unistd.h>

namespace wordlark::test {

namespace {

// Applied separately to the wait for the endpoint and to the wait for the socket, so the two
// together may take up to 60 seconds.
constexpr int kStartMs = 30000;

QStringList browserArguments(const QString &profile, QSize viewport) {
    // Debugging port 0 lets the browser choose a free port, so several can run side by side. The
    // number is then known only from what it prints, which start() searches.
    QStringList arguments{
        QStringLiteral("--headless=new"),
        QStringLiteral("--remote-debugging-port=0"),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-default-apps"),
        QStringLiteral("--disable-domain-reliability"),
        QStringLiteral("--disable-breakpad"),
        QStringLiteral("--metrics-recording-only"),
        QStringLiteral("--no-pings"),
        QStringLiteral("--user-data-dir=") + profile,
        // Nothing but 127.0.0.1 resolves, and any stray request fails at a closed local port.
        QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"),
        QStringLiteral("--proxy-server=127.0.0.1:9"),
        QStringLiteral("--proxy-bypass-list=127.0.0.1;localhost"),
        QStringLiteral("--disable-dev-shm-usage"),
        QStringLiteral("--mute-audio"),
        QStringLiteral("--hide-scrollbars"),
        QStringLiteral("--window-size=%1,%2").arg(viewport.width()).arg(viewport.height()),
    };
    // Chromium refuses to run as root with its sandbox on, as is common in containers.
    if (::geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox");
    arguments << QStringLiteral("about:blank");
    return arguments;
}

} // namespace

QString HeadlessBrowser::program() {
    // The first name found on the search path wins; an empty result means neither is installed.
    for (const QString &name : {QStringLiteral("chromium"), QStringLiteral("chromium-browser")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

HeadlessBrowser::HeadlessBrowser() {
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &HeadlessBrowser::onMessage);
}

HeadlessBrowser::~HeadlessBrowser() {
    stop();
}

bool HeadlessBrowser::start(QSize viewport) {
    const QString browser = program();
    if (browser.isEmpty()) {
        m_error = QStringLiteral("chromium is not installed");
        return false;
    }
    // Its own home, so that nothing is written outside the temporary folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    m_process.setProcessEnvironment(environment);
    // A process group of its own, so that stopping it takes every helper process along.
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
    m_process.start(browser, browserArguments(m_home.filePath(QStringLiteral("profile")), viewport));

    // Error output arrives in pieces, so each round searches everything read so far. The wait also
    // ends when the process is gone, which reports a failed launch at once instead of after 30
    // seconds.
    QByteArray output;
    QString endpoint;
    // An endpoint that never comes is reported below, with what the browser printed.
    (void)QTest::qWaitFor(
        [&] {
            output += m_process.readAllStandardError();
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("DevTools listening on (ws://127\\.0\\.0\\.1:\\d+/\\S+)"))
                    .match(QString::fromUtf8(output));
            if (match.hasMatch())
                endpoint = match.captured(1);
            return !endpoint.isEmpty() || m_process.state() == QProcess::NotRunning;
        },
        kStartMs);
    if (endpoint.isEmpty()) {
        m_error = QStringLiteral("chromium did not open its DevTools port: ") +
                  QString::fromUtf8(output.right(2000));
        return false;
    }
    // Opening only begins the connection; the wait below runs the event loop that completes it.
    m_socket.open(QUrl(endpoint));
    if (!QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, kStartMs)) {
        m_error = QStringLiteral("could not connect to chromium's DevTools port");
        return false;
    }
    // Sent to the browser itself (toPage is false), since there is no page session yet.
    const std::optional<Json> target =
        call(QStringLiteral("Target.createTarget"), Json{{"url", "about:blank"}}, false);
    if (!target || !field(*target, "targetId").is_string())
        return false;
    // With "flatten" the page shares this socket, and a request is directed to it by a top-level
    // "sessionId".
    const std::optional<Json> attached =
        call(QStringLiteral("Target.attachToTarget"),
             Json{{"targetId", field(*target, "targetId")}, {"flatten", true}}, false);
    if (!attached || !field(*attached, "sessionId").is_string())
        return false;
    // Must be set before the calls below, which go to the page. They run from left to right and
    // stop at the first that fails.
    m_sessionId = QString::fromStdString(field(*attached, "sessionId").get<std::string>());
    // Headless pages never get the window's focus; the page acts as if it had it.
    return call(QStringLiteral("Emulation.setFocusEmulationEnabled"), Json{{"enabled", true}}) &&
           setViewport(viewport) && call(QStringLiteral("Page.enable"), Json::object());
}

void HeadlessBrowser::stop() {
    // Asks the browser to close, then waits, and kills only if that did not help. If nothing was
    // started, both conditions are false and just the harmless abort remains.
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        m_socket.sendTextMessage(
            QString::fromStdString(Json{{"id", m_nextId++}, {"method", "Browser.close"}}.dump()));
        // Waiting for the process below does not serve the socket, so the request has to be pushed
        // out now.
        m_socket.flush();
    }
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(5000)) {
        // The child made itself a group leader, so its process id is also the group id, and a
        // negative id signals the whole group. The check matters: an id of 0 would signal the test
        // program's own group.
        const qint64 group = m_process.processId();
        if (group > 0)
            ::kill(-pid_t(group), SIGKILL);
        m_process.waitForFinished(3000);
    }
    m_socket.abort();
}

void HeadlessBrowser::onMessage(const QString &text) {
    // With exceptions off, malformed text gives a discarded value instead of throwing out of a
    // slot. Events carry no id and are dropped; replies wait in m_replies for the call that sent
    // them.
    Json message = Json::parse(text.toStdString(), nullptr, false);
    const Json &id = field(message, "id");
    if (id.is_number_integer())
        m_replies.insert(id.get<int>(), std::move(message));
}

std::optional<Json> HeadlessBrowser::call(const QString &method, Json params, bool toPage, int timeoutMs) {
    const int id = m_nextId++;
    Json request{{"id", id}, {"method", method.toStdString()}, {"params", std::move(params)}};
    if (toPage)
        request["sessionId"] = m_sessionId.toStdString();
    m_socket.sendTextMessage(QString::fromStdString(request.dump()));
    // Waiting runs the event loop, which lets onMessage store the reply. Matching by id means
    // events or other replies in between do no harm.
    if (!QTest::qWaitFor([&] { return m_replies.contains(id); }, timeoutMs)) {
        m_error = method + QStringLiteral(": no answer from chromium");
        return std::nullopt;
    }
    const Json reply = m_replies.take(id);
    if (const Json &error = field(reply, "error"); !error.is_null()) {
        m_error = method + QStringLiteral(": ") + QString::fromStdString(error.dump());
        return std::nullopt;
    }
    // A success without the looked-for field is still a value holding null, which differs from the
    // empty optional of a failure.
    return field(reply, "result");
}

bool HeadlessBrowser::open(const QString &url) {
    if (!url.startsWith(QStringLiteral("http://127.0.0.1:"))) {
        m_error = QStringLiteral("only 127.0.0.1 may be opened");
        return false;
    }
    if (!call(QStringLiteral("Page.navigate"), Json{{"url", url.toStdString()}}))
        return false;
    // The previous page may still be the current, complete one, so the address is tested too. It
    // is compared up to the "?", which lets the page change its own query.
    return waitFor(QStringLiteral("document.readyState === 'complete' && location.href.startsWith('%1')")
                       .arg(url.section(u'?', 0, 0)),
                   15000)
        .has_value();
}

std::optional<Json> HeadlessBrowser::evaluate(const QString &expression) {
    // Returning by value gives plain JSON instead of a handle to an object in the page, and a
    // promise is awaited so that its result comes back.
    const std::optional<Json> result =
        call(QStringLiteral("Runtime.evaluate"),
             Json{{"expression", expression.toStdString()}, {"returnByValue", true}, {"awaitPromise", true}});
    if (!result)
        return std::nullopt;
    if (const Json &thrown = field(*result, "exceptionDetails"); !thrown.is_null()) {
        m_error = expression + QStringLiteral(" threw ") + QString::fromStdString(thrown.dump());
        return std::nullopt;
    }
    return field(field(*result, "result"), "value");
}

std::optional<qint64> HeadlessBrowser::waitFor(const QString &expression, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // Boolean() lets an expression give any truthy value, such as a found element, and still
    // return a plain true.
    const QString test = QStringLiteral("Boolean(") + expression + u')';
    while (clock.elapsed() <= timeoutMs) {
        // A failed evaluation counts as "not yet", since a page that is loading may lack what the
        // expression uses. The time limit is checked between rounds, so a slow answer can overrun
        // it.
        const std::optional<Json> value = evaluate(test);
        if (value && value->is_boolean() && value->get<bool>())
            return clock.elapsed();
        QTest::qWait(20);
    }
    m_error = QStringLiteral("still false after %1 ms: ").arg(timeoutMs) + expression;
    return std::nullopt;
}

// The text goes to whatever has focus in the page, so a field must be focused first.
bool HeadlessBrowser::insertText(const QString &text) {
    return call(QStringLiteral("Input.insertText"), Json{{"text", text.toStdString()}}).has_value();
}

// A scale factor of 1 makes one CSS pixel one pixel in the screenshot.
bool HeadlessBrowser::setViewport(QSize size) {
    return call(QStringLiteral("Emulation.setDeviceMetricsOverride"), Json{{"width", size.width()},
                                                                           {"height", size.height()},
                                                                           {"deviceScaleFactor", 1},
                                                                           {"mobile", false}})
        .has_value();
}

QByteArray HeadlessBrowser::screenshot() {
    const std::optional<Json> result =
        call(QStringLiteral("Page.captureScreenshot"), Json{{"format", "png"}});
    if (!result || !field(*result, "data").is_string())
        return {};
    // The image comes as base64 text inside the JSON reply; the caller gets the decoded PNG bytes.
    return QByteArray::fromBase64(QByteArray::fromStdString(field(*result, "data").get<std::string>()));
}

} // namespace wordlark::test

#include "moc_headless_browser.cpp"
