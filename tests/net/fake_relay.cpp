/*
 * Plays the relay server within the test process, routing text between one host wire and the
 * joiners' pipes. Host envelopes are parsed, recorded and then handled by their "t" field; a
 * joiner's texts and closing travel the other way, wrapped in envelopes that carry its cid. Both
 * directions pass through queue(), so a receiver runs from the event loop after the sender's call
 * has returned, and a test must let the loop run to see the effect. The relay only watches the
 * wire and the pipes; their holders own them.
 */
#include "fake_relay.h"

#include "base/outside_json.h"
#include "net/session_protocol.h"

#include <QTimer>

namespace wordlark::test {

void FakeHostWire::add(const QString &text) {
    if (!m_finished && m_relay)
        m_relay->onHostText(text);
}

void FakeHostWire::close() {
    // Deferred so that finished() isn't emitted inside the caller's close(). With the wire as
    // context, the call is dropped if the wire is destroyed first.
    QTimer::singleShot(0, this, [this] { finish(); });
}

void FakeHostWire::finish() {
    if (!m_finished) {
        m_finished = true;
        emit finished();
    }
}

FakeRelayPipe::~FakeRelayPipe() = default;

void FakeRelayPipe::add(const QString &text) {
    if (!m_finished && m_relay)
        m_relay->onJoinerText(m_cid, text);
}

void FakeRelayPipe::close() {
    if (m_finished)
        return;
    if (m_relay)
        m_relay->onJoinerClosed(m_cid);
    QTimer::singleShot(0, this, [this] { finish(); });
}

WireConnector FakeRelay::connector() {
    return [this](QUrl, std::chrono::milliseconds) -> QCoro::Task<std::shared_ptr<Wire>> {
        ++connects;
        if (!reachable)
            co_return std::shared_ptr<Wire>();
        auto wire = std::make_shared<FakeHostWire>(this);
        m_hostWire = wire;
        if (answerRoom)
            toHost(
                Json{{"t", "room"}, {"code", roomCode.toStdString()}, {"resume", resumeToken.toStdString()}});
        co_return wire;
    };
}

void FakeRelay::queue(std::function<void()> step) {
    QTimer::singleShot(0, this, std::move(step));
}

void FakeRelay::toHost(const Json &message) {
    const QString text = QString::fromStdString(message.dump());
    // The wire is looked up when the step runs, so a message queued before a reconnect goes to the
    // newer wire.
    queue([this, text] {
        if (const auto wire = m_hostWire.lock())
            wire->deliver(text);
    });
}

void FakeRelay::dropHost() {
    if (const auto wire = m_hostWire.lock())
        wire->finish();
}

std::unique_ptr<FakeRelayPipe> FakeRelay::join(const QString &who) {
    // Ids count up as "c1", "c2" and are not reused, so a late step for a departed joiner can't
    // reach a newer one.
    const QString cid = QStringLiteral("c") + QString::number(m_nextCid++);
    auto pipe = std::make_unique<FakeRelayPipe>(this, cid);
    m_joiners.insert(cid, pipe.get());
    toHost(Json{{"t", "open"}, {"cid", cid.toStdString()}, {"who", who.toStdString()}});
    return pipe;
}

void FakeRelay::onJoinerText(const QString &cid, const QString &text) {
    toHost(Json{{"t", "from"}, {"cid", cid.toStdString()}, {"data", text.toStdString()}});
}

void FakeRelay::onJoinerClosed(const QString &cid) {
    m_joiners.remove(cid);
    admitted.remove(cid);
    toHost(Json{{"t", "close"}, {"cid", cid.toStdString()}});
}

void FakeRelay::onHostText(const QString &text) {
    // The host is the code under test: what it sends is read as outside input.
    const Json message = tryParseOutsideJson(text.toUtf8()).value_or(Json::object());
    fromHost.append(message);
    const auto member = [&message](const char *key) {
        return textOf(field(message, key)).value_or(QString());
    };
    const QString type = member("t");
    auto sendTo = [this](const QString &cid, const QString &data) {
        queue([this, cid, data] {
            if (const QPointer<FakeRelayPipe> pipe = m_joiners.value(cid))
                pipe->deliver(data);
        });
    };
    if (type == "to") {
        sendTo(member("cid"), member("data"));
    } else if (type == "admit") {
        admitted.insert(member("cid"), true);
    } else if (type == "all") {
        // A missing "except" reads as an empty string, which equals no cid, so every admitted
        // joiner gets the data.
        const QString except = member("except");
        for (const QString &cid : admitted.keys()) {
            if (cid != except)
                sendTo(cid, member("data"));
        }
    } else if (type == "kick") {
        const QString cid = member("cid");
        // Queued behind texts already on their way, so the joiner receives those before its pipe
        // ends.
        queue([this, cid] {
            if (const QPointer<FakeRelayPipe> pipe = m_joiners.value(cid)) {
                m_joiners.remove(cid);
                admitted.remove(cid);
                pipe->finish();
                toHost(Json{{"t", "close"}, {"cid", cid.toStdString()}});
            }
        });
    } else if (type == "end") {
        const QString data = member("data");
        for (const QString &cid : admitted.keys())
            sendTo(cid, data);
        // Runs after the final data steps queued above. It ends every pipe, including joiners who
        // were not admitted.
        queue([this] {
            for (const QPointer<FakeRelayPipe> &pipe : m_joiners) {
                if (pipe)
                    pipe->finish();
            }
        });
    }
}

} // namespace wordlark::test

#include "moc_fake_relay.cpp"
