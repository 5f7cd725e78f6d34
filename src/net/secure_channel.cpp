/*
 * Agrees on keys between two sides and seals text under them. A KeyOffer holds a key pair and a
 * nonce; agree() checks the other side's offer, runs ECDH, feeds the shared secret through HKDF
 * and returns a SecureChannel. seal() and open() each build the GCM nonce from their own counter
 * instead of sending it, so frames must be opened in the order they were sealed. Bad input from
 * the other side surfaces as FormatError or SealError, while fail() raises std::runtime_error when
 * a library call this side depends on does not work.
 */
#include "net/secure_channel.h"

#include <QStringDecoder>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace wordlark {

namespace {

constexpr int kKeyBytes = 32;
constexpr int kTagBytes = 16;
// Length of the handshake nonce that salts the key derivation; the GCM nonce of a frame is a
// different value of 12 bytes.
constexpr int kNonceBytes = 16;
// One format byte and two 32-byte coordinates: 1 + 32 + 32.
constexpr int kPointBytes = 65;

// Turns a C free function into a deleter type, so the OpenSSL handles below are released even when
// a check returns early or throws.
template <typename T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PKeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using Bn = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using BnCtx = std::unique_ptr<BN_CTX, Deleter<BN_CTX, BN_CTX_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using ParamBuild = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Group = std::unique_ptr<EC_GROUP, Deleter<EC_GROUP, EC_GROUP_free>>;

[[noreturn]] void fail(const char *what) {
    throw std::runtime_error(what);
}

QByteArray randomBytes(int count) {
    QByteArray bytes(count, '\0');
    // A failure throws, so the zero-filled buffer is never handed out as if it were random.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        fail("no secure random bytes");
    return bytes;
}

const unsigned char *bytesOf(const QByteArray &bytes) {
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

Bn bignum(const unsigned char *bytes, int length) {
    // The bytes are read as an unsigned big-endian number: 01 00 gives 256.
    return Bn(BN_bin2bn(bytes, length, nullptr));
}

// Whether the 65 bytes are an uncompressed point of P-256: both coordinates
// below the field prime and y² = x³ + a·x + b modulo it.
bool isCurvePoint(const QByteArray &point) {
    // The size is tested first, so at(0) is not reached on an empty array. 0x04 marks the
    // uncompressed form.
    if (point.size() != kPointBytes || quint8(point.at(0)) != 0x04)
        return false;
    const Group group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    const BnCtx ctx(BN_CTX_new());
    const Bn p(BN_new()), a(BN_new()), b(BN_new());
    if (!group || !ctx || !p || !a || !b ||
        EC_GROUP_get_curve(group.get(), p.get(), a.get(), b.get(), ctx.get()) != 1)
        fail("no curve parameters");
    const Bn x = bignum(bytesOf(point) + 1, kKeyBytes);
    const Bn y = bignum(bytesOf(point) + 1 + kKeyBytes, kKeyBytes);
    // The arithmetic below reduces modulo p, so without this check a small coordinate c and c + p
    // would pass as two encodings of the same point.
    if (BN_cmp(x.get(), p.get()) >= 0 || BN_cmp(y.get(), p.get()) >= 0)
        return false;
    const Bn left(BN_new()), right(BN_new()), term(BN_new());
    BN_mod_sqr(left.get(), y.get(), p.get(), ctx.get());
    // right is built up in steps: x², x³, x³ + a·x, and finally x³ + a·x + b.
    BN_mod_sqr(right.get(), x.get(), p.get(), ctx.get());
    BN_mod_mul(right.get(), right.get(), x.get(), p.get(), ctx.get());
    BN_mod_mul(term.get(), a.get(), x.get(), p.get(), ctx.get());
    BN_mod_add(right.get(), right.get(), term.get(), p.get(), ctx.get());
    BN_mod_add(right.get(), right.get(), b.get(), p.get(), ctx.get());
    return BN_cmp(left.get(), right.get()) == 0;
}

// An EVP key for P-256 from an uncompressed point, optionally with its
// private scalar.
PKey makeKey(const QByteArray &point, const BIGNUM *privateScalar) {
    // The builder only keeps pointers to the pushed point and scalar until OSSL_PARAM_BLD_to_param
    // copies them, so both must stay alive up to that call.
    const ParamBuild build(OSSL_PARAM_BLD_new());
    OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
    OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, point.constData(),
                                     size_t(point.size()));
    if (privateScalar)
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, privateScalar);
    const Params params(OSSL_PARAM_BLD_to_param(build.get()));
    const PKeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY *key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, privateScalar ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()) != 1)
        fail("cannot build a key");
    return PKey(key);
}

