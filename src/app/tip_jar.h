#pragma once

#include "app/purchase_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

namespace wordlark {

// The in-app tips of the Google Play build. Tips unlock nothing; they only
// say thank you. Emits changed() on every change until it is disposed.
class TipJar : public QObject {
    Q_OBJECT
public:
    // The products offered as tips, whichever of them the store has.
    static const QStringList &productIds();

    // `service` may be nullptr (no in-app purchases here): no tips are offered.
    explicit TipJar(PurchaseService *service, QObject *parent = nullptr);
    ~TipJar() override;

    const QList<StoreProduct> &products() const { return m_products; } // cheapest first
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &message() const { return m_message; }
    bool disposed() const { return m_disposed; }

    void tip(StoreProduct product);
    // Stops listening to the store; no change is reported afterwards.
    void dispose();

signals:
    void changed();

private:
    QCoro::Task<> load();
    QCoro::Task<> buy(StoreProduct product);
    QCoro::Task<> onPurchases(QList<Purchase> purchases);
    void notify();

    QPointer<PurchaseService> m_service;
    QMetaObject::Connection m_subscription;
    QList<StoreProduct> m_products;
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_message;
    bool m_disposed = false;
};

} // namespace wordlark
