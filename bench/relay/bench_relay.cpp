// Load on a relay: rooms of one host and several joiners on 127.0.0.1, every
// joiner typing a few edits a second, each edit fanned out by its host to the
// whole room. Measures delivered frames per second, delivery latency, and the
// relay's CPU and memory; the same load then goes to three instances sharing
// rooms through Redis (hosts and joiners spread over them, CPU per delivered
// frame per instance and Redis's own CPU), and to a plain Node.js relay on the
// ws package (node-relay/relay.js) for comparison.
//
// bench_relay [--rooms N] [--joiners N] [--rate EDITS_PER_SECOND] [--seconds N]
//
// A run on a 2-core machine busy with other builds (load 6.6), 20 rooms x 15
// joiners at 5 edits/s: one instance 22,426 frames/s delivered, p50 28.7 ms,
// p99 90.8 ms, 14% CPU; three instances with Redis 22,626 frames/s, p50 8.5 ms,
// p99 96.4 ms, 10% CPU each (4.3-4.6 us per delivered frame each) and Redis
// 4.8% (2.1 us per frame): about twice the CPU per frame in all, as every
// frame between instances passes through Redis.
#include "base/json.h"
#include "relay_load.h"
#include "testsupport/redis_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace wordlark;
using namespace wordlark::bench;

