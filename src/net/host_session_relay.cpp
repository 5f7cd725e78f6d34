// The host's side of the relay: its connection, its room, and the joiners that
// reach it through the relay.
#include "net/host_session.h"

#include "base/errors.h"
#include "net/one_shot.h"
#include "net/relay_link.h"
#include "net/session_protocol.h"
#include "puzzle/clean_text.h"

#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <utility>

namespace wordlark {

namespace {

// Used when a room wait ends without a refusal text, and by castCode when there is no other reason
// to give.
const QString kNoRoom = QStringLiteral("The WORDLARK server did not open a room. Try again in a moment.");

// Cids from an "open" message become keys of m_relayLinks and are sent back in admit and broadcast
// envelopes.
bool isCid(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]{1,16}$"));
    return pattern.match(text).hasMatch();
}

// The token is put into the resume URL without escaping, so anything but hex digits is turned away
// here.
bool isResumeToken(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{24}$"));
    return pattern.match(text).hasMatch();
}

} // namespace

QCoro::Task<> HostSession::_startGlobal() {
    // The session may be destroyed while the coroutine is suspended. Members may be touched only
    // after this pointer has been checked, as in the other coroutines below.
    QPointer<HostSession> self(this);
    const std::optional<QString> error = co_await _sharedConnect();
    if (!self)
        co_return;
    if (error)
        m_startError = *error;
    notify();
}

// Returns the error text, or nothing once the relay has opened a room. Opening takes two waits,
// one for the connection and one for the "room" message, each with its own waitLimit.
QCoro::Task<std::optional<QString>> HostSession::_connectRelay() {
    QPointer<HostSession> self(this);
    std::shared_ptr<Wire> wire;
    if (m_env.connectWire) {
        const QUrl url(relayUrl() + QStringLiteral("/host?v=") + QString::number(kProtocolVersion));
        wire = co_await m_env.connectWire(url, m_env.waitLimit);
    }
    if (!self) {
        // Nobody else holds this wire yet, so it is closed here. The empty result does not mean
        // success in this case; callers check their own pointer first.
        if (wire)
            wire->close();
        co_return std::nullopt;
    }
    if (!wire)
        co_return QString::fromLatin1(texts::kCannotReachServer);

    m_relayWire = wire;
    auto roomWaiter = std::make_shared<OneShot>();
    // Shared because the callback stays connected to the wire after this coroutine has returned.
    auto refusal = std::make_shared<std::optional<QString>>();
    _listenRelay(wire, roomWaiter, [refusal](const QString &text) { *refusal = text; });
    const bool opened = co_await roomWaiter->wait(m_env.waitLimit);
    if (opened)
        co_return std::nullopt;
    // Cleared before the close, so that _relayFinished no longer takes this wire for the current
    // one and starts no resume. The comparison spares a wire that has since replaced it.
    if (self && m_relayWire == wire)
        m_relayWire.reset();
    wire->close();
    co_return refusal->value_or(kNoRoom);
}

void HostSession::_listenRelay(const std::shared_ptr<Wire> &wire, std::shared_ptr<OneShot> roomWaiter,
                               std::function<void(const QString &)> onRefused) {
    // The wire's own signals must not keep the wire alive, so they hold a weak
    // reference.
    std::weak_ptr<Wire> weak = wire;
    connect(wire.get(), &Wire::received, this, [this, weak, roomWaiter, onRefused](const QString &text) {
        if (const std::shared_ptr<Wire> alive = weak.lock())
            _onRelayMessage(alive, *roomWaiter, onRefused, text);
    });
    // The raw pointer is only compared with others, never followed, so it does not matter whether
    // the wire is still alive.
    connect(wire.get(), &Wire::finished, this,
            [this, raw = wire.get(), roomWaiter] { _relayFinished(raw, *roomWaiter); });
}

