// LAN discovery, on loopback only: every announcer and browser here is bound
// to 127.0.0.1 and sends to ports the test chose.
#include "net/lan_discovery.h"
#include "session_fixtures.h"
#include "testsupport/test_registry.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <qcoro/qcorotimer.h>

using namespace wordlark;
using namespace wordlark::test;
using namespace std::chrono_literals;

namespace {

QByteArray bytesOf(const Json &message) {
    return QByteArray::fromStdString(message.dump());
}

// A version 2 announcement says only where a game is, not what it is. The parameters are Json
// rather than a string and an int so that a row can also pass the wrong type, such as 12 for the
// id or "5000" for the port.
Json announcement(const Json &id = "abc123", const Json &port = 5000) {
    return Json{{"app", "wordlark"}, {"v", 2}, {"id", id}, {"port", port}};
}

// A version 1 datagram brings the game's description along. Passing 17 for players, one above the
// highest accepted count, spoils that description and leaves the rest valid.
Json oldCopy(const Json &players = 3) {
    return Json{{"app", "wordlark"},  {"v", 1},        {"id", "old1"},
                {"port", 4000},       {"host", "Oma"}, {"title", "Sunday"},
                {"players", players}, {"code", true},  {"color", 4}};
}

// Who was asked, and what they answer: by port, a host name, or a failure.
struct Answers {
    // Ports in the order they were asked, noted before any waiting or failing, so asks that are
    // held or refused count as well.
    QList<quint16> asked;
    QHash<quint16, QString> hosts;
    // While set, answers wait.
    bool held = false;
};

// While held is false this never suspends, so an ask for a known port is finished before
// handleDatagram returns; tests that read hosts() straight afterwards rely on that. The shared
// pointer is taken by value, so the coroutine keeps the answers alive for as long as it runs.
QCoro::Task<GameInfo> answer(std::shared_ptr<Answers> answers, QHostAddress, quint16 port) {
    answers->asked.append(port);
    // Polling means a test only has to clear held: each waiting ask goes on within about 5 ms,
    // provided the event loop runs.
    while (answers->held)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (!answers->hosts.contains(port))
        throw UserError(QStringLiteral("No WORDLARK game answered at that address."));
    GameInfo info;
    info.host = answers->hosts.value(port);
    info.title = QStringLiteral("Tiny");
    info.players = 1;
    co_return info;
}

// A browser on a free loopback port with the test's clock and answers.
struct Browser {
    // The browser gets a pointer to the clock, so the clock must outlive it. The tests declare the
    // FakeClock first for that reason.
    explicit Browser(FakeClock &clock) {
        BrowserSettings settings;
        settings.address = QHostAddress::LocalHost;
        // Port 0 lets the system pick a free one. Senders read the real number from port() once
        // the browser has started.
        settings.port = 0;
        // Sweeps run in real time while the age of a game is measured on the fake clock. After
        // moving the clock a test must still wait for a sweep; 60 ms leaves room for about three.
        settings.sweep = 20ms;
        settings.clock = &clock;
        settings.subnets = QList<Subnet>{{QHostAddress(QStringLiteral("192.168.1.0")), 24}};
        // Captures the shared pointer and not this, so the callback stays valid apart from the
        // Browser object.
        settings.ask = [answers = answers](QHostAddress address, quint16 port) {
            return answer(answers, address, port);
        };
        browser = std::make_unique<GameBrowser>(settings);
        browser->start();
    }
    // Keeps the order of games(), so a test can check the sorting too. The unchecked info-> is
    // allowed because games() leaves out entries that have no description yet.
    QStringList hosts() const {
        QStringList names;
        for (const GameAnnouncement &game : browser->games())
            names.append(game.info->host);
        return names;
    }

    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    std::unique_ptr<GameBrowser> browser;
};

// Lies inside the subnet Browser sets up. It is passed to handleDatagram as the sender, so no
// machine needs to have this address.
const QHostAddress kLanSender(QStringLiteral("192.168.1.7"));

} // namespace

