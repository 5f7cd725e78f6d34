/*
 * Drives TipJar through a fake purchase service and checks its products, busy state, message and
 * changed signal. A test sets up m_store first, then creates a jar on it, waits until loading
 * ends, starts a tip and delivers purchase updates by hand. Answers may arrive through the event
 * loop, so the tests wait for a state or a signal count before they compare. The jar holds a plain
 * pointer to the store, which is why each jar is local to its test and gone before cleanup().
 */
#include "app/tip_jar.h"
#include "fake_purchase_service.h"
#include "testsupport/test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace wordlark;
using test::FakePurchaseService;
using Status = Purchase::Status;

namespace {

QStringList prices(const TipJar &jar) {
    QStringList result;
    for (const StoreProduct &product : jar.products())
        result.append(product.price);
    return result;
}

// Full copies of the texts the jar shows; a change of wording there has to be made here too.
const QString kThanks = QStringLiteral("Thank you! Your tip helps keep WORDLARK free.");
const QString kWaiting = QStringLiteral("Your tip is waiting on Google Play.");
const QString kFailed = QStringLiteral("The tip didn't go through. You haven't been charged.");
const QString kNoStart = QStringLiteral("Google Play couldn't start the tip. Try again in a moment.");

} // namespace

class TipJarTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakePurchaseService> m_store;

    // Gives a jar whose products have arrived, or null after 5 seconds. QVERIFY returns without a
    // value and so can't be used in here; callers have to check the pointer themselves before
    // using it.
    std::unique_ptr<TipJar> loadedJar() {
        auto jar = std::make_unique<TipJar>(m_store.get());
        if (!QTest::qWaitFor([&] { return !jar->loading(); }, 5000))
            return nullptr;
        return jar;
    }