void HostSession::_onRelayMessage(const std::shared_ptr<Wire> &wire, OneShot &roomWaiter,
                                  const std::function<void(const QString &)> &onRefused,
                                  const QString &text) {
    const std::optional<Json> message = _decode(text);
    if (!message)
        return;
    const Json &type = field(*message, "t");
    if (type == "room") {
        // Codes and tokens are stored before the waiter is settled, because the coroutine it wakes
        // reads them. An unusable code or token is skipped, yet the room still counts as opened.
        if (const std::optional<QString> code = textOf(field(*message, "code")); code && code->size() <= 16) {
            m_roomCode = *code;
            // A LAN game keeps its own code for joiners; there the room code is for screens only.
            if (m_mode.global)
                m_code = *code;
        }
        if (const std::optional<QString> token = textOf(field(*message, "resume"));
            token && isResumeToken(*token))
            m_resumeToken = *token;
        roomWaiter.succeed(*message);
        notify();
    } else if (type == "refused") {
        const std::optional<QString> reason = textOf(field(*message, "reason"));
        const QString text =
            reason ? cleanText(*reason, 200) : QStringLiteral("The WORDLARK server turned this game away.");
        // A refusal after the room was opened is a farewell, kept until the wire ends. Before that
        // it only answers the attempt in progress.
        if (roomWaiter.succeeded() && wire == m_relayWire)
            m_relayFarewell = RelayFarewell{wire.get(), text};
        onRefused(text);
        roomWaiter.fail(QStringLiteral("refused"));
    } else if (type == "open") {
        const std::optional<QString> cid = textOf(field(*message, "cid"));
        if (!cid || !isCid(*cid))
            return;
        const std::optional<QString> who = textOf(field(*message, "who"));
        // The link exists from here on but takes no place until its hello is accepted. A name that
        // is missing or longer than 32 falls back to the cid.
        m_relayLinks[*cid] = std::make_shared<RelayLink>(*cid, who && who->size() <= 32 ? *who : *cid, wire);
    } else if (type == "from") {
        const std::optional<QString> cid = textOf(field(*message, "cid"));
        const auto found = cid ? m_relayLinks.find(*cid) : m_relayLinks.end();
        if (found == m_relayLinks.end())
            return;
        // Anything but a text fails decoding there and is ignored.
        const std::optional<QString> data = textOf(field(*message, "data"));
        _onLinkMessage(found->second, data.value_or(QString()));
    } else if (type == "close") {
        const std::optional<QString> cid = textOf(field(*message, "cid"));
        const auto found = cid ? m_relayLinks.find(*cid) : m_relayLinks.end();
        if (found == m_relayLinks.end())
            return;
        // Copied out first, since the erase drops the map's reference and _onLinkClosed still
        // needs the link.
        const std::shared_ptr<RelayLink> link = found->second;
        m_relayLinks.erase(found);
        _onLinkClosed(link);
    }
}

void HostSession::_relayFinished(Wire *wire, OneShot &roomWaiter) {
    // Wakes a coroutine still waiting for its room, so a lost connection does not use up the full
    // wait limit.
    roomWaiter.fail(QStringLiteral("closed"));
    // While resuming, an attempt that ends is the resume loop's to judge.
    if (m_closed || m_relayWire.get() != wire || m_reconnecting)
        return;
    const std::optional<RelayFarewell> farewell = std::exchange(m_relayFarewell, std::nullopt);
    // The farewell counts only for the wire it came from; taking it out of the member keeps it
    // from affecting a later one.
    if (farewell && farewell->wire == wire) {
        if (m_mode.global)
            setEndedReason(farewell->reason);
        // Resuming needs both the token and the room code, so without either the relay is given up
        // at once.
        _relayLost();
    } else if (!m_resumeToken || !m_roomCode) {
        _relayLost();
    } else {
        _reconnect();
    }
}

// Started without being awaited, it runs on by itself. With the default settings, and leaving out
// connection time, attempts come 1, 3, 7, 15, 23, 31, 39 and 47 seconds after the loss; the next
// wait would end at 55, past the window of 50.
QCoro::Task<> HostSession::_reconnect() {
    QPointer<HostSession> self(this);
    // Screens asking for the room meanwhile wait for this attempt to end,
    // however it ends.
    const auto resuming = std::make_shared<OneShot>();
    m_resuming = resuming;
    // Runs on each way out, including those after the session is gone, and therefore captures the
    // waiter and not this.
    const auto settle = qScopeGuard([resuming] { resuming->succeed(); });
    // Without a wire, broadcasts skip the relay until an attempt sets a new one.
    m_relayWire.reset();
    m_reconnecting = true;
    notify();
    const qint64 deadline = m_env.clock->monotonicMs() + m_env.resumeWindow.count();
    std::chrono::milliseconds delay = m_env.firstResumeDelay;
    while (!m_closed && m_env.clock->monotonicMs() < deadline) {
        co_await m_env.sleep(delay);
        if (!self || m_closed)
            co_return;
        // The wait itself may have passed the deadline, so the time is checked again before
        // connecting.
        if (m_env.clock->monotonicMs() >= deadline)
            break;
        delay = std::min(delay * 2, m_env.longestResumeDelay);
        const QUrl url(relayUrl() + QStringLiteral("/host?v=") + QString::number(kProtocolVersion) +
                       QStringLiteral("&resume=") + *m_roomCode + QLatin1Char('.') + *m_resumeToken);
        std::shared_ptr<Wire> wire;
        if (m_env.connectWire)
            wire = co_await m_env.connectWire(url, m_env.waitLimit);
        if (!self || m_closed) {
            if (wire)
                wire->close();
            co_return;
        }
        if (!wire)
            continue;
        m_relayWire = wire;
        auto roomWaiter = std::make_shared<OneShot>();
        auto refused = std::make_shared<bool>(false);
        _listenRelay(wire, roomWaiter, [refused](const QString &) { *refused = true; });
        const bool opened = co_await roomWaiter->wait(m_env.waitLimit);
        if (!self)
            co_return;
        // A room without "resumed" is not the one the joiners are in, so it counts as a failed
        // attempt and the loop goes on.
        if (opened && isTrue(field(roomWaiter->value(), "resumed"))) {
            _resumed(wire, roomWaiter->value());
            co_return;
        }
        if (m_relayWire == wire)
            m_relayWire.reset();
        wire->close();
        // A refusal is final, while a timeout or a lost wire is tried again until the deadline.
        if (*refused)
            break;
    }
    m_reconnecting = false;
    if (!m_closed)
        _relayLost();
}

