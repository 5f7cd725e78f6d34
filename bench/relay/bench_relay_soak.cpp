// Honest games on wordlark-relay while hostile clients on the same machine
// attack it. Rooms of 1 host + 7 joiners play on 127.0.0.1 (every joiner
// types a few edits a second, the host fans each out to the room); the run is
// made once calm and once while a second process runs slow uploads, many-key
// frames, joiners that never read and connection floods with wrong room codes.
// Reports the honest players' delivered frames, lost frames and latency for
// both runs, and the relay's peak memory and refusals.
//
// The relay believes X-Forwarded-For from 127.0.0.1, so that each client,
// honest or hostile, has an address of its own and the relay's per-address
// caps act as they would on the Internet.
//
// bench_relay_soak [--rooms N] [--joiners N] [--rate EDITS_PER_SECOND] [--seconds N]
//                  [--attacks slow,keys,stuck,flood]
//
// Runs on the shared 2-core build machine (load average 12 to 15 from other
// builds; relay, clients and attacker at nice -10), 20 rooms of 1 + 7, 5 edits/s,
// 60 s measured. With every attack, on a relay that parses host messages in
// linear time:
//   run        expected  delivered   lost  dropped    p50 ms    p99 ms    peak MB     CPU    lag ms
//   calm         294021     294021      0        0      4.90     60.46       16.3      9%        87
//   hostile      294007     294007      0        0     11.28    144.35       67.6     12%       167
// The same run on the same machine without other builds (load average about 2):
//   calm         293979     293979      0        0      0.41     39.03       16.4      6%         2
//   hostile      293972     293972      0        0      0.40     39.33       61.2      8%         5
// Without the many-key frames (attacks slow,stuck,flood), under load:
//   calm         294056     294056      0        0     13.33     64.47       16.3      8%       105
//   hostile      294063     294063      0        0     21.89    490.86       49.5     10%       214
// No honest frame was lost and no honest player dropped; the relay's memory
// stayed under 70 MB while joiners that never read were dropped at their
// unsent-bytes cap and wrong room codes were slowed down. Under load honest
// p99 rose 2.4 and 7.6 times, on a quiet machine not at all (1.01 times); the
// loaded latencies are dominated by the machine's load (the event
// loop of a relay at 9% CPU waited up to 105 ms even in the calm runs). On a
// relay whose host messages are parsed in quadratic time, the first many-key
// frame stalled it for the rest of the run.
#include "relay_load.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace wordlark::bench;

namespace {

QElapsedTimer g_clock;

qint64 nowUs() {
    return g_clock.nsecsElapsed() / 1000;
}

QByteArray forwardedFor(const QByteArray &address) {
    return "X-Forwarded-For: " + address + "\r\n";
}

QByteArray fieldOf(QByteArrayView text, QByteArrayView key) {
    const QByteArray needle = "\"" + key.toByteArray() + "\":\"";
    const qsizetype at = text.indexOf(needle);
    if (at < 0)
        return {};
    const qsizetype start = at + needle.size();
    return text.sliced(start, text.indexOf('"', start) - start).toByteArray();
}

QByteArray admitMessage(QByteArrayView open) {
    return "{\"t\":\"admit\",\"cid\":\"" + fieldOf(open, "cid") + "\"}";
}

// Every file the system allows: the attack alone holds about a thousand sockets.
void raiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

QByteArray httpGet(quint16 port, const QByteArray &path) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return {};
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(3000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

// Reads the relay's event-loop lag gauge every few seconds without blocking
// the honest clients, and keeps the worst value.
class LagWatch : public QObject {
public:
    explicit LagWatch(quint16 adminPort) : m_port(adminPort) {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(3000);
    }
    double worstMs() const { return m_worstMs; }

private:
    void poll() {
        auto *socket = new QTcpSocket(this);
        auto page = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::connected, socket,
                [socket] { socket->write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); });
        connect(socket, &QTcpSocket::readyRead, socket, [socket, page] { *page += socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, page] {
            static const QByteArray name = "\nwordlark_relay_event_loop_lag_seconds ";
            const qsizetype at = page->indexOf(name);
            if (at >= 0)
                m_worstMs = std::max(m_worstMs,
                                     page->mid(at + name.size(), 12).split('\n').first().toDouble() * 1000);
            socket->deleteLater();
        });
        socket->connectToHost(QHostAddress::LocalHost, m_port);
    }

    quint16 m_port;
    QTimer m_timer;
    double m_worstMs = 0;
};

// ---- The attack, run as a second process ---------------------------------

