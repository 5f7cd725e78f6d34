#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace wordlark {

// The letters and digits of room codes: A–Z and 2–9 without I, L and O, which
// players confuse with 1 and 0.
inline constexpr char kRoomCodeAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr int kRoomCodeLength = 6;

// A room code from the system's secure random source.
QString newRoomCode();
// 24 lowercase hexadecimal digits from the system's secure random source.
QByteArray newResumeToken();
// Compares secrets in a time that does not depend on where they differ.
bool sameSecret(QByteArrayView a, QByteArrayView b);

} // namespace wordlark
