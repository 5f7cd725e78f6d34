/*
 * Builds the multicast DNS question for Cast services and turns an answer packet into at most one
 * CastDevice. _parseAnswer() walks the header, questions and records with a moving position and
 * gathers values from the records before choosing among them, because records may come in any
 * order. Malformed packets raise FormatError, while a readable packet with neither a Cast instance
 * nor a friendly name gives none.
 */
#include "cast/mdns_answer.h"

#include "base/errors.h"
#include "puzzle/clean_text.h"

#include <QHash>
#include <QStringList>

namespace wordlark::mdns {

namespace {

const QString kCastService = QStringLiteral("_googlecast._tcp.local");

enum RecordType : quint16 { kTypeA = 1, kTypePtr = 12, kTypeTxt = 16, kTypeSrv = 33 };

// Reads big-endian and does no bounds check of its own: callers have to make sure that position +
// 1 lies inside the packet.
quint16 read16(const QByteArray &packet, int position) {
    return quint16((quint8(packet[position]) << 8) | quint8(packet[position + 1]));
}

// Key/value pairs of a TXT record's strings; later keys replace earlier ones.
void readTxt(const QByteArray &packet, int start, int end, QHash<QString, QString> &txt) {
    int position = start;
    while (position < end) {
        const int length = quint8(packet[position]);
        ++position;
        if (position + length > end)
            return;
        const QString text = QString::fromUtf8(packet.constData() + position, length);
        position += length;
        // Strings without '=' or with an empty key are skipped. The first '=' splits, so a=b=c
        // gives key a and value b=c.
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals > 0)
            txt.insert(text.left(equals), text.mid(equals + 1));
    }
}

QString firstNonEmpty(std::initializer_list<QString> candidates) {
    for (const QString &candidate : candidates)
        if (!candidate.isEmpty())
            return candidate;
    return {};
}

} // namespace

QByteArray castQuery() {
    // The twelve header bytes are zero except for a question count of 1.
    QByteArray query("\0\0\0\0\0\1\0\0\0\0\0\0", 12);
    for (const QString &label : kCastService.split(QLatin1Char('.'))) {
        query += char(label.size());
        query += label.toLatin1();
    }
    query += '\0';
    // Record type 12 (PTR) and class 1 (internet) close the question.
    query += QByteArray("\0\x0c\0\x01", 4);
    return query;
}

// On return, position is just past the name as stored where reading began. After a compression
// pointer that is two bytes beyond the first pointer, wherever the labels themselves were found.
QString readName(const QByteArray &packet, int &position) {
    QStringList labels;
    int cursor = position;
    bool jumped = false;
    for (int steps = 0;; ++steps) {
        // Pointers can form a loop, so the number of steps is limited as well as the cursor.
        if (steps > kMaxNameSteps || cursor >= packet.size())
            throw FormatError(QStringLiteral("bad name"));
        const int length = quint8(packet[cursor]);
        if (length == 0) {
            ++cursor;
            break;
        }
        if (length >= 192) {
            if (cursor + 1 >= packet.size())
                throw FormatError(QStringLiteral("bad pointer"));
            // The low six bits and the next byte form an offset from the start of the packet: 0xC0
            // 0x0C means byte 12, right after the header.
            const int offset = ((length & 0x3F) << 8) | quint8(packet[cursor + 1]);
            if (!jumped)
                position = cursor + 2;
            jumped = true;
            cursor = offset;
            continue;
        }
        if (cursor + 1 + length > packet.size())
            throw FormatError(QStringLiteral("bad label"));
        labels += QString::fromUtf8(packet.constData() + cursor + 1, length);
        cursor += 1 + length;
    }
    if (!jumped)
        position = cursor;
    return labels.join(QLatin1Char('.'));
}

std::optional<CastDevice> _parseAnswer(const QByteArray &packet, const QHostAddress &sender) {
    if (packet.size() < 12)
        throw FormatError(QStringLiteral("short header"));
    const int records = read16(packet, 6) + read16(packet, 8) + read16(packet, 10);
    if (records > kMaxRecords)
        throw FormatError(QStringLiteral("too many records"));

    int position = 12;
    const int questions = read16(packet, 4);
    for (int i = 0; i < questions; ++i) {
        readName(packet, position);
        position += 4;
    }

    QString instance;
    QString srvTarget;
    std::optional<int> srvPort;
    std::optional<QHostAddress> address;
    QHash<QString, QString> txt;
    for (int i = 0; i < records; ++i) {
        const QString name = readName(packet, position);
        // Ten fixed bytes follow the name: type 2, class 2, lifetime 4 and data length 2.
        if (position + 10 > packet.size())
            throw FormatError(QStringLiteral("short record"));
        const quint16 type = read16(packet, position);
        const int length = read16(packet, position + 8);
        const int data = position + 10;
        if (data + length > packet.size())
            throw FormatError(QStringLiteral("short record"));
        switch (type) {
        case kTypePtr:
            if (name.toLower() == kCastService) {
                int at = data;
                instance = readName(packet, at);
            }
            break;
        case kTypeA:
            if (length == 4)
                address =
                    QHostAddress(quint32((quint32(read16(packet, data)) << 16) | read16(packet, data + 2)));
            break;
        case kTypeTxt:
            readTxt(packet, data, data + length, txt);
            break;
        case kTypeSrv:
            // Priority, weight and port take six bytes, so a record with a target is longer than
            // that.
            if (length > 6) {
                srvPort = read16(packet, data + 4);
                int at = data + 6;
                srvTarget = readName(packet, at);
            }
            break;
        default:
            break;
        }
        // The declared length sets where the next record starts, however far a name inside the
        // data was read.
        position = data + length;
    }

    if (instance.isEmpty() && !txt.contains(QStringLiteral("fn")))
        return std::nullopt;

    CastDevice device;
    device.id = firstNonEmpty({txt.value(QStringLiteral("id")), instance, srvTarget, sender.toString()});
    // Without fn the first label of the instance is used: Den._googlecast._tcp.local gives Den.
    const QString name =
        cleanText(txt.contains(QStringLiteral("fn")) ? txt.value(QStringLiteral("fn"))
                                                     : instance.section(QLatin1Char('.'), 0, 0),
                  60);
    device.name = name.isEmpty() ? QStringLiteral("Chromecast") : name;
    device.model = cleanText(txt.value(QStringLiteral("md")), 40);
    device.address = address.value_or(sender);
    device.port = srvPort.value_or(8009);
    return device;
}

} // namespace wordlark::mdns
