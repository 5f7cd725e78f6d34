// Cast discovery: the DNS reader, the mDNS question against a responder of our
// own on loopback, and the TLS address scan against loopback servers.

#include "base/errors.h"
#include "cast/cast_discovery.h"
#include "cast/mdns_answer.h"
#include "dns_packet_builder.h"
#include "fake_cast_device.h"
#include "fake_mdns_responder.h"
#include "testsupport/fixture_file.h"
#include "testsupport/run_task.h"
#include "testsupport/test_registry.h"

#include <QFile>
#include <QTcpServer>
#include <QTest>

using namespace wordlark;
using namespace std::chrono_literals;
using namespace wordlark::test;

namespace {

// Checks the DNS name reader and answer parser on raw packets, then runs the two ways of finding
// devices, the mDNS question and the address scan, against servers on loopback. Malformed packets
// are expected to throw FormatError with a fixed text, while a well-formed answer about something
// else gives no device. Discovery repeats its question, passes replies through that parser and
// merges the devices by id. The scan parses nothing: it derives addresses from the machine's own,
// tries TLS on them, and names a device after its address. Packets come from stored fixtures or
// are put together in the test.
QByteArray fixture(const QString &name) {
    return test::readFixture(QStringLiteral(CAST_TEST_DATA), name);
}

// Sets the address alone, with no netmask or prefix length. The scan rows built from it therefore
// show that a /24 is assumed from the address itself.
QNetworkAddressEntry entry(const QString &ip) {
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(ip));
    return e;
}

// Sends the question to a plain loopback address in place of the multicast group, so the test does
// not depend on the network it runs in. The short interval and final wait keep three rounds of
// asking to a fraction of a second.
CastDiscoveryOptions loopbackDiscovery(quint16 port, QList<QNetworkInterface> interfaces) {
    CastDiscoveryOptions options;
    options.bindAddress = QHostAddress::LocalHost;
    options.group = QHostAddress::LocalHost;
    options.port = port;
    options.interfaces = std::move(interfaces);
    options.roundInterval = 30ms;
    options.finalWait = 60ms;
    return options;
}

} // namespace

Q_DECLARE_METATYPE(QList<QHostAddress>)

class TestCastMdns : public QObject {
    Q_OBJECT

private slots:
    // Spells the question out byte by byte. The 12-byte header has id 0, no flags and a question
    // count of 1. Then come the length-prefixed labels _googlecast, _tcp and local with a closing
    // zero, and last type 12 (PTR) and class 1 (IN).
    void queryBytes() {
        const QByteArray expected = QByteArray::fromHex("000000000001000000000000"
                                                        "0b5f676f6f676c6563617374045f746370056c6f63616c00"
                                                        "000c0001");
        QCOMPARE(mdns::castQuery(), expected);
    }

    void readName_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("error");

