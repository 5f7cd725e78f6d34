#pragma once

#include "base/service_addresses.h"
#include "sources/puzzle_source.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

#include <optional>

namespace wordlark {

// The maker's catalog of recommended sources: at most 100 of them, in document
// order. Nothing when it cannot be had or holds no usable source; never throws.
QCoro::Task<std::optional<QList<PuzzleSource>>> fetchCatalog(QUrl address = QUrl(services::catalogUrl()));

// The sources of a catalog document, or nothing.
std::optional<QList<PuzzleSource>> readCatalog(const QByteArray &bytes);

} // namespace wordlark
