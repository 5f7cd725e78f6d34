// A full Local Wi-Fi game on 127.0.0.1 in one process: one host and 15
// joiners over sealed links. Measures
//  - keystroke-to-every-screen latency: from a joiner typing a letter until
//    the host and all 15 joiners show it (median and p99);
//  - the host's sustained edits per second: every joiner sends edits as fast
//    as the host takes them, for a few seconds.
// Everything shares one event loop, so the figures include the joiners' own
// work; on a real network each device does its part on its own.
//
// bench_lan [--keystrokes N] [--seconds N]
#include "base/errors.h"
#include "game/game.h"
#include "net/client_session.h"
#include "net/host_session.h"
#include "net/session_protocol.h"
#include "puzzle/puz_file.h"
#include "testsupport/puz_builder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace wordlark;
using namespace std::chrono_literals;

namespace {

constexpr int kJoiners = 15;

QByteArray puzzleBytes() {
    // 15 × 15, no blocks: room for many distinct edits.
    test::PuzBuilder builder;
    builder.width = 15;
    builder.height = 15;
    builder.solution = QByteArray(15 * 15, 'A');
    builder.withGeneratedClues();
    return builder.build();
}

struct Joiner {
    std::unique_ptr<ClientSession> session;
    std::unique_ptr<Game> game;
};

QCoro::Task<> joinAll(quint16 port, std::vector<Joiner> *joiners) {
    for (int i = 0; i < kJoiners; ++i) {
        QCoro::Task<std::unique_ptr<ClientSession>> joining =
            ClientSession::join(QString::fromUtf8("127.0.0.1"), port, QString::fromUtf8("Player %1").arg(i),
                                i % 8, {}, LanTimings{});
        Joiner joiner;
        joiner.session = co_await std::move(joining);
        joiners->push_back(std::move(joiner));
    }
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

// Spins the event loop until `done` holds or `limitMs` passed.
template <typename F> bool spinUntil(F done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    int keystrokes = 400;
    int seconds = 3;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == u"--keystrokes")
            keystrokes = arguments[i + 1].toInt();
        else if (arguments[i] == u"--seconds")
            seconds = arguments[i + 1].toInt();
    }

    const QByteArray bytes = puzzleBytes();
    Game hostGame(PuzFile::parse(bytes));
    HostEnvironment environment;
    // Loopback only: the listener, and announcements to a port nobody reads.
    environment.listenAddress = QHostAddress::LocalHost;
    environment.announcer.targets = QList<QHostAddress>{QHostAddress::LocalHost};
    environment.announcer.port = 9;
    HostSession host(QStringLiteral("Host"), 0, bytes, QStringLiteral("Bench"),
                     HostMode{.global = false, .lan = true}, environment);
    host.attach(&hostGame);
    QCoro::waitFor(host.start());
    if (host.startError()) {
        std::fprintf(stderr, "%s\n", qPrintable(*host.startError()));
        return 1;
    }

    std::vector<Joiner> joiners;
    try {
        QCoro::waitFor(joinAll(host.port(), &joiners));
    } catch (const Error &e) {
        std::fprintf(stderr, "join failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    for (Joiner &joiner : joiners) {
        joiner.game = std::make_unique<Game>(PuzFile::parse(joiner.session->puzBytes()));
        joiner.session->attach(joiner.game.get());
    }
    spinUntil([&] { return joiners.back().session->players().size() == kJoiners + 1; }, 5000);

    // Latency: one keystroke at a time, by joiners in turn.
    std::vector<Game *> screens{&hostGame};
    for (Joiner &joiner : joiners)
        screens.push_back(joiner.game.get());
    std::vector<double> latenciesMs;
    const QString letters = QStringLiteral("BCDEFGHIJKLMNOPQRSTUVWXYZ");
    QElapsedTimer timer;
    for (int k = 0; k < keystrokes; ++k) {
        Game &typist = *joiners[size_t(k % kJoiners)].game;
        const int square = k % (15 * 15);
        // Never the letter the square already holds.
        const QString letter = letters.at((k + k / (15 * 15)) % letters.size());
        typist.selectCell(square);
        timer.start();
        typist.type(letter);
        const bool arrived = spinUntil(
            [&] {
                return std::all_of(screens.begin(), screens.end(),
                                   [&](Game *game) { return game->fill().at(square) == letter; });
            },
            5000);
        if (!arrived) {
            std::fprintf(stderr, "keystroke %d did not reach every screen\n", k);
            return 1;
        }
        latenciesMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    // Throughput: joiners keep 8 edits each in flight towards the host.
    qint64 applied = 0;
    QObject::connect(&hostGame, &Game::changed, &app, [&] { ++applied; });
    std::vector<int> next(kJoiners, 0);
    QTimer feeder;
    feeder.setInterval(0);
    QObject::connect(&feeder, &QTimer::timeout, &app, [&] {
        for (int j = 0; j < kJoiners; ++j) {
            for (int burst = 0; burst < 8; ++burst) {
                const int n = next[size_t(j)]++;
                joiners[size_t(j)].game->selectCell((j * 15 + n) % (15 * 15));
                joiners[size_t(j)].game->type(letters.at(n % letters.size()));
            }
        }
    });
    const qint64 before = applied;
    timer.start();
    feeder.start();
    spinUntil([] { return false; }, seconds * 1000);
    feeder.stop();
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    const double perSecond = double(applied - before) / elapsed;

    std::printf("LAN game on loopback: 1 host + %d joiners over sealed links\n", kJoiners);
    std::printf("keystroke to every screen: median %.2f ms, p99 %.2f ms (%d keystrokes)\n",
                percentile(latenciesMs, 0.5), percentile(latenciesMs, 0.99), keystrokes);
    std::printf("host sustained: %.0f edits/s applied (%.1f s)\n", perSecond, elapsed);
    host.close();
    for (Joiner &joiner : joiners)
        joiner.session->dispose();
    return 0;
}
