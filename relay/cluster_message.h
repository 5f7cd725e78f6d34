#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace wordlark {

// What relay instances tell each other about a room. The instance that holds
// a room's host owns the room; the others hold some of its joiners.
struct ClusterMessage {
    enum class Kind : char {
        // Joiner side to owner.
        Open = 'o',  // payload: the joiner's who-text
        From = 'f',  // payload: a frame the joiner sent
        Close = 'c', // the joiner's connection ended
        // Owner to joiner side.
        To = 't',     // payload: a frame for one joiner
        All = 'a',    // payload: a frame for every admitted joiner but `cid`
        Admit = 'd',  // the joiner sent a valid hello
        Kick = 'k',   // drop the joiner
        Refuse = 'r', // payload: why the joiner cannot join now
        End = 'e',    // the room ended; payload, when `cid` is "1": the last frame
        Away = 'w',   // the host's connection dropped
        Back = 'b',   // it returned
        Moved = 'm',  // `sender` owns the room now (its host resumed there)
    };

    Kind kind = Kind::Open;
    QString code;
    QByteArray cid;
    QByteArray sender;
    QByteArray payload;

    // One line per field before the payload, which may hold anything; codes,
    // cids and instance names never hold a line break.
    QByteArray encode() const;
    static std::optional<ClusterMessage> decode(const QByteArray &bytes);
};

// What a Moved message says besides the new owner.
struct MoveNotice {
    // The host is connected to the new owner (else it is away there).
    bool hostThere = false;
    // The previous owner was gone, and with it whatever was on its way.
    bool ownerLost = false;

    QByteArray encode() const;
    static MoveNotice decode(const QByteArray &payload);
};

} // namespace wordlark
