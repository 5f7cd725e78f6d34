/*
 * Opens the settings, info and help dialogs over a real app window and checks what they show and
 * what they store. Each test begins in init with no settings file and a new WordlarkApp, and ends
 * in cleanup once no modal dialog is left. The settings tests work a control as a user would, then
 * look at the live Settings, a fresh Settings::load() and the number of change callbacks, since
 * any of these can go wrong alone. The last test replaces the plain window with a SolverFixture to
 * reach the clue tiles of a page.
 */
#include "solver_page_fixture.h"

#include "app/ui/notice_overlay.h"
#include "app/ui/theme.h"
#include "game/game_fixtures.h"
#include "game/ui/clue_panel.h"
#include "game/ui/clue_tile.h"
#include "game/ui/play_help_dialog.h"
#include "game/ui/puzzle_info_dialog.h"
#include "game/ui/solver_settings_dialog.h"
#include "game/ui/toggle_switch.h"
#include "net/player_names.h"
#include "other_player.h"
#include "testsupport/test_registry.h"
#include "testsupport/unwritable_folder.h"

#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>

using namespace wordlark;

namespace {

// A drawn name is an animal word directly followed by a produce word. Every animal is tried, as
// one could be the beginning of another, and the whole remainder must be a produce word. With
// Otter and Mango in the lists, OtterMango passes, but "Otter Mango" leaves a remainder with a
// space in front and fails.
bool isRandomName(const QString &name) {
    for (const QString &animal : animalWords()) {
        if (name.startsWith(animal) && produceWords().contains(name.mid(animal.size())))
            return true;
    }
    return false;
}

// Keeps the order in which findChildren gives the labels; infoRows compares that order with the
// expected rows.
QStringList labelTexts(QWidget *dialog, const QString &objectName) {
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>(objectName))
        texts << label->text();
    return texts;
}

// The line breaks keep a searched phrase from matching across the end of one label and the start
// of the next.
QString allText(QWidget *dialog) {
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    return texts.join('\n');
}

} // namespace

class TestSolverDialogs : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WordlarkApp> m_app; // the theme and the window for the dialogs
    // Refers into the app, so it may be used only while m_app is set.
    Settings &settings() { return m_app->settings(); }
    // Gives an empty array when the file is missing or can't be opened, so a comparison before and
    // after also notices a file that was newly created.
    QByteArray savedSettings() {
        QFile file(Settings::file());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init() {
        // The file has to go before the app is built, so that nothing saved by an earlier test can
        // be read into this one.
        QFile::remove(Settings::file());
        m_app = std::make_unique<WordlarkApp>();
        m_app->show();
    }
    void cleanup() {
        m_app.reset();
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    // QTest runs a slot ending in _data first and then calls the slot of the same name without the
    // ending once for each row.
    void nameField_data();
    void nameField();
    void emptyNameDrawsAgain();
    void assistsConfirmation_data();
    void assistsConfirmation();
    void assistsOffTurnsAutocheckOff();
    void joinedPlayersCannotChangeAssists();
    void otherSettingsSaveAndReport();
    void failedSaveIsTold_data();
    void failedSaveIsTold();
    void themeSwitchesLive();
    void infoRows_data();
    void infoRows();
    void helpTexts_data();
    void helpTexts();
    void otherPlayersOnClueTiles();
};

void TestSolverDialogs::nameField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "Ann"
                           << "Ann";
    QTest::newRow("trimmed") << "  Otter Mango "
                             << "Otter Mango";
    // The expected name is computed, not written out, so this row relies on safeName giving the
    // same result each time for the same word.
    QTest::newRow("offensive") << "acrotomophilia" << safeName("acrotomophilia");
}

void TestSolverDialogs::nameField() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // Checks the table itself: a stored name is either the trimmed input or a drawn one.
    QVERIFY(stored == typed.trimmed() || isRandomName(stored));
    settings().playerName = "Before";
    int changes = 0;
    SolverSettingsDialog dialog(m_app.get(), settings(), true, [&] { ++changes; });
    QCOMPARE(dialog.nameField()->text(), "Before");
    // clear() is a change made by code, not by the user. The count at the end shows that it is not
    // reported.
    dialog.nameField()->clear();
    QTest::keyClicks(dialog.nameField(), typed);
    QCOMPARE(settings().playerName, stored);
    QCOMPARE(Settings::load().playerName, stored);
    // Only the stored name is cleaned up. The field keeps what was typed, so the text doesn't
    // change under the user's hands.
    QCOMPARE(dialog.nameField()->text(), typed);
    // One change for each key, spaces included: the "trimmed" row has 14 characters and so 14
    // changes.
    QCOMPARE(changes, typed.size());
}