// Qt Test runs the private slots as tests and feeds the rows of a _data slot to the slot it is
// named after. Some tests hand datagrams straight to handleDatagram and can check at once; others
// send through real sockets and have to let the event loop run before they look.
class DiscoveryTest : public QObject {
    Q_OBJECT

private slots:
    void parsesDatagrams_data();
    void parsesDatagrams();
    void parsesGameInfo_data();
    void parsesGameInfo();
    void targetsAndLocalAddresses();
    void findsAnnouncedGamesAndForgetsSilentOnes();
    void asksAtMostEveryFiveSeconds();
    void oldCopiesAreShownOutdatedAndNeverAsked();
    void hostHeardTwiceIsListedOnceUnderItsLanAddress();
    void listIsSortedByHostNameAndSkipsUnanswered();
    void onlyHostsNearbyAreHeard();
    void asksInFlightAreBounded();
    void findsARealHost();
    void portAlreadyTaken();
    void garbageDatagramsAreIgnored();
};

// Limits are tried from both sides: 2,048 bytes against 2,049, an id of 32 characters against 33,
// port 65535 against 65536. The last column matters only in accepted rows.
void DiscoveryTest::parsesDatagrams_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("outdated");

    QTest::newRow("current") << bytesOf(announcement()) << true << false;
    QByteArray padded = bytesOf(announcement());
    // Spaces after the opening brace are legal in JSON, so the datagram reaches exactly 2,048
    // bytes with its meaning unchanged. The 2,049-byte row adds one more space and so can fail on
    // size alone.
    padded.insert(1, QByteArray(2048 - padded.size(), ' '));
    QTest::newRow("2,048 bytes") << padded << true << false;
    QTest::newRow("2,049 bytes") << QByteArray(padded).insert(1, ' ') << false << false;
    QTest::newRow("id of 32") << bytesOf(announcement(std::string(32, 'a'))) << true << false;
    QTest::newRow("id of 33") << bytesOf(announcement(std::string(33, 'a'))) << false << false;
    QTest::newRow("capital in id") << bytesOf(announcement("abC")) << false << false;
    QTest::newRow("empty id") << bytesOf(announcement("")) << false << false;
    QTest::newRow("id a number") << bytesOf(announcement(12)) << false << false;
    QTest::newRow("port 1") << bytesOf(announcement("a", 1)) << true << false;
    QTest::newRow("port 65535") << bytesOf(announcement("a", 65535)) << true << false;
    QTest::newRow("port 0") << bytesOf(announcement("a", 0)) << false << false;
    QTest::newRow("port 65536") << bytesOf(announcement("a", 65536)) << false << false;
    QTest::newRow("port as text") << bytesOf(announcement("a", "5000")) << false << false;
    // The value is whole, but it is written with a decimal point. A port has to be an integer in
    // the JSON itself.
    QTest::newRow("port 5000.0") << bytesOf(announcement("a", 5000.0)) << false << false;
    Json otherApp = announcement();
    otherApp["app"] = "crossly";
    QTest::newRow("other app") << bytesOf(otherApp) << false << false;
    Json v3 = announcement();
    v3["v"] = 3;
    // A later version is refused outright, not read as if it were version 2.
    QTest::newRow("version 3") << bytesOf(v3) << false << false;
    QTest::newRow("old copy") << bytesOf(oldCopy()) << true << true;
    Json ours = oldCopy();
    // A current announcer marks its version 1 datagram with this field. Refusing the marked one
    // keeps a current game from appearing a second time as an outdated copy.
    ours["newer"] = 2;
    QTest::newRow("our own legacy datagram") << bytesOf(ours) << false << false;
    // A version 1 datagram stands or falls with its description: one bad detail and all of it is
    // refused.
    QTest::newRow("old copy, bad details") << bytesOf(oldCopy(17)) << false << false;
    QTest::newRow("array") << QByteArray("[1,2]") << false << false;
    QTest::newRow("not JSON") << QByteArray("wordlark") << false << false;
    // The byte 0xff never occurs in UTF-8, so this fails although its braces and quotes are in
    // order.
    QTest::newRow("not UTF-8") << QByteArray("{\"app\":\"wordlark\xff\"}") << false << false;
    QTest::newRow("empty") << QByteArray() << false << false;
}

void DiscoveryTest::parsesDatagrams() {
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accepted);
    QFETCH(bool, outdated);
    const std::optional<GameAnnouncement> parsed = GameAnnouncement::parse(datagram);
    QCOMPARE(parsed.has_value(), accepted);
    // Refused rows are finished here, since the lines below dereference the result.
    if (!parsed)
        return;
    QCOMPARE(parsed->outdated, outdated);
    // Only an outdated game has a description at this point; for a current one the browser must
    // ask the host.
    QCOMPARE(parsed->info.has_value(), outdated);
    if (outdated) {
        QCOMPARE(parsed->info->host, QStringLiteral("Oma"));
        QCOMPARE(parsed->info->players, 3);
        QCOMPARE(parsed->info->code, true);
        QCOMPARE(parsed->info->color, 4);
    }
}