class Attack : public QObject {
public:
    // `kinds`: any of "slow", "keys", "stuck", "flood".
    Attack(quint16 port, int seconds, const QStringList &kinds) : m_port(port), m_seconds(seconds) {
        m_kinds = kinds;
    }

    void start() {
        m_time.start();
        if (m_kinds.contains(QLatin1String("slow"))) {
            for (int i = 0; i < kSlowHeads; ++i)
                slowHead();
            for (int i = 0; i < kSlowUploads; ++i)
                slowUpload(i);
        }
        if (m_kinds.contains(QLatin1String("keys"))) {
            for (int i = 0; i < kManyKeyHosts; ++i)
                manyKeyHost(i);
        }
        if (m_kinds.contains(QLatin1String("stuck"))) {
            for (int i = 0; i < kStuckRooms; ++i)
                stuckRoom(i);
        }
        connect(&m_flood, &QTimer::timeout, this, [this] { flood(); });
        if (m_kinds.contains(QLatin1String("flood")))
            m_flood.start(20);
        connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
        m_tick.start(100);
        QTimer::singleShot(m_seconds * 1000, qApp, &QCoreApplication::quit);
    }

private:
    static constexpr int kSlowHeads = 100;
    static constexpr int kSlowUploads = 20;
    static constexpr int kManyKeyHosts = 4;
    static constexpr int kStuckRooms = 3;
    static constexpr int kStuckJoiners = 20;
    static constexpr int kMostFlooding = 600;

    bool over() const { return m_time.elapsed() >= m_seconds * 1000; }

    LoadClient *client(const QByteArray &path, const QByteArray &address) {
        auto *load = new LoadClient;
        load->setParent(this);
        load->start(m_port, path, forwardedFor(address));
        return load;
    }