        // "foo" starts at offset 0 and "bar" at offset 4, and the name ends with its zero at
        // offset 8. The pointer rows below aim at these offsets.
        const QByteArray base = dnsName({"foo", "bar"}); // 9 bytes at 0
        QTest::newRow("plain") << dnsName({"abc", "local"}) << 0 << "abc.local" << 11 << "";
        QTest::newRow("root") << QByteArray(1, '\0') << 0 << "" << 1 << "";
        // A pointer ends the name where it stands. Reading starts at 9 and takes four bytes of
        // "baz" and two of pointer, so the position ends at 15, not behind the "foo.bar" it jumped
        // to.
        QTest::newRow("pointer after labels") << base + QByteArray("\x03"
                                                                   "baz\xC0\x00",
                                                                   6)
                                              << 9 << "baz.foo.bar" << 15 << "";
        QTest::newRow("pointer into a name") << base + QByteArray("\xC0\x04", 2) << 9 << "bar" << 11 << "";
        // The pointer at 11 leads to the one at 9, which leads to 0. Short chains like this are
        // followed, and the end is still counted from the first pointer: 11 + 2 = 13.
        QTest::newRow("pointer to pointer")
            << base + QByteArray("\xC0\x00\xC0\x09", 4) << 11 << "foo.bar" << 13 << "";
        // A pointer keeps its offset in the low 14 bits of two bytes. C1 2C without the top two
        // bits is 0x12C, or 300, where "far" begins; using the second byte alone would give 44.
        QTest::newRow("14-bit offset") << QByteArray(300, 'x') + dnsName({"far"}) + QByteArray("\xC1\x2C", 2)
                                       << 305 << "far" << 307 << "";
        QTest::newRow("malformed UTF-8 replaced") << QByteArray("\x02\xFF"
                                                                "a\x00",
                                                                4)
                                                  << 0
                                                  << QString::fromUtf8("\xEF\xBF\xBD"
                                                                       "a")
                                                  << 4 << "";
        QByteArray sixtyFour, sixtyFive;
        for (int i = 0; i < 64; ++i)
            sixtyFour += "\x01"
                         "a";
        sixtyFive = sixtyFour + "\x01"
                                "a";
        // The most labels a name may have. 64 labels of two bytes and the closing zero put the end
        // at 129; the next row adds one label and is refused.
        QTest::newRow("64 labels") << sixtyFour + '\0' << 0 << QStringList(64, QStringLiteral("a")).join(u'.')
                                   << 129 << "";
        QTest::newRow("65 labels") << sixtyFive + '\0' << 0 << "" << 0 << "bad name";
        QTest::newRow("label past the end") << QByteArray("\x05"
                                                          "ab",
                                                          3)
                                            << 0 << "" << 0 << "bad label";
        // The first byte of a pointer is there but the packet stops before the second, so the
        // reader must check for it before combining the two.
        QTest::newRow("pointer at the last byte") << QByteArray("\x03"
                                                                "abc\xC0",
                                                                5)
                                                  << 0 << "" << 0 << "bad pointer";
        // The pointer names its own position. Following it without a bound would never finish.
        QTest::newRow("pointer loop") << QByteArray("\xC0\x00", 2) << 0 << "" << 0 << "bad name";
        QTest::newRow("two-pointer loop") << QByteArray("\xC0\x02\xC0\x00", 4) << 0 << "" << 0 << "bad name";
        QTest::newRow("no terminator") << QByteArray("\x03"
                                                     "abc",
                                                     4)
                                       << 0 << "" << 0 << "bad name";
        // C0 40 points to offset 64 in a packet of two bytes, so a jump target has to be checked
        // against the packet's size before it is read.
        QTest::newRow("pointer past the end") << QByteArray("\xC0\x40", 2) << 0 << "" << 0 << "bad name";
        // The labels are well formed and even end properly, but reading has to stop at the label
        // limit and not work through the whole packet.
        QTest::newRow("100,000 labels") << QByteArray("\x01"
                                                      "a")
                                                   .repeated(100'000) +
                                               '\0'
                                        << 0 << "" << 0 << "bad name";
        // Each pointer names the one before it, as deep as 14-bit offsets reach.
        QByteArray chain(1, '\0');
        // Starts with a root name at 0, then appends pointers at 1, 3, 5 and so on, each naming
        // the one before: the first holds 0, the second 1, the third 3. The chain never loops and
        // does end in a valid name, so it is refused for its number of jumps alone. That bound is
        // needed besides any check for loops.
        while (chain.size() + 2 < 0x3FFF) {
            const int previous = chain.size() == 1 ? 0 : chain.size() - 2;
            chain += char(0xC0 | (previous >> 8));
            chain += char(previous & 0xFF);
        }
        QTest::newRow("8,000 chained pointers") << chain << int(chain.size() - 2) << "" << 0 << "bad name";
    }

    void readName() {
        QFETCH(QByteArray, packet);
        QFETCH(int, start);
        QFETCH(QString, name);
        QFETCH(int, end);
        QFETCH(QString, error);
        // readName takes the position by reference and moves it past the name, so the test works
        // on a copy of the start value.
        int position = start;
        try {
            QCOMPARE(mdns::readName(packet, position), name);
            // Reached only when nothing was thrown, so a row that names an error fails here. After
            // an error the position is not compared, which is why those rows give 0 as their end.
            QVERIFY2(error.isEmpty(), "expected a failure");
            QCOMPARE(position, end);
        } catch (const FormatError &e) {
            // A row that expects success has an empty error text, so an unexpected exception fails
            // this comparison.
            QCOMPARE(e.message(), error);
        }
    }

    // Answers written by dnspython (see data/make_mdns_fixtures.py).
    void parseFixture_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("isDevice");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");

