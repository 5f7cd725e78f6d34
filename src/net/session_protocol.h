#pragma once

#include "base/json.h"

#include <QString>

#include <optional>

// The session messages' shared vocabulary: decoding, value checks, ids and the
// texts that more than one side of the protocol uses.
namespace wordlark {

inline constexpr int kProtocolVersion = 3;
// The host reads messages up to this many characters (and LAN frames up to
// this many bytes); joiners read up to kMaxJoinerText.
inline constexpr qsizetype kMaxHostText = 65'536;
inline constexpr qsizetype kMaxJoinerText = 2'097'152;
inline constexpr int kMaxPlayers = 16;

// The object a text holds; none for anything else (not text, malformed JSON,
// another JSON type).
std::optional<Json> _decode(const QString &text);
std::optional<Json> _decode(const Json &value);

// A refusal's reason for the user.
QString _reason(const Json &value);

// Random characters of a-z and 0-9 from the system's secure source.
QString _randomId(int length = 10);

// "host", or 1-16 characters of a-z and 0-9.
bool _idPattern(const QString &id);
std::optional<QString> validId(const Json &value);

// An integer from `low` to `high`.
std::optional<qint64> intIn(const Json &value, qint64 low, qint64 high);
std::optional<QString> textOf(const Json &value);
std::optional<bool> boolOf(const Json &value);
// True only for the JSON boolean true.
bool isTrue(const Json &value);

// One message as the text that travels.
QString encodeMessage(const Json &message);

namespace texts {
QString joinerOutOfDate();
QString hostOutOfDate();
inline constexpr const char *kRemovedBefore = "The host removed you from this game.";
inline constexpr const char *kRemovedNow = "The host removed you from the game.";
inline constexpr const char *kTooManyCodes = "Too many wrong codes. Wait a minute and try again.";
inline constexpr const char *kWrongCode = "That code is not right. Check the code on the host's screen.";
inline constexpr const char *kOnlySameWifi = "This game is only open to players on the same Wi-Fi.";
inline constexpr const char *kNotOpen = "This game isn't open to other players.";
inline constexpr const char *kFull = "This game is full.";
inline constexpr const char *kTooManyScreens = "Too many screens are already watching this game.";
inline constexpr const char *kTurnedAway = "The host turned you away.";
inline constexpr const char *kHostSilent = "The host did not answer.";
inline constexpr const char *kUnreadable = "The host sent something WORDLARK couldn't read.";
inline constexpr const char *kCannotReachLan =
    "Could not reach that game. Make sure both devices are on the same network.";
inline constexpr const char *kNoGameAtAddress = "No WORDLARK game answered at that address.";
inline constexpr const char *kCannotReachServer =
    "Could not reach the WORDLARK server. Check your internet connection.";
} // namespace texts

} // namespace wordlark
