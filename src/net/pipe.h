#pragma once

#include <QObject>
#include <QString>

namespace wordlark {

// A joiner's connection to its host: a sealed LAN link or a relay wire.
class Pipe : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Sends one session message; errors are swallowed.
    virtual void add(const QString &text) = 0;
    virtual void close() = 0;

signals:
    void received(const QString &text);
    // The connection is over; emitted once, after the last received().
    void ended();
};

} // namespace wordlark
