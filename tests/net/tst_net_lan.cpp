/*
 * Runs local network play over real loopback sockets and checks what hosts, players and unknown
 * peers can do to one another. LanGame starts a host and joins it through the real client code,
 * while HandshakePeer speaks the protocol by hand and can send what a client would not. A link
 * goes through a fixed order: WebSocket connection, key offer as text, the host's key answer as
 * text, then sealed binary frames that begin with a hello. Rate limits are stepped with lan.clock,
 * but ping, answer and admission limits run in real time, so tests that wait for them shorten
 * them. Both ends live in one process, so waits have to keep the event loop turning, as the QTRY
 * macros and runTask do.
 */
#include "net/client_session.h"
#include "net/lan_discovery.h"
#include "net/lan_listener.h"
#include "net/sealed_pipe.h"
#include "net/secure_channel.h"
#include "net/session_protocol.h"
#include "session_fixtures.h"
#include "testsupport/http_exchange.h"
#include "testsupport/tcp_proxy.h"
#include "testsupport/test_registry.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <QWebSocket>

using namespace wordlark;
using namespace wordlark::test;
using namespace std::chrono_literals;

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

// Short limits for connecting, for the key answer and for info requests, so a join that has to
// fail ends within seconds. The ping timings keep their defaults; tests about silence set those
// themselves.
LanTimings quick() {
    LanTimings timings;
    timings.connect = 2s;
    timings.answer = 2s;
    timings.info = 2s;
    return timings;
}

// A Local Wi-Fi host listening on 127.0.0.1.
struct LanGame : HostedGame {
    // Start is run to its end here, but a failed start does not stop construction. A caller that
    // expects a failure reads host->startError() afterwards, and port() is then 0.
    explicit LanGame(bool codeRequired = false, HostEnvironment environment = {})
        : HostedGame({.global = false, .lan = true, .codeRequired = codeRequired}, std::move(environment)) {
        runTask(host->start());
    }
    quint16 port() const { return host->port(); }

    // For joins that must succeed: the session comes back ready to use. Its player stays in the
    // game only while the caller keeps the pointer, so tests that count players hold on to it.
    std::unique_ptr<ClientSession> join(const QString &name, const QString &typed = {}) {
        return runTask(ClientSession::join(kLoopback, port(), name, 3, typed, quick()));
    }
    // For joins that must fail: the error text is returned for comparison. An unexpected success
    // gives "(joined)", which matches no error text and so shows up plainly in the failed
    // comparison.
    QString joinError(const QString &name, const QString &typed = {}) {
        auto [session, error] = outcome(ClientSession::join(kLoopback, port(), name, 3, typed, quick()));
        return session ? QStringLiteral("(joined)") : error;
    }
};

// A raw WebSocket to the listener, for speaking the key offer by hand.
struct HandshakePeer {
    // The slots below fill these members as events arrive. Text and binary messages are kept apart
    // because the key exchange travels as text and everything sealed after it as binary.
    QWebSocket socket;
    QStringList texts;
    QList<QByteArray> frames;
    bool closed = false;

    // The slots capture this, so a peer must stay at one address for its whole life. Tests that
    // keep many of them store pointers.
    explicit HandshakePeer(quint16 port) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &t) { texts.append(t); });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray &f) { frames.append(f); });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
        // A peer that never connects fails at its first exchange, which reports it.
        (void)QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 3000);
    }
    // Builds the offer without sending it, so a test can spoil a single field first. The public
    // key and nonce come from mine, the same object that later agrees on the channel.
    Json offer(int version, const QString &purpose = QStringLiteral("join")) const {
        return Json{{"t", "hello"},
                    {"v", version},
                    {"for", purpose.toStdString()},
                    {"key", mine.publicKey().toStdString()},
                    {"n", mine.nonce().toStdString()}};
    }
    // Completes the key exchange with `code`; the channel when the host answered.
    std::optional<SecureChannel> handshake(const QString &code = {}) {
        socket.sendTextMessage(text(offer(3)));
        // The wait ends on the first text or on a close, whichever comes first. The list is
        // checked again because a refusal may arrive together with the close; such a text is still
        // read, and then turned down below because its type is not "key".
        if (!QTest::qWaitFor([this] { return !texts.isEmpty() || closed; }, 3000) || texts.isEmpty())
            return std::nullopt;
        // Taking the answer out of the list leaves texts holding only what arrives after the
        // exchange.
        const Json answer = parse(texts.takeFirst());
        if (answer.value("t", "") != "key")
            return std::nullopt;
        // True marks the joining end; the host end passes false. The code goes into the agreement
        // only when the host's answer asks for one, and the purpose has to be the one sent in the
        // offer, here the default "join".
        return mine.agree(true, answer.value("code", false) ? code : QString(), str(field(answer, "key")),
                          str(field(answer, "n")), QStringLiteral("join"));
    }
    // One key pair and nonce for the life of the peer. The offer and the agreement must both use
    // it, or the two ends would not arrive at the same channel.
    KeyOffer mine;
};

} // namespace

class LanTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row it added.
    void localNetworkAddresses_data();
    void localNetworkAddresses();
    void listenerAnswersPlainRequestsAndRefusesStrangers();
    void listenerUpgradesAnyPath();

    void hostStartsListeningAndAnnouncing();
    void playersExchangeEditsOverSealedLinks();
    void codeIsIgnoredWhenNotRequired();
    void wrongCodesAreRefusedUnsealedAndLimited();
    void codeRequiredSwitchedOnMidGame();
    void gameIsFullAtSixteen();
    void removedPlayersAreBarredByAddress();
    void closeEndsTheGameForEveryone();
    void infoAnswers_data();
    void infoAnswers();
    void keyOfferRefusals_data();
    void keyOfferRefusals();
    void joinerActsOnlyForItself();
    void oversizedFramesDropTheLink();
    void unreachableHost();
    void garbageNeverCrashesTheHost();
    void garbageNeverCrashesTheJoiner();

    void silentLinksAreDroppedOnBothEnds();
    void unjoinedConnectionsHaveADeadline();
    void floodOfSilentConnectionsIsCapped_data();
    void floodOfSilentConnectionsIsCapped();
    void infoRequestsAreRateLimited();
};

// --- Listener --------------------------------------------------------------------------

void LanTest::localNetworkAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("local");
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("loopback /8") << "127.44.0.9" << true;
    QTest::newRow("link-local") << "169.254.10.1" << true;
    QTest::newRow("10/8") << "10.200.3.4" << true;
    QTest::newRow("172.16") << "172.16.0.1" << true;
    QTest::newRow("172.31 top") << "172.31.255.255" << true;
    QTest::newRow("172.15") << "172.15.0.1" << false;
    QTest::newRow("172.32") << "172.32.0.1" << false;
    QTest::newRow("192.168") << "192.168.1.7" << true;
    QTest::newRow("192.169") << "192.169.1.7" << false;
    QTest::newRow("public") << "8.8.8.8" << false;
    QTest::newRow("IPv6 loopback") << "::1" << true;
    QTest::newRow("IPv6 link-local") << "fe80::1" << true;
    // Unique local IPv6 addresses do not count as local here, unlike the private IPv4 ranges; for
    // IPv6, loopback and link-local are the accepted kinds.
    QTest::newRow("IPv6 unique local") << "fd00::1" << false;
    QTest::newRow("IPv6 public") << "2001:db8::1" << false;
    // An IPv4 address wrapped in IPv6 form is judged by the IPv4 address inside it, as a
    // dual-stack socket may report its peers this way.
    QTest::newRow("mapped private") << "::ffff:192.168.0.3" << true;
    QTest::newRow("mapped public") << "::ffff:8.8.8.8" << false;
    QTest::newRow("unknown") << "" << false;
}

void LanTest::localNetworkAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, local);
    QCOMPARE(isLocalNetwork(QHostAddress(address)), local);
}

void LanTest::listenerAnswersPlainRequestsAndRefusesStrangers() {
    LanListener listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    // Each call is a separate exchange with the same listener, so the change made to isLocal below
    // takes effect for the next request without listening again.
    auto request = [&](const QByteArray &head) { return test::httpExchange(listener.port(), head); };
    const QByteArray plain = request("GET /anything HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY2(plain.startsWith("HTTP/1.1 200"), plain.constData());
    QVERIFY(plain.contains("Content-Type: application/json"));
    // The body is compared as raw text, so the order of the keys and the lack of spaces are part
    // of what is checked, not just the values.
    QVERIFY(plain.endsWith(R"({"app":"wordlark","v":3,"code":false})"));

    // A peer outside the local network (played here by loopback) gets 403.
    listener.isLocal = [](const QHostAddress &) { return false; };
    QVERIFY(request("GET / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 403"));
}

void LanTest::listenerUpgradesAnyPath() {
    // The first value is the time between pings and the second the silence allowed before a link
    // is dropped. At 50 ms a pong turns up quickly, and 5 s keeps the link from being dropped
    // during the test.
    LanListener listener(PingTimings{50ms, 5s});
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    std::unique_ptr<QWebSocket> server;
    // The listener hands over a bare pointer and the receiver takes ownership. Declared after the
    // listener, server is destroyed before it.
    connect(&listener, &LanListener::connected, this, [&](QWebSocket *socket) { server.reset(socket); });
    QWebSocket client;
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/some/path?x=1").arg(listener.port())));
    // The two ends finish the upgrade at different moments, so each is waited for separately
    // before anything is sent.
    QTRY_VERIFY(server);
    QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(server->peerAddress().toString(), kLoopback);
    QSignalSpy received(server.get(), &QWebSocket::textMessageReceived);
    client.sendTextMessage(QStringLiteral("hi"));
    QTRY_COMPARE(received.count(), 1);
    // The listener pings its connections (the client answers with pongs).
    QSignalSpy serverPongs(server.get(), &QWebSocket::pong);
    QTRY_VERIFY(serverPongs.count() >= 1);
}

// --- Hosting --------------------------------------------------------------------------

void LanTest::hostStartsListeningAndAnnouncing() {
    // A plain UDP socket stands in for the network's listeners. Binding to port 0 lets the system
    // pick a free port, which the announcer is then pointed at.
    QUdpSocket sink;
    QVERIFY(sink.bind(QHostAddress::LocalHost, 0));
    HostEnvironment environment;
    environment.announcer.port = sink.localPort();
    environment.announcer.interval = 50ms;
    LanGame game(false, environment);
    QVERIFY(game.port() > 0);
    QVERIFY(!game.host->startError());
    QTRY_VERIFY(sink.hasPendingDatagrams());
    QList<Json> datagrams;
    // The lambda runs again on each poll: it drains what has arrived and then tests the total.
    // Four datagrams are needed to see one full round and the start of the next.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 while (sink.hasPendingDatagrams())
                                     datagrams.append(
                                         parse(QString::fromUtf8(sink.receiveDatagram().data())));
                                 return datagrams.size() >= 4;
                             }()),
                             3000);
    // A round is two datagrams: one in version 2 form with the game id and port, then one in
    // version 1 form that names the newer version and carries the update message as its title.
    // Index 2 therefore opens the second round and must equal index 0.
    QCOMPARE(text(datagrams[0]), QStringLiteral(R"({"app":"wordlark","v":2,"id":"%1","port":%2})")
                                     .arg(game.host->gameId())
                                     .arg(game.port()));
    QCOMPARE(datagrams[1]["v"], 1);
    QCOMPARE(datagrams[1]["newer"], 2);
    QCOMPARE(datagrams[1]["title"], "Update WORDLARK to join this game");
    QCOMPARE(datagrams[2], datagrams[0]);

    // A listener that cannot open its port is reported.
    HostEnvironment taken;
    // The first game still holds this port, so the second host cannot bind it.
    taken.listenPort = game.port();
    LanGame second(false, taken);
    QVERIFY(second.host->startError());
    QVERIFY(second.host->startError()->startsWith(u"Could not start hosting: "));
    QCOMPARE(second.port(), 0);
    game.host->close();
    const int before = int(datagrams.size());
    // At 50 ms a round, 120 ms has room for two more rounds, or four datagrams, if the announcer
    // were still running. That is over the two allowed below.
    QTest::qWait(120);
    while (sink.hasPendingDatagrams())
        datagrams.append(parse(QString::fromUtf8(sink.receiveDatagram().data())));
    QVERIFY(datagrams.size() - before <= 2); // at most one round already in flight
}

