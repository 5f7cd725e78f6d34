/*
 * Checks how Settings is loaded from and saved to a JSON file, and how the application's folders
 * follow environment variables. SettingsTest points WORDLARK_SETTINGS at a temporary folder before
 * each test, so load() and save() work on a file that the test can write and read directly.
 * PathsTest has no such setup; its tests set the variables they need. Both rely on ScopedEnv to
 * put the environment back, since it is shared by the whole process.
 */
#include "app/app_paths.h"
#include "app/settings.h"
#include "base/json.h"
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <optional>

using namespace wordlark;
using test::TempFolder;

namespace {

// Sets or clears an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    // A value of nullopt removes the variable, while an empty QByteArray asks for an empty one.
    // The old state is recorded before the change, and an unset variable leaves m_old empty so
    // that the destructor removes it again. Objects for the same variable may be nested: they are
    // destroyed in reverse order, so each restores what the one outside it had set.
    ScopedEnv(const char *name, std::optional<QByteArray> value) : m_name(name) {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Not copied, so the text has to outlive the object; string literals do.
    const char *m_name;
    std::optional<QByteArray> m_old;
};

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempFolder> m_folder;
    std::unique_ptr<ScopedEnv> m_settingsEnv;

    QString settingsPath() const { return m_folder->filePath("state/settings.json"); }
    void writeSettings(const QByteArray &text) { m_folder->write("state/settings.json", text); }

private slots:
    void init() {
        m_folder = std::make_unique<TempFolder>();
        // Needs the folder to exist already, because the path comes from it.
        m_settingsEnv = std::make_unique<ScopedEnv>("WORDLARK_SETTINGS", settingsPath().toUtf8());
    }
    void cleanup() {
        // The variable is restored before the folder goes, so it doesn't point into a deleted
        // folder.
        m_settingsEnv.reset();
        m_folder.reset();
    }

    void missingFileGivesDefaultsAndWritesNothing() {
        const Settings s = Settings::load();
        QVERIFY(!s.libraryPath);
        QVERIFY(!s.suggestion);
        QVERIFY(s.completed.isEmpty());
        QVERIFY(s.playerName.isEmpty());
        // The default colour isn't a fixed number for the test, just one within the palette of 8.
        QVERIFY(s.playerColor >= 0 && s.playerColor < 8);
        QVERIFY(s.skipFilled && s.showTimer && s.cluePanel && s.showOtherNames && s.requireCode);
        QVERIFY(!s.hideCompleted && !s.streamerMode && !s.assistsEnabled && !s.autocheck);
        QVERIFY(!s.onScreenKeyboardChoice);
        QVERIFY(!s.onScreenKeyboard());
        QCOMPARE(s.themeMode, "system");
        QCOMPARE(s.hostMode, "offline");
        QCOMPARE(s.castView, "party");
        // Loading must not create the file or leave anything else behind.
        QVERIFY(m_folder->files().isEmpty());
    }

    void damagedFileGivesDefaults_data() {
        QTest::addColumn<QByteArray>("text");
        // Each row but the empty one carries hideCompleted as true, so a reader that rescued parts
        // of a damaged file would be caught.
        QTest::newRow("array") << QByteArray(R"([{"hideCompleted": true}])");
        QTest::newRow("broken JSON") << QByteArray(R"({"hideCompleted": true,)");
        // The bad bytes sit in the name alone, yet the whole file is given up, including the valid
        // flag after them.
        QTest::newRow("not UTF-8") << QByteArray("{\"playerName\": \"\xff\xfe\", \"hideCompleted\": true}");
        QTest::newRow("empty") << QByteArray();
    }
    void damagedFileGivesDefaults() {
        QFETCH(QByteArray, text);
        writeSettings(text);
        const Settings s = Settings::load();
        QVERIFY(!s.hideCompleted);
        QVERIFY(s.playerName.isEmpty());
    }

