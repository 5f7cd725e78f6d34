/*
 * Finds Cast receivers in two independent ways. discoverCastDevices() sends a multicast DNS query
 * through the chosen interfaces in several rounds and collects parsed answers while it sleeps.
 * scanForCastDevices() instead tries TLS connections to many addresses in batches, taking them
 * from castScanAddresses() when the options give none. Both are coroutines that need a running
 * event loop, since answers and timers arrive through it.
 */
#include "cast/cast_discovery.h"

#include "base/errors.h"
#include "cast/mdns_answer.h"
#include "cast/open_tls.h"

#include <QMap>
#include <QNetworkDatagram>
#include <QSet>
#include <QUdpSocket>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <memory>

namespace wordlark {

namespace {

bool isPrivateIPv4(const QHostAddress &address) {
    static const QPair<QHostAddress, int> kPrivate[] = {
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
    };
    return std::any_of(std::begin(kPrivate), std::end(kPrivate),
                       [&](const auto &subnet) { return address.isInSubnet(subnet); });
}

QList<QNetworkAddressEntry> machineAddresses() {
    QList<QNetworkAddressEntry> entries;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces())
        entries += interface.addressEntries();
    return entries;
}

void chooseMulticastInterface(QUdpSocket &socket, const QNetworkInterface &interface) {
    const auto entries = interface.addressEntries();
    const bool hasIPv4 = std::any_of(entries.begin(), entries.end(), [](const QNetworkAddressEntry &entry) {
        return entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
    });
    // An invalid interface puts the query back on the system's default route.
    socket.setMulticastInterface(hasIPv4 ? interface : QNetworkInterface());
}

CastDevice probedDevice(const QHostAddress &address, quint16 port) {
    CastDevice device;
    device.id = address.toString();
    device.name = QStringLiteral("Cast device at ") + device.id;
    device.address = address;
    device.port = port;
    return device;
}

// A completed TLS connection is the whole test: no Cast message is exchanged, so the device gets
// its address as id and its model stays empty. The socket is aborted on both outcomes.
QCoro::Task<std::optional<CastDevice>> probe(QHostAddress address, quint16 port,
                                             std::chrono::milliseconds timeout) {
    QSslSocket socket;
    const bool answered = co_await openTls(&socket, address, port, timeout);
    socket.abort();
    if (!answered)
        co_return std::nullopt;
    co_return probedDevice(address, port);
}

} // namespace

QCoro::Task<QList<CastDevice>> discoverCastDevices(CastDiscoveryOptions options) {
    QUdpSocket socket;
    QMap<QString, CastDevice> found;
    // Port 0 takes a free port. Multicast DNS responders answer a query from a port other than
    // 5353 directly to the sender, so the group needs no joining. A failed bind gives an empty
    // list, not an exception.
    if (!socket.bind(options.bindAddress, 0))
        co_return QList<CastDevice>{};
    socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
    // The handler refers to locals of this coroutine, which stay alive while it is suspended in
    // the sleeps below. It drains the socket because one signal may stand for several datagrams.
    QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [&socket, &found] {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram();
            try {
                // Devices are keyed by id, so repeated answers from several rounds or interfaces
                // leave one entry, the latest.
                if (auto device = mdns::_parseAnswer(datagram.data(), datagram.senderAddress()))
                    found.insert(device->id, *device);
            } catch (const FormatError &) {
                // Not an answer we can read; other services talk on this port too.
            }
        }
    });

    const QByteArray query = mdns::castQuery();
    const QList<QNetworkInterface> interfaces =
        options.interfaces.value_or(QNetworkInterface::allInterfaces());
    for (int round = 0; round < options.rounds; ++round) {
        for (const QNetworkInterface &interface : interfaces) {
            chooseMulticastInterface(socket, interface);
            socket.writeDatagram(query, options.group, options.port);
        }
        co_await QCoro::sleepFor(options.roundInterval);
    }
    // With the defaults, three rounds of 1000 ms plus this wait take about four seconds.
    co_await QCoro::sleepFor(options.finalWait);
    socket.close();

    QList<CastDevice> devices = found.values();
    std::stable_sort(devices.begin(), devices.end(), [](const CastDevice &a, const CastDevice &b) {
        return a.name.compare(b.name, Qt::CaseSensitive) < 0;
    });
    co_return devices;
}

QList<QHostAddress> castScanAddresses(const QList<QNetworkAddressEntry> &interfaceAddresses) {
    QList<QHostAddress> addresses;
    QSet<quint32> seen;
    for (const QNetworkAddressEntry &entry : interfaceAddresses) {
        const QHostAddress ip = entry.ip();
        if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || !isPrivateIPv4(ip))
            continue;
        const quint32 own = ip.toIPv4Address();
        for (quint32 host = 1; host <= 254; ++host) {
            const quint32 candidate = (own & 0xFFFFFF00u) | host;
            if (candidate == own || seen.contains(candidate))
                continue;
            seen.insert(candidate);
            addresses += QHostAddress(candidate);
        }
    }
    return addresses;
}

QCoro::Task<QList<CastDevice>> scanForCastDevices(CastScanOptions options) {
    const QList<QHostAddress> addresses = options.addresses.value_or(castScanAddresses(machineAddresses()));
    QList<CastDevice> devices;
    for (qsizetype start = 0; start < addresses.size(); start += options.batchSize) {
        const qsizetype end = std::min(addresses.size(), start + options.batchSize);
        // Calling a QCoro task starts it at once, so the probes of a batch run side by side and
        // the awaits below collect them in address order. With 253 addresses and a batch size of
        // 64 the batches hold 64, 64, 64 and 61.
        std::vector<QCoro::Task<std::optional<CastDevice>>> probes;
        for (qsizetype i = start; i < end; ++i)
            probes.push_back(probe(addresses[i], options.port, options.probeTimeout));
        for (auto &pending : probes)
            if (auto device = co_await pending)
                devices += *device;
    }
    co_return devices;
}

} // namespace wordlark
