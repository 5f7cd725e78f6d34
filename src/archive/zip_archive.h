#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace wordlark {

inline constexpr qint64 kMaxArchiveSize = 26214400;
inline constexpr int kMaxArchiveEntries = 2000;

// One record of an archive's central directory.
struct ZipEntry {
    QString name; // folders included, each byte taken as one Latin-1 character
    quint16 method = 0;
    quint16 flags = 0;
    quint32 compressedSize = 0;
    quint32 size = 0;
    quint32 offset = 0; // of the entry's local header

    // The entry's contents, decrypted and decompressed, at most `cap` bytes.
    // Throws FormatError (with the reason for the user), ZipPasswordNeeded
    // when it is encrypted and no passphrase is given, or ZipPasswordWrong.
    QByteArray read(const QByteArray &archive, qint64 cap, const std::optional<QString> &passphrase) const;
};

// The entries of a zip archive held in memory, in directory order. Throws
// FormatError when the archive cannot be used.
QList<ZipEntry> readZipDirectory(const QByteArray &bytes);

// Decodes raw DEFLATE data, refusing it ("too large to be a crossword") as
// soon as the output would pass `cap` bytes.
QByteArray inflateCapped(const QByteArray &bytes, qint64 cap);

} // namespace wordlark