    // load() takes the keys in an order of its own, and the first value of the wrong type ends the
    // reading. Here libraryPath, suggestion, completed and ratings are read before hideCompleted,
    // so they are kept. The keys castView and showTimer come first in the text but are read later,
    // so they are lost. This is not the order in which save() writes, where completed and ratings
    // come last.
    void wrongTypeStopsReadingThere() {
        writeSettings(R"({
            "castView": "mirror", "showTimer": false,
            "libraryPath": "/puzzles", "suggestion": "daily-1",
            "completed": {"a": "2024-03-05"}, "ratings": {"a": 4},
            "hideCompleted": "yes", "playerName": "Robin"
        })");
        const Settings s = Settings::load();
        QCOMPARE(s.libraryPath, QString("/puzzles"));
        QCOMPARE(s.suggestion, QString("daily-1"));
        QCOMPARE(s.completed.value("a"), "2024-03-05");
        QCOMPARE(s.ratings.value("a"), 4);
        // Everything after the bad value keeps its default, whatever its place in the file.
        QVERIFY(!s.hideCompleted);
        QVERIFY(s.playerName.isEmpty());
        QVERIFY(s.showTimer);
        QCOMPARE(s.castView, "party");
    }

    // One bad entry leaves its map empty and ends the reading as well, which is why hideCompleted
    // stays false. A rating of 4.5 is not rounded to 4, and "4" is not converted.
    void wrongValueTypesInMaps_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("completed value not text")
            << QByteArray(R"({"completed": {"a": 5}, "hideCompleted": true})");
        QTest::newRow("rating not an integer")
            << QByteArray(R"({"ratings": {"a": 4.5}, "hideCompleted": true})");
        QTest::newRow("rating as text") << QByteArray(R"({"ratings": {"a": "4"}, "hideCompleted": true})");
    }
    void wrongValueTypesInMaps() {
        QFETCH(QByteArray, text);
        writeSettings(text);
        const Settings s = Settings::load();
        QVERIFY(s.completed.isEmpty());
        QVERIFY(s.ratings.isEmpty());
        QVERIFY(!s.hideCompleted);
    }

    // A null counts as a missing key, not as a wrong type: it doesn't stop the reading, so
    // showTimer is still taken from the file.
    void nullKeepsDefault() {
        writeSettings(
            R"({"libraryPath": null, "skipFilled": null, "onScreenKeyboardChoice": null, "showTimer": false})");
        const Settings s = Settings::load();
        QVERIFY(!s.libraryPath);
        QVERIFY(s.skipFilled);
        QVERIFY(!s.onScreenKeyboardChoice);
        QVERIFY(!s.showTimer);
    }

    // Spaces are trimmed first, then the result is compared. Exactly "Player" and the system
    // user's name count as no name at all; the comparison with "Player" respects case.
    void nameRule_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("trimmed") << "  Robin  "
                                 << "Robin";
        QTest::newRow("Player") << "  Player "
                                << "";
        QTest::newRow("player in lower case is a name") << "player"
                                                        << "player";
        QTest::newRow("system user name") << "wordlark-tester"
                                          << "";
        QTest::newRow("system user name with spaces") << " wordlark-tester "
                                                      << "";
    }
    void nameRule() {
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        // The user name is in USER on Unix and in USERNAME on Windows; setting both makes the rows
        // hold on either.
        ScopedEnv user("USER", "wordlark-tester");
        ScopedEnv userName("USERNAME", "wordlark-tester");
        Json object = {{"playerName", toStd(stored)}};
        writeSettings(QByteArray::fromStdString(object.dump()));
        QCOMPARE(Settings::load().playerName, loaded);
    }

    // An unknown view falls back to "party", and case matters. Compare themeMode, where an unknown
    // name is kept.
    void castViewIsExact_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("castView");
        QTest::newRow("mirror") << QByteArray(R"({"castView": "mirror"})") << "mirror";
        QTest::newRow("Mirror") << QByteArray(R"({"castView": "Mirror"})") << "party";
        QTest::newRow("other") << QByteArray(R"({"castView": "tiles"})") << "party";
        QTest::newRow("absent") << QByteArray("{}") << "party";
    }
    void castViewIsExact() {
        QFETCH(QByteArray, text);
        QFETCH(QString, castView);
        writeSettings(text);
        QCOMPARE(Settings::load().castView, castView);
    }

    void savesKeysInOrderAndRoundTrips() {
        Settings s;
        s.libraryPath = "/home/robin/Puzzles";
        s.playerName = "Robin";
        s.playerColor = 11;
        s.themeMode = "sepia"; // unknown names are kept as they are
        s.completed.insert("daily-1", "2024-03-05");
        s.ratings.insert("daily-1", 5);
        s.onScreenKeyboardChoice = false;
        s.castView = "mirror";
        s.save();

        const Json written = Json::parse(m_folder->read("state/settings.json").toStdString());
        std::vector<std::string> keys;
        // This works because Json keeps the keys in the order of the file; a type that sorted them
        // would put assistsEnabled first.
        for (const auto &[key, value] : written.items())
            keys.push_back(key);
        const std::vector<std::string> expected{"version",        "libraryPath",    "suggestion",
                                                "hideCompleted",  "playerName",     "playerColor",
                                                "skipFilled",     "showTimer",      "onScreenKeyboardChoice",
                                                "cluePanel",      "streamerMode",   "themeMode",
                                                "showOtherNames", "assistsEnabled", "autocheck",
                                                "hostMode",       "requireCode",    "castView",
                                                "completed",      "ratings"};
        QCOMPARE(keys, expected);
        QCOMPARE(written["version"].get<int>(), 2);
        // An unset suggestion is still written, as null, whereas an unset keyboard choice is left
        // out of the file altogether.
        QVERIFY(written["suggestion"].is_null());
        // Looks at the raw text, because parsing would hide the indentation of two spaces.
        QVERIFY(m_folder->read("state/settings.json").startsWith("{\n  \"version\": 2,"));

        const Settings loaded = Settings::load();
        QCOMPARE(loaded.libraryPath, s.libraryPath);
        QCOMPARE(loaded.playerName, "Robin");
        QCOMPARE(loaded.playerColor, 11);
        // The stored number is kept as it is and reduced when used: 11 modulo 8 is 3.
        QCOMPARE(loaded.playerColorIndex(), 3);
        QCOMPARE(loaded.themeMode, "sepia");
        QCOMPARE(loaded.completed, s.completed);
        QCOMPARE(loaded.ratings, s.ratings);
        // An explicit false must come back as false and not as "no choice made".
        QCOMPARE(loaded.onScreenKeyboardChoice, std::optional<bool>(false));
        QCOMPARE(loaded.castView, "mirror");
    }

    void nullKeyboardChoiceIsNotWritten() {
        Settings s;
        s.save();
        QVERIFY(!m_folder->read("state/settings.json").contains("onScreenKeyboardChoice"));
        s.onScreenKeyboardChoice = true;
        s.save();
        QVERIFY(m_folder->read("state/settings.json").contains("\"onScreenKeyboardChoice\": true"));
    }

    void savingTwiceLeavesNoTemporaryFile() {
        Settings s;
        s.save();
        s.hideCompleted = true;
        s.save();
        // The second save has to replace an existing file, and the full listing shows that nothing
        // else stays in the folder.
        QCOMPARE(m_folder->files(), QStringList{"state/settings.json"});
        QVERIFY(Settings::load().hideCompleted);
    }

    void saveFailureIsRaised() {
        m_folder->write("blocker", "a file where a folder should be");
        // A file stands where the parent folder should be, so the settings file can't be created.
        // The caller has to hear of it through an exception. This object overrides the variable
        // set in init() until the test ends.
        ScopedEnv blocked("WORDLARK_SETTINGS", m_folder->filePath("blocker/settings.json").toUtf8());
        Settings s;
        QVERIFY_THROWS_EXCEPTION(std::exception, s.save());
    }

    void negativeColourIndexStaysInRange() {
        writeSettings(R"({"playerColor": -3})");
        const Settings s = Settings::load();
        QCOMPARE(s.playerColor, -3);
        // In C++ -3 % 8 is -3, which can't serve as an index; wrapped into the range 0 to 7 it
        // becomes 5.
        QCOMPARE(s.playerColorIndex(), 5);
    }
};

