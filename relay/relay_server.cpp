/*
 * Takes in TCP or TLS sockets, counts them against a total and a per-client cap, and wraps those
 * let through in a WebSocketConnection. Its first request is answered as plain HTTP, handed to the
 * hub as a host, or sent through the join guard to the hub as a joiner. With a Redis link the
 * shared counts and rates arrive later, so the steps after them run in callbacks that first check
 * that the connection still exists and awaits its upgrade. Stopping runs one way: stop accepting,
 * end the rooms, close the connections, let the link settle, then emit stopped() once.
 */
#include "relay/relay_server.h"

#include "relay/client_address.h"
#include "relay/redis_cluster_link.h"
#include "relay/tv_page.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

namespace wordlark {

namespace {

const QByteArray kTooManyConnections =
    "Too many connections from your network. Wait a minute and try again.\n";
const QByteArray kBusy = "The WORDLARK server is busy. Try again in a few minutes.\n";
constexpr int kRedisProbeMs = 3000;
constexpr int kSettleCheckMs = 20;
constexpr int kDrainCheckMs = 100;

const char *const kTooManyWrongCodes =
    "Too many wrong game codes came from your network. Wait a minute and try again.";

// Null means the relay runs alone. A Redis URL that does not parse gives null too, because the
// constructor has no way to report it; listen() parses the URL again, keeps the error text and
// fails, so a mistyped URL does not start a relay cut off from its peers.
std::unique_ptr<ClusterLink> clusterLink(const RelayOptions &options, const Clock &clock) {
    if (options.redisUrl.isEmpty())
        return nullptr;
    const std::optional<RedisAddress> address = RedisAddress::parse(options.redisUrl, nullptr);
    return address ? std::make_unique<RedisClusterLink>(*address, options, clock) : nullptr;
}

// A QSslKey is built for one named algorithm and is null when the PEM holds another kind, so the
// three are tried in turn. An unreadable file and a PEM that fits none of them both give nullopt,
// and listen() has one message for both.
std::optional<QSslKey> readKey(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray pem = file.readAll();
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return std::nullopt;
}

} // namespace

// Members are built in the order the header declares them, so the metrics and the cluster link
// exist before the join guard and the hub are given pointers to them, and are destroyed after
// both. The initialisers read m_options because the parameter has been moved from by then.
RelayServer::RelayServer(RelayOptions options, const Clock &clock, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_clock(clock),
      m_connectionLimit(clock, m_options.connectionsPerMinute), m_cluster(clusterLink(m_options, clock)),
      m_joinGuard(m_options, clock, m_cluster.get()), m_hub(m_options, clock, m_metrics, m_cluster.get()) {
    connect(&m_sweep, &QTimer::timeout, this, &RelayServer::sweep);
    m_stopDeadline.setSingleShot(true);
    connect(&m_stopDeadline, &QTimer::timeout, this, [this] {
        // A copy, because abort() may emit finished at once, and that handler removes the
        // connection from the set being walked.
        const QSet<WebSocketConnection *> left = m_connections + m_adminConnections;
        for (WebSocketConnection *connection : left)
            connection->abort();
        // Whatever is still on its way to Redis is given up.
        if (m_cluster && !m_stopped) {
            // Set here so that a settle check still waiting on its timer finds the stop done and
            // does not emit stopped() again. Without a link the aborted connections reach
            // checkStopped() through finished, which emits it.
            m_stopped = true;
            QMetaObject::invokeMethod(this, &RelayServer::stopped, Qt::QueuedConnection);
        }
    });
    // Polls during a drain. A room leaves this instance when its host resumes elsewhere or its
    // away time runs out; with the defaults a host has 50 s and the drain 60 s, so a room whose
    // host never returns normally ends by itself before the limit.
    connect(&m_drainCheck, &QTimer::timeout, this, [this] {
        if (m_hub.ownedRooms() == 0 || m_clock.monotonicMs() >= m_drainUntilMs)
            closeEverything(m_drainReason);
    });
}

RelayServer::~RelayServer() {
    // Connections hold on to the hub's slots; they go first.
    const QSet<WebSocketConnection *> left =
        std::exchange(m_connections, {}) + std::exchange(m_adminConnections, {});
    for (WebSocketConnection *connection : left) {
        // Cuts this server's slots only, so that the finished handler does not touch the sets or
        // checkStopped() during destruction. The hub's slots stay connected, which works because
        // m_hub is destroyed after this body.
        connection->disconnect(this);
        delete connection;
    }
    // Their sockets release their counts while the counts are still there.
    m_server.reset();
    m_adminServer.reset();
}

// Checks Redis and the TLS files before a port is opened, so a wrong setup fails with m_error set
// and no client let in. The sweep starts last, once everything asked for is listening.
bool RelayServer::listen() {
    if (!m_options.redisUrl.isEmpty()) {
        const std::optional<RedisAddress> address = RedisAddress::parse(m_options.redisUrl, &m_error);
        if (!address)
            return false;
        if (const auto failure = RedisClient::probe(*address, kRedisProbeMs)) {
            m_error = *failure;
            return false;
        }
    }
    // The certificate path alone selects TLS. Once it is set, a missing or unreadable key is an
    // error and not a fall back to plain ws.
    if (!m_options.certificateFile.isEmpty()) {
        const QList<QSslCertificate> chain = QSslCertificate::fromPath(m_options.certificateFile, QSsl::Pem);
        const std::optional<QSslKey> key = readKey(m_options.keyFile);
        if (chain.isEmpty() || !key) {
            m_error = chain.isEmpty()
                          ? QStringLiteral("Could not read the certificate %1").arg(m_options.certificateFile)
                          : QStringLiteral("Could not read the key %1").arg(m_options.keyFile);
            return false;
        }
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificateChain(chain);
        configuration.setPrivateKey(*key);
        // The peer of a server is the client: none is asked for a certificate, while clients can
        // still check the chain set above.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        // TLS connections count from their handshake, and one that never ends is
        // cut like a request head that never comes.
        connect(server.get(), &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket *socket) {
            // admit() runs here because a QSslServer queues a socket only after its handshake is
            // done; handshakes that hang would otherwise stay outside the caps.
            if (m_stopping || !admit(socket))
                return;
            // The socket is the timer's context, so the timer dies with it. This covers the
            // handshake alone; adopt() starts a fresh headTimeout for the request, so with the
            // defaults each of the two may take 10 s.
            QTimer::singleShot(m_options.headTimeout, socket, [this, socket] {
                if (!socket->isEncrypted()) {
                    m_metrics.refuse("upgrade_timeout");
                    socket->abort();
                }
            });
        });
        // A socket whose handshake failed is not queued, so nobody else would delete it. Its
        // destroyed signal then gives back the places admit() counted.
        connect(server.get(), &QSslServer::errorOccurred, this,
                [](QSslSocket *socket, QAbstractSocket::SocketError) { socket->deleteLater(); });
        m_server = std::move(server);
        m_tls = true;
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    m_server->setMaxPendingConnections(1024);
    // Bursts of new connections (a class joining at once) must not overflow the kernel queue.
    m_server->setListenBacklogSize(1024);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
            &RelayServer::onPendingConnections);
    if (!m_server->listen(m_options.listenAddress, m_options.listenPort)) {
        m_error = m_server->errorString();
        return false;
    }
    if (m_options.adminAddress && !listenAdmin())
        return false;
    m_sweep.start(m_options.pingInterval);
    return true;
}

// The admin listener is plain TCP even when the public one speaks TLS. Its sockets skip admit(),
// so metrics can still be read when the public side is at its caps, and they live in a set of
// their own that sweep() and the connections gauge leave out. m_options.adminAddress must be set.
bool RelayServer::listenAdmin() {
    m_adminServer = std::make_unique<QTcpServer>();
    connect(m_adminServer.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (m_adminServer && m_adminServer->hasPendingConnections()) {
            QTcpSocket *socket = m_adminServer->nextPendingConnection();
            if (m_stopping) {
                socket->deleteLater();
                continue;
            }
            WebSocketConnection *connection = adopt(socket, m_adminConnections);
            connect(connection, &WebSocketConnection::requestReceived, this,
                    [this, connection](const HttpRequest &request) { onAdminRequest(connection, request); });
        }
    });
    if (!m_adminServer->listen(*m_options.adminAddress, m_options.adminPort)) {
        m_error =
            QStringLiteral("Could not listen on the admin address: %1").arg(m_adminServer->errorString());
        return false;
    }
    return true;
}

