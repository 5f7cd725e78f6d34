/*
 * Re-emits a wire's two signals as the pipe's own, signal to signal.
 */
#include "net/wire_pipe.h"

namespace wordlark {

WirePipe::WirePipe(std::shared_ptr<Wire> wire) : m_wire(std::move(wire)) {
    connect(m_wire.get(), &Wire::received, this, &Pipe::received);
    connect(m_wire.get(), &Wire::finished, this, &Pipe::ended);
}

} // namespace wordlark

#include "moc_wire_pipe.cpp"
