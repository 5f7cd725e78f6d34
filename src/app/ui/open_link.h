#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace wordlark {

// Hands an address to the platform; false when it could not be opened.
using LinkOpener = std::function<bool(const QUrl &address)>;

// Opens a web page or a mail link with the platform's opener. When that
// fails, and `context` is still on screen, shows "Couldn't open " + address.
// Only web and mail addresses are opened: addresses come from catalogs and
// feeds too, and another scheme could start any program on the machine.
QCoro::Task<> openLink(QPointer<QWidget> context, QString address);

// Hands a store application's own link (Google Play's market:, the Microsoft
// Store's ms-windows-store:, Steam's steam:) to the platform; false when it
// could not. Shows nothing: callers fall back to the store's web page.
bool openInStoreApp(const QUrl &link);

// Replaces the platform's opener (tests), giving back the one in force.
LinkOpener setLinkOpener(LinkOpener opener);

} // namespace wordlark
