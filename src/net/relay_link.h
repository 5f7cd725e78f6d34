#pragma once

#include "net/link.h"
#include "net/wire.h"

#include <memory>

namespace wordlark {

// A joiner that reaches the host through the relay: messages go out wrapped
// in envelopes on the host's relay wire.
class RelayLink final : public Link {
public:
    RelayLink(QString cid, QString who, std::shared_ptr<Wire> wire)
        : m_cid(std::move(cid)), m_who(std::move(who)), m_wire(std::move(wire)) {}

    void send(const QString &text) override;
    // Asks the relay to drop the joiner.
    void close() override;
    QString peerAddress() const override { return m_who; }

    const QString &cid() const { return m_cid; }
    // After the host's relay connection was resumed on a new wire.
    void setWire(std::shared_ptr<Wire> wire) { m_wire = std::move(wire); }

private:
    QString m_cid;
    QString m_who;
    std::shared_ptr<Wire> m_wire;
};

} // namespace wordlark
