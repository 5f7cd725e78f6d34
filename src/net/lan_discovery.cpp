/*
 * Lets hosts on a local network announce their games over UDP and lets browsers list them. An
 * Announcer sends a game's id and port; a GameBrowser records the game by id, asks the host for
 * its description with askGameInfo() over a sealed connection, and lists in games() only entries
 * that have one. Old-style announcements bring their description along and are not asked about. An
 * entry lasts while announcements keep coming, since sweep() drops the silent ones.
 */
#include "net/lan_discovery.h"

#include "base/errors.h"
#include "base/outside_json.h"
#include "net/one_shot.h"
#include "net/player_names.h"
#include "net/sealed_pipe.h"
#include "net/session_protocol.h"
#include "puzzle/clean_text.h"

#include <QNetworkInterface>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace wordlark {

namespace {

// Limits both what readDatagrams() passes on and what GameAnnouncement::parse() accepts, as
// handleDatagram() can also be called directly.
constexpr qsizetype kMaxDatagram = 2048;
// Several times the default announcing interval of one second, so a lost datagram or two does not
// remove a game.
constexpr qint64 kForgetAfterMs = 4000;
constexpr qint64 kAskEveryMs = 5000;

QHostAddress plainAddress(const QHostAddress &address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

QByteArray datagram(const Json &message) {
    return QByteArray::fromStdString(message.dump());
}

} // namespace

QStringList localAddresses() {
    QStringList addresses;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.isLinkLocal() ||
            (address.protocol() != QAbstractSocket::IPv4Protocol &&
             address.protocol() != QAbstractSocket::IPv6Protocol))
            continue;
        // Without its scope id the address prints with no interface suffix such as "%eth0".
        QHostAddress bare = address;
        bare.setScopeId(QString());
        addresses.append(bare.toString());
    }
    return addresses;
}

QList<QHostAddress> broadcastTargets() {
    QList<QHostAddress> targets{QHostAddress(QStringLiteral("255.255.255.255")),
                                QHostAddress(QStringLiteral("127.0.0.1"))};
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        const QStringList parts = address.toString().split(u'.');
        if (parts.size() != 4)
            continue;
        const QHostAddress target(parts.mid(0, 3).join(u'.') + QStringLiteral(".255"));
        if (!target.isNull() && !targets.contains(target))
            targets.append(target);
    }
    return targets;
}

QList<Subnet> localSubnets() {
    QList<Subnet> subnets;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            // A prefix of 0 would take in every address there is.
            if (entry.prefixLength() > 0)
                subnets.append({entry.ip(), entry.prefixLength()});
        }
    }
    return subnets;
}

// --- Parsing -------------------------------------------------------------------------

std::optional<GameInfo> GameInfo::parse(const Json &map) {
    // A wrong type or a player count outside 0 to 16 rejects the whole description. Colour is more
    // lenient: null or an integer outside 0 to 7 becomes 0, but a string still rejects.
    const std::optional<qint64> players = intIn(field(map, "players"), 0, 16);
    const std::optional<QString> host = textOf(field(map, "host"));
    const std::optional<QString> title = textOf(field(map, "title"));
    const std::optional<bool> code = boolOf(field(map, "code"));
    const Json &color = field(map, "color");
    if (!players || !host || !title || !code || !(color.is_null() || color.is_number_integer()))
        return std::nullopt;
    GameInfo info;
    // Cleaning can leave nothing of a name, so the fallback is applied after it, not before.
    info.host = safeName(cleanText(*host, 24));
    if (info.host.isEmpty())
        info.host = QStringLiteral("Player");
    info.title = cleanText(*title, 120);
    info.players = int(*players);
    info.code = *code;
    info.color = int(intIn(color, 0, 7).value_or(0));
    return info;
}

