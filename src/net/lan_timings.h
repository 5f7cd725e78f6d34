#pragma once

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
    // WebSocket pings on both ends.
    std::chrono::milliseconds ping{20'000};
};

} // namespace wordlark
