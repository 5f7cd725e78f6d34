/*
 * Answers store calls from public fields and records what it was asked, so a test controls both
 * sides of a purchase. Starting a purchase says nothing of its outcome: that arrives when the test
 * calls deliver().
 */
#pragma once

#include "app/purchase_service.h"

#include <QCoro/QCoroSignal>

#include <chrono>
#include <stdexcept>

namespace wordlark::test {

// An in-app store the test drives: what it offers, whether buying starts,
// and which purchase updates arrive when.
class FakePurchaseService : public PurchaseService {
    Q_OBJECT
public:
    bool available = true;
    QList<StoreProduct> offered;
    // Looked at after the wait for release, so a held request can still be made to fail.
    bool productsFail = false;
    bool holdProducts = false; // products() waits for releaseProducts()
    // With refuses, buyConsumable() returns false; with throws, the exception reaches whoever
    // awaits the task.
    enum class Start { starts, refuses, throws } start = Start::starts;

    // Holds the ids of the latest request, while the two lists below grow with each call.
    QStringList askedFor;
    QList<StoreProduct> bought;
    QList<Purchase> completed;

    // The signal isn't remembered: it frees a products() call that is already waiting, not a later
    // one.
    void releaseProducts() { emit productsReleased(); }
    void deliver(const QList<Purchase> &purchases) { emit purchasesUpdated(purchases); }

    QCoro::Task<bool> isAvailable() override { co_return available; }

    QCoro::Task<QList<StoreProduct>> products(QStringList ids) override {
        askedFor = ids;
        // After 20 seconds without a release the request goes on as if released.
        if (holdProducts)
            co_await qCoro(this, &FakePurchaseService::productsReleased, std::chrono::seconds(20));
        if (productsFail)
            throw std::runtime_error("the store did not answer");
        // The answer keeps the order of offered, not of ids, and leaves out ids that aren't
        // offered.
        QList<StoreProduct> result;
        for (const StoreProduct &product : offered)
            if (ids.contains(product.id))
                result.append(product);
        co_return result;
    }

    QCoro::Task<bool> buyConsumable(StoreProduct product) override {
        // Recorded before the outcome is chosen, so refused and failed attempts count too.
        bought.append(product);
        if (start == Start::throws)
            throw std::runtime_error("billing is not set up");
        co_return start == Start::starts;
    }

    QCoro::Task<> completePurchase(Purchase purchase) override {
        completed.append(purchase);
        co_return;
    }

signals:
    void productsReleased();
};

// Out of price order and with a product that is no tip, so sorting and filtering show in the
// result.
inline QList<StoreProduct> threeTips() {
    return {{QStringLiteral("tip_large"), QStringLiteral("$9.99"), 9.99},
            {QStringLiteral("tip_small"), QStringLiteral("$1.99"), 1.99},
            {QStringLiteral("other"), QStringLiteral("$0.99"), 0.99},
            {QStringLiteral("tip_medium"), QStringLiteral("$4.99"), 4.99}};
}

} // namespace wordlark::test
