/*
 * Passes addresses to the system through one replaceable function. openLink() accepts web and mail
 * addresses and raises a notice on failure, while openInStoreApp() accepts three store schemes and
 * reports only through its result. Both end in handOver(), which turns a standard exception into
 * false.
 */
#include "app/ui/open_link.h"

#include "app/ui/notice_overlay.h"

#include <QDesktopServices>

namespace wordlark {

namespace {

LinkOpener &opener() {
    static LinkOpener current = [](const QUrl &address) { return QDesktopServices::openUrl(address); };
    return current;
}

bool opensSafely(const QUrl &address) {
    const QString scheme = address.scheme().toLower();
    // A mail address has no host; its recipient is in the path, so that is the part required here.
    if (scheme == QLatin1String("mailto"))
        return !address.path().isEmpty();
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !address.host().isEmpty();
}

bool isStoreLink(const QUrl &link) {
    const QString scheme = link.scheme().toLower();
    return scheme == QLatin1String("market") || scheme == QLatin1String("ms-windows-store") ||
           scheme == QLatin1String("steam");
}

bool handOver(const QUrl &url) {
    try {
        return opener()(url);
    } catch (const std::exception &) {
        return false;
    }
}

bool tryOpen(const QString &address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && opensSafely(url) && handOver(url);
}

} // namespace

QCoro::Task<> openLink(QPointer<QWidget> context, QString address) {
    // If the context widget is gone by now, a failure passes without a notice.
    if (!tryOpen(address) && context)
        showNotice(context, QStringLiteral("Couldn't open ") + address);
    co_return;
}

bool openInStoreApp(const QUrl &link) {
    return link.isValid() && isStoreLink(link) && handOver(link);
}

LinkOpener setLinkOpener(LinkOpener replacement) {
    // Gives back the previous opener, so the caller can restore it later.
    return std::exchange(opener(), std::move(replacement));
}

} // namespace wordlark