namespace {

// One clock for the whole process: a typist writes its reading into an edit and a joiner subtracts
// that from a later reading, so latency needs no clock shared with the relay. main starts it once;
// restarting it during a run would spoil the timestamps of frames on their way.
QElapsedTimer g_clock;

// The defaults make 200 x 15 = 3,000 typists and 15,000 edits a second. As each edit goes to the
// 15 joiners of its room, that asks for 225,000 delivered frames a second.
struct Options {
    int rooms = 200;
    int joiners = 15;
    double rate = 5;
    int seconds = 10;
};

// The relays under load: where clients connect (spread over the ports) and
// the processes whose CPU and memory count.
struct Target {
    // Must not be empty when run() is called, since clients pick a port by index modulo its size.
    QList<quint16> ports;
    QList<qint64> relays;
    // 0 means no Redis takes part, and its CPU is then not sampled.
    qint64 redis = 0;
};

struct Result {
    // Stays false when a relay did not start or some joiners were missing; print() then shows the
    // note in place of the numbers, and main leaves the run out of the comparisons.
    bool ran = false;
    double offeredPerSecond = 0;
    double deliveredPerSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    // The sum over the relay processes, without Redis: three relays at 10% each give 30. 100
    // stands for one core kept busy for the whole window.
    double cpuPercent = 0;
    double rssMb = 0;
    // Per relay process, and Redis's.
    QList<double> cpuPercentEach;
    double redisCpuPercent = 0;
    QString note;
};

Result run(const QString &name, const Target &target, const Options &options) {
    Result result;
    const auto portOf = [&target](int index) { return target.ports[index % target.ports.size()]; };

    struct RoomLoad {
        std::unique_ptr<LoadClient> host;
        QByteArray code;
        std::vector<std::unique_ptr<LoadClient>> joiners;
        int admitted = 0;
    };
    // Sized once and not resized afterwards: the hosts' callbacks keep pointers to its elements,
    // which a reallocation would leave dangling.
    std::vector<RoomLoad> rooms(options.rooms);
    bool measuring = false;
    quint64 delivered = 0;
    std::vector<qint32> latenciesUs;
    // Room for every latency expected, so the vector need not grow while frames are being timed.
    // The defaults give 200 x 15 x 15 x 5 x 10 = 2,250,000 entries.
    latenciesUs.reserve(
        size_t(options.rooms * options.joiners * options.joiners * options.rate * options.seconds));

    for (RoomLoad &room : rooms) {
        room.host = std::make_unique<LoadClient>();
        LoadClient *host = room.host.get();
        RoomLoad *self = &room;
        host->onText = [host, self](QByteArrayView text) {
            // Edits are by far the most frequent message to a host, so they are recognised by
            // their first bytes and forwarded without a JSON parse. This depends on the relay
            // writing "t" first and without spaces.
            static const QByteArrayView from("{\"t\":\"from\"");
            if (text.startsWith(from)) {
                // The data is already a JSON string literal: pass it on as the host's broadcast.
                const qsizetype at = text.indexOf(QByteArrayView("\"data\":"));
                QByteArray all("{\"t\":\"all\",\"data\":");
                // 7 is the length of "data": with its quotes and colon. The slice runs to the end
                // of the text, so it brings the closing brace of the incoming object along and
                // none is added here.
                all.append(text.sliced(at + 7));
                host->send(all);
                return;
            }
            // Parsing with exceptions off turns malformed text into a value that is not an object;
            // its type is then empty and the message is ignored.
            const Json message = Json::parse(text.begin(), text.end(), nullptr, false);
            const std::string type = message.is_object() ? message.value("t", "") : "";
            if (type == "room") {
                self->code = QByteArray::fromStdString(message.value("code", ""));
            } else if (type == "open") {
                host->send(QByteArray::fromStdString(Json{{"t", "admit"}, {"cid", message["cid"]}}.dump()));
                // Counts admissions sent by the host, which can run ahead of what the joiner
                // itself has received.
                ++self->admitted;
            }
        };
        host->start(portOf(int(self - rooms.data())), "/host?v=3");
    }
    // Joiners need the room code in their path, so none starts before the hosts have theirs. A
    // timeout is not reported here: the run goes on, and the count of open joiners below decides
    // whether it is valid.
    waitFor(
        [&] {
            return std::all_of(rooms.begin(), rooms.end(),
                               [](const RoomLoad &r) { return !r.code.isEmpty(); });
        },
        30000);
    for (RoomLoad &room : rooms) {
        // Joiners begin one port after their host's. With three ports, room 0 has its host on
        // ports[0] and its joiners on ports[1], ports[2], ports[0] and so on.
        for (int j = 0; j < options.joiners; ++j) {
            room.joiners.push_back(std::make_unique<LoadClient>());
            room.joiners.back()->onText = [&](QByteArrayView text) {
                // Frames are counted by when they arrive, so one sent late in the warm-up but
                // received inside the window counts too.
                if (!measuring)
                    return;
                const qint64 sent = timestampIn(text);
                if (sent < 0)
                    return;
                ++delivered;
                // Microseconds in 32 bits hold about 35 minutes, far beyond a plausible latency,
                // at half the memory of a 64-bit value.
                latenciesUs.push_back(qint32((g_clock.nsecsElapsed() / 1000) - sent));
            };
            // A room's joiners sit on every instance, its host's too.
            room.joiners.back()->start(portOf(int(&room - rooms.data()) + 1 + j), "/join/" + room.code);
        }
    }
    const int everyone = options.rooms * options.joiners;
    waitFor(
        [&] {
            int admitted = 0;
            for (const RoomLoad &room : rooms)
                admitted += room.admitted;
            return admitted == everyone;
        },
        60000);
    // A condition that is never true makes this a plain pause with the event loop running, in
    // which joiners can still receive their admission.
    waitFor([] { return false; }, 500);
    std::vector<LoadClient *> typists;
    for (RoomLoad &room : rooms) {
        for (auto &joiner : room.joiners) {
            if (joiner->isOpen())
                typists.push_back(joiner.get());
        }
    }
    // A partly filled room would get fewer frames per edit than the offered rate assumes, so the
    // run is given up rather than measured.
    if (int(typists.size()) != everyone) {
        result.note =
            QStringLiteral("%1: only %2 of %3 joiners got in").arg(name).arg(typists.size()).arg(everyone);
        return result;
    }

    // Every joiner types `rate` edits a second, spread evenly over time.
    const double perMs = everyone * options.rate / 1000.0;
    QElapsedTimer loadTime;
    loadTime.start();
    quint64 sentEdits = 0;
    size_t next = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        // The number due comes from elapsed time, not from counting ticks, so a late tick sends
        // its backlog and the offered rate holds. With the defaults perMs is 15: 75 edits are due
        // after 5 ms, 150 after 10 ms.
        const auto due = quint64(double(loadTime.elapsed()) * perMs);
        while (sentEdits < due) {
            LoadClient *typist = typists[next];
            // Typists take turns, which gives each one its rate: 3,000 typists at 15 edits per ms
            // come round every 200 ms, or 5 times a second.
            next = (next + 1) % typists.size();
            // The timestamp is taken at the moment of sending, so a late timer tick does not count
            // as latency, while a delay in reading the frame on the joiner's side does.
            const QByteArray edit = "{\"t\":\"edit\",\"i\":" + QByteArray::number(sentEdits % 9) +
                                    ",\"v\":\"A\",\"m\":0,\"p\":false,\"ts\":" +
                                    QByteArray::number(g_clock.nsecsElapsed() / 1000) + "}";
            typist->send(edit);
            ++sentEdits;
        }
    });
    typing.start(5);
    const int warmupMs = 2000;
    // Edits already flow during the warm-up, but neither their frames nor the relays' CPU time
    // enter the result.
    waitFor([] { return false; }, warmupMs);
    measuring = true;
    QList<double> cpuBefore;
    for (qint64 pid : target.relays)
        cpuBefore.append(cpuSeconds(pid));
    const double redisBefore = target.redis ? cpuSeconds(target.redis) : 0;
    const quint64 sentBefore = sentEdits;
    // The wait may last longer than asked, so the rates are divided by the time that really
    // passed.
    QElapsedTimer window;
    window.start();
    waitFor([] { return false; }, options.seconds * 1000);
    const double seconds = double(window.elapsed()) / 1000.0;
    for (qsizetype i = 0; i < target.relays.size(); ++i)
        result.cpuPercentEach.append(100.0 * (cpuSeconds(target.relays[i]) - cpuBefore[i]) / seconds);
    if (target.redis)
        result.redisCpuPercent = 100.0 * (cpuSeconds(target.redis) - redisBefore) / seconds;
    measuring = false;
    typing.stop();

    result.ran = true;
    // Each edit counts once per joiner in its room, the typist included: 150,000 edits in 10 s
    // with 15 joiners are 225,000 frames a second.
    result.offeredPerSecond = double(sentEdits - sentBefore) * options.joiners / seconds;
    result.deliveredPerSecond = double(delivered) / seconds;
    std::sort(latenciesUs.begin(), latenciesUs.end());
    // With 1,000 sorted samples the indexes are 500 and 990. Both stay below the size for any
    // non-empty list; with no samples the percentiles remain 0.
    if (!latenciesUs.empty()) {
        result.p50Ms = latenciesUs[latenciesUs.size() / 2] / 1000.0;
        result.p99Ms = latenciesUs[latenciesUs.size() * 99 / 100] / 1000.0;
    }
    for (qsizetype i = 0; i < target.relays.size(); ++i) {
        result.cpuPercent += result.cpuPercentEach[i];
        // Read while the clients in rooms are still alive, so the figure covers the relay with its
        // connections and not after they have gone.
        result.rssMb += memoryMegabytes(target.relays[i], "VmRSS");
    }
    return result;
}

