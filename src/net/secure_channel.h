#pragma once

#include "base/errors.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace wordlark {

// The label mixed into every LAN key derivation; it names the protocol and
// its generation and is the same on every copy.
inline constexpr char kSealLabel[] = "wordlark-lan-v03";
static_assert(sizeof(kSealLabel) == 17);

// A frame that cannot be opened: too short, forged, replayed or not UTF-8.
class SealError : public Error {
public:
    using Error::Error;
};

// Both directions of one sealed LAN connection: AES-256-GCM under a key and a
// frame counter per direction.
class SecureChannel {
public:
    SecureChannel(QByteArray sendKey, QByteArray receiveKey);

    QByteArray seal(const QString &text);
    // Throws SealError; a failed frame does not move the receive counter.
    QString open(const QByteArray &frame);

    const QByteArray &sendKey() const { return m_sendKey; }
    const QByteArray &receiveKey() const { return m_receiveKey; }

private:
    QByteArray m_sendKey;
    QByteArray m_receiveKey;
    quint64 m_sendCounter = 0;
    quint64 m_receiveCounter = 0;
};

// One side's fresh key material for one connection: a P-256 key pair and a
// 16-byte nonce.
class KeyOffer {
public:
    KeyOffer();
    // A known key and nonce (32-byte big-endian private scalar), so a test can
    // check the derivation against an independent implementation.
    KeyOffer(const QByteArray &privateKey, const QByteArray &nonce);
    ~KeyOffer();
    KeyOffer(KeyOffer &&) noexcept;
    KeyOffer &operator=(KeyOffer &&) noexcept;

    // Standard base64 of the uncompressed public point and of the nonce.
    QString publicKey() const;
    QString nonce() const;

    // Derives the channel with the other side's offer. Throws FormatError
    // ("bad key offer", "bad nonce", "bad public key").
    SecureChannel agree(bool joiner, const QString &code, const QString &theirKey, const QString &theirNonce,
                        const QString &purpose) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
    QByteArray m_public;
    QByteArray m_nonce;
};

} // namespace wordlark