        QTest::newRow("living room") << "living_room.bin" << true << "4f1c9a0b"
                                     << "Living Room"
                                     << "Chromecast Ultra"
                                     << "192.168.1.20" << 8009;
        // The same device as above, with the question repeated in the answer. The question section
        // has to be passed over before the records can be read.
        QTest::newRow("with question") << "living_room_with_question.bin" << true << "4f1c9a0b"
                                       << "Living Room"
                                       << "Chromecast Ultra"
                                       << "192.168.1.20" << 8009;
        // The largest number of records accepted; a packet with 65 is refused in parseRejects. The
        // expected id is the full instance name, the form used when an answer brings no id of its
        // own.
        QTest::newRow("64 records") << "records_64.bin" << true << "Many._googlecast._tcp.local"
                                    << "Many"
                                    << ""
                                    << "10.0.0.63" << 8009;
        // dnspython compresses the instance name against the mixed-case owner name.
        QTest::newRow("odd TXT strings") << "txt_odd.bin" << true << "Kitchen-77._GoogleCast._TCP.local"
                                         << "Kitchen"
                                         << "Nest=Hub"
                                         << "127.0.0.9" << 8009;
        QTest::newRow("fn without PTR") << "fn_without_ptr.bin" << true << "bedroom-tv.local"
                                        << "Bedroom TV"
                                        << ""
                                        << "127.0.0.9" << 8443;
        QTest::newRow("raw UTF-8 instance")
            << "no_id_1.bin" << true << QString::fromUtf8("K\u00fcche-1234._googlecast._tcp.local")
            << QString::fromUtf8("K\u00fcche-1234") << "Chromecast"
            << "192.168.1.30" << 8009;
        // An answer about a different service is not an error. It gives an empty result, and the
        // remaining columns are never looked at.
        QTest::newRow("another service") << "other_service.bin" << false << ""
                                         << ""
                                         << ""
                                         << "" << 0;
    }

    void parseFixture() {
        QFETCH(QString, file);
        QFETCH(bool, isDevice);
        const auto device = mdns::_parseAnswer(fixture(file), QHostAddress(QStringLiteral("127.0.0.9")));
        QCOMPARE(device.has_value(), isDevice);
        if (!device)
            return;
        QTEST(device->id, "id");
        QTEST(device->name, "name");
        QTEST(device->model, "model");
        QTEST(device->address.toString(), "address");
        QTEST(device->port, "port");
    }

    void parseRejects_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QString>("error");
        const QByteArray living = fixture(QStringLiteral("living_room.bin"));
        // One record over the limit. A packet's counts are its sender's claim, so they are bounded
        // before the records are worked through.
        QTest::newRow("65 records") << fixture(QStringLiteral("records_65.bin")) << "too many records";
        QTest::newRow("pointer loop") << fixture(QStringLiteral("pointer_loop.bin")) << "bad name";
        // A DNS header is 12 bytes long, so 11 is the longest input that is still too short for
        // one.
        QTest::newRow("short header") << living.left(11) << "short header";
        QTest::newRow("cut in a record header") << living.left(living.size() - 12) << "short record";
        QTest::newRow("cut in record data") << living.left(living.size() - 2) << "short record";
        // Of the 20 bytes kept, 12 are the header. The 8 that remain end inside the first label,
        // whose length byte promises more than is left.
        QTest::newRow("cut in a name") << living.left(20) << "bad label";
        QByteArray oneQuestionMissing = living;
        // Bytes 4 and 5 hold the question count in big-endian order, so this sets it to 1. The
        // parser then takes the start of the first answer for the question and reads the following
        // records out of step until one runs past the end.
        oneQuestionMissing[5] = 1; // announces a question that is not there
        QTest::newRow("missing question") << oneQuestionMissing << "short record";
    }

    void parseRejects() {
        QFETCH(QByteArray, packet);
        QFETCH(QString, error);
        try {
            mdns::_parseAnswer(packet, QHostAddress::LocalHost);
            // QFAIL records the failure and returns without throwing, so the handler below does
            // not catch it.
            QFAIL("the answer was accepted");
        } catch (const FormatError &e) {
            QCOMPARE(e.message(), error);
        }
    }

    void nameFallbacks_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");

        const QByteArray instance = dnsName({"Den-9", "_googlecast", "_tcp", "local"});
        // A friendly name that is present but empty gives "Chromecast", whereas one that is
        // missing altogether gives the first label of the instance, as in the "Den-9" rows below.
        // Type 16 is TXT.
        QTest::newRow("empty fn") << dnsAnswer({castPtr("Den-9"),
                                                dnsRecord(instance, 16, txtData({"fn=", "id=abc"}))})
                                  << "abc"
                                  << "Chromecast"
                                  << "";
        // Control characters and surrounding spaces are removed first, which leaves nothing, so
        // this ends like the empty name above.
        QTest::newRow("fn of spaces and controls")
            << dnsAnswer({castPtr("Den-9"), dnsRecord(instance, 16, txtData({"fn= \x01\t "}))})
            << "Den-9._googlecast._tcp.local"
            << "Chromecast"
            << "";
        // The friendly name is cut from 80 characters to 60 and the model from 50 to 40, so a
        // device cannot push text of any length into the interface.
        QTest::newRow("long fn and md are cut")
            << dnsAnswer({castPtr("Den-9"),
                          dnsRecord(instance, 16,
                                    txtData({"fn=" + QByteArray(80, 'n'), "md=" + QByteArray(50, 'm')}))})
            << "Den-9._googlecast._tcp.local" << QString(60, u'n') << QString(40, u'm');
        // The last string announces 9 bytes but 4 follow. Reading the TXT data stops there and
        // what came before is kept, so the model is "B" and the packet is not rejected.
        QTest::newRow("later key wins and a cut string ends the run")
            << dnsAnswer({castPtr("Den-9"), dnsRecord(instance, 16, txtData({"md=A", "md=B"}) + "\x09md=C")})
            << "Den-9._googlecast._tcp.local"
            << "Den-9"
            << "B";
        // No PTR or SRV record gives this device a name of its own, so the sender's address
        // becomes its id.
        QTest::newRow("fn only, no SRV: keyed by sender")
            << dnsAnswer({dnsRecord(dnsName({"x"}), 16, txtData({"fn=Hall"}))}) << "127.0.0.9"
            << "Hall"
            << "";
        // Type 1 is an IPv4 address and must have four bytes of data. A three-byte one is passed
        // over, and the device keeps the sender's address.
        QTest::newRow("A with the wrong length is ignored")
            << dnsAnswer({castPtr("Den-9"), dnsRecord(dnsName({"h"}), 1, QByteArray("\x0a\0\0", 3))})
            << "Den-9._googlecast._tcp.local"
            << "Den-9"
            << "";
    }

    void nameFallbacks() {
        QFETCH(QByteArray, packet);
        const auto device = mdns::_parseAnswer(packet, QHostAddress(QStringLiteral("127.0.0.9")));
        QVERIFY(device);
        QTEST(device->id, "id");
        QTEST(device->name, "name");
        QTEST(device->model, "model");
        // None of these packets carries a usable address record, so in each row the address must
        // be the one the answer came from.
        QCOMPARE(device->address, QHostAddress(QStringLiteral("127.0.0.9")));
    }

    // Five packets over two rounds must come out as two devices. The garbage packet is dropped
    // without stopping discovery, the other service yields nothing, and the two Küche answers
    // merge into one entry. Living Room answers in the first round alone and must still be in the
    // result.
    void discoveryAsksThreeTimesAndMergesById() {
        FakeMdnsResponder responder;
        responder.rounds = {
            {fixture(QStringLiteral("no_id_1.bin")), fixture(QStringLiteral("living_room.bin")),
             QByteArray("garbage"), fixture(QStringLiteral("other_service.bin"))},
            {fixture(QStringLiteral("no_id_2.bin"))},
        };
        const auto devices =
            test::runTask(discoverCastDevices(loopbackDiscovery(responder.port(), {loopbackInterface()})));

        // The responder has replies for two rounds, but a third question is still expected: asking
        // does not stop because devices have been found.
        QCOMPARE(responder.questions.size(), 3);
        for (const QByteArray &question : std::as_const(responder.questions))
            QCOMPARE(question, mdns::castQuery());
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0].name, QString::fromUtf8("K\u00fcche-1234")); // sorted by name
        QCOMPARE(devices[0].model, QStringLiteral("Google TV"));         // the later answer won
        QCOMPARE(devices[0].address, QHostAddress(QStringLiteral("192.168.1.31")));
        QCOMPARE(devices[1].name, QStringLiteral("Living Room"));
        QCOMPARE(devices[1].id, QStringLiteral("4f1c9a0b"));
    }

    void discoveryAsksOnEveryInterface() {
        FakeMdnsResponder responder;
        const QNetworkInterface lo = loopbackInterface();
        const auto devices = test::runTask(
            discoverCastDevices(loopbackDiscovery(responder.port(), {lo, QNetworkInterface(), lo})));
        // Three entries times three rounds gives nine questions. The default-constructed interface
        // is not a valid one and loopback is listed twice, yet each entry still gets its question.
        QCOMPARE(responder.questions.size(), 9);
        QVERIFY(devices.isEmpty());
    }

    void scanAddresses_data() {
        QTest::addColumn<QList<QNetworkAddressEntry>>("interfaces");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");

        // A /24 has the host addresses .1 to .254. Leaving out the machine's own gives 254 - 1 =
        // 253.
        QTest::newRow("home network") << QList{entry(QStringLiteral("192.168.1.20"))} << 253 << "192.168.1.1"
                                      << "192.168.1.254";
        QTest::newRow("own address first") << QList{entry(QStringLiteral("10.4.7.1"))} << 253 << "10.4.7.2"
                                           << "10.4.7.254";
        // The private block runs from 172.16 to 172.31. Its last network is scanned and the
        // neighbours on both sides are not, so the count stays that of a single network.
        QTest::newRow("edges of 172.16/12")
            << QList{entry(QStringLiteral("172.31.0.9")), entry(QStringLiteral("172.32.0.9")),
                     entry(QStringLiteral("172.15.0.9"))}
            << 253 << "172.31.0.1"
            << "172.31.0.254";
        QTest::newRow("two networks in order")
            << QList{entry(QStringLiteral("10.0.0.5")), entry(QStringLiteral("192.168.0.5"))} << 506
            << "10.0.0.1"
            << "192.168.0.254";
        // The first entry gives every host except .3. The second would leave out .4, but that is
        // already listed, so it adds just the missing .3 at the end. That explains both the count
        // of 254 and the last address.
        QTest::newRow("one /24 twice, no repeats")
            << QList{entry(QStringLiteral("10.1.2.3")), entry(QStringLiteral("10.1.2.4"))} << 254
            << "10.1.2.1"
            << "10.1.2.3";
        // Loopback, a public address, IPv6 and link-local are all left out, so the scan never
        // probes hosts beyond a private IPv4 network.
        QTest::newRow("nothing private")
            << QList{entry(QStringLiteral("127.0.0.1")), entry(QStringLiteral("8.8.8.8")),
                     entry(QStringLiteral("fd00::1")), entry(QStringLiteral("169.254.3.4"))}
            << 0 << ""
            << "";
    }

    void scanAddresses() {
        QFETCH(QList<QNetworkAddressEntry>, interfaces);
        const QList<QHostAddress> addresses = castScanAddresses(interfaces);
        QTEST(int(addresses.size()), "count");
        if (addresses.isEmpty())
            return;
        QTEST(addresses.first().toString(), "first");
        QTEST(addresses.last().toString(), "last");
        // Checked for a single interface only. With two addresses in one /24, each is added
        // through the other, as the "no repeats" row shows.
        for (const QNetworkAddressEntry &own : interfaces)
            if (interfaces.size() == 1)
                QVERIFY(!addresses.contains(own.ip()));
    }

    void scanFindsTlsServersInProbeOrder() {
        test::FakeCastDevice first;
        QVERIFY(first.listen(QHostAddress(QStringLiteral("127.0.0.4"))));
        // The system picks a free port for the first server and the others reuse it on different
        // loopback addresses, because one scan probes the same port everywhere.
        const quint16 port = first.port();
        test::FakeCastDevice second;
        QVERIFY(second.listen(QHostAddress::LocalHost, port));
        QTcpServer silent; // accepts but never speaks TLS
        QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.0.2")), port));

        // Mixes a TLS server, a server that stays silent until the 300 ms probe timeout, an
        // address that refuses, and a second TLS server. With four addresses and a batch size of 3
        // the last one falls outside the first batch, so the scan has to carry on after failed
        // probes.
        CastScanOptions options;
        options.addresses = QList<QHostAddress>{QHostAddress(QStringLiteral("127.0.0.4")),
                                                QHostAddress(QStringLiteral("127.0.0.2")),
                                                QHostAddress(QStringLiteral("127.0.0.3")), // refuses
                                                QHostAddress::LocalHost};
        options.port = port;
        options.batchSize = 3;
        options.probeTimeout = 300ms;
        const auto devices = test::runTask(scanForCastDevices(options));

        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0].id, QStringLiteral("127.0.0.4"));
        QCOMPARE(devices[0].name, QStringLiteral("Cast device at 127.0.0.4"));
        QCOMPARE(devices[0].port, int(port));
        QCOMPARE(devices[0].model, QString());
        QCOMPARE(devices[1].address, QHostAddress(QHostAddress::LocalHost));
    }

    // An empty address list is valid input: the task still completes, with no devices and no
    // error.
    void scanOfNothingProbesNothing() {
        CastScanOptions options;
        options.addresses = QList<QHostAddress>{};
        QVERIFY(test::runTask(scanForCastDevices(options), 100).isEmpty());
    }
};

// As Q_OBJECT is used in a .cpp file, the generated .moc has to be included after the class.
WORDLARK_TEST(TestCastMdns)
#include "tst_cast_mdns.moc"
