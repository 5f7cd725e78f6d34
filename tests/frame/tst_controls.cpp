/*
 * Drives the keyboard, chips, stars and dialogs through real Qt events and checks what their
 * getters report and which signals they emit. Table-driven slots read rows from the matching
 * `_data` slot, whose column names and types must agree with the QFETCH calls. The modal questions
 * block inside their ask call, so those tests queue a zero-delay timer first, and its callback
 * then acts from within the dialog's own event loop. The test class has no data members, so the
 * slots share nothing through it and can run in any order.
 */
#include "testsupport/test_registry.h"

#include "app/ui/dialog_frame.h"
#include "app/ui/icons.h"
#include "game/ui/on_screen_keyboard.h"
#include "game/ui/rate_dialog.h"
#include "game/ui/rebus_dialog.h"
#include "game/ui/solver_controls.h"
#include "game/ui/star_rating.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace wordlark;

class ControlsTest : public QObject {
    Q_OBJECT

private:
    // Looks a key up by its text or, for keys that carry none, by accessible name. An empty
    // argument switches off its half of the condition; otherwise an empty text would match the
    // first key without a label. No match gives null.
    static KeyButton *key(OnScreenKeyboard &keyboard, const QString &text, const QString &accessible = {}) {
        for (auto *button : keyboard.findChildren<KeyButton *>())
            if ((!text.isEmpty() && button->text() == text) ||
                (!accessible.isEmpty() && button->accessibleName() == accessible))
                return button;
        return nullptr;
    }

private slots:
    void theKeyboardSendsLettersAndActions() {
        OnScreenKeyboard keyboard;
        keyboard.resize(600, 240);
        keyboard.show();
        // Clicks land on the centre of a key, so the window has to be exposed and laid out before
        // any are sent.
        QVERIFY(QTest::qWaitForWindowExposed(&keyboard));
        QSignalSpy letters(&keyboard, &OnScreenKeyboard::letter);
        QSignalSpy backspace(&keyboard, &OnScreenKeyboard::backspace);
        QSignalSpy rebus(&keyboard, &OnScreenKeyboard::rebus);
        QSignalSpy turn(&keyboard, &OnScreenKeyboard::switchDirection);

        QString all;
        for (auto *button : keyboard.findChildren<KeyButton *>()) {
            // A key that accepted focus would take it from the widget being typed into on the
            // first click.
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            if (button->text().size() == 1)
                all += button->text();
        }
        // Only one-character texts were collected, which leaves out REBUS and the keys without
        // text. The string therefore fixes both the set of letters and their order in the object
        // tree.
        QCOMPARE(all, QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM"));

        for (const QString &letter : {QStringLiteral("Q"), QStringLiteral("M")})
            QTest::mouseClick(key(keyboard, letter), Qt::LeftButton);
        QCOMPARE(letters.size(), 2);
        // The second emission, first argument: the signal carries the letter of the key that was
        // clicked, in click order.
        QCOMPARE(letters.at(1).at(0).toString(), QStringLiteral("M"));
        QTest::mouseClick(key(keyboard, QStringLiteral("REBUS")), Qt::LeftButton);
        QTest::mouseClick(key(keyboard, {}, QStringLiteral("Backspace")), Qt::LeftButton);
        QTest::mouseClick(key(keyboard, {}, QStringLiteral("Switch direction")), Qt::LeftButton);
        QCOMPARE(rebus.size(), 1);
        QCOMPARE(backspace.size(), 1);
        QCOMPARE(turn.size(), 1);
    }

    void keyWidthsFollowTheirWeights() {
        OnScreenKeyboard keyboard;
        keyboard.resize(620, 240);
        keyboard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&keyboard));
        const int letter = key(keyboard, QStringLiteral("Q"))->width();
        // Layouts hand out whole pixels, hence the tolerance of 2. With a letter key 56 wide, for
        // example, REBUS may measure 82 to 86.
        QVERIFY(qAbs(key(keyboard, QStringLiteral("REBUS"))->width() - 1.5 * letter) <= 2);
        QVERIFY(qAbs(key(keyboard, {}, QStringLiteral("Backspace"))->width() - 1.5 * letter) <= 2);
        // The second row is indented by half a key on both sides.
        QVERIFY(qAbs(key(keyboard, QStringLiteral("A"))->x() - key(keyboard, QStringLiteral("Q"))->x() -
                     letter / 2) <= 2);
        // A lower bound only, as this key takes up the space left in its row. With letters 56 wide
        // it needs at least 504 of the 620.
        QVERIFY(key(keyboard, {}, QStringLiteral("Switch direction"))->width() >= 9 * letter);
        QVERIFY(key(keyboard, QStringLiteral("REBUS"))->isAccent());
        QVERIFY(!key(keyboard, QStringLiteral("A"))->isAccent());
    }

    // The compact button shows no text in either state, so its tooltip alone tells on from off.
    // Only the wide tooltips carry the "(.)" hint.
    void pencilTooltips_data() {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("compact, off")
            << true << false << QString() << QStringLiteral("Pencil: type letters as \"not sure\"");
        QTest::newRow("compact, on") << true << true << QString() << QStringLiteral("Pencil is on");
        QTest::newRow("wide, off") << false << false << QStringLiteral("Pencil")
                                   << QStringLiteral(
                                          "Pencil: type letters as \"not sure\" (.)\nRight-click a square to "
                                          "mark just that letter");
        QTest::newRow("wide, on") << false << true << QStringLiteral("Pencil on")
                                  << QStringLiteral("Pencil is on: new letters are marked \"not sure\" (.)");
    }
    void pencilTooltips() {
        QFETCH(bool, compact);
        QFETCH(bool, on);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        PencilButton button(compact);
        QSignalSpy requests(&button, &PencilButton::toggleRequested);
        button.setOn(on);
        QCOMPARE(button.text(), text);
        QCOMPARE(button.toolTip(), tooltip);
        // The state is also readable by name through Qt's property system, and setOn must keep
        // that in step with isOn.
        QCOMPARE(button.property("on").toBool(), on);
        button.click();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(button.isOn(), on); // the page decides
    }

    void headerBadges() {
        HeaderIcon icon(icons::kSettings, QStringLiteral("Settings"));
        QCOMPARE(icon.toolTip(), QStringLiteral("Settings"));
        QVERIFY(!icon.count());
        icon.setCount(3);
        // The count stays at 3 for both colour checks, so the change of colour comes from the
        // highlight alone.
        QCOMPARE(icon.badgeColor(), QColor::fromRgb(0xFFFBBF24));
        icon.setHighlighted(true);
        QCOMPARE(icon.badgeColor(), QColor::fromRgb(0xFF34D399));
    }

    void progressChip_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("solved");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("glyph");
        QTest::newRow("empty") << 0.0 << false << QStringLiteral("0%") << int(icons::kGridOn);
        QTest::newRow("half") << 0.5 << false << QStringLiteral("50%") << int(icons::kGridOn);
        // 99.5 rounds to 100%, yet the puzzle is not solved, so the grid glyph must stay.
        QTest::newRow("rounds up") << 0.995 << false << QStringLiteral("100%") << int(icons::kGridOn);
        // Solved wins over the number: a progress of 0.4 must not appear as 40%.
        QTest::newRow("solved") << 0.4 << true << QStringLiteral("Solved") << int(icons::kEmojiEvents);
    }
    void progressChip() {
        QFETCH(double, progress);
        QFETCH(bool, solved);
        QFETCH(QString, text);
        QFETCH(int, glyph);
        ProgressChip chip;
        chip.setProgress(progress, solved);
        QCOMPARE(chip.text(), text);
        QCOMPARE(int(chip.glyph()), glyph);
    }

    // Both texts have the same length, but in most proportional fonts a 1 is narrower than a 0.
    // Equal size hints keep a running timer from changing the chip's width as its digits change.
    void chipDigitsTakeEqualWidths() {
        Chip narrow(icons::kTimer, QStringLiteral("11:11"));
        Chip wide(icons::kTimer, QStringLiteral("00:00"));
        QCOMPARE(narrow.sizeHint(), wide.sizeHint());
    }

    void starsHoverAndToggle() {
        StarRating stars(30);
        stars.resize(stars.sizeHint());
        stars.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stars));
        stars.setValue(3);
        QSignalSpy requests(&stars, &StarRating::changeRequested);
        QTest::mouseMove(&stars, stars.starRect(5).center());
        // The move reaches the widget through the event loop, so the hover is polled instead of
        // read at once.
        QTRY_COMPARE(stars.hovered(), 5);
        // While a star is hovered, shown() previews it and value() keeps the stored rating: 5
        // against 3 here.
        QCOMPARE(stars.shown(), 5);
        QCOMPARE(stars.value(), 3);
        // Sending the event directly ends the hover without depending on where the pointer really
        // is.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&stars, &leave);
        QCOMPARE(stars.shown(), 3);

        QTest::mouseClick(&stars, Qt::LeftButton, {}, stars.starRect(3).center());
        QTest::mouseClick(&stars, Qt::LeftButton, {}, stars.starRect(1).center());
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).at(0).toInt(), 0); // the current rating clears it
        QCOMPARE(requests.at(1).at(0).toInt(), 1);
    }

    void rateDialogLabels_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("0") << 0 << QStringLiteral("No rating");
        QTest::newRow("1") << 1 << QStringLiteral("Not for me");
        QTest::newRow("2") << 2 << QStringLiteral("It was OK");
        QTest::newRow("3") << 3 << QStringLiteral("Good one");
        QTest::newRow("4") << 4 << QStringLiteral("Great puzzle");
        QTest::newRow("5") << 5 << QStringLiteral("Loved it!");
    }
    void rateDialogLabels() {
        QFETCH(int, value);
        QFETCH(QString, label);
        // The braces hold two texts, the starting rating and the confirm label. Later tests append
        // the flag for a cancel button and then the one that permits dismissal.
        RateDialog dialog(
            nullptr, {QStringLiteral("Solved!"), QStringLiteral("How was it?"), 0, QStringLiteral("Done")});
        QCOMPARE(dialog.shownLabel(), QStringLiteral("No rating"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Ratings count from 1, so the 0 row clicks nothing and checks that the starting label
        // stays.
        if (value > 0)
            QTest::mouseClick(dialog.stars(), Qt::LeftButton, {}, dialog.stars()->starRect(value).center());
        QCOMPARE(dialog.value(), value);
        QCOMPARE(dialog.shownLabel(), label);
    }

    void rateDialogResults_data() {
        QTest::addColumn<bool>("showCancel");
        // An empty string stands for pressing Escape instead of a button.
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("start");
        // 0 is a real answer, a confirmed dialog without stars, so a missing answer needs a value
        // outside the range 0 to 5.
        QTest::addColumn<int>("result"); // −1: nothing
        QTest::newRow("confirm with no star") << false << QStringLiteral("Done") << 0 << 0;
        QTest::newRow("confirm the start value") << false << QStringLiteral("Done") << 4 << 4;
        QTest::newRow("cancel") << true << QStringLiteral("Cancel") << 4 << -1;
        QTest::newRow("escape") << true << QString() << 2 << -1;
    }
    void rateDialogResults() {
        QFETCH(bool, showCancel);
        QFETCH(QString, press);
        QFETCH(int, start);
        QFETCH(int, result);
        // This must be queued before ask, which does not return until the dialog closes. A failing
        // QVERIFY in here leaves only the lambda, not the test.
        QTimer::singleShot(0, this, [press, showCancel] {
            auto *dialog = qobject_cast<RateDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            bool hasCancel = false;
            for (auto *button : dialog->findChildren<QPushButton *>())
                hasCancel |= button->text() == QLatin1String("Cancel");
            QCOMPARE(hasCancel, showCancel);
            if (press.isEmpty()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            for (auto *button : dialog->findChildren<QPushButton *>())
                if (button->text() == press)
                    button->click();
        });
        const auto chosen =
            RateDialog::ask(nullptr, {QStringLiteral("Rate it"), QStringLiteral("How was it?"), start,
                                      QStringLiteral("Done"), showCancel});
        // Cancelling with a start value of 4 gives an empty optional, hence −1, while confirming
        // with no star gives 0. The start value must not leak out of a cancelled dialog.
        QCOMPARE(chosen.value_or(-1), result);
    }

    void aRateDialogThatMayNotBeDismissedIgnoresEscape() {
        // The final two flags turn off the cancel button and dismissal. With dismissal left at its
        // default, the escape row of rateDialogResults does close the dialog.
        RateDialog dialog(nullptr, {QStringLiteral("Solved!"), QStringLiteral("Well done."), 0,
                                    QStringLiteral("Done"), false, false});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
    }

    // A page can be taken down while one of its questions is open (a shared
    // game ending, say): the question then ends unanswered, without a crash.
    void questionsEndUnansweredWhenTheirWindowGoesAway_data() {
        // The three questions return different types, so wrappers reduce them to one bool, where
        // true means answered. For confirm, a refusal and a vanished window look the same.
        QTest::addColumn<std::function<bool(QWidget *)>>("ask");
        QTest::newRow("confirm") << std::function<bool(QWidget *)>([](QWidget *parent) {
            return confirm(parent, QStringLiteral("Delete?"), QStringLiteral("Sure?"),
                           QStringLiteral("Delete"));
        });
        QTest::newRow("rebus") << std::function<bool(QWidget *)>(
            [](QWidget *parent) { return RebusDialog::ask(parent, QStringLiteral("AB")).has_value(); });
        QTest::newRow("rating") << std::function<bool(QWidget *)>([](QWidget *parent) {
            return RateDialog::ask(parent, {QStringLiteral("Solved!"), QStringLiteral("Well done."), 3,
                                            QStringLiteral("Done"), false, false})
                .has_value();
        });
    }
    void questionsEndUnansweredWhenTheirWindowGoesAway() {
        QFETCH(std::function<bool(QWidget *)>, ask);
        // Deliberately a raw pointer: the window is destroyed by deleteLater during ask, so an
        // owner on this stack would delete it a second time.
        auto *window = new QWidget;
        window->show();
        // Runs inside the question's nested event loop. The deferred delete is handled by that
        // same loop, so the parent goes away while ask is still on the stack.
        QTimer::singleShot(0, window, [window] {
            QVERIFY(QApplication::activeModalWidget());
            window->deleteLater();
        });
        // Taken before ask, because only a QPointer set up while the window lives can turn null
        // when it is destroyed.
        const QPointer<QWidget> watched(window);
        QVERIFY(!ask(window));
        // Proves that the window was really gone by the time ask returned, so the false result did
        // not come from some other way of closing.
        QVERIFY(!watched);
    }
};

// Q_OBJECT is used in a .cpp file here, so the generated moc code has to be included after the
// class definition.
WORDLARK_TEST(ControlsTest)
#include "tst_controls.moc"
