/*
 * Maps a fixed set of request paths to files in the Qt resource system and hands back their bytes
 * with a content type. A request path is used only as a lookup key, never to build a file name.
 */
#include "relay/tv_page.h"

#include <QFile>
#include <QHash>

namespace wordlark {

namespace {

struct Served {
    const char *resource;
    const char *contentType;
};

// Returned by reference, so the iterator and the end that tvPageFile() compares belong to the same
// table.
const QHash<QByteArray, Served> &servedFiles() {
    static const QHash<QByteArray, Served> files{
        {"/tv", {":/tv/index.html", "text/html; charset=utf-8"}},
        {"/tv/", {":/tv/index.html", "text/html; charset=utf-8"}},
        {"/tv/tv.css", {":/tv/tv.css", "text/css; charset=utf-8"}},
        {"/tv/tv.js", {":/tv/tv.js", "text/javascript; charset=utf-8"}},
        {"/tv/icon.svg", {":/tv/icon.svg", "image/svg+xml"}},
    };
    return files;
}

} // namespace

// The match is byte for byte, so a query has to be cut off first: "/tv/tv.js?x" finds nothing.
std::optional<TvPageFile> tvPageFile(QByteArrayView path) {
    const auto found = servedFiles().constFind(path.toByteArray());
    if (found == servedFiles().constEnd())
        return std::nullopt;
    QFile file(QString::fromLatin1(found->resource));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return TvPageFile{found->contentType, file.readAll()};
}

QByteArray tvPageHeaders() {
    return "X-Content-Type-Options: nosniff\r\n"
           "Referrer-Policy: no-referrer\r\n"
           "Content-Security-Policy: default-src 'self'; script-src 'self' https://www.gstatic.com; "
           "connect-src 'self' ws: wss:; img-src 'self' data:; style-src 'self'; base-uri 'none'; "
           "form-action 'none'; frame-ancestors 'none'\r\n";
}

} // namespace wordlark