void TestSolverDialogs::emptyNameDrawsAgain() {
    settings().playerName = "Ann";
    SolverSettingsDialog dialog(m_app.get(), settings(), true, {});
    dialog.nameField()->selectAll();
    // A real key press, because emptying the field from code would not count as an edit.
    QTest::keyClick(dialog.nameField(), Qt::Key_Backspace);
    const QString first = settings().playerName;
    QVERIFY(isRandomName(first));
    QCOMPARE(dialog.nameField()->text(), "");
    QTest::keyClicks(dialog.nameField(), " "); // still blank: another name
    const QString second = settings().playerName;
    QVERIFY(isRandomName(second));
    // The second blank edit must draw again and not keep the name of the first, and two draws in a
    // row must differ.
    QVERIFY(second != first);
    QCOMPARE(dialog.nameField()->text(), " ");
    QCOMPARE(Settings::load().playerName, second);
}

// Assists go on only after a clear yes: declining the question and closing it both leave them off.
void TestSolverDialogs::assistsConfirmation_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("on");
    QTest::newRow("keep them off") << "Keep them off" << false;
    QTest::newRow("turn on") << "Turn on" << true;
    QTest::newRow("closed") << "" << false;
}

void TestSolverDialogs::assistsConfirmation() {
    QFETCH(QString, answer);
    QFETCH(bool, on);
    int changes = 0;
    SolverSettingsDialog dialog(m_app.get(), settings(), true, [&] { ++changes; });
    // Read after the dialog is built, so that only what the click does can make a difference.
    const QByteArray before = savedSettings();
    QString title;
    // Must be set up before the click. The question is modal and runs its own loop inside click(),
    // which returns only after the answer; that is why `title` can be read right below.
    test::answerNextDialog(&dialog, answer, &title);
    dialog.toggle("Allow check and reveal")->click();
    QCOMPARE(title, "Turn on assists?");
    QCOMPARE(settings().assistsEnabled, on);
    // The switch has to go back by itself when the answer is no, or it would show a setting that
    // isn't in effect.
    QCOMPARE(dialog.toggle("Allow check and reveal")->isChecked(), on);
    QCOMPARE(dialog.toggle("Autocheck")->isEnabled(), on);
    // Turning assists on only makes autocheck available; it doesn't switch it on.
    QVERIFY(!dialog.toggle("Autocheck")->isChecked());
    QCOMPARE(changes, on ? 1 : 0);
    if (!on)
        QCOMPARE(savedSettings(), before);
    else
        QVERIFY(Settings::load().assistsEnabled);
}

void TestSolverDialogs::assistsOffTurnsAutocheckOff() {
    settings().assistsEnabled = true;
    settings().autocheck = true;
    QList<std::pair<bool, bool>> seen;
    SolverSettingsDialog dialog(m_app.get(), settings(), true, [&] {
        // Reading the file inside the callback shows that the save comes before the report.
        // Clearing the two flags in separate saves would give two entries here, the first with one
        // flag still set.
        const Settings saved = Settings::load();
        seen.append({saved.assistsEnabled, saved.autocheck});
    });
    QVERIFY(dialog.toggle("Autocheck")->isChecked());
    // No answer is set up, because turning assists off asks nothing. A question here would leave
    // the test waiting in its loop.
    dialog.toggle("Allow check and reveal")->click();
    QCOMPARE(seen, (QList<std::pair<bool, bool>>{{false, false}})); // one change, one save
    QVERIFY(!dialog.toggle("Autocheck")->isChecked());
    QVERIFY(!dialog.toggle("Autocheck")->isEnabled());
}

void TestSolverDialogs::joinedPlayersCannotChangeAssists() {
    SolverSettingsDialog dialog(m_app.get(), settings(), false, {});
    QVERIFY(dialog.assistsNote());
    QCOMPARE(dialog.assistsNote()->text(), "Only the host can change assists.");
    // The switches are left out for a joined player, not just disabled, so toggle() finds none.
    QVERIFY(!dialog.toggle("Allow check and reveal"));
    QVERIFY(!dialog.toggle("Autocheck"));
}

