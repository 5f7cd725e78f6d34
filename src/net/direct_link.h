#pragma once

#include "net/link.h"
#include "net/secure_channel.h"

#include <QHostAddress>
#include <QPointer>
#include <QWebSocket>

#include <optional>

namespace wordlark {

// A LAN joiner's WebSocket on the host: a key offer first, then sealed
// binary frames.
class DirectLink final : public Link {
public:
    enum class Kind { join, info };

    // Takes ownership of the socket.
    explicit DirectLink(QWebSocket *socket);
    ~DirectLink() override;

    // Seals the text with the channel; nothing goes out before there is one.
    void send(const QString &text) override;
    // Unsealed JSON: the key answer and refusals before or instead of sealing.
    void sendPlain(const QString &text);
    void close() override;
    // Drops the connection without a closing handshake.
    void abort();
    QString peerAddress() const override { return m_peerAddress; }

    QWebSocket *socket() const { return m_socket; }
    std::optional<SecureChannel> channel;
    Kind kind = Kind::join;
    // The key agreement included the game code.
    bool codeUsed = false;
    // Arrival order on the host.
    quint64 arrival = 0;

private:
    QPointer<QWebSocket> m_socket;
    QString m_peerAddress;
};

} // namespace wordlark
