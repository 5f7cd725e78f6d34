#pragma once

// The small DNS reader behind Cast discovery; only the discovery and its tests use it.

#include "cast/cast_device.h"

#include <QByteArray>
#include <QHostAddress>

#include <optional>

namespace wordlark::mdns {

inline constexpr int kMaxRecords = 64;
inline constexpr int kMaxNameSteps = 64;

// The PTR question for "_googlecast._tcp.local".
QByteArray castQuery();

// Reads the (possibly compressed) name at `position` and moves `position` past
// it in the record. Throws FormatError "bad label", "bad pointer" or "bad name".
QString readName(const QByteArray &packet, int &position);

// The Cast device an mDNS answer describes, or none when the datagram answers
// something else. Throws FormatError when the datagram is malformed.
std::optional<CastDevice> _parseAnswer(const QByteArray &packet, const QHostAddress &sender);

} // namespace wordlark::mdns
