#pragma once

#include "base/json.h"
#include "cast/cast_connection.h"
#include "cast/cast_device.h"
#include "cast/cast_discovery.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace wordlark {

struct CasterOptions {
    CastDiscoveryOptions discovery;
    CastScanOptions scan;
    CastConnectionOptions connection;
};

// What the screens use to find TVs and cast to one. Emits changed() after every
// change of its fields, until dispose().
class Caster : public QObject {
    Q_OBJECT
public:
    // The desktop caster: mDNS discovery with the address scan as fallback, and Cast v2.
    static std::unique_ptr<Caster> create(CasterOptions options = {});

    const QList<CastTarget> &targets() const { return m_targets; }
    bool searching() const { return m_searching; }
    const std::optional<CastTarget> &connected() const { return m_connected; }
    bool disposed() const { return m_disposed; }

    // Called when a cast ends without being asked to (the TV stopped it, the network went).
    void setOnEnded(std::function<void()> onEnded) { m_onEnded = std::move(onEnded); }

    // Failures are UserError sentences.
    virtual QCoro::Task<> search() = 0;
    virtual QCoro::Task<> connect(CastTarget target) = 0;
    virtual void send(const Json &message) = 0;
    virtual void disconnect() = 0;
    void dispose() { m_disposed = true; }

signals:
    void changed();

protected:
    void notify();
    void setTargets(QList<CastTarget> targets) { m_targets = std::move(targets); }
    void setSearching(bool searching) { m_searching = searching; }
    void setConnected(std::optional<CastTarget> target) { m_connected = std::move(target); }
    // Clears `connected` and tells the owner that casting stopped.
    void castEnded();

private:
    QList<CastTarget> m_targets;
    bool m_searching = false;
    std::optional<CastTarget> m_connected;
    bool m_disposed = false;
    std::function<void()> m_onEnded;
};

} // namespace wordlark
