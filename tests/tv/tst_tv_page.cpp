// The TV page in a real browser: a host on 127.0.0.1 hosts a puzzle through
// our relay, which also serves the page; the page joins with the code and
// draws what the players do. Skipped when Chromium is not installed.
#include "game/game.h"
#include "headless_browser.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "relay/relay_fixture.h"
#include "testsupport/run_task.h"
#include "testsupport/sample_crossword.h"
#include "testsupport/test_registry.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QWebSocketServer>

using namespace wordlark;
using namespace wordlark::test;
using namespace std::chrono_literals;

namespace {

// A puzzle with a circled square, a title with a curly apostrophe, and clues
// that look like markup.
QByteArray puzzleBytes() {
    PuzBuilder builder = sampleCrossword(9, 9, 7);
    builder.title = "Sunday\xE2\x80\x99s <i>Best</i>";
    builder.author = "Ann Example";
    builder.clues[0] = "<img src=x onerror=alert(1)> Opening";
    // One byte for each of the 81 squares of the 9 by 9 grid. Only index 4, the fifth square of
    // the top row, is marked, so watchingAGame() can expect exactly one circled cell, the one with
    // data-i 4.
    QByteArray circles(81, '\0');
    circles[4] = char(0x80);
    builder.addSection("GEXT", circles);
    return builder.build();
}

QString js(QString text) {
    return QString::fromStdString(Json(text.toStdString()).dump());
}

// Gives an expression, not the letter itself, so that callers can compare it in the page by
// appending text such as === 'Q'. The expression throws in the page when no cell has that index.
QString cellLetter(int square) {
    return QStringLiteral("document.querySelector('#grid .cell[data-i=\"%1\"] .letter').textContent")
        .arg(square);
}

// Reads the computed style, so colours come back as rgb(r, g, b) whatever the style sheet says,
// and a cursor that is not drawn reads as rgba(0, 0, 0, 0).
QString cursorColor(int square) {
    return QStringLiteral("getComputedStyle(document.querySelector('#grid .cell[data-i=\"%1\"] "
                          ".cursor')).borderTopColor")
        .arg(square);
}

// The display test looks at the element alone, while closest() finds a hidden attribute on it or
// on an enclosing element. The outer parentheses let callers put "!" in front to wait until it is
// gone.
QString shown(const char *id) {
    return QStringLiteral("(getComputedStyle(document.getElementById('%1')).display !== 'none' && "
                          "!document.getElementById('%1').closest('[hidden]'))")
        .arg(QLatin1String(id));
}

// A host of its own game, online through the relay.
struct Hosted {
    // The order of the members matters: the game is built first, so its title can be handed to the
    // host, and it is destroyed last, after the session that was attached to it.
    explicit Hosted(const QByteArray &bytes) : game(PuzFile::parse(bytes)) {
        HostEnvironment environment;
        // Listening and announcing both stay on the loopback address, so a test's game is not
        // announced to the local network.
        environment.listenAddress = QHostAddress::LocalHost;
        environment.announcer.targets = QList<QHostAddress>{QHostAddress::LocalHost};
        environment.announcer.port = 9;
        environment.relayCloseDelay = 10ms;
        host = std::make_unique<HostSession>(QStringLiteral("Ann"), 1, bytes, game.puz().title(),
                                             HostMode{.global = true}, environment);
        host->attach(&game);
        // Runs the start to its end, so roomCode() can be asked for right after construction. A
        // failed start is not reported here, which is why the tests check the room code first.
        runTask(host->start());
    }
    Game game;
    std::unique_ptr<HostSession> host;
};

// What a host sends a screen it admits: its puzzle, nothing filled in yet,
// and itself on the first square.
Json welcomeFor(const QByteArray &bytes) {
    const PuzFile puz = PuzFile::parse(bytes);
    Json fill = Json::array();
    Json marks = Json::array();
    // The fill and the marks each need one entry per square in grid order, 81 of each for the 9 by
    // 9 puzzle.
    for (int i = 0; i < puz.width() * puz.height(); ++i) {
        fill.push_back("");
        marks.push_back(0);
    }
    const Json ann{{"id", "host"}, {"name", "Ann"}, {"color", 1},
                   {"host", true}, {"cursor", 0},   {"across", true}};
    return Json{{"t", "welcome"},
                {"id", "tv123456"},
                {"puz", bytes.toBase64().toStdString()},
                {"fill", fill},
                {"marks", marks},
                {"pencil", Json::array()},
                {"players", Json::array({ann})},
                {"assists", false},
                {"autocheck", false},
                {"elapsed", 0},
                {"spectator", true}};
}

// A relay of the test's own that speaks to one screen: it sends what the test
// says and keeps what the screen sent.
class ScriptedRelay : public QObject {
public:
    // Everything here happens in the test's own event loop: a screen's connection is taken when it
    // arrives, and its text messages then collect in `received`. Until then m_screen is null, so
    // send(), sendBinary() and drop() may be used only once the screen has connected; the tests
    // wait for its first message.
    ScriptedRelay() : m_server(QStringLiteral("scripted"), QWebSocketServer::NonSecureMode) {
        // Port 0 lets the system pick a free port, which url() then reads back from the server.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            m_screen = m_server.nextPendingConnection();
            // Taken connections are nobody's until given a parent.
            m_screen->setParent(this);
            connect(m_screen, &QWebSocket::textMessageReceived, this,
                    [this](const QString &text) { received.append(text); });
        });
    }
    QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort()); }
    bool connected() const { return m_screen != nullptr; }
    void send(const QString &text) { m_screen->sendTextMessage(text); }
    void sendBinary(const QByteArray &bytes) { m_screen->sendBinaryMessage(bytes); }
    // abort() closes the socket at once, without the closing handshake, so the screen sees a lost
    // connection and not an orderly end.
    void drop() { m_screen->abort(); }

    QStringList received;