// Asks the server and not the options, since listening on port 0 lets the system choose the port.
// Before listen() there is no server and the answer is 0.
quint16 RelayServer::port() const {
    return m_server ? m_server->serverPort() : 0;
}

quint16 RelayServer::adminPort() const {
    return m_adminServer ? m_adminServer->serverPort() : 0;
}

QString RelayServer::url() const {
    QString host = m_options.listenAddress.toString();
    if (m_options.listenAddress.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return (m_tls ? QStringLiteral("wss://") : QStringLiteral("ws://")) + host + QLatin1Char(':') +
           QString::number(port());
}

void RelayServer::onPendingConnections() {
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        if (m_stopping) {
            socket->deleteLater();
            continue;
        }
        // TLS sockets were counted when their handshake began.
        if (!m_tls && !admit(socket))
            continue;
        // Behind a proxy the client is known from the request.
        const QHostAddress peer = socket->peerAddress();
        // Only a direct client in a cluster is held back here. Alone, the local count taken by
        // admit() is the whole count; for a proxied client onRequest() makes the shared claim.
        if (m_cluster && !isTrustedProxy(peer, m_options.trustedProxies))
            serveOnceClaimed(socket, clientName(peer));
        else
            serve(socket);
    }
}

void RelayServer::serve(QTcpSocket *socket) {
    WebSocketConnection *connection = adopt(socket, m_connections);
    connect(connection, &WebSocketConnection::requestReceived, this,
            [this, connection](const HttpRequest &request) { onRequest(connection, request); });
}