QByteArray publicPoint(EVP_PKEY *key) {
    QByteArray point(kPointBytes, '\0');
    size_t length = 0;
    // A compressed point would come back as 33 bytes, so the length check holds the result to the
    // 65-byte form that isCurvePoint accepts on the other side.
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY,
                                        reinterpret_cast<unsigned char *>(point.data()), size_t(point.size()),
                                        &length) != 1 ||
        length != size_t(kPointBytes))
        fail("cannot encode the public key");
    return point;
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data) {
    QByteArray out(32, '\0');
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), bytesOf(data), size_t(data.size()),
              reinterpret_cast<unsigned char *>(out.data()), &length))
        fail("HMAC failed");
    return out;
}

// RFC 5869 with HMAC-SHA256, 64 bytes of output.
QByteArray hkdf64(const QByteArray &salt, const QByteArray &secret, const QByteArray &info) {
    // The salt first condenses the secret into prk. Each block then hashes the block before it,
    // the info and its own number, and two blocks of 32 bytes give the 64 that agree() splits into
    // two keys.
    const QByteArray prk = hmacSha256(salt, secret);
    const QByteArray t1 = hmacSha256(prk, info + char(1));
    const QByteArray t2 = hmacSha256(prk, t1 + info + char(2));
    return t1 + t2;
}

// 4 zero bytes, then the counter as 64-bit big-endian.
QByteArray frameNonce(quint64 counter) {
    QByteArray nonce(12, '\0');
    // The lowest byte lands last: counter 258 is 0x0102, so byte 11 becomes 02, byte 10 becomes 01
    // and the rest stay zero.
    for (int i = 0; i < 8; ++i)
        nonce[11 - i] = char((counter >> (8 * i)) & 0xFF);
    return nonce;
}

std::optional<QByteArray> fromBase64(const QString &text) {
    // With this option a stray character makes the decoding fail instead of being skipped.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns anything outside Latin-1 into '?', which is no base64.
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

// --- The channel ---------------------------------------------------------------

SecureChannel::SecureChannel(QByteArray sendKey, QByteArray receiveKey)
    : m_sendKey(std::move(sendKey)), m_receiveKey(std::move(receiveKey)) {}

QByteArray SecureChannel::seal(const QString &text) {
    const QByteArray plain = text.toUtf8();
    // GCM must not use a nonce twice under one key. The counter moves on with each sealed frame
    // and the two directions have different keys, so both sides can start at 0.
    const QByteArray nonce = frameNonce(m_sendCounter);
    const CipherCtx ctx(EVP_CIPHER_CTX_new());
    // The frame is the ciphertext, as long as the UTF-8 text, followed by the tag: "Hi" becomes 2
    // + 16 = 18 bytes.
    QByteArray out(plain.size() + kTagBytes, '\0');
    auto *cipher = reinterpret_cast<unsigned char *>(out.data());
    int length = 0;
    int total = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytesOf(m_sendKey), bytesOf(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cipher, &length, bytesOf(plain), int(plain.size())) != 1)
        fail("sealing failed");
    total = length;
    // GCM has no padding, so the final call adds no bytes and the tag fits exactly behind
    // plain.size().
    if (EVP_EncryptFinal_ex(ctx.get(), cipher + total, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, cipher + plain.size()) != 1)
        fail("sealing failed");
    // Moves only after success: a frame that was never returned must not leave a gap, or the
    // receiver's counter would fall behind.
    ++m_sendCounter;
    return out;
}

QString SecureChannel::open(const QByteArray &frame) {
    // Exactly 16 bytes is allowed: that is a sealed empty text, a tag with no ciphertext.
    if (frame.size() < kTagBytes)
        throw SealError(QStringLiteral("frame too short"));
    const qsizetype cipherLength = frame.size() - kTagBytes;
    // The nonce comes from the count of frames opened so far, so a repeated or skipped frame meets
    // the wrong nonce and fails the tag check.
    const QByteArray nonce = frameNonce(m_receiveCounter);
    const CipherCtx ctx(EVP_CIPHER_CTX_new());
    QByteArray plain(cipherLength, '\0');
    QByteArray tag = frame.right(kTagBytes);
    int length = 0;
    // EVP_DecryptUpdate already writes plaintext, but only EVP_DecryptFinal_ex checks the tag, so
    // plain must not be used before the whole chain has succeeded.
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytesOf(m_receiveKey), bytesOf(nonce)) !=
            1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &length, bytesOf(frame),
                          int(cipherLength)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + length, &length) !=
            1)
        throw SealError(QStringLiteral("frame does not open"));
    // Without Stateless, a character cut off at the end of the frame would be held back for a next
    // call instead of counting as an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(plain);
    if (decoder.hasError())
        throw SealError(QStringLiteral("frame is not UTF-8"));
    ++m_receiveCounter;
    return text;
}

