/*
 * Draws room codes and resume tokens from the system's random generator and compares secrets
 * without stopping at the first difference.
 */
#include "relay/room_codes.h"

#include <QRandomGenerator>

namespace wordlark {

QString newRoomCode() {
    // The closing NUL is not a choice: 32 - 1 = 31 characters.
    constexpr int alphabetSize = int(sizeof(kRoomCodeAlphabet)) - 1;
    QString code;
    code.reserve(kRoomCodeLength);
    for (int i = 0; i < kRoomCodeLength; ++i)
        code.append(QLatin1Char(kRoomCodeAlphabet[QRandomGenerator::system()->bounded(alphabetSize)]));
    return code;
}

QByteArray newResumeToken() {
    QByteArray bytes(12, Qt::Uninitialized);
    // Three 32-bit words fill the 12 bytes exactly, which become 24 digits.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 3);
    return bytes.toHex();
}

bool sameSecret(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of all bytes and is judged only after the loop.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace wordlark
