/*
 * Converts a player to and from JSON. Parsing insists on an object with a valid id and falls back
 * to defaults where another field yields no value.
 */
#include "net/player.h"

#include "net/player_names.h"
#include "net/session_protocol.h"

namespace wordlark {

Json Player::toJson() const {
    return Json{{"id", toStd(id)}, {"name", toStd(name)}, {"color", color},
                {"host", host},    {"cursor", cursor},    {"across", across}};
}

std::optional<Player> Player::parse(const Json &value) {
    if (!value.is_object())
        return std::nullopt;
    const std::optional<QString> id = validId(field(value, "id"));
    if (!id)
        return std::nullopt;
    Player player;
    player.id = *id;
    // The name passes the offensive word check here, before it is stored.
    player.name = cleanName(field(value, "name"));
    player.color = intIn(field(value, "color"), 0, 7).value_or(0);
    player.host = isTrue(field(value, "host"));
    player.cursor = intIn(field(value, "cursor"), -1, 1'048'576).value_or(-1);
    player.across = boolOf(field(value, "across")).value_or(true);
    return player;
}

} // namespace wordlark
