#include "app/purchase_service.h"

namespace wordlark {

PurchaseService *platformPurchaseService() {
    // Google Play Billing exists only on the phone; no desktop build sells in the application.
    return nullptr;
}

} // namespace wordlark

#include "moc_purchase_service.cpp"
