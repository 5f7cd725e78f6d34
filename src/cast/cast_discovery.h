#pragma once

#include "cast/cast_device.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace wordlark {

// Where and how the mDNS question is asked. Tests point the group and port at a
// responder of their own on loopback and hand in the loopback interface only.
struct CastDiscoveryOptions {
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    QHostAddress group = QHostAddress(QStringLiteral("224.0.0.251"));
    quint16 port = 5353;
    // Interfaces to ask on; none given means every interface of the machine.
    std::optional<QList<QNetworkInterface>> interfaces;
    int rounds = 3;
    std::chrono::milliseconds roundInterval{1000};
    std::chrono::milliseconds finalWait{1000};
};

// Asks for Cast receivers by multicast DNS and returns those that answered, by name.
QCoro::Task<QList<CastDevice>> discoverCastDevices(CastDiscoveryOptions options = {});

// The addresses of the private /24 networks around the given interface
// addresses, without the interfaces' own, in order and without repeats.
QList<QHostAddress> castScanAddresses(const QList<QNetworkAddressEntry> &interfaceAddresses);

struct CastScanOptions {
    // Addresses to probe; none given means castScanAddresses() of this machine.
    std::optional<QList<QHostAddress>> addresses;
    quint16 port = 8009;
    int batchSize = 64;
    std::chrono::milliseconds probeTimeout{1500};
};

// Probes addresses for the Cast TLS port, for networks that drop multicast.
QCoro::Task<QList<CastDevice>> scanForCastDevices(CastScanOptions options = {});

} // namespace wordlark
