/*
 * Checks how the support button opens, closes, shines and beats on an animation clock that moves
 * when the test says so, so seconds of behaviour need no real waiting. The clock is installed once
 * for the whole class, while init() gives each test a new window and button. A test taps or sends
 * hover events, advances the clock and reads the button's state. Checks close to a limit allow for
 * frames of 16 ms.
 */
#include "app/ui/motion.h"
#include "app/ui/support_button.h"
#include "testsupport/test_registry.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QVariantAnimation>

#include <memory>

using namespace wordlark;

namespace {

// Qt's animation clock, moved only by the test. While only pauses run, Qt
// waits for them on a timer of its own in real time; an endless animation
// beside them keeps every pause on this clock.
class ManualAnimationDriver : public QAnimationDriver {
public:
    ManualAnimationDriver() {
        m_keeper.setStartValue(0.0);
        m_keeper.setEndValue(1.0);
        m_keeper.setDuration(1000);
        // Loops without end; its value is not used.
        m_keeper.setLoopCount(-1);
    }
    // Called once the driver is installed, so that the endless animation runs on this clock.
    void keepTicking() { m_keeper.start(); }
    void stopTicking() { m_keeper.stop(); }

    qint64 elapsed() const override { return m_ms; }
    // Moves on in frames of 16 ms, as a screen would; Qt starts animations
    // from its event loop, so that runs between frames.
    void advanceBy(qint64 ms) {
        // The last frame is cut to fit: 100 ms are six frames of 16 and one of 4.
        const qint64 end = m_ms + ms;
        while (m_ms < end) {
            QCoreApplication::processEvents();
            // The time moves before advance(), which makes Qt read elapsed() and step the
            // animations to it.
            m_ms = std::min(end, m_ms + 16);
            advance();
        }
        // Lets what the last frame set off finish before the test looks at the button.
        QCoreApplication::processEvents();
    }

private:
    qint64 m_ms = 0;
    QVariantAnimation m_keeper;
};

} // namespace

class SupportButtonTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ManualAnimationDriver> m_clock;
    std::unique_ptr<QWidget> m_window;
    // Owned by the window, so it dangles from cleanup() until the next init().
    SupportButton *m_button = nullptr;
    int m_actions = 0;

    // A touch: pressed without hovering first.
    void tap() { m_button->click(); }
    void advance(qint64 ms) { m_clock->advanceBy(ms); }

