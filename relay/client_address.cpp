#include "relay/client_address.h"

namespace wordlark {

QHostAddress clientAddress(const QHostAddress &peer, const HttpRequest &request,
                           const QList<QHostAddress> &trustedProxies) {
    bool trusted = false;
    for (const QHostAddress &proxy : trustedProxies)
        trusted = trusted || proxy.isEqual(peer, QHostAddress::TolerantConversion);
    if (!trusted)
        return peer;
    const QList<QByteArray> hops = request.headers.value("x-forwarded-for").split(',');
    const QHostAddress forwarded(QString::fromLatin1(hops.last().trimmed()));
    return forwarded.isNull() ? peer : forwarded;
}

QString clientName(const QHostAddress &address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    if (address.isLoopback())
        return QStringLiteral("::1");
    Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

} // namespace wordlark
