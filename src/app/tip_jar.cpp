/*
 * Runs tips through the purchase service in three coroutines: one loads the products at
 * construction, one starts a purchase, and one handles the store's updates. They share the busy
 * flag and the message, and report through notify(). A purchase that starts leaves busy set until
 * an update ends it. The object can be destroyed while a coroutine waits, so each holds a guarded
 * pointer and checks it before touching members again.
 */
#include "app/tip_jar.h"

#include <algorithm>

namespace wordlark {

namespace {

QString couldNotStart() {
    return QStringLiteral("Google Play couldn't start the tip. Try again in a moment.");
}

} // namespace

const QStringList &TipJar::productIds() {
    static const QStringList ids = {QStringLiteral("tip_small"), QStringLiteral("tip_medium"),
                                    QStringLiteral("tip_large")};
    return ids;
}

TipJar::TipJar(PurchaseService *service, QObject *parent) : QObject(parent), m_service(service) {
    // Failures of the purchase stream are left alone: a tip in flight stays
    // busy until the store says how it ended.
    if (m_service)
        m_subscription = connect(m_service, &PurchaseService::purchasesUpdated, this,
                                 [this](const QList<Purchase> &purchases) { onPurchases(purchases); });
    load();
}

TipJar::~TipJar() {
    dispose();
}

void TipJar::dispose() {
    m_disposed = true;
    disconnect(m_subscription);
}

void TipJar::notify() {
    if (!m_disposed)
        emit changed();
}

QCoro::Task<> TipJar::load() {
    const QPointer<TipJar> self(this);
    // A local copy, because members can't be read once this object may be gone. The service can
    // also vanish between the two waits, hence the second test of it.
    const QPointer<PurchaseService> service = m_service;
    QList<StoreProduct> offered;
    try {
        bool available = false;
        if (service)
            available = co_await service->isAvailable();
        if (available && service)
            offered = co_await service->products(productIds());
    } catch (const std::exception &) {
        offered.clear();
    }
    if (!self)
        co_return;
    // Stable, so products with equal prices keep the store's order.
    std::stable_sort(offered.begin(), offered.end(),
                     [](const StoreProduct &a, const StoreProduct &b) { return a.rawPrice < b.rawPrice; });
    m_products = std::move(offered);
    m_loading = false;
    notify();
}

void TipJar::tip(StoreProduct product) {
    // The task is dropped on purpose: a QCoro task runs on without being awaited, and its outcome
    // shows in busy(), message() and changed().
    buy(std::move(product));
}

QCoro::Task<> TipJar::buy(StoreProduct product) {
    const QPointer<TipJar> self(this);
    m_busy = true;
    m_message.reset();
    notify();
    bool started = false;
    try {
        if (const QPointer<PurchaseService> service = m_service)
            started = co_await service->buyConsumable(std::move(product));
    } catch (const std::exception &) {
        started = false;
    }
    // After a successful start busy stays set; onPurchases() clears it when the outcome arrives.
    if (!self || started)
        co_return;
    m_busy = false;
    m_message = couldNotStart();
    notify();
}

// Takes the list by value so that it lives in the coroutine's frame across the waits.
QCoro::Task<> TipJar::onPurchases(QList<Purchase> purchases) {
    const QPointer<TipJar> self(this);
    for (const Purchase &purchase : purchases) {
        switch (purchase.status) {
        case Purchase::Status::pending:
            m_message = QStringLiteral("Your tip is waiting on Google Play.");
            break;
        case Purchase::Status::purchased:
        case Purchase::Status::restored:
            m_message = QStringLiteral("Thank you! Your tip helps keep WORDLARK free.");
            m_busy = false;
            break;
        case Purchase::Status::error:
            m_message = QStringLiteral("The tip didn't go through. You haven't been charged.");
            m_busy = false;
            break;
        // Backing out sets no message and only frees the buttons.
        case Purchase::Status::canceled:
            m_busy = false;
            break;
        }
        if (!purchase.needsCompletion)
            continue;
        try {
            if (const QPointer<PurchaseService> service = m_service)
                co_await service->completePurchase(purchase);
        } catch (const std::exception &) {
            // The store offers the purchase again in a later update.
        }
        if (!self)
            co_return;
    }
    // One signal covers the whole list; if several purchases set a message, the last one's stays.
    notify();
}

} // namespace wordlark

#include "moc_tip_jar.cpp"
