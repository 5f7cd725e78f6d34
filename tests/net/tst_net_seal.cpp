/*
 * Checks key agreement and frame sealing by holding both ends of a connection in one process. The
 * channel tests make two KeyOffer objects, give each the other's public key and nonce, and call
 * agree() with true for the joiner and false for the host, which yields two mirrored channels.
 * Frames then go straight from one side's seal() to the other side's open(). A channel keeps its
 * place in the sequence of frames, so frames must be opened in the order they were sealed. A
 * failed open() must leave that place alone, which the bad-frame and random-frame tests rely on.
 */
#include "base/json.h"
#include "net/secure_channel.h"
#include "testsupport/test_registry.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace wordlark;

namespace {

// SEAL_VECTOR_PATH has to be a string literal set by the build, because QStringLiteral accepts
// nothing else. A missing file ends the whole test program through qFatal, so it can't be mistaken
// for a wrong key or frame.
Json vector() {
    QFile file(QStringLiteral(SEAL_VECTOR_PATH));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the known-answer vector");
    return Json::parse(file.readAll().toStdString());
}

// fromHex skips characters that aren't hex digits, so a typing error in the vector shows up as a
// failed comparison and not as a decoding error.
QByteArray hex(const Json &value) {
    return QByteArray::fromHex(QByteArray::fromStdString(value.get<std::string>()));
}

QString vectorText(const Json &value) {
    return QString::fromStdString(value.get<std::string>());
}

// A joiner and a host that agreed with each other.
std::pair<SecureChannel, SecureChannel> pair(const QString &code = QStringLiteral("1234")) {
    // Both offers are destroyed when this function returns, so the channels are used without them.
    // Code and purpose must be equal on both sides; the role flag must differ, since it decides
    // which key is used for sending.
    const KeyOffer joiner;
    const KeyOffer host;
    return {joiner.agree(true, code, host.publicKey(), host.nonce(), QStringLiteral("join")),
            host.agree(false, code, joiner.publicKey(), joiner.nonce(), QStringLiteral("join"))};
}

QString b64(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once for each row.
class SealTest : public QObject {
    Q_OBJECT

private slots:
    void matchesTheKnownAnswer();
    void bothSidesDeriveTheSameKeys();
    void differentCodesDoNotOpen();
    void badOffers_data();
    void badOffers();
    void badFramesDoNotMoveTheCounter_data();
    void badFramesDoNotMoveTheCounter();
    void randomFramesNeverOpen();
};

// Private keys and nonces are fixed here, so every derived key and frame can be compared byte for
// byte with stored values. The other tests only show that the two ends agree with each other,
// which would still hold if both changed in the same way.
void SealTest::matchesTheKnownAnswer() {
    const Json v = vector();
    const KeyOffer joiner(hex(v["joinerPrivate"]),
                          QByteArray::fromBase64(vectorText(v["joinerNonce"]).toLatin1()));
    const KeyOffer host(hex(v["hostPrivate"]), QByteArray::fromBase64(vectorText(v["hostNonce"]).toLatin1()));
    QCOMPARE(joiner.publicKey(), vectorText(v["joinerPublic"]));
    QCOMPARE(host.publicKey(), vectorText(v["hostPublic"]));
    QCOMPARE(joiner.nonce(), vectorText(v["joinerNonce"]));

    SecureChannel joinerSide =
        joiner.agree(true, vectorText(v["code"]), host.publicKey(), host.nonce(), vectorText(v["purpose"]));
    SecureChannel hostSide = host.agree(false, vectorText(v["code"]), joiner.publicKey(), joiner.nonce(),
                                        vectorText(v["purpose"]));
    QCOMPARE(joinerSide.sendKey().toHex(), hex(v["joinerToHostKey"]).toHex());
    QCOMPARE(joinerSide.receiveKey().toHex(), hex(v["hostToJoinerKey"]).toHex());
    QCOMPARE(hostSide.sendKey(), joinerSide.receiveKey());

    // The sealing order is part of the answer: the first frame must be sealed first, because its
    // place in the sequence affects the result. The second text has letters outside ASCII.
    QCOMPARE(joinerSide.seal(QStringLiteral(R"({"t":"hello"})")).toHex(), hex(v["joinerFrames"][0]).toHex());
    QCOMPARE(joinerSide.seal(QStringLiteral("Grüße")).toHex(), hex(v["joinerFrames"][1]).toHex());
    QCOMPARE(hostSide.open(hex(v["joinerFrames"][0])), QStringLiteral(R"({"t":"hello"})"));
    QCOMPARE(hostSide.open(hex(v["joinerFrames"][1])), QStringLiteral("Grüße"));
    QCOMPARE(hostSide.seal(QStringLiteral("welcome")).toHex(), hex(v["hostFrame"]).toHex());
}

void SealTest::bothSidesDeriveTheSameKeys() {
    auto [joiner, host] = pair();
    QCOMPARE(joiner.sendKey(), host.receiveKey());
    QCOMPARE(joiner.receiveKey(), host.sendKey());
    // If both directions shared one key, the two comparisons above would hold even without the
    // roles being swapped, so the difference needs its own check.
    QVERIFY(joiner.sendKey() != joiner.receiveKey());
    // Three rounds in both directions take each channel past its first frame, so sender and
    // receiver must also step forward together.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(host.open(joiner.seal(QStringLiteral("edit %1").arg(i))), QStringLiteral("edit %1").arg(i));
        QCOMPARE(joiner.open(host.seal(QStringLiteral("echo %1").arg(i))), QStringLiteral("echo %1").arg(i));
    }
    // Info purpose and the empty code agree just the same.
    const KeyOffer a, b;
    SecureChannel asker = a.agree(true, {}, b.publicKey(), b.nonce(), QStringLiteral("info"));
    SecureChannel answerer = b.agree(false, {}, a.publicKey(), a.nonce(), QStringLiteral("info"));
    QCOMPARE(answerer.open(asker.seal(QStringLiteral("{}"))), QStringLiteral("{}"));
}

void SealTest::differentCodesDoNotOpen() {
    const KeyOffer joiner, host;
    // agree() succeeds even though the codes differ. Neither side can tell until a frame is
    // opened, so the exception is expected from open().
    SecureChannel j =
        joiner.agree(true, QStringLiteral("1111"), host.publicKey(), host.nonce(), QStringLiteral("join"));
    SecureChannel h =
        host.agree(false, QStringLiteral("2222"), joiner.publicKey(), joiner.nonce(), QStringLiteral("join"));
    QVERIFY_THROWS_EXCEPTION(SealError, h.open(j.seal(QStringLiteral("hello"))));
    // Different purposes do not mix either.
    SecureChannel info = joiner.agree(true, {}, host.publicKey(), host.nonce(), QStringLiteral("info"));
    // Both codes are empty here, which leaves the purpose as the one difference between the two
    // sides.
    SecureChannel join = host.agree(false, {}, joiner.publicKey(), joiner.nonce(), QStringLiteral("join"));
    QVERIFY_THROWS_EXCEPTION(SealError, join.open(info.seal(QStringLiteral("hello"))));
}

void SealTest::badOffers_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("nonce");
    QTest::addColumn<QString>("error");
    const KeyOffer good;
    // The decoded key is 65 bytes: the prefix 0x04, then 32 bytes of X and 32 bytes of Y. The cuts
    // at 33 and the index 64 below follow from this layout.
    const QByteArray point = QByteArray::fromBase64(good.publicKey().toLatin1());
    const QString nonce = good.nonce();