// The change column names an edit that parsesGameInfo makes to oldCopy() before parsing. A wrong
// type, a missing title or a player count out of range refuses the whole description, while a
// color that is missing, null or 9 merely becomes 0. Host and color are not compared in refused
// rows.
void DiscoveryTest::parsesGameInfo_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("color");
    QTest::newRow("as sent") << "" << true << "Oma" << 4;
    QTest::newRow("players 16") << "players16" << true << "Oma" << 4;
    QTest::newRow("players 17") << "players17" << false << "" << 0;
    QTest::newRow("players -1") << "players-1" << false << "" << 0;
    QTest::newRow("code as text") << "codetext" << false << "" << 0;
    QTest::newRow("title missing") << "notitle" << false << "" << 0;
    QTest::newRow("color missing") << "nocolor" << true << "Oma" << 0;
    QTest::newRow("color null") << "nullcolor" << true << "Oma" << 0;
    QTest::newRow("color 9") << "color9" << true << "Oma" << 0;
    QTest::newRow("color as text") << "colortext" << false << "" << 0;
    QTest::newRow("blank host") << "blankhost" << true << "Player" << 4;
    // The 26 letters are cut to the first 24, A to X, and the description is still accepted.
    QTest::newRow("long host") << "longhost" << true << "ABCDEFGHIJKLMNOPQRSTUVWX" << 4;
}

void DiscoveryTest::parsesGameInfo() {
    QFETCH(QString, change);
    QFETCH(bool, accepted);
    QFETCH(QString, host);
    QFETCH(int, color);
    Json map = oldCopy();
    // The number starts after the seven letters of "players", so players16 gives 16 and players-1
    // gives -1. An empty change matches no branch and leaves the map as sent.
    if (change.startsWith(u"players"))
        map["players"] = change.mid(7).toInt();
    else if (change == u"codetext")
        map["code"] = "true";
    else if (change == u"notitle")
        map.erase("title");
    else if (change == u"nocolor")
        map.erase("color");
    else if (change == u"nullcolor")
        map["color"] = nullptr;
    else if (change == u"color9")
        map["color"] = 9;
    else if (change == u"colortext")
        map["color"] = "4";
    else if (change == u"blankhost")
        map["host"] = "  \t ";
    else if (change == u"longhost")
        map["host"] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::optional<GameInfo> info = GameInfo::parse(map);
    QCOMPARE(info.has_value(), accepted);
    if (info) {
        QCOMPARE(info->host, host);
        QCOMPARE(info->color, color);
        QCOMPARE(info->title, QStringLiteral("Sunday"));
    }
}

// The result depends on the machine's network interfaces, so only the first two targets are fixed
// and the others are checked for their form.
void DiscoveryTest::targetsAndLocalAddresses() {
    // Only computed here; nothing is sent.
    const QList<QHostAddress> targets = broadcastTargets();
    // A failed QVERIFY leaves the function, so the at() calls below cannot run past the end of the
    // list.
    QVERIFY(targets.size() >= 2);
    QCOMPARE(targets.at(0), QHostAddress(QStringLiteral("255.255.255.255")));
    QCOMPARE(targets.at(1), QHostAddress(QStringLiteral("127.0.0.1")));
    for (const QHostAddress &target : targets.mid(2)) {
        QVERIFY(target.toString().endsWith(u".255"));
        // A repeated target would bring the same announcement to one network twice.
        QCOMPARE(targets.count(target), 1);
    }
    // The list may be empty on a machine without a network, and the loop then passes.
    for (const QString &address : localAddresses()) {
        const QHostAddress parsed(address);
        QVERIFY2(!parsed.isNull() && !parsed.isLoopback() && !parsed.isLinkLocal(), qPrintable(address));
    }
    const QList<Subnet> subnets = localSubnets();
    QVERIFY(subnets.contains(Subnet(QHostAddress(QStringLiteral("127.0.0.1")), 8)));
    // A prefix length of 0 matches every address, so a single such subnet would make a sender
    // anywhere count as nearby.
    for (const Subnet &subnet : subnets)
        QVERIFY(subnet.second > 0);
}

