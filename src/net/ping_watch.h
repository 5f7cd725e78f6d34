#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

class QWebSocket;

namespace wordlark {

// How often a link pings, and how long it may stay silent (no pong, no frame)
// before it counts as dropped.
struct PingTimings {
    std::chrono::milliseconds interval{20'000};
    // Two pings unanswered, with room for a slow answer to the second.
    std::chrono::milliseconds silence{45'000};
};

// Pings a WebSocket and aborts it once nothing at all has come back within
// the silence limit, so a link that died without closing ends the way a
// closed one does (its disconnected() follows). Lives as the socket's child.
class PingWatch final : public QObject {
    Q_OBJECT
public:
    PingWatch(QWebSocket *socket, PingTimings timings);

    // Counts silence from now on.
    void start();
    void stop();

private:
    void heard();
    void checkSilence();

    QWebSocket *m_socket;
    PingTimings m_timings;
    QTimer m_ping;
    QTimer m_deadline;
    QElapsedTimer m_sinceHeard;
};

} // namespace wordlark