private slots:
    void initTestCase() {
        m_clock = std::make_unique<ManualAnimationDriver>();
        m_clock->install();
        m_clock->keepTicking();
    }
    void cleanupTestCase() {
        // The reverse of the set-up: the endless animation stops before its driver is taken out
        // and destroyed.
        m_clock->stopTicking();
        m_clock->uninstall();
        m_clock.reset();
    }
    void init() {
        // Forces full motion, whatever the system prefers, so the timings below hold on any
        // machine.
        Motion::instance().setReducedOverride(false);
        m_actions = 0;
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 400);
        m_button = new SupportButton([this] { ++m_actions; }, m_window.get());
        // The bottom right pixel of the pill, which leaves 20 pixels to the window's right and
        // bottom edges.
        m_button->setAnchor(QPoint(579, 379));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() {
        // The button goes before the override is lifted, so the system's own setting can't reach
        // it.
        m_window.reset();
        Motion::instance().setReducedOverride(std::nullopt);
    }

    void aTapOpensItForFourSeconds() {
        const int closedWidth = m_button->width();
        tap();
        QVERIFY(m_button->isOpen());
        QVERIFY(m_button->isBeating());
        advance(SupportButton::kResizeMs);
        QCOMPARE(m_button->openness(), 1.0);
        QVERIFY(m_button->width() > closedWidth + 100);
        // The pill grows to the left and its right edge stays at the anchor.
        QCOMPARE(m_button->geometry().right(), 579);
        QCOMPARE(m_button->geometry().bottom(), 379);
        // Brings the time since the tap to 3900 ms, just short of four seconds; the 200 after it
        // go past the limit to 4100.
        advance(3900 - SupportButton::kResizeMs);
        QVERIFY(m_button->isOpen());
        advance(200);
        QVERIFY(!m_button->isOpen());
        advance(SupportButton::kResizeMs);
        QCOMPARE(m_button->width(), closedWidth);
        QCOMPARE(m_button->geometry().right(), 579);
        QCOMPARE(m_actions, 0);
    }

    void aSecondTapWithinThemRunsTheAction() {
        tap();
        advance(3000);
        tap();
        QCOMPARE(m_actions, 1);
        QVERIFY(!m_button->isOpen());
        // The action also drops the pending close.
        QVERIFY(!m_button->closesSoon());
        advance(5000);
        QCOMPARE(m_actions, 1);
        // Closed again, a tap only opens.
        tap();
        QCOMPARE(m_actions, 1);
        QVERIFY(m_button->isOpen());
    }

    void hoverOpensAndLeavingCloses() {
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), m_button->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(m_button, &enter);
        QVERIFY(m_button->isOpen());
        QVERIFY(m_button->isBeating());
        // Opened by hovering, it has no closing time and stays open as long as the pointer does;
        // ten seconds are well past the four of a tap.
        QVERIFY(!m_button->closesSoon());
        advance(10000);
        QVERIFY(m_button->isOpen());
        // Pressed while open: the action.
        tap();
        QCOMPARE(m_actions, 1);
        // Entering again makes sure it is open after the action, so that leaving has something to
        // close.
        QEnterEvent again(QPointF(10, 10), QPointF(10, 10), m_button->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(m_button, &again);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(m_button, &leave);
        QVERIFY(!m_button->isOpen());
    }

    // Leaving takes over from the timer, so no late close is left to hit a button opened again
    // meanwhile.
    void leavingCancelsTheFourSecondClose() {
        tap();
        QVERIFY(m_button->closesSoon());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(m_button, &leave);
        QVERIFY(!m_button->closesSoon());
    }

    void everyFiveSecondsItShinesThenBeats() {
        QVERIFY(m_button->isCycling());
        // Stops 100 ms short of the first shine; the next step goes one frame past its start.
        advance(SupportButton::kCycleMs - 100);
        QVERIFY(!m_button->shine());
        advance(100 + 16);
        QVERIFY2(m_button->shine().has_value(), "the shine did not start after 5 seconds");
        QVERIFY(*m_button->shine() < 0.1);
        advance(SupportButton::kShineMs / 2);
        // Half way through, with a margin for whole frames.
        QVERIFY(m_button->shine().has_value() && *m_button->shine() > 0.4 && *m_button->shine() < 0.6);
        QVERIFY(!m_button->isBeating());
        // The other half and one frame more: the beat starts when the shine ends, not beside it.
        advance(SupportButton::kShineMs / 2 + 16);
        QVERIFY(!m_button->shine());
        QVERIFY(m_button->isBeating());
        advance(SupportButton::kBeatMs);
        QVERIFY(!m_button->isBeating());
        QCOMPARE(m_button->heartScale(), 1.0);
        // Cycles count from shine to shine, with shine and beat inside them. The steps add up to
        // about two cycles and two frames, so the second shine has just begun.
        advance(SupportButton::kCycleMs - SupportButton::kShineMs - SupportButton::kBeatMs);
        QVERIFY(m_button->shine().has_value());
    }

    void hiddenItStopsAndShownItStartsAgain() {
        // Some 200 ms into the shine, so that hiding interrupts one under way.
        advance(SupportButton::kCycleMs + 200);
        QVERIFY(m_button->shine());
        m_window->hide();
        QVERIFY(!m_button->isCycling());
        QVERIFY(!m_button->shine());
        // Three cycles pass without a shine: hiding stops the cycle and doesn't just cover it.
        advance(3 * SupportButton::kCycleMs);
        QVERIFY(!m_button->shine());
        m_window->show();
        QVERIFY(m_button->isCycling());
    }

    void reducedMotionKeepsOnlyWhatItMeans() {
        // Switched on while the button is shown, so it must react to the change and not just read
        // the setting when made.
        Motion::instance().setReducedOverride(true);
        QVERIFY(!m_button->isCycling());
        tap();
        QCOMPARE(m_button->openness(), 1.0); // at once
        QVERIFY(!m_button->isBeating());
        // The tap's closing time still holds with reduced motion. It closes in one step, so
        // openness is 0 with no time allowed for resizing.
        advance(SupportButton::kTapOpenMs + 16);
        QVERIFY(!m_button->isOpen());
        QCOMPARE(m_button->openness(), 0.0);
        advance(2 * SupportButton::kCycleMs);
        QVERIFY(!m_button->shine());
        Motion::instance().setReducedOverride(false);
        QVERIFY(m_button->isCycling());
    }

    void theHeartBeatsTwice() {
        // A beat starts and ends at normal size, so it joins the resting heart without a jump.
        QCOMPARE(SupportButton::beatScale(0), 1.0);
        QCOMPARE(SupportButton::beatScale(1), 1.0);
        QList<qreal> peaks;
        qreal previous = 1, before = 1;
        for (int i = 1; i <= 1000; ++i) {
            const qreal scale = SupportButton::beatScale(i / 1000.0);
            // The sample before this one is a peak if it rose and the curve then stops rising. For
            // 1.20, 1.22, 1.22 it is counted once: at the next step it no longer exceeds the one
            // before it.
            if (previous > before && previous >= scale)
                peaks.append(previous);
            before = previous;
            previous = scale;
        }
        QCOMPARE(peaks.size(), 2);
        // The margin allows for a peak that falls between two samples.
        QVERIFY2(qAbs(peaks[0] - 1.22) < 0.005, qPrintable(QString::number(peaks[0])));
        QVERIFY2(qAbs(peaks[1] - 1.14) < 0.005, qPrintable(QString::number(peaks[1])));
    }

    void itIsAnAccessibleButton() {
        QCOMPARE(m_button->accessibleName(), QStringLiteral("Support Free Games! About WORDLARK"));
        QCOMPARE(m_button->cursor().shape(), Qt::PointingHandCursor);
        // Only the pill answers the mouse, not the room around it for the shadow.
        tap();
        // The button is open, so a click on the pill would run the action. This point lies in the
        // widget but outside the pill and must do nothing.
        QTest::mouseClick(m_button, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(m_actions, 0);
        QTest::mouseClick(m_button, Qt::LeftButton, {}, m_button->rect().center());
        QCOMPARE(m_actions, 1);
    }
};

// Enters the class in the shared test registry.
WORDLARK_TEST(SupportButtonTest)
#include "tst_support_button.moc"
