#pragma once

#include "relay/web_socket_connection.h"

#include <QByteArray>
#include <QMap>

namespace wordlark {

// Counters behind the /metrics page.
struct RelayMetrics {
    TrafficCounters traffic;
    quint64 roomsOpened = 0;
    quint64 roomsResumed = 0;
    // Resumed here after another instance held them.
    quint64 roomsTakenOver = 0;
    // Joins held back because their network named too many unknown rooms.
    quint64 joinsSlowed = 0;
    QMap<QByteArray, quint64> refusals; // by reason label

    void refuse(const QByteArray &reason) { ++refusals[reason]; }
};

// What is open right now.
struct RelayGauges {
    int rooms = 0;
    int roomsAway = 0;
    // Rooms owned by another instance with joiners connected here.
    int roomsElsewhere = 0;
    // Rooms of every instance in the shared directory; -1 without one.
    qint64 directoryRooms = -1;
    int hosts = 0;
    int joiners = 0;
    int connections = 0;
    qint64 residentBytes = 0;
    qint64 peakResidentBytes = 0;
    double loopLagSeconds = 0;
};

// The Prometheus text format of the counters and gauges.
QByteArray renderMetrics(const RelayMetrics &metrics, const RelayGauges &gauges);

} // namespace wordlark
