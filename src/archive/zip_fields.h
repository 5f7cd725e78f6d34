#pragma once

#include <QByteArray>
#include <QtEndian>

// Zip records store their numbers little-endian; callers check the bounds.
namespace wordlark {

inline quint16 zipU16(const QByteArray &bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

inline quint32 zipU32(const QByteArray &bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

} // namespace wordlark
