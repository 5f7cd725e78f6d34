#pragma once

#include "base/json.h"
#include "cast/cast_device.h"
#include "cast/cast_message.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class QSslSocket;

namespace wordlark {

struct CastConnectionOptions {
    QString appId; // empty means the receiver application of this build
    std::chrono::milliseconds connectTimeout{6000};
    std::chrono::milliseconds heartbeatInterval{5000};
    std::chrono::milliseconds requestTimeout{20000};
};

namespace detail {
class PendingRequest;
}

// One Cast v2 connection to a device, with our receiver application launched on it.
class CastConnection : public QObject {
    Q_OBJECT
public:
    // Connects, launches the receiver application and joins it. Throws
    // UserError with a sentence for the user when any step fails.
    static QCoro::Task<std::unique_ptr<CastConnection>> open(CastDevice device,
                                                             CastConnectionOptions options = {});
    ~CastConnection() override;

    const CastDevice &device() const { return m_device; }
    const QString &senderId() const { return m_senderId; }
    const QString &transportId() const { return m_transportId; }
    const QString &sessionId() const { return m_sessionId; }
    bool ended() const { return m_ended; }

    // Called once when the device or the network ends the connection (not after close()).
    void setOnEnded(std::function<void()> onEnded) { m_onEnded = std::move(onEnded); }

    // A JSON object for the receiver application; dropped when it is not running.
    void send(const Json &message);
    // Leaves the device, stopping the receiver application when asked.
    void close(bool stopApp = true);

private:
    CastConnection(CastDevice device, CastConnectionOptions options, QSslSocket *socket);

    QCoro::Task<Json> _request(Json message);
    void _send(const QString &ns, const QString &destination, const Json &message);
    void _onData();
    void _onMessage(const CastMessage &message);
    void _ended();
    void failPending(const QString &reason);
    void releaseSocket(bool graceful);
    QString lostText() const;

    CastDevice m_device;
    CastConnectionOptions m_options;
    QSslSocket *m_socket = nullptr;
    QString m_senderId;
    QString m_transportId;
    QString m_sessionId;
    qint64 m_nextRequestId = 1;
    QMap<qint64, detail::PendingRequest *> m_pending;
    QByteArray m_buffer;
    QTimer m_heartbeat;
    bool m_ended = false;
    bool m_endNotified = false;
    std::function<void()> m_onEnded;
};

} // namespace wordlark
