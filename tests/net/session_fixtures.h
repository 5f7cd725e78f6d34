#pragma once

#include "../game/game_fixtures.h"
#include "base/errors.h"
#include "base/outside_json.h"
#include "fake_relay.h"
#include "game/game.h"
#include "net/host_session.h"
#include "testsupport/fake_clock.h"
#include "testsupport/run_task.h"

#include <QFloat16>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

// QCOMPARE of a JSON value against anything a JSON value can be made of.
namespace QTest {
template <typename T>
inline bool qCompare(const wordlark::Json &actual, const T &expected, const char *actualText,
                     const char *expectedText, const char *file, int line) {
    const wordlark::Json wanted(expected);
    return compare_helper(
        actual == wanted, "Compared values are not the same", [&] { return qstrdup(actual.dump().c_str()); },
        [&] { return qstrdup(wanted.dump().c_str()); }, actualText, expectedText, file, line);
}
} // namespace QTest

namespace wordlark::test {

// A task's result, or the message of the error it threw.
template <typename T> std::pair<std::optional<T>, QString> outcome(QCoro::Task<T> task) {
    try {
        return {runTask(std::move(task)), QString()};
    } catch (const Error &e) {
        return {std::nullopt, e.message()};
    }
}

// A message as a test reads it: an empty object for a text that is not JSON,
// so lookups fail comparisons instead of the program.
inline Json parse(const QString &text) {
    return tryParseOutsideJson(text.toUtf8()).value_or(Json::object());
}

inline QString text(const Json &message) {
    return QString::fromStdString(message.dump());
}

inline QString str(const Json &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

inline Json hello(const QString &name = QStringLiteral("Bo"), const Json &code = "K7PM2X", int color = 2) {
    Json message{{"t", "hello"}, {"v", 3}, {"name", name.toStdString()}, {"color", color}};
    if (!code.is_null())
        message["code"] = code;
    return message;
}

inline Json screenHello(const Json &code = "K7PM2X") {
    Json message = hello(QStringLiteral("TV"), code);
    message["spectator"] = true;
    return message;
}

// The 3×3 grid with one block every session test plays on.
inline QByteArray catGridBytes() {
    PuzBuilder builder;
    builder.width = 3;
    builder.height = 3;
    builder.solution = "CATA.OROW";
    builder.withGeneratedClues();
    return builder.build();
}

// A host with its game, reaching a fake relay; time and waits are the test's.
struct HostedGame {
    explicit HostedGame(HostMode mode = {.global = true}, HostEnvironment environment = {})
        : puzBytes(catGridBytes()), game(PuzFile::parse(puzBytes), clock) {
        environment.clock = &clock;
        environment.connectWire = relay.connector();
        environment.waitLimit = std::chrono::milliseconds(300);
        environment.relayCloseDelay = std::chrono::milliseconds(10);
        // Tests never listen beyond loopback, and announcements go to a
        // loopback port of the test's choosing (by default one nobody reads).
        environment.listenAddress = QHostAddress::LocalHost;
        if (!environment.announcer.targets)
            environment.announcer.targets = QList<QHostAddress>{QHostAddress::LocalHost};
        if (environment.announcer.port == kDiscoveryPort)
            environment.announcer.port = 9; // discard
        host = std::make_unique<HostSession>(QStringLiteral("Ann"), 1, puzBytes, QStringLiteral("Tiny"), mode,
                                             std::move(environment));
        host->attach(&game);
    }
    ~HostedGame() { host.reset(); }

    // Joins through the relay with a raw pipe and returns it once the host
    // answered (welcome or refusal).
    std::unique_ptr<FakeRelayPipe> arrive(const Json &helloMessage,
                                          const QString &who = QStringLiteral("who1")) {
        auto pipe = relay.join(who);
        pipe->add(text(helloMessage));
        if (!QTest::qWaitFor([&] { return !pipe->texts.isEmpty() || pipe->finished(); }, 2000))
            qWarning("no answer from the host");
        return pipe;
    }

    FakeClock clock;
    FakeRelay relay;
    QByteArray puzBytes;
    Game game;
    std::unique_ptr<HostSession> host;
};

// Waits for a message of type `type` among the texts of a pipe, from `from` on.
inline std::optional<Json> awaitMessage(const FakeRelayPipe &pipe, const char *type, int from = 0,
                                        int timeoutMs = 2000) {
    std::optional<Json> found;
    // A message that never comes leaves `found` empty for the caller to report.
    (void)QTest::qWaitFor(
        [&] {
            for (int i = from; i < pipe.texts.size(); ++i) {
                const Json message = parse(pipe.texts.at(i));
                if (message.value("t", "") == type) {
                    found = message;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

} // namespace wordlark::test
