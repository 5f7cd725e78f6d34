#include "net/ping_watch.h"

#include <QWebSocket>

namespace wordlark {

PingWatch::PingWatch(QWebSocket *socket, PingTimings timings)
    : QObject(socket), m_socket(socket), m_timings(timings) {
    m_ping.setInterval(m_timings.interval);
    connect(&m_ping, &QTimer::timeout, this, [this] { m_socket->ping(); });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &PingWatch::checkSilence);
    // Any frame counts as an answer: a busy peer's pong may queue behind
    // its messages.
    connect(socket, &QWebSocket::pong, this, &PingWatch::heard);
    connect(socket, &QWebSocket::textFrameReceived, this, &PingWatch::heard);
    connect(socket, &QWebSocket::binaryFrameReceived, this, &PingWatch::heard);
    connect(socket, &QWebSocket::disconnected, this, &PingWatch::stop);
}

void PingWatch::start() {
    m_sinceHeard.start();
    m_ping.start();
    m_deadline.start(m_timings.silence);
}

void PingWatch::stop() {
    m_ping.stop();
    m_deadline.stop();
}

void PingWatch::heard() {
    // Restarting a timer per frame costs more than reading a clock; the
    // deadline looks at the clock when it fires instead.
    m_sinceHeard.restart();
}

void PingWatch::checkSilence() {
    const qint64 silentMs = m_sinceHeard.elapsed();
    const qint64 limitMs = m_timings.silence.count();
    if (silentMs < limitMs) {
        m_deadline.start(int(limitMs - silentMs));
        return;
    }
    stop();
    m_socket->abort();
}

} // namespace wordlark

#include "moc_ping_watch.cpp"