// A relay program started with `flags`, as a target of its own.
std::optional<quint16> startRelay(QProcess &relay, const QStringList &flags, const QString &name,
                                  Result &failed) {
    relay.start(QStringLiteral(RELAY_PATH), flags);
    const quint16 port = listeningPort(relay);
    if (port != 0)
        return port;
    // The error output has to be read here, as the caller's QProcess is gone once its block ends.
    failed.note = name + QStringLiteral(" did not start: ") + QString::fromUtf8(relay.readAllStandardError());
    return std::nullopt;
}

void print(const QString &name, const Result &result) {
    if (!result.ran) {
        std::printf("%-16s %s\n", qPrintable(name), qPrintable(result.note));
        return;
    }
    std::printf("%-16s %12.0f %12.0f %9.2f %9.2f %8.0f%% %8.1f\n", qPrintable(name), result.offeredPerSecond,
                result.deliveredPerSecond, result.p50Ms, result.p99Ms, result.cpuPercent, result.rssMb);
    // With one relay and no Redis the row above already says everything.
    if (result.cpuPercentEach.size() < 2 && !result.redisCpuPercent)
        return;
    // At least 1, so that a run that delivered nothing does not divide by zero.
    const double frames = std::max(1.0, result.deliveredPerSecond);
    // 1% of a core is 10,000 us of CPU per second, hence the factor 1e4: 10% at 22,626 frames a
    // second is 100,000 / 22,626 = 4.42 us per frame.
    for (qsizetype i = 0; i < result.cpuPercentEach.size(); ++i)
        std::printf("  instance %lld: %5.1f%% CPU, %6.2f us CPU per delivered frame\n",
                    static_cast<long long>(i + 1), result.cpuPercentEach[i],
                    result.cpuPercentEach[i] * 1e4 / frames);
    std::printf("  redis:      %5.1f%% CPU, %6.2f us CPU per delivered frame\n", result.redisCpuPercent,
                result.redisCpuPercent * 1e4 / frames);
}

} // namespace

