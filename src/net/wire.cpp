/*
 * Chooses the relay and TV page addresses; one environment variable overrides both, so the page
 * shown belongs to the relay in use.
 */
#include "net/wire.h"

#include "base/service_addresses.h"

namespace wordlark {

QString relayUrl() {
    const QString fromEnvironment = qEnvironmentVariable("WORDLARK_RELAY");
    return fromEnvironment.isEmpty() ? services::relayUrl() : fromEnvironment;
}

QString tvPageUrl() {
    const QString fromEnvironment = qEnvironmentVariable("WORDLARK_RELAY");
    return fromEnvironment.isEmpty() ? services::tvPageUrl() : services::relayTvPageUrl(fromEnvironment);
}

} // namespace wordlark

#include "moc_wire.cpp"
