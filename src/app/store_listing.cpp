/*
 * Builds the review label and links for each store, all from one app id and one web address.
 */
#include "app/store_listing.h"

#include "base/service_addresses.h"

namespace wordlark {

namespace {

// Encoding keeps the id in one piece inside the link: "a&b" would become "a%26b".
QUrl appLink(const char *prefix) {
    return QUrl(QString::fromLatin1(prefix) +
                    QString::fromLatin1(QUrl::toPercentEncoding(services::storeAppId())),
                QUrl::StrictMode);
}

} // namespace

std::optional<StoreListing> reviewListing(Store store) {
    const QUrl web(services::storePageUrl(), QUrl::StrictMode);
    // There is no default case, so a compiler can warn when a new Store value is not handled.
    switch (store) {
    case Store::play:
        return StoreListing{QStringLiteral("Rate and review on Google Play"), appLink("market://details?id="),
                            web};
    case Store::microsoft:
        return StoreListing{QStringLiteral("Rate and review in the Microsoft Store"),
                            appLink("ms-windows-store://review/?ProductId="), web};
    case Store::steam:
        return StoreListing{QStringLiteral("Review on Steam"), appLink("steam://store/"), web};
    case Store::direct:
        break;
    }
    return std::nullopt;
}

} // namespace wordlark
