// The host's side of the local network: the listener, the key offers of
// direct links, their sealed frames and info answers.
#include "net/host_session.h"

#include "net/direct_link.h"
#include "net/lan_listener.h"
#include "net/session_protocol.h"

#include <QTimer>
#include <QWebSocket>

namespace wordlark {

quint16 HostSession::port() const {
    return m_listener ? m_listener->port() : 0;
}

// The listener becomes a member only after it is listening, so after a failure port() stays 0 and
// nothing is announced.
void HostSession::_startLocal() {
    auto listener = std::make_unique<LanListener>(m_env.lan.ping);
    if (!listener->listen(m_env.listenAddress, m_env.listenPort)) {
        m_startError = QStringLiteral("Could not start hosting: ") + listener->errorString();
        notify();
        return;
    }
    m_listener = std::move(listener);
    connect(m_listener.get(), &LanListener::connected, this, &HostSession::_onDirectConnected);
    m_localAddresses = wordlark::localAddresses();
    m_announcer = std::make_unique<Announcer>(m_env.announcer);
    // Has to follow the listen and the move into m_listener: with a configured port of 0 the real
    // one is known only then, and port() reads it from the member.
    m_announcer->start(m_gameId, port());
    notify();
}

void HostSession::_onDirectConnected(QWebSocket *socket) {
    if (m_closed) {
        // No DirectLink has taken ownership of this socket, so it is disposed of here.
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Done before the insert so the limit includes the newcomer: with 32 unjoined links one is
    // dropped, and the new one makes it 32 again.
    _makeRoomForNewcomer();
    auto link = std::make_shared<DirectLink>(socket);
    link->arrival = m_nextArrival++;
    m_directLinks.insert(link);
    // The link owns the socket whose connections hold these lambdas. A shared pointer in them
    // would keep both alive for each other.
    std::weak_ptr<DirectLink> weak = link;
    // A peer gets a short while to offer its key and say what it came for.
    QTimer::singleShot(m_env.lan.admission, this, [this, weak] {
        // The test is for playerId, so a peer that agreed on a key but never finished joining is
        // dropped as well.
        if (const auto alive = weak.lock(); alive && !alive->playerId)
            _dropDirect(alive);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, weak](const QByteArray &frame) {
        if (const auto alive = weak.lock())
            _onDirectData(alive, frame, true);
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, weak](const QString &text) {
        // The flag keeps the frame type, since the key offer has to be text and sealed frames have
        // to be binary.
        if (const auto alive = weak.lock())
            _onDirectData(alive, text.toUtf8(), false);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, weak] {
        if (const auto alive = weak.lock())
            _onDirectClosed(alive);
    });
}

void HostSession::_onDirectClosed(const std::shared_ptr<DirectLink> &link) {
    // Erasing doubles as the guard against reporting a link twice. The caller must pass a pointer
    // of its own, not a reference to the set's element, which the erase would destroy.
    if (m_directLinks.erase(link) > 0)
        _onLinkClosed(link);
}

// If the abort already led to the disconnected signal, the second call finds nothing to erase and
// does nothing.
void HostSession::_dropDirect(const std::shared_ptr<DirectLink> &link) {
    link->abort();
    _onDirectClosed(link);
}

void HostSession::_makeRoomForNewcomer() {
    // The one that got least far goes first: no key offer yet before a key
    // offer without a hello, the oldest among equals.
    std::shared_ptr<DirectLink> pushedOut;
    int unjoined = 0;
    for (const std::shared_ptr<DirectLink> &link : m_directLinks) {
        if (link->playerId)
            continue;
        ++unjoined;
        // Pairs compare the channel first, and false sorts before true. Among no channel with
        // arrival 7, a channel with arrival 2 and no channel with arrival 5, the last is chosen.
        // The set is ordered by pointer, so age has to come from arrival.
        if (!pushedOut || std::pair(link->channel.has_value(), link->arrival) <
                              std::pair(pushedOut->channel.has_value(), pushedOut->arrival))
            pushedOut = link;
    }
    // Dropping waits until the loop is over because it erases from the set being walked. At this
    // count at least one link was unjoined, so pushedOut is not null.
    if (unjoined >= kMaxUnjoinedLinks)
        _dropDirect(pushedOut);
}

void HostSession::_onDirectData(const std::shared_ptr<DirectLink> &link, const QByteArray &data,
                                bool binary) {
    // The first frame has to be the key offer. Once it has produced a channel, only sealed binary
    // frames are accepted.
    if (!link->channel) {
        _onKeyOffer(link, data, binary);
        return;
    }
    if (!binary || data.size() > kMaxHostText) {
        link->close();
        return;
    }
    QString text;
    try {
        text = link->channel->open(data);
    } catch (const SealError &) {
        // A wrong code gives the joiner a different key, so it shows up here as a frame that will
        // not open. The refusal goes out unsealed because that joiner could not open a sealed one.
        // After joining, or without a code, a bad frame just ends the link.
        if (!link->playerId && link->codeUsed) {
            _recordBadCode(link->peerAddress());
            link->sendPlain(encodeMessage(Json{{"t", "refused"}, {"reason", texts::kWrongCode}}));
        }
        link->close();
        return;
    }
    if (link->kind == DirectLink::Kind::info)
        _onInfo(link, text);
    else
        _onLinkMessage(link, text);
}

void HostSession::_onKeyOffer(const std::shared_ptr<DirectLink> &link, const QByteArray &frame, bool binary) {
    const std::optional<Json> offer = binary ? std::nullopt : _decode(QString::fromUtf8(frame));
    if (!offer || field(*offer, "t") != "hello") {
        link->close();
        return;
    }
    const auto refuse = [&](const QString &reason) {
        link->sendPlain(encodeMessage(Json{{"t", "refused"}, {"reason", toStd(reason)}}));
        link->close();
    };
    const qint64 version = intIn(field(*offer, "v"), 0, 65'536).value_or(0);
    // LAN joiners need exactly this version, whereas a relay hello may carry an older one, down to
    // 2.
    if (version != kProtocolVersion) {
        refuse(version > 2 ? texts::hostOutOfDate() : texts::joinerOutOfDate());
        return;
    }
    const bool info = field(*offer, "for") == "info";
    if (info) {
        // Each answer costs a key agreement; a peer asking faster than any
        // game list does gets none.
        const qint64 now = m_env.clock->monotonicMs();
        // Ten requests within the window pass and the eleventh is dropped. Dropped ones are not
        // recorded, so they do not prolong the wait.
        if (m_infoRequests.count(link->peerAddress(), now) >= kInfoRequestLimit) {
            _dropDirect(link);
            return;
        }
        m_infoRequests.record(link->peerAddress(), now);
    }
    // Info requests never use the code, so a peer with too many wrong ones can still list the
    // game.
    if (!info && _recentBadCodes(link->peerAddress()) >= kBadCodeLimit) {
        refuse(QString::fromLatin1(texts::kTooManyCodes));
        return;
    }
    const std::optional<QString> theirKey = textOf(field(*offer, "key"));
    const std::optional<QString> theirNonce = textOf(field(*offer, "n"));
    // The length limits apply before any key work is done on the texts.
    if (!theirKey || theirKey->size() > 200 || !theirNonce || theirNonce->size() > 100) {
        link->close();
        return;
    }
    const KeyOffer mine;
    link->kind = info ? DirectLink::Kind::info : DirectLink::Kind::join;
    // Fixed for the life of the link: _onDirectData uses it to recognise a wrong code and _onHello
    // to see that the code was proved.
    link->codeUsed = !info && m_mode.codeRequired;
    try {
        link->channel = mine.agree(false, link->codeUsed ? m_code : QString(), *theirKey, *theirNonce,
                                   info ? QStringLiteral("info") : QStringLiteral("join"));
    } catch (const FormatError &) {
        link->close();
        return;
    }
    // Sent unsealed because the joiner needs this key and nonce to build its channel; "code" tells
    // it whether the game code went into the agreement.
    link->sendPlain(encodeMessage(Json{{"t", "key"},
                                       {"v", kProtocolVersion},
                                       {"key", toStd(mine.publicKey())},
                                       {"n", toStd(mine.nonce())},
                                       {"code", link->codeUsed}}));
}

// One request per connection: the link closes whether or not an answer went out. It never gets a
// playerId, so asking takes no place in the game.
void HostSession::_onInfo(const std::shared_ptr<DirectLink> &link, const QString &text) {
    const std::optional<Json> message = _decode(text);
    if (message && field(*message, "t") == "info") {
        const Player *host = player(m_myId);
        link->send(encodeMessage(Json{{"t", "info"},
                                      {"app", "wordlark"},
                                      {"title", toStd(m_title)},
                                      {"host", toStd(hostName())},
                                      {"color", host ? host->color : 0},
                                      {"players", m_players.size()},
                                      {"code", m_mode.codeRequired}}));
    }
    link->close();
}

} // namespace wordlark
