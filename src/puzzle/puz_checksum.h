#pragma once

#include <QByteArrayView>

namespace wordlark {

// The Across Lite checksum: for each byte, rotate the 16-bit sum right by one
// bit, then add the byte.
inline quint16 puzChecksum(QByteArrayView bytes, quint16 seed = 0) {
    for (const char byte : bytes) {
        seed = quint16((seed >> 1) | ((seed & 1) << 15));
        seed = quint16(seed + quint8(byte));
    }
    return seed;
}

} // namespace wordlark
