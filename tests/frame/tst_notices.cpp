/*
 * Checks in which order the notice overlay shows its notices, when they leave, and where the box
 * sits in the window. Tests post notices through showNotice, giving the navigator, a page or the
 * window as the origin, and then read the current text and the queue length. Passing notices leave
 * after a time that init sets to 40 ms. Tests that must not lose a notice while they look raise it
 * to a minute.
 */
#include "testsupport/test_registry.h"

#include "app/ui/navigator.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/wordlark_app.h"

#include <QPushButton>
#include <QTest>

using namespace wordlark;

class NoticesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WordlarkApp> m_app;
    NoticeOverlay *overlay() { return m_app->notices(); }

private slots:
    void init() {
        m_app = std::make_unique<WordlarkApp>();
        m_app->resize(1000, 700);
        m_app->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        // Short enough that the queue test can wait for real expiry without slowing the run.
        overlay()->setPassingMs(40);
    }
    void cleanup() { m_app.reset(); }

    void noticesQueueAndOnlyPassingOnesLeaveByThemselves() {
        showNotice(m_app->navigator(), QStringLiteral("first"));
        // The fourth value makes a notice stay until it is dismissed; a notice given as plain text
        // passes by itself.
        showNotice(m_app->navigator(), Notice{QStringLiteral("second"), {}, {}, true});
        showNotice(m_app->navigator(), QStringLiteral("third"));
        QCOMPARE(overlay()->currentText(), QStringLiteral("first"));
        // The notice on show is not counted: three were posted, one is visible, two wait.
        QCOMPARE(overlay()->queuedCount(), 2);
        // The passing one does not wait behind the one that stays.
        QTRY_COMPARE(overlay()->currentText(), QStringLiteral("third"));
        QTRY_COMPARE(overlay()->currentText(), QStringLiteral("second"));
        // More than three times the 40 ms limit, so a staying notice that was wrongly timed would
        // be gone by now.
        QTest::qWait(150);
        QCOMPARE(overlay()->currentText(), QStringLiteral("second"));
        overlay()->dismiss();
        QVERIFY(!overlay()->isShowing());
        QVERIFY(!overlay()->isVisible());
    }

    void aNewNoticeShowsOverOneThatStays_data() {
        QTest::addColumn<bool>("newStays");
        QTest::newRow("passing") << false;
        QTest::newRow("staying") << true;
    }
    void aNewNoticeShowsOverOneThatStays() {
        QFETCH(bool, newStays);
        // With a minute to live, the new notice in the passing row cannot expire before the
        // checks, so it is dismiss() that brings the older one back.
        overlay()->setPassingMs(60000);
        showNotice(m_app->navigator(),
                   Notice{QStringLiteral("Marked done."), QStringLiteral("Undo"), {}, true});
        showNotice(m_app->navigator(),
                   Notice{QStringLiteral("Everything checked is correct."), {}, {}, newStays});
        // The newer notice covers the staying one at once, whichever kind it is. The older one is
        // kept and returns after dismiss(), so its Undo is not lost.
        QCOMPARE(overlay()->currentText(), QStringLiteral("Everything checked is correct."));
        overlay()->dismiss();
        QCOMPARE(overlay()->currentText(), QStringLiteral("Marked done."));
    }

    void leavingAPageTakesItsStayingNoticesAlong() {
        overlay()->setPassingMs(60000);
        auto *first = new QWidget;
        m_app->navigator()->push(first);
        showNotice(first, Notice{QStringLiteral("Marked done."), QStringLiteral("Undo"), {}, true});
        showNotice(first, Notice{QStringLiteral("Could not scan."), QStringLiteral("Retry"), {}, true});
        showNotice(first, QStringLiteral("Restarted."));
        // Each new notice went over the staying one before it, so "Restarted." is on show and the
        // two that stay are waiting.
        QCOMPARE(overlay()->queuedCount(), 2);
        auto *second = new QWidget;
        // Covering a page counts as leaving it, even though it remains on the stack. The queue
        // drops from 2 to 0.
        m_app->navigator()->push(second);
        // The passing one goes on; both that stay went with their page.
        QCOMPARE(overlay()->currentText(), QStringLiteral("Restarted."));
        QCOMPARE(overlay()->queuedCount(), 0);
        // Posted while "Restarted." is still showing, so this one waits until the dismissal. It
        // belongs to the second page and goes when that page is popped.
        showNotice(second, Notice{QStringLiteral("Connection lost."), QStringLiteral("Retry"), {}, true});
        overlay()->dismiss();
        QCOMPARE(overlay()->currentText(), QStringLiteral("Connection lost."));
        m_app->navigator()->pop();
        QVERIFY(!overlay()->isShowing());
    }

    void theActionRunsAndClosesTheNotice() {
        int runs = 0;
        showNotice(m_app.get(),
                   Notice{QStringLiteral("Lost the game."), QStringLiteral("Retry"), [&] { ++runs; }, true});
        QPushButton *action = nullptr;
        // The button is found by its label. The pointer stays null if there is none, so it is
        // tested before isVisible() is called on it.
        for (auto *button : overlay()->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Retry"))
                action = button;
        QVERIFY(action && action->isVisible());
        action->click();
        QCOMPARE(runs, 1);
        // This notice is of the staying kind, so it is the click on its action that closes it.
        QVERIFY(!overlay()->isShowing());
    }

    // A wide window gives a box of 460 pixels. A 400 pixel window has no room for that, so the box
    // shrinks to 400 - 24 = 376.
    void noticesFloatAtTheBottomCentre_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("noticeWidth");
        QTest::newRow("wide") << 1000 << 460;
        QTest::newRow("narrow") << 400 << 376;
    }
    void noticesFloatAtTheBottomCentre() {
        QFETCH(int, windowWidth);
        QFETCH(int, noticeWidth);
        m_app->resize(windowWidth, 700);
        // A resize may take effect later, and the position is worth measuring only when the new
        // width has reached the central widget.
        QTRY_COMPARE(m_app->centralWidget()->width(), windowWidth);
        showNotice(m_app.get(), QStringLiteral("Everything checked is correct."));
        const QRect box = overlay()->geometry();
        const QWidget *host = overlay()->parentWidget();
        QCOMPARE(box.width(), noticeWidth);
        // One pixel of slack for integer rounding: a 460 wide box at x = 270 ends at 729, and
        // QRect::center() gives 499, not 500.
        QVERIFY(qAbs(box.center().x() - host->width() / 2) <= 1);
        // In a host 700 high the last pixel row of the box must lie between 671 and 699: inside,
        // but near the edge.
        QVERIFY(box.bottom() < host->height() && box.bottom() > host->height() - 30);
    }
};

WORDLARK_TEST(NoticesTest)
#include "tst_notices.moc"