    // A request head sent one byte at a time.
    void slowHead() {
        if (over())
            return;
        auto *socket = new QTcpSocket(this);
        socket->setProperty("sent", 0);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            socket->deleteLater();
            slowHead();
        });
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        m_slowHeads.push_back(socket);
    }

    // Hosts that announce a message of a megabyte and send a kilobyte of it a second.
    void slowUpload(int index) {
        if (over())
            return;
        LoadClient *host = client("/host?v=3", "203.0.113." + QByteArray::number(50 + index));
        host->onText = [this, host](QByteArrayView text) {
            if (!text.startsWith("{\"t\":\"room\""))
                return;
            host->stopReading(); // a pong now would land inside the frame
            QByteArray header("\x81\xFF", 2);
            for (int shift = 56; shift >= 0; shift -= 8)
                header.append(char((quint64(1 << 20) >> shift) & 0xFF));
            header.append(4, '\0');
            host->sendRaw(header);
            m_uploaders.push_back(host);
        };
        host->onClosed = [this, host, index] {
            m_uploaders.erase(std::remove(m_uploaders.begin(), m_uploaders.end(), host), m_uploaders.end());
            host->deleteLater();
            slowUpload(index);
        };
    }

    // Hosts whose every message is a megabyte of short keys.
    void manyKeyHost(int index) {
        if (over())
            return;
        if (m_manyKeys.isEmpty()) {
            m_manyKeys = "{\"t\":\"x\"";
            for (int key = 0; m_manyKeys.size() < 1'000'000; ++key)
                m_manyKeys += ",\"k" + QByteArray::number(key) + "\":0";
            m_manyKeys += '}';
        }
        LoadClient *host = client("/host?v=3", "203.0.113." + QByteArray::number(30 + index));
        host->onOpen = [this, host] { m_manyKeyHosts.push_back(host); };
        host->onClosed = [this, host, index] {
            m_manyKeyHosts.erase(std::remove(m_manyKeyHosts.begin(), m_manyKeyHosts.end(), host),
                                 m_manyKeyHosts.end());
            host->deleteLater();
            manyKeyHost(index);
        };
    }

    // A room whose joiners never read while its host sends them 64 KB ten times a second.
    void stuckRoom(int index) {
        if (over())
            return;
        LoadClient *host = client("/host?v=3", "203.0.113." + QByteArray::number(80 + index));
        host->onText = [this, host, index](QByteArrayView text) {
            if (text.startsWith("{\"t\":\"room\"")) {
                const QByteArray code = fieldOf(text, "code");
                for (int j = 0; j < kStuckJoiners; ++j)
                    stuckJoiner(index, code);
                m_stuckHosts.push_back(host);
            } else if (text.startsWith("{\"t\":\"open\"")) {
                host->send(admitMessage(text));
            }
        };
        host->onClosed = [this, host, index] {
            m_stuckHosts.erase(std::remove(m_stuckHosts.begin(), m_stuckHosts.end(), host),
                               m_stuckHosts.end());
            host->deleteLater();
            stuckRoom(index);
        };
    }

    void stuckJoiner(int room, const QByteArray &code) {
        if (over())
            return;
        const int n = m_stuckJoinersMade++;
        LoadClient *joiner = client("/join/" + code, "198.18." + QByteArray::number(n / 250) + '.' +
                                                         QByteArray::number(n % 250 + 1));
        joiner->onOpen = [joiner] { joiner->stopReading(); };
        joiner->onClosed = [this, joiner, room, code] {
            ++m_stuckDropped;
            joiner->deleteLater();
            stuckJoiner(room, code);
        };
    }

    // New connections as fast as allowed: half of them say nothing, half try
    // random room codes from addresses all over one IPv6 /48.
    void flood() {
        if (over())
            return;
        for (int i = 0; i < 10 && m_flooding < kMostFlooding; ++i) {
            ++m_flooding;
            if (m_floodCount++ % 2 == 0) {
                auto *socket = new QTcpSocket(this);
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    --m_flooding;
                    socket->deleteLater();
                });
                socket->connectToHost(QHostAddress::LocalHost, m_port);
                continue;
            }
            QByteArray code;
            for (int c = 0; c < 6; ++c)
                code += "ABCDEFGHJKMNPQRSTUVWXYZ23456789"[QRandomGenerator::global()->bounded(31)];
            const QByteArray address =
                "2001:db8:bad:" + QByteArray::number(QRandomGenerator::global()->bounded(65536), 16) + "::1";
            LoadClient *guess = client("/join/" + code, address);
            guess->onClosed = [this, guess] {
                --m_flooding;
                guess->deleteLater();
            };
        }
    }

    void tick() {
        if (over())
            return;
        static const char request[] =
            "GET /join/AAAAAA HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n";
        for (QTcpSocket *socket : m_slowHeads) {
            const int sent = socket->property("sent").toInt();
            if (socket->state() == QAbstractSocket::ConnectedState && sent < int(sizeof(request)) - 1) {
                socket->write(request + sent, 1);
                socket->setProperty("sent", sent + 1);
            }
        }
        m_slowHeads.erase(std::remove_if(m_slowHeads.begin(), m_slowHeads.end(),
                                         [](QTcpSocket *socket) {
                                             return socket->state() == QAbstractSocket::UnconnectedState;
                                         }),
                          m_slowHeads.end());
        if (m_ticks % 10 == 0) {
            for (LoadClient *host : m_uploaders)
                host->sendRaw(QByteArray(1024, 'x'));
        }
        if (m_ticks % 5 == 0) {
            for (LoadClient *host : m_manyKeyHosts)
                host->send(m_manyKeys);
        }
        static const QByteArray bulk = "{\"t\":\"all\",\"data\":\"" + QByteArray(64 * 1024, 'y') + "\"}";
        for (LoadClient *host : m_stuckHosts)
            host->send(bulk);
        ++m_ticks;
    }

    quint16 m_port;
    int m_seconds;
    QStringList m_kinds;
    QElapsedTimer m_time;
    QTimer m_flood;
    QTimer m_tick;
    int m_ticks = 0;
    std::vector<QTcpSocket *> m_slowHeads;
    std::vector<LoadClient *> m_uploaders;
    std::vector<LoadClient *> m_manyKeyHosts;
    std::vector<LoadClient *> m_stuckHosts;
    QByteArray m_manyKeys;
    int m_stuckJoinersMade = 0;
    int m_stuckDropped = 0;
    int m_flooding = 0;
    quint64 m_floodCount = 0;
};

// ---- The honest games -----------------------------------------------------

struct Options {
    int rooms = 20;
    int joiners = 7;
    double rate = 5;
    int seconds = 60;
    QString attacks = QStringLiteral("slow,keys,stuck,flood");
};

struct Result {
    bool ran = false;
    quint64 expected = 0;
    quint64 delivered = 0;
    int honestDropped = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double peakMb = 0;
    double cpuPercent = 0;
    double worstLagMs = 0;
    QByteArray refusals;
    QString note;
};

struct RoomLoad {
    std::unique_ptr<LoadClient> host;
    QByteArray code;
    std::vector<std::unique_ptr<LoadClient>> joiners;
    int admitted = 0;
};