void LanTest::playersExchangeEditsOverSealedLinks() {
    LanGame lan;
    struct Joiner {
        std::unique_ptr<ClientSession> session;
        std::unique_ptr<Game> game;
    };
    std::vector<Joiner> joiners;
    for (int i = 0; i < 3; ++i) {
        Joiner joiner;
        joiner.session = lan.join(QStringLiteral("J%1").arg(i));
        // The puzzle is built from the bytes the host sent during the join, so all the games start
        // from the same grid. Each Game is held by pointer, so the address given to attach stays
        // valid while the vector moves its elements.
        joiner.game = std::make_unique<Game>(PuzFile::parse(joiner.session->puzBytes()), lan.clock);
        joiner.session->attach(joiner.game.get());
        joiners.push_back(std::move(joiner));
    }
    // The first joiner learns of the later ones through messages, hence the wait. Four is the host
    // plus three joiners.
    QTRY_COMPARE(joiners.front().session->players().size(), 4);
    QCOMPARE(lan.host->players().size(), 4);

    // Each player writes to a different cell, so the result does not depend on which edit reaches
    // the host first.
    lan.game.selectCell(1);
    lan.game.type(QStringLiteral("A"));
    joiners[0].game->selectCell(3);
    joiners[0].game->type(QStringLiteral("a"));
    joiners[1].game->selectCell(7);
    joiners[1].game->type(QStringLiteral("O"));
    joiners[2].game->selectCell(8);
    // The mark is set before the letter is typed. Once the letter W has arrived everywhere, the
    // mark on cell 8 can be compared without waiting again.
    joiners[2].game->toggleUnsure(8);
    joiners[2].game->type(QStringLiteral("W"));
    joiners[2].game->selectCell(6);

    // Cell 3 was typed as a small "a" and must show up as "A".
    const QStringList expected({"", "A", "", "A", "", "", "", "O", "W"});
    for (const Joiner &joiner : joiners)
        QTRY_COMPARE(joiner.game->fill(), expected);
    QTRY_COMPARE(lan.game.fill(), expected);
    for (const Joiner &joiner : joiners)
        QCOMPARE(joiner.game->marks(), lan.game.marks());
    const QString lastId = joiners[2].session->myId();
    // The last selection of this player was cell 6. It has to reach the host and, through the
    // host, another joiner.
    QTRY_COMPARE(lan.host->player(lastId)->cursor, 6);
    QTRY_COMPARE(joiners[0].session->player(lastId)->cursor, 6);
    QTRY_COMPARE(joiners[2].session->player(QStringLiteral("host"))->cursor, lan.game.cursor());
}

void LanTest::codeIsIgnoredWhenNotRequired() {
    LanGame lan;
    HandshakePeer peer(lan.port());
    peer.socket.sendTextMessage(text(peer.offer(3)));
    QTRY_COMPARE(peer.texts.size(), 1);
    const Json answer = parse(peer.texts.first());
    QCOMPARE(answer["t"], "key");
    QCOMPARE(answer["code"], false);
    QCOMPARE(answer["v"], 3);
    // A typed code makes no difference.
    QVERIFY(lan.join(QStringLiteral("Bo"), QStringLiteral("9999")));
}

