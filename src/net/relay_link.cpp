/*
 * Wraps each outgoing text or close request in a JSON envelope carrying the joiner's cid; without
 * a wire nothing happens.
 */
#include "net/relay_link.h"

#include "net/session_protocol.h"

namespace wordlark {

void RelayLink::send(const QString &text) {
    if (m_wire)
        m_wire->add(encodeMessage(Json{{"t", "to"}, {"cid", toStd(m_cid)}, {"data", toStd(text)}}));
}

void RelayLink::close() {
    if (m_wire)
        m_wire->add(encodeMessage(Json{{"t", "kick"}, {"cid", toStd(m_cid)}}));
}

} // namespace wordlark
