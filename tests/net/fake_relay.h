#pragma once

#include "base/json.h"
#include "net/pipe.h"
#include "net/wire.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace wordlark::test {

// A joiner's pipe driven by the test: what the session sends is recorded,
// what the test pushes arrives as received text.
class ScriptedPipe final : public Pipe {
    Q_OBJECT
public:
    void add(const QString &text) override { sent.append(text); }
    void close() override {
        closed = true;
        end();
    }
    void push(const QString &text) { emit received(text); }
    void push(const Json &message) { push(QString::fromStdString(message.dump())); }
    void end() {
        if (!m_ended) {
            m_ended = true;
            emit ended();
        }
    }

    QStringList sent;
    bool closed = false;

private:
    bool m_ended = false;
};

class FakeRelay;

// The host's wire to the fake relay.
class FakeHostWire final : public Wire {
    Q_OBJECT
public:
    explicit FakeHostWire(FakeRelay *relay) : m_relay(relay) {}
    void add(const QString &text) override;
    void close() override;
    void deliver(const QString &text) { emit received(text); }
    void finish();

private:
    QPointer<FakeRelay> m_relay;
    bool m_finished = false;
};

// A joiner's pipe through the fake relay.
class FakeRelayPipe final : public Pipe {
    Q_OBJECT
public:
    FakeRelayPipe(FakeRelay *relay, QString cid) : m_relay(relay), m_cid(std::move(cid)) {}
    ~FakeRelayPipe() override;
    void add(const QString &text) override;
    void close() override;
    void deliver(const QString &text) {
        texts.append(text);
        emit received(text);
    }
    void finish() {
        if (!m_finished) {
            m_finished = true;
            emit ended();
        }
    }
    const QString &cid() const { return m_cid; }
    bool finished() const { return m_finished; }

    // Everything the host sent this joiner.
    QStringList texts;

private:
    QPointer<FakeRelay> m_relay;
    QString m_cid;
    bool m_finished = false;
};

// A stand-in for the relay server as the host sees it: one room, envelopes
// fanned out to the joiners, every delivery queued like a network hop.
class FakeRelay final : public QObject {
    Q_OBJECT
public:
    // The host connects through this; the room is opened with `roomCode`
    // unless `answerRoom` is false.
    WireConnector connector();
    // Whether connecting succeeds at all.
    bool reachable = true;
    bool answerRoom = true;
    QString roomCode = QStringLiteral("K7PM2X");
    QString resumeToken = QStringLiteral("0123456789abcdef01234567");
    int connects = 0;

    // A joiner arrives: the host is told "open" with this who.
    std::unique_ptr<FakeRelayPipe> join(const QString &who);
    // Sends a raw message from the relay to the host.
    void toHost(const Json &message);
    // Drops the host's connection.
    void dropHost();

    std::shared_ptr<FakeHostWire> hostWire() const { return m_hostWire.lock(); }
    // Every envelope the host sent, decoded, in order.
    QList<Json> fromHost;
    QMap<QString, bool> admitted;

private:
    friend class FakeHostWire;
    friend class FakeRelayPipe;
    void onHostText(const QString &text);
    void onJoinerText(const QString &cid, const QString &text);
    void onJoinerClosed(const QString &cid);
    void queue(std::function<void()> step);

    std::weak_ptr<FakeHostWire> m_hostWire;
    QMap<QString, QPointer<FakeRelayPipe>> m_joiners;
    int m_nextCid = 1;
};

} // namespace wordlark::test
