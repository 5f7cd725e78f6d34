#pragma once

#include <QHostAddress>
#include <QSslSocket>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace wordlark {

// Opens a TLS connection to a Cast device and reports whether the handshake
// finished within `timeout`. Cast devices present self-signed certificates that
// no authority vouches for, so the peer's certificate is not verified here.
QCoro::Task<bool> openTls(QSslSocket *socket, QHostAddress address, quint16 port,
                          std::chrono::milliseconds timeout);

} // namespace wordlark