void DiscoveryTest::findsAnnouncedGamesAndForgetsSilentOnes() {
    FakeClock clock;
    Browser seen(clock);
    QVERIFY(!seen.browser->error());
    AnnouncerSettings settings;
    settings.targets = QList<QHostAddress>{QHostAddress::LocalHost};
    settings.port = seen.browser->port();
    settings.interval = 30ms;
    Announcer announcer(settings);
    announcer.start(QStringLiteral("game42"), 6123);
    QCOMPARE(announcer.targets(), QList<QHostAddress>{QHostAddress::LocalHost});
    // The browser reads its socket only while the event loop runs, which first happens in the wait
    // below, so the answer is in place before the first ask.
    seen.answers->hosts.insert(6123, QStringLiteral("Ann"));

    QTRY_COMPARE(seen.hosts(), QStringList{QStringLiteral("Ann")});
    const GameAnnouncement game = seen.browser->games().first();
    QCOMPARE(game.id, QStringLiteral("game42"));
    QCOMPARE(game.port, 6123);
    QCOMPARE(game.address, QHostAddress(QHostAddress::LocalHost));
    // The legacy datagram that follows every announcement is not a game.
    QTest::qWait(100);
    // entries() also holds games without a description, so it would show a stray entry that
    // games() hides. The 100 ms cover about three announcements.
    QCOMPARE(seen.browser->entries().size(), 1);

    announcer.stop();
    // Lets datagrams already on their way be read first. One read after the clock moved would
    // refresh the game and spoil the count.
    QTest::qWait(60);
    QSignalSpy changed(seen.browser.get(), &GameBrowser::changed);
    // After 4,000 ms of silence the game must still be listed, with no signal sent. The further
    // 1,000 ms below make 5,000, at which it is dropped with a single signal.
    clock.advanceMs(4000);
    QTest::qWait(60);
    QCOMPARE(seen.browser->games().size(), 1);
    QCOMPARE(changed.count(), 0);
    clock.advanceMs(1000);
    QTRY_VERIFY(seen.browser->games().isEmpty());
    QCOMPARE(changed.count(), 1);
}

void DiscoveryTest::asksAtMostEveryFiveSeconds() {
    FakeClock clock;
    Browser seen(clock);
    seen.answers->hosts.insert(5000, QStringLiteral("Ann"));
    // The datagrams come at 0, 400 and so on up to 3,600 ms, and the clock ends at 4,000, so one
    // ask serves all ten. The next 1,000 ms bring it to 5,000, when another ask is due.
    for (int i = 0; i < 10; ++i) {
        seen.browser->handleDatagram(bytesOf(announcement()), kLanSender);
        clock.advanceMs(400);
    }
    QCOMPARE(seen.answers->asked.size(), 1);
    clock.advanceMs(1000);
    seen.browser->handleDatagram(bytesOf(announcement()), kLanSender);
    QCOMPARE(seen.answers->asked.size(), 2);
    // The description is kept between asks.
    QCOMPARE(seen.hosts(), QStringList{QStringLiteral("Ann")});
}

void DiscoveryTest::oldCopiesAreShownOutdatedAndNeverAsked() {
    FakeClock clock;
    Browser seen(clock);
    QUdpSocket old;
    old.writeDatagram(bytesOf(oldCopy()), QHostAddress::LocalHost, seen.browser->port());
    // No answer is set for port 4000, so this name can only have come from the datagram itself.
    QTRY_COMPARE(seen.hosts(), QStringList{QStringLiteral("Oma")});
    const GameAnnouncement game = seen.browser->games().first();
    QVERIFY(game.outdated);
    QCOMPARE(game.info->title, QStringLiteral("Sunday"));
    // Six seconds is past the five after which a current game is asked again, so the next datagram
    // would cause an ask if old copies were asked at all.
    clock.advanceSeconds(6);
    old.writeDatagram(bytesOf(oldCopy()), QHostAddress::LocalHost, seen.browser->port());
    // Nothing should happen, so there is no condition to poll for; the wait just gives the
    // datagram time to arrive.
    QTest::qWait(50);
    QVERIFY(seen.answers->asked.isEmpty());
}

