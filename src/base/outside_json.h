#pragma once

#include "base/json.h"

#include <QByteArrayView>

#include <cstddef>
#include <optional>

namespace wordlark {

// What a text from outside may hold before it is refused. Depth stays far
// below what a small stack survives when values are copied or written out.
struct JsonLimits {
    qsizetype maxBytes = 16 * 1024 * 1024;
    int maxDepth = 64;
    std::size_t maxKeysPerObject = 1000;
};

// Our own state files read back: their maps keyed by puzzle grow with the library.
inline constexpr JsonLimits kStateFileLimits{
    .maxBytes = 256 * 1024 * 1024, .maxDepth = 64, .maxKeysPerObject = 10'000'000};

// JSON from peers, files and feeds, read in time linear in its size (the
// insertion-ordered object's own parse is quadratic in the keys of one
// object). Keys keep their order; a repeated key keeps its first place and
// its last value. Throws FormatError naming the first fault.
Json parseOutsideJson(QByteArrayView utf8, const JsonLimits &limits = {});

// The same, with nothing for any fault.
std::optional<Json> tryParseOutsideJson(QByteArrayView utf8, const JsonLimits &limits = {});

} // namespace wordlark