// With other instances, a socket is read once its client's connections on
// all of them are counted.
void RelayServer::serveOnceClaimed(QTcpSocket *socket, const QString &client) {
    QPointer<QTcpSocket> held(socket);
    // Shared by the timer and the answer: whichever comes first sets it and the other does
    // nothing. Without it a late answer could serve a socket that the timer has aborted but the
    // event loop has not deleted yet.
    auto decided = std::make_shared<bool>(false);
    // A Redis that takes commands in but never answers holds no socket for long.
    QTimer::singleShot(m_options.headTimeout, socket, [this, socket, decided] {
        if (std::exchange(*decided, true))
            return;
        m_metrics.refuse("upgrade_timeout");
        socket->abort();
        socket->deleteLater();
    });
    // claimShared() ties the count to the socket's life, so none of the branches below gives it
    // back by hand.
    claimShared(socket, client, [this, held, decided](bool allowed) {
        if (!held || std::exchange(*decided, true))
            return;
        if (m_stopping) {
            held->deleteLater();
        } else if (!allowed) {
            m_metrics.refuse("connections_per_address");
            turnAway(held, WebSocketConnection::httpResponse(429, "Too Many Requests", "text/plain",
                                                             kTooManyConnections, "Retry-After: 60\r\n"));
        } else {
            serve(held);
        }
    });
}

