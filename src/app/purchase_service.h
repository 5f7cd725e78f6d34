#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace wordlark {

// A product the store sells in the application.
struct StoreProduct {
    QString id;
    QString price; // as the store formats it for the buyer
    double rawPrice = 0;
};

// One purchase as the store reports it.
struct Purchase {
    enum class Status { pending, purchased, restored, error, canceled };
    QString productId;
    Status status = Status::pending;
    bool needsCompletion = false; // the store waits for the application to acknowledge it
};

// The platform's in-app purchase service (Google Play Billing on the phone).
// Desktop builds have none.
class PurchaseService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<bool> isAvailable() = 0;
    // The products among `ids` the store offers. Throws when it cannot say.
    virtual QCoro::Task<QList<StoreProduct>> products(QStringList ids) = 0;
    // Starts buying a consumable product (the same one can be bought again);
    // false or a throw when the purchase could not start. The outcome arrives
    // through purchasesUpdated.
    virtual QCoro::Task<bool> buyConsumable(StoreProduct product) = 0;
    // Acknowledges a purchase that needs it.
    virtual QCoro::Task<> completePurchase(Purchase purchase) = 0;

signals:
    void purchasesUpdated(const QList<Purchase> &purchases);
    void purchaseStreamFailed(const QString &error);
};

// The service of this platform, or nullptr where there is none.
PurchaseService *platformPurchaseService();

} // namespace wordlark