// --- The offer -------------------------------------------------------------------

struct KeyOffer::Key {
    PKey pkey;
};

KeyOffer::KeyOffer() : m_key(std::make_unique<Key>()) {
    m_key->pkey = PKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!m_key->pkey)
        fail("cannot make a key");
    m_public = publicPoint(m_key->pkey.get());
    m_nonce = randomBytes(kNonceBytes);
}

KeyOffer::KeyOffer(const QByteArray &privateKey, const QByteArray &nonce) : m_key(std::make_unique<Key>()) {
    const Group group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    const Bn scalar = bignum(bytesOf(privateKey), int(privateKey.size()));
    const BnCtx ctx(BN_CTX_new());
    std::unique_ptr<EC_POINT, Deleter<EC_POINT, EC_POINT_free>> point(EC_POINT_new(group.get()));
    QByteArray encoded(kPointBytes, '\0');
    // The public half is computed as the scalar times the curve's generator, because makeKey needs
    // the point even when it is given the scalar.
    if (!point || EC_POINT_mul(group.get(), point.get(), scalar.get(), nullptr, nullptr, ctx.get()) != 1 ||
        EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED,
                           reinterpret_cast<unsigned char *>(encoded.data()), size_t(encoded.size()),
                           ctx.get()) != size_t(kPointBytes))
        fail("cannot make a key");
    m_key->pkey = makeKey(encoded, scalar.get());
    m_public = encoded;
    m_nonce = nonce;
}

// Defined here because destroying or moving the unique_ptr needs the complete Key type, which the
// header only declares.
KeyOffer::~KeyOffer() = default;
KeyOffer::KeyOffer(KeyOffer &&) noexcept = default;
KeyOffer &KeyOffer::operator=(KeyOffer &&) noexcept = default;

QString KeyOffer::publicKey() const {
    return QString::fromLatin1(m_public.toBase64());
}

QString KeyOffer::nonce() const {
    return QString::fromLatin1(m_nonce.toBase64());
}

SecureChannel KeyOffer::agree(bool joiner, const QString &code, const QString &theirKey,
                              const QString &theirNonce, const QString &purpose) const {
    const std::optional<QByteArray> point = fromBase64(theirKey);
    const std::optional<QByteArray> nonce = fromBase64(theirNonce);
    if (!point || !nonce)
        throw FormatError(QStringLiteral("bad key offer"));
    if (nonce->size() != kNonceBytes)
        throw FormatError(QStringLiteral("bad nonce"));
    // Deriving with a point off the curve could give away parts of the private key, so this check
    // comes before the two meet.
    if (!isCurvePoint(*point))
        throw FormatError(QStringLiteral("bad public key"));

    const PKey peer = makeKey(*point, nullptr);
    const PKeyCtx ctx(EVP_PKEY_CTX_new(m_key->pkey.get(), nullptr));
    QByteArray secret(kKeyBytes, '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes written; for P-256
    // the secret is the 32-byte x coordinate.
    size_t secretLength = size_t(secret.size());
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
        EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1 ||
        EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char *>(secret.data()), &secretLength) != 1 ||
        secretLength != size_t(kKeyBytes))
        throw FormatError(QStringLiteral("bad public key"));

    // Both sides must hash identical bytes, so values are ordered by role and not by mine and
    // theirs. The joiner puts its own m_nonce first; the host, called with joiner false, puts the
    // received nonce first, which is the same value.
    const QByteArray &joinerNonce = joiner ? m_nonce : *nonce;
    const QByteArray &hostNonce = joiner ? *nonce : m_nonce;
    const QByteArray &joinerPoint = joiner ? m_public : *point;
    const QByteArray &hostPoint = joiner ? *point : m_public;
    // Ties the keys to the label, the purpose, both public points and the code. Sides that differ
    // in one of these notice nothing here: they derive different keys, and the first sealed frame
    // fails to open.
    const QByteArray info = (QLatin1String(kSealLabel) + u'|' + purpose + u'|').toUtf8() + joinerPoint +
                            hostPoint + (u'|' + code).toUtf8();
    const QByteArray keys = hkdf64(joinerNonce + hostNonce, secret, info);
    // Bytes 0 to 31 serve joiner to host, bytes 32 to 63 the way back. The swapped arguments below
    // make one side's send key the other's receive key.
    const QByteArray joinerToHost = keys.left(kKeyBytes);
    const QByteArray hostToJoiner = keys.mid(kKeyBytes);
    return joiner ? SecureChannel(joinerToHost, hostToJoiner) : SecureChannel(hostToJoiner, joinerToHost);
}

} // namespace wordlark