// The total is checked before anything is counted, so a socket answered with 503 takes no place.
// One refused later for its client's share has been counted and gives its place back when it is
// destroyed.
bool RelayServer::admit(QTcpSocket *socket) {
    if (m_openSockets >= m_options.maxConnections) {
        m_metrics.refuse("connections_total");
        turnAway(socket, WebSocketConnection::httpResponse(503, "Service Unavailable", "text/plain", kBusy,
                                                           "Retry-After: 30\r\n"));
        return false;
    }
    ++m_openSockets;
    connect(socket, &QObject::destroyed, this, [this] { --m_openSockets; });
    // Behind a proxy the client is known from the request.
    const QHostAddress peer = socket->peerAddress();
    // All clients of a proxy share its peer address. Counting that address would cap them together
    // at connectionsPerAddress, 100 by default, so onRequest() claims for the forwarded address
    // instead.
    if (isTrustedProxy(peer, m_options.trustedProxies) || claimAddress(socket, clientName(peer)))
        return true;
    turnAway(socket, WebSocketConnection::httpResponse(429, "Too Many Requests", "text/plain",
                                                       kTooManyConnections, "Retry-After: 60\r\n"));
    return false;
}

// The claim lasts as long as `owner`: the socket of a direct client, the WebSocketConnection of a
// proxied one. The check comes before the count, so with a limit of 100 the hundredth is counted,
// and the next gets false and changes nothing.
bool RelayServer::claimAddress(QObject *owner, const QString &client) {
    if (m_socketsByClient.value(client) >= m_options.connectionsPerAddress) {
        m_metrics.refuse("connections_per_address");
        return false;
    }
    ++m_socketsByClient[client];
    connect(owner, &QObject::destroyed, this, [this, client] {
        // Entries that reach zero are erased, so the map holds clients with open connections and
        // does not grow with each address seen.
        const auto found = m_socketsByClient.find(client);
        if (found != m_socketsByClient.end() && --found.value() <= 0)
            m_socketsByClient.erase(found);
    });
    return true;
}

// Counts `owner` among the connections of `client` on every instance while
// it lives; `done` hears whether that was within the limit.
void RelayServer::claimShared(QObject *owner, const QString &client, std::function<void(bool)> done) {
    QPointer<QObject> guard(owner);
    m_cluster->claimConnection(client, m_options.connectionsPerAddress,
                               [this, guard, client, done = std::move(done)](bool counted) {
                                   // The owner died while Redis was deciding. Its destroyed signal
                                   // can no longer release the count, so that is done here, and
                                   // `done` is not called.
                                   if (counted && !guard) {
                                       m_cluster->releaseConnection(client);
                                       return;
                                   }
                                   if (counted)
                                       connect(guard, &QObject::destroyed, this,
                                               [this, client] { m_cluster->releaseConnection(client); });
                                   // A refusal is passed on even when the owner is gone, so `done`
                                   // has to check its own pointer first, as both callers do.
                                   done(counted);
                               });
}

void RelayServer::respondTooMany(WebSocketConnection *connection) {
    connection->respond(429, "Too Many Requests", "text/plain", kTooManyConnections, "Retry-After: 60\r\n");
}

