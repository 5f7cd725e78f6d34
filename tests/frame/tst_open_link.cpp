/*
 * Checks which addresses are handed to the platform and what the user is told when one is not
 * opened. No real browser is started: each test installs its own opener with setLinkOpener, which
 * returns the previous one, and a scope guard puts that back. openLink gives a task that
 * test::runTask runs, and its failures appear as a notice in the window, while openInStoreApp
 * simply answers true or false.
 */
#include "app/ui/navigator.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/open_link.h"
#include "app/ui/wordlark_app.h"
#include "testsupport/run_task.h"
#include "testsupport/test_registry.h"

#include <QScopeGuard>
#include <QTest>

using namespace wordlark;

class OpenLinkTest : public QObject {
    Q_OBJECT

private slots:
    void opensWebAndMailLinksOnly_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens"); // what the platform answers
        // Handed over means the opener was called at all; fails means the user sees a notice. The
        // two differ when the platform refuses: the opener is called, answers false, and the
        // notice still comes.
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<bool>("fails");
        const QString page = QStringLiteral("https://wordlark.example/feeds");
        QTest::newRow("web page") << page << true << true << false;
        QTest::newRow("mail") << QStringLiteral("mailto:help@wordlark.example?subject=a%20problem") << true
                              << true << false;
        QTest::newRow("platform refuses") << page << false << true << true;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << true << false << true;
        QTest::newRow("other scheme") << QStringLiteral("ms-msdt:/id PCWDiagnostic") << true << false << true;
        // An accepted scheme is not enough: without a host the address is turned down before the
        // opener sees it.
        QTest::newRow("no host") << QStringLiteral("https:///feeds") << true << false << true;
        QTest::newRow("not an address") << QStringLiteral("<b>feeds</b>") << true << false << true;
    }
    void opensWebAndMailLinksOnly() {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        QFETCH(bool, handedOver);
        QFETCH(bool, fails);
        QList<QUrl> opened;
        const LinkOpener previous = setLinkOpener([&](const QUrl &url) {
            opened.append(url);
            return opens;
        });
        // The guard also runs when a failed check returns early. It is declared after the list, so
        // it is destroyed first, and the opener that refers to the list is replaced while the list
        // still exists.
        const auto restore = qScopeGuard([&] { setLinkOpener(previous); });
        WordlarkApp app;
        // Keeps the notice from expiring before its text is read.
        app.notices()->setPassingMs(60000);
        app.resize(800, 600);
        app.show();
        test::runTask(openLink(app.navigator(), address));
        QCOMPARE(opened.size(), handedOver ? 1 : 0);
        // The notice repeats the address exactly as it was given, including the row that contains
        // markup. After a success there is no text at all.
        QCOMPARE(app.notices()->currentText(),
                 fails ? QStringLiteral("Couldn't open ") + address : QString());
    }

    void aFailingOpenerOrAGoneScreenShowsNoMoreThanTheNotice() {
        // The lambda only throws, so its return type would be deduced as void without the explicit
        // bool. The exception must not escape from the task; it ends in the same notice as a
        // refusal.
        const LinkOpener previous =
            setLinkOpener([](const QUrl &) -> bool { throw std::runtime_error("no browser"); });
        const auto restore = qScopeGuard([&] { setLinkOpener(previous); });
        WordlarkApp app;
        app.notices()->setPassingMs(60000);
        app.show();
        test::runTask(openLink(app.navigator(), QStringLiteral("https://wordlark.example")));
        QCOMPARE(app.notices()->currentText(), QStringLiteral("Couldn't open https://wordlark.example"));
        // Clears the first notice, so that one found after the next call could only come from that
        // call.
        app.notices()->dismiss();
        // With no widget to show a notice on, the failure has to end quietly.
        test::runTask(openLink(nullptr, QStringLiteral("https://wordlark.example")));
        QVERIFY(!app.notices()->isShowing());
    }

    void storeLinksGoOnlyToStoreApplications_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("Google Play") << QStringLiteral("market://details?id=com.wordlark.example") << true;
        QTest::newRow("Microsoft Store")
            << QStringLiteral("ms-windows-store://review/?ProductId=9ABC") << true;
        QTest::newRow("Steam") << QStringLiteral("steam://store/480") << true;
        // The same kind of address that openLink accepts is turned down here, because it would
        // open a browser and not a store application.
        QTest::newRow("web page") << QStringLiteral("https://wordlark.example") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    }
    void storeLinksGoOnlyToStoreApplications() {
        QFETCH(QString, link);
        QFETCH(bool, handedOver);
        QList<QUrl> opened;
        // Captured by reference, so changing it later changes what the installed opener answers.
        bool answer = true;
        const LinkOpener previous = setLinkOpener([&](const QUrl &url) {
            opened.append(url);
            return answer;
        });
        const auto restore = qScopeGuard([&] { setLinkOpener(previous); });
        QCOMPARE(openInStoreApp(QUrl(link)), handedOver);
        QCOMPARE(opened.size(), handedOver ? 1 : 0);
        // Second round, after the call count has been checked: when the platform says no, a store
        // link must give false too. The other rows were false already and stay so.
        answer = false;
        QVERIFY(!openInStoreApp(QUrl(link)));
    }
};

WORDLARK_TEST(OpenLinkTest)
#include "tst_open_link.moc"
