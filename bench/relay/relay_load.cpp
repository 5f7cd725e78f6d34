/*
 * Puts load on a relay over loopback and reads a relay process's port, processor time and memory.
 * start() wires up the socket; once connected it writes the upgrade request, and read() then
 * gathers bytes in m_buffer, waits for the end of the response header and hands whole text frames
 * to onText. Network progress comes from the event loop, so a caller must keep it turning, for
 * instance through waitFor().
 */
#include "relay_load.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <unistd.h>

namespace wordlark::bench {

void LoadClient::start(quint16 port, const QByteArray &path, const QByteArray &extraHeaders) {
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] { read(); });
    connect(&m_socket, &QTcpSocket::connected, this, [this, path, extraHeaders] {
        m_socket.write("GET " + path +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
                       extraHeaders + "\r\n");
    });
    // A failed connect gives only errorOccurred, while a dropped connection can give both signals,
    // so m_closed lets onClosed run once.
    const auto closed = [this] {
        if (m_closed)
            return;
        m_closed = true;
        m_open = false;
        if (onClosed)
            onClosed();
    };
    connect(&m_socket, &QTcpSocket::disconnected, this, closed);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, closed);
    m_socket.connectToHost(QHostAddress::LocalHost, port);
}

// The header takes at most 14 bytes: 2, up to 8 of extended length, and 4 of mask key. A text of
// 300 bytes does not fit the 7-bit length, so 126 goes there and 0x01 0x2C follow.
void LoadClient::send(QByteArrayView text) {
    char header[14];
    int length = 0;
    header[length++] = char(0x81);
    if (text.size() < 126) {
        header[length++] = char(0x80 | text.size());
    } else if (text.size() <= 0xFFFF) {
        header[length++] = char(0x80 | 126);
        header[length++] = char(text.size() >> 8);
        header[length++] = char(text.size() & 0xFF);
    } else {
        header[length++] = char(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            header[length++] = char((quint64(text.size()) >> shift) & 0xFF);
    }
    for (int i = 0; i < 4; ++i)
        header[length++] = 0;
    m_socket.write(header, length);
    m_socket.write(text.data(), text.size());
}

void LoadClient::stopReading() {
    // Both steps are needed: without the slot nothing empties the socket's buffer, and the size
    // limit keeps Qt from taking ever more from the system.
    disconnect(&m_socket, &QTcpSocket::readyRead, this, nullptr);
    m_socket.setReadBufferSize(1024);
}

void LoadClient::read() {
    m_buffer += m_socket.readAll();
    qsizetype pos = 0;
    if (!m_open) {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_open = m_buffer.startsWith("HTTP/1.1 101");
        pos = end + 4;
        if (m_open && onOpen)
            onOpen();
    }
    while (m_buffer.size() - pos >= 2) {
        const auto *p = reinterpret_cast<const uchar *>(m_buffer.constData() + pos);
        const int opcode = p[0] & 0x0F;
        qsizetype length = p[1] & 0x7F;
        qsizetype header = 2;
        if (length == 126) {
            if (m_buffer.size() - pos < 4)
                break;
            length = (p[2] << 8) | p[3];
            header = 4;
        } else if (length == 127) {
            if (m_buffer.size() - pos < 10)
                break;
            length = 0;
            for (int i = 2; i < 10; ++i)
                length = (length << 8) | p[i];
            header = 10;
        }
        // An incomplete frame stays in m_buffer from its first byte and is parsed again when more
        // data arrives.
        if (m_buffer.size() - pos < header + length)
            break;
        // A view into m_buffer, valid only during the callback; this is why consumed bytes are
        // removed after the loop.
        const QByteArrayView payload(m_buffer.constData() + pos + header, length);
        if (opcode == 1 && onText)
            onText(payload);
        else if (opcode == 9)
            sendControl(10, payload);
        pos += header + length;
    }
    m_buffer.remove(0, pos);
}

// Writes only the one-byte length form, so the payload must be at most 125 bytes, the protocol's
// limit for control frames.
void LoadClient::sendControl(int opcode, QByteArrayView payload) {
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    frame.append(char(0x80 | payload.size()));
    frame.append(4, '\0');
    frame.append(payload.data(), payload.size());
    m_socket.write(frame);
}

void waitFor(const std::function<bool()> &condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

quint16 listeningPort(QProcess &relay, QByteArray *printed) {
    QByteArray output;
    quint16 port = 0;
    waitFor(
        [&] {
            // Output can arrive in pieces, so all of it so far is searched; reading before the
            // state check keeps the last output of a relay that exited.
            output += relay.readAllStandardOutput();
            const auto match = QRegularExpression(QStringLiteral("listening on ws://127\\.0\\.0\\.1:(\\d+)"))
                                   .match(QString::fromUtf8(output));
            if (match.hasMatch())
                port = quint16(match.captured(1).toUInt());
            return port != 0 || relay.state() == QProcess::NotRunning;
        },
        10000);
    if (printed)
        *printed += output;
    return port;
}

qint64 timestampIn(QByteArrayView text) {
    const qsizetype at = text.indexOf(QByteArrayView("\\\"ts\\\":"));
    const qsizetype plain = at < 0 ? text.indexOf(QByteArrayView("\"ts\":")) : -1;
    // Skips the key, 7 characters escaped or 5 plain: in {"ts":1500} the key is at 1, pos becomes
    // 6 and the digits give 1500.
    qsizetype pos = at >= 0 ? at + 7 : plain >= 0 ? plain + 5 : -1;
    if (pos < 0)
        return -1;
    qint64 value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
        value = value * 10 + (text[pos++] - '0');
    return value;
}

double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The process name can hold spaces and parentheses, so splitting starts after the last one.
    // The list then begins at the third field, which puts utime and stime at 11 and 12.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

double memoryMegabytes(qint64 pid, const QByteArray &field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel counts in kB, so "VmRSS: 20480 kB" gives 20.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

} // namespace wordlark::bench