void TestSolverDialogs::otherSettingsSaveAndReport() {
    int changes = 0;
    SolverSettingsDialog dialog(m_app.get(), settings(), true, [&] { ++changes; });
    // Without a value the user has made no choice yet. The first click turns that into an explicit
    // true.
    QVERIFY(!settings().onScreenKeyboardChoice.has_value());
    QVERIFY(!dialog.toggle("On-screen keyboard")->isChecked());
    dialog.toggle("On-screen keyboard")->click();
    QCOMPARE(settings().onScreenKeyboardChoice, std::optional<bool>(true));
    dialog.toggle("Skip filled squares")->click();
    dialog.toggle("Show timer")->click();
    dialog.toggle("Show other players' names")->click();
    dialog.toggle("Streamer mode")->click();
    dialog.swatches().at(5)->click();
    // Five switches and one swatch, with one report for each click.
    QCOMPARE(changes, 6);
    const Settings saved = Settings::load();
    QCOMPARE(saved.onScreenKeyboardChoice, std::optional<bool>(true));
    QVERIFY(!saved.skipFilled);
    QVERIFY(!saved.showTimer);
    QVERIFY(!saved.showOtherNames);
    QVERIFY(saved.streamerMode);
    QCOMPARE(saved.playerColor, 5);
    QVERIFY(dialog.swatches().at(5)->isChecked());
    QVERIFY(!dialog.swatches().at(0)->isChecked());
}

void TestSolverDialogs::failedSaveIsTold_data() {
    // The enum travels as an int, so that it needs no metatype declaration for QTest.
    QTest::addColumn<int>("way");
    QTest::newRow("read-only folder") << int(test::UnwritableFolder::Way::ReadOnly);
    QTest::newRow("file in the way") << int(test::UnwritableFolder::Way::FileInTheWay);
}

void TestSolverDialogs::failedSaveIsTold() {
    QFETCH(int, way);
    const test::UnwritableFolder unwritable{test::UnwritableFolder::Way(way)};
    // Some systems or accounts can't be kept from writing this way; root, for one, passes over
    // folder permissions.
    if (!unwritable.unavailableReason().isEmpty())
        QSKIP(qPrintable(unwritable.unavailableReason()));
    // The app was built in init with the usual file, so just the save after the click meets the
    // unwritable folder.
    const test::SettingsFileOverride settingsFile(unwritable.filePath("settings.json"));
    int changes = 0;
    SolverSettingsDialog dialog(m_app.get(), settings(), true, [&] { ++changes; });
    dialog.show();
    dialog.toggle("Show timer")->click();
    // A failed save doesn't hold back the report: the new value counts even though it won't
    // outlast the run.
    QCOMPARE(changes, 1);
    QVERIFY(!settings().showTimer); // in effect for this run
    const QString notice = m_app->notices()->currentText();
    // Only the beginning is compared, as the reason after it depends on the system.
    QVERIFY2(notice.startsWith("Could not save the settings: "), qPrintable(notice));
}

void TestSolverDialogs::themeSwitchesLive() {
    SolverSettingsDialog dialog(m_app.get(), settings(), true, {});
    dialog.show();
    dialog.themeButton("dark")->click();
    QVERIFY(currentTheme().isDark());
    // The palette of the whole application changes, so windows that are already open follow too.
    QCOMPARE(QApplication::palette().color(QPalette::Window), Palette::dark().background);
    QCOMPARE(Settings::load().themeMode, "dark");
    QVERIFY(dialog.themeButton("dark")->isChecked());
    dialog.themeButton("light")->click();
    QVERIFY(!currentTheme().isDark());
    QCOMPARE(settings().themeMode, "light");
}

void TestSolverDialogs::infoRows_data() {
    QTest::addColumn<QByteArray>("author");
    QTest::addColumn<QByteArray>("copyright");
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("file");
    // The labels in the order shown. Size and Progress are in each row of the table, while the
    // others need a value. The notes have no label here; they are checked by their heading.
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("bare") << QByteArray() << QByteArray() << QByteArray() << ""
                          << "" << QStringList{"Size", "Progress"};
    QTest::newRow("date and file") << QByteArray() << QByteArray() << QByteArray() << "Monday"
                                   << "/p/x.puz" << QStringList{"Published", "Size", "Progress", "File"};
    QTest::newRow("everything") << QByteArray("Ann Lee") << QByteArray("(c) Ann") << QByteArray("Enjoy!")
                                << "Monday"
                                << "/p/x.puz"
                                << QStringList{"By", "Published", "Size", "Progress", "Copyright", "File"};
}

