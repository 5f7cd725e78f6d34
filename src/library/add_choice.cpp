/*
 * Accepts typed text as a link only with an http or https scheme and a host, so
 * "example.com/a.puz" without a scheme gives nothing.
 */
#include "library/add_choice.h"

#include <QUrl>

namespace wordlark {

std::optional<AddLink> webLink(const QString &text) {
    const QString trimmed = text.trimmed();
    const QUrl address(trimmed);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        address.host().isEmpty())
        return std::nullopt;
    return AddLink{trimmed};
}

} // namespace wordlark
