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
    if (scheme == QLatin1String("mailto"))
        return !address.path().isEmpty();
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !address.host().isEmpty();
}

bool tryOpen(const QString &address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !opensSafely(url))
        return false;
    try {
        return opener()(url);
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

QCoro::Task<> openLink(QPointer<QWidget> context, QString address) {
    if (!tryOpen(address) && context)
        showNotice(context, QStringLiteral("Couldn't open ") + address);
    co_return;
}

LinkOpener setLinkOpener(LinkOpener replacement) {
    return std::exchange(opener(), std::move(replacement));
}

} // namespace wordlark