void HostSession::_resumed(const std::shared_ptr<Wire> &wire, const Json &room) {
    QSet<QString> present;
    if (const Json &joiners = field(room, "joiners"); joiners.is_array()) {
        for (const Json &cid : joiners) {
            if (const std::optional<QString> text = textOf(cid))
                present.insert(*text);
        }
    }
    // Collected first and reported after the loop, because _onLinkClosed changes the roster and
    // broadcasts it. By then the remaining links are on the new wire.
    std::vector<std::shared_ptr<RelayLink>> gone;
    for (auto it = m_relayLinks.begin(); it != m_relayLinks.end();) {
        it->second->setWire(wire);
        // Joiners the relay no longer lists left during the gap. If the list is missing, all of
        // them count as gone.
        if (present.contains(it->first)) {
            ++it;
        } else {
            gone.push_back(it->second);
            it = m_relayLinks.erase(it);
        }
    }
    for (const std::shared_ptr<RelayLink> &link : gone)
        _onLinkClosed(link);
    m_reconnecting = false;
    // Edits and cursor moves made during the gap never reached the relay joiners, so the whole
    // state is sent again. Direct links receive it too.
    if (m_game) {
        Json sync{{"t", "sync"}};
        _addGameState(sync);
        sync["players"] = _playersJson();
        _broadcast(sync);
    }
    notify();
}

// A global game ends with its relay. Other games go on without it and lose only the links that
// came through it.
void HostSession::_relayLost() {
    if (m_mode.global) {
        setEndedReason(
            QStringLiteral("Lost the connection to the WORDLARK server, so the online game ended."));
    } else {
        // The member is emptied before the links are reported, so the loop walks a map that
        // nothing else changes.
        const auto relayLinks = std::exchange(m_relayLinks, {});
        for (const auto &[cid, link] : relayLinks)
            _onLinkClosed(link);
        m_relayWire.reset();
        // Without a room code, the next castCode connects afresh.
        m_roomCode.reset();
        m_resumeToken.reset();
    }
    notify();
}

// The first caller connects and the others wait for its result, so two requests at once do not
// open two rooms.
QCoro::Task<std::optional<QString>> HostSession::_sharedConnect() {
    QPointer<HostSession> self(this);
    std::shared_ptr<OneShot> pending = m_pendingConnect;
    if (pending) {
        co_await pending->wait(std::chrono::milliseconds(-1));
    } else {
        pending = std::make_shared<OneShot>();
        m_pendingConnect = pending;
        const std::optional<QString> error = co_await _connectRelay();
        // Cleared before the waiters are settled, so one that asks again after a failure starts a
        // new attempt instead of reading the old result.
        if (self && m_pendingConnect == pending)
            m_pendingConnect.reset();
        if (error)
            pending->fail(*error);
        else
            pending->succeed();
    }
    // The result is read from the local pointer, which outlives the session if need be.
    if (!pending->succeeded())
        co_return pending->error();
    co_return std::nullopt;
}

QCoro::Task<QString> HostSession::castCode() {
    QPointer<HostSession> self(this);
    // A room being resumed is the room screens join: opening another would
    // take the relay wire from the resume.
    if (const std::shared_ptr<OneShot> resuming = m_resuming; resuming && m_reconnecting) {
        co_await resuming->wait(std::chrono::milliseconds(-1));
        if (!self)
            throw UserError(kNoRoom);
    }
    // Tested after the wait above, since the game may have been closed or the resume may have
    // failed meanwhile.
    if (m_closed || (m_mode.global && endedReason()))
        throw UserError(endedReason().value_or(kNoRoom));
    if (m_relayWire && m_roomCode)
        co_return QString(*m_roomCode); // a copy: co_return moves from an lvalue
    if (const std::optional<QString> error = co_await _sharedConnect())
        throw UserError(*error);
    // The relay can open a room with a code too long to be kept, so success alone does not mean
    // there is one.
    if (!self || !m_roomCode)
        throw UserError(kNoRoom);
    co_return QString(*m_roomCode); // a copy: co_return moves from an lvalue
}

} // namespace wordlark
