/*
 * Keeps the state of device search and casting and tells listeners when it changes. search() fills
 * a table of devices by id and connect() looks its target up there, so a search has to find a
 * device before it can be connected. One connection is held at a time: connect() replaces it,
 * disconnect() drops it, and its ended callback leads to castEnded(). The coroutines may outlive
 * the caster, so they check a QPointer after waiting.
 */
#include "cast/caster.h"

#include "base/errors.h"

#include <QHash>
#include <QPointer>

#include <exception>

namespace wordlark {

void Caster::notify() {
    if (!m_disposed)
        emit changed();
}

// The target is cleared before changed() is emitted, so listeners already see that nothing is
// connected. With no target set, a call reports nothing.
void Caster::castEnded() {
    if (!m_connected)
        return;
    m_connected.reset();
    notify();
    if (m_onEnded && !m_disposed)
        m_onEnded();
}

namespace {

QString goneText() {
    return QStringLiteral("That device is no longer available.");
}

// Connections are let go with deleteLater: the end of a cast is reported from
// inside the connection's own socket handlers.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

class DesktopCaster final : public Caster {
public:
    explicit DesktopCaster(CasterOptions options) : m_options(std::move(options)) {}
    // The connection is freed later by the event loop and could still report its end, so the
    // callback that points to this object is removed first.
    ~DesktopCaster() override {
        if (m_connection)
            m_connection->setOnEnded(nullptr);
    }

    QCoro::Task<> search() override {
        if (searching())
            co_return;
        setSearching(true);
        notify();
        QPointer<DesktopCaster> self(this);
        const CasterOptions options = m_options;
        QList<CastDevice> devices;
        std::exception_ptr failure;
        // A failure is held until the searching flag is cleared and announced. The former devices
        // and targets then stay as they were.
        try {
            devices = co_await discoverCastDevices(options.discovery);
            if (devices.isEmpty() && self)
                devices = co_await scanForCastDevices(options.scan);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!failure) {
            m_devices.clear();
            QList<CastTarget> targets;
            for (const CastDevice &device : std::as_const(devices)) {
                m_devices.insert(device.id, device);
                targets += CastTarget::fromDevice(device);
            }
            setTargets(std::move(targets));
        }
        setSearching(false);
        notify();
        if (failure)
            std::rethrow_exception(failure);
    }

    QCoro::Task<> connect(CastTarget target) override {
        const auto found = m_devices.constFind(target.id);
        if (found == m_devices.constEnd())
            throw UserError(goneText());
        const CastDevice device = *found;
        // The cast being replaced ends here (its application is stopped),
        // whether or not the new one comes up.
        disconnect();

        QPointer<DesktopCaster> self(this);
        std::unique_ptr<CastConnection> opened = co_await CastConnection::open(device, m_options.connection);
        // The caster was destroyed while the connection opened, so the new connection has no owner
        // and is closed here.
        if (!self) {
            opened->close(true);
            co_return;
        }
        closeCurrent(); // another connect may have finished meanwhile
        CastConnection *connection = opened.get();
        connection->setOnEnded([this, connection] {
            if (m_connection.get() == connection)
                m_connection.reset();
            castEnded();
        });
        m_connection.reset(opened.release());
        setConnected(target);
        notify();
    }

    void send(const Json &message) override {
        if (m_connection)
            m_connection->send(message);
    }

    void disconnect() override {
        closeCurrent();
        // Without a target nothing is emitted, so a first connect() causes no extra change through
        // this call.
        if (connected()) {
            setConnected(std::nullopt);
            notify();
        }
    }

private:
    void closeCurrent() {
        if (m_connection) {
            m_connection->close(true);
            m_connection.reset();
        }
    }

    CasterOptions m_options;
    QHash<QString, CastDevice> m_devices;
    std::unique_ptr<CastConnection, DeleteLater> m_connection;
};

} // namespace

std::unique_ptr<Caster> Caster::create(CasterOptions options) {
    return std::make_unique<DesktopCaster>(std::move(options));
}

} // namespace wordlark

#include "moc_caster.cpp"
