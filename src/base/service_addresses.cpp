/*
 * Builds the program's service addresses from constants of the build settings. Pages and documents
 * of the site go through site(), which appends a fixed path to the base address; the others are
 * returned as configured, except that the TV page falls back to one derived from the relay and the
 * report address is assembled as a mail link.
 */
#include "base/service_addresses.h"

#include "wordlark/build_settings.h"

#include <QUrl>

namespace wordlark::services {

namespace {

// Strips every trailing slash from the base, and the paths bring their own leading one, so the
// join has exactly one however the setting is written. An empty path gives the bare base.
QString site(const char *path) {
    QString base = QString::fromUtf8(build::kSiteUrl);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1String(path);
}

} // namespace

QString siteUrl() {
    return site("");
}
QString relayUrl() {
    return QString::fromUtf8(build::kRelayUrl);
}
QString catalogUrl() {
    return site("/sources.json");
}
QString starterFeedUrl() {
    return site("/feed.xml");
}
QString feedsPageUrl() {
    return site("/feeds");
}
QString tvPageUrl() {
    const QString configured = QString::fromUtf8(build::kTvPageUrl);
    // A TV page of its own in the build wins; without one, the relay is taken to serve the page.
    return configured.isEmpty() ? relayTvPageUrl(relayUrl()) : configured;
}
QString relayTvPageUrl(const QString &relayUrl) {
    // Browsers load pages over http, not ws, so wss becomes https and ws becomes http; other
    // schemes stay as they are.
    QUrl url(relayUrl);
    if (url.scheme() == QLatin1String("wss"))
        url.setScheme(QStringLiteral("https"));
    else if (url.scheme() == QLatin1String("ws"))
        url.setScheme(QStringLiteral("http"));
    // Query and fragment must go first, or the appended "/tv" would end up inside them instead of
    // in the path.
    QString address = url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    return address + QStringLiteral("/tv");
}
QString inviteLinkBase() {
    return site("/join/");
}
QString supportersUrl() {
    return site("/supporters.json");
}
QString privacyUrl() {
    return site("/privacy");
}
QString rulesUrl() {
    return site("/rules");
}
QString supportMail() {
    return QString::fromUtf8(build::kSupportMail);
}
QString problemReportUrl() {
    // Every character of the subject outside the unreserved set is escaped, its
    // colon and spaces included, so every mail program reads it the same way.
    return QStringLiteral("mailto:") + supportMail() + QStringLiteral("?subject=") +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(build::kSupportSubject)));
}
QString patreonUrl() {
    return QString::fromUtf8(build::kPatreonUrl);
}
QString kofiUrl() {
    return QString::fromUtf8(build::kKofiUrl);
}
QString storePageUrl() {
    return QString::fromUtf8(build::kStorePageUrl);
}
QString storeAppId() {
    return QString::fromUtf8(build::kStoreAppId);
}
QString castAppId() {
    return QString::fromUtf8(build::kCastAppId);
}
QString makerName() {
    return QString::fromUtf8(build::kMakerName);
}

} // namespace wordlark::services
