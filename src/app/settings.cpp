/*
 * Loads and saves the user's settings as one JSON record. load() starts from defaults and
 * overwrites the fields that the file holds, so a missing or null field keeps its default, while
 * save() writes the whole record that toJson() builds. A key therefore has to be spelled alike in
 * readFields() and toJson(). The place of the settings file also decides where the progress folder
 * and the sources file lie.
 */
#include "app/settings.h"

#include "app/app_paths.h"
#include "base/atomic_write.h"
#include "base/outside_json.h"
#include "base/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <limits>

namespace wordlark {

namespace {

// Thrown by a field reader when a value has the wrong type; stops the load.
struct WrongType {};

// Looks up keys in one JSON object and reads values strictly: the string "1" is refused where a
// number is expected. It keeps only a reference, so the parsed object must outlive it.
class FieldReader {
public:
    explicit FieldReader(const Json &object) : m_object(object) {}

    // Calls `apply` with the value of `key` when it is present and not null.
    template <typename Apply> void take(const char *key, Apply apply) {
        const auto found = m_object.find(key);
        // toJson() writes null for an unset libraryPath or suggestion, so null has to read as "not
        // set" rather than as a wrong type.
        if (found == m_object.end() || found->is_null())
            return;
        apply(*found);
    }

    static QString text(const Json &value) {
        if (!value.is_string())
            throw WrongType{};
        return toQString(value.get<std::string>());
    }
    static bool boolean(const Json &value) {
        if (!value.is_boolean())
            throw WrongType{};
        return value.get<bool>();
    }
    // A number written with a fraction, such as 3.0, is a floating-point value to the JSON library
    // and is refused.
    static qint64 integer(const Json &value) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
            return qint64(value.get<std::uint64_t>());
        if (!value.is_number_integer())
            throw WrongType{};
        return value.get<std::int64_t>();
    }

private:
    const Json &m_object;
};

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int clampToInt(qint64 value) {
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Fields are read in the order of these calls, not in the order of the file. A WrongType leaves
// the fields above it loaded and those below at their defaults: with a bad "skipFilled",
// playerColor is kept from the file but showTimer is not. Moving a call changes what survives a
// damaged file.
void readFields(const Json &object, Settings &s) {
    FieldReader r(object);
    using F = FieldReader;
    r.take("libraryPath", [&](const Json &v) { s.libraryPath = F::text(v); });
    r.take("suggestion", [&](const Json &v) { s.suggestion = F::text(v); });
    r.take("completed", [&](const Json &v) {
        if (!v.is_object())
            throw WrongType{};
        // Filled aside and assigned only when complete, so one bad date leaves the setting
        // untouched instead of half read.
        QMap<QString, QString> completed;
        for (const auto &[stem, date] : v.items())
            completed.insert(toQString(stem), F::text(date));
        s.completed = completed;
    });
    r.take("ratings", [&](const Json &v) {
        if (!v.is_object())
            throw WrongType{};
        QMap<QString, int> ratings;
        for (const auto &[stem, stars] : v.items())
            ratings.insert(toQString(stem), clampToInt(F::integer(stars)));
        s.ratings = ratings;
    });
    r.take("hideCompleted", [&](const Json &v) { s.hideCompleted = F::boolean(v); });
    r.take("playerName", [&](const Json &v) { s.playerName = chosenName(F::text(v)); });
    r.take("playerColor", [&](const Json &v) { s.playerColor = clampToInt(F::integer(v)); });
    r.take("skipFilled", [&](const Json &v) { s.skipFilled = F::boolean(v); });
    r.take("showTimer", [&](const Json &v) { s.showTimer = F::boolean(v); });
    r.take("onScreenKeyboardChoice", [&](const Json &v) { s.onScreenKeyboardChoice = F::boolean(v); });
    r.take("cluePanel", [&](const Json &v) { s.cluePanel = F::boolean(v); });
    r.take("streamerMode", [&](const Json &v) { s.streamerMode = F::boolean(v); });
    r.take("themeMode", [&](const Json &v) { s.themeMode = F::text(v); });
    r.take("showOtherNames", [&](const Json &v) { s.showOtherNames = F::boolean(v); });
    r.take("assistsEnabled", [&](const Json &v) { s.assistsEnabled = F::boolean(v); });
    r.take("autocheck", [&](const Json &v) { s.autocheck = F::boolean(v); });
    r.take("hostMode", [&](const Json &v) { s.hostMode = F::text(v); });
    r.take("requireCode", [&](const Json &v) { s.requireCode = F::boolean(v); });
    // Text other than "mirror" becomes "party", so castView holds one of these two after loading.
    // themeMode and hostMode, by contrast, take any text as it stands.
    r.take("castView", [&](const Json &v) {
        s.castView =
            F::text(v) == QLatin1String("mirror") ? QStringLiteral("mirror") : QStringLiteral("party");
    });
}

// Keeps an unset value (null) apart from an empty text, which is written as a string.
Json optionalText(const std::optional<QString> &text) {
    return text ? Json(toStd(*text)) : Json(nullptr);
}

} // namespace

// The comparison is case-sensitive and follows the trimming: " Player " gives an empty name, while
// "player" is kept. Without a system user name only the first test applies.
QString chosenName(const QString &stored) {
    const QString name = stored.trimmed();
    if (name == QLatin1String("Player"))
        return {};
    const auto userName = systemUserName();
    if (userName && name == *userName)
        return {};
    return name;
}

// bounded(8) draws from 0 to 7. load() starts from such a record too, so the drawn colour stays in
// use when the file has no playerColor.
Settings::Settings() : playerColor(int(QRandomGenerator::global()->bounded(8))) {}

Settings Settings::load() {
    Settings settings;
    QFile in(file());
    if (!in.open(QIODevice::ReadOnly))
        return settings;
    // readFields() writes straight into the record, so after either exception the fields it had
    // already set are returned along with the defaults of the rest.
    try {
        const std::optional<Json> object = tryParseOutsideJson(in.readAll(), kStateFileLimits);
        if (object && object->is_object())
            readFields(*object, settings);
    } catch (const WrongType &) {
    } catch (const Json::exception &) {
    }
    return settings;
}

QByteArray Settings::toJson() const {
    Json object = Json::object();
    object["version"] = 2;
    object["libraryPath"] = optionalText(libraryPath);
    object["suggestion"] = optionalText(suggestion);
    object["hideCompleted"] = hideCompleted;
    object["playerName"] = toStd(playerName);
    object["playerColor"] = playerColor;
    object["skipFilled"] = skipFilled;
    object["showTimer"] = showTimer;
    // Left out until a choice exists, so that loading gives back an empty optional and
    // onScreenKeyboard() answers false.
    if (onScreenKeyboardChoice)
        object["onScreenKeyboardChoice"] = *onScreenKeyboardChoice;
    object["cluePanel"] = cluePanel;
    object["streamerMode"] = streamerMode;
    object["themeMode"] = toStd(themeMode);
    object["showOtherNames"] = showOtherNames;
    object["assistsEnabled"] = assistsEnabled;
    object["autocheck"] = autocheck;
    object["hostMode"] = toStd(hostMode);
    object["requireCode"] = requireCode;
    object["castView"] = toStd(castView);
    Json completedObject = Json::object();
    for (auto it = completed.cbegin(); it != completed.cend(); ++it)
        completedObject[toStd(it.key())] = toStd(it.value());
    object["completed"] = completedObject;
    Json ratingsObject = Json::object();
    for (auto it = ratings.cbegin(); it != ratings.cend(); ++it)
        ratingsObject[toStd(it.key())] = it.value();
    object["ratings"] = ratingsObject;
    return QByteArray::fromStdString(object.dump(2));
}

void Settings::save() const {
    atomicWrite(file(), toJson());
}

QString Settings::folder() {
    return applicationFolder();
}

QString Settings::file() {
    // An override that is set but empty counts as unset.
    const QString overridden = env("WORDLARK_SETTINGS").value_or(QString());
    if (!overridden.isEmpty())
        return overridden;
    return joinPath(folder(), QStringLiteral("settings.json"));
}

QString Settings::progressFolder() {
    // Follows an overridden settings file: with WORDLARK_SETTINGS at /tmp/a/s.json the folder is
    // /tmp/a/progress. absolutePath() resolves a relative override against the current directory.
    return joinPath(QDir::toNativeSeparators(QFileInfo(file()).absolutePath()), QStringLiteral("progress"));
}

QString Settings::sourcesFile() {
    return joinPath(QDir::toNativeSeparators(QFileInfo(file()).absolutePath()),
                    QStringLiteral("sources.json"));
}

} // namespace wordlark
