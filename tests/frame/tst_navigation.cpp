/*
 * Drives the page stack of a real WordlarkApp window: test pages are pushed, then left by code, by
 * key or by mouse button, and the checks look at which page is on top afterwards. Qt Test runs
 * init and cleanup around each test row, so a row starts with a new window and leaves no pages to
 * the next. The key tests rely on init having made the window active, because keyboard focus
 * exists only there. Tests of modal dialogs queue their answer on a timer before they call
 * confirm, which does not return until the dialog is closed.
 */
#include "testsupport/test_registry.h"

#include "app/ui/dialog_frame.h"
#include "app/ui/navigator.h"
#include "app/ui/page_keys.h"
#include "app/ui/wordlark_app.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace wordlark;

namespace {

// A page with a text field; it may be told to refuse closing.
class TestPage : public Page {
public:
    // A plain widget takes no focus by click or Tab. With StrongFocus the page itself can hold the
    // keyboard, not just its field, and the key tests need both cases.
    explicit TestPage(bool refuse = false) : m_refuse(refuse) {
        setFocusPolicy(Qt::StrongFocus);
        field = new QLineEdit(this);
        (new QVBoxLayout(this))->addWidget(field);
    }
    bool mayClose() const override { return !m_refuse; }
    // Counted so that a test can tell a refusal that reached the page once from a back action that
    // was lost or delivered twice.
    void closeRefused() override { ++refusals; }

    QLineEdit *field;
    int refusals = 0;

private:
    bool m_refuse;
};

} // namespace

class NavigationTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WordlarkApp> m_app;

    Navigator *nav() { return m_app->navigator(); }

