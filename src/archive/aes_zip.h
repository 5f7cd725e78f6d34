#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace wordlark {

// An encrypted archive entry was met and no passphrase is known yet.
class ZipPasswordNeeded : public std::runtime_error {
public:
    ZipPasswordNeeded() : std::runtime_error("archive passphrase needed") {}
};

// The passphrase given does not open an encrypted archive entry.
class ZipPasswordWrong : public std::runtime_error {
public:
    ZipPasswordWrong() : std::runtime_error("archive passphrase wrong") {}
};

// The WinZip AES extra field of an entry's local header.
struct AesExtra {
    int method = 0;   // compression method of the decrypted data
    int strength = 0; // 1, 2 or 3: AES-128, AES-192, AES-256
};

// Finds the AES record among the local header's extra records; nothing when
// there is none (the entry then counts as ZipCrypto-encrypted).
std::optional<AesExtra> readAesExtra(const QByteArray &extra);

// Checks the passphrase and the entry's authentication code and decrypts the
// entry's data (salt, verifier, encrypted bytes, code). Throws
// ZipPasswordWrong, or FormatError when the data is damaged or unsupported.
QByteArray aesDecryptEntry(const QByteArray &data, const QString &passphrase, int strength);

// PBKDF2 with HMAC-SHA1 and 1000 iterations.
QByteArray pbkdf2Sha1(const QByteArray &password, const QByteArray &salt, int length);

} // namespace wordlark
