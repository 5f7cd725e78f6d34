/*
 * Tests the Steam wrapper against a fake client library, loaded from FAKE_STEAM_PATH, and the
 * mapping from store names to Store values. The tests steer the fake through environment variables
 * set before start(), then check the wrapper's state and persona name. What the wrapper calls is
 * seen through counters that the fake exports and counter() reads.
 */
#include "app/steam.h"
#include "app/store.h"
#include "testsupport/test_registry.h"

#include <QLibrary>
#include <QTest>

using namespace wordlark;

namespace {

// Opening the same path again gives the library already loaded in this process, so these are the
// counts that the Steam object raised. QLibrary doesn't unload when destroyed, so they last from
// call to call and add up over the tests; compare differences, not totals. Returns -1 if the
// function isn't found.
int counter(const char *name) {
    QLibrary library(QStringLiteral(FAKE_STEAM_PATH));
    const auto read = reinterpret_cast<int (*)()>(library.resolve(name));
    return read ? read() : -1;
}

} // namespace

class SteamTest : public QObject {
    Q_OBJECT

private slots:
    // The fake reads these with getenv, so a value left behind would change the next test.
    void cleanup() {
        qunsetenv("FAKE_STEAM_INIT_RESULT");
        qunsetenv("FAKE_STEAM_PERSONA");
        qunsetenv("FAKE_STEAM_NO_FRIENDS");
    }

    void storeFromName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Store>("store");
        QTest::newRow("direct") << "direct" << Store::direct;
        QTest::newRow("play") << "play" << Store::play;
        QTest::newRow("microsoft") << "microsoft" << Store::microsoft;
        QTest::newRow("steam") << "steam" << Store::steam;
        QTest::newRow("empty") << "" << Store::direct;
        // Names must match exactly: "Steam" with a capital is unknown and gives direct.
        QTest::newRow("unknown") << "Steam" << Store::direct;
    }
    void storeFromName() {
        QFETCH(QString, name);
        QFETCH(Store, store);
        // Qualified because this slot has the same name and would hide the function.
        QCOMPARE(wordlark::storeFromName(name), store);
    }

    void steamBuildReadsPersonaAndPumpsCallbacks() {
        qputenv("FAKE_STEAM_PERSONA", "Crossword Fan \xE2\x9C\x8F");
        Steam steam(Store::steam, QStringLiteral(FAKE_STEAM_PATH));
        steam.start();
        // Also shows that start() passes a zero-filled error buffer, since the fake refuses any
        // other.
        QVERIFY(steam.isRunning());
        // The three escaped bytes are U+270F in UTF-8, so the name has to be decoded as UTF-8.
        QCOMPARE(steam.personaName(), QString("Crossword Fan \u270F"));
        const int before = counter("fake_steam_callbacks");
        // Two more calls prove that the callbacks are pumped repeatedly and not just once by
        // start().
        QTRY_VERIFY_WITH_TIMEOUT(counter("fake_steam_callbacks") >= before + 2, 2000);

        const int shutdowns = counter("fake_steam_shutdowns");
        steam.stop();
        QVERIFY(!steam.isRunning());
        QCOMPARE(counter("fake_steam_shutdowns"), shutdowns + 1);
        steam.stop(); // a second stop does nothing
        QCOMPARE(counter("fake_steam_shutdowns"), shutdowns + 1);
    }

    void failedInitialisationRunsWithoutSteam() {
        qputenv("FAKE_STEAM_INIT_RESULT", "2");
        // A name is on offer, so its absence below comes from the failed start.
        qputenv("FAKE_STEAM_PERSONA", "Nobody");
        Steam steam(Store::steam, QStringLiteral(FAKE_STEAM_PATH));
        steam.start();
        QVERIFY(!steam.isRunning());
        QVERIFY(!steam.personaName());
        const int shutdowns = counter("fake_steam_shutdowns");
        steam.stop();
        // Shutdown belongs to a successful initialisation; after a failed one stop() must not call
        // it.
        QCOMPARE(counter("fake_steam_shutdowns"), shutdowns);
    }

    void noFriendsInterfaceMeansNoName() {
        qputenv("FAKE_STEAM_NO_FRIENDS", "1");
        qputenv("FAKE_STEAM_PERSONA", "Hidden");
        Steam steam(Store::steam, QStringLiteral(FAKE_STEAM_PATH));
        steam.start();
        QVERIFY(steam.isRunning());
        QVERIFY(!steam.personaName());
    }

    void otherBuildsAndMissingLibraryDoNothing() {
        qputenv("FAKE_STEAM_PERSONA", "Robin");
        // The library path is valid here, so the store alone keeps Steam from starting.
        Steam direct(Store::direct, QStringLiteral(FAKE_STEAM_PATH));
        direct.start();
        QVERIFY(!direct.isRunning());
        QVERIFY(!direct.personaName());

        Steam missing(Store::steam, QStringLiteral("/nonexistent/libsteam_api.so"));
        missing.start();
        QVERIFY(!missing.isRunning());
        QVERIFY(!missing.personaName());
    }
};

WORDLARK_TEST(SteamTest)
#include "tst_steam.moc"
