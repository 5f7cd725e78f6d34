#pragma once

#include "base/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace wordlark {

namespace castns {
inline const QString kConnection = QStringLiteral("urn:x-cast:com.google.cast.tp.connection");
inline const QString kHeartbeat = QStringLiteral("urn:x-cast:com.google.cast.tp.heartbeat");
inline const QString kReceiver = QStringLiteral("urn:x-cast:com.google.cast.receiver");
inline const QString kApplication = QStringLiteral("urn:x-cast:app.wordlark");
} // namespace castns

// The platform receiver every device runs.
inline const QString kPlatformReceiver = QStringLiteral("receiver-0");

// Frames longer than this end the connection.
inline constexpr quint32 kMaxCastFrame = 1'048'576;

// A Cast v2 message with a JSON payload, as read from the wire.
struct CastMessage {
    QString sourceId;
    QString destinationId;
    QString ns;
    Json payload; // always an object
};

// The protobuf bytes of a string-payload message (without the frame length).
QByteArray encodeCastMessage(const QString &sourceId, const QString &destinationId, const QString &ns,
                             const QByteArray &payloadUtf8);

// Reads a message; none when it is unreadable or its payload is not a JSON object.
std::optional<CastMessage> decodeCastMessage(const QByteArray &bytes);

// The 4-byte big-endian length followed by the message.
QByteArray frameCastMessage(const QByteArray &message);

} // namespace wordlark
