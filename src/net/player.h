#pragma once

#include "base/json.h"

#include <QString>

#include <array>
#include <optional>

namespace wordlark {

// The eight player colours as ARGB, indexed by Player::color and the
// playerColor setting.
inline constexpr std::array<quint32, 8> playerColors = {0xFF4F46E5, 0xFFDB2777, 0xFF0D9488, 0xFFD97706,
                                                        0xFF0284C7, 0xFF7C3AED, 0xFF16A34A, 0xFFDC2626};

// The colour for any index: taken modulo 8, never negative.
quint32 playerColor(int index);

// One participant of a shared game (screens excluded).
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
