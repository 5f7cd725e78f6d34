#pragma once

#include "base/json.h"

#include <QString>

#include <optional>

namespace wordlark {

// One participant of a shared game (screens excluded). Its colour indexes
// playerColors (app/palette.h).
struct Player {
    QString id;
    QString name;
    int color = 0;
    bool host = false;
    int cursor = -1;
    bool across = true;

    // The wire form, keys in field order.
    Json toJson() const;
    // A roster entry received from the host; none unless it has a valid id.
    static std::optional<Player> parse(const Json &value);

    bool operator==(const Player &) const = default;
};

} // namespace wordlark
