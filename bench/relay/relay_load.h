#pragma once

// Pieces shared by the relay benchmarks: a lean WebSocket client and the
// measurements of a relay process.
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QProcess>
#include <QTcpSocket>

#include <functional>

namespace wordlark::bench {

// A WebSocket client that does as little as possible, so that the relay, not
// the load, is what is measured: frames go out with a zero mask (servers do
// not check the key) and incoming frames are cut out of the stream in place.
class LoadClient : public QObject {
public:
    std::function<void(QByteArrayView)> onText;
    std::function<void()> onOpen;
    // The connection ended (or never opened).
    std::function<void()> onClosed;

    ~LoadClient() override { m_socket.disconnect(this); }

    // `extraHeaders`: whole header lines, each ending in "\r\n".
    void start(quint16 port, const QByteArray &path, const QByteArray &extraHeaders = {});
    void send(QByteArrayView text);
    void sendRaw(const QByteArray &bytes) { m_socket.write(bytes); }
    // Takes in nothing more, so the server's output piles up.
    void stopReading();
    void abort() { m_socket.abort(); }

    bool isOpen() const { return m_open; }
    bool isClosed() const { return m_closed; }

private:
    void read();
    void sendControl(int opcode, QByteArrayView payload);

    QTcpSocket m_socket;
    QByteArray m_buffer;
    bool m_open = false;
    bool m_closed = false;
};

// Runs the event loop until `condition` holds or the time is over.
void waitFor(const std::function<bool()> &condition, int timeoutMs);
// The port a starting wordlark-relay (or the Node relay) announces as
// "listening on ws://127.0.0.1:PORT"; 0 when it does not within 10 s. What
// the relay printed meanwhile is added to `output`.
quint16 listeningPort(QProcess &relay, QByteArray *output = nullptr);
// The "ts" number (microseconds) in an edit, escaped or not; -1 when none.
qint64 timestampIn(QByteArrayView text);
// utime + stime of a process, in seconds.
double cpuSeconds(qint64 pid);
// A line of /proc/PID/status ("VmRSS", "VmHWM") in megabytes.
double memoryMegabytes(qint64 pid, const QByteArray &field);

} // namespace wordlark::bench
