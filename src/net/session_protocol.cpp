/*
 * Checks values that arrive as JSON and writes the messages that go out. _decode turns a text into
 * a JSON object, and the small readers then take single values from it, giving nullopt for a wrong
 * type or range so that callers can refuse a message without handling exceptions. encodeMessage is
 * the way back to text.
 */
#include "net/session_protocol.h"

#include "base/outside_json.h"
#include "base/service_addresses.h"
#include "puzzle/clean_text.h"

#include <QRandomGenerator>

#include <limits>

namespace wordlark {

std::optional<Json> _decode(const QString &text) {
    std::optional<Json> value = tryParseOutsideJson(text.toUtf8());
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

std::optional<Json> _decode(const Json &value) {
    if (!value.is_string())
        return std::nullopt;
    return _decode(toQString(value.get<std::string>()));
}

QString _reason(const Json &value) {
    if (!value.is_string())
        return QString::fromLatin1(texts::kTurnedAway);
    return cleanText(toQString(value.get<std::string>()), 200);
}

QString _randomId(int length) {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(length);
    // The alphabet has 26 letters and 10 digits; bounded(36) yields 0 to 35, so the terminating
    // zero is never picked.
    for (int i = 0; i < length; ++i)
        id += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]);
    return id;
}

bool _idPattern(const QString &id) {
    if (id == QLatin1String("host"))
        return true;
    // Ids from _randomId pass as long as they were made with a length of 1 to 16.
    if (id.isEmpty() || id.size() > 16)
        return false;
    for (const QChar c : id) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

std::optional<QString> validId(const Json &value) {
    const std::optional<QString> text = textOf(value);
    if (!text || !_idPattern(*text))
        return std::nullopt;
    return text;
}

std::optional<qint64> intIn(const Json &value, qint64 low, qint64 high) {
    qint64 number = 0;
    // Unsigned numbers are tested first because is_number_integer() is true for them too, and 2^63
    // read as signed would turn negative. Floating-point numbers are refused even when whole: for
    // the range 0 to 2, 2 passes but 2.0 and 3 do not.
    if (value.is_number_unsigned()) {
        const auto unsignedNumber = value.get<std::uint64_t>();
        if (unsignedNumber > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        number = qint64(unsignedNumber);
    } else if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else {
        return std::nullopt;
    }
    if (number < low || number > high)
        return std::nullopt;
    return number;
}

std::optional<QString> textOf(const Json &value) {
    if (!value.is_string())
        return std::nullopt;
    return toQString(value.get<std::string>());
}

std::optional<bool> boolOf(const Json &value) {
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

bool isTrue(const Json &value) {
    // Testing the type first keeps get<bool>() from throwing; 1 and "true" count as false.
    return value.is_boolean() && value.get<bool>();
}

QString encodeMessage(const Json &message) {
    // An indent of -1 keeps the message on one line. The replace handler puts U+FFFD in place of
    // invalid UTF-8, where the default handler would throw.
    return toQString(message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

namespace texts {

QString joinerOutOfDate() {
    return QStringLiteral("Your copy of WORDLARK is out of date. Get the latest version at ") +
           services::siteUrl() + QStringLiteral(" to join.");
}

QString hostOutOfDate() {
    return QStringLiteral("The host's copy of WORDLARK is out of date, so you can't join until they update.");
}

} // namespace texts

} // namespace wordlark
