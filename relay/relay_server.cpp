#include "relay/relay_server.h"

#include "relay/client_address.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

namespace wordlark {

namespace {

const QByteArray kTooManyConnections =
    "Too many connections from your network. Wait a minute and try again.\n";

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

RelayServer::RelayServer(RelayOptions options, const Clock &clock, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_clock(clock),
      m_connectionLimit(clock, m_options.connectionsPerMinute), m_hub(m_options, clock, m_metrics) {
    connect(&m_sweep, &QTimer::timeout, this, &RelayServer::sweep);
    m_stopDeadline.setSingleShot(true);
    connect(&m_stopDeadline, &QTimer::timeout, this, [this] {
        const QSet<WebSocketConnection *> left = m_connections;
        for (WebSocketConnection *connection : left)
            connection->abort();
    });
}

RelayServer::~RelayServer() {
    // Connections hold on to the hub's slots; they go first.
    const QSet<WebSocketConnection *> left = std::exchange(m_connections, {});
    for (WebSocketConnection *connection : left) {
        connection->disconnect(this);
        delete connection;
    }
}

bool RelayServer::listen() {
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
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        // A TLS handshake that never ends is cut like a request head that never comes.
        connect(server.get(), &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket *socket) {
            QTimer::singleShot(m_options.headTimeout, socket, [socket] {
                if (!socket->isEncrypted())
                    socket->abort();
            });
        });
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
    m_sweep.start(m_options.pingInterval);
    return true;
}

quint16 RelayServer::port() const {
    return m_server ? m_server->serverPort() : 0;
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
        if (m_stopping)
            socket->deleteLater();
        else
            adopt(socket);
    }
}

void RelayServer::adopt(QTcpSocket *socket) {
    WebSocketConnection::Timings timings;
    timings.closeGrace = m_options.closeGrace;
    auto *connection = new WebSocketConnection(socket, m_clock, m_metrics.traffic, timings, this);
    connection->setMaxBacklog(m_options.maxBacklogBytes);
    m_connections.insert(connection);
    connect(connection, &WebSocketConnection::requestReceived, this,
            [this, connection](const HttpRequest &request) { onRequest(connection, request); });
    connect(connection, &WebSocketConnection::finished, this, [this, connection] {
        m_connections.remove(connection);
        connection->deleteLater();
        checkStopped();
    });
    // Half-open connections that never send their request.
    QTimer::singleShot(m_options.headTimeout, connection, [connection] {
        if (!connection->isOpen())
            connection->close(1000);
    });
}

void RelayServer::onRequest(WebSocketConnection *connection, const HttpRequest &request) {
    const QByteArray path = request.path();
    if (!request.isWebSocketUpgrade()) {
        if (request.method != "GET" && request.method != "HEAD") {
            connection->respond(405, "Method Not Allowed", "text/plain", "Method not allowed\n",
                                "Allow: GET\r\n");
        } else if (path == "/healthz") {
            connection->respond(200, "OK", "text/plain", "ok\n");
        } else if (path == "/metrics") {
            connection->respond(200, "OK", "text/plain; version=0.0.4", renderMetrics(m_metrics, gauges()));
        } else {
            connection->respond(404, "Not Found", "text/plain", "Not found\n");
        }
        return;
    }
    const bool host = path == "/host";
    const bool join = path.startsWith("/join/");
    if (!host && !join) {
        connection->respond(404, "Not Found", "text/plain", "Not found\n");
        return;
    }
    const QString client =
        clientName(clientAddress(connection->peerAddress(), request, m_options.trustedProxies));
    if (!m_connectionLimit.allow(client)) {
        m_metrics.refuse("connection_rate");
        connection->respond(429, "Too Many Requests", "text/plain", kTooManyConnections,
                            "Retry-After: 60\r\n");
        return;
    }
    if (!connection->accept(host ? m_options.hostMessageBytes : m_options.joinerMessageBytes))
        return;
    if (host)
        m_hub.addHost(connection, client, request.query());
    else
        m_hub.addJoiner(connection, client, path.mid(int(sizeof("/join/")) - 1));
}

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

void RelayServer::shutdown(const QString &reason) {
    if (m_stopping)
        return;
    m_stopping = true;
    if (m_server)
        m_server->close();
    m_sweep.stop();
    m_hub.endAll(reason);
    const QSet<WebSocketConnection *> left = m_connections;
    for (WebSocketConnection *connection : left)
        connection->close(1001, "shutting down");
    m_stopDeadline.start(m_options.closeGrace);
    checkStopped();
}

void RelayServer::checkStopped() {
    if (m_stopping && !m_stopped && m_connections.isEmpty()) {
        m_stopped = true;
        m_stopDeadline.stop();
        QMetaObject::invokeMethod(this, &RelayServer::stopped, Qt::QueuedConnection);
    }
}

RelayGauges RelayServer::gauges() const {
    RelayGauges gauges = m_hub.gauges();
    gauges.connections = int(m_connections.size());
    return gauges;
}

} // namespace wordlark
