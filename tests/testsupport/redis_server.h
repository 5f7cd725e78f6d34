#pragma once

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace wordlark::test {

// A redis-server of the test's own, on a Unix socket in a temporary folder,
// keeping nothing on disk. Killed when it goes out of scope.
class RedisServer {
public:
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("redis-server")); }
    static bool available() { return !program().isEmpty(); }

    RedisServer() {
        if (!m_folder.isValid() || !available())
            return;
        const QString socket = m_folder.filePath(QStringLiteral("redis.sock"));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program(),
                        {"--port", "0", "--unixsocket", socket, "--unixsocketperm", "700", "--save", "",
                         "--appendonly", "no", "--dir", m_folder.path(), "--loglevel", "warning"});
        if (!m_process.waitForStarted(5000))
            return;
        if (QTest::qWaitFor([&socket] { return answers(socket); }, 10000))
            m_url = QStringLiteral("unix://") + socket;
    }
    ~RedisServer() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    RedisServer(const RedisServer &) = delete;
    RedisServer &operator=(const RedisServer &) = delete;

    // Empty when the server did not start.
    QString url() const { return m_url; }
    QByteArray output() { return m_process.readAll(); }
    qint64 processId() const { return m_process.processId(); }

    // One command in Redis' inline form; the raw answer, as much as came
    // until the server paused.
    QByteArray ask(const QByteArray &command) const {
        QLocalSocket socket;
        socket.connectToServer(m_url.mid(qsizetype(sizeof("unix://")) - 1));
        if (!socket.waitForConnected(2000))
            return {};
        socket.write(command + "\r\n");
        QByteArray answer;
        while (socket.waitForReadyRead(answer.isEmpty() ? 2000 : 100))
            answer += socket.readAll();
        return answer;
    }

private:
    static bool answers(const QString &socketPath) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (!socket.waitForConnected(200))
            return false;
        socket.write("PING\r\n");
        return socket.waitForReadyRead(500) && socket.readAll().startsWith("+PONG");
    }

    QTemporaryDir m_folder;
    QProcess m_process;
    QString m_url;
};

} // namespace wordlark::test