Result run(bool hostile, const Options &options) {
    Result result;
    QProcess relay;
    relay.start(QStringLiteral(RELAY_PATH),
                QStringLiteral("--listen 127.0.0.1:0 --trusted-proxy 127.0.0.1 --admin-listen 127.0.0.1:0")
                    .split(QLatin1Char(' ')));
    QByteArray printed;
    const quint16 port = listeningPort(relay, &printed);
    quint16 adminPort = 0;
    waitFor(
        [&] {
            printed += relay.readAllStandardOutput();
            const auto match = QRegularExpression(QStringLiteral("metrics on port (\\d+)"))
                                   .match(QString::fromUtf8(printed));
            adminPort = match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
            return adminPort != 0 || relay.state() == QProcess::NotRunning;
        },
        5000);
    if (port == 0 || adminPort == 0) {
        result.note =
            QStringLiteral("the relay did not start: ") + QString::fromUtf8(relay.readAllStandardError());
        return result;
    }

    // Declared before the clients, whose ends they count.
    int honestDropped = 0;
    qint64 windowStartUs = 0;
    qint64 windowEndUs = 0;
    quint64 delivered = 0;
    std::vector<qint32> latenciesUs;
    std::vector<RoomLoad> rooms(options.rooms);
    for (int r = 0; r < options.rooms; ++r) {
        RoomLoad &room = rooms[r];
        room.host = std::make_unique<LoadClient>();
        LoadClient *host = room.host.get();
        host->onText = [host, &room](QByteArrayView text) {
            if (text.startsWith("{\"t\":\"from\"")) {
                // The data is already a JSON string literal: pass it on as the host's broadcast.
                QByteArray all("{\"t\":\"all\",\"data\":");
                all.append(text.sliced(text.indexOf(QByteArrayView("\"data\":")) + 7));
                host->send(all);
            } else if (text.startsWith("{\"t\":\"room\"")) {
                room.code = fieldOf(text, "code");
            } else if (text.startsWith("{\"t\":\"open\"")) {
                host->send(admitMessage(text));
                ++room.admitted;
            }
        };
        host->onClosed = [&honestDropped] { ++honestDropped; };
        host->start(port, "/host?v=3", forwardedFor("10.1." + QByteArray::number(r) + ".100"));
    }
    waitFor(
        [&] {
            return std::all_of(rooms.begin(), rooms.end(),
                               [](const RoomLoad &r) { return !r.code.isEmpty(); });
        },
        30000);

    latenciesUs.reserve(
        size_t(options.rooms * options.joiners * options.joiners * options.rate * options.seconds));
    for (int r = 0; r < options.rooms; ++r) {
        for (int j = 0; j < options.joiners; ++j) {
            auto joiner = std::make_unique<LoadClient>();
            joiner->onText = [&](QByteArrayView text) {
                const qint64 sent = timestampIn(text);
                if (windowStartUs == 0 || sent < windowStartUs || (windowEndUs != 0 && sent >= windowEndUs))
                    return;
                ++delivered;
                latenciesUs.push_back(qint32(nowUs() - sent));
            };
            joiner->onClosed = [&honestDropped] { ++honestDropped; };
            joiner->start(port, "/join/" + rooms[r].code,
                          forwardedFor("10.1." + QByteArray::number(r) + '.' + QByteArray::number(j + 1)));
            rooms[r].joiners.push_back(std::move(joiner));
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
    // The host may hear of a joiner before the joiner reads its own answer.
    waitFor(
        [&] {
            return std::all_of(rooms.begin(), rooms.end(), [](const RoomLoad &room) {
                return std::all_of(room.joiners.begin(), room.joiners.end(),
                                   [](const auto &joiner) { return joiner->isOpen(); });
            });
        },
        10000);
    std::vector<LoadClient *> typists;
    for (RoomLoad &room : rooms) {
        for (auto &joiner : room.joiners) {
            if (joiner->isOpen())
                typists.push_back(joiner.get());
        }
    }
    if (int(typists.size()) != everyone) {
        result.note = QStringLiteral("only %1 of %2 joiners got in").arg(typists.size()).arg(everyone);
        return result;
    }

    QProcess attacker;
    if (hostile) {
        attacker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        attacker.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--hostile"), QString::number(port),
                        QString::number(options.seconds + 4), options.attacks});
    }

    // Every joiner types `rate` edits a second, spread evenly over time.
    const double perMs = everyone * options.rate / 1000.0;
    QElapsedTimer loadTime;
    loadTime.start();
    quint64 sentEdits = 0;
    quint64 sentInWindow = 0;
    size_t next = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        const auto due = quint64(double(loadTime.elapsed()) * perMs);
        while (sentEdits < due) {
            LoadClient *typist = typists[next];
            next = (next + 1) % typists.size();
            const qint64 ts = nowUs();
            typist->send("{\"t\":\"edit\",\"i\":" + QByteArray::number(sentEdits % 9) +
                         ",\"v\":\"A\",\"m\":0,\"p\":false,\"ts\":" + QByteArray::number(ts) + "}");
            ++sentEdits;
            if (windowStartUs != 0 && windowEndUs == 0)
                ++sentInWindow;
        }
    });
    typing.start(5);
    waitFor([] { return false; }, 3000); // the attack gets going meanwhile
    windowStartUs = nowUs();
    const double cpuBefore = cpuSeconds(relay.processId());
    LagWatch lag(adminPort);
    QElapsedTimer window;
    window.start();
    waitFor([] { return false; }, options.seconds * 1000);
    windowEndUs = nowUs();
    result.cpuPercent =
        100.0 * (cpuSeconds(relay.processId()) - cpuBefore) / (double(window.elapsed()) / 1000.0);
    result.worstLagMs = lag.worstMs();
    typing.stop();
    // What is still on its way arrives, or counts as lost.
    waitFor([&] { return delivered == sentInWindow * quint64(options.joiners); }, 5000);

    result.ran = true;
    result.expected = sentInWindow * quint64(options.joiners);
    result.delivered = delivered;
    result.honestDropped = honestDropped;
    std::sort(latenciesUs.begin(), latenciesUs.end());
    if (!latenciesUs.empty()) {
        result.p50Ms = latenciesUs[latenciesUs.size() / 2] / 1000.0;
        result.p99Ms = latenciesUs[latenciesUs.size() * 99 / 100] / 1000.0;
    }
    result.peakMb = memoryMegabytes(relay.processId(), "VmHWM");
    const QByteArray metrics = httpGet(adminPort, "/metrics");
    for (const QByteArray &line : metrics.split('\n')) {
        if (line.startsWith("wordlark_relay_refusals_total{") ||
            line.startsWith("wordlark_relay_joins_slowed_total"))
            result.refusals += "    " + line + '\n';
    }
    if (hostile) {
        attacker.kill();
        attacker.waitForFinished(5000);
    }
    relay.terminate();
    relay.waitForFinished(5000);
    return result;
}