// Entries are keyed by id, so datagrams from two addresses meet in one entry. The LAN address wins
// whichever is heard first.
void DiscoveryTest::hostHeardTwiceIsListedOnceUnderItsLanAddress() {
    FakeClock clock;
    Browser seen(clock);
    seen.answers->hosts.insert(5000, QStringLiteral("Ann"));
    seen.browser->handleDatagram(bytesOf(announcement()), kLanSender);
    seen.browser->handleDatagram(bytesOf(announcement()), QHostAddress::LocalHost);
    QCOMPARE(seen.browser->games().size(), 1);
    QCOMPARE(seen.browser->games().first().address, kLanSender);
    // Heard only on loopback from now on, it is still kept alive.
    clock.advanceMs(3000);
    // By the check below the LAN datagrams are 6,000 ms old and this one 3,000. The game survives
    // only because a loopback datagram renews it too, without replacing its address.
    seen.browser->handleDatagram(bytesOf(announcement()), QHostAddress::LocalHost);
    clock.advanceMs(3000);
    QTest::qWait(60);
    QCOMPARE(seen.browser->games().size(), 1);
    QCOMPARE(seen.browser->games().first().address, kLanSender);
    // The other way round, the LAN address takes over.
    seen.browser->handleDatagram(bytesOf(announcement("other")), QHostAddress::LocalHost);
    seen.browser->handleDatagram(bytesOf(announcement("other")), kLanSender);
    QCOMPARE(seen.browser->entries().value(QStringLiteral("other")).address, kLanSender);
}

// Arrival order and port order would both give Zoe, Ann, Mia, so the expected list can only come
// from sorting by name.
void DiscoveryTest::listIsSortedByHostNameAndSkipsUnanswered() {
    FakeClock clock;
    Browser seen(clock);
    seen.answers->hosts.insert(5001, QStringLiteral("Zoe"));
    seen.answers->hosts.insert(5002, QStringLiteral("Ann"));
    seen.answers->hosts.insert(5003, QStringLiteral("Mia"));
    // 5004 does not answer.
    for (int port : {5001, 5002, 5003, 5004})
        seen.browser->handleDatagram(bytesOf(announcement("g" + std::to_string(port), port)), kLanSender);
    QCOMPARE(seen.hosts(), (QStringList{"Ann", "Mia", "Zoe"}));
    // The game that did not answer is still known here; only games() leaves it out.
    QCOMPARE(seen.browser->entries().size(), 4);
}

void DiscoveryTest::onlyHostsNearbyAreHeard() {
    FakeClock clock;
    Browser seen(clock);
    // All four would answer if asked, so a game missing below was turned away for its sender's
    // address and not for want of an answer.
    for (int port : {5001, 5002, 5003, 5004})
        seen.answers->hosts.insert(port, QStringLiteral("Host %1").arg(port));
    seen.browser->handleDatagram(bytesOf(announcement("near", 5001)), kLanSender);
    seen.browser->handleDatagram(bytesOf(announcement("self", 5002)), QHostAddress::LocalHost);
    seen.browser->handleDatagram(bytesOf(announcement("far", 5003)), QHostAddress(QStringLiteral("8.8.8.8")));
    seen.browser->handleDatagram(bytesOf(announcement("next", 5004)),
                                 QHostAddress(QStringLiteral("192.168.2.7")));
    // An old copy needs no ask to be listed, so the sender check has to cover it separately.
    seen.browser->handleDatagram(bytesOf(oldCopy()), QHostAddress(QStringLiteral("8.8.8.8")));
    QCOMPARE(seen.answers->asked, (QList<quint16>{5001, 5002}));
    // Sorted so that the comparison does not depend on the order in which keys() returns them.
    QStringList ids = seen.browser->entries().keys();
    ids.sort();
    QCOMPARE(ids, (QStringList{"near", "self"}));
}

void DiscoveryTest::asksInFlightAreBounded() {
    FakeClock clock;
    Browser seen(clock);
    // Must be set before anything is announced, or each ask would finish at once and none would be
    // in flight.
    seen.answers->held = true;
    const auto announceAll = [&] {
        for (int port = 5001; port <= 5020; ++port) {
            seen.answers->hosts.insert(port, QStringLiteral("Host %1").arg(port));
            seen.browser->handleDatagram(bytesOf(announcement("g" + std::to_string(port), port)), kLanSender);
        }
    };
    announceAll();
    // Twenty games announced themselves and eight asks are running. An announcement above that
    // bound starts no ask, and waiting alone does not change this.
    QCOMPARE(seen.answers->asked.size(), 8);
    QTest::qWait(30);
    QCOMPARE(seen.answers->asked.size(), 8);
    // Once answers come, the rest are asked as they announce themselves again.
    seen.answers->held = false;
    QTRY_COMPARE(seen.browser->games().size(), 8);
    // Only a second has passed, so the first eight are not due again and the count becomes 8 + 12
    // = 20, not 28. The other twelve can all be asked in one round because each ask now finishes
    // before the next begins. Being passed over must not count as having been asked, or they would
    // stay silent here.
    clock.advanceMs(1000);
    announceAll();
    QCOMPARE(seen.answers->asked.size(), 20);
    QCOMPARE(seen.browser->games().size(), 20);
}