    QByteArray compressed = point.left(33);
    compressed[0] = 0x02;
    QByteArray wrongPrefix = point;
    wrongPrefix[0] = 0x02;
    QByteArray offCurve = point;
    offCurve[64] = char(offCurve[64] ^ 1);
    // X = p (the field prime), not below it.
    QByteArray xIsPrime =
        QByteArray(1, 0x04) +
        QByteArray::fromHex("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff") +
        point.mid(33);

    QTest::newRow("key not base64") << "not*base64" << nonce << "bad key offer";
    QTest::newRow("nonce not base64") << good.publicKey() << "%%"
                                      << "bad key offer";
    // Lengths of 15 and 17 sit on either side of the 16 bytes a nonce must have, so a check in one
    // direction alone would fail a row.
    QTest::newRow("nonce of 15 bytes") << good.publicKey() << b64(QByteArray(15, 'n')) << "bad nonce";
    QTest::newRow("nonce of 17 bytes") << good.publicKey() << b64(QByteArray(17, 'n')) << "bad nonce";
    QTest::newRow("64 bytes") << b64(point.left(64)) << nonce << "bad public key";
    QTest::newRow("compressed") << b64(compressed) << nonce << "bad public key";
    QTest::newRow("prefix 0x02") << b64(wrongPrefix) << nonce << "bad public key";
    QTest::newRow("not on the curve") << b64(offCurve) << nonce << "bad public key";
    QTest::newRow("x not below the prime") << b64(xIsPrime) << nonce << "bad public key";
    // Empty text is valid base64 for no bytes, so it gets past decoding and is refused as a key,
    // unlike the first row.
    QTest::newRow("empty") << "" << nonce << "bad public key";
}

