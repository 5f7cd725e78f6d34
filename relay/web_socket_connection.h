#pragma once

#include "base/clock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

namespace wordlark {

// The close codes the relay sends (RFC 6455, section 7.4.1).
enum CloseCode : quint16 {
    Normal = 1000,
    GoingAway = 1001,
    ProtocolError = 1002,
    UnsupportedData = 1003,
    InvalidPayload = 1007,
    PolicyViolation = 1008,
    TooBig = 1009,
};

// The head of one HTTP request.
struct HttpRequest {
    QByteArray method;
    QByteArray target;                     // path and query as sent
    QHash<QByteArray, QByteArray> headers; // lower-case names; repeats joined with ", "

    QByteArray path() const;
    QByteArray query() const;
    bool isWebSocketUpgrade() const;
};

// Bytes and frames that crossed the relay's sockets, for its metrics page.
struct TrafficCounters {
    quint64 framesIn = 0;
    quint64 framesOut = 0;
    quint64 bytesIn = 0;
    quint64 bytesOut = 0;
};

// The server end of one connection: reads the request head, answers plain
// HTTP itself, and after an upgrade speaks WebSocket text frames. Writing the
// frames ourselves lets a message fanned out to many joiners be encoded once,
// and lets size limits act on a frame's header before its payload is read.
class WebSocketConnection : public QObject {
    Q_OBJECT
public:
    struct Timings {
        // How long a close waits for the peer's close frame.
        std::chrono::milliseconds closeGrace{2000};
    };

    // Takes the socket over.
    WebSocketConnection(QTcpSocket *socket, const Clock &clock, TrafficCounters &counters, Timings timings,
                        QObject *parent = nullptr);
    ~WebSocketConnection() override;

    QHostAddress peerAddress() const { return m_peer; }
    bool isOpen() const { return m_state == State::Open; }
    // The request or its answer is still to come.
    bool awaitingUpgrade() const { return m_state == State::Head || m_state == State::Deciding; }
    qint64 lastHeardMs() const { return m_lastHeardMs; }

    // Answers the request with a plain HTTP response and closes.
    void respond(int status, QByteArrayView reason, QByteArrayView contentType, QByteArrayView body,
                 QByteArrayView extraHeaders = {});
    // Completes the upgrade; messages longer than maxMessageBytes close the
    // connection. False (after a 400 answer) when the request is no valid upgrade.
    bool accept(qint64 maxMessageBytes);
    // Reading pauses when a peer sends faster than this; TCP then slows it down.
    void setFrameRate(double perSecond, double burst);
    // A peer that lets more than this pile up unsent is dropped, after
    // backlogExceeded().
    void setMaxBacklog(qint64 bytes) { m_maxBacklog = bytes; }

    // A whole plain HTTP response that closes the connection.
    static QByteArray httpResponse(int status, QByteArrayView reason, QByteArrayView contentType,
                                   QByteArrayView body, QByteArrayView extraHeaders = {});
    static QByteArray textFrame(QByteArrayView utf8);
    // Sends a frame made by textFrame().
    void sendFrame(const QByteArray &frame);
    void sendText(QByteArrayView utf8) { sendFrame(textFrame(utf8)); }
    void ping();
    // Sends a close frame and drops the connection once the peer answers or
    // the grace time is over.
    void close(quint16 code, QByteArrayView reason = {});
    void abort();

signals:
    // The request head arrived; answer with respond() or accept().
    void requestReceived(const wordlark::HttpRequest &request);
    void textReceived(const QByteArray &utf8);
    void backlogExceeded();
    // The connection is gone; emitted once.
    void finished();

private:
    // Answered: a plain HTTP answer is on its way out.
    enum class State { Head, Deciding, Answered, Open, Closing, Done };

    void onReadyRead();
    void process();
    bool parseHead();
    bool parseFrame();
    void onMessage(int opcode, QByteArray payload);
    void sendControl(int opcode, QByteArrayView payload);
    void write(const QByteArray &bytes);
    void failProtocol(quint16 code);
    void finish();
    bool takeToken();

    QPointer<QTcpSocket> m_socket;
    const Clock &m_clock;
    TrafficCounters &m_counters;
    Timings m_timings;
    QHostAddress m_peer;
    State m_state = State::Head;
    HttpRequest m_head;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_maxMessage = 0;
    qint64 m_maxBacklog = 8 * 1024 * 1024;
    // A message arriving in several frames.
    QByteArray m_fragments;
    int m_fragmentOpcode = 0;
    qint64 m_lastHeardMs = 0;
    // Token bucket for incoming messages.
    double m_rate = 0;
    double m_burst = 0;
    double m_tokens = 0;
    qint64 m_refilledMs = 0;
    bool m_paused = false;
    bool m_overflowed = false;
    QTimer m_resume;
    QTimer m_closeTimer;
};

} // namespace wordlark
