/*
 * Downloads the catalog and reads its JSON into puzzle sources. An Error while fetching and a
 * document without a usable source both end as an empty optional.
 */
#include "sources/catalog_fetch.h"

#include "base/errors.h"
#include "base/outside_json.h"
#include "sources/download.h"

namespace wordlark {

namespace {

constexpr int kMaxCatalogSources = 100;

} // namespace

std::optional<QList<PuzzleSource>> readCatalog(const QByteArray &bytes) {
    // Passing through QString replaces malformed UTF-8 with U+FFFD before the parser sees it.
    const Json document = tryParseOutsideJson(QString::fromUtf8(bytes).toUtf8()).value_or(Json());
    const Json &sources = field(document, "sources");
    if (!sources.is_array())
        return std::nullopt;
    QList<PuzzleSource> catalog;
    // The limit counts entries examined: with 150 entries, 10 unusable among the first 100, the
    // catalog holds 90.
    for (std::size_t i = 0; i < sources.size() && i < kMaxCatalogSources; ++i) {
        if (auto source = PuzzleSource::fromJson(sources[i]))
            catalog.append(std::move(*source));
    }
    if (catalog.isEmpty())
        return std::nullopt;
    return catalog;
}

QCoro::Task<std::optional<QList<PuzzleSource>>> fetchCatalog(QUrl address) {
    try {
        const DownloadResult result = co_await download(address, kCatalogDownloadLimit);
        co_return readCatalog(result.bytes);
    } catch (const Error &) {
        co_return std::nullopt;
    }
}

} // namespace wordlark