void SealTest::badOffers() {
    QFETCH(QString, key);
    QFETCH(QString, nonce);
    QFETCH(QString, error);
    const KeyOffer mine;
    // The message is compared as well as the type, so that a row can't pass by being refused for
    // another reason.
    try {
        mine.agree(false, QStringLiteral("1234"), key, nonce, QStringLiteral("join"));
        QFAIL("agreed on a bad offer");
    } catch (const FormatError &e) {
        QCOMPARE(e.message(), error);
    }
}

void SealTest::badFramesDoNotMoveTheCounter_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("15 bytes") << "short";
    QTest::newRow("empty") << "empty";
    QTest::newRow("replayed") << "replay";
    QTest::newRow("bit flipped in the text") << "flip-text";
    QTest::newRow("bit flipped in the tag") << "flip-tag";
}

void SealTest::badFramesDoNotMoveTheCounter() {
    QFETCH(QString, damage);
    auto [joiner, host] = pair();
    const QByteArray first = joiner.seal(QStringLiteral("first"));
    QCOMPARE(host.open(first), QStringLiteral("first"));
    // The next frame as the joiner would seal it, made on a copy so the
    // joiner's own counter stays where it is.
    SecureChannel copy = joiner;
    QByteArray bad = copy.seal(QStringLiteral("second"));
    if (damage == u"short")
        bad.truncate(15);
    else if (damage == u"empty")
        bad.clear();
    else if (damage == u"replay")
        bad = first;
    else {
        // A sealed frame starts with the encrypted text and ends with the tag, so the first byte
        // damages the text and the last byte damages the tag.
        const qsizetype at = damage == u"flip-text" ? 0 : bad.size() - 1;
        bad[at] = char(bad[at] ^ 0x01);
    }
    QVERIFY_THROWS_EXCEPTION(SealError, host.open(bad));
    // The joiner itself seals "second" only now, at the place the damaged copy had. Had the failed
    // open() moved the host on, this genuine frame would be refused.
    QCOMPARE(host.open(joiner.seal(QStringLiteral("second"))), QStringLiteral("second"));
    QCOMPARE(host.open(joiner.seal(QStringLiteral("third"))), QStringLiteral("third"));
}

void SealTest::randomFramesNeverOpen() {
    auto [joiner, host] = pair();
    // The fixed seed gives the same 500 frames on each run. Lengths run from 0 to 63, so empty and
    // very short frames are among them.
    QRandomGenerator random(7);
    for (int i = 0; i < 500; ++i) {
        QByteArray frame(random.bounded(64), '\0');
        for (char &c : frame)
            c = char(random.bounded(256));
        QVERIFY_THROWS_EXCEPTION(SealError, host.open(frame));
    }
    QCOMPARE(host.open(joiner.seal(QStringLiteral("still fine"))), QStringLiteral("still fine"));
}

WORDLARK_TEST(SealTest)
#include "tst_net_seal.moc"
