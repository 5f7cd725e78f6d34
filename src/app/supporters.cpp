/*
 * Turns a downloaded JSON document into tiers of supporter names, skipping entries of the wrong
 * shape. fetchSupporters() passes the downloaded bytes to readSupporters(), which limits the
 * number of tiers, the names in each and their lengths.
 */
#include "app/supporters.h"

#include "base/errors.h"
#include "base/outside_json.h"
#include "puzzle/clean_text.h"
#include "sources/download.h"

namespace wordlark {

namespace {

constexpr std::size_t kMaxTiers = 5;
constexpr std::size_t kMaxNamesPerTier = 500;
constexpr int kTierNameLimit = 40;
constexpr int kSupporterNameLimit = 60;

// get_ref() throws for a value that is not a string, so callers test is_string() first.
QString cleaned(const Json &text, int limit) {
    return cleanText(toQString(text.get_ref<const std::string &>()), limit);
}

} // namespace

QList<SupporterTier> readSupporters(const QByteArray &bytes) {
    // Malformed UTF-8 is replaced rather than refused.
    const Json document = tryParseOutsideJson(QString::fromUtf8(bytes).toUtf8()).value_or(Json());
    const Json &tiers = field(document, "tiers");
    if (!tiers.is_array())
        return {};
    QList<SupporterTier> result;
    // The limit counts entries examined, not kept: one bad entry among the first five leaves at
    // most four tiers.
    for (std::size_t i = 0; i < tiers.size() && i < kMaxTiers; ++i) {
        const Json &name = field(tiers[i], "name");
        const Json &supporters = field(tiers[i], "supporters");
        if (!name.is_string() || !supporters.is_array())
            continue;
        SupporterTier tier{cleaned(name, kTierNameLimit), {}};
        for (std::size_t j = 0; j < supporters.size() && j < kMaxNamesPerTier; ++j) {
            if (!supporters[j].is_string())
                continue;
            QString supporter = cleaned(supporters[j], kSupporterNameLimit);
            if (!supporter.isEmpty())
                tier.supporters.append(std::move(supporter));
        }
        result.append(std::move(tier));
    }
    return result;
}

QCoro::Task<QList<SupporterTier>> fetchSupporters(QUrl address) {
    // The co_await sits inside the try block so that a failed download also ends as an empty list.
    try {
        const DownloadResult result = co_await download(address, kSupportersDownloadLimit);
        co_return readSupporters(result.bytes);
    } catch (const std::exception &) {
        co_return QList<SupporterTier>();
    }
}

} // namespace wordlark
