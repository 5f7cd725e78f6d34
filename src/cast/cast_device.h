#pragma once

#include <QHostAddress>
#include <QString>

namespace wordlark {

// A Cast receiver found on the network.
struct CastDevice {
    QString id;
    QString name;
    QHostAddress address;
    int port = 8009;
    QString model; // may be empty

    // name (model) address:port, for logs and tooltips.
    QString toString() const;
};

// One entry of the list the user picks a TV from.
struct CastTarget {
    QString id;
    QString name;
    QString subtitle; // the model, or the address when the model is unknown

    static CastTarget fromDevice(const CastDevice &device);
    bool operator==(const CastTarget &) const = default;
};

} // namespace wordlark
