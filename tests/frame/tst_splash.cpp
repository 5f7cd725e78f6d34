/*
 * Plays through the splash page as a user would: entering a name, pressing Play, coming back, and
 * seeing invitations and the About button. Saved settings and the pending invitation live outside
 * the application object, so init resets both before each test. A test then calls start, which
 * builds the window with a home page that counts how often it is opened. Whatever a test wants to
 * find at startup has to be saved before start. Names are mostly read back with Settings::load(),
 * which proves that they were written and not just remembered.
 */
#include "testsupport/test_registry.h"

#include "app/settings.h"
#include "app/ui/navigator.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/play_now_button.h"
#include "app/ui/splash_page.h"
#include "app/ui/wordlark_app.h"
#include "net/pending_join.h"
#include "net/player_names.h"
#include "testsupport/unwritable_folder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace wordlark;

class SplashTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WordlarkApp> m_app;
    // A QPointer, because the page is handed to the application and may be deleted there; it then
    // reads as null and does not dangle.
    QPointer<QWidget> m_home;
    int m_homesOpened = 0;

    // The home page is set before the window is shown, so Play has somewhere to go. Its
    // StrongFocus lets it receive the Escape key in the test that returns from it.
    void start(std::optional<QString> persona = std::nullopt) {
        m_app = std::make_unique<WordlarkApp>(persona);
        m_app->setHomePage([this](Settings &) {
            ++m_homesOpened;
            m_home = new QWidget;
            m_home->setFocusPolicy(Qt::StrongFocus);
            return m_home.data();
        });
        m_app->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        m_app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_app.get()));
    }
    SplashPage *splash() { return m_app->splash(); }
    QLineEdit *field() { return splash()->nameField(); }
    bool isRandomName(const QString &name) {
        // A random name is an animal word followed directly by a produce word. The search goes on
        // after a matching start whose rest is no produce word, since one animal word could be the
        // beginning of another.
        for (const QString &animal : animalWords())
            if (name.startsWith(animal) && produceWords().contains(name.mid(animal.size())))
                return true;
        return false;
    }