private slots:
    void init() {
        m_store = std::make_unique<FakePurchaseService>();
        m_store->offered = test::threeTips();
    }
    void cleanup() { m_store.reset(); }

    void offersTheTipsCheapestFirst() {
        // Holding the answer back keeps the jar in its loading state long enough to look at it;
        // without this the products could arrive before the first checks.
        m_store->holdProducts = true;
        TipJar jar(m_store.get());
        QSignalSpy changes(&jar, &TipJar::changed);
        QVERIFY(jar.loading());
        QVERIFY(jar.products().isEmpty());
        m_store->releaseProducts();
        QTRY_VERIFY_WITH_TIMEOUT(!jar.loading(), 5000);
        // The whole load is announced by a single signal, not one for each product.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(m_store->askedFor, QStringList({QStringLiteral("tip_small"), QStringLiteral("tip_medium"),
                                                 QStringLiteral("tip_large")}));
        QCOMPARE(prices(jar),
                 QStringList({QStringLiteral("$1.99"), QStringLiteral("$4.99"), QStringLiteral("$9.99")}));
        QVERIFY(!jar.busy());
        QVERIFY(!jar.message());
    }

    void noStoreOrAFailingOneOffersNothing_data() {
        QTest::addColumn<bool>("hasService");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("fails");
        // With no service the jar gets a null pointer, so the other two columns have no effect in
        // this row.
        QTest::newRow("no service") << false << true << false;
        QTest::newRow("unavailable") << true << false << false;
        QTest::newRow("query fails") << true << true << true;
    }
    void noStoreOrAFailingOneOffersNothing() {
        QFETCH(bool, hasService);
        QFETCH(bool, available);
        QFETCH(bool, fails);
        m_store->available = available;
        m_store->productsFail = fails;
        TipJar jar(hasService ? m_store.get() : nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!jar.loading(), 5000);
        QVERIFY(jar.products().isEmpty());
        // A shop that can't be reached is silent: the list is empty and no error text appears.
        QVERIFY(!jar.message());
    }

    void purchaseUpdatesSetBusyAndTheMessage_data() {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("message");
        QTest::newRow("pending") << QList<int>{int(Status::pending)} << true << kWaiting;
        QTest::newRow("purchased") << QList<int>{int(Status::purchased)} << false << kThanks;
        QTest::newRow("restored") << QList<int>{int(Status::restored)} << false << kThanks;
        QTest::newRow("error") << QList<int>{int(Status::error)} << false << kFailed;
        // A cancelled purchase sets no message of its own. The next row shows that it doesn't
        // clear an earlier one either: busy ends, but the waiting text from the pending update
        // stays.
        QTest::newRow("canceled") << QList<int>{int(Status::canceled)} << false << QString();
        QTest::newRow("pending, then canceled keeps the message")
            << QList<int>{int(Status::pending), int(Status::canceled)} << false << kWaiting;
    }
    void purchaseUpdatesSetBusyAndTheMessage() {
        QFETCH(QList<int>, statuses);
        QFETCH(bool, busy);
        QFETCH(QString, message);
        auto jar = loadedJar();
        QVERIFY2(jar, "the tips did not load");
        jar->tip(jar->products().first());
        // The request may reach the store after tip() has returned, so this waits for it. Updates
        // are delivered after that, as they would be in a real purchase.
        QTRY_VERIFY_WITH_TIMEOUT(m_store->bought.size() == 1, 5000);
        QCOMPARE(m_store->bought.first().id, QStringLiteral("tip_small"));
        QVERIFY(jar->busy());
        // Attached after the tip has started, so the count covers the deliveries alone. Each
        // deliver() call must give one signal: two for the row with pending and canceled.
        QSignalSpy changes(jar.get(), &TipJar::changed);
        for (int status : statuses)
            m_store->deliver({Purchase{QStringLiteral("tip_small"), Status(status), false}});
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), int(statuses.size()), 5000);
        QCOMPARE(jar->busy(), busy);
        QCOMPARE(jar->message().value_or(QString()), message);
    }

    void purchasesThatNeedItAreCompletedBeforeListenersHear() {
        auto jar = loadedJar();
        QVERIFY2(jar, "the tips did not load");
        jar->tip(jar->products().last());
        QSignalSpy changes(jar.get(), &TipJar::changed);
        // Three purchases in one delivery. The last field says whether a purchase still has to be
        // completed, so the restored one in the middle must be passed over and the other two
        // completed in the order given.
        m_store->deliver({Purchase{QStringLiteral("tip_large"), Status::purchased, true},
                          Purchase{QStringLiteral("tip_small"), Status::restored, false},
                          Purchase{QStringLiteral("tip_medium"), Status::purchased, true}});
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, 5000);
        // Checked as soon as the signal has been seen, with no further wait: by then both
        // completions must already have been requested. One delivery gives one signal, however
        // many purchases it holds.
        QCOMPARE(m_store->completed.size(), 2);
        QCOMPARE(m_store->completed[0].productId, QStringLiteral("tip_large"));
        QCOMPARE(m_store->completed[1].productId, QStringLiteral("tip_medium"));
        QCOMPARE(jar->message().value_or(QString()), kThanks);
    }

    void aTipThatCannotStartSaysSo_data() {
        QTest::addColumn<int>("start");
        QTest::newRow("refused") << int(FakePurchaseService::Start::refuses);
        QTest::newRow("thrown") << int(FakePurchaseService::Start::throws);
    }
    void aTipThatCannotStartSaysSo() {
        QFETCH(int, start);
        m_store->start = FakePurchaseService::Start(start);
        auto jar = loadedJar();
        QVERIFY2(jar, "the tips did not load");
        // Puts the failed-tip text in place first, so the last check proves that the new message
        // replaces an old one and doesn't merely fill an empty field.
        m_store->deliver({Purchase{QStringLiteral("tip_small"), Status::error, false}});
        QTRY_VERIFY_WITH_TIMEOUT(jar->message().has_value(), 5000);
        QSignalSpy changes(jar.get(), &TipJar::changed);
        jar->tip(jar->products().first());
        // A tip that fails to start signals twice. Waiting for both avoids checking the state in
        // between, when the jar is still busy.
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 2, 5000);
        QVERIFY(!jar->busy());
        QCOMPARE(jar->message().value_or(QString()), kNoStart);
    }

    void aTipClearsTheLastMessage() {
        auto jar = loadedJar();
        QVERIFY2(jar, "the tips did not load");
        m_store->deliver({Purchase{QStringLiteral("tip_small"), Status::error, false}});
        QTRY_VERIFY_WITH_TIMEOUT(jar->message().has_value(), 5000);
        jar->tip(jar->products().first());
        // Checked without waiting: tip() has to set busy and drop the old message before it
        // returns.
        QVERIFY(jar->busy());
        QVERIFY(!jar->message());
    }

    void nothingIsReportedAfterDispose() {
        m_store->holdProducts = true;
        TipJar jar(m_store.get());
        QSignalSpy changes(&jar, &TipJar::changed);
        jar.dispose();
        QVERIFY(jar.disposed());
        m_store->releaseProducts();
        // Loading still ends after dispose(), but without a signal.
        QTRY_VERIFY_WITH_TIMEOUT(!jar.loading(), 5000);
        m_store->deliver({Purchase{QStringLiteral("tip_small"), Status::purchased, true}});
        // Absence can't be waited for, so the event loop runs for 50 ms to give a stray signal the
        // chance to appear.
        QTest::qWait(50);
        QCOMPARE(changes.size(), 0);
        QVERIFY(m_store->completed.isEmpty()); // no longer subscribed
    }

    void aJarGoneBeforeTheStoreAnswersIsLeftAlone() {
        m_store->holdProducts = true;
        auto jar = std::make_unique<TipJar>(m_store.get());
        // Destroys the jar while its product request is still open. The late answer, and the
        // delivery after it, must not reach the dead object; a purchase that needs completing
        // would show up in completed if a subscription were left.
        jar.reset();
        m_store->releaseProducts();
        QTest::qWait(50);
        m_store->deliver({Purchase{QStringLiteral("tip_small"), Status::purchased, true}});
        QVERIFY(m_store->completed.isEmpty());
    }
};

WORDLARK_TEST(TipJarTest)
#include "tst_tip_jar.moc"
