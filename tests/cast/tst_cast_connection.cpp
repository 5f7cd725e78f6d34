// The Cast v2 connection against a fake receiver on 127.0.0.1 that speaks TLS
// with a certificate made for the run and reads and writes messages with
// libprotobuf.

#include "base/errors.h"
#include "base/service_addresses.h"
#include "cast/cast_connection.h"
#include "cast/cast_message.h"
#include "fake_cast_device.h"
#include "testsupport/run_task.h"

#include "cast_message_check.pb.h"
#include "testsupport/test_registry.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QtEndian>

using namespace wordlark;
using namespace std::chrono_literals;
using test::FakeCastDevice;

namespace {

// Checks the message codec on plain bytes first, then opens real TLS connections and compares what
// reaches the fake device. A connection test calls listen() on the device, opens through openTo or
// openFailure, and then acts from one end: the device sends frames, or the test calls send or
// close. A successful open leaves three messages in the device's log (CONNECT, LAUNCH, CONNECT),
// and later counts and offsets build on that number. Expected arrivals are polled with the QTRY
// macros because they cross a socket, while absences get a fixed wait. These options keep the
// timeouts short so that failure cases finish quickly.
CastConnectionOptions quickOptions() {
    CastConnectionOptions options;
    options.connectTimeout = 500ms;
    options.heartbeatInterval = 1h; // tests that want PINGs shorten it
    options.requestTimeout = 300ms;
    return options;
}

// Runs the open task to its end, so the caller holds a connection that has already learned its
// transport and session ids. A failed open throws out of here, which is why tests that expect
// failure go through openFailure instead.
std::unique_ptr<CastConnection> openTo(FakeCastDevice &device,
                                       CastConnectionOptions options = quickOptions()) {
    return test::runTask(CastConnection::open(device.device(), options));
}

// Turns the outcome of an open into text that a test can compare. "(opened)" matches none of the
// expected messages, so an unexpected success shows up as a plain mismatch. UserError is the one
// type caught; an exception of another type passes through to the caller.
QString openFailure(const CastDevice &target, CastConnectionOptions options = quickOptions()) {
    try {
        test::runTask(CastConnection::open(target, options));
    } catch (const UserError &error) {
        return error.message();
    }
    return QStringLiteral("(opened)");
}

// Builds the four-byte big-endian length that precedes a message on the wire, without tying it to
// a real body. Tests can therefore announce a size they never deliver: 1,048,576 becomes 00 10 00
// 00.
QByteArray lengthHeader(quint32 length) {
    QByteArray bytes(4, '\0');
    qToBigEndian(length, bytes.data());
    return bytes;
}

Json ping() {
    return Json{{"type", "PING"}};
}

// What protobuf reads from our bytes.
checkproto::CastMessage protobufRead(const QByteArray &bytes) {
    // The function returns a value, so QVERIFY, which leaves with a bare return, cannot be used
    // here. qFatal ends the whole run instead.
    checkproto::CastMessage message;
    if (!message.ParseFromArray(bytes.constData(), int(bytes.size())))
        qFatal("protobuf could not read our message");
    return message;
}

} // namespace