class PathsTest : public QObject {
    Q_OBJECT

private slots:
    void settingsFileFollowsEnvironment() {
        TempFolder folder;
        {
            // The progress folder and the sources file are placed beside the settings file,
            // wherever the variable puts it. The block ends this override before the next case.
            ScopedEnv settings("WORDLARK_SETTINGS", folder.filePath("elsewhere/my.json").toUtf8());
            QCOMPARE(Settings::file(), folder.filePath("elsewhere/my.json"));
            QCOMPARE(Settings::progressFolder(),
                     QDir::toNativeSeparators(folder.filePath("elsewhere/progress")));
            QCOMPARE(Settings::sourcesFile(),
                     QDir::toNativeSeparators(folder.filePath("elsewhere/sources.json")));
        }
        // An empty value counts as unset, so the paths go back to the application folder.
        ScopedEnv empty("WORDLARK_SETTINGS", QByteArray());
        QCOMPARE(Settings::file(), QDir(Settings::folder()).filePath("settings.json"));
        QCOMPARE(Settings::progressFolder(), QDir(Settings::folder()).filePath("progress"));
    }

    void applicationFolderFollowsHome() {
        // XDG_DATA_HOME takes precedence over HOME, so it has to be absent for the two HOME cases.
        ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        {
            ScopedEnv home("HOME", "/home/robin");
            QCOMPARE(Settings::folder(), "/home/robin/.local/share/wordlark");
        }
        {
            ScopedEnv home("HOME", std::nullopt);
            // Without HOME the path is built on the current folder.
            QCOMPARE(Settings::folder(), QDir::currentPath() + "/.local/share/wordlark");
        }
        // Destroyed before xdg, so the variable is first unset again and then gets the value it
        // had before the test.
        ScopedEnv dataHome("XDG_DATA_HOME", "/data");
        QCOMPARE(Settings::folder(), "/data/wordlark");
    }