void DiscoveryTest::findsARealHost() {
    // The whole road: a LAN host announces on loopback, the browser asks it
    // over a sealed info link.
    BrowserSettings settings;
    settings.address = QHostAddress::LocalHost;
    settings.port = 0;
    // The settings name no clock, subnets or ask function, so this browser runs on its defaults.
    // It starts before the host is built because its port goes into the host's environment.
    GameBrowser browser(settings);
    browser.start();
    HostEnvironment environment;
    environment.announcer.port = browser.port();
    environment.announcer.interval = 50ms;
    HostedGame lan({.global = false, .lan = true, .codeRequired = true}, environment);
    runTask(lan.host->start());
    QTRY_COMPARE(browser.games().size(), 1);
    const GameAnnouncement game = browser.games().first();
    QCOMPARE(game.id, lan.host->gameId());
    QCOMPARE(game.port, int(lan.host->port()));
    QCOMPARE(game.info->host, QStringLiteral("Ann"));
    QCOMPARE(game.info->title, QStringLiteral("Tiny"));
    QCOMPARE(game.info->code, true);
    QCOMPARE(game.info->color, 1);
    lan.host->close();
    browser.dispose();
}

void DiscoveryTest::portAlreadyTaken() {
    FakeClock clock;
    Browser first(clock);
    BrowserSettings settings;
    settings.address = QHostAddress::LocalHost;
    settings.port = first.browser->port();
    GameBrowser second(settings);
    // Connected before start(), because the signal is sent while start() runs and is counted
    // without a turn of the event loop.
    QSignalSpy changed(&second, &GameBrowser::changed);
    second.start();
    // Comes before the text is examined, as the next lines dereference the error. What stands
    // between the brackets is left unchecked.
    QVERIFY(second.error());
    QVERIFY(second.error()->startsWith(u"Could not listen for games on this network ("));
    QVERIFY(second.error()->endsWith(u")."));
    QCOMPARE(changed.count(), 1);
}

void DiscoveryTest::garbageDatagramsAreIgnored() {
    FakeClock clock;
    Browser seen(clock);
    // The fixed seed makes every run send the same 300 datagrams, so a failure can be repeated.
    QRandomGenerator random(5);
    QUdpSocket sender;
    for (int i = 0; i < 300; ++i) {
        QByteArray datagram;
        if (i % 3 == 0) {
            // Lengths run from 0 to 2,999 bytes, so both empty datagrams and ones above the
            // 2,048-byte limit are possible.
            datagram = QByteArray(random.bounded(3000), '\0');
            for (char &c : datagram)
                c = char(random.bounded(256));
        } else {
            // JSON of the right shape with random values.
            const Json values[] = {nullptr,       true,          -1, 0, 70000, "x", "wordlark",
                                   Json::array(), Json::object()};
            // The values hold neither version 1 nor 2 and no port from 1 to 65535, so no
            // combination can form a valid announcement. Adding such a value to the list could
            // break the check that nothing was entered.
            Json message = Json::object();
            for (const char *key :
                 {"app", "v", "id", "port", "newer", "host", "title", "players", "code", "color"}) {
                // Each key is left out about one time in three, so missing fields are tried
                // together with wrong ones.
                if (random.bounded(3) != 0)
                    message[key] = values[random.bounded(9)];
            }
            datagram = bytesOf(message);
        }
        sender.writeDatagram(datagram, QHostAddress::LocalHost, seen.browser->port());
        // Let the browser read, so the socket's buffer never overflows.
        if (i % 20 == 0)
            QTest::qWait(1);
    }
    QTest::qWait(20);
    QVERIFY(seen.browser->entries().isEmpty());
    // A valid datagram after all the garbage shows that the browser is still reading. It is looked
    // for in entries() because port 5000 has no answer here.
    sender.writeDatagram(bytesOf(announcement("last")), QHostAddress::LocalHost, seen.browser->port());
    QTRY_VERIFY(seen.browser->entries().contains(QStringLiteral("last")));
}

// The moc file is included below because a class with Q_OBJECT is defined in this source file.
WORDLARK_TEST(DiscoveryTest)
#include "tst_net_discovery.moc"
