#pragma once

// Hand-made mDNS answers for the cases where a fixture file would only obscure
// what is being checked.

#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace wordlark::test {

inline QByteArray be16(quint16 value) {
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray dnsName(const QList<QByteArray> &labels) {
    QByteArray out;
    for (const QByteArray &label : labels)
        out += char(label.size()) + label;
    return out + '\0';
}

inline QByteArray dnsRecord(const QByteArray &owner, quint16 type, const QByteArray &data) {
    return owner + be16(type) + be16(1) + QByteArray("\0\0\0\x78", 4) + be16(quint16(data.size())) + data;
}

inline QByteArray txtData(const QList<QByteArray> &strings) {
    QByteArray out;
    for (const QByteArray &s : strings)
        out += char(s.size()) + s;
    return out;
}

// A response whose records are all answers.
inline QByteArray dnsAnswer(const QList<QByteArray> &records) {
    return QByteArray(6, '\0') + be16(quint16(records.size())) + QByteArray(4, '\0') + records.join();
}

inline const QByteArray kCastServiceName = dnsName({"_googlecast", "_tcp", "local"});

inline QByteArray castInstance(const QByteArray &label) {
    return dnsName({label, "_googlecast", "_tcp", "local"});
}

inline QByteArray castPtr(const QByteArray &label) {
    return dnsRecord(kCastServiceName, 12, castInstance(label));
}

inline QByteArray srvData(quint16 port, const QByteArray &target) {
    return QByteArray(4, '\0') + be16(port) + target;
}

// An answer for a Cast device listening on `port`; without an A record the
// device is at the sender's address, 127.0.0.1.
inline QByteArray castDeviceAnswer(quint16 port, const QByteArray &name, const QByteArray &model) {
    return dnsAnswer({castPtr(name),
                      dnsRecord(castInstance(name), 16, txtData({"fn=" + name, "md=" + model})),
                      dnsRecord(castInstance(name), 33, srvData(port, dnsName({"tv", "local"})))});
}

} // namespace wordlark::test
