#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace wordlark {

// A join code that arrived through an opened invitation link, waiting for the
// home screen to act on it. Notifies `changed` whenever the value changes.
class PendingJoin : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<QString> &value() const { return m_value; }
    void setValue(std::optional<QString> code);

signals:
    void changed();

private:
    std::optional<QString> m_value;
};

// The application-wide pending join code.
PendingJoin &pendingJoin();

} // namespace wordlark