    void appHomeFollowsEnvironment() {
        {
            ScopedEnv home("WORDLARK_HOME", "/opt/wordlark");
            QCOMPARE(appHome(), "/opt/wordlark");
        }
        // Empty counts as unset here too; the folder of the executable is used instead.
        ScopedEnv empty("WORDLARK_HOME", QByteArray());
        QCOMPARE(appHome(), QCoreApplication::applicationDirPath());
    }

    void defaultLibraryPathPrefersWritableInstallFolder() {
        TempFolder install;
        TempFolder data;
        ScopedEnv home("WORDLARK_HOME", install.path().toUtf8());
        // A second temporary folder takes the fallback, so even a wrong choice of path stays out
        // of the user's real data folder.
        ScopedEnv dataHome("XDG_DATA_HOME", data.path().toUtf8());
        QCOMPARE(defaultLibraryPath(), install.filePath("puzzles"));
        // Asking for the path also creates the folder. No probe file for the write test may stay
        // in it.
        QVERIFY(QFileInfo(install.filePath("puzzles")).isDir());
        QVERIFY(!install.exists("puzzles/.wordlark-write-test"));
    }

    void defaultLibraryPathFallsBackWhenBlocked() {
        TempFolder install;
        TempFolder data;
        install.write("puzzles", "a file, so the folder cannot be made");
        ScopedEnv home("WORDLARK_HOME", install.path().toUtf8());
        ScopedEnv dataHome("XDG_DATA_HOME", data.path().toUtf8());
        QCOMPARE(defaultLibraryPath(), data.filePath("wordlark/puzzles"));
        // Unlike the install folder, the fallback is returned without being created.
        QVERIFY(!QFileInfo::exists(data.filePath("wordlark/puzzles")));
    }
};

WORDLARK_TEST(SettingsTest)
WORDLARK_TEST(PathsTest)

#include "tst_settings.moc"
