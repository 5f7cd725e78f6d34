#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace wordlark {

// One connection that carries text frames (the host's and a joiner's link to
// the relay).
class Wire : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Sends one text frame; errors are swallowed.
    virtual void add(const QString &text) = 0;
    virtual void close() = 0;

signals:
    void received(const QString &text);
    // The connection is over; emitted once.
    void finished();
};

// Opens a wire to `url` within `timeout`; null when that fails.
using WireConnector =
    std::function<QCoro::Task<std::shared_ptr<Wire>>(QUrl url, std::chrono::milliseconds timeout)>;

// The relay's address: WORDLARK_RELAY when set and not empty, else the build's.
QString relayUrl();
// The TV page: the one of the relay in WORDLARK_RELAY when that is set, else the build's.
QString tvPageUrl();

} // namespace wordlark
