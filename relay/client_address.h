#pragma once

#include "relay/web_socket_connection.h"

#include <QHostAddress>
#include <QList>
#include <QString>

namespace wordlark {

bool isTrustedProxy(const QHostAddress &peer, const QList<QHostAddress> &trustedProxies);

// The client behind a connection: the peer itself, or the address a trusted
// proxy put last into X-Forwarded-For.
QHostAddress clientAddress(const QHostAddress &peer, const HttpRequest &request,
                           const QList<QHostAddress> &trustedProxies);

// An IPv6 address's network as "prefix/bits".
QString ipv6Network(const QHostAddress &address, int prefixBits);

// The text that names a client to hosts and keys its rate limits: an IPv4
// address in dotted form, an IPv6 address by its /64 network (one household
// or device holds a whole /64, and the text stays within 32 characters).
QString clientName(const QHostAddress &address);

} // namespace wordlark
