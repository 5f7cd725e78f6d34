/*
 * Checks a .puz file by walking its layout from header to last section and recomputing the
 * checksums stored on the way. Damage that makes the layout unreadable ends the check with a
 * single message, while wrong checksums are gathered so that one run reports them together. The
 * position reached after the strings is where the sections begin.
 */
#include "testsupport/puz_checksums.h"

namespace wordlark::test {

quint16 puzChecksum(QByteArrayView data, quint16 sum) {
    for (const char byte : data) {
        // Rotates the sum right by one bit, the lowest bit wrapping to the top, then adds the byte
        // modulo 65536. From sum 1 the byte 'A' (0x41) gives 0x8000 and then 0x8041. Empty data
        // returns the sum unchanged.
        sum = (sum & 1) ? quint16((sum >> 1) + 0x8000) : quint16(sum >> 1);
        sum = quint16(sum + quint8(byte));
    }
    return sum;
}

namespace {

quint16 u16(const QByteArray &bytes, qsizetype at) {
    // The casts keep bytes above 127 from turning negative and spilling into the other half.
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

} // namespace

QStringList puzChecksumProblems(const QByteArray &bytes) {
    if (bytes.size() < 52)
        return {QStringLiteral("shorter than a header")};
    const int width = quint8(bytes[0x2C]);
    const int height = quint8(bytes[0x2D]);
    const int n = width * height;
    const int clueCount = u16(bytes, 0x2E);
    // Checked first because mid() would quietly return shorter grids.
    if (bytes.size() < 52 + 2 * n)
        return {QStringLiteral("grids cut short")};
    const QByteArray solution = bytes.mid(52, n);
    const QByteArray fill = bytes.mid(52 + n, n);

    // Title, author, copyright, the clues and the notes, each NUL-terminated.
    QList<QByteArray> strings;
    qsizetype at = 52 + 2 * n;
    // Empty strings are stored too, so index 3 is the first clue and the last entry is the notes.
    for (int i = 0; i < 3 + clueCount + 1; ++i) {
        const qsizetype end = bytes.indexOf('\0', at);
        if (end < 0)
            return {QStringLiteral("strings cut short")};
        strings.append(bytes.mid(at, end - at));
        at = end + 1;
    }
    auto texts = [&](quint16 sum) {
        for (int i = 0; i < 3; ++i) {
            if (!strings[i].isEmpty())
                sum = puzChecksum(strings[i] + '\0', sum);
        }
        for (int i = 3; i < 3 + clueCount; ++i)
            sum = puzChecksum(strings[i], sum);
        if (!strings.last().isEmpty())
            sum = puzChecksum(strings.last() + '\0', sum);
        return sum;
    };

    QStringList problems;
    const quint16 header = puzChecksum(bytes.mid(0x2C, 8), 0);
    // These four sums start from zero independently, whereas the file checksum below is one chain
    // through header, solution, fill and strings.
    const quint16 parts[4] = {header, puzChecksum(solution, 0), puzChecksum(fill, 0), texts(0)};
    quint16 file = puzChecksum(fill, puzChecksum(solution, header));
    file = texts(file);
    if (u16(bytes, 0x00) != file)
        problems << QStringLiteral("file checksum");
    if (u16(bytes, 0x0E) != header)
        problems << QStringLiteral("header checksum");
    const char mask[] = "ICHEATED";
    // Low bytes are masked with "ICHE" and high bytes with "ATED". A header sum of 0x1234 is
    // stored as 'I' ^ 0x34 = 0x7D at 0x10 and 'A' ^ 0x12 = 0x53 at 0x14.
    for (int k = 0; k < 4; ++k) {
        if (quint8(bytes[0x10 + k]) != quint8(mask[k] ^ (parts[k] & 0xFF)) ||
            quint8(bytes[0x14 + k]) != quint8(mask[k + 4] ^ (parts[k] >> 8)))
            problems << QStringLiteral("masked checksum %1").arg(k);
    }

    // A section is a four-byte name, length, checksum, data and a NUL that the length leaves out.
    while (at + 8 <= bytes.size()) {
        const QByteArray name = bytes.mid(at, 4);
        const int length = u16(bytes, at + 4);
        if (at + 8 + length + 1 > bytes.size()) {
            problems << QStringLiteral("section %1 cut short").arg(QString::fromLatin1(name));
            // The position stays at the cut section, so its bytes are also reported as stray
            // below.
            break;
        }
        if (u16(bytes, at + 6) != puzChecksum(bytes.mid(at + 8, length), 0))
            problems << QStringLiteral("section %1 checksum").arg(QString::fromLatin1(name));
        if (bytes[at + 8 + length] != '\0')
            problems << QStringLiteral("section %1 not NUL-terminated").arg(QString::fromLatin1(name));
        at += 8 + length + 1;
    }
    if (at != bytes.size())
        problems << QStringLiteral("%1 stray bytes at the end").arg(bytes.size() - at);
    return problems;
}

} // namespace wordlark::test
