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
        QStringList arguments;
        for (const char *argument : {"--port", "0", "--unixsocketperm", "700", "--save", "", "--appendonly",
                                     "no", "--loglevel", "warning"})
            arguments.append(QString::fromLatin1(argument));
        arguments << QStringLiteral("--unixsocket") << socket << QStringLiteral("--dir") << m_folder.path();
        m_process.start(program(), arguments);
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

    // One command in Redis' inline form; its answer when it is a simple
    // reply or one bulk string ("$-1" for none), as it came.
    QByteArray ask(const QByteArray &command) const {
        QLocalSocket socket;
        socket.connectToServer(m_url.mid(qsizetype(sizeof("unix://")) - 1));
        if (!socket.waitForConnected(2000))
            return {};
        socket.write(command + "\r\n");
        QByteArray answer;
        while (!complete(answer) && socket.waitForReadyRead(2000))
            answer += socket.readAll();
        return answer;
    }

private:
    static bool complete(const QByteArray &answer) {
        const qsizetype lineEnd = answer.indexOf("\r\n");
        if (lineEnd < 0)
            return false;
        if (!answer.startsWith('$'))
            return true;
        const int length = answer.mid(1, lineEnd - 1).toInt();
        return length < 0 || answer.size() >= lineEnd + 2 + length + 2;
    }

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