void LanTest::wrongCodesAreRefusedUnsealedAndLimited() {
    LanGame lan(true);
    const QString right = lan.host->code();
    // The code is not known in advance, so the wrong one is chosen to differ from it: 1001 when
    // the right code happens to be 1000, otherwise 1000.
    const QString wrong = right == u"1000" ? QStringLiteral("1001") : QStringLiteral("1000");
    const QString wrongCode = QString::fromLatin1(texts::kWrongCode);
    for (int attempt = 1; attempt <= 5; ++attempt) {
        QCOMPARE(lan.joinError(QStringLiteral("Bo"), wrong), wrongCode);
        // Wrong codes land at 0, 5, 10, 15 and 20 seconds, and the clock stands at 25 when the
        // loop ends.
        lan.clock.advanceSeconds(5);
    }
    QCOMPARE(lan.host->players().size(), 1);
    // The sixth is refused at its key offer, before any code is tried.
    QCOMPARE(lan.joinError(QStringLiteral("Bo"), right),
             QStringLiteral("Too many wrong codes. Wait a minute and try again."));
    // Info requests are not joins and still work.
    QCOMPARE(runTask(askGameInfo(QHostAddress::LocalHost, lan.port(), quick())).title,
             QStringLiteral("Tiny"));
    // 60 - 25 + 1 is 36, which brings the clock to 61 seconds. Only the wrong code from second 0
    // is then more than a minute old, the others being 41 to 56 seconds old, so one expired entry
    // is enough to allow another try.
    lan.clock.advanceSeconds(60 - 25 + 1);
    // Typed with spaces around it, the code still counts.
    QVERIFY(lan.join(QStringLiteral("Bo"), QStringLiteral(" %1 ").arg(right)));
}

void LanTest::codeRequiredSwitchedOnMidGame() {
    LanGame lan;
    auto early = lan.join(QStringLiteral("Early"));
    // Opening the pipe stops after the key exchange, which leaves the hello to be sent by hand.
    // That makes it possible to change the host's setting between the two steps.
    std::unique_ptr<SealedPipe> pipe = runTask(SealedPipe::open(kLoopback, lan.port(), QStringLiteral("join"),
                                                                QStringLiteral("unreachable"), {}, quick()));
    lan.host->setCodeRequired(true);
    QStringList received;
    connect(pipe.get(), &Pipe::received, this, [&](const QString &t) { received.append(t); });
    // The channel was agreed without a code, but the host checks its setting again when the hello
    // arrives. The slot is connected before this call so the reply cannot be missed.
    pipe->add(text(hello(QStringLiteral("Late"), Json())));
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(str(parse(received.first())["reason"]), QString::fromLatin1(texts::kWrongCode));
    // No wrong code was recorded for it, and the early player stays.
    QCOMPARE(lan.host->players().size(), 2);
    QVERIFY(lan.host->hasLink(early->myId()));
    // The same address can join at once when it gives the code.
    QVERIFY(lan.join(QStringLiteral("WithCode"), lan.host->code()));
}

void LanTest::gameIsFullAtSixteen() {
    LanGame lan;
    std::vector<std::unique_ptr<ClientSession>> sessions;
    // The sessions are kept in the vector so their seats stay taken. Fifteen of them and the host
    // make sixteen.
    for (int i = 0; i < 15; ++i)
        sessions.push_back(lan.join(QStringLiteral("P%1").arg(i)));
    QCOMPARE(lan.host->players().size(), 16);
    QCOMPARE(lan.joinError(QStringLiteral("Late")), QStringLiteral("This game is full."));
    QTRY_COMPARE(sessions.back()->players().size(), 16);
}

void LanTest::removedPlayersAreBarredByAddress() {
    LanGame lan;
    auto a = lan.join(QStringLiteral("A"));
    auto b = lan.join(QStringLiteral("B"));
    lan.host->removePlayer(a->myId());
    QTRY_COMPARE(a->endedReason(),
                 std::optional<QString>(QStringLiteral("The host removed you from the game.")));
    // The other player shares the removed player's loopback address and still stays: the bar
    // applies to new joins, not to links already open. The two left are the host and B.
    QTRY_COMPARE(b->players().size(), 2);
    // Everyone behind that address is refused from now on.
    QCOMPARE(lan.joinError(QStringLiteral("New name")),
             QStringLiteral("The host removed you from this game."));
}

void LanTest::closeEndsTheGameForEveryone() {
    LanGame lan;
    auto a = lan.join(QStringLiteral("A"));
    auto b = lan.join(QStringLiteral("B"));
    lan.host->close();
    QTRY_COMPARE(a->endedReason(), std::optional<QString>(QStringLiteral("Ann ended the game.")));
    QTRY_COMPARE(b->endedReason(), std::optional<QString>(QStringLiteral("Ann ended the game.")));
    QCOMPARE(lan.host->endedReason(), std::optional<QString>(QStringLiteral("Hosting stopped.")));
    // Closing also stops listening, so a late joiner gets the same message as for a host that
    // cannot be reached, not one about an ended game.
    QCOMPARE(lan.joinError(QStringLiteral("C")),
             QStringLiteral("Could not reach that game. Make sure both devices are on the same network."));
}

