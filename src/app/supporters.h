#pragma once

#include "base/service_addresses.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QUrl>

namespace wordlark {

// One group of the maker's supporters, as the about page lists them.
struct SupporterTier {
    QString name;           // at most 40 characters
    QStringList supporters; // each at most 60 characters, none empty
};

// The tiers of a supporters document: the first 5 usable ones, each with its
// first 500 names cleaned. Empty for anything that is not such a document.
QList<SupporterTier> readSupporters(const QByteArray &bytes);

// Downloads and reads the supporters document; any failure gives an empty list.
QCoro::Task<QList<SupporterTier>> fetchSupporters(QUrl address = QUrl(services::supportersUrl()));

} // namespace wordlark
