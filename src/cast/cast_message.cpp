/*
 * Writes and reads Cast messages in the protobuf wire format by hand, using just varint and
 * length-delimited fields. encodeCastMessage() builds the bytes and frameCastMessage() puts the
 * length before them, while decodeCastMessage() expects that length to be removed already.
 * Unreadable wire data gives an empty optional.
 */
#include "cast/cast_message.h"

#include "base/outside_json.h"

#include <QtEndian>

namespace wordlark {

namespace {

enum WireType { kVarint = 0, kLengthDelimited = 2 };
// Nine bytes carry 63 bits, so the largest shift in readVarint() is 56 and stays within a quint64.
constexpr int kMaxVarintBytes = 9;

// Seven bits go into each byte, lowest first, with the top bit set on all but the last: 300
// becomes 0xAC 0x02.
void writeVarint(QByteArray &out, quint64 value) {
    while (value >= 0x80) {
        out += char((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += char(value);
}

// The key holds the field number above three bits of wire type, so field 2 gives 2 << 3 | 2 =
// 0x12.
void writeString(QByteArray &out, int field, const QByteArray &bytes) {
    writeVarint(out, quint64(field << 3 | kLengthDelimited));
    writeVarint(out, quint64(bytes.size()));
    out += bytes;
}

std::optional<quint64> readVarint(const QByteArray &bytes, qsizetype &position) {
    quint64 value = 0;
    for (int i = 0; i < kMaxVarintBytes && position < bytes.size(); ++i) {
        const quint8 byte = quint8(bytes[position++]);
        value |= quint64(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80))
            return value;
    }
    return std::nullopt;
}

} // namespace

QByteArray encodeCastMessage(const QString &sourceId, const QString &destinationId, const QString &ns,
                             const QByteArray &payloadUtf8) {
    QByteArray out;
    writeVarint(out, 1 << 3 | kVarint);
    writeVarint(out, 0); // protocol version CASTV2_1_0
    writeString(out, 2, sourceId.toUtf8());
    writeString(out, 3, destinationId.toUtf8());
    writeString(out, 4, ns.toUtf8());
    writeVarint(out, 5 << 3 | kVarint);
    writeVarint(out, 0); // string payload
    writeString(out, 6, payloadUtf8);
    return out;
}

std::optional<CastMessage> decodeCastMessage(const QByteArray &bytes) {
    std::optional<QString> source, destination, ns;
    std::optional<QByteArray> payload;
    qsizetype position = 0;
    while (position < bytes.size()) {
        const auto key = readVarint(bytes, position);
        if (!key)
            return std::nullopt;
        const quint64 field = *key >> 3;
        switch (*key & 7) {
        case kVarint:
            if (!readVarint(bytes, position))
                return std::nullopt;
            break;
        case kLengthDelimited: {
            const auto length = readVarint(bytes, position);
            // The length is compared unsigned with the bytes left, before the cast to qsizetype,
            // so a huge value cannot turn negative and move the position backwards.
            if (!length || *length > quint64(bytes.size() - position))
                return std::nullopt;
            const QByteArray value = bytes.mid(position, qsizetype(*length));
            position += qsizetype(*length);
            if (field == 2)
                source = QString::fromUtf8(value);
            else if (field == 3)
                destination = QString::fromUtf8(value);
            else if (field == 4)
                ns = QString::fromUtf8(value);
            else if (field == 6)
                payload = value;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    // A missing destination is tolerated and becomes an empty string, but the other three are
    // required. A repeated field keeps its last value.
    if (!source || !ns || !payload)
        return std::nullopt;
    // Reading the payload as UTF-8 with replacements before parsing keeps a
    // malformed sequence from rejecting an otherwise good message.
    std::optional<Json> json = tryParseOutsideJson(QString::fromUtf8(*payload).toUtf8());
    if (!json || !json->is_object())
        return std::nullopt;
    return CastMessage{*source, destination.value_or(QString()), *ns, std::move(*json)};
}

QByteArray frameCastMessage(const QByteArray &message) {
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(message.size()), frame.data());
    return frame + message;
}

} // namespace wordlark
