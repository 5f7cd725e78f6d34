/*
 * Provides two clients for testing a WebSocket server: one on Qt's WebSocket class, one on a bare
 * TCP socket that builds and reads frames itself. Both collect input in signal handlers, mostly
 * while a wait keeps the event loop turning, so messages that arrive between calls are kept. The
 * first hands out its texts one at a time in order, the second returns the whole list. The raw
 * client expects an HTTP answer before any frame, so it has to upgrade first.
 */
#include "testsupport/relay_peer.h"

#include "base/outside_json.h"

#include <QTest>
#include <QtEndian>

namespace wordlark::test {

RelayPeer::RelayPeer(const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers) {
    // The handlers are connected before open(), so no early message or disconnect is missed.
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { m_texts.append(text); });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] {
        m_closed = true;
        m_closeCode = int(m_socket.closeCode());
    });
    m_socket.setMaxAllowedIncomingMessageSize(8 * 1024 * 1024);
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    m_socket.open(request);
}

RelayPeer::~RelayPeer() {
    // Drops the connection without a closing handshake while the fields that the disconnected
    // handler writes are still alive.
    m_socket.abort();
}

bool RelayPeer::waitConnected(int timeoutMs) {
    // A refused connection ends the wait early through m_closed, so the state is tested again to
    // tell the two outcomes apart.
    return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState || m_closed; },
                           timeoutMs) &&
           m_socket.state() == QAbstractSocket::ConnectedState;
}

QString RelayPeer::nextText(int timeoutMs) {
    // A text that has already arrived is returned without waiting. Taken texts stay in the list;
    // m_taken marks the next one.
    if (!QTest::qWaitFor([this] { return m_taken < m_texts.size(); }, timeoutMs))
        return {};
    return m_texts[m_taken++];
}

Json RelayPeer::next(int timeoutMs) {
    return tryParseOutsideJson(nextText(timeoutMs).toUtf8()).value_or(Json::object());
}

bool RelayPeer::quiet(int ms) {
    // Waits the full time even if a text comes early. Texts that arrived before the call and were
    // not taken also make the result false.
    QTest::qWait(ms);
    return m_taken == m_texts.size();
}

bool RelayPeer::waitClosed(int timeoutMs) {
    return QTest::qWaitFor([this] { return m_closed; }, timeoutMs);
}

void RelayPeer::send(const Json &message) {
    m_socket.sendTextMessage(toQString(message.dump()));
}

void RelayPeer::sendText(const QString &text) {
    m_socket.sendTextMessage(text);
}

RawPeer::RawPeer(quint16 port) {
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        // TCP may split or join frames at any byte, so input is gathered before it is parsed.
        m_buffer += m_socket.readAll();
        parse();
    });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] { m_closed = true; });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
}

bool RawPeer::waitConnected(int timeoutMs) {
    return m_socket.waitForConnected(timeoutMs);
}

bool RawPeer::upgrade(const QByteArray &path, const QByteArrayView extraHeaders) {
    if (!waitConnected())
        return false;
    // Lines in extraHeaders must each end with "\r\n", because the one added last forms the blank
    // line that closes the head.
    m_socket.write("GET " + path +
                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
                   extraHeaders.toByteArray() + "\r\n");
    return statusLine().startsWith("HTTP/1.1 101");
}

QByteArray RawPeer::frame(int opcode, const QByteArray &payload, bool fin, bool masked) {
    QByteArray out;
    // The top bit marks the final fragment and the low four bits hold the opcode: a complete text
    // frame starts with 0x81.
    out.append(char((fin ? 0x80 : 0) | opcode));
    const char maskBit = masked ? char(0x80) : char(0);
    // Up to 125 bytes the length fits in the second byte; 126 and 127 there announce a 16-bit or
    // 64-bit big-endian length. A masked frame of 300 bytes continues with FE 01 2C.
    if (payload.size() < 126) {
        out.append(char(maskBit | char(payload.size())));
    } else if (payload.size() <= 0xFFFF) {
        out.append(char(maskBit | 126));
        char length[2];
        qToBigEndian(quint16(payload.size()), length);
        out.append(length, 2);
    } else {
        out.append(char(maskBit | 127));
        char length[8];
        qToBigEndian(quint64(payload.size()), length);
        out.append(length, 8);
    }
    if (!masked)
        return out + payload;
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    out.append(mask, 4);
    // The key repeats every four bytes, and applying it again restores the payload: 'H' (0x48)
    // goes out as 0x5A.
    for (qsizetype i = 0; i < payload.size(); ++i)
        out.append(char(payload[i] ^ mask[i & 3]));
    return out;
}

QByteArray RawPeer::statusLine(int timeoutMs) {
    // Closing also ends the wait, so a server that hangs up without an answer gives an empty line
    // at once.
    if (!QTest::qWaitFor([this] { return m_headDone || m_closed; }, timeoutMs))
        return {};
    return m_headDone ? m_status : QByteArray();
}

bool RawPeer::waitClosed(int timeoutMs) {
    return QTest::qWaitFor([this] { return m_closed; }, timeoutMs);
}

QList<QByteArray> RawPeer::texts() {
    return m_texts;
}

void RawPeer::stopReading() {
    // With the handler gone nothing empties the small buffer, so Qt stops reading from the system
    // and the sender is held back. Texts and close code no longer change after this.
    disconnect(&m_socket, &QTcpSocket::readyRead, this, nullptr);
    m_socket.setReadBufferSize(1024);
}

int RawPeer::closeCode() {
    return m_closeCode;
}

void RawPeer::parse() {
    if (!m_headDone) {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_status = m_buffer.left(m_buffer.indexOf("\r\n"));
        m_headDone = true;
        // Frames may have come in the same read as the HTTP answer, so parsing goes on with what
        // is left.
        m_buffer.remove(0, end + 4);
    }
    while (m_buffer.size() >= 2) {
        const int opcode = uchar(m_buffer[0]) & 0x0F;
        // Drops the mask bit; the payload is read as plain because servers send unmasked frames.
        quint64 length = uchar(m_buffer[1]) & 0x7F;
        qsizetype header = 2;
        if (length == 126) {
            if (m_buffer.size() < 4)
                return;
            length = qFromBigEndian<quint16>(m_buffer.constData() + 2);
            header = 4;
        } else if (length == 127) {
            if (m_buffer.size() < 10)
                return;
            length = qFromBigEndian<quint64>(m_buffer.constData() + 2);
            header = 10;
        }
        // An incomplete frame stays in the buffer whole and is read again from its first byte when
        // more data comes.
        if (quint64(m_buffer.size()) < header + length)
            return;
        const QByteArray payload = m_buffer.mid(header, qsizetype(length));
        m_buffer.remove(0, header + qsizetype(length));
        // Frames with other opcodes, such as pings, are removed without a trace. A close frame
        // with no code leaves m_closeCode at -1.
        if (opcode == 1)
            m_texts.append(payload);
        else if (opcode == 8 && payload.size() >= 2)
            m_closeCode = qFromBigEndian<quint16>(payload.constData());
    }
}

} // namespace wordlark::test

#include "moc_relay_peer.cpp"