void LanTest::infoAnswers_data() {
    QTest::addColumn<bool>("codeRequired");
    QTest::newRow("open game") << false;
    QTest::newRow("game with a code") << true;
}

void LanTest::infoAnswers() {
    QFETCH(bool, codeRequired);
    LanGame lan(codeRequired);
    // The code is passed in both rows; an open game ignores it.
    auto a = lan.join(QStringLiteral("A"), lan.host->code());
    const GameInfo info = runTask(askGameInfo(QHostAddress::LocalHost, lan.port(), quick()));
    QCOMPARE(info.host, QStringLiteral("Ann"));
    QCOMPARE(info.title, QStringLiteral("Tiny"));
    QCOMPARE(info.players, 2);
    QCOMPARE(info.code, codeRequired);
    QCOMPARE(info.color, 1);
    // An info link never joins.
    QCOMPARE(lan.host->players().size(), 2);
}

void LanTest::keyOfferRefusals_data() {
    QTest::addColumn<QString>("offer");
    QTest::addColumn<QString>("reason"); // empty: closed without a word
    HandshakePeer *none = nullptr;
    Q_UNUSED(none);
    // The current version is 3. A lower or missing version means the joiner must update, a higher
    // one that the host must. Names such as "v2" are turned into messages by the test, while rows
    // without such a name are sent as they stand.
    QTest::newRow("version 2") << "v2" << texts::joinerOutOfDate();
    QTest::newRow("version 4") << "v4" << texts::hostOutOfDate();
    QTest::newRow("no version") << "v-" << texts::joinerOutOfDate();
    QTest::newRow("not a hello") << R"({"t":"info"})"
                                 << "";
    QTest::newRow("not JSON") << "hello?"
                              << "";
    QTest::newRow("key too long") << "longkey"
                                  << "";
    QTest::newRow("bad point") << "badpoint"
                               << "";
}

void LanTest::keyOfferRefusals() {
    QFETCH(QString, offer);
    QFETCH(QString, reason);
    LanGame lan;
    HandshakePeer peer(lan.port());
    // Starting from a valid offer and changing one field means a refusal can only come from that
    // field. The bad point is proper base64 for 65 bytes that all have the value 4, so it decodes
    // and has to be turned down later, as a key.
    Json message = peer.offer(3);
    if (offer == u"v2")
        message["v"] = 2;
    else if (offer == u"v4")
        message["v"] = 4;
    else if (offer == u"v-")
        message.erase("v");
    else if (offer == u"longkey")
        message["key"] = std::string(201, 'A');
    else if (offer == u"badpoint")
        message["key"] = QByteArray(65, '\x04').toBase64().toStdString();
    peer.socket.sendTextMessage(
        offer.startsWith(u'v') || offer == u"longkey" || offer == u"badpoint" ? text(message) : offer);
    // Waiting for the close first matters: any refusal text comes before it, so an empty list now
    // means that nothing was said.
    QTRY_VERIFY(peer.closed);
    if (reason.isEmpty()) {
        QVERIFY(peer.texts.isEmpty());
    } else {
        QCOMPARE(peer.texts.size(), 1);
        QCOMPARE(parse(peer.texts.first())["t"], "refused");
        QCOMPARE(str(parse(peer.texts.first())["reason"]), reason);
    }
}

void LanTest::joinerActsOnlyForItself() {
    LanGame lan;
    auto other = lan.join(QStringLiteral("Other"));
    HandshakePeer peer(lan.port());
    std::optional<SecureChannel> channel = peer.handshake();
    QVERIFY(channel);
    peer.socket.sendBinaryMessage(channel->seal(text(hello(QStringLiteral("Mallory"), Json()))));
    QTRY_COMPARE(peer.frames.size(), 1);
    // The first sealed frame from the host carries the id it assigned to this player. Later checks
    // compare against this id, not against anything the peer claims.
    const QString myId = str(parse(channel->open(peer.frames.takeFirst()))["id"]);
    QVERIFY(!myId.isEmpty());
    // Read before the forged presence message, to show afterwards that the host's own cursor did
    // not move.
    const int hostCursor = lan.host->player(QStringLiteral("host"))->cursor;

    // Claims to be someone else, and aims at a block and past the grid.
    peer.socket.sendBinaryMessage(channel->seal(
        QStringLiteral(R"({"t":"edit","i":4,"v":"X","m":0,"p":false,"by":"host","id":"host"})")));
    peer.socket.sendBinaryMessage(
        channel->seal(QStringLiteral(R"({"t":"edit","i":9,"v":"X","m":0,"p":false})")));
    peer.socket.sendBinaryMessage(channel->seal(
        QStringLiteral(R"({"t":"edit","i":0,"v":"Z","m":0,"p":false,"by":"%1"})").arg(other->myId())));
    peer.socket.sendBinaryMessage(
        channel->seal(QStringLiteral(R"({"t":"presence","id":"host","cursor":2,"across":false})")));
    // Frames on one link are handled in order. Once Z is in cell 0 and the cursor has moved to 2,
    // the two bad edits sent earlier have been handled too, so the checks after these waits are
    // conclusive. The grid has nine cells, so index 9 is one past its end.
    QTRY_COMPARE(lan.game.fill().at(0), QStringLiteral("Z"));
    QTRY_COMPARE(lan.host->player(myId)->cursor, 2);
    QCOMPARE(lan.game.fill().at(4), QString());
    QCOMPARE(lan.host->player(QStringLiteral("host"))->cursor, hostCursor);
    QTRY_VERIFY(!peer.frames.isEmpty());
    // The next frame is the echo for cell 0, so the edits at 4 and 9 were not echoed. Its "by"
    // holds the sender's real id even though the message named the other player.
    const Json echo = parse(channel->open(peer.frames.takeFirst()));
    QCOMPARE(echo["t"], "edit");
    QCOMPARE(echo["i"], 0);
    QCOMPARE(str(field(echo, "by")), myId);
}

