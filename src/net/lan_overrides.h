#pragma once

#include "net/host_session.h"
#include "net/lan_discovery.h"

namespace wordlark {

// Local Wi-Fi games can be tried on one machine without touching a real
// network: environment variables point discovery and the LAN listener
// elsewhere.
//   WORDLARK_LAN_ANNOUNCE_TO     addresses announcements go to, comma-separated
//                                (for example 127.0.0.1), instead of broadcasts
//   WORDLARK_LAN_DISCOVERY_PORT  UDP port announcements go to and the join
//                                dialog listens on
//   WORDLARK_LAN_LISTEN          address the host's listener binds (for
//                                example 127.0.0.1)
// Unset or unusable values keep the defaults.
HostEnvironment hostEnvironmentFromOverrides();
BrowserSettings browserSettingsFromOverrides();

} // namespace wordlark
