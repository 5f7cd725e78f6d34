/*
 * Turns messages between instances into bytes and back. The kind letter, code, cid and sender each
 * end with a line break, and the rest is payload, in which MoveNotice packs its flags as letters.
 */
#include "relay/cluster_message.h"

#include <QByteArrayView>

namespace wordlark {

namespace {

// Holds the letter of each Kind; decode() rejects others, so a new Kind needs its letter here too.
constexpr QByteArrayView kKinds = "ofctadkrewbm";

} // namespace

QByteArray ClusterMessage::encode() const {
    const QByteArray codeBytes = code.toLatin1();
    QByteArray out;
    // The 5 is the kind byte and four line breaks.
    out.reserve(payload.size() + codeBytes.size() + cid.size() + sender.size() + 5);
    out.append(char(kind));
    out.append('\n');
    out.append(codeBytes);
    out.append('\n');
    out.append(cid);
    out.append('\n');
    out.append(sender);
    out.append('\n');
    out.append(payload);
    return out;
}

std::optional<ClusterMessage> ClusterMessage::decode(const QByteArray &bytes) {
    if (bytes.size() < 2 || !kKinds.contains(bytes[0]) || bytes[1] != '\n')
        return std::nullopt;
    ClusterMessage message;
    message.kind = Kind(bytes[0]);
    qsizetype start = 2;
    // The order must match encode(); the null slot stands for the code, which needs converting to
    // QString.
    QByteArray *fields[] = {nullptr, &message.cid, &message.sender};
    for (QByteArray *field : fields) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            return std::nullopt;
        const QByteArray value = bytes.mid(start, end - start);
        if (field)
            *field = value;
        else
            message.code = QString::fromLatin1(value);
        start = end + 1;
    }
    message.payload = bytes.mid(start);
    return message;
}

QByteArray MoveNotice::encode() const {
    return QByteArray(hostThere ? "h" : "") + (ownerLost ? "l" : "");
}

// An empty payload means both flags are false.
MoveNotice MoveNotice::decode(const QByteArray &payload) {
    return MoveNotice{payload.contains('h'), payload.contains('l')};
}

} // namespace wordlark
