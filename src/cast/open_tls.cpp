/*
 * Folds a socket's signals and a single-shot timer into one yes-or-no answer to whether the TLS
 * handshake finished. Each handler settles the same local Outcome and the first one counts. The
 * coroutine then resumes, aborts the socket on failure if it still exists, and returns the answer.
 */
#include "cast/open_tls.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <optional>

namespace wordlark {

namespace {

// Turns the first of several socket signals into one awaited outcome.
class Outcome : public QObject {
    Q_OBJECT
public:
    // Later calls change nothing, so signals that abort() sets off after a timeout cannot alter
    // the result.
    void settle(bool value) {
        if (result)
            return;
        result = value;
        emit settled();
    }
    std::optional<bool> result;

signals:
    void settled();
};

} // namespace

QCoro::Task<bool> openTls(QSslSocket *socket, QHostAddress address, quint16 port,
                          std::chrono::milliseconds timeout) {
    QPointer<QSslSocket> guard(socket);
    Outcome outcome;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &outcome, [&outcome] { outcome.settle(false); });
    QObject::connect(socket, &QSslSocket::encrypted, &outcome, [&outcome] { outcome.settle(true); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &outcome,
                     [&outcome] { outcome.settle(false); });
    QObject::connect(socket, &QAbstractSocket::disconnected, &outcome, [&outcome] { outcome.settle(false); });
    QObject::connect(socket, &QObject::destroyed, &outcome, [&outcome] { outcome.settle(false); });

    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    timer.start(timeout);
    socket->connectToHostEncrypted(address.toString(), port);
    // A signal emitted during connectToHostEncrypted() has already settled the outcome, and
    // waiting for settled() then would never end.
    if (!outcome.result)
        co_await qCoro(&outcome, &Outcome::settled);
    const bool opened = *outcome.result;
    if (!opened && guard)
        guard->abort();
    co_return opened;
}

} // namespace wordlark

#include "open_tls.moc"
