/*
 * Runs the joiner's side of a sealed WebSocket connection. open() connects, sends a plain hello
 * with a fresh key offer and suspends on m_answer until one of the socket handlers settles it; the
 * host's key answer then yields m_channel. From there add() seals outgoing texts into binary
 * frames, and onBinary opens incoming ones and emits received. m_channel stays empty until the
 * keys are agreed, so the handlers also use it to tell the handshake from the sealed phase.
 */
#include "net/sealed_pipe.h"

#include "base/errors.h"
#include "net/one_shot.h"
#include "net/ping_watch.h"
#include "net/session_protocol.h"

#include <QAbstractSocket>
#include <QPointer>

#include <qcoro/qcorowebsocket.h>

namespace wordlark {

SealedPipe::SealedPipe() : m_socket(std::make_unique<QWebSocket>()) {
    m_answer = new OneShot(this);
    m_socket->setMaxAllowedIncomingMessageSize(quint64(kMaxJoinerText));
    m_socket->setMaxAllowedIncomingFrameSize(quint64(kMaxJoinerText));
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &SealedPipe::onText);
    connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this, &SealedPipe::onBinary);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &SealedPipe::onDisconnected);
}

SealedPipe::~SealedPipe() {
    // abort() can emit disconnected, so the handlers are detached first; otherwise onDisconnected
    // would run on an object that is being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

QCoro::Task<std::unique_ptr<SealedPipe>> SealedPipe::open(QString address, quint16 port, QString purpose,
                                                          QString failureText, QString code,
                                                          LanTimings timings) {
    std::unique_ptr<SealedPipe> pipe(new SealedPipe());
    QWebSocket *socket = pipe->m_socket.get();
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(address);
    url.setPort(port);
    url.setPath(QStringLiteral("/"));
    if (!url.isValid() || !co_await qCoro(socket).open(url, timings.connect) ||
        socket->state() != QAbstractSocket::ConnectedState) {
        throw UserError(failureText);
    }
    // Keystrokes are tiny frames that must not wait for the host's delayed
    // acknowledgement (QWebSocket keeps its TCP socket as a child).
    for (QAbstractSocket *tcp : socket->findChildren<QAbstractSocket *>())
        tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    (new PingWatch(socket, timings.ping))->start();

    // The offer stays in the coroutine frame across the wait, because agree() needs the private
    // key that belongs to the public one sent here.
    const KeyOffer offer;
    socket->sendTextMessage(encodeMessage(Json{{"t", "hello"},
                                               {"v", kProtocolVersion},
                                               {"for", toStd(purpose)},
                                               {"key", toStd(offer.publicKey())},
                                               {"n", toStd(offer.nonce())}}));
    const bool answered = co_await pipe->m_answer->wait(timings.answer);
    if (!answered) {
        // Closed before it answered, or silent until the time ran out.
        const QString error =
            pipe->m_answer->settled() ? failureText : QString::fromLatin1(texts::kHostSilent);
        pipe->close();
        throw UserError(error);
    }
    const Json &answer = pipe->m_answer->value();
    if (field(answer, "t") == "refused") {
        pipe->close();
        throw UserError(_reason(field(answer, "reason")));
    }
    const std::optional<QString> theirKey = textOf(field(answer, "key"));
    const std::optional<QString> theirNonce = textOf(field(answer, "n"));
    if (field(answer, "t") != "key" || !theirKey || !theirNonce) {
        pipe->close();
        throw UserError(QString::fromLatin1(texts::kUnreadable));
    }
    // The code enters the key derivation only when the host says it wants one. Trimming and
    // upper-casing make " ab12 " and "AB12" lead to the same keys.
    const QString usedCode = isTrue(field(answer, "code")) ? code.trimmed().toUpper() : QString();
    try {
        pipe->m_channel = offer.agree(true, usedCode, *theirKey, *theirNonce, purpose);
    } catch (const FormatError &) {
        pipe->close();
        throw UserError(QString::fromLatin1(texts::kUnreadable));
    }
    co_return pipe;
}

void SealedPipe::add(const QString &text) {
    // Text added before the keys are agreed or after the disconnect is dropped silently.
    if (m_channel && !m_ended)
        m_socket->sendBinaryMessage(m_channel->seal(text));
}

void SealedPipe::close() {
    m_socket->close();
}

void SealedPipe::onText(const QString &text) {
    if (!m_answer->settled()) {
        // The key answer, or a refusal; anything unreadable counts as empty.
        m_answer->succeed(_decode(text).value_or(Json::object()));
        return;
    }
    // A wrong code is answered unsealed, once, instead of a sealed frame.
    const std::optional<Json> message = _decode(text);
    // m_sealedSeen ends this exception: once a sealed frame has opened, a plain refusal closes the
    // pipe like any other text.
    if (m_channel && !m_sealedSeen && message && field(*message, "t") == "refused") {
        emit received(text);
        return;
    }
    close();
}

void SealedPipe::onBinary(const QByteArray &frame) {
    if (!m_channel || frame.size() > kMaxJoinerText) {
        // Settled before close(), so that a waiting open() reports an unreadable answer; the
        // disconnect would otherwise settle it as a failure to reach the host.
        if (!m_answer->settled())
            m_answer->succeed(Json::object());
        close();
        return;
    }
    try {
        const QString text = m_channel->open(frame);
        m_sealedSeen = true;
        emit received(text);
    } catch (const SealError &) {
        // After a frame that was altered on the way the two counters no longer match, so later
        // frames would not open either.
        close();
    }
}

void SealedPipe::onDisconnected() {
    // Wakes an open() that is still waiting for the host's answer.
    m_answer->fail(QStringLiteral("closed"));
    if (!m_ended) {
        m_ended = true;
        emit ended();
    }
}

} // namespace wordlark

#include "moc_sealed_pipe.cpp"