private slots:
    void init() {
        m_app = std::make_unique<WordlarkApp>();
        m_app->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        m_app->activateWindow();
        // Exposed is not yet active: until the window is active, QApplication::focusWidget() is
        // null and the focus checks in backKeys could not succeed.
        QVERIFY(QTest::qWaitForWindowActive(m_app.get()));
    }
    void cleanup() { m_app.reset(); }

    void popRunsTheClosedActionAndNeverClosesTheBottomPage() {
        // The starting depth is recorded, not assumed to be 1; the test needs just one page that
        // must survive.
        const int bottom = nav()->depth();
        QVERIFY(bottom >= 1);
        QWidget *root = nav()->top();
        int closed = 0;
        // QPointer turns null when the page is destroyed, which lets the test watch the navigator
        // delete a page it was given.
        QPointer<QWidget> page = new TestPage;
        nav()->push(page, [&] { ++closed; });
        QCOMPARE(nav()->top(), page.data());
        QVERIFY(nav()->maybePop());
        QCOMPARE(closed, 1);
        QCOMPARE(nav()->top(), root);
        // The deletion may come later than the pop, so this keeps the event loop running until the
        // pointer is null.
        QTRY_VERIFY(page.isNull());
        QVERIFY(!nav()->maybePop());
        QCOMPARE(nav()->depth(), bottom);
    }

    void aRefusingPageHandlesTheBackActionItself() {
        auto *page = new TestPage(true);
        nav()->push(page);
        // Going back asks the page first: mayClose() is false here, so the page stays and
        // closeRefused() is called once. The pop() further down does not ask and removes the same
        // page.
        goBack();
        QCOMPARE(nav()->top(), page);
        QCOMPARE(page->refusals, 1);
        nav()->pop();
        QVERIFY(nav()->top() != page);
    }

    // A page closes only when three things hold together: the key is Escape or Backspace, the
    // focus is on the page and not in its text field, and the page was wrapped. Each row that
    // stays open breaks exactly one of them.
    void backKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("focusInField");
        QTest::addColumn<bool>("wrapped");
        QTest::addColumn<bool>("closes");
        QTest::newRow("escape") << int(Qt::Key_Escape) << false << true << true;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << false << true << true;
        QTest::newRow("escape in a text field") << int(Qt::Key_Escape) << true << true << false;
        QTest::newRow("backspace in a text field") << int(Qt::Key_Backspace) << true << true << false;
        QTest::newRow("another key") << int(Qt::Key_A) << false << true << false;
        QTest::newRow("page not wrapped") << int(Qt::Key_Escape) << false << false << false;
    }
    void backKeys() {
        QFETCH(int, key);
        QFETCH(bool, focusInField);
        QFETCH(bool, wrapped);
        QFETCH(bool, closes);
        auto *page = new TestPage;
        // Whether wrapped or not, top() has to give back the page itself and not the wrapper; the
        // rows that are wrapped but stay open would fail otherwise.
        nav()->push(wrapped ? BackKeys::wrap(page) : page);
        QWidget *target = focusInField ? static_cast<QWidget *>(page->field) : page;
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key(key));
        // After a close the page may already be deleted. Only its address is compared here, so it
        // must not be dereferenced from this point on.
        QCOMPARE(nav()->top() != page, closes);
    }

    void backKeysWaitWhileTheirPageIsCoveredOrADialogIsOpen() {
        auto *lower = new TestPage;
        nav()->push(BackKeys::wrap(lower));
        auto *upper = new TestPage;
        nav()->push(upper);
        upper->setFocus();
        // The key reaches the upper page, which is not wrapped: nothing closes.
        QTest::keyClick(upper, Qt::Key_Escape);
        QCOMPARE(nav()->top(), upper);
        nav()->pop();
        QCOMPARE(nav()->top(), lower);

        // With a modal dialog open, Escape belongs to the dialog.
        bool pageStayed = false;
        // confirm runs its own event loop, so a zero timer started beforehand fires inside that
        // loop, when the dialog is already the active modal widget.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Sent straight to the covered page, past the dialog, to prove that the wrapper itself
            // holds back. The result is noted before reject(), which ends the dialog and makes
            // confirm return false.
            QTest::keyClick(lower, Qt::Key_Escape);
            pageStayed = nav()->top() == lower;
            dialog->reject();
        });
        QVERIFY(
            !confirm(m_app.get(), QStringLiteral("Sure?"), QStringLiteral("Really."), QStringLiteral("Yes")));
        QVERIFY(pageStayed);
        QCOMPARE(nav()->top(), lower);
    }

    void theMouseBackButtonClosesEveryClosablePage() {
        auto *refusing = new TestPage(true);
        nav()->push(refusing);
        auto *plain = new TestPage;
        nav()->push(plain); // not wrapped in BackKeys
        // Mouse events go to the QWindow and not to a chosen widget, so they take the route of
        // real input and the application has to pick them up by itself.
        QWindow *window = m_app->windowHandle();
        const QPoint inside(50, 50);

        // A left click at the same point must change nothing, which ties the closing below to the
        // back button.
        QTest::mouseClick(window, Qt::LeftButton, {}, inside);
        QCOMPARE(nav()->top(), plain);

        QTest::mousePress(window, Qt::BackButton, {}, inside);
        QTest::mouseRelease(window, Qt::BackButton, {}, inside);
        QCOMPARE(nav()->top(), refusing);

        // The second press meets the page that refuses: it stays on top and is told once, just as
        // with goBack().
        QTest::mousePress(window, Qt::BackButton, {}, inside);
        QTest::mouseRelease(window, Qt::BackButton, {}, inside);
        QCOMPARE(nav()->top(), refusing);
        QCOMPARE(refusing->refusals, 1);
    }

    void confirmIsTrueOnlyForTheConfirmButton_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("result");
        QTest::newRow("confirm") << QStringLiteral("End game") << true;
        QTest::newRow("cancel") << QStringLiteral("Cancel") << false;
        QTest::newRow("escape") << QString() << false;
    }
    void confirmIsTrueOnlyForTheConfirmButton() {
        QFETCH(QString, press);
        QFETCH(bool, result);
        // Queued before confirm blocks. A row with no button text presses Escape; the others look
        // for the button by its visible label, and a label that matched nothing would leave the
        // dialog open and confirm waiting.
        QTimer::singleShot(0, this, [press] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            if (press.isEmpty()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            for (auto *button : dialog->findChildren<QPushButton *>())
                if (button->text() == press)
                    button->click();
        });
        QCOMPARE(confirm(m_app.get(), QStringLiteral("End the game for everyone?"), QStringLiteral("Sure?"),
                         QStringLiteral("End game")),
                 result);
    }
};

// A class with Q_OBJECT that is defined in a .cpp file needs its moc output included after the
// definition, hence the include that follows.
WORDLARK_TEST(NavigationTest)
#include "tst_navigation.moc"
