/*
 * Runs the server side of one socket as a state machine: Head, Deciding, then Answered for plain
 * HTTP or Open and Closing for WebSocket, and Done at the end. Incoming bytes collect in m_buffer,
 * where process() repeatedly has parseHead() or parseFrame() take one item from m_pos; whole
 * messages go through onMessage() to textReceived(). Outgoing bytes pass through write(), which
 * enforces the backlog limit. The owner answers requestReceived() with respond() or accept(), and
 * every ending arrives in finish(). Signals are emitted from inside these loops, so a receiver
 * must not delete the connection directly.
 */
#include "relay/web_socket_connection.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace wordlark {

namespace {

constexpr qsizetype kMaxHeadBytes = 8 * 1024;
// Also the socket's read buffer limit, so one read can take all that Qt is holding.
constexpr qint64 kReadChunk = 64 * 1024;

// Bit 0x8 marks the control opcodes. Continuation being 0 lets m_fragmentOpcode use 0 for "no
// message under way".
enum Opcode { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

bool isValidUtf8(QByteArrayView bytes) {
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *end = p + bytes.size();
    while (p < end) {
        // Most session messages are ASCII: skip eight of those at a time.
        if (end - p >= 8) {
            // memcpy because p may be unaligned. The constant tests the top bit of all eight bytes
            // at once; if one is set, the code below handles a single character and the loop tries
            // again.
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const uchar c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // `minimum` is the smallest code point that needs this length, so overlong forms can be
        // refused: C0 80 decodes to 0, below 0x80. E2 82 AC decodes to 0x20AC, above 0x800, and
        // passes.
        int extra;
        uint code;
        uint minimum;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
            minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
            minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        // The lead byte is at p, so `extra` more bytes need end - p to be at least extra + 1; a
        // sequence cut off by the end of the message is invalid.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

// XORs in place, eight bytes at a time. Mask and data are both loaded with memcpy, so byte order
// doesn't matter. The tail begins at a multiple of 8, which keeps i & 3 in step: with 10 bytes,
// the last two use mask[0] and mask[1].
void unmask(char *data, qsizetype size, const uchar mask[4]) {
    quint64 wide;
    uchar eight[8] = {mask[0], mask[1], mask[2], mask[3], mask[0], mask[1], mask[2], mask[3]};
    std::memcpy(&wide, eight, 8);
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 chunk;
        std::memcpy(&chunk, data + i, 8);
        chunk ^= wide;
        std::memcpy(data + i, &chunk, 8);
    }
    for (; i < size; ++i)
        data[i] = char(data[i] ^ mask[i & 3]);
}

// A case-insensitive substring match, so "keep-alive, Upgrade" matches; `token` itself must be
// lower case.
bool containsToken(const QByteArray &value, const char *token) {
    return value.toLower().contains(token);
}

} // namespace

// Splits at the first '?': "/host?v=3" gives the path "/host" and the query "v=3".
QByteArray HttpRequest::path() const {
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

QByteArray HttpRequest::query() const {
    const qsizetype query = target.indexOf('?');
    return query < 0 ? QByteArray() : target.mid(query + 1);
}

bool HttpRequest::isWebSocketUpgrade() const {
    return containsToken(headers.value("upgrade"), "websocket") &&
           containsToken(headers.value("connection"), "upgrade");
}

WebSocketConnection::WebSocketConnection(QTcpSocket *socket, const Clock &clock, TrafficCounters &counters,
                                         Timings timings, QObject *parent)
    : QObject(parent), m_socket(socket), m_clock(clock), m_counters(counters), m_timings(timings),
      m_peer(socket->peerAddress()), m_lastHeardMs(clock.monotonicMs()) {
    socket->setParent(this);
    // Bounded reads keep a fast sender waiting in TCP rather than in our memory.
    socket->setReadBufferSize(kReadChunk);
    m_resume.setSingleShot(true);
    m_closeTimer.setSingleShot(true);
    connect(&m_resume, &QTimer::timeout, this, [this] {
        m_paused = false;
        process();
    });
    connect(&m_closeTimer, &QTimer::timeout, this, &WebSocketConnection::abort);
    connect(socket, &QTcpSocket::readyRead, this, &WebSocketConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &WebSocketConnection::finish);
    // Errors are followed by a disconnect, or leave the socket unusable.
    connect(socket, &QTcpSocket::errorOccurred, this, [this] { finish(); });
    // Queued, because nobody can be connected to our signals before the constructor returns. Bytes
    // that arrived earlier may not raise readyRead again, so they need this push.
    if (socket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &WebSocketConnection::finish, Qt::QueuedConnection);
    else if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &WebSocketConnection::process, Qt::QueuedConnection);
}

WebSocketConnection::~WebSocketConnection() = default;

QByteArray WebSocketConnection::httpResponse(int status, QByteArrayView reason, QByteArrayView contentType,
                                             QByteArrayView body, QByteArrayView extraHeaders) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason.toByteArray() + "\r\n";
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType.toByteArray() + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Extra headers go in as they are, so each line in them must end with CRLF.
    head += extraHeaders.toByteArray();
    head += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    return head + body.toByteArray();
}

void WebSocketConnection::respond(int status, QByteArrayView reason, QByteArrayView contentType,
                                  QByteArrayView body, QByteArrayView extraHeaders) {
    // A request gets one answer: calls after the first, or after an upgrade, do nothing.
    if (m_state != State::Head && m_state != State::Deciding)
        return;
    write(httpResponse(status, reason, contentType, body, extraHeaders));
    m_state = State::Answered;
    m_buffer.clear();
    // disconnectFromHost() lets pending bytes go out first; the timer aborts if the peer never
    // takes them.
    if (m_socket)
        m_socket->disconnectFromHost();
    m_closeTimer.start(m_timings.closeGrace);
}

bool WebSocketConnection::accept(qint64 maxMessageBytes) {
    if (m_state != State::Deciding)
        return false;
    if (m_head.headers.value("sec-websocket-version").trimmed() != "13") {
        respond(426, "Upgrade Required", "text/plain", "WebSocket version 13 only\n",
                "Sec-WebSocket-Version: 13\r\n");
        return false;
    }
    // The key must decode to 16 bytes, but the hash below runs over its base64 text as sent,
    // joined to the fixed string from RFC 6455.
    const QByteArray key = m_head.headers.value("sec-websocket-key").trimmed();
    const auto decoded = QByteArray::fromBase64Encoding(key, QByteArray::AbortOnBase64DecodingErrors);
    if (m_head.method != "GET" || !decoded || decoded.decoded.size() != 16) {
        respond(400, "Bad Request", "text/plain", "Not a WebSocket request\n");
        return false;
    }
    const QByteArray acceptKey =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
            .toBase64();
    write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Accept: " +
          acceptKey + "\r\n\r\n");
    m_state = State::Open;
    m_maxMessage = maxMessageBytes;
    m_lastHeardMs = m_clock.monotonicMs();
    // Frames that came with the head are read once the caller has wired us up.
    QMetaObject::invokeMethod(this, &WebSocketConnection::process, Qt::QueuedConnection);
    return true;
}

// A rate of zero or less turns the limit off. The bucket starts full and holds at least one token,
// since a smaller one could never refill to the whole token takeToken() looks for.
void WebSocketConnection::setFrameRate(double perSecond, double burst) {
    m_rate = perSecond;
    m_burst = std::max(1.0, burst);
    m_tokens = m_burst;
    m_refilledMs = m_clock.monotonicMs();
}

QByteArray WebSocketConnection::textFrame(QByteArrayView utf8) {
    QByteArray frame;
    const qsizetype size = utf8.size();
    // 10 is the longest header: two bytes plus an eight-byte length. Server frames carry no mask.
    frame.reserve(size + 10);
    frame.append(char(0x80 | Text));
    if (size < 126) {
        frame.append(char(size));
    } else if (size <= 0xFFFF) {
        // 126 announces a two-byte big-endian length: a size of 300 is sent as 126, 0x01, 0x2C.
        frame.append(char(126));
        frame.append(char(size >> 8));
        frame.append(char(size & 0xFF));
    } else {
        frame.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((quint64(size) >> shift) & 0xFF));
    }
    frame.append(utf8.data(), size);
    return frame;
}

