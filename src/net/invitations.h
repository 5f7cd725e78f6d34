#pragma once

#include <QString>

#include <optional>

namespace wordlark {

// The link that opens WORDLARK on the game with this room code.
QString inviteLink(const QString &code);

// The message a host sends to invite friends. A Global game invites through
// its link and room code; a Local Wi-Fi game names the code only when joiners
// must enter it.
QString inviteText(bool global, const QString &code, bool codeRequired);

// A code as shown to be read out: its characters separated by spaces, each
// one a bullet when `hidden` (streamer mode).
QString spacedCode(const QString &code, bool hidden = false);

// The room code in an opened link ("…/join/CODE" or "…?join=CODE"),
// upper-cased, or nothing.
std::optional<QString> joinCodeIn(const QString &text);

} // namespace wordlark
