#pragma once

#include "net/ping_watch.h"

#include <chrono>

namespace wordlark {

// How long the LAN side waits for what; tests shorten all of them.
struct LanTimings {
    // Opening the WebSocket to a host.
    std::chrono::milliseconds connect{10'000};
    // The host's key answer, and then its welcome.
    std::chrono::milliseconds answer{10'000};
    // The answer to an info request.
    std::chrono::milliseconds info{5'000};
    // WebSocket pings on both ends, and the silence that drops a link.
    PingTimings ping;
    // On the host: an upgraded connection that has not sent its key offer
    // and then its hello or info request within this is dropped.
    std::chrono::milliseconds admission{10'000};
};

} // namespace wordlark