int main(int argc, char *argv[]) {
    // The load itself must stay cheap: Qt's own dispatcher scales to thousands
    // of sockets, the GLib one does not.
    qputenv("QT_NO_GLIB", "1");
    // The variable above must be set before this constructor, which chooses the event dispatcher.
    QCoreApplication app(argc, argv);
    g_clock.start();
    Options options;
    const QStringList arguments = QCoreApplication::arguments();
    // Flags come in pairs with their values. A last flag without a value and unknown pairs are
    // passed over, and a value that is not a number reads as 0.
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString &flag = arguments[i];
        const double value = arguments[i + 1].toDouble();
        if (flag == QLatin1String("--rooms"))
            options.rooms = int(value);
        else if (flag == QLatin1String("--joiners"))
            options.joiners = int(value);
        else if (flag == QLatin1String("--rate"))
            options.rate = value;
        else if (flag == QLatin1String("--seconds"))
            options.seconds = int(value);
    }
    std::printf("Relay load: %d rooms x (1 host + %d joiners), %.1f edits/s per joiner, %d s measured\n",
                options.rooms, options.joiners, options.rate, options.seconds);
    std::printf("%-16s %12s %12s %9s %9s %9s %8s\n", "relay", "offered/s", "delivered/s", "p50 ms", "p99 ms",
                "CPU", "RSS MB");

    const QStringList flags =
        QString::fromLatin1(
            "--listen 127.0.0.1:0 --connections-per-minute 1000000 --rooms-per-minute 1000000 "
            "--connections-per-address 1000000 --rooms-per-address 1000000 --max-rooms 1000000 "
            "--max-connections 1000000 --joiner-frames-per-second 1000 --host-frames-per-second 100000")
            .split(QLatin1Char(' '));
    // Declared outside the block because the comparison at the end needs it, while the relay ends
    // with the block and takes no CPU from the next run.
    Result ours;
    {
        QProcess relay;
        if (const auto port = startRelay(relay, flags, QStringLiteral("wordlark-relay"), ours))
            ours = run(QStringLiteral("wordlark-relay"), Target{{*port}, {relay.processId()}, 0}, options);
        print(QStringLiteral("wordlark-relay"), ours);
        relay.terminate();
        relay.waitForFinished(5000);
    }
    Result cluster;
    const QString clusterName = QStringLiteral("3 + Redis");
    if (!test::RedisServer::available()) {
        std::printf("%-16s skipped: redis-server is not installed\n", qPrintable(clusterName));
    } else {
        // Declared before the relays, so it is destroyed after them and outlives its clients.
        test::RedisServer redis;
        std::vector<std::unique_ptr<QProcess>> relays;
        Target target{{}, {}, redis.processId()};
        // An empty url means Redis is not running: the loop is skipped, no port is added and the
        // note below says so. If a relay fails instead, startRelay has already filled the note.
        for (int i = 0; i < 3 && !redis.url().isEmpty(); ++i) {
            relays.push_back(std::make_unique<QProcess>());
            const auto port =
                startRelay(*relays.back(), flags + QStringList{QStringLiteral("--redis"), redis.url()},
                           clusterName, cluster);
            if (!port)
                break;
            target.ports.append(*port);
            target.relays.append(relays.back()->processId());
        }
        // Anything short of three instances is not measured, as its figures would not be those of
        // the named setup.
        if (target.ports.size() == 3)
            cluster = run(clusterName, target, options);
        else if (cluster.note.isEmpty())
            cluster.note = clusterName + QStringLiteral(": Redis did not start");
        print(clusterName, cluster);
        for (const auto &relay : relays) {
            relay->kill();
            relay->waitForFinished(5000);
        }
    }
    Result node;
    const QString nodeDir = QStringLiteral(NODE_RELAY_DIR);
    if (!QFile::exists(nodeDir + QStringLiteral("/node_modules/ws"))) {
        std::printf("%-16s skipped: run npm install in %s\n", "node ws", qPrintable(nodeDir));
    } else {
        QProcess relay;
        relay.setWorkingDirectory(nodeDir);
        relay.start(QStringLiteral("node"), {QStringLiteral("relay.js"), QStringLiteral("0")});
        if (const quint16 port = listeningPort(relay))
            node = run(QStringLiteral("node ws"), Target{{port}, {relay.processId()}, 0}, options);
        else
            node.note =
                QStringLiteral("node ws did not start: ") + QString::fromUtf8(relay.readAllStandardError());
        print(QStringLiteral("node ws"), node);
        relay.kill();
        relay.waitForFinished(5000);
    }
    // cpuPercent leaves Redis out, so it is added here. For example, relays at 30% and Redis at 5%
    // against one relay at 14%, with equal delivery, print 2.50.
    if (ours.ran && cluster.ran && ours.deliveredPerSecond > 0)
        std::printf("3 + Redis / one instance: %.2f x delivered frames, p99 %.2f ms vs %.2f ms, "
                    "%.2f x CPU per delivered frame (relays and Redis together)\n",
                    cluster.deliveredPerSecond / ours.deliveredPerSecond, cluster.p99Ms, ours.p99Ms,
                    ((cluster.cpuPercent + cluster.redisCpuPercent) / cluster.deliveredPerSecond) /
                        (ours.cpuPercent / ours.deliveredPerSecond));
    if (ours.ran && node.ran && node.deliveredPerSecond > 0)
        std::printf("wordlark-relay / node ws: %.2f x delivered frames, p99 %.2f ms vs %.2f ms\n",
                    ours.deliveredPerSecond / node.deliveredPerSecond, ours.p99Ms, node.p99Ms);
    return 0;
}