std::optional<GameAnnouncement> GameAnnouncement::parse(const QByteArray &bytes) {
    if (bytes.size() > kMaxDatagram)
        return std::nullopt;
    // Invalid UTF-8 fails the parse as well.
    const Json message = tryParseOutsideJson(bytes).value_or(Json());
    static const QRegularExpression idPattern(QStringLiteral("^[a-z0-9]{1,32}$"));
    const std::optional<QString> id = textOf(field(message, "id"));
    const std::optional<qint64> port = intIn(field(message, "port"), 1, 65'535);
    // The id becomes the key of the browser's entries, so it is held to 1 to 32 lower-case letters
    // and digits. A failed JSON parse has left a null message, which is refused here too.
    if (!message.is_object() || field(message, "app") != "wordlark" || !id ||
        !idPattern.match(*id).hasMatch() || !port)
        return std::nullopt;
    GameAnnouncement announcement;
    announcement.id = *id;
    announcement.port = int(*port);
    const std::optional<qint64> version = intIn(field(message, "v"), 1, 2);
    // Version 2 carries no description; info stays empty until the browser has asked the host.
    if (version == 2)
        return announcement;
    // A version 1 message with "newer" is the companion that Announcer sends beside its version 2
    // message. Dropping it keeps a current host from being listed as outdated. Any other version
    // falls through to nothing.
    if (version == 1 && !message.contains("newer")) {
        announcement.info = GameInfo::parse(message);
        if (!announcement.info)
            return std::nullopt;
        announcement.outdated = true;
        return announcement;
    }
    return std::nullopt;
}

// --- Asking a host ---------------------------------------------------------------------

QCoro::Task<GameInfo> askGameInfo(QHostAddress address, quint16 port, LanTimings timings) {
    // Every failure after the pipe opens, be it silence, an early close or an answer that does not
    // parse, ends in this one message; only an explicit refusal carries its own reason.
    const QString noGame = QString::fromLatin1(texts::kNoGameAtAddress);
    QCoro::Task<std::unique_ptr<SealedPipe>> opening = SealedPipe::open(
        plainAddress(address).toString(), port, QString::fromUtf8("info"), noGame, {}, timings);
    std::unique_ptr<SealedPipe> pipe = co_await std::move(opening);
    // The first message or the end of the pipe settles this. It is also the context of both
    // connections, so they are gone once it is destroyed, and the lambdas cannot outlive what they
    // capture.
    OneShot first;
    QObject::connect(pipe.get(), &Pipe::received, &first, [&first](const QString &text) {
        // An undecodable message becomes an empty object, which matches neither answer below, so
        // the caller hears of no game at once instead of waiting for the timeout.
        first.succeed(_decode(text).value_or(Json::object()));
    });
    QObject::connect(pipe.get(), &Pipe::ended, &first, [&first] { first.fail(QStringLiteral("closed")); });
    pipe->add(encodeMessage(Json{{"t", "info"}}));
    const bool answered = co_await first.wait(timings.info);
    // Closed before the outcome is looked at, so the throws below need no cleanup of their own.
    pipe->close();
    if (!answered)
        throw UserError(noGame);
    const Json &answer = first.value();
    if (field(answer, "t") == "refused")
        throw UserError(_reason(field(answer, "reason")));
    if (field(answer, "t") == "info" && field(answer, "app") == "wordlark") {
        if (const std::optional<GameInfo> info = GameInfo::parse(answer))
            co_return GameInfo(*info);
    }
    throw UserError(noGame);
}

// --- Announcing ----------------------------------------------------------------------

Announcer::Announcer(AnnouncerSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)) {
    m_timer.setInterval(m_settings.interval);
    connect(&m_timer, &QTimer::timeout, this, &Announcer::announce);
}