void TestSolverDialogs::infoRows() {
    QFETCH(QByteArray, author);
    QFETCH(QByteArray, copyright);
    QFETCH(QByteArray, notes);
    QFETCH(QString, date);
    QFETCH(QString, file);
    QFETCH(QStringList, rows);
    test::PuzBuilder builder;
    builder.width = 3;
    builder.height = 3;
    // Read in threes: CAT, A.O, ROW. That makes eight white squares with CAT and ROW across and
    // CAR and TOW down.
    builder.solution = "CATA.OROW";
    builder.title = "";
    builder.author = author;
    builder.copyright = copyright;
    builder.notes = notes;
    builder.withGeneratedClues();
    Game game(PuzFile::parse(builder.build()));
    game.type("C");
    // 727 seconds are 12 minutes and 7 seconds, shown as 12:07. The one letter typed fills 1 of 8
    // squares, 12.5%, which is shown as 13%.
    game.setElapsedSeconds(727);
    // An empty column becomes nullopt, so the dialog is asked about a missing value and not a
    // blank one.
    std::unique_ptr<DialogFrame> dialog(makePuzzleInfo(m_app.get(), game,
                                                       date.isEmpty() ? std::nullopt : std::optional(date),
                                                       file.isEmpty() ? std::nullopt : std::optional(file)));
    QCOMPARE(dialog->windowTitle(), "Untitled");
    QCOMPARE(labelTexts(dialog.get(), "infoLabel"), rows);
    const QStringList values = labelTexts(dialog.get(), "infoValue");
    QVERIFY(values.contains("3 × 3, 2 across and 2 down"));
    QVERIFY(values.contains("13% filled · 12:07"));
    QCOMPARE(allText(dialog.get()).contains("Note from the constructor"), !notes.isEmpty());
}

void TestSolverDialogs::helpTexts_data() {
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<QStringList>("expected");
    // The wide page is explained in terms of keys and mouse, the compact one in terms of touch.
    // Short fragments are compared, so the sentences around them can be reworded.
    QTest::newRow("wide desktop") << false << false
                                  << QStringList{"press the period key (.)", "right-click its square",
                                                 "at the left of the clue bar", "press Esc or Insert"};
    QTest::newRow("compact keyboard")
        << true << true
        << QStringList{"Tap the pencil", "press and hold its square", "The list button at the top",
                       "tap REBUS on the keyboard"};
}

void TestSolverDialogs::helpTexts() {
    QFETCH(bool, compact);
    QFETCH(bool, keyboard);
    QFETCH(QStringList, expected);
    std::unique_ptr<DialogFrame> dialog(makePlayHelp(m_app.get(), compact, keyboard));
    QCOMPARE(dialog->windowTitle(), "How to play");
    const QString text = allText(dialog.get());
    for (const QString &part : expected)
        QVERIFY2(text.contains(part), qPrintable(part));
    QVERIFY(text.contains("Rebus: several letters in one square"));
}

void TestSolverDialogs::otherPlayersOnClueTiles() {
    // The fixture brings its own app, so the plain one goes first. From here on settings() must
    // not be called.
    m_app.reset();
    test::SolverFixture f(test::catGrid());
    Game &game = f.game();
    // Squares 8 and 5 both lie in TOW (2, 5, 8), and both players go down, so they share the tile
    // of 2D.
    f.page->setSharing(SharingStatus{}, RemoteView(game, QList<test::OtherPlayer>{{"OtterMango", 3, 8, false},
                                                                                  {"", 6, 5, false}}));
    const Word &towDown = game.downWords()[1];
    QCOMPARE(towDown.label(), "2D");
    // The tile is looked up by the address of the word, so this must be the game's own Word and
    // not a copy.
    ClueTile *tile = f.page->cluePanel()->tile(&towDown);
    QCOMPARE(tile->look().others.size(), 2);
    // With several players on a word, the first in the list gives the tile its colour.
    QCOMPARE(tile->look().playerColor, 3);

    // Show the down list, where 2D is.
    game.selectCell(2);
    // Square 2 is in both CAT and TOW; turning from across to down makes 2D the current word.
    game.toggleDirection();
    QTRY_VERIFY(tile->isVisible());
    auto tooltipAt = [&](int index) {
        // Sends the tooltip event straight to the tile at the middle of an avatar, so no mouse has
        // to rest there.
        const QPoint at = tile->avatarRect(index).center();
        QHelpEvent help(QEvent::ToolTip, at, tile->mapToGlobal(at));
        QApplication::sendEvent(tile, &help);
        return QToolTip::text();
    };
    QCOMPARE(tooltipAt(0), "OtterMango is here");
    QCOMPARE(tooltipAt(1), " is here");
    // No new setSharing follows, so the tile must look up the setting when the tooltip is asked
    // for. Streamer mode then cuts OtterMango to its initials.
    f.app->settings().streamerMode = true;
    QCOMPARE(tooltipAt(0), "OM is here");
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below or its meta-object would be missing.
WORDLARK_TEST(TestSolverDialogs)

#include "tst_solver_dialogs.moc"
