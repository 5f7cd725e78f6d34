#include "net/wire.h"

#include "base/service_addresses.h"

namespace wordlark {

QString relayUrl() {
    const QString fromEnvironment = qEnvironmentVariable("WORDLARK_RELAY");
    return fromEnvironment.isEmpty() ? services::relayUrl() : fromEnvironment;
}

} // namespace wordlark