void LanTest::oversizedFramesDropTheLink() {
    LanGame lan;
    HandshakePeer peer(lan.port());
    std::optional<SecureChannel> channel = peer.handshake();
    QVERIFY(channel);
    peer.socket.sendBinaryMessage(channel->seal(text(hello(QStringLiteral("Big"), Json()))));
    // The player has to be in the game first, so that the drop is visible as the count going from
    // two back to one.
    QTRY_COMPARE(lan.host->players().size(), 2);
    // One byte more than 64 KiB.
    peer.socket.sendBinaryMessage(QByteArray(65'537, 'x'));
    QTRY_VERIFY(peer.closed);
    QTRY_COMPARE(lan.host->players().size(), 1);

    // A text frame after the key exchange drops the link as well.
    HandshakePeer second(lan.port());
    QVERIFY(second.handshake());
    // The hello itself is well formed; what ends the link is that it comes as text after the
    // exchange, when only sealed binary frames are accepted.
    second.socket.sendTextMessage(text(hello()));
    QTRY_VERIFY(second.closed);
}

void LanTest::unreachableHost() {
    // A port nobody listens on: bind one, then give it up.
    quint16 port = 0;
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        port = server.serverPort();
    }
    auto [session, error] =
        outcome(ClientSession::join(kLoopback, port, QStringLiteral("A"), 0, {}, quick()));
    QVERIFY(!session);
    QCOMPARE(error,
             QStringLiteral("Could not reach that game. Make sure both devices are on the same network."));
    auto [info, infoError] = outcome(askGameInfo(QHostAddress::LocalHost, port, quick()));
    QVERIFY(!info);
    QCOMPARE(infoError, QStringLiteral("No WORDLARK game answered at that address."));

    // A listener that never answers the key offer.
    LanListener silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    std::vector<std::unique_ptr<QWebSocket>> kept;
    connect(&silent, &LanListener::connected, this, [&](QWebSocket *s) {
        // Taking the socket keeps the connection open without an answer. The joiner then runs into
        // its answer limit and not into a closed link, which would be a different failure.
        kept.emplace_back(s);
        connect(s, &QWebSocket::textMessageReceived, s, [] {});
    });
    LanTimings timings = quick();
    // This wait runs its full length, so it is cut from 2 s to 100 ms.
    timings.answer = 100ms;
    auto [none, silence] =
        outcome(ClientSession::join(kLoopback, silent.port(), QStringLiteral("A"), 0, {}, timings));
    QVERIFY(!none);
    QCOMPARE(silence, QStringLiteral("The host did not answer."));
}

void LanTest::garbageNeverCrashesTheHost() {
    LanGame lan(true);
    auto player = lan.join(QStringLiteral("A"), lan.host->code());
    // A fixed seed gives the same byte sequence on each run, so a failure can be repeated.
    QRandomGenerator random(99);
    auto bytes = [&](int max) {
        // The upper bound is exclusive: bytes(300) gives 0 to 299 bytes, so empty messages are
        // possible.
        QByteArray data(random.bounded(max), '\0');
        for (char &c : data)
            c = char(random.bounded(256));
        return data;
    };
    std::vector<std::unique_ptr<HandshakePeer>> peers;
    for (int round = 0; round < 40; ++round) {
        auto peer = std::make_unique<HandshakePeer>(lan.port());
        // Forty rounds give ten peers of each kind: random text, random binary before any key
        // offer, an offer with a random nonce, and a finished exchange followed by random frames.
        switch (round % 4) {
        case 0:
            peer->socket.sendTextMessage(QString::fromUtf8(bytes(300)));
            break;
        case 1:
            peer->socket.sendBinaryMessage(bytes(300));
            break;
        case 2: {
            Json offer = peer->offer(3);
            offer["n"] = bytes(20).toBase64().toStdString();
            peer->socket.sendTextMessage(text(offer));
            break;
        }
        default:
            // A finished handshake without the code, then random frames.
            if (peer->handshake())
                peer->socket.sendBinaryMessage(bytes(100));
        }
        // The peers are kept alive until all have been checked, so a close seen below comes from
        // the host and not from a peer being destroyed.
        peers.push_back(std::move(peer));
    }
    for (const auto &peer : peers)
        QTRY_VERIFY(peer->closed);
    // The host and the one proper player remain, so the garbage neither added a player nor
    // disturbed the existing link.
    QCOMPARE(lan.host->players().size(), 2);
    QVERIFY(!player->endedReason());
}

void LanTest::garbageNeverCrashesTheJoiner() {
    // A host that answers key offers with garbage, or agrees properly and
    // then sends garbage.
    LanListener listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    QRandomGenerator random(42);
    auto bytes = [&](int max) {
        QByteArray data(random.bounded(max), '\0');
        for (char &c : data)
            c = char(random.bounded(256));
        return data;
    };
    // The listener's slot reads this counter by reference to choose its reply. The loop below
    // raises it only after a join has ended, so an offer is answered according to its own round.
    int round = 0;
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    std::optional<SecureChannel> channel;
    connect(&listener, &LanListener::connected, this, [&](QWebSocket *socket) {
        sockets.emplace_back(socket);
        connect(socket, &QWebSocket::textMessageReceived, socket, [&, socket](const QString &offerText) {
            const Json offer = parse(offerText);
            switch (round % 4) {
            case 0:
                socket->sendTextMessage(QString::fromUtf8(bytes(200)));
                break;
            case 1:
                socket->sendBinaryMessage(bytes(200));
                break;
            case 2: {
                // The answer has the right shape but unusable contents: with exclusive bounds the
                // key is at most 64 bytes and the nonce at most 15. It asks for a code in some
                // rounds, though the joiner typed none.
                Json answer{{"t", "key"},
                            {"v", 3},
                            {"key", bytes(65).toBase64().toStdString()},
                            {"n", bytes(16).toBase64().toStdString()},
                            {"code", random.bounded(2) == 1}};
                socket->sendTextMessage(text(answer));
                break;
            }
            default: {
                const KeyOffer mine;
                // The host end of the agreement, hence false and no code. The joiner gets a
                // matching channel, so the first two frames below do open and test how it reads
                // their contents.
                channel = mine.agree(false, {}, str(field(offer, "key")), str(field(offer, "n")),
                                     QStringLiteral("join"));
                socket->sendTextMessage(text(Json{{"t", "key"},
                                                  {"v", 3},
                                                  {"key", mine.publicKey().toStdString()},
                                                  {"n", mine.nonce().toStdString()},
                                                  {"code", false}}));
                // Sealed nonsense, then frames that do not open.
                socket->sendBinaryMessage(channel->seal(QString::fromUtf8(bytes(100))));
                // This one opens and is valid JSON of the expected type, but holds nothing beyond
                // an id, so the joiner has to cope with missing fields.
                socket->sendBinaryMessage(channel->seal(QStringLiteral(R"({"t":"welcome","id":"Host"})")));
                socket->sendBinaryMessage(bytes(100));
            }
            }
        });
    });
    // Twenty-four rounds run each of the four replies six times. Every join must end with an error
    // text; a session or an empty message counts as a failure.
    for (; round < 24; ++round) {
        LanTimings timings = quick();
        timings.answer = 300ms;
        auto [session, error] =
            outcome(ClientSession::join(kLoopback, listener.port(), QStringLiteral("A"), 0, {}, timings));
        QVERIFY(!session);
        QVERIFY(!error.isEmpty());
    }
}

// --- Dead links and floods -----------------------------------------------------------

void LanTest::silentLinksAreDroppedOnBothEnds() {
    // A ping every 200 ms, and a link is dropped after 2.5 s of silence. Both the host and the
    // joiner are given these values because each watches the link on its own.
    const PingTimings ping{200ms, 2500ms};
    HostEnvironment environment;
    environment.lan.ping = ping;
    LanGame lan(false, environment);
    // The joiner connects through the proxy so the traffic can be stopped later while both TCP
    // connections stay open. Neither end then sees a disconnect, and silence is the only sign
    // left.
    TcpProxy proxy(lan.port());
    QVERIFY(proxy.listen());
    LanTimings timings = quick();
    timings.ping = ping;
    auto [bo, error] =
        outcome(ClientSession::join(kLoopback, proxy.port(), QStringLiteral("Bo"), 3, {}, timings));
    QVERIFY2(bo, qPrintable(error));
    QCOMPARE(lan.host->players().size(), 2);
    // Answered pings keep a quiet link open well past the silence limit.
    QTest::qWait(4000);
    QVERIFY(!(*bo)->endedReason());
    QCOMPARE(lan.host->players().size(), 2);

    // The connection stays open but nothing gets through any more.
    proxy.stallAll();
    QTRY_COMPARE_WITH_TIMEOUT((*bo)->endedReason().value_or(QString()),
                              QStringLiteral("Lost the connection to the host."), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(lan.host->players().size(), 1, 10000);
}

void LanTest::unjoinedConnectionsHaveADeadline() {
    HostEnvironment environment;
    // The time a connection has to become a player. It runs in real time, so lan.clock has no
    // effect on it.
    environment.lan.admission = 3s;
    LanGame lan(false, environment);
    auto player = lan.join(QStringLiteral("Bo"));
    HandshakePeer silent(lan.port());
    HandshakePeer halfway(lan.port());
    QVERIFY(halfway.handshake());
    // Still open here, which shows that the closes below come from the deadline and not from the
    // connection or the exchange failing.
    QVERIFY(!silent.closed && !halfway.closed);
    // Neither a connection without a key offer nor one without a hello is kept.
    QTRY_VERIFY_WITH_TIMEOUT(silent.closed, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(halfway.closed, 10000);
    // The player who joined in time stays.
    QVERIFY(!player->endedReason());
    QCOMPARE(lan.host->players().size(), 2);
}

void LanTest::floodOfSilentConnectionsIsCapped_data() {
    QTest::addColumn<bool>("upgraded");
    QTest::addColumn<int>("kept");
    // The two stages have separate caps: 32 connections that finished the upgrade but sent no
    // offer, and 64 that sent no request at all.
    QTest::newRow("upgraded, no key offer") << true << 32;
    QTest::newRow("no request") << false << 64;
}

void LanTest::floodOfSilentConnectionsIsCapped() {
    QFETCH(bool, upgraded);
    QFETCH(int, kept);
    LanGame lan;
    // The upgrade request is written by hand so that plain TCP sockets can get past it and then
    // stay silent. It is declared before the flood, as is the counter, because the sockets' slots
    // refer to both.
    const QByteArray upgrade = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                               "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                               "Sec-WebSocket-Version: 13\r\n\r\n";
    int settled = 0; // connected and, when it asks, upgraded; or turned away
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    // In batches below the listen backlog, so no connection waits for a
    // retried handshake.
    for (int batch = 0; batch < 25; ++batch) {
        // Twenty-five batches of forty make 1000 connections, far above either cap.
        for (int i = 0; i < 40; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket *raw = socket.get();
            connect(raw, &QTcpSocket::connected, raw, [raw, &upgrade, &settled, upgraded] {
                if (upgraded) {
                    raw->write(upgrade);
                } else {
                    // With no request to send, being connected is the final state. The property
                    // marks a socket as counted, so a later disconnect does not count it twice.
                    raw->setProperty("settled", true);
                    ++settled;
                }
            });
            connect(raw, &QTcpSocket::readyRead, raw, [raw, &settled] {
                // Peeking leaves the data in the buffer. If fewer than 12 bytes have come, the
                // comparison fails and the next readyRead looks at the same start again.
                if (raw->peek(12) == "HTTP/1.1 101" && !raw->property("settled").toBool()) {
                    raw->setProperty("settled", true);
                    ++settled;
                }
            });
            connect(raw, &QTcpSocket::disconnected, raw, [raw, &settled] {
                // A socket closed before it was counted has been turned away. One that was
                // upgraded and then dropped is already in the total.
                if (!raw->property("settled").toBool()) {
                    raw->setProperty("settled", true);
                    ++settled;
                }
            });
            raw->connectToHost(QHostAddress::LocalHost, lan.port());
            flood.push_back(std::move(socket));
        }
        // The counter covers all batches so far, 40 after the first and 80 after the second, so a
        // new batch starts only when the previous one has settled.
        QTRY_COMPARE_WITH_TIMEOUT(settled, int(flood.size()), 30000);
    }
    // The host keeps only a few of them.
    const auto stillOpen = [&] {
        return std::count_if(flood.begin(), flood.end(), [](const auto &socket) {
            return socket->state() == QAbstractSocket::ConnectedState;
        });
    };
    // Closes can reach the sockets late, so the count is polled. The check after it makes sure the
    // host did not simply drop everything.
    QTRY_VERIFY_WITH_TIMEOUT(stillOpen() <= kept, 10000);
    QVERIFY(stillOpen() > 0);

    // A player still joins and plays at once.
    QElapsedTimer took;
    // Started before the join, so the limit of 5 s covers joining, loading the puzzle and the
    // letter reaching the host while the silent connections are still there.
    took.start();
    auto [cy, error] =
        outcome(ClientSession::join(kLoopback, lan.port(), QStringLiteral("Cy"), 3, {}, quick()));
    QVERIFY2(cy, qPrintable(error));
    // Locals are destroyed in reverse order, so game goes before the session it is attached to.
    // The session is therefore disposed at the end, while game still exists.
    Game game(PuzFile::parse((*cy)->puzBytes()), lan.clock);
    (*cy)->attach(&game);
    game.selectCell(1);
    game.type(QStringLiteral("A"));
    QTRY_COMPARE(lan.game.fill().at(1), QStringLiteral("A"));
    QVERIFY2(took.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(took.elapsed())));
    (*cy)->dispose();
}

void LanTest::infoRequestsAreRateLimited() {
    LanGame lan;
    const auto ask = [&] { return outcome(askGameInfo(QHostAddress::LocalHost, lan.port(), quick())); };
    // The clock does not move during the loop, so all ten requests fall at the same moment and use
    // up the allowance.
    for (int i = 0; i < 10; ++i) {
        const auto [info, error] = ask();
        QVERIFY2(info, qPrintable(error));
    }
    // The eleventh is turned away, and the asker sees the same message as when no game is there.
    const auto [refused, error] = ask();
    QVERIFY(!refused);
    QCOMPARE(error, QStringLiteral("No WORDLARK game answered at that address."));
    // Joining is another matter.
    QVERIFY(lan.join(QStringLiteral("Bo")));
    // Eleven seconds later the ten earlier requests no longer count and an answer comes again.
    lan.clock.advanceSeconds(11);
    const auto [later, laterError] = ask();
    QVERIFY2(later, qPrintable(laterError));
}

// Registers the class with the test runner. The include after it is needed because a class with
// Q_OBJECT is defined in this source file and not in a header.
WORDLARK_TEST(LanTest)
#include "tst_net_lan.moc"