void WebSocketConnection::sendFrame(const QByteArray &frame) {
    if (m_state != State::Open)
        return;
    ++m_counters.framesOut;
    write(frame);
}

// The pong needs no handling of its own: any complete frame from the peer renews m_lastHeardMs.
void WebSocketConnection::ping() {
    if (m_state == State::Open)
        sendControl(Ping, {});
}

void WebSocketConnection::close(quint16 code, QByteArrayView reason) {
    if (m_state == State::Open) {
        // The payload is the code in big-endian order, then the reason: 1008 becomes 03 F0. A
        // control frame holds at most 125 bytes, which leaves 123 for the reason.
        QByteArray payload(2, Qt::Uninitialized);
        qToBigEndian(code, payload.data());
        payload += reason.first(qMin<qsizetype>(reason.size(), 123)).toByteArray();
        sendControl(Close, payload);
        m_state = State::Closing;
        m_closeTimer.start(m_timings.closeGrace);
    } else if (m_state == State::Head || m_state == State::Deciding) {
        // Before the upgrade the peer can't read a close frame, so the socket is just dropped.
        abort();
    }
}

void WebSocketConnection::abort() {
    if (m_state == State::Done)
        return;
    if (m_socket)
        m_socket->abort();
    // Aborting the socket may already have led to finish() through its signals; this call covers a
    // socket that is gone or stays silent, and a second one does nothing.
    finish();
}