private slots:
    void init() {
        Settings().save(); // no saved name
        m_homesOpened = 0;
        // This value is shared by the whole process and outlives the window, so a code left by one
        // test would show up in the next.
        pendingJoin().setValue(std::nullopt);
    }
    void cleanup() { m_app.reset(); }

    void anEmptyNameBecomesASavedRandomName() {
        start();
        QVERIFY(field()->text().isEmpty());
        QTest::mouseClick(splash()->playButton(), Qt::LeftButton, {},
                          splash()->playButton()->rect().center());
        QCOMPARE(m_homesOpened, 1);
        // The empty field was filled at the press of Play. The same name has to be in the file and
        // in the field, or the player would see one name and keep another.
        const QString saved = Settings::load().playerName;
        QVERIFY2(isRandomName(saved), qPrintable(saved));
        QCOMPARE(field()->text(), saved);
        QCOMPARE(m_app->navigator()->top(), m_home.data());
    }

    void aFailedSaveIsToldAndPlayGoesOn_data() {
        QTest::addColumn<int>("way");
        // The enum travels through the table as an int and is cast back in the test.
        QTest::newRow("read-only folder") << int(test::UnwritableFolder::Way::ReadOnly);
        QTest::newRow("file in the way") << int(test::UnwritableFolder::Way::FileInTheWay);
    }
    void aFailedSaveIsToldAndPlayGoesOn() {
        QFETCH(int, way);
        const test::UnwritableFolder unwritable{test::UnwritableFolder::Way(way)};
        // Where the folder cannot be made unwritable the save would succeed and there would be no
        // notice to check, so the row is skipped.
        if (!unwritable.unavailableReason().isEmpty())
            QSKIP(qPrintable(unwritable.unavailableReason()));
        start();
        // The settings file is redirected only after start, so the application comes up normally
        // and it is the save made by Play that fails.
        const test::SettingsFileOverride settingsFile(unwritable.filePath(QStringLiteral("settings.json")));
        field()->setText(QStringLiteral("Quokka Plum"));
        QTest::mouseClick(splash()->playButton(), Qt::LeftButton, {},
                          splash()->playButton()->rect().center());
        QCOMPARE(m_homesOpened, 1);
        QCOMPARE(m_app->navigator()->top(), m_home.data());
        // The name is kept in memory although it could not be written, so the player goes on under
        // it.
        QCOMPARE(m_app->settings().playerName, QStringLiteral("Quokka Plum"));
        const QString notice = m_app->notices()->currentText();
        // Only the beginning is compared. The reason after it is left open, so both rows can use
        // the same check.
        QVERIFY2(notice.startsWith(QStringLiteral("Could not save the settings: ")), qPrintable(notice));
    }

    void theFieldKeeps24Characters() {
        start();
        field()->setFocus();
        // Thirty letters are typed, and the field stops at the 24th, X.
        QTest::keyClicks(field(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcd"));
        QCOMPARE(field()->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX"));
    }

    void enterInTheFieldPlaysWithTheCleanedName() {
        start();
        field()->setFocus();
        // The outer spaces go and the one between the words stays. At 15 characters the input is
        // well below the limit, so nothing is lost to that.
        QTest::keyClicks(field(), QStringLiteral("  Quokka Plum  "));
        QTest::keyClick(field(), Qt::Key_Return);
        QCOMPARE(m_homesOpened, 1);
        QCOMPARE(Settings::load().playerName, QStringLiteral("Quokka Plum"));
    }

    void spaceTypesInTheFieldAndPlaysElsewhere() {
        start();
        field()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field());
        QTest::keyClicks(field(), QStringLiteral("Ann"));
        // In the field a space is text and must not start the game.
        QTest::keyClick(field(), Qt::Key_Space);
        QCOMPARE(field()->text(), QStringLiteral("Ann "));
        QCOMPARE(m_homesOpened, 0);

        // A click on the page itself takes the focus from the field.
        QTest::mouseClick(splash(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(QApplication::focusWidget() != field());
        // The key goes to whichever widget took the focus, as it would from a real keyboard. Play
        // then saves "Ann", without the space typed before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(m_homesOpened, 1);
        QCOMPARE(Settings::load().playerName, QStringLiteral("Ann"));
    }

    void escapeOnTheNextPageReturnsToTheSavedName() {
        start();
        field()->setText(QStringLiteral("Ann"));
        splash()->play();
        QVERIFY(m_home);
        // The name changes while the next page is open.
        m_app->settings().playerName = QStringLiteral("Bea");
        // The test never wraps this page in BackKeys, yet Escape closes it, so the application has
        // to provide that for the home page.
        m_home->setFocus();
        QTest::keyClick(m_home, Qt::Key_Escape);
        QCOMPARE(m_app->navigator()->top(), splash());
        // On return the field is filled from the settings again; the "Ann" typed earlier must not
        // survive.
        QCOMPARE(field()->text(), QStringLiteral("Bea"));
        // The splash page itself is never closed.
        QTest::keyClick(splash(), Qt::Key_Escape);
        QCOMPARE(m_app->navigator()->top(), splash());
    }

    void theSteamNameFillsAnEmptyField_data() {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("persona");
        QTest::addColumn<QString>("shown");
        // The control character and the outer spaces are removed. The hex escape ends at the G,
        // which is no hex digit; a letter from A to F in that place would become part of it.
        QTest::newRow("no saved name")
            << QString() << QStringLiteral("  Gamer\x01Girl ") << QStringLiteral("GamerGirl");
        QTest::newRow("a saved name wins")
            << QStringLiteral("Ann") << QStringLiteral("Gamer") << QStringLiteral("Ann");
    }
    void theSteamNameFillsAnEmptyField() {
        QFETCH(QString, saved);
        QFETCH(QString, persona);
        QFETCH(QString, shown);
        Settings settings;
        settings.playerName = saved;
        // Saved before start, because the application has to find this name when it fills the
        // field.
        settings.save();
        start(persona);
        QCOMPARE(field()->text(), shown);
    }

    void theInvitationLineFollowsThePendingCode() {
        start();
        QVERIFY(splash()->invitationLine()->text().isEmpty());
        // The page is already open, so the line has to follow the shared value as it changes, in
        // both directions, without being rebuilt.
        pendingJoin().setValue(QStringLiteral("B1YY2Z"));
        QCOMPARE(splash()->invitationLine()->text(),
                 QStringLiteral("You're invited to game B1YY2Z. Press Play Now! to join."));
        pendingJoin().setValue(std::nullopt);
        QVERIFY(splash()->invitationLine()->text().isEmpty());
    }

    void theAboutButtonShowsOnceThereIsAnAboutPage() {
        start();
        QVERIFY(!splash()->aboutButton()->isVisible());
        QPointer<QWidget> about;
        // Set after the window is shown: the button must appear at once, and not just on the next
        // start.
        m_app->setAboutPage([&](Settings &) {
            about = new QWidget;
            return about.data();
        });
        QVERIFY(splash()->aboutButton()->isVisible());
        QCOMPARE(splash()->aboutButton()->text(), QStringLiteral("About WORDLARK"));
        splash()->aboutButton()->click();
        QVERIFY(about);
        QCOMPARE(m_app->navigator()->top(), about.data());
        about->setFocus();
        QTest::keyClick(about, Qt::Key_Backspace);
        QCOMPARE(m_app->navigator()->top(), splash());
    }

    // The first and last rows run into the limits of 96 and 180; the middle one lies between them,
    // where the size follows the window.
    void theIconKeepsBetween96And180_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("side");
        QTest::newRow("very small") << QSize(300, 200) << 96;
        QTest::newRow("middle") << QSize(1000, 500) << 140;
        QTest::newRow("large") << QSize(2400, 1600) << 180;
    }
    void theIconKeepsBetween96And180() {
        QFETCH(QSize, window);
        QFETCH(int, side);
        QCOMPARE(SplashPage::iconSide(window), side);
    }
};

WORDLARK_TEST(SplashTest)
#include "tst_splash.moc"