void Announcer::start(const QString &gameId, quint16 port) {
    // Port 0 lets the system pick any free port, leaving the discovery port to a browser on the
    // same machine.
    m_socket.bind(QHostAddress::AnyIPv4, 0);
    // The targets are worked out once; a network joined later is reached only after another
    // start().
    m_targets = m_settings.targets.value_or(broadcastTargets());
    m_current = datagram(Json{{"app", "wordlark"}, {"v", 2}, {"id", toStd(gameId)}, {"port", port}});
    // The same game in the version 1 format, with a title that asks the player to update. The
    // "newer" key is what GameAnnouncement::parse() recognises it by.
    m_legacy = datagram(Json{{"app", "wordlark"},
                             {"v", 1},
                             {"newer", 2},
                             {"id", toStd(gameId)},
                             {"port", port},
                             {"host", "WORDLARK 2"},
                             {"title", "Update WORDLARK to join this game"},
                             {"players", 1},
                             {"code", false},
                             {"color", 0}});
    // The timer first fires after a full interval, so the first announcement is sent by hand.
    announce();
    m_timer.start();
}

void Announcer::stop() {
    m_timer.stop();
    m_socket.close();
}

void Announcer::announce() {
    for (const QHostAddress &target : std::as_const(m_targets)) {
        m_socket.writeDatagram(m_current, target, m_settings.port);
        m_socket.writeDatagram(m_legacy, target, m_settings.port);
    }
}

// --- Browsing -----------------------------------------------------------------------

GameBrowser::GameBrowser(BrowserSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)) {
    m_timer.setInterval(m_settings.sweep);
    connect(&m_timer, &QTimer::timeout, this, &GameBrowser::sweep);
    connect(&m_socket, &QUdpSocket::readyRead, this, &GameBrowser::readDatagrams);
}

GameBrowser::~GameBrowser() = default;

void GameBrowser::start() {
    // Another copy browsing on this machine holds the port; sharing it would
    // split the announcements between the two.
    if (!m_socket.bind(m_settings.address, m_settings.port, QUdpSocket::DontShareAddress)) {
        // On failure the timer stays off and m_listening false; changed() tells the view to look
        // at error().
        m_error = QStringLiteral("Could not listen for games on this network (") + m_socket.errorString() +
                  QStringLiteral(").");
        emit changed();
        return;
    }
    m_listening = true;
    // Datagrams are handled from the event loop, so the subnets are in place before the first one
    // is checked. Without them only loopback senders would count.
    readSubnets();
    m_timer.start();
}

void GameBrowser::dispose() {
    // An ask still under way checks this flag when it finishes and then drops its answer.
    m_listening = false;
    m_timer.stop();
    m_socket.close();
}

// Outdated games are included, as they bring their own description. The order is case-sensitive:
// "Zoe" comes before "anna".
QList<GameAnnouncement> GameBrowser::games() const {
    QList<GameAnnouncement> list;
    for (const GameAnnouncement &entry : m_entries) {
        if (entry.info)
            list.append(entry);
    }
    std::sort(list.begin(), list.end(), [](const GameAnnouncement &a, const GameAnnouncement &b) {
        return QString::compare(a.info->host, b.info->host, Qt::CaseSensitive) < 0;
    });
    return list;
}

void GameBrowser::readDatagrams() {
    // Empties the queue, because readyRead is not emitted again while an earlier datagram is still
    // unread.
    while (m_socket.hasPendingDatagrams()) {
        QHostAddress sender;
        const qint64 size = m_socket.pendingDatagramSize();
        // Anything larger is never read into memory whole.
        QByteArray bytes(qMin<qint64>(qMax<qint64>(size, 0), kMaxDatagram + 1), '\0');
        // Oversized datagrams are read too, since only reading takes them off the queue. Of 5000
        // bytes, 2049 are copied, the rest is discarded, and the size check skips it.
        const qint64 read = m_socket.readDatagram(bytes.data(), bytes.size(), &sender);
        if (read < 0 || size > kMaxDatagram)
            continue;
        bytes.truncate(read);
        handleDatagram(bytes, sender);
    }
}

