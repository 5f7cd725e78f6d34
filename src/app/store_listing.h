#pragma once

#include "app/store.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace wordlark {

// Where a store build asks for a review: the store's own application first,
// its web page when that cannot be opened.
struct StoreListing {
    QString label;
    QUrl appLink;
    QUrl webLink;
};

// The review target of `store`; none for the direct build, which has no listing.
std::optional<StoreListing> reviewListing(Store store = currentStore());

} // namespace wordlark
