#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace wordlark {

struct FeedItem {
    QString title; // at most 120 characters
    std::optional<QDateTime> date;
    QString credit;    // plain text, only for items with an enclosure
    QList<QUrl> links; // distinct crossword links, never empty
};

struct Feed {
    QString title;         // at most 80 characters
    QList<FeedItem> items; // newest first
};

// Reads an RSS 2.0, RSS 1.0 (RDF) or Atom document; relative links resolve
// against `base`, the address the feed was fetched from. Throws FormatError.
Feed parseFeed(const QByteArray &bytes, const QUrl &base);

// The address of a crossword file named by `text`, or nothing when it names none.
std::optional<QUrl> crosswordLink(const QString &text, const QUrl &base);

// Quick test on the start of a document.
bool looksLikeFeed(const QByteArray &bytes);

// ISO 8601, else the "5 Mar 2024 09:30" core of an RFC 822 date (as UTC,
// ignoring any offset).
std::optional<QDateTime> parseFeedDate(const QString &text);

} // namespace wordlark
