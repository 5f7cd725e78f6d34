// The desktop caster: search (mDNS, then the scan) and casting, with every
// question and connection kept on loopback.

#include "base/errors.h"
#include "cast/caster.h"
#include "dns_packet_builder.h"
#include "fake_cast_device.h"
#include "fake_mdns_responder.h"
#include "testsupport/run_task.h"
#include "testsupport/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace wordlark;
using namespace wordlark::test;
using namespace std::chrono_literals;

namespace {

// Returns the message of a UserError, or an empty string if the task succeeds. Other exceptions
// pass through and fail the test.
QString failureOf(QCoro::Task<> task) {
    try {
        runTask(std::move(task));
    } catch (const UserError &error) {
        return error.message();
    }
    return {};
}

// Two fake TVs, a responder that announces both, and a caster set up to talk to them. The caster
// is declared after them and is therefore destroyed before them.
class Fixture {
public:
    Fixture() {
        // Both devices must listen first, because the announcements and the scan options below
        // carry their ports.
        living.listen();
        kitchen.listen();
        // A single round, which the responder repeats for later questions, so a search gets the
        // same two answers however often it asks.
        responder.rounds = {{castDeviceAnswer(living.port(), "Living Room", "Chromecast Ultra"),
                             castDeviceAnswer(kitchen.port(), "Kitchen", "Nest Hub")}};
        CasterOptions options;
        options.discovery.bindAddress = QHostAddress::LocalHost;
        options.discovery.group = QHostAddress::LocalHost;
        options.discovery.port = responder.port();
        options.discovery.interfaces = QList<QNetworkInterface>{loopbackInterface()};
        options.discovery.roundInterval = 15ms;
        options.discovery.finalWait = 30ms;
        // The scan knows one address and the port of the living room TV, so it can find that
        // device but not the kitchen one.
        options.scan.addresses = QList<QHostAddress>{QHostAddress::LocalHost};
        options.scan.port = living.port();
        options.scan.probeTimeout = 300ms;
        options.connection.connectTimeout = 500ms;
        // An hour keeps heartbeats out of the tests, several of which count the exact number of
        // messages received.
        options.connection.heartbeatInterval = 1h;
        options.connection.requestTimeout = 300ms;
        caster = Caster::create(options);
        // Counts the casts reported as ended, which the tests tell apart from those the caster
        // stopped itself.
        caster->setOnEnded([this] { ++endings; });
    }

    // Looks the target up in the latest search result, so a search must have run first. A missing
    // name aborts the test program.
    CastTarget target(const QString &name) const {
        for (const CastTarget &target : caster->targets())
            if (target.name == name)
                return target;
        qFatal("no target %s", qPrintable(name));
    }

    FakeCastDevice living;
    FakeCastDevice kitchen;
    FakeMdnsResponder responder;
    std::unique_ptr<Caster> caster;
    int endings = 0;
};

} // namespace

class TestCastCaster : public QObject {
    Q_OBJECT

private slots:
    // Runs deletions still waiting from the test just finished, so its objects do not live on into
    // the next one.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void searchListsDevicesByName() {
        Fixture f;
        QSignalSpy changes(f.caster.get(), &Caster::changed);
        QList<bool> searchingSeen;
        connect(f.caster.get(), &Caster::changed, this, [&] { searchingSeen += f.caster->searching(); });
        runTask(f.caster->search());

