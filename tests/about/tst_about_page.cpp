/*
 * Drives the about page in a real window and checks what it shows for a given store, which links
 * it hands to the platform and how it follows a tip from click to thanks. Each test builds its own
 * AboutFixture, so no page, store or server carries over to the next. Supporters and tips arrive
 * asynchronously: tests wait for them with a timeout before reading the page. Purchase updates
 * arrive when the test delivers them through the fake store.
 */
#include "about_fixture.h"
#include "app/license_registry.h"
#include "app/tip_jar.h"
#include "app/ui/licenses_page.h"
#include "app/ui/page_bar.h"
#include "app/ui/splash_page.h"
#include "app/ui/supporter_chip.h"
#include "base/service_addresses.h"
#include "testsupport/test_registry.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using namespace wordlark;
using test::AboutFixture;
using test::LinkCatcher;
using Status = Purchase::Status;

namespace {

// Names come in the order findChildren() meets the chips, and the comparisons below count on that
// being tier by tier.
QStringList chipNames(const QWidget *page) {
    QStringList names;
    for (const SupporterChip *chip : page->findChildren<SupporterChip *>())
        names.append(chip->name());
    return names;
}

// Needs the exact text and a label that is visible, which in Qt also means that its window and
// every parent are shown.
bool hasLabel(const QWidget *page, const QString &text) {
    for (const QLabel *label : page->findChildren<QLabel *>())
        if (label->text() == text && label->isVisible())
            return true;
    return false;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data only fills the table for the
// slot it is named after, which then runs once per row.
class AboutPageTest : public QObject {
    Q_OBJECT

private slots:
    void directBuildInvitesToPatreonAndKofi() {
        AboutFixture f;
        LinkCatcher links;
        AboutPage *page = f.open(Store::direct);
        QCOMPARE(page->findChild<PageBar *>()->title(), QStringLiteral("About WORDLARK"));
        // Without a tip jar the two support buttons are plain links, and they are there without
        // waiting for a store.
        QVERIFY(!page->tipJar());
        QCOMPARE(f.supportButtonTexts(),
                 QStringList({QStringLiteral("Support on Patreon"), QStringLiteral("Leave a tip on Ko-fi")}));
        QCOMPARE(page->supportersHeading()->text(), QStringLiteral("Patreon supporters"));
        QVERIFY(!page->reviewButton());
        QVERIFY(hasLabel(page,
                         QStringLiteral("WORDLARK is free, with no ads and no tracking. Patreon supporters "
                                        "keep it that way, and a one-time tip on Ko-fi is always welcome.")));
        page->supportButtons()[0]->click();
        page->supportButtons()[1]->click();
        // There is no wait here, so both links must be handed over during the clicks, in click
        // order.
        QCOMPARE(links.opened, QList<QUrl>({QUrl(services::patreonUrl()), QUrl(services::kofiUrl())}));
    }

    // The store is carried as an int and cast back by the test.
    void storeBuildsOfferAReview_data() {
        QTest::addColumn<int>("store");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("appLinkStart");
        QTest::newRow("steam") << int(Store::steam) << QStringLiteral("Review on Steam")
                               << QStringLiteral("steam://store/");
        QTest::newRow("microsoft") << int(Store::microsoft)
                                   << QStringLiteral("Rate and review in the Microsoft Store")
                                   << QStringLiteral("ms-windows-store://review/?ProductId=");
        QTest::newRow("play") << int(Store::play) << QStringLiteral("Rate and review on Google Play")
                              << QStringLiteral("market://details?id=");
    }
    void storeBuildsOfferAReview() {
        QFETCH(int, store);
        QFETCH(QString, label);
        QFETCH(QString, appLinkStart);
        AboutFixture f;
        LinkCatcher links;
        AboutPage *page = f.open(Store(store));
        QVERIFY(page->reviewButton());
        QCOMPARE(page->reviewButton()->text(), label);
        page->reviewButton()->click();
        // The review link may be opened after the click has returned, hence the wait. A size of 1
        // also shows that no web page was tried.
        QTRY_COMPARE_WITH_TIMEOUT(links.opened.size(), 1, 5000);
        // Checked apart from the full address below so that a failure prints the link that was
        // opened.
        QVERIFY2(links.opened[0].toString().startsWith(appLinkStart), qPrintable(links.opened[0].toString()));
        QCOMPARE(links.opened[0].toString(), appLinkStart + services::storeAppId());
        QCOMPARE(f.notice(), QString());
    }

    void aRefusedStoreAppFallsBackToTheWebPage() {
        AboutFixture f;
        LinkCatcher links;
        // Refuses the store app's scheme and accepts the rest, so the web page is the second link
        // and succeeds.
        links.answer = [](const QUrl &url) { return url.scheme() != QLatin1String("steam"); };
        AboutPage *page = f.open(Store::steam);
        page->reviewButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(links.opened.size(), 2, 5000);
        QCOMPARE(links.opened[1], QUrl(services::storePageUrl()));
        // The refusal of the first link is not reported, because the fallback worked.
        QCOMPARE(f.notice(), QString());

        // Now both are refused. The page still tries the app and then the web page, and the notice
        // names the web page, the last one tried.
        links.opened.clear();
        links.answer = [](const QUrl &) { return false; };
        page->reviewButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(links.opened.size(), 2, 5000);
        QCOMPARE(f.notice(), QStringLiteral("Couldn't open ") + services::storePageUrl());
    }

    void showsTheTiersThatHaveSupporters() {
        // Of the four entries two can be shown. The names in Ghosts are a zero-width space and a
        // blank, which leave nothing once cleaned, and one entry isn't an object at all; neither
        // may stop Silver after them from being read.
        Json tiers =
            Json::array({Json{{"name", "Gold"}, {"supporters", Json::array({"Ada", "Grace"})}},
                         Json{{"name", "Ghosts"}, {"supporters", Json::array({"\u200b", " "})}}, "not a tier",
                         Json{{"name", "Silver"}, {"supporters", Json::array({"Alan"})}}});
        // The delay of 300 ms keeps the page loading long enough for the checks of the progress
        // bar.
        AboutFixture f(QByteArray::fromStdString(Json{{"tiers", tiers}}.dump()), 300);
        AboutPage *page = f.open(Store::direct);
        QVERIFY(page->supportersLoading());
        QProgressBar *progress = page->findChild<QProgressBar *>();
        QVERIFY(progress && progress->isVisible());
        QVERIFY(f.loaded());
        QVERIFY(!progress->isVisible());
        QCOMPARE(page->shownSupporters().size(), 2);
        QCOMPARE(page->shownSupporters()[0].name, QStringLiteral("Gold"));
        QCOMPARE(page->shownSupporters()[1].name, QStringLiteral("Silver"));
        QCOMPARE(chipNames(page),
                 QStringList({QStringLiteral("Ada"), QStringLiteral("Grace"), QStringLiteral("Alan")}));
        // Null, not just hidden, when there are supporters to show.
        QVERIFY(!page->noSupportersText());
    }

    // An empty list, a document cut off in the middle and a tier whose names are all blank must
    // look the same to the reader.
    void noSupportersInvitesTheFirst_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("empty list") << QByteArray(R"({"tiers": []})");
        QTest::newRow("broken") << QByteArray("{\"tiers\": [");
        QTest::newRow("names that clean to nothing")
            << QByteArray(R"({"tiers": [{"name": "Gold", "supporters": ["", "  "]}]})");
    }
    void noSupportersInvitesTheFirst() {
        QFETCH(QByteArray, document);
        AboutFixture f(document);
        AboutPage *page = f.open(Store::direct);
        // Loading has to end for the broken document too; otherwise this wait would run into its
        // ten seconds.
        QVERIFY(f.loaded());
        QVERIFY(page->noSupportersText());
        QCOMPARE(page->noSupportersText()->text(),
                 QStringLiteral("No supporters yet. Yours could be the first name here!"));
        QVERIFY(page->noSupportersText()->isVisible());
        QVERIFY(chipNames(page).isEmpty());
    }

    // Names come from outside the program, so tags in them must appear as typed.
    void supporterNamesAreShownAsPlainText() {
        const QByteArray document =
            R"({"tiers": [{"name": "<b>Gold</b>", "supporters": ["<img src=x>", "<a href='y'>z</a>"]}]})";
        AboutFixture f(document);
        AboutPage *page = f.open(Store::direct);
        QVERIFY(f.loaded());
        QCOMPARE(chipNames(page),
                 QStringList({QStringLiteral("<img src=x>"), QStringLiteral("<a href='y'>z</a>")}));
        // A QLabel left at its default format guesses from the text whether it is rich, and would
        // render these names. Hence every label on the page is checked, the tier headings
        // included.
        for (const QLabel *label : page->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void playBuildSellsTipsFromTheStore() {
        AboutFixture f;
        f.store.offered = test::threeTips();
        // Held back so that the loading state can be checked before any tip arrives.
        f.store.holdProducts = true;
        AboutPage *page = f.open(Store::play);
        QVERIFY(page->tipJar());
        QCOMPARE(page->supportersHeading()->text(), QStringLiteral("Supporters"));
        QVERIFY(page->tipLoadingIndicator() && page->tipLoadingIndicator()->isVisible());
        QVERIFY(page->supportButtons().isEmpty());
        // Reaches the page because its products request is already waiting by now.
        f.store.releaseProducts();
        // The store offers four products as 9.99, 1.99, 0.99 and 4.99. The one called other is
        // left out and the tips are sorted by price, so index 0 is tip_small, 1 is tip_medium and
        // 2 is tip_large.
        QTRY_COMPARE_WITH_TIMEOUT(f.supportButtonTexts(),
                                  QStringList({QStringLiteral("Tip $1.99"), QStringLiteral("Tip $4.99"),
                                               QStringLiteral("Tip $9.99")}),
                                  5000);

        QVERIFY(
            hasLabel(page, QStringLiteral("WORDLARK is free, with no ads and no tracking. A tip helps keep "
                                          "it that way.")));

        // Canceled: enabled again, and nothing to say.
        page->supportButtons()[1]->click();
        // The purchase is started within the click, so no wait is needed.
        QCOMPARE(f.store.bought.size(), 1);
        QCOMPARE(f.store.bought[0].id, QStringLiteral("tip_medium"));
        // One purchase at a time: all the tips are disabled, not just the one clicked.
        for (QAbstractButton *tip : page->supportButtons())
            QVERIFY(!tip->isEnabled());
        f.store.deliver({Purchase{QStringLiteral("tip_medium"), Status::canceled, false}});
        // The update may be handled later, so one button is waited for and the others are checked
        // after it.
        QTRY_VERIFY_WITH_TIMEOUT(page->supportButtons().first()->isEnabled(), 5000);
        for (QAbstractButton *tip : page->supportButtons())
            QVERIFY(tip->isEnabled());
        QVERIFY(!page->tipMessage()->isVisible());

        // Pending: still disabled, with word of the wait; then thanks.
        page->supportButtons()[0]->click();
        f.store.deliver({Purchase{QStringLiteral("tip_small"), Status::pending, false}});
        QTRY_VERIFY_WITH_TIMEOUT(page->tipMessage()->isVisible(), 5000);
        QCOMPARE(page->tipMessage()->text(), QStringLiteral("Your tip is waiting on Google Play."));
        for (QAbstractButton *tip : page->supportButtons())
            QVERIFY(!tip->isEnabled());
        f.store.deliver({Purchase{QStringLiteral("tip_small"), Status::purchased, true}});
        // The message is already visible from the pending state, so the wait is for its text to
        // change.
        QTRY_COMPARE_WITH_TIMEOUT(page->tipMessage()->text(),
                                  QStringLiteral("Thank you! Your tip helps keep WORDLARK free."), 5000);
        QVERIFY(page->supportButtons().first()->isEnabled());
        // Of the three updates only the purchased one was completed; completing a canceled or
        // pending one would make this larger.
        QCOMPARE(f.store.completed.size(), 1);
    }

    void playBuildWithoutTipsSaysSo() {
        AboutFixture f;
        f.store.available = false;
        AboutPage *page = f.open(Store::play);
        // An unavailable store must end the loading as well, or the page would show its indicator
        // for good.
        QTRY_VERIFY_WITH_TIMEOUT(!page->tipJar()->loading(), 5000);
        QVERIFY(page->supportButtons().isEmpty());
        // Found by its object name, so a changed text fails the comparison below and not the
        // search.
        auto *none = page->findChild<QLabel *>(QStringLiteral("noTips"));
        QVERIFY(none && none->isVisible());
        QCOMPARE(none->text(), QStringLiteral("Tips aren't available right now."));
    }

    // The first four links go to the platform, while Licenses opens a page inside the window, so
    // it is checked through the navigator.
    void theLinksRowOpensTheSiteAndTheLicences() {
        registerNameFilterNotice(); // as at start-up
        AboutFixture f;
        LinkCatcher links;
        AboutPage *page = f.open(Store::direct);
        // The site's button shows the host alone, though it opens the full address.
        const QString site = QUrl(services::siteUrl()).host();
        for (const QString &label : {site, QStringLiteral("Privacy"), QStringLiteral("Community rules"),
                                     QStringLiteral("Report a problem")}) {
            QAbstractButton *link = f.button(label);
            QVERIFY2(link, qPrintable(label));
            link->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(links.opened.size(), 4, 5000);
        QCOMPARE(links.opened[0], QUrl(services::siteUrl()));
        QCOMPARE(links.opened[1].path(), QStringLiteral("/privacy"));
        QCOMPARE(links.opened[2].path(), QStringLiteral("/rules"));
        // Fully encoded, because the default form of toString() may decode escapes such as %20 and
        // hide a wrongly built subject.
        const QString mail = links.opened[3].toString(QUrl::FullyEncoded);
        QCOMPARE(mail, QStringLiteral("mailto:") + services::supportMail() +
                           QStringLiteral("?subject=WORDLARK%3A%20a%20problem%20to%20report"));

        f.button(QStringLiteral("Licenses"))->click();
        auto *licenses = qobject_cast<LicensesPage *>(f.app->navigator()->top());
        QVERIFY(licenses);
        // Listed because of the registration at the start of this test.
        QVERIFY(licenses->packages().contains(QStringLiteral("Name filter word list")));
        QVERIFY(licenses->packages().contains(QStringLiteral("Qt")));
        // Closing the licences must bring back the same about page, not a new one.
        f.app->navigator()->maybePop();
        QCOMPARE(f.app->navigator()->top(), page);
    }

    // A plain web link has no second address to try, so one refusal is enough for the notice.
    void aLinkThatCannotOpenIsReported() {
        AboutFixture f;
        LinkCatcher links;
        links.answer = [](const QUrl &) { return false; };
        AboutPage *page = f.open(Store::direct);
        page->supportButtons()[0]->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.notice(), QStringLiteral("Couldn't open ") + services::patreonUrl(),
                                  5000);
    }

    void theSplashPageLeadsHere() {
        AboutFixture f;
        // The app makes the page here, not open(), so the fixture's page stays null and loaded()
        // and button() can't be used. The lambda's reference to the fixture holds because the
        // fixture resets the window before it goes.
        f.app->setAboutPage([&f](Settings &) { return new AboutPage(f.options(Store::direct)); });
        QAbstractButton *about = f.app->splash()->aboutButton();
        QVERIFY(about->isVisible());
        QCOMPARE(about->text(), QStringLiteral("About WORDLARK"));
        about->click();
        auto *page = qobject_cast<AboutPage *>(f.app->navigator()->top());
        QVERIFY(page);
        QTest::keyClick(page, Qt::Key_Escape);
        // The cast gives both sides of the comparison the same pointer type.
        QCOMPARE(f.app->navigator()->top(), static_cast<QWidget *>(f.app->splash()));
    }

    void closingThePageDisposesTheJar() {
        AboutFixture f;
        f.store.offered = test::threeTips();
        AboutPage *page = f.open(Store::play);
        // The supporters' download must not outlive the test's server.
        QVERIFY(f.loaded());
        // Turns null when the jar is deleted, which is what the test waits for.
        QPointer<TipJar> jar = page->tipJar();
        QTRY_VERIFY_WITH_TIMEOUT(!jar->loading(), 5000);
        page->findChild<PageBar *>()->backButton()->click();
        // The page and its jar may be deleted from the event loop after the click, so this waits.
        QTRY_VERIFY_WITH_TIMEOUT(!jar, 5000);
        // With the jar gone nobody acts on the update. A jar still listening would complete this
        // purchase, as in the tip test above.
        f.store.deliver({Purchase{QStringLiteral("tip_small"), Status::purchased, true}});
        QVERIFY(f.store.completed.isEmpty());
    }
};

// Enters the class in the shared test registry. The include after it brings in the meta-object,
// needed because the class is declared in a .cpp file.
WORDLARK_TEST(AboutPageTest)
#include "tst_about_page.moc"
