/*
 * Reads .zip archives held in memory. readZipDirectory() finds the end record, follows it to the
 * central directory and lists the entries; ZipEntry::read() then goes to an entry's local header,
 * cuts out its data, decrypts it if needed and unpacks it. Offsets and lengths come from the
 * archive itself, so they are compared with its size before the data is used. The caller's cap
 * limits the unpacked size, whatever size the directory states.
 */
#include "archive/zip_archive.h"
#include "archive/zip_fields.h"

#include "archive/aes_zip.h"
#include "base/errors.h"

#include <QtEndian>

#include <zlib.h>

namespace wordlark {

namespace {

constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kDirectorySignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr qint64 kEndSize = 22;
constexpr qint64 kMaxComment = 65535;
constexpr qint64 kDirectoryRecordSize = 46;
constexpr qint64 kLocalHeaderSize = 30;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
constexpr quint16 kAesMethod = 99;
constexpr qint64 kInflateSlice = 1024;

FormatError damaged() {
    return FormatError(QStringLiteral("damaged archive"));
}
FormatError tooLargeForCrossword() {
    return FormatError(QStringLiteral("too large to be a crossword"));
}

qint64 findEndRecord(const QByteArray &bytes) {
    // The end record may be followed by a comment of up to 65535 bytes, so the search runs
    // backwards from the last place it fits. With 100 bytes it tries offsets 78 down to 0; with
    // fewer than 22 the loop does not run and the result is -1.
    const qint64 lowest = qMax<qint64>(0, bytes.size() - kEndSize - kMaxComment);
    for (qint64 at = bytes.size() - kEndSize; at >= lowest; --at)
        if (zipU32(bytes, at) == kEndSignature)
            return at;
    return -1;
}

} // namespace

QList<ZipEntry> readZipDirectory(const QByteArray &bytes) {
    if (bytes.size() > kMaxArchiveSize)
        throw FormatError(QStringLiteral("archive is too large"));
    const qint64 end = findEndRecord(bytes);
    if (end < 0)
        throw FormatError(QStringLiteral("not a readable .zip"));
    const quint16 count = zipU16(bytes, end + 10);
    const quint32 directorySize = zipU32(bytes, end + 12);
    const quint32 directoryOffset = zipU32(bytes, end + 16);
    // ZIP64 archives put these all-ones values here and keep the real numbers in another record.
    if (count == 0xFFFF || directoryOffset == 0xFFFFFFFF)
        throw FormatError(QStringLiteral("archive format not supported"));
    if (count > kMaxArchiveEntries)
        throw FormatError(QStringLiteral("archive has too many files"));
    // Added in 64 bits, because the sum of two 32-bit values could wrap round and pass the check.
    if (qint64(directoryOffset) + qint64(directorySize) > bytes.size())
        throw damaged();

    QList<ZipEntry> entries;
    entries.reserve(count);
    qint64 at = directoryOffset;
    // A record that is cut short or lacks its signature ends the loop early; the count check after
    // it turns that into an error, so a partial list is not returned.
    while (entries.size() < count) {
        if (at + kDirectoryRecordSize > bytes.size() || zipU32(bytes, at) != kDirectorySignature)
            break;
        const quint16 nameLength = zipU16(bytes, at + 28);
        if (at + kDirectoryRecordSize + nameLength > bytes.size())
            break;
        ZipEntry entry;
        entry.flags = zipU16(bytes, at + 8);
        entry.method = zipU16(bytes, at + 10);
        entry.compressedSize = zipU32(bytes, at + 20);
        entry.size = zipU32(bytes, at + 24);
        entry.offset = zipU32(bytes, at + 42);
        entry.name = QString::fromLatin1(bytes.constData() + at + kDirectoryRecordSize, nameLength);
        entries.append(entry);
        // The extra field and comment are skipped without a check of their own; if they overrun
        // the archive, the bounds test for the next record fails.
        at += kDirectoryRecordSize + nameLength + zipU16(bytes, at + 30) + zipU16(bytes, at + 32);
    }
    if (entries.size() < count)
        throw damaged();
    return entries;
}

QByteArray ZipEntry::read(const QByteArray &archive, qint64 cap,
                          const std::optional<QString> &passphrase) const {
    const qint64 header = offset;
    if (header + kLocalHeaderSize > archive.size() || zipU32(archive, header) != kLocalSignature)
        throw damaged();
    // The local header has its own name and extra lengths, which can differ from those in the
    // directory, so the start of the data must be worked out from here.
    const qint64 extraStart = header + kLocalHeaderSize + zipU16(archive, header + 26);
    const qint64 dataStart = extraStart + zipU16(archive, header + 28);
    // The compressed size is the directory's, since a local header may leave it zero when the
    // sizes follow the data.
    if (dataStart + qint64(compressedSize) > archive.size())
        throw damaged();
    QByteArray data = archive.mid(dataStart, compressedSize);

    quint16 dataMethod = method;
    // Bit 0 marks an encrypted entry. For AES the method field holds only a marker, and the real
    // compression method comes from the extra record.
    if (flags & 1) {
        const std::optional<AesExtra> aes =
            method == kAesMethod ? readAesExtra(archive.mid(extraStart, dataStart - extraStart))
                                 : std::nullopt;
        if (!aes)
            throw FormatError(QStringLiteral(
                "uses old-style ZipCrypto encryption, which is easily broken; re-create it with AES-256"));
        if (!passphrase)
            throw ZipPasswordNeeded();
        data = aesDecryptEntry(data, *passphrase, aes->strength);
        dataMethod = quint16(aes->method);
    }

    if (dataMethod == kDeflated)
        return inflateCapped(data, cap);
    if (dataMethod == kStored) {
        if (data.size() > cap)
            throw tooLargeForCrossword();
        return data;
    }
    throw FormatError(QStringLiteral("unsupported compression"));
}

QByteArray inflateCapped(const QByteArray &bytes, qint64 cap) {
    z_stream stream{};
    // Negative window bits select raw deflate data, which is how .zip stores it, without a zlib
    // header or checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw damaged();
    // Declared once the set-up has succeeded, so inflateEnd() runs on every way out, including the
    // throws below.
    struct End {
        z_stream *stream;
        ~End() { inflateEnd(stream); }
    } end{&stream};

    QByteArray out;
    char buffer[16384];
    bool finished = false;
    // Input goes in by slices: 2500 bytes make 1024, 1024 and 452. Empty input skips the loop and
    // is reported as damaged.
    for (qint64 at = 0; at < bytes.size() && !finished; at += kInflateSlice) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData() + at));
        stream.avail_in = uInt(qMin(kInflateSlice, bytes.size() - at));
        // Runs again while input is left or the buffer came back full, as inflate() may then hold
        // more output.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_DATA_ERROR)
                throw FormatError(stream.msg ? QString::fromLatin1(stream.msg)
                                             : QStringLiteral("damaged archive"));
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                throw damaged();
            const qint64 produced = qint64(sizeof buffer) - stream.avail_out;
            // Tested before appending, so the result does not grow past the cap; exactly cap bytes
            // are still accepted.
            if (out.size() + produced > cap)
                throw tooLargeForCrossword();
            out.append(buffer, produced);
            if (status == Z_STREAM_END) {
                finished = true;
                break;
            }
            // No progress was possible with this slice, which is no error here: the next slice may
            // supply what is missing.
            if (status == Z_BUF_ERROR)
                break;
        } while (stream.avail_in > 0 || stream.avail_out == 0);
    }
    // The data ran out before the stream's last block.
    if (!finished)
        throw damaged();
    return out;
}

} // namespace wordlark
