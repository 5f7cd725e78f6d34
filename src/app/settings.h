#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace wordlark {

// The user's settings, one record for the whole run. Whoever changes a field
// calls save() right after.
class Settings {
public:
    // A record of defaults (with a freshly drawn playerColor).
    Settings();

    // Never fails: a missing or damaged file gives defaults, and reading stops
    // at the first bad value, keeping what was read before it.
    static Settings load();

    // Writes the whole record through a temporary file. Throws on failure.
    void save() const;

    // The JSON text that save() writes.
    QByteArray toJson() const;

    static QString folder();         // application folder
    static QString file();           // settings.json (WORDLARK_SETTINGS overrides)
    static QString progressFolder(); // beside the settings file
    static QString sourcesFile();    // beside the settings file

    bool onScreenKeyboard() const { return onScreenKeyboardChoice.value_or(false); }
    // playerColor as an index into the eight player colours.
    int playerColorIndex() const { return ((playerColor % 8) + 8) % 8; }

    std::optional<QString> libraryPath;
    std::optional<QString> suggestion;
    QMap<QString, QString> completed; // stem -> local date "yyyy-MM-dd"
    QMap<QString, int> ratings;       // stem -> 1..5
    bool hideCompleted = false;
    QString playerName;
    int playerColor = 0;
    bool skipFilled = true;
    bool showTimer = true;
    std::optional<bool> onScreenKeyboardChoice;
    bool cluePanel = true;
    bool streamerMode = false;
    bool showOtherNames = true;
    QString themeMode = QStringLiteral("system");
    bool assistsEnabled = false;
    bool autocheck = false;
    QString hostMode = QStringLiteral("offline");
    QString castView = QStringLiteral("party");
    bool requireCode = true;
};

// Trims a stored name; "Player" or the system user name count as not chosen.
QString chosenName(const QString &stored);

} // namespace wordlark
