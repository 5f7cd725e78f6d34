#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace wordlark {

// One file of the TV page, as the relay serves it.
struct TvPageFile {
    QByteArray contentType;
    QByteArray body;
};

// The TV page at /tv (and /tv/), and its files under /tv/; nothing for any
// other path. Only the page's own files are served, by exact name.
std::optional<TvPageFile> tvPageFile(QByteArrayView path);

// Headers for the page's files: no sniffing, no referrer, and scripts only
// from the relay itself (and the Cast receiver library on a Cast device).
QByteArray tvPageHeaders();

} // namespace wordlark
