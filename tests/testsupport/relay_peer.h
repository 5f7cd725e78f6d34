#pragma once

#include "base/json.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <QWebSocket>

namespace wordlark::test {

// A WebSocket client (Qt's own, an independent implementation of the
// protocol) that keeps every text it receives.
class RelayPeer : public QObject {
    Q_OBJECT
public:
    explicit RelayPeer(const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers = {});
    ~RelayPeer() override;

    bool waitConnected(int timeoutMs = 3000);
    // The next text not yet taken, parsed; an empty object after the time-out
    // or for a text that is not JSON, so what a test reads from it fails a
    // comparison instead of the program.
    Json next(int timeoutMs = 3000);
    QString nextText(int timeoutMs = 3000);
    // No further text arrives within the time.
    bool quiet(int ms = 150);
    bool waitClosed(int timeoutMs = 3000);

    void send(const Json &message);
    void sendText(const QString &text);
    void drop() { m_socket.abort(); }

    QWebSocket &socket() { return m_socket; }
    bool closed() const { return m_closed; }
    int closeCode() const { return m_closeCode; }

private:
    QWebSocket m_socket;
    QStringList m_texts;
    qsizetype m_taken = 0;
    bool m_closed = false;
    int m_closeCode = -1;
};

// A hand-driven client for what well-behaved libraries never send.
class RawPeer : public QObject {
    Q_OBJECT
public:
    explicit RawPeer(quint16 port);

    bool waitConnected(int timeoutMs = 3000);
    // Sends the upgrade request for `path`; true once the 101 answer came.
    bool upgrade(const QByteArray &path, QByteArrayView extraHeaders = {});
    void sendRaw(const QByteArray &bytes) { m_socket.write(bytes); }
    // A client frame: masked unless told otherwise.
    static QByteArray frame(int opcode, const QByteArray &payload, bool fin = true, bool masked = true);
    // The first HTTP status line received, waiting for it.
    QByteArray statusLine(int timeoutMs = 3000);
    bool waitClosed(int timeoutMs = 3000);
    // Texts of the server frames received so far, after the HTTP answer.
    QList<QByteArray> texts();
    // The code of the server's close frame, -1 when none came.
    int closeCode();
    bool closed() const { return m_closed; }
    // Takes in nothing more, so the server's output piles up.
    void stopReading();

private:
    void parse();

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QByteArray m_status;
    bool m_headDone = false;
    QList<QByteArray> m_texts;
    int m_closeCode = -1;
    bool m_closed = false;
};

// Room codes and who-texts as the relay writes them.
inline bool isRoomCode(const QString &code) {
    for (const QChar c : code) {
        if (!QByteArrayView("ABCDEFGHJKMNPQRSTUVWXYZ23456789").contains(char(c.unicode())))
            return false;
    }
    return code.size() == 6;
}

// A string value, or an empty text for anything else. Read members with
// `field`: the library's own lookup on a missing member is undefined.
inline QString jsonString(const Json &value) {
    return value.is_string() ? toQString(value.get<std::string>()) : QString();
}

} // namespace wordlark::test