        // Exactly two notifications: one when the search starts and one when it is over.
        QCOMPARE(searchingSeen, (QList<bool>{true, false}));
        QCOMPARE(f.caster->targets().size(), 2);
        // The living room TV is announced first, yet the kitchen is listed first, so the list is
        // sorted by name.
        QCOMPARE(f.caster->targets()[0].name, QStringLiteral("Kitchen"));
        QCOMPARE(f.caster->targets()[0].subtitle, QStringLiteral("Nest Hub"));
        // The id is the full mDNS service name, not the address. connectToAGoneDevice depends on
        // that difference.
        QCOMPARE(f.caster->targets()[1].id, QStringLiteral("Living Room._googlecast._tcp.local"));
        QCOMPARE(f.living.connections(), 0); // mDNS answered, so no scan
    }

    void searchFallsBackToTheScan() {
        Fixture f;
        // The question arrives but gets no reply, so the search has to go on to the scan. A device
        // found that way is known by its address alone, which serves as id and subtitle and as
        // part of the name.
        f.responder.rounds = {{}};
        runTask(f.caster->search());
        QCOMPARE(f.caster->targets(),
                 (QList<CastTarget>{{QStringLiteral("127.0.0.1"), QStringLiteral("Cast device at 127.0.0.1"),
                                     QStringLiteral("127.0.0.1")}}));
    }

    void secondSearchWhileOneRunsDoesNothing() {
        Fixture f;
        QSignalSpy changes(f.caster.get(), &Caster::changed);
        // The task starts running when it is called, so the caster is already searching before
        // anyone waits for it.
        auto first = f.caster->search();
        QVERIFY(f.caster->searching());
        runTask(f.caster->search(), 0); // returns at once
        runTask(std::move(first));
        // Three questions and two notifications are what one search produces; a second one running
        // alongside would have raised both counts.
        QCOMPARE(f.responder.questions.size(), 3);
        QCOMPARE(changes.size(), 2);
    }

    void connectCastsAndSends() {
        Fixture f;
        runTask(f.caster->search());
        QSignalSpy changes(f.caster.get(), &Caster::changed);
        const CastTarget living = f.target(QStringLiteral("Living Room"));
        runTask(f.caster->connect(living));
        QCOMPARE(f.caster->connected(), std::optional<CastTarget>(living));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(f.living.received(castns::kReceiver, QStringLiteral("LAUNCH")).size(), 1);

        f.caster->send(Json{{"t", "view"}, {"view", "mirror"}});
        // Connecting accounts for three messages, so the fourth is the one just sent. It crosses a
        // real socket, hence the wait.
        QTRY_COMPARE(f.living.received().size(), 4);
        QCOMPARE(f.living.received().last().ns, castns::kApplication);
        QCOMPARE(f.living.received().last().payload, Json({{"t", "view"}, {"view", "mirror"}}));
    }

    void connectingElsewhereStopsTheFirstCast() {
        Fixture f;
        runTask(f.caster->search());
        runTask(f.caster->connect(f.target(QStringLiteral("Living Room"))));
        // The caller does not disconnect first: connecting to the second TV is what stops the
        // application on the first.
        runTask(f.caster->connect(f.target(QStringLiteral("Kitchen"))));
        QCOMPARE(f.caster->connected()->name, QStringLiteral("Kitchen"));
        QTRY_COMPARE(f.living.received(castns::kReceiver, QStringLiteral("STOP")).size(), 1);
        QCOMPARE(f.living.received(castns::kConnection, QStringLiteral("CLOSE")).size(), 1);
        // A switch asked for through the caster does not count as the TV ending the cast.
        QCOMPARE(f.endings, 0);
    }

    void failedSwitchLeavesNothingCast() {
        Fixture f;
        f.kitchen.launch = FakeCastDevice::Launch::NotFound;
        runTask(f.caster->search());
        runTask(f.caster->connect(f.target(QStringLiteral("Living Room"))));
        QSignalSpy changes(f.caster.get(), &Caster::changed);
        QVERIFY(failureOf(f.caster->connect(f.target(QStringLiteral("Kitchen"))))
                    .startsWith(QStringLiteral("Kitchen could not start WORDLARK.")));
        // The first cast was stopped on the way, so nothing is cast any more.
        QTRY_COMPARE(f.living.received(castns::kReceiver, QStringLiteral("STOP")).size(), 1);
        QTRY_COMPARE(f.living.received(castns::kConnection, QStringLiteral("CLOSE")).size(), 1);
        QCOMPARE(f.caster->connected(), std::nullopt);
        // The one change is the loss of the first cast; the failed launch adds none.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(f.endings, 0);
        // The count is noted before sending and compared after a short wait, which shows that the
        // message went nowhere.
        const qsizetype heard = f.living.received().size();
        f.caster->send(Json{{"t", "view"}});
        QTest::qWait(30);
        QCOMPARE(f.living.received().size(), heard);
    }

    void connectToAGoneDevice() {
        Fixture f;
        runTask(f.caster->search());
        const CastTarget living = f.target(QStringLiteral("Living Room"));
        f.responder.rounds = {{}};
        // The responder picks its round by the number of questions so far, so clearing them starts
        // the new search at the first round.
        f.responder.questions.clear();
        runTask(f.caster->search()); // the scan finds the same TV, but only by its address
        QCOMPARE(f.caster->targets().size(), 1);
        QVERIFY(f.caster->targets()[0].id != living.id);
        QCOMPARE(failureOf(f.caster->connect(living)), QStringLiteral("That device is no longer available."));
        QCOMPARE(failureOf(f.caster->connect({QStringLiteral("nobody"), QStringLiteral("Nobody"), {}})),
                 QStringLiteral("That device is no longer available."));
        QCOMPARE(f.caster->connected(), std::nullopt);
    }

    void failedLaunchLeavesNothingConnected() {
        Fixture f;
        f.living.launch = FakeCastDevice::Launch::NotFound;
        runTask(f.caster->search());
        QSignalSpy changes(f.caster.get(), &Caster::changed);
        QVERIFY(failureOf(f.caster->connect(f.target(QStringLiteral("Living Room"))))
                    .startsWith(QStringLiteral("Living Room could not start WORDLARK.")));
        QCOMPARE(f.caster->connected(), std::nullopt);
        // Nothing was connected before and nothing is after, so there is no change to report. In
        // failedSwitchLeavesNothingCast an earlier cast was lost, which gives one.
        QCOMPARE(changes.size(), 0);
    }

    void theTvEndingTheCast() {
        Fixture f;
        runTask(f.caster->search());
        runTask(f.caster->connect(f.target(QStringLiteral("Living Room"))));
        // Waits until the messages sent while connecting have arrived, so the same count at the
        // end proves that nothing was sent afterwards.
        QTRY_COMPARE(f.living.received().size(), 3);
        QSignalSpy changes(f.caster.get(), &Caster::changed);
        // A status without a request number, listing another application, tells the caster that
        // ours is no longer running. It is addressed to the sender id taken from the first message
        // received.
        f.living.send(kPlatformReceiver, f.living.received()[0].source, castns::kReceiver,
                      FakeCastDevice::status({{QStringLiteral("CC1AD845"), QStringLiteral("web-1")}}));
        QTRY_COMPARE(f.endings, 1);
        QCOMPARE(f.caster->connected(), std::nullopt);
        QCOMPARE(changes.size(), 1);
        f.caster->send(Json{{"t", "view"}}); // no connection any more: nothing happens
        f.caster->disconnect();
        QTest::qWait(30);
        // Disconnecting after the TV has ended the cast must not report the ending a second time.
        QCOMPARE(f.endings, 1);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(f.living.received().size(), 3);
    }

    void disconnectStopsTheApplication() {
        Fixture f;
        runTask(f.caster->search());
        runTask(f.caster->connect(f.target(QStringLiteral("Living Room"))));
        QSignalSpy changes(f.caster.get(), &Caster::changed);
        f.caster->disconnect();
        // The caster's own state changes at once, without waiting for the TV. The messages to the
        // TV travel over the socket, so the check for CLOSE has to wait.
        QCOMPARE(f.caster->connected(), std::nullopt);
        QCOMPARE(changes.size(), 1);
        QTRY_COMPARE(f.living.received(castns::kConnection, QStringLiteral("CLOSE")).size(), 1);
        QCOMPARE(f.living.received(castns::kReceiver, QStringLiteral("STOP")).size(), 1);
        // A disconnect asked for through the caster is not reported as an ending.
        QCOMPARE(f.endings, 0);
        f.caster->disconnect(); // already disconnected: no change
        QCOMPARE(changes.size(), 1);
    }

    void disposedCasterIsSilent() {
        Fixture f;
        runTask(f.caster->search());
        runTask(f.caster->connect(f.target(QStringLiteral("Living Room"))));
        // Lets the connection's messages arrive first, so that dispose() meets a finished
        // connection.
        QTRY_COMPARE(f.living.received().size(), 3);
        QSignalSpy changes(f.caster.get(), &Caster::changed);
        f.caster->dispose();
        f.living.closeClient();
        // The state still follows the closed socket after dispose(); it is the changed signal and
        // the ending callback that stay quiet.
        QTRY_COMPARE(f.caster->connected(), std::nullopt);
        // Searching a disposed caster must still complete, and without a notification.
        runTask(f.caster->search());
        QCOMPARE(changes.size(), 0);
        QCOMPARE(f.endings, 0);
    }
};

WORDLARK_TEST(TestCastCaster)
#include "tst_cast_caster.moc"
