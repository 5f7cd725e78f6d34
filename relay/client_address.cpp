/*
 * Settles which address a connection counts as, then turns it into text that is the same for a
 * whole IPv6 /64.
 */
#include "relay/client_address.h"

#include <algorithm>

namespace wordlark {

bool isTrustedProxy(const QHostAddress &peer, const QList<QHostAddress> &trustedProxies) {
    // Tolerant comparison lets an IPv4 proxy match its IPv6-mapped form.
    return std::any_of(trustedProxies.begin(), trustedProxies.end(), [&peer](const QHostAddress &proxy) {
        return proxy.isEqual(peer, QHostAddress::TolerantConversion);
    });
}

QHostAddress clientAddress(const QHostAddress &peer, const HttpRequest &request,
                           const QList<QHostAddress> &trustedProxies) {
    if (!isTrustedProxy(peer, trustedProxies))
        return peer;
    // Earlier entries may come from the client itself. Without the header the list holds one empty
    // item, which parses as null and yields the peer.
    const QList<QByteArray> hops = request.headers.value("x-forwarded-for").split(',');
    const QHostAddress forwarded(QString::fromLatin1(hops.last().trimmed()));
    return forwarded.isNull() ? peer : forwarded;
}

QString ipv6Network(const QHostAddress &address, int prefixBits) {
    Q_IPV6ADDR bytes = address.toIPv6Address();
    // Clears the bits after the prefix: with 64, the first is the top bit of byte 8.
    for (int bit = prefixBits; bit < 128; ++bit)
        bytes[bit / 8] &= quint8(~(0x80u >> (bit % 8)));
    return QHostAddress(bytes).toString() + QLatin1Char('/') + QString::number(prefixBits);
}

QString clientName(const QHostAddress &address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    // Otherwise loopback would be named "::/64".
    if (address.isLoopback())
        return QStringLiteral("::1");
    return ipv6Network(address, 64);
}

} // namespace wordlark
