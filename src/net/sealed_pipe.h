#pragma once

#include "net/lan_timings.h"
#include "net/pipe.h"
#include "net/secure_channel.h"

#include <QPointer>
#include <QWebSocket>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace wordlark {

class OneShot;

// A joiner's sealed connection to a host on the local network.
class SealedPipe final : public Pipe {
    Q_OBJECT
public:
    ~SealedPipe() override;

    // Connects, exchanges key offers and returns the pipe ready for sealed
    // messages. Throws UserError: `failureText` when the host cannot be
    // reached, else the host's refusal or what went wrong.
    static QCoro::Task<std::unique_ptr<SealedPipe>> open(QString address, quint16 port, QString purpose,
                                                         QString failureText, QString code = {},
                                                         LanTimings timings = {});

    void add(const QString &text) override;
    void close() override;

private:
    SealedPipe();
    void onText(const QString &text);
    void onBinary(const QByteArray &frame);
    void onDisconnected();

    std::unique_ptr<QWebSocket> m_socket;
    OneShot *m_answer = nullptr;
    std::optional<SecureChannel> m_channel;
    bool m_sealedSeen = false;
    bool m_ended = false;
};

} // namespace wordlark