void WebSocketConnection::onReadyRead() {
    process();
}

void WebSocketConnection::process() {
    // The socket and state are checked again on each round because a slot run by the last step may
    // have closed the connection.
    while (m_socket && m_state != State::Done) {
        bool progressed = false;
        if (m_state == State::Head) {
            progressed = parseHead();
        } else if (m_state == State::Open || m_state == State::Closing) {
            // Unread bytes stay in the socket while paused; its buffer fills up and TCP holds the
            // sender back.
            if (m_paused)
                return;
            progressed = parseFrame();
        } else {
            return;
        }
        if (progressed)
            continue;
        if (!m_socket || m_state == State::Done || m_socket->bytesAvailable() <= 0)
            return;
        // Parsed bytes are dropped only before a new read, so a chunk with many small frames isn't
        // shifted once per frame.
        if (m_pos > 0) {
            m_buffer.remove(0, m_pos);
            m_pos = 0;
        }
        const QByteArray chunk = m_socket->read(kReadChunk);
        m_counters.bytesIn += quint64(chunk.size());
        m_buffer.append(chunk);
    }
}

bool WebSocketConnection::parseHead() {
    const qsizetype end = m_buffer.indexOf("\r\n\r\n", m_pos);
    if (end < 0) {
        if (m_buffer.size() - m_pos > kMaxHeadBytes)
            respond(431, "Request Header Fields Too Large", "text/plain", "Request head too large\n");
        return false;
    }
    const QList<QByteArray> lines = m_buffer.mid(m_pos, end - m_pos).split('\n');
    // Bytes after the blank line stay in the buffer; they may already be WebSocket frames.
    m_pos = end + 4;
    HttpRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) {
        respond(400, "Bad Request", "text/plain", "Bad request\n");
        return false;
    }
    request.method = first[0];
    request.target = first[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Repeated headers are joined, so a second "Connection" line adds to the first.
        QByteArray &slot = request.headers[name];
        slot = slot.isEmpty() ? value : slot + ", " + value;
    }
    // Set before the signal, since accept() called from the slot works only in Deciding.
    m_state = State::Deciding;
    m_head = request;
    emit requestReceived(m_head);
    return true;
}

// Takes one frame and returns true, or returns false when bytes are missing or the connection
// failed. m_pos moves only once the whole frame is here, so an incomplete frame is parsed again
// from its first byte.
bool WebSocketConnection::parseFrame() {
    const qsizetype available = m_buffer.size() - m_pos;
    if (available < 2)
        return false;
    // Points into m_buffer, which failProtocol() clears, so every failure returns at once.
    const auto *head = reinterpret_cast<const uchar *>(m_buffer.constData() + m_pos);
    const bool fin = head[0] & 0x80;
    const int opcode = head[0] & 0x0F;
    const bool masked = head[1] & 0x80;
    quint64 length = head[1] & 0x7F;
    qsizetype headerLength = 2;
    // Clients must mask their frames, and no extension was agreed on.
    if ((head[0] & 0x70) || !masked) {
        failProtocol(ProtocolError);
        return false;
    }
    if (length == 126) {
        if (available < 4)
            return false;
        length = qFromBigEndian<quint16>(head + 2);
        headerLength = 4;
    } else if (length == 127) {
        if (available < 10)
            return false;
        length = qFromBigEndian<quint64>(head + 2);
        headerLength = 10;
    }
    const bool control = opcode & 0x8;
    if (control) {
        if (!fin || length > 125 || (opcode != Close && opcode != Ping && opcode != Pong)) {
            failProtocol(ProtocolError);
            return false;
        }
    } else {
        const bool continuation = opcode == Continuation;
        // A continuation needs a message under way, and a new text or binary frame needs none.
        // Control frames skip this check, as they may come between fragments.
        if ((continuation && m_fragmentOpcode == 0) || (!continuation && m_fragmentOpcode != 0) ||
            (opcode != Continuation && opcode != Text && opcode != Binary)) {
            failProtocol(ProtocolError);
            return false;
        }
        // Refuse on the header, before a byte of an oversized payload is kept.
        if (length > quint64(m_maxMessage) || quint64(m_fragments.size()) + length > quint64(m_maxMessage)) {
            failProtocol(TooBig);
            return false;
        }
    }
    headerLength += 4;
    if (quint64(available) < quint64(headerLength) + length)
        return false;
    uchar mask[4];
    std::memcpy(mask, head + headerLength - 4, 4);
    QByteArray payload = m_buffer.mid(m_pos + headerLength, qsizetype(length));
    m_pos += headerLength + qsizetype(length);
    if (m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    }
    unmask(payload.data(), payload.size(), mask);
    m_lastHeardMs = m_clock.monotonicMs();

    if (control) {
        if (opcode == Ping) {
            if (m_state == State::Open)
                sendControl(Pong, payload);
        } else if (opcode == Close) {
            // When Open, the peer began the close and gets its status code echoed. When Closing,
            // this is the answer to our own close frame, and only the disconnect remains.
            if (m_state == State::Open) {
                sendControl(Close, payload.left(2));
                m_state = State::Closing;
                m_closeTimer.start(m_timings.closeGrace);
            }
            if (m_socket)
                m_socket->disconnectFromHost();
        }
        return true;
    }
    // Only the first fragment carries the type: Text "Hel" followed by a final Continuation "lo"
    // is delivered as one Text message "Hello".
    if (!fin) {
        if (opcode != Continuation)
            m_fragmentOpcode = opcode;
        m_fragments += payload;
        return true;
    }
    const int messageOpcode = opcode == Continuation ? m_fragmentOpcode : opcode;
    if (!m_fragments.isEmpty())
        payload.prepend(std::exchange(m_fragments, {}));
    m_fragmentOpcode = 0;
    onMessage(messageOpcode, std::move(payload));
    return true;
}