class TestCastConnection : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and after each of its data rows. Objects released with
    // deleteLater() wait for an event loop that may not turn again before the next test, so they
    // are deleted here and cannot carry sockets or timers over.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void encoderMatchesProtobuf_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("connect") << "sender-12"
                                 << "receiver-0" << castns::kConnection
                                 << QByteArray(R"({"type":"CONNECT"})");
        // Lengths on the wire count UTF-8 bytes, not characters: the source has 6 characters but
        // takes 7 bytes. An encoder that used the QString length would cut the field short.
        QTest::newRow("non-ASCII") << QString::fromUtf8("s\u00e9nder") << "web-7" << castns::kApplication
                                   << QByteArray(R"({"t":"watch","code":"Ä✓"})");
        // The payload is 6 + 300 + 2 = 308 bytes. That no longer fits the 7 bits of a one-byte
        // varint, so the length is written as B4 02 (52 + 2 * 128).
        QTest::newRow("two-byte length")
            << "sender-1"
            << "web-7" << castns::kApplication << QByteArray(R"({"t":")") + QByteArray(300, 'x') + "\"}";
        // Here the payload is 20,008 bytes, above the 16,383 that two varint bytes can hold, so
        // the length takes three: A8 9C 01.
        QTest::newRow("three-byte length")
            << "sender-1"
            << "web-7" << castns::kApplication << QByteArray(R"({"t":")") + QByteArray(20000, 'y') + "\"}";
        QTest::newRow("empty destination") << "sender-1"
                                           << "" << castns::kHeartbeat << QByteArray("{}");
    }

    // Takes each row through both directions: our encoder to protobuf's parser, then protobuf's
    // serializer to our decoder. Comparing with an independent implementation catches mistakes
    // that an encoder and decoder of our own could share and so cancel out.
    void encoderMatchesProtobuf() {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(QString, ns);
        QFETCH(QByteArray, payload);

        const QByteArray ours = encodeCastMessage(source, destination, ns, payload);
        const checkproto::CastMessage read = protobufRead(ours);
        // Presence is checked separately because a protobuf getter returns a default for a missing
        // field. Without this, the comparisons with 0 below would also pass if the encoder had
        // left both fields out.
        QVERIFY(read.has_protocol_version() && read.has_payload_type());
        QCOMPARE(int(read.protocol_version()), 0);
        QCOMPARE(QString::fromStdString(read.source_id()), source);
        QCOMPARE(QString::fromStdString(read.destination_id()), destination);
        QCOMPARE(QString::fromStdString(read.namespace_()), ns);
        QCOMPARE(int(read.payload_type()), 0);
        QCOMPARE(QByteArray::fromStdString(read.payload_utf8()), payload);
        // Protobuf writes the fields in the same order, so the bytes agree exactly.
        QCOMPARE(ours, QByteArray::fromStdString(read.SerializeAsString()));

        const auto decoded = decodeCastMessage(QByteArray::fromStdString(read.SerializeAsString()));
        QVERIFY(decoded);
        QCOMPARE(decoded->sourceId, source);
        QCOMPARE(decoded->destinationId, destination);
        QCOMPARE(decoded->ns, ns);
        // Payloads are compared as parsed JSON, so spacing and key order do not matter here. The
        // exact payload bytes were already compared above.
        QCOMPARE(decoded->payload, Json::parse(payload.toStdString()));
    }

    void decoder_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("source");

        // The valid message that many rows extend or cut. It begins 08 00 (protocol version) and
        // 12 01 61 (source "a"), and the offsets used below depend on that layout.
        const QByteArray good =
            encodeCastMessage(QStringLiteral("a"), QStringLiteral("b"), castns::kReceiver, "{}");
        QTest::newRow("good") << good << true << "a";
        // 48 is field 9 as a varint and 3A is field 7 with a length, here two bytes. Unknown
        // fields of these two kinds are stepped over both before and after the known ones. The
        // explicit sizes are needed where the bytes contain a zero, which would otherwise end the
        // literal early.
        QTest::newRow("unknown fields skipped") << QByteArray("\x48\x96\x01"
                                                              "\x3a\x02zz",
                                                              7) +
                                                       good + QByteArray("\x50\x00", 2)
                                                << true << "a";
        // Tag 12 is the source again, now with "c". As in protobuf, the last occurrence of a
        // single field wins. The literal is split because "\x01c" would be read as one hex escape.
        QTest::newRow("later field replaces") << good + QByteArray("\x12\x01"
                                                                   "c",
                                                                   3)
                                              << true << "c";
        // mid(5) drops the two version bytes and the three source bytes, and a new source of FF 61
        // takes their place. FF cannot occur in UTF-8, so it becomes U+FFFD (EF BF BD) and the
        // message stays readable. The row also shows that the decoder accepts a message without a
        // protocol version.
        QTest::newRow("malformed UTF-8 replaced") << QByteArray("\x12\x02\xFF"
                                                                "a",
                                                                4) +
                                                         good.mid(5)
                                                  << true
                                                  << QString::fromUtf8("\xEF\xBF\xBD"
                                                                       "a");
        // Nine bytes of 7 bits carry 63 bits, the longest varint the decoder takes.
        QTest::newRow("nine-byte varint")
            << QByteArray("\x08\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 10) + good << true << "a";
        // Protobuf itself allows ten bytes for a 64-bit value; this decoder is stricter and
        // refuses the whole message, even though a good one follows.
        QTest::newRow("ten-byte varint")
            << QByteArray("\x08\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 11) + good << false << "";
        // 3D is field 7 with wire type 5, a fixed four-byte value. Unlike unknown varints and
        // length-prefixed fields, this kind is not skipped: it makes the message unreadable.
        QTest::newRow("fixed32 field") << good + QByteArray("\x3D\x01\x02\x03\x04", 5) << false << "";
        // The source announces five bytes and two are left, so the length has to be checked
        // against the remaining input before anything is copied.
        QTest::newRow("string past the end") << good + QByteArray("\x12\x05"
                                                                  "ab",
                                                                  4)
                                             << false << "";
        // 80 has its continuation bit set, which promises another byte after the last one.
        QTest::newRow("varint past the end") << good + QByteArray("\x08\x80", 2) << false << "";
        QTest::newRow("no source") << encodeCastMessage({}, {}, castns::kReceiver, "{}").mid(3) << false
                                   << "";
        // 32 02 is the tag and length of the two-byte payload "{}". Cutting there removes that
        // last field whole, so what remains is well formed but has nothing to parse.
        QTest::newRow("no payload") << good.left(good.indexOf("\x32\x02{}")) << false << "";
        // The payload is valid JSON but not an object, and that alone makes the message
        // unreadable.
        QTest::newRow("array payload")
            << encodeCastMessage(QStringLiteral("a"), QStringLiteral("b"), castns::kReceiver, "[1]") << false
            << "";
        QTest::newRow("not JSON") << encodeCastMessage(QStringLiteral("a"), QStringLiteral("b"),
                                                       castns::kReceiver, "{type")
                                  << false << "";
        QTest::newRow("empty") << QByteArray() << false << "";
    }

    void decoder() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        // An unreadable message gives an empty optional. The source column is therefore compared
        // only when there is a message, and rows expecting failure leave it blank.
        const auto message = decodeCastMessage(bytes);
        QCOMPARE(message.has_value(), readable);
        if (message)
            QTEST(message->sourceId, "source");
    }

    // Pins down the opening handshake: CONNECT to the platform, LAUNCH with request id 1, then
    // CONNECT to the transport id that the launch reply named. The application has its own
    // address, so the second CONNECT cannot be sent before that reply has arrived.
    void openConnectsLaunchesAndJoins() {
        FakeCastDevice device;
        QVERIFY(device.listen());
        auto connection = openTo(device);

        QCOMPARE(connection->transportId(), QStringLiteral("web-7"));
        QCOMPARE(connection->sessionId(), QStringLiteral("session-7"));
        QVERIFY(QRegularExpression(QStringLiteral("^sender-\\d+$")).match(connection->senderId()).hasMatch());
        // "sender-" is seven characters long, so mid(7) is the numeric part. It has to stay below
        // 1,073,741,824.
        QVERIFY(connection->senderId().mid(7).toLongLong() < (1 << 30));

        // open() can return before the last CONNECT has crossed the socket, so the log is polled
        // until it holds three messages. Reading messages[2] without this could run past its end.
        QTRY_COMPARE(device.received().size(), 3);
        const auto &messages = device.received();
        QCOMPARE(messages[0].ns, castns::kConnection);
        QCOMPARE(messages[0].destination, QStringLiteral("receiver-0"));
        QCOMPARE(messages[0].payload, Json({{"type", "CONNECT"}}));
        QCOMPARE(messages[1].ns, castns::kReceiver);
        QCOMPARE(messages[1].destination, QStringLiteral("receiver-0"));
        QCOMPARE(
            messages[1].payload,
            Json({{"type", "LAUNCH"}, {"appId", services::castAppId().toStdString()}, {"requestId", 1}}));
        QCOMPARE(messages[2].ns, castns::kConnection);
        QCOMPARE(messages[2].destination, QStringLiteral("web-7"));
        QCOMPARE(messages[2].type(), QStringLiteral("CONNECT"));
        for (const auto &message : messages)
            QCOMPARE(message.source, connection->senderId());
        QVERIFY(!connection->ended());
    }

    // Maps what the device does with LAUNCH to the sentence the user sees. A different application
    // and a reply without a transport id share one text, since neither leaves anything to talk to.
    // The silent row takes as long as the 300 ms request timeout.
    void openFailures_data() {
        QTest::addColumn<int>("launch");
        QTest::addColumn<QString>("text");
        QTest::newRow("not found")
            << int(FakeCastDevice::Launch::NotFound)
            << "Living Room could not start WORDLARK. While it is in testing, it only runs on "
               "Chromecasts registered in the Google Cast console.";
        QTest::newRow("other application")
            << int(FakeCastDevice::Launch::OtherApp) << "Living Room did not start WORDLARK.";
        QTest::newRow("no transport id")
            << int(FakeCastDevice::Launch::NoTransport) << "Living Room did not start WORDLARK.";
        QTest::newRow("no answer") << int(FakeCastDevice::Launch::Silent) << "Living Room did not answer.";
        QTest::newRow("closed") << int(FakeCastDevice::Launch::Close)
                                << "The connection to Living Room was lost.";
    }

    void openFailures() {
        QFETCH(int, launch);
        FakeCastDevice device;
        // The column holds the enum as an int, hence the cast. The behaviour is set before
        // listen(), so it is in place by the time a client can connect.
        device.launch = FakeCastDevice::Launch(launch);
        QVERIFY(device.listen());
        QTEST(openFailure(device.device()), "text");
        // A failed launch leaves the device without stopping anything.
        QTest::qWait(20);
        QVERIFY(device.received(castns::kReceiver, QStringLiteral("STOP")).isEmpty());
    }

    // Covers two ways of not reaching a device, a refused connection and a TLS handshake that
    // never finishes. Both must give the same message.
    void openUnreachable() {
        QTcpServer closed; // take a port, then free it: nothing listens there
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        CastDevice gone;
        gone.name = QStringLiteral("Den");
        gone.address = QHostAddress::LocalHost;
        // The port has to be read before close(), because a closed QTcpServer reports port 0.
        gone.port = closed.serverPort();
        closed.close();
        QCOMPARE(openFailure(gone),
                 QStringLiteral("Could not reach Den. Make sure it is on and on the same network."));

        QTcpServer silent; // accepts, never speaks TLS: the 6-second wait, shortened
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        gone.port = silent.serverPort();
        CastConnectionOptions options = quickOptions();
        // The TCP connection succeeds here, so this passes only if the connect timeout also covers
        // the TLS handshake.
        options.connectTimeout = 150ms;
        QCOMPARE(openFailure(gone, options),
                 QStringLiteral("Could not reach Den. Make sure it is on and on the same network."));
    }

    // The launch reply arrives after the open has already failed. Nothing is compared afterwards:
    // the wait turns the event loop so that anything left of the failed attempt could still react,
    // and the test passes if that does no harm.
    void lateReplyIsIgnored() {
        FakeCastDevice device;
        device.launch = FakeCastDevice::Launch::Silent;
        QVERIFY(device.listen());
        QCOMPARE(openFailure(device.device()), QStringLiteral("Living Room did not answer."));
        device.send(kPlatformReceiver, QStringLiteral("sender-1"), castns::kReceiver,
                    FakeCastDevice::status({{device.appId, device.transportId}}, 1));
        QTest::qWait(20);
    }

    void heartbeat() {
        FakeCastDevice device;
        QVERIFY(device.listen());
        CastConnectionOptions options = quickOptions();
        options.heartbeatInterval = 20ms;
        auto connection = openTo(device, options);
        // Two PINGs are required because one would not show that the timer repeats.
        QTRY_VERIFY(device.received(castns::kHeartbeat, QStringLiteral("PING")).size() >= 2);
        for (const auto &message : device.received(castns::kHeartbeat, QStringLiteral("PING")))
            QCOMPARE(message.destination, QStringLiteral("receiver-0"));

        connection->close(false);
        const auto pings = device.received(castns::kHeartbeat, QStringLiteral("PING")).size();
        // 60 ms is three heartbeat intervals, so a timer still running after close() would have
        // raised the count.
        QTest::qWait(60);
        QCOMPARE(device.received(castns::kHeartbeat, QStringLiteral("PING")).size(), pings);
    }

    void pongGoesToThePingsSource_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("platform") << "receiver-0";
        QTest::newRow("application") << "web-7";
    }

    // The PONG must go back to whoever sent the PING. With both the platform and the application
    // as source, an answer to a fixed address would fail one of the rows.
    void pongGoesToThePingsSource() {
        QFETCH(QString, source);
        FakeCastDevice device;
        QVERIFY(device.listen());
        auto connection = openTo(device);
        device.send(source, connection->senderId(), castns::kHeartbeat, ping());
        QTRY_COMPARE(device.received(castns::kHeartbeat, QStringLiteral("PONG")).size(), 1);
        QCOMPARE(device.received(castns::kHeartbeat, QStringLiteral("PONG"))[0].destination, source);
    }

    void framesAreReassembled() {
        FakeCastDevice device;
        QVERIFY(device.listen());
        auto connection = openTo(device);
        const QByteArray frame = FakeCastDevice::frame(QStringLiteral("receiver-0"), connection->senderId(),
                                                       castns::kHeartbeat, ping());
        // Split inside the length and inside the message, each piece its own read.
        for (const QByteArray &piece : {frame.left(2), frame.mid(2, 10), frame.mid(12)}) {
            // The first piece is half of the four-byte length. The second holds the other half and
            // the first 8 message bytes, and the third is the rest. The pause between writes keeps
            // them from arriving together, so the reader has to keep partial input from one read
            // to the next.
            device.sendRaw(piece);
            QTest::qWait(15);
        }
        QTRY_COMPARE(device.received(castns::kHeartbeat, QStringLiteral("PONG")).size(), 1);

        // Expecting 1 + 2 = 3 PONGs shows that the reader goes on after the first complete frame
        // instead of leaving the second in its buffer.
        device.sendRaw(frame + frame); // two in one read
        QTRY_COMPARE(device.received(castns::kHeartbeat, QStringLiteral("PONG")).size(), 3);
        QVERIFY(!connection->ended());
    }

    // Sends an undecodable message, an empty one and a good PING in a single write. The PONG shows
    // that a bad body is dropped by its announced length, so the reader is still at a frame
    // boundary when the PING begins.
    void unreadableMessagesAreIgnored() {
        FakeCastDevice device;
        QVERIFY(device.listen());
        auto connection = openTo(device);
        const QByteArray junk = QByteArray("\x3D\x01\x02\x03\x04", 5);
        device.sendRaw(lengthHeader(quint32(junk.size())) + junk + lengthHeader(0) +
                       FakeCastDevice::frame(QStringLiteral("receiver-0"), connection->senderId(),
                                             castns::kHeartbeat, ping()));
        QTRY_COMPARE(device.received(castns::kHeartbeat, QStringLiteral("PONG")).size(), 1);
        QVERIFY(!connection->ended());
    }

    // The limit of 1024 * 1024 is inclusive and applies to the announced message length, without
    // the four header bytes.
    void frameSizeLimit_data() {
        QTest::addColumn<quint32>("length");
        QTest::addColumn<bool>("ends");
        QTest::newRow("1,048,576 waits for more") << quint32(1'048'576) << false;
        QTest::newRow("1,048,577 ends") << quint32(1'048'577) << true;
    }

    void frameSizeLimit() {
        QFETCH(quint32, length);
        QFETCH(bool, ends);
        FakeCastDevice device;
        QVERIFY(device.listen());
        auto connection = openTo(device);
        int endings = 0;
        connection->setOnEnded([&] { ++endings; });
        // Just 100 body bytes follow, far fewer than announced. The oversized frame must therefore
        // end the connection on its length alone, while the largest allowed one simply stays
        // incomplete.
        device.sendRaw(lengthHeader(length) + QByteArray(100, 'x'));
        if (ends) {
            QTRY_VERIFY(connection->ended());
        } else {
            QTest::qWait(50);
        }
        QCOMPARE(connection->ended(), ends);
        // The callback has to have run exactly once by the time ended() is seen to be true.
        QCOMPARE(endings, ends ? 1 : 0);
    }

    // A connection ends when a status no longer lists our application, when the application sends
    // CLOSE, or when the socket drops. A CLOSE from the platform does not end it, so the source of
    // the message matters as well as its type.
    void endings_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("ends");
        QTest::newRow("status without us") << "status-other" << true;
        QTest::newRow("status with us") << "status-ours" << false;
        QTest::newRow("status with no applications") << "status-empty" << true;
        QTest::newRow("CLOSE from the application") << "close-app" << true;
        QTest::newRow("CLOSE from the platform") << "close-platform" << false;
        QTest::newRow("socket closed") << "socket" << true;
    }

    void endings() {
        QFETCH(QString, what);
        QFETCH(bool, ends);
        FakeCastDevice device;
        QVERIFY(device.listen());
        auto connection = openTo(device);
        int endings = 0;
        connection->setOnEnded([&] { ++endings; });
        const QString me = connection->senderId();
        if (what == QStringLiteral("status-other"))
            device.send(kPlatformReceiver, me, castns::kReceiver,
                        FakeCastDevice::status({{QStringLiteral("CC1AD845"), QStringLiteral("web-9")}}));
        else if (what == QStringLiteral("status-ours"))
            device.send(kPlatformReceiver, me, castns::kReceiver,
                        FakeCastDevice::status({{QStringLiteral("CC1AD845"), QStringLiteral("web-9")},
                                                {device.appId, QStringLiteral("web-7")}}));
        else if (what == QStringLiteral("status-empty"))
            device.send(kPlatformReceiver, me, castns::kReceiver, FakeCastDevice::status({}));
        else if (what == QStringLiteral("close-app"))
            device.send(QStringLiteral("web-7"), me, castns::kConnection, Json{{"type", "CLOSE"}});
        else if (what == QStringLiteral("close-platform"))
            device.send(kPlatformReceiver, me, castns::kConnection, Json{{"type", "CLOSE"}});
        else
            device.closeClient();

        if (ends) {
            QTRY_VERIFY(connection->ended());
            // Later trouble on the same connection is not reported again.
            device.send(kPlatformReceiver, me, castns::kReceiver, FakeCastDevice::status({}));
            device.closeClient();
            QTest::qWait(30);
            QCOMPARE(endings, 1);
            QTRY_VERIFY(!device.clientConnected()); // our socket is gone
        } else {
            // The device sends this PING after the message under test, on the same stream. Once
            // the PONG is back, the earlier message has been handled, so the checks below do not
            // depend on a guessed wait.
            device.send(kPlatformReceiver, me, castns::kHeartbeat, ping());
            QTRY_COMPARE(device.received(castns::kHeartbeat, QStringLiteral("PONG")).size(), 1);
            QVERIFY(!connection->ended());
            QCOMPARE(endings, 0);
        }
    }

    void sendGoesToTheApplication() {
        FakeCastDevice device;
        QVERIFY(device.listen());
        auto connection = openTo(device);
        const Json watch = {{"t", "watch"}, {"code", "B1YY0Z"}, {"view", "party"}};
        connection->send(watch);
        // Three messages from opening plus this one make four, so last() is the one sent here.
        QTRY_COMPARE(device.received().size(), 4);
        const auto &last = device.received().last();
        QCOMPARE(last.ns, castns::kApplication);
        QCOMPARE(last.destination, QStringLiteral("web-7"));
        QCOMPARE(last.payload, watch);
    }

    void closeStopsAndLeaves_data() {
        QTest::addColumn<bool>("stopApp");
        QTest::newRow("stopping the application") << true;
        QTest::newRow("leaving it running") << false;
    }

    // Our own close() takes effect at once and does not call the ended callback, which is kept for
    // endings that come from the other side. STOP is sent only on request; CLOSE goes to the
    // application in both rows.
    void closeStopsAndLeaves() {
        QFETCH(bool, stopApp);
        FakeCastDevice device;
        QVERIFY(device.listen());
        auto connection = openTo(device);
        int endings = 0;
        connection->setOnEnded([&] { ++endings; });
        // The three opening messages must have arrived before close(), because mid(3) below relies
        // on them to isolate what closing sent.
        QTRY_COMPARE(device.received().size(), 3);

        connection->close(stopApp);
        QVERIFY(connection->ended());
        connection->send(Json{{"t", "view"}, {"view", "mirror"}}); // dropped: the connection is over
        connection->close(stopApp);                                // nothing the second time
        QTRY_COMPARE(device.received(castns::kConnection, QStringLiteral("CLOSE")).size(), 1);
        // Gives a second CLOSE, or the dropped view message, time to show up before the log is
        // counted.
        QTest::qWait(30);

        const auto after = device.received().mid(3);
        QCOMPARE(after.size(), stopApp ? 2 : 1);
        if (stopApp) {
            QCOMPARE(after[0].ns, castns::kReceiver);
            QCOMPARE(after[0].destination, QStringLiteral("receiver-0"));
            // The session id comes from the launch reply. The request id is 2 because LAUNCH used
            // 1 on the same counter.
            QCOMPARE(after[0].payload,
                     Json({{"type", "STOP"}, {"sessionId", "session-7"}, {"requestId", 2}}));
        }
        QCOMPARE(after.last().destination, QStringLiteral("web-7"));
        QCOMPARE(after.last().payload, Json({{"type", "CLOSE"}}));
        QCOMPARE(endings, 0);
        QTRY_VERIFY(!device.clientConnected());
    }

    // Once the device has ended the session, close(true) sends neither STOP nor CLOSE, so the
    // count stays at three. The call is still allowed, and the socket is still released.
    void nothingIsSentAfterTheDeviceEnded() {
        FakeCastDevice device;
        QVERIFY(device.listen());
        auto connection = openTo(device);
        QTRY_COMPARE(device.received().size(), 3);
        device.send(kPlatformReceiver, connection->senderId(), castns::kReceiver, FakeCastDevice::status({}));
        QTRY_VERIFY(connection->ended());
        connection->send(Json{{"t", "view"}});
        connection->close(true);
        QTRY_VERIFY(!device.clientConnected());
        QTest::qWait(30);
        QCOMPARE(device.received().size(), 3);
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its meta-object code has to be included
// below for the test slots to be found.
WORDLARK_TEST(TestCastConnection)
#include "tst_cast_connection.moc"
