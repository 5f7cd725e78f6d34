/*
 * Turns the relay's counters and gauges into one text page in the Prometheus exposition format.
 * Plain values go through the metric() helpers, which write the two header lines and the sample
 * together; families with labels are put together by hand, because several samples share one
 * header. The page is built from the two structures passed in, and nothing is kept between calls.
 */
#include "relay/relay_metrics.h"

namespace wordlark {

namespace {

// Takes a value that is already text, so the caller decides its format. With name "rooms" and
// value "3" the sample line reads "wordlark_relay_rooms 3", after its HELP and TYPE lines.
void metric(QByteArray &out, const char *name, const char *type, const char *help, const QByteArray &value) {
    out += "# HELP wordlark_relay_" + QByteArray(name) + ' ' + help + "\n# TYPE wordlark_relay_" + name +
           ' ' + type + "\nwordlark_relay_" + name + ' ' + value + '\n';
}

void metric(QByteArray &out, const char *name, const char *type, const char *help, quint64 value) {
    metric(out, name, type, help, QByteArray::number(value));
}

} // namespace

QByteArray renderMetrics(const RelayMetrics &metrics, const RelayGauges &gauges) {
    QByteArray out;
    metric(out, "rooms", "gauge", "Rooms open.", quint64(gauges.rooms));
    metric(out, "rooms_host_away", "gauge", "Rooms waiting for their host to come back.",
           quint64(gauges.roomsAway));
    // Without a directory the gauge is -1, which the cast to quint64 would turn into
    // 18446744073709551615, so both lines are left out instead.
    if (gauges.directoryRooms >= 0) {
        metric(out, "rooms_elsewhere", "gauge", "Rooms held by another instance with joiners connected here.",
               quint64(gauges.roomsElsewhere));
        metric(out, "directory_rooms", "gauge", "Rooms of all instances in the shared directory.",
               quint64(gauges.directoryRooms));
    }
    // Calling metric() once per role would repeat the header, and the format allows one HELP and
    // one TYPE line per name.
    out += "# HELP wordlark_relay_connections Open connections by role.\n"
           "# TYPE wordlark_relay_connections gauge\n";
    out += "wordlark_relay_connections{role=\"host\"} " + QByteArray::number(gauges.hosts) + '\n';
    out += "wordlark_relay_connections{role=\"joiner\"} " + QByteArray::number(gauges.joiners) + '\n';
    // What is neither host nor joiner: 10 connections with 2 hosts and 5 joiners leave 3. The
    // floor keeps a negative number off the page if the counts disagree.
    out += "wordlark_relay_connections{role=\"other\"} " +
           QByteArray::number(qMax(0, gauges.connections - gauges.hosts - gauges.joiners)) + '\n';
    metric(out, "resident_memory_bytes", "gauge", "Resident memory of the relay.",
           quint64(gauges.residentBytes));
    metric(out, "resident_memory_peak_bytes", "gauge", "Most resident memory the relay has used.",
           quint64(gauges.peakResidentBytes));
    // Formatted here because the quint64 overload would cut the fraction off: 0.0124 is written as
    // 0.012, not 0.
    metric(out, "event_loop_lag_seconds", "gauge", "How late the relay ran due work, worst of the last 10 s.",
           QByteArray::number(gauges.loopLagSeconds, 'f', 3));
    metric(out, "rooms_opened_total", "counter", "Rooms opened.", metrics.roomsOpened);
    metric(out, "rooms_resumed_total", "counter", "Rooms resumed by their host.", metrics.roomsResumed);
    // The test is on the directory, not on the counter, so a relay with a directory shows this
    // counter from zero on.
    if (gauges.directoryRooms >= 0)
        metric(out, "rooms_taken_over_total", "counter", "Rooms resumed here that another instance held.",
               metrics.roomsTakenOver);
    metric(out, "joins_slowed_total", "counter", "Joins held back after too many unknown room codes.",
           metrics.joinsSlowed);
    metric(out, "frames_in_total", "counter", "WebSocket messages received.", metrics.traffic.framesIn);
    metric(out, "frames_out_total", "counter", "WebSocket messages sent.", metrics.traffic.framesOut);
    metric(out, "bytes_in_total", "counter", "Bytes received.", metrics.traffic.bytesIn);
    metric(out, "bytes_out_total", "counter", "Bytes sent.", metrics.traffic.bytesOut);
    // The header is written even when there are no refusals yet. The map is sorted by reason, so
    // the samples keep a stable order. Reasons go into the label as they are and must hold no
    // quote, backslash or line break.
    out += "# HELP wordlark_relay_refusals_total Connections refused or dropped, by reason.\n"
           "# TYPE wordlark_relay_refusals_total counter\n";
    for (auto it = metrics.refusals.cbegin(); it != metrics.refusals.cend(); ++it)
        out += "wordlark_relay_refusals_total{reason=\"" + it.key() + "\"} " +
               QByteArray::number(it.value()) + '\n';
    return out;
}

} // namespace wordlark