void GameBrowser::handleDatagram(const QByteArray &datagram, const QHostAddress &sender) {
    // Anyone who can reach our port could name any address to be asked;
    // only hosts on our own networks are believed.
    const QHostAddress address = plainAddress(sender);
    if (!isNearby(address))
        return;
    std::optional<GameAnnouncement> entry = GameAnnouncement::parse(datagram);
    if (!entry)
        return;
    const qint64 now = m_settings.clock->monotonicMs();
    entry->address = address;
    entry->lastSeenMs = now;
    const auto old = m_entries.find(entry->id);
    if (old != m_entries.end() && !old->address.isLoopback() && entry->address.isLoopback()) {
        old->lastSeenMs = now;
        _ask(entry->id);
        return;
    }
    // The new entry has no description yet. Without the old one the game would drop out of games()
    // at every announcement, and without lastAskedMs the host would be asked each time.
    if (old != m_entries.end() && !entry->outdated) {
        entry->info = old->info;
        entry->lastAskedMs = old->lastAskedMs;
    }
    const QString id = entry->id;
    // Stored before _ask(), which looks the entry up by its id.
    m_entries.insert(id, *entry);
    _ask(id);
    emit changed();
}

void GameBrowser::sweep() {
    // Read again each time, as the machine may have changed networks since start().
    readSubnets();
    const qint64 now = m_settings.clock->monotonicMs();
    const qsizetype removed =
        m_entries.removeIf([&](const auto &item) { return now - item.value().lastSeenMs > kForgetAfterMs; });
    if (removed > 0)
        emit changed();
}

void GameBrowser::readSubnets() {
    // A list given in the settings wins even when empty, which leaves loopback alone.
    m_subnets = m_settings.subnets ? *m_settings.subnets : localSubnets();
}

bool GameBrowser::isNearby(const QHostAddress &sender) const {
    return sender.isLoopback() || std::any_of(m_subnets.begin(), m_subnets.end(), [&](const Subnet &subnet) {
               return sender.isInSubnet(subnet.first, subnet.second);
           });
}

// Starts an ask unless one is running for this id or the last began under five seconds ago. Asked
// at 10000 ms, a game announcing itself every second is passed over until 15000 ms.
void GameBrowser::_ask(const QString &id) {
    const auto entry = m_entries.find(id);
    const qint64 now = m_settings.clock->monotonicMs();
    // At the limit, the entry is asked about when it next announces itself.
    if (entry == m_entries.end() || entry->outdated || m_asking.contains(id) ||
        m_asking.size() >= m_settings.maxAsks ||
        (entry->lastAskedMs && now - *entry->lastAskedMs < kAskEveryMs))
        return;
    // Both marks are set before the call because the coroutine runs at once up to its first
    // suspension. If it finished right there, a mark set afterwards would never be removed.
    // Counting from the start makes failed asks wait as well.
    entry->lastAskedMs = now;
    m_asking.insert(id);
    askAbout(id, entry->address, quint16(entry->port));
}

// The parameters are taken by value because the coroutine outlives the call, and with it the
// caller's references.
QCoro::Task<> GameBrowser::askAbout(QString id, QHostAddress address, quint16 port) {
    QPointer<GameBrowser> self(this);
    std::optional<GameInfo> info;
    try {
        QCoro::Task<GameInfo> asking = m_settings.ask(address, port);
        info = co_await std::move(asking);
    } catch (...) {
        // A host that does not answer is simply not listed.
    }
    // The browser may have been destroyed during the wait, so no member is touched before this
    // check.
    if (!self)
        co_return;
    // Removed whatever the outcome, or the id would hold one of the maxAsks places for good.
    m_asking.remove(id);
    // Looked up afresh, since sweep() may have dropped the entry or an insert moved it. A failed
    // ask leaves an earlier description in place.
    const auto entry = m_entries.find(id);
    if (info && m_listening && entry != m_entries.end()) {
        entry->info = info;
        emit changed();
    }
}

} // namespace wordlark

#include "moc_lan_discovery.cpp"
