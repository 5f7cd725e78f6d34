/*
 * Checks the ways from the home screen to the about page: the wide header's button, the compact
 * header's menu and the floating support button. Each test builds a `HomeFixture`, waits for its
 * scan, triggers one control and looks at the page on top of the navigator.
 */
#include "app/ui/about_page.h"
#include "app/ui/support_button.h"
#include "home_fixture.h"
#include "library/ui/home_widgets.h"
#include "testsupport/test_registry.h"

#include <QAction>
#include <QMenu>

using namespace wordlark;
using test::HomeFixture;

class HomeAboutTest : public QObject {
    Q_OBJECT

private:
    // Waits up to five seconds for the page to arrive, so callers need no delay of their own after
    // a click.
    static bool aboutOnTop(HomeFixture &f) {
        return QTest::qWaitFor([&] { return qobject_cast<AboutPage *>(f.app->navigator()->top()); }, 5000);
    }

private slots:
    void theWideHeaderOpensTheAboutPage() {
        HomeFixture f;
        QVERIFY(f.scanned());
        QVERIFY(!f.page->isCompact());
        QAbstractButton *about = f.page->header()->aboutButton();
        QVERIFY(about && about->isVisible());
        QCOMPARE(about->text(), QStringLiteral("About"));
        about->click();
        QVERIFY(aboutOnTop(f));
        QTest::keyClick(f.app->navigator()->top(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(f.app->navigator()->top(), static_cast<QWidget *>(f.page.data()), 5000);
    }

    void theCompactMoreMenuOpensIt() {
        HomeFixture f({}, QSize(480, 800));
        QVERIFY(f.scanned());
        QTRY_VERIFY_WITH_TIMEOUT(f.page->isCompact(), 5000);
        QAction *about = nullptr;
        for (QAction *action : f.page->header()->moreMenu()->actions())
            if (action->text() == QStringLiteral("About && support")) // shown with one "&"
                about = action;
        QVERIFY(about);
        // The entry has to come last in the menu, whatever else is listed above it.
        QCOMPARE(f.page->header()->moreMenu()->actions().last(), about);
        about->trigger();
        QVERIFY(aboutOnTop(f));
    }

    void theSupportButtonFloatsInTheCornerAndLeadsThere() {
        HomeFixture f;
        QVERIFY(f.scanned());
        SupportButton *support = f.page->supportButton();
        QVERIFY(support && support->isVisible());
        const QRect box = support->geometry();
        // `QRect::right()` is the last pixel inside the box, so a page 1000 wide ends at 999 and
        // the inset is taken from there.
        QCOMPARE(box.right(), f.page->width() - 1 - HomePage::kSupportInset);
        QCOMPARE(box.bottom(), f.page->height() - 1 - HomePage::kSupportInset);
        // The first click only opens the button; the second one leads to the page.
        support->click();
        QVERIFY(support->isOpen());
        QVERIFY(!qobject_cast<AboutPage *>(f.app->navigator()->top()));
        support->click();
        QVERIFY(aboutOnTop(f));
    }
};

WORDLARK_TEST(HomeAboutTest)
#include "tst_home_about.moc"
