/*
 * Keeps one optional code in a function-local static and emits changed() only when the code
 * differs.
 */
#include "net/pending_join.h"

namespace wordlark {

void PendingJoin::setValue(std::optional<QString> code) {
    if (code == m_value)
        return;
    m_value = std::move(code);
    emit changed();
}

PendingJoin &pendingJoin() {
    static PendingJoin instance;
    return instance;
}

} // namespace wordlark

#include "moc_pending_join.cpp"
