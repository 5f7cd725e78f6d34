#pragma once

#include <QString>

#include <optional>

namespace wordlark {

// The host's end of one connected peer: a LAN WebSocket or a relay joiner.
// The session treats both alike except for admission details and broadcasts.
class Link {
public:
    virtual ~Link() = default;

    // One session message to this peer; errors are swallowed.
    virtual void send(const QString &text) = 0;
    // Drops the peer.
    virtual void close() = 0;
    // The remote address, or for a relay joiner the relay's name for it; the
    // key for wrong codes and removals.
    virtual QString peerAddress() const = 0;

    // Set once admitted (a player id or a screen id).
    std::optional<QString> playerId;
};

} // namespace wordlark