void WebSocketConnection::onMessage(int opcode, QByteArray payload) {
    if (m_state != State::Open)
        return;
    if (opcode != Text) {
        // Every message of ours is text.
        failProtocol(UnsupportedData);
        return;
    }
    if (!isValidUtf8(payload)) {
        failProtocol(InvalidPayload);
        return;
    }
    ++m_counters.framesIn;
    const bool overRate = !takeToken();
    emit textReceived(payload);
    // The message that empties the bucket is still delivered; only reading of the next one waits.
    // With 0.25 tokens left at 5 per second, the wait is 0.75 * 1000 / 5 = 150 ms. A closing
    // connection isn't paused, as that would delay reading the peer's close frame.
    if (overRate && m_state == State::Open) {
        m_paused = true;
        const double waitMs = std::ceil((1.0 - m_tokens) * 1000.0 / m_rate);
        m_resume.start(int(std::max(1.0, waitMs)));
    }
}

// Refills for the time passed, takes one token, and tells whether another whole one is left. With
// a burst of 5, five messages at once leave 4, 3, 2, 1, 0, and the fifth returns false.
bool WebSocketConnection::takeToken() {
    if (m_rate <= 0)
        return true;
    const qint64 now = m_clock.monotonicMs();
    m_tokens = std::min(m_burst, m_tokens + double(now - m_refilledMs) * m_rate / 1000.0);
    m_refilledMs = now;
    m_tokens -= 1.0;
    return m_tokens >= 1.0;
}

// The length goes into one byte, so the payload may not exceed 125 bytes; close() cuts its reason
// to fit, and parseFrame() has checked what it echoes.
void WebSocketConnection::sendControl(int opcode, QByteArrayView payload) {
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    frame.append(char(payload.size()));
    frame.append(payload.data(), payload.size());
    write(frame);
}

void WebSocketConnection::write(const QByteArray &bytes) {
    // A connection over its backlog takes nothing more while its drop is due.
    if (!m_socket || m_state == State::Done || m_overflowed)
        return;
    m_socket->write(bytes);
    m_counters.bytesOut += quint64(bytes.size());
    // Checked after the bytes are queued, so the write that crosses the limit is still handed to
    // the socket. m_overflowed is never reset, so the signal comes once.
    if (m_socket->bytesToWrite() > m_maxBacklog && !std::exchange(m_overflowed, true)) {
        emit backlogExceeded();
        // A reader this slow is dropped, later: callers may be walking a room.
        QMetaObject::invokeMethod(this, &WebSocketConnection::abort, Qt::QueuedConnection);
    }
}

void WebSocketConnection::failProtocol(quint16 code) {
    m_buffer.clear();
    m_pos = 0;
    // A peer that breaks the protocol while Closing has already been sent a close frame, so it is
    // cut off.
    if (m_state != State::Open) {
        abort();
        return;
    }
    close(code);
    // Nothing more from this peer is read: the close frame goes out, then the
    // connection ends.
    m_paused = true;
    if (m_socket)
        m_socket->disconnectFromHost();
}

void WebSocketConnection::finish() {
    if (m_state == State::Done)
        return;
    // Set before the signal, so calls that come back here from a slot or the socket return early
    // and finished() is emitted once.
    m_state = State::Done;
    m_resume.stop();
    m_closeTimer.stop();
    m_buffer.clear();
    emit finished();
}

} // namespace wordlark

#include "moc_web_socket_connection.cpp"