// For sockets that have no WebSocketConnection yet. disconnectFromHost() sends what is buffered
// before it closes, so the answer gets out; a client that does not take it within closeGrace is
// aborted.
void RelayServer::turnAway(QTcpSocket *socket, const QByteArray &answer) {
    const auto *tls = qobject_cast<QSslSocket *>(socket);
    if (tls && !tls->isEncrypted()) {
        // Nothing can be said in the middle of a handshake.
        QMetaObject::invokeMethod(
            socket,
            [socket] {
                // Queued because this can run inside the server's startedEncryptionHandshake
                // signal, where the server may still use the socket once the handler returns.
                socket->abort();
                socket->deleteLater();
            },
            Qt::QueuedConnection);
        return;
    }
    socket->write(answer);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    QTimer::singleShot(m_options.closeGrace, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

// Gives public and admin sockets the same limits, timeout and clean-up. The caller connects
// requestReceived itself, as that is where the two differ.
WebSocketConnection *RelayServer::adopt(QTcpSocket *socket, QSet<WebSocketConnection *> &into) {
    WebSocketConnection::Timings timings;
    timings.closeGrace = m_options.closeGrace;
    auto *connection = new WebSocketConnection(socket, m_clock, m_metrics.traffic, timings, this);
    connection->setMaxBacklog(m_options.maxBacklogBytes);
    into.insert(connection);
    connect(connection, &WebSocketConnection::backlogExceeded, this, [this] { m_metrics.refuse("backlog"); });
    // `into` is captured by reference, so it must live as long as the connection: pass one of this
    // server's member sets, not a local one.
    connect(connection, &WebSocketConnection::finished, this, [this, connection, &into] {
        // Removed before checkStopped() looks whether the sets are empty. The deletion waits for
        // the event loop, since the connection is still emitting this signal.
        into.remove(connection);
        connection->deleteLater();
        checkStopped();
    });
    // Connections that do not finish their upgrade in time: half-open ones,
    // slow request heads, joins held back too long.
    QTimer::singleShot(m_options.headTimeout, connection, [this, connection] {
        // The timer is not cancelled when the upgrade succeeds, so this check decides whether it
        // still matters.
        if (connection->awaitingUpgrade()) {
            m_metrics.refuse("upgrade_timeout");
            connection->abort();
        }
    });
    return connection;
}

// True means an answer was sent and the caller is done; false is returned for a WebSocket upgrade
// alone, which is left untouched. Without `withMetrics`, /metrics is looked up like any other path
// and ends as a 404 unless the TV page has such a file.
bool RelayServer::answerPlainRequest(WebSocketConnection *connection, const HttpRequest &request,
                                     bool withMetrics) {
    if (request.isWebSocketUpgrade())
        return false;
    const QByteArray path = request.path();
    if (request.method != "GET" && request.method != "HEAD") {
        connection->respond(405, "Method Not Allowed", "text/plain", "Method not allowed\n",
                            "Allow: GET\r\n");
    } else if (path == "/healthz") {
        connection->respond(200, "OK", "text/plain", "ok\n");
    } else if (path == "/metrics" && withMetrics) {
        connection->respond(200, "OK", "text/plain; version=0.0.4", renderMetrics(m_metrics, gauges()));
    } else if (const std::optional<TvPageFile> file = tvPageFile(path)) {
        connection->respond(200, "OK", file->contentType, file->body, tvPageHeaders());
    } else {
        connection->respond(404, "Not Found", "text/plain", "Not found\n");
    }
    return true;
}

// No WebSocket is spoken on the admin address: an upgrade, the one request answerPlainRequest()
// leaves over, gets a 404.
void RelayServer::onAdminRequest(WebSocketConnection *connection, const HttpRequest &request) {
    if (!answerPlainRequest(connection, request, true))
        connection->respond(404, "Not Found", "text/plain", "Not found\n");
}

// Sorts out upgrades for hosts and joiners and settles the client's limits before proceed(). A
// proxied client is claimed locally, then in the cluster, then its rate is asked; a direct client
// was counted when its socket came in, so only the rate is left.
void RelayServer::onRequest(WebSocketConnection *connection, const HttpRequest &request) {
    if (answerPlainRequest(connection, request, !m_options.adminAddress))
        return;
    const QByteArray path = request.path();
    const bool host = path == "/host";
    const bool joining = path.startsWith("/join/");
    if (!host && !joining) {
        connection->respond(404, "Not Found", "text/plain", "Not found\n");
        return;
    }
    const QHostAddress address = clientAddress(connection->peerAddress(), request, m_options.trustedProxies);
    // Both forms go on from here: the limits count by `client`, an IPv4 address or an IPv6 /64,
    // while the join guard also counts by /48 and needs the whole address.
    const QString client = clientName(address);
    const bool proxied = isTrustedProxy(connection->peerAddress(), m_options.trustedProxies);
    if (proxied && !claimAddress(connection, client)) {
        respondTooMany(connection);
        return;
    }
    if (!m_cluster) {
        proceed(connection, request, address, client, m_connectionLimit.allow(client));
        return;
    }
    // Counted on every instance.
    QPointer<WebSocketConnection> guard(connection);
    // The request is captured by value, as the reference is good for this call only and the answer
    // may come after it.
    const auto withinRate = [this, guard, request, address, client] {
        m_cluster->allowConnection(client, [this, guard, request, address, client](bool allowed) {
            // The head timeout may have aborted the connection meanwhile, and it stays allocated
            // until deleteLater() runs, so a non-null pointer alone does not show that it can
            // still be answered.
            if (guard && guard->awaitingUpgrade())
                proceed(guard, request, address, client, allowed);
        });
    };
    if (!proxied) {
        withinRate();
        return;
    }
    claimShared(connection, client, [this, guard, withinRate](bool allowed) {
        if (!guard || !guard->awaitingUpgrade())
            return;
        if (allowed) {
            withinRate();
            return;
        }
        m_metrics.refuse("connections_per_address");
        respondTooMany(guard);
    });
}

// Goes on with a request once its client's connection rate is known.
void RelayServer::proceed(WebSocketConnection *connection, const HttpRequest &request,
                          const QHostAddress &address, const QString &client, bool withinRate) {
    if (!withinRate) {
        m_metrics.refuse("connection_rate");
        respondTooMany(connection);
        return;
    }
    const QByteArray path = request.path();
    if (path == "/host") {
        // accept() completes the upgrade with the message limit for this role, by default 2 MiB
        // for a host and 64 KiB for a joiner. The hub is given the connection only when that
        // succeeds.
        if (connection->accept(m_options.hostMessageBytes))
            m_hub.addHost(connection, client, request.query());
        return;
    }
    // sizeof counts the closing NUL, so 7 - 1 = 6 characters are cut and /join/ABC234 leaves
    // ABC234.
    join(connection, address, client, path.mid(qsizetype(sizeof("/join/")) - 1));
}

void RelayServer::join(WebSocketConnection *connection, const QHostAddress &address, const QString &client,
                       const QByteArray &code) {
    // The guard answers in one of three ways: no value refuses the join, zero lets it look up its
    // room now, and a positive wait delays it. The upgrade is not accepted while waiting, so the
    // timeout from adopt() keeps running; the default 10 s allows a wait of 5 s.
    QPointer<WebSocketConnection> guard(connection);
    // The program gives a connection 10 s to open: a join is held back at
    // most half the upgrade deadline, or refused at once.
    m_joinGuard.turn(
        address, m_options.headTimeout / 2, [this, guard, address, client, code](JoinGuard::Wait wait) {
            if (!guard || !guard->awaitingUpgrade())
                return;
            if (!wait) {
                // The upgrade is completed just to be refused, because the hub sends its reason as
                // a WebSocket message.
                if (guard->accept(m_options.joinerMessageBytes))
                    m_hub.refuse(guard, "wrong_codes", QString::fromUtf8(kTooManyWrongCodes));
                return;
            }
            const auto lookUp = [this, guard, address, client, code] {
                if (!guard || !guard->accept(m_options.joinerMessageBytes))
                    return;
                // The hub calls back only when it finds no room for the code, so a full room or an
                // absent host does not count as a wrong code.
                m_hub.addJoiner(guard, client, code, [this, address] { m_joinGuard.missed(address); });
            };
            if (wait->count() == 0) {
                lookUp();
                return;
            }
            ++m_metrics.joinsSlowed;
            QTimer::singleShot(*wait, guard.data(), lookUp);
        });
}

// With the defaults the limit is 20 s x 2 = 40 s, checked every 20 s. A peer last heard 1 s after
// a sweep has been quiet for 39 s at the second sweep from there and 59 s at the third, where it
// is cut.
void RelayServer::sweep() {
    const qint64 now = m_clock.monotonicMs();
    const qint64 silence = qint64(m_options.pingInterval.count()) * m_options.missedPings;
    const QSet<WebSocketConnection *> all = m_connections;
    for (WebSocketConnection *connection : all) {
        if (!connection->isOpen())
            continue;
        if (now - connection->lastHeardMs() > silence) {
            m_metrics.refuse("silent");
            connection->abort();
        } else {
            connection->ping();
        }
    }
}

// A repeated call is ignored, and so is one during a drain, which reaches closeEverything()
// through m_drainCheck with the reason it was given.
void RelayServer::shutdown(const QString &reason) {
    if (m_stopping || m_draining)
        return;
    stopAccepting();
    closeEverything(reason);
}

void RelayServer::drain(const QString &reason) {
    if (!m_cluster) {
        shutdown(reason);
        return;
    }
    if (m_stopping || m_draining)
        return;
    // m_stopping stays false, since connections already here are still served and swept while
    // their rooms move.
    m_draining = true;
    // New connections go to the other instances; /metrics stays to watch the drain.
    if (m_server)
        m_server->close();
    m_drainReason = reason;
    m_drainUntilMs = m_clock.monotonicMs() + m_options.drainLimit.count();
    // Closing the hosts does not end their rooms. Each stays owned here with its away timer
    // running until another instance announces the move, which is what brings ownedRooms() down.
    m_hub.releaseHosts();
    m_drainCheck.start(kDrainCheckMs);
}

void RelayServer::stopAccepting() {
    if (m_server)
        m_server->close();
    if (m_adminServer)
        m_adminServer->close();
    m_sweep.stop();
}

void RelayServer::closeEverything(const QString &reason) {
    if (m_stopping)
        return;
    // Set before the closing starts, as a connection may finish during close() and its
    // checkStopped() does nothing unless stopping. The call at the end covers the case of no
    // connections at all.
    m_stopping = true;
    m_drainCheck.stop();
    stopAccepting();
    // Hosts still here are refused; joiners of rooms held elsewhere leave
    // them, which their hosts hear of.
    m_hub.endAll(reason);
    m_hub.dropAllJoiners();
    const QSet<WebSocketConnection *> left = m_connections + m_adminConnections;
    for (WebSocketConnection *connection : left)
        connection->close(1001, "shutting down");
    // Started before checkStopped(), which stops it again when there is nothing to wait for.
    m_stopDeadline.start(m_options.closeGrace);
    checkStopped();
}

// Reached from finished connections, from closeEverything() and from its own settle timer; it goes
// on only once both sets are empty.
void RelayServer::checkStopped() {
    if (!m_stopping || m_stopped || !m_connections.isEmpty() || !m_adminConnections.isEmpty())
        return;
    // What the rooms told the other instances reaches Redis first.
    if (m_cluster && !m_cluster->settled()) {
        // This polling is bounded by m_stopDeadline, which keeps running until the link has
        // settled.
        QTimer::singleShot(kSettleCheckMs, this, &RelayServer::checkStopped);
        return;
    }
    m_stopped = true;
    m_stopDeadline.stop();
    // Queued so that a receiver that destroys this server does not do so inside a connection's
    // finished handler.
    QMetaObject::invokeMethod(this, &RelayServer::stopped, Qt::QueuedConnection);
}

RelayGauges RelayServer::gauges() const {
    RelayGauges gauges = m_hub.gauges();
    gauges.connections = int(m_connections.size());
    gauges.residentBytes = residentBytes();
    gauges.peakResidentBytes = peakResidentBytes();
    gauges.loopLagSeconds = m_lag.recentSeconds();
    return gauges;
}

} // namespace wordlark

#include "moc_relay_server.cpp"
