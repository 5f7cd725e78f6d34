#pragma once

#include <QString>

// Addresses of the maker's services. All of them derive from two settings of
// the build (the site's base address and the relay address), so one build
// option points every one of them elsewhere.
namespace wordlark::services {

QString siteUrl();        // base address, no trailing "/"
QString relayUrl();       // the relay's WebSocket address
QString catalogUrl();     // sources catalog document
QString starterFeedUrl(); // the maker's starter feed
QString feedsPageUrl();   // the page that presents the maker's feeds
QString tvPageUrl();      // the TV page that joins a game by code
// The page a relay serves at /tv: its address with "ws" made "http".
QString relayTvPageUrl(const QString &relayUrl);
QString inviteLinkBase(); // invitation links: this + code
QString supportersUrl();  // supporters document
QString privacyUrl();
QString rulesUrl();
QString supportMail();
// A mail to the support address with the subject of problem reports.
QString problemReportUrl();
QString patreonUrl();
QString kofiUrl();
QString storePageUrl(); // this build's page in its store
QString storeAppId();   // this build's id in its store
QString castAppId();    // Cast receiver application id
QString makerName();

} // namespace wordlark::services