void print(const char *name, const Result &result) {
    if (!result.ran) {
        std::printf("%-8s %s\n", name, qPrintable(result.note));
        return;
    }
    std::printf(
        "%-8s %10llu %10llu %6llu %8d %9.2f %9.2f %10.1f %6.0f%% %9.0f\n", name,
        static_cast<unsigned long long>(result.expected), static_cast<unsigned long long>(result.delivered),
        static_cast<unsigned long long>(result.expected - std::min(result.expected, result.delivered)),
        result.honestDropped, result.p50Ms, result.p99Ms, result.peakMb, result.cpuPercent,
        result.worstLagMs);
}

} // namespace

int main(int argc, char *argv[]) {
    // Qt's own dispatcher scales to thousands of sockets, the GLib one does not.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    g_clock.start();
    raiseFileLimit();
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.value(1) == QLatin1String("--hostile")) {
        Attack attack(quint16(arguments.value(2).toUInt()), arguments.value(3).toInt(),
                      arguments.value(4).split(QLatin1Char(',')));
        attack.start();
        return app.exec();
    }
    Options options;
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
        else if (flag == QLatin1String("--attacks"))
            options.attacks = arguments[i + 1];
    }
    std::printf(
        "Relay soak: %d rooms x (1 host + %d joiners), %.1f edits/s per joiner, %d s measured, attacks %s\n",
        options.rooms, options.joiners, options.rate, options.seconds, qPrintable(options.attacks));
    std::printf("%-8s %10s %10s %6s %8s %9s %9s %10s %7s %9s\n", "run", "expected", "delivered", "lost",
                "dropped", "p50 ms", "p99 ms", "peak MB", "CPU", "lag ms");
    std::fflush(stdout);
    const Result calm = run(false, options);
    print("calm", calm);
    std::fflush(stdout);
    const Result hostile = run(true, options);
    print("hostile", hostile);
    if (calm.ran && hostile.ran) {
        std::printf("hostile/calm p99: %.2f x (target at most 2), honest frames lost under attack: %llu\n",
                    calm.p99Ms > 0 ? hostile.p99Ms / calm.p99Ms : 0.0,
                    static_cast<unsigned long long>(hostile.expected -
                                                    std::min(hostile.expected, hostile.delivered)));
        std::printf("relay refusals under attack:\n%s", hostile.refusals.constData());
    }
    return 0;
}
