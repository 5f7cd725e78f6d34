/*
 * Runs a real HAProxy in front of relay ports for the length of a test. The constructor picks a
 * port, writes a configuration into a temporary folder, starts the program and waits until the
 * port accepts connections. Failures are not thrown, so a test checks started() before it uses
 * url().
 */
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace wordlark::test {

// A port on 127.0.0.1 free a moment ago, for programs that cannot report the
// port they were given.
inline quint16 freeLoopbackPort() {
    QTcpServer probe;
    // Port 0 lets the system choose. The probe closes when the function returns, which frees the
    // port for the program to bind.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// HAProxy on 127.0.0.1 balancing WebSocket connections over relay instances
// on 127.0.0.1, as the deployment example does, with quick health checks.
// Killed when it goes out of scope.
class HaproxyProcess {
public:
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("haproxy")); }
    static bool available() { return !program().isEmpty(); }

    // Each early return leaves m_started false, while port() and url() still give values.
    explicit HaproxyProcess(const QList<quint16> &backendPorts) : m_port(freeLoopbackPort()) {
        if (!m_folder.isValid() || !available())
            return;
        QByteArray config = "global\n"
                            "  maxconn 2048\n"
                            "defaults\n"
                            "  mode http\n"
                            "  timeout connect 1s\n"
                            "  timeout client 30s\n"
                            "  timeout server 30s\n"
                            "  timeout tunnel 1h\n"
                            "  option redispatch\n"
                            "  retries 3\n"
                            "frontend relays\n"
                            "  bind 127.0.0.1:" +
                            QByteArray::number(m_port) +
                            "\n"
                            "  option forwardfor\n"
                            "  default_backend relays\n"
                            "backend relays\n"
                            "  balance roundrobin\n"
                            "  option httpchk GET /healthz\n";
        // For ports 5001 and 5002 this writes relay0 and relay1. One failed check takes a relay
        // out and one good check brings it back.
        for (qsizetype i = 0; i < backendPorts.size(); ++i)
            config += "  server relay" + QByteArray::number(i) +
                      " 127.0.0.1:" + QByteArray::number(backendPorts[i]) +
                      " check inter 100ms fall 1 rise 1\n";
        const QString path = m_folder.filePath(QStringLiteral("haproxy.cfg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
            return;
        // Closing flushes the buffered text, so HAProxy reads a complete file.
        file.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // -db keeps HAProxy in the foreground; in the background it would outlive the process that
        // the destructor kills.
        m_process.start(program(), {"-f", path, "-db"});
        if (!m_process.waitForStarted(5000))
            return;
        // A connection proves only that the frontend listens, not that a relay behind it is
        // healthy.
        m_started = QTest::qWaitFor(
            [this] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, m_port);
                return probe.waitForConnected(200);
            },
            10000);
    }
    ~HaproxyProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    HaproxyProcess(const HaproxyProcess &) = delete;
    HaproxyProcess &operator=(const HaproxyProcess &) = delete;

    // Turns false again if HAProxy exits later.
    bool started() const { return m_started && m_process.state() == QProcess::Running; }
    QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(m_port); }
    quint16 port() const { return m_port; }
    // Takes what has arrived since the last call, errors included, because the channels are
    // merged.
    QByteArray output() { return m_process.readAll(); }

private:
    // Declared before the process, so the folder with the configuration is removed after the
    // process object is gone.
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port;
    bool m_started = false;
};

} // namespace wordlark::test
