/*
 * Writes a zip archive by hand, field by field, so that a test can make the fields disagree. build
 * walks the files once and fills two buffers in step: local headers with their data, and the
 * central directory, which is appended afterwards and followed by the end record. The overrides in
 * File and ZipBuilder change only what is written, and nothing checks them against each other.
 */
#include "testsupport/zip_builder.h"

#include <QtEndian>

#include <zlib.h>

namespace wordlark::test {

namespace {

// Zip fields are little-endian whatever the host is.
void put16(QByteArray &bytes, quint16 value) {
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void put32(QByteArray &bytes, quint32 value) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

} // namespace

QByteArray deflateRaw(const QByteArray &bytes) {
    z_stream stream{};
    // Negative window bits select raw DEFLATE, the form zip entries hold, without zlib header and
    // checksum.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that the single deflate call with Z_FINISH can complete.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the buffer to the bytes produced; total_out is read before deflateEnd releases the
    // stream.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

ZipBuilder &ZipBuilder::add(const QByteArray &name, const QByteArray &data, quint16 method) {
    files.append(File{.name = name, .data = data, .method = method});
    return *this;
}

QByteArray ZipBuilder::build() const {
    QByteArray archive;
    QByteArray directory;
    for (const File &file : files) {
        // `stored` wins over the method, so an entry can claim method 8 and carry bytes that are
        // not DEFLATE data.
        const QByteArray data = file.stored        ? *file.stored
                                : file.method == 8 ? deflateRaw(file.data)
                                                   : file.data;
        // Taken over the uncompressed contents, as zip requires, even when `stored` replaces the
        // entry's bytes.
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef *>(file.data.constData()), uInt(file.data.size())));
        // Replaces only the uncompressed size; the compressed size written below is always the
        // real one.
        const quint32 size = file.declaredSize.value_or(quint32(file.data.size()));
        // Read before this entry is appended, so it points at its local header. After a first
        // entry named a.txt with 10 stored bytes and no extra field, the second starts at 30 + 5 +
        // 10 = 45.
        const quint32 offset = quint32(archive.size());

        put32(archive, 0x04034b50);
        put16(archive, 20);
        put16(archive, file.flags);
        put16(archive, file.method);
        put32(archive, 0); // time and date
        put32(archive, crc);
        put32(archive, quint32(data.size()));
        put32(archive, size);
        put16(archive, quint16(file.name.size()));
        put16(archive, quint16(file.localExtra.size()));
        archive += file.name + file.localExtra + data;

        // Repeats the local header's values for the directory. localExtra is not repeated, so the
        // extra length here stays 0.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, file.flags);
        put16(directory, file.method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, quint32(data.size()));
        put32(directory, size);
        put16(directory, quint16(file.name.size()));
        put16(directory, 0); // extra
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += file.name;
    }
    // Must be taken before the directory is appended, since the end record states where it begins.
    const quint32 directoryOffset = quint32(archive.size());
    archive += directory;
    const quint16 count = declaredCount.value_or(quint16(files.size()));
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    // All-ones values tell a reader to look in the ZIP64 record, and they override declaredCount.
    // The two counts are the entries on this disk and in total.
    put16(archive, zip64 ? quint16(0xFFFF) : count);
    put16(archive, zip64 ? quint16(0xFFFF) : count);
    put32(archive, zip64 ? 0xFFFFFFFF : quint32(directory.size()));
    put32(archive, zip64 ? 0xFFFFFFFF : directoryOffset);
    put16(archive, quint16(comment.size()));
    archive += comment;
    return archive;
}

} // namespace wordlark::test
