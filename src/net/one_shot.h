#pragma once

#include "base/json.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace wordlark {

// A result that is settled once (later settlements are ignored) and awaited
// with a time limit: the welcome a joiner waits for, the relay's room.
class OneShot : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void succeed(Json value = {});
    void fail(const QString &error);

    bool settled() const { return m_settled; }
    bool succeeded() const { return m_settled && !m_failed; }
    const QString &error() const { return m_error; }
    const Json &value() const { return m_value; }

    // True when it succeeded within `timeout` (negative: no limit); false when
    // it failed or the time ran out (then settled() is still false).
    QCoro::Task<bool> wait(std::chrono::milliseconds timeout);

signals:
    void done();

private:
    bool m_settled = false;
    bool m_failed = false;
    QString m_error;
    Json m_value;
};

} // namespace wordlark
