#pragma once

#include "net/pipe.h"
#include "net/wire.h"

#include <memory>

namespace wordlark {

// A joiner's pipe through the relay: every frame is one session message from
// the host or a relay notice ("away", "back").
class WirePipe final : public Pipe {
    Q_OBJECT
public:
    explicit WirePipe(std::shared_ptr<Wire> wire);

    void add(const QString &text) override { m_wire->add(text); }
    void close() override { m_wire->close(); }

private:
    std::shared_ptr<Wire> m_wire;
};

} // namespace wordlark
