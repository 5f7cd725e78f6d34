/*
 * Parses JSON through the library's event interface, so that limits are enforced while the value
 * grows and not after it is complete. The parser calls the builder once per token; the builder
 * puts each value in the root, at the end of the open array or in the slot of the last key, and
 * keeps a stack of the containers still open. A handler that returns false stops the parse, and
 * the text it stored becomes the FormatError.
 */
#include "base/outside_json.h"

#include "base/errors.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wordlark {

namespace {

// Objects this small find a repeated key faster by looking than by hashing.
constexpr std::size_t kIndexFrom = 8;

// Builds the value event by event, appending members directly instead of
// through the ordered object's linear search for an existing key.
class CappedBuilder {
public:
    explicit CappedBuilder(const JsonLimits &limits) : m_limits(limits) {}

    bool null() { return place(nullptr) != nullptr; }
    bool boolean(bool value) { return place(value) != nullptr; }
    bool number_integer(Json::number_integer_t value) { return place(value) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t value) { return place(value) != nullptr; }
    bool number_float(Json::number_float_t value, const std::string &) { return place(value) != nullptr; }
    bool string(std::string &value) { return place(value) != nullptr; }
    bool binary(Json::binary_t &value) { return place(Json::binary(value)) != nullptr; }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }

    // Chooses where the next value goes. A repeated key points the slot at the existing member, so
    // the later value overwrites it in place.
    bool key(std::string &name) {
        OpenValue &object = m_open.back();
        auto &members = object.value->get_ref<Json::object_t &>();
        if (const std::optional<std::size_t> at = object.indexOf(name, members)) {
            m_slot = &(members.begin() + qsizetype(*at))->second;
            return true;
        }
        // Checked after the lookup, so an object that is already full still accepts a repeat of
        // one of its keys.
        if (members.size() >= m_limits.maxKeysPerObject)
            return refuse(QStringLiteral("An object has more than %1 keys").arg(m_limits.maxKeysPerObject));
        // The null holds the place until the value's own event arrives and overwrites it through
        // m_slot.
        members.emplace_back(name, nullptr);
        object.remember(members);
        m_slot = &members.back().second;
        return true;
    }

    // The parser reports its own syntax errors here. After a handler has refused, it stops without
    // coming here, so the limit's message is kept.
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &) {
        return refuse(QStringLiteral("Not valid JSON at byte %1").arg(position));
    }

    // Leaves the root moved from, so call it once, after a successful parse.
    Json take() { return std::move(m_root); }
    const QString &error() const { return m_error; }

private:
    struct OpenValue {
        // Points into the parent container. It stays valid because a parent gains no member until
        // this value is closed and popped.
        Json *value;
        std::unordered_map<std::string, std::size_t> index;

        std::optional<std::size_t> indexOf(const std::string &name, const Json::object_t &members) const {
            // An empty index means the object is still small, so its members are searched one by
            // one.
            if (!index.empty()) {
                const auto found = index.find(name);
                return found == index.end() ? std::nullopt : std::optional(found->second);
            }
            for (std::size_t i = 0; i < members.size(); ++i) {
                if ((members.begin() + qsizetype(i))->first == name)
                    return i;
            }
            return std::nullopt;
        }
        // Called after each new member; indexes all of them once the object grows.
        void remember(const Json::object_t &members) {
            if (members.size() < kIndexFrom)
                return;
            if (index.empty()) {
                // The eighth member brings in all eight at once; from the ninth on, each new key
                // is added alone. Positions stay right because members are never removed or
                // reordered.
                for (std::size_t i = 0; i < members.size(); ++i)
                    index.emplace((members.begin() + qsizetype(i))->first, i);
            } else {
                index.emplace(members.back().first, members.size() - 1);
            }
        }
    };

    // Stores a value where the parse now stands and returns its final address, which open() needs
    // for filling a container in place.
    Json *place(Json &&value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json &parent = *m_open.back().value;
        if (parent.is_array()) {
            auto &items = parent.get_ref<Json::array_t &>();
            items.push_back(std::move(value));
            return &items.back();
        }
        *m_slot = std::move(value);
        return m_slot;
    }

    bool open(Json &&container) {
        // With maxDepth 64, the 64th nested container still opens and the 65th is refused.
        if (m_open.size() >= std::size_t(m_limits.maxDepth))
            return refuse(QStringLiteral("Values are nested more than %1 deep").arg(m_limits.maxDepth));
        // place() runs before the push, so it still sees the parent as the innermost open value.
        m_open.push_back({place(std::move(container)), {}});
        return true;
    }

    bool close() {
        m_open.pop_back();
        return true;
    }

    bool refuse(const QString &error) {
        m_error = error;
        return false;
    }

    const JsonLimits &m_limits;
    Json m_root;
    std::vector<OpenValue> m_open;
    // Set by key() and used by the very next value. Nested objects may overwrite it freely, since
    // the outer object's next value comes with a key of its own.
    Json *m_slot = nullptr;
    QString m_error;
};

} // namespace

Json parseOutsideJson(QByteArrayView utf8, const JsonLimits &limits) {
    // The size is checked before any parsing, so an oversized text costs nothing more.
    if (utf8.size() > limits.maxBytes)
        throw FormatError(QStringLiteral("The text is longer than %1 bytes").arg(limits.maxBytes));
    CappedBuilder builder(limits);
    const char *begin = utf8.data();
    if (!Json::sax_parse(begin, begin + utf8.size(), &builder))
        throw FormatError(builder.error());
    return builder.take();
}

std::optional<Json> tryParseOutsideJson(QByteArrayView utf8, const JsonLimits &limits) {
    try {
        return parseOutsideJson(utf8, limits);
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

} // namespace wordlark