private:
    QWebSocketServer m_server;
    // Becomes null by itself when the socket is destroyed, and connected() is then false again.
    QPointer<QWebSocket> m_screen;
};

} // namespace

// One relay and one browser are started in initTestCase() and shared by all tests, since Qt Test
// runs that slot first. Each test loads the page anew, through enterCode() or open(), and so does
// not depend on what the test before it left on the screen. The page is watched only through
// JavaScript expressions, while the hosts and players run in this process.
class TvPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<RelayServer> m_relay;
    std::unique_ptr<HeadlessBrowser> m_browser;
    QByteArray m_puzzle = puzzleBytes();

    QString pageUrl() const { return QStringLiteral("http://127.0.0.1:%1/tv").arg(m_relay->port()); }

    // An empty string stands for no answer and for a value that is not a string, so compare the
    // result with text that is not empty.
    QString text(const QString &expression) {
        const std::optional<Json> value = m_browser->evaluate(expression);
        return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
    }
    // Gives -1 when there is no whole number to read, so a failed evaluation cannot pass for a
    // count of 0.
    int number(const QString &expression) {
        const std::optional<Json> value = m_browser->evaluate(expression);
        return value && value->is_number_integer() ? value->get<int>() : -1;
    }
    // Drops the time taken; a test that needs it calls the browser's waitFor() directly.
    bool waitFor(const QString &expression, int timeoutMs = 10000) {
        return m_browser->waitFor(expression, timeoutMs).has_value();
    }

    // Keeps a picture of the page when WORDLARK_SCREENSHOTS names a folder.
    void keepScreenshot(const QString &name, QSize size) {
        // The picture is taken and its size checked even when no folder is named. The checks
        // return from this helper alone: a failure is recorded, but the calling test goes on.
        const QByteArray png = m_browser->screenshot();
        const QImage image = QImage::fromData(png, "PNG");
        QVERIFY2(!image.isNull(), "no screenshot");
        QCOMPARE(image.size(), size);
        const QString folder = qEnvironmentVariable("WORDLARK_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

    // Opens the page and enters the code as a TV remote would.
    bool enterCode(const QString &code) {
        // The steps depend on each other: the field can take the focus only once the entry is
        // shown, and insertText() types into whatever has the focus. As focus() returns undefined,
        // the comma gives the expression the value true.
        return m_browser->open(pageUrl()) && waitFor(shown("entry")) &&
               m_browser->evaluate(QStringLiteral("document.getElementById('code-input').focus(), true")) &&
               m_browser->insertText(code);
    }

private slots:
    void initTestCase() {
        // A skip in initTestCase() skips every test of the class.
        if (HeadlessBrowser::program().isEmpty())
            QSKIP("chromium is not installed; the TV page's browser tests need Debian's chromium package");
        m_relay = startRelay();
        QVERIFY2(m_relay->port() != 0, "the relay did not start");
        // Neither Hosted nor the joining client passes a relay address along, so the variable is
        // set here, before the first of them is made.
        qputenv("WORDLARK_RELAY", m_relay->url().toUtf8());
        m_browser = std::make_unique<HeadlessBrowser>();
        QVERIFY2(m_browser->start(), qPrintable(m_browser->errorString()));
    }
    void cleanupTestCase() {
        // The browser goes before the relay that serves its page. After a skip both pointers are
        // still null and reset() does nothing.
        m_browser.reset();
        m_relay.reset();
    }
    void cleanup() {
        if (QTest::currentTestFailed() && m_browser)
            qWarning("browser: %s", qPrintable(m_browser->errorString()));
        // Objects given to deleteLater() during a test are destroyed now and do not live on into
        // the next one. They need this explicit call, because processEvents() leaves deferred
        // deletions waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void watchingAGame() {
        Hosted ann(m_puzzle);
        QVERIFY2(ann.host->roomCode(), "the host has no room");
        const QString code = *ann.host->roomCode();
        const PuzFile &puz = ann.game.puz();
        const int squares = puz.width() * puz.height();

        // The code, typed in lower case: the page joins by itself at six characters.
        QVERIFY2(enterCode(code.toLower()), qPrintable(m_browser->errorString()));
        QVERIFY2(waitFor(shown("game")), qPrintable(m_browser->errorString()));
        // The host lives in this process and hears of the spectator only while the event loop
        // runs, which QTRY_COMPARE sees to between its attempts.
        QTRY_COMPARE(ann.host->spectatorCount(), 1);
        QCOMPARE(number(QStringLiteral("document.querySelectorAll('#grid .cell').length")), squares);
        // A full stop in the solution is a black square.
        QCOMPARE(number(QStringLiteral("document.querySelectorAll('#grid .cell.block').length")),
                 int(puz.solution().count(u'.')));
        QCOMPARE(number(QStringLiteral("document.querySelectorAll('#grid .cell.circle').length")), 1);
        QVERIFY(text(QStringLiteral("document.querySelector('#grid .cell[data-i=\"4\"]').className"))
                    .contains("circle"));
        const Numbering numbering = puz.number();
        QCOMPARE(number(QStringLiteral("document.querySelectorAll('#across-list li').length")),
                 int(numbering.across.size()));
        QCOMPARE(number(QStringLiteral("document.querySelectorAll('#down-list li').length")),
                 int(numbering.down.size()));
        // Texts from the file are shown as they are, never as markup.
        QCOMPARE(text(QStringLiteral("document.getElementById('puzzle-title').textContent")),
                 QStringLiteral("Sunday\u2019s <i>Best</i>"));
        QCOMPARE(text(QStringLiteral("document.querySelector('#across-list li .t').textContent")),
                 QStringLiteral("<img src=x onerror=alert(1)> Opening"));
        // Had the title or the first clue been parsed as markup, there would be an <i> or <img>
        // element to count here.
        QCOMPARE(number(QStringLiteral("document.querySelectorAll('#game img, #game i').length")), 0);

        // A joiner types a letter: it is on the TV within a second.
        std::unique_ptr<ClientSession> bo =
            runTask(ClientSession::joinCode(code, QStringLiteral("Bo"), 2, RelayJoinEnvironment{}));
        QVERIFY2(bo, "Bo could not join");
        // Bo's game is built from the bytes received on joining, not from m_puzzle, so the
        // puzzle's way through the relay is tested too.
        Game boGame(PuzFile::parse(bo->puzBytes()));
        bo->attach(&boGame);
        // Waiting for both names first keeps the time of joining out of the letter's measured time
        // below.
        QVERIFY(waitFor(QStringLiteral("document.querySelectorAll('#roster li').length === 2")));
        // Finds the last white square, counting back from index 80 in the 81-square grid. The
        // puzzle must have at least one, or the index would run below 0.
        int square = squares - 1;
        while (puz.solution().at(square) == u'.')
            --square;
        boGame.selectCell(square);
        boGame.type(QStringLiteral("Q"));
        // The wait is longer than the limit, so a letter that takes 1500 ms fails with its time in
        // the message and not as a mere timeout.
        const std::optional<qint64> took =
            m_browser->waitFor(cellLetter(square) + QStringLiteral(" === 'Q'"), 5000);
        QVERIFY2(took, qPrintable(m_browser->errorString()));
        QVERIFY2(*took < 1000, qPrintable(QStringLiteral("the letter took %1 ms").arg(*took)));

        // Party: everyone's cursor and clue, in their colours.
        const int boCursor = boGame.cursor();
        // Bo joined with colour 2 and Ann hosts with colour 1; these are the two colours as the
        // page paints them.
        QVERIFY(waitFor(cursorColor(boCursor) + QStringLiteral(" === 'rgb(13, 148, 136)'")));
        QVERIFY(waitFor(cursorColor(ann.game.cursor()) + QStringLiteral(" === 'rgb(219, 39, 119)'")));
        // A NodeList has no some(), so it is spread into an array first. The avatar carries the
        // first letter of the player's name, B for Bo.
        QVERIFY(waitFor(QStringLiteral("[...document.querySelectorAll('.clue-list li .here .avatar')]"
                                       ".some(a => a.textContent === 'B')")));
        QVERIFY(waitFor(shown("clues")));
        keepScreenshot(QStringLiteral("tv-party"), {1280, 720});

        // Mirror: the host's clue, large, and the host's cursor alone.
        QVERIFY(m_browser->evaluate(QStringLiteral("document.getElementById('view-mirror').click(), true")));
        QVERIFY(waitFor(QStringLiteral("!") + shown("clues")));
        QVERIFY(waitFor(shown("mirror-clue")));
        // The expected label and clue come from the host's own game, so the comparison holds
        // whichever word Ann is on.
        const Word *annWord = ann.game.currentWord();
        QVERIFY2(annWord, "the host is on no word");
        QCOMPARE(text(QStringLiteral("document.getElementById('mirror-label').textContent")),
                 annWord->label());
        QCOMPARE(text(QStringLiteral("document.getElementById('mirror-text').textContent")), annWord->clue);
        // Fully transparent means that Bo's cursor, painted a moment ago in Party, is no longer
        // drawn.
        QCOMPARE(text(cursorColor(boCursor)), QStringLiteral("rgba(0, 0, 0, 0)"));
        keepScreenshot(QStringLiteral("tv-mirror"), {1280, 720});
        // The host moves: the TV follows.
        ann.game.nextWord();
        const Word *next = ann.game.currentWord();
        // The move has to travel through the relay, so the label is waited for. js() quotes it for
        // use in the expression.
        QVERIFY(waitFor(QStringLiteral("document.getElementById('mirror-label').textContent === ") +
                        js(next->label())));

        // A Cast sender's "view" message brings Party back.
        QVERIFY(m_browser->evaluate(
            QStringLiteral("wordlarkTv.handleCastMessage({t: 'view', view: 'party'}), true")));
        QVERIFY(waitFor(shown("clues")));

        // A 4:3 screen: the board and the clues still fit.
        QVERIFY(m_browser->setViewport({1024, 768}));
        // The board must end above the window's lower edge and left of the clues, and the clues
        // inside the right edge. The least width of 300 is there because a board collapsed to
        // nothing would pass the other tests.
        QVERIFY(waitFor(
            QStringLiteral("(() => { const g = document.getElementById('grid').getBoundingClientRect();"
                           " const c = document.getElementById('clues').getBoundingClientRect();"
                           " return g.bottom <= innerHeight && g.right <= c.left && c.right <= innerWidth"
                           " && g.width > 300; })()")));
        keepScreenshot(QStringLiteral("tv-party-4x3"), {1024, 768});
        // The viewport belongs to the shared browser, and later screenshots are compared with 1280
        // by 720.
        QVERIFY(m_browser->setViewport({1280, 720}));

        // The host ends the game: a sentence, and a way to watch another.
        ann.host->close();
        QVERIFY(waitFor(shown("ended")));
        QCOMPARE(text(QStringLiteral("document.getElementById('ended-text').textContent")),
                 QStringLiteral("Ann ended the game."));
        keepScreenshot(QStringLiteral("tv-ended"), {1280, 720});
        QVERIFY(m_browser->evaluate(QStringLiteral("document.getElementById('another-code').click(), true")));
        QVERIFY(waitFor(shown("entry")));
        // The field must be focused and empty, so that the next code can be typed without a click
        // or any deleting.
        QVERIFY(waitFor(QStringLiteral("document.activeElement.id === 'code-input' && "
                                       "document.getElementById('code-input').value === ''")));
        // Closes the session while boGame still exists: it was declared after `bo` and is
        // therefore destroyed before it.
        bo->close();
    }

    void aWrongCodeIsSaidAndTheEntryStaysUsable() {
        // Six characters make the page try to join by itself, so nothing has to be pressed.
        QVERIFY2(enterCode(QStringLiteral("ZZZZ22")), qPrintable(m_browser->errorString()));
        QVERIFY2(waitFor(shown("entry-message")), qPrintable(m_browser->errorString()));
        QCOMPARE(text(QStringLiteral("document.getElementById('entry-message').textContent")),
                 QStringLiteral("There is no game with that code. Check the code and try again."));
        keepScreenshot(QStringLiteral("tv-wrong-code"), {1280, 720});
        // Still usable: a real game's code joins.
        Hosted ann(m_puzzle);
        QVERIFY(ann.host->roomCode());
        // The test neither focuses nor clears the field: the page must have done so after the
        // failure, or the new code would go astray or land behind the old one.
        QVERIFY(waitFor(QStringLiteral("document.activeElement.id === 'code-input'")));
        QVERIFY(m_browser->insertText(*ann.host->roomCode()));
        QVERIFY2(waitFor(shown("game")), qPrintable(m_browser->errorString()));
    }

    void aRelayThatCannotBeReachedIsSaid() {
        QVERIFY(m_browser->open(pageUrl()));
        QVERIFY(waitFor(shown("entry")));
        // The server takes a free port just long enough to learn its number. It is destroyed at
        // the closing brace, so nothing listens there and the page's connection is refused.
        quint16 closed = 0;
        {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            closed = server.serverPort();
        }
        // As a Cast receiver told to watch through a relay that is not there.
        QVERIFY(
            m_browser->evaluate(QStringLiteral("wordlarkTv.handleCastMessage({t: 'watch', code: 'ABC234', "
                                               "relay: 'ws://127.0.0.1:%1', view: 'mirror'}), true")
                                    .arg(closed)));
        QVERIFY2(waitFor(shown("entry-message")), qPrintable(m_browser->errorString()));
        QCOMPARE(text(QStringLiteral("document.getElementById('entry-message').textContent")),
                 QStringLiteral("Could not reach the WORDLARK server. Check the TV's internet connection."));
    }

    void anUnreadablePuzzleIsSaid() {
        QVERIFY(m_browser->open(pageUrl()));
        QVERIFY(waitFor(shown("entry")));
        ScriptedRelay relay;
        QVERIFY(
            m_browser->evaluate(QStringLiteral("wordlarkTv.handleCastMessage({t: 'watch', code: 'ABC234', "
                                               "relay: %1, view: 'party'}), true")
                                    .arg(js(relay.url()))));
        // The first message proves that the screen is connected, which relay.send() needs, and the
        // waiting runs the event loop in which the relay accepts it.
        QTRY_VERIFY_WITH_TIMEOUT(!relay.received.isEmpty(), 10000);
        Json welcome = welcomeFor(m_puzzle);
        // Only the puzzle is replaced and it is still proper base64, so the message itself is
        // sound and the failure lies in reading the puzzle.
        welcome["puz"] = QByteArray("ACROSS&DOWN but not a puzzle").toBase64().toStdString();
        relay.send(QString::fromStdString(welcome.dump()));
        QVERIFY2(waitFor(shown("entry-message")), qPrintable(m_browser->errorString()));
        QCOMPARE(text(QStringLiteral("document.getElementById('entry-message').textContent")),
                 QStringLiteral("The host's puzzle could not be read."));
    }

    void garbageFromTheRelayIsIgnored() {
        QVERIFY(m_browser->open(pageUrl()));
        QVERIFY(waitFor(shown("entry")));
        ScriptedRelay relay;
        // The message goes in as JSON text here, where the other tests pass an object, and the
        // code is in lower case; the hello checked below must carry it as ABC234.
        QVERIFY(m_browser->evaluate(QStringLiteral("wordlarkTv.handleCastMessage(JSON.stringify({t: 'watch', "
                                                   "code: 'abc234', relay: %1, view: 'mirror'})), true")
                                        .arg(js(relay.url()))));
        QTRY_VERIFY_WITH_TIMEOUT(!relay.received.isEmpty(), 10000);
        // With exceptions turned off, text that is not JSON gives a discarded value and does not
        // throw out of the test.
        const Json hello = Json::parse(relay.received.first().toStdString(), nullptr, false);
        // Values are compared as JSON text, so their type counts too: the number 3 does not match
        // the string "3".
        for (const auto &[key, value] :
             {std::pair<const char *, Json>{"t", "hello"}, {"v", 3}, {"code", "ABC234"}, {"spectator", true}})
            QCOMPARE(QString::fromStdString(field(hello, key).dump()), QString::fromStdString(value.dump()));

        // Sent before any welcome: text that is not JSON, JSON that is not an object, a type that
        // is not a string, and game messages that come too early.
        for (const char *garbage : {"not json", "[1,2,3]", "null", "\"welcome\"", R"({"t":42})",
                                    R"({"t":"edit","i":0,"v":"A","m":0})", R"({"t":"presence","id":"host"})"})
            relay.send(QString::fromUtf8(garbage));
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end.
        relay.sendBinary(QByteArray("\x00\xff binary", 9));
        const PuzFile puz = PuzFile::parse(m_puzzle);
        relay.send(QString::fromStdString(welcomeFor(m_puzzle).dump()));
        QVERIFY2(waitFor(shown("game")), "a good welcome after garbage did not show the game");
        QVERIFY(waitFor(QStringLiteral("document.getElementById('game').classList.contains('mirror')")));

        int square = 0;
        while (puz.solution().at(square) == u'.')
            ++square;
        // These are all well-formed JSON with something wrong inside: a square far beyond the 81,
        // markup as a letter, a mark of 7, an unknown player, a player list that is a string, and
        // a fill of two numbers.
        for (const std::string &garbage :
             {std::string(R"({"t":"edit","i":99999,"v":"A","m":0})"),
              std::string(R"({"t":"edit","i":)") + std::to_string(square) + R"(,"v":"<b>","m":0})",
              std::string(R"({"t":"edit","i":)") + std::to_string(square) + R"(,"v":"A","m":7})",
              std::string(R"({"t":"presence","id":"nobody","cursor":3})"),
              std::string(R"({"t":"players","players":"everyone"})"),
              std::string(R"({"t":"sync","fill":[1,2]})")})
            relay.send(QString::fromStdString(garbage));
        // A good edit goes last. One connection keeps its messages in order, so once the letter
        // shows, the page has been through all the garbage. It is sent as "z" and must show as
        // "Z".
        relay.send(QStringLiteral(R"({"t":"edit","i":%1,"v":"z","m":0,"p":false,"by":"host"})").arg(square));
        QVERIFY2(waitFor(cellLetter(square) + QStringLiteral(" === 'Z'")),
                 qPrintable(m_browser->errorString()));
        // Still only Ann: neither the unknown player's presence nor the broken list changed the
        // roster.
        QCOMPARE(number(QStringLiteral("document.querySelectorAll('#roster li').length")), 1);

        // The host's connection drops for a while, then the relay goes.
        relay.send(QStringLiteral(R"({"t":"away"})"));
        QVERIFY(waitFor(shown("away-banner")));
        QCOMPARE(text(QStringLiteral("document.getElementById('away-banner').textContent")),
                 QStringLiteral("The host's connection dropped. Waiting for them to come back\u2026"));
        relay.send(QStringLiteral(R"({"t":"back"})"));
        QVERIFY(waitFor(QStringLiteral("!") + shown("away-banner")));
        // No closing message comes first, so the page must give the lost connection as the reason,
        // not the host's ending the game.
        relay.drop();
        QVERIFY(waitFor(shown("ended")));
        QCOMPARE(text(QStringLiteral("document.getElementById('ended-text').textContent")),
                 QStringLiteral("The connection to the game was lost."));
    }
};

// A class with Q_OBJECT in a .cpp file needs its moc output included at the end of that same file.
WORDLARK_TEST(TvPageTest)
#include "tst_tv_page.moc"
