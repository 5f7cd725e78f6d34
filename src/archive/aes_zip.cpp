/*
 * Decrypts WinZip AES entries of a .zip archive. readAesExtra() supplies the strength and the real
 * compression method; aesDecryptEntry() then splits the entry's data, derives the keys from the
 * passphrase and salt, and checks the verifier and the authentication code before it decrypts. The
 * result is still compressed if the entry was. Failures of the OpenSSL calls are thrown as Error,
 * apart from bad data and a wrong passphrase, which have their own types.
 */
#include "archive/aes_zip.h"
#include "archive/zip_fields.h"

#include "base/errors.h"

#include <QtEndian>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>

namespace wordlark {

namespace {

constexpr quint16 kAesHeaderId = 0x9901;
constexpr int kIterations = 1000;
constexpr int kCodeLength = 10;
constexpr int kVerifierLength = 2;
constexpr int kBlock = 16;

const uchar *bytesOf(const QByteArray &bytes) {
    return reinterpret_cast<const uchar *>(bytes.constData());
}

const EVP_CIPHER *ecbCipher(int keyLength) {
    switch (keyLength) {
    case 16:
        return EVP_aes_128_ecb();
    case 24:
        return EVP_aes_192_ecb();
    default:
        return EVP_aes_256_ecb();
    }
}

// Both byte strings alike, looking at every byte whatever the values.
bool _same(const QByteArray &a, const QByteArray &b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray hmacSha1(const QByteArray &key, const QByteArray &data) {
    uchar digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.constData(), int(key.size()), bytesOf(data), size_t(data.size()), digest,
              &length))
        throw Error(QStringLiteral("HMAC-SHA1 failed"));
    return QByteArray(reinterpret_cast<const char *>(digest), length);
}

// AES in counter mode with the WinZip counter: a little-endian block number
// from 1 in the first eight bytes of each counter block.
QByteArray _aesCtr(const QByteArray &key, const QByteArray &data) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
    if (!context ||
        EVP_EncryptInit_ex(context.get(), ecbCipher(int(key.size())), nullptr, bytesOf(key), nullptr) != 1)
        throw Error(QStringLiteral("AES could not be set up"));
    // Only whole blocks are fed in, so no padding is needed and there is no final call.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);

    constexpr qsizetype kBatch = 4096 * kBlock; // key stream made this many bytes at a time
    QByteArray out(data.size(), Qt::Uninitialized);
    QByteArray counters(kBatch, '\0');
    QByteArray stream(kBatch, Qt::Uninitialized);
    quint64 blockNumber = 0;
    for (qsizetype at = 0; at < data.size(); at += kBatch) {
        const qsizetype length = qMin(kBatch, data.size() - at);
        // Rounded up to whole blocks: 40 bytes need (40 + 15) / 16 = 3 blocks, and the last 8
        // bytes of key stream go unused.
        const qsizetype blocks = (length + kBlock - 1) / kBlock;
        // The block number runs on across batches, since repeating a counter would repeat the key
        // stream. The upper eight bytes of each counter block stay zero.
        for (qsizetype i = 0; i < blocks; ++i)
            qToLittleEndian<quint64>(++blockNumber, counters.data() + i * kBlock);
        int produced = 0;
        if (EVP_EncryptUpdate(context.get(), reinterpret_cast<uchar *>(stream.data()), &produced,
                              bytesOf(counters), int(blocks * kBlock)) != 1)
            throw Error(QStringLiteral("AES failed"));
        for (qsizetype i = 0; i < length; ++i)
            out[at + i] = char(data[at + i] ^ stream[i]);
    }
    return out;
}

} // namespace

std::optional<AesExtra> readAesExtra(const QByteArray &extra) {
    qsizetype at = 0;
    while (extra.size() - at >= 4) {
        const quint16 id = zipU16(extra, at);
        const quint16 size = zipU16(extra, at + 2);
        // A record that claims more bytes than are left ends the search, and the result is the
        // same as for no AES record.
        if (at + 4 + size > extra.size())
            break;
        // Seven data bytes are needed: the strength is read at offset 8 and the method at 9 and
        // 10, counted from the record's four-byte header.
        if (id == kAesHeaderId && size > 6)
            return AesExtra{.method = zipU16(extra, at + 9), .strength = uchar(extra[at + 8])};
        at += 4 + size;
    }
    return std::nullopt;
}

QByteArray pbkdf2Sha1(const QByteArray &password, const QByteArray &salt, int length) {
    QByteArray derived(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytesOf(salt), int(salt.size()),
                          kIterations, EVP_sha1(), length, reinterpret_cast<uchar *>(derived.data())) != 1)
        throw Error(QStringLiteral("PBKDF2 failed"));
    return derived;
}

QByteArray aesDecryptEntry(const QByteArray &data, const QString &passphrase, int strength) {
    if (strength < 1 || strength > 3)
        throw FormatError(QStringLiteral("unsupported encryption strength"));
    // Strengths 1, 2 and 3 give keys of 16, 24 and 32 bytes and salts of 8, 12 and 16.
    const int keyLength = 8 + 8 * strength;
    const int saltLength = keyLength / 2;
    // Keeps the length of the encrypted part from going negative, which mid() would take as "up to
    // the end". At strength 3 the least is 16 + 2 + 10 = 28 bytes, which holds empty data.
    if (data.size() < saltLength + kVerifierLength + kCodeLength)
        throw FormatError(QStringLiteral("damaged archive"));
    const QByteArray salt = data.left(saltLength);
    const QByteArray verifier = data.mid(saltLength, kVerifierLength);
    const QByteArray encrypted =
        data.mid(saltLength + kVerifierLength, data.size() - saltLength - kVerifierLength - kCodeLength);
    const QByteArray code = data.right(kCodeLength);

    // One derivation yields the encryption key, the HMAC key and the verifier, in that order. At
    // strength 3 these are bytes 0 to 31, 32 to 63, and 64 to 65.
    const QByteArray derived = pbkdf2Sha1(passphrase.toUtf8(), salt, 2 * keyLength + kVerifierLength);
    // Two bytes let about one wrong passphrase in 65,536 through; the code check below then
    // reports it as a damaged archive.
    if (!_same(derived.mid(2 * keyLength, kVerifierLength), verifier))
        throw ZipPasswordWrong();
    // The code covers the encrypted bytes, so it is checked before decryption; only the first 10
    // of the digest's 20 bytes are stored.
    if (!_same(hmacSha1(derived.mid(keyLength, keyLength), encrypted).left(kCodeLength), code))
        throw FormatError(QStringLiteral("damaged or altered archive"));
    return _aesCtr(derived.left(keyLength), encrypted);
}

} // namespace wordlark
