/*
 * Turns the bytes of an RSS or Atom feed into items that carry at least one crossword link, newest
 * first. The XML is read whole into a small element tree, the entries are collected from it, and
 * each entry's links, title, date and credit are then picked out. Link candidates all go through
 * crosswordLink(), which resolves them against a base address and rejects what does not lead to a
 * crossword file. An unreadable document throws FormatError, while an unusable link or date is
 * merely left out.
 */
#include "sources/feed_reader.h"

#include "base/errors.h"
#include "base/iso_date_time.h"
#include "puzzle/clean_text.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QUrlQuery>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <memory>
#include <variant>
#include <vector>

namespace wordlark {

namespace {

constexpr qsizetype kMaxFeedBytes = 2097152;
// Counts the entries collected from the tree, before those without a crossword link are dropped.
constexpr int kMaxItems = 1000;
constexpr qsizetype kSniffBytes = 2048;
// Real feeds nest a dozen elements at most; the tree is read, searched and
// freed recursively, so deeper documents are refused long before the stack
// of a small thread would run out.
constexpr std::size_t kMaxDepth = 128;

// The part of an XML name after its prefix.
QString localName(QStringView qualified) {
    // Without a colon lastIndexOf() gives -1, so the slice starts at 0 and keeps the whole name:
    // "dc:date" becomes "date" and "title" stays as it is.
    return qualified.sliced(qualified.lastIndexOf(QLatin1Char(':')) + 1).toString();
}

// A small element tree: feeds are at most 2 MiB, and the reader needs
// "first child named…" and "all text below" queries.
struct Node {
    QString name; // local name
    QXmlStreamAttributes attributes;
    std::vector<std::unique_ptr<Node>> children;
    // Text and child elements in document order. The pointers are borrowed from `children`, which
    // owns the nodes, so an element has to be added to both.
    QList<std::variant<QString, Node *>> content;

    const Node *child(QLatin1StringView wanted) const {
        for (const auto &c : children)
            if (c->name == wanted)
                return c.get();
        return nullptr;
    }
    QString allText() const {
        QString out;
        appendText(out);
        return out;
    }
    // Walks `content` and not `children`, so text around a nested element keeps its place: "x",
    // then an element holding "y", then "z" gives "xyz".
    void appendText(QString &out) const {
        for (const auto &piece : content) {
            if (const auto *t = std::get_if<QString>(&piece))
                out += *t;
            else
                std::get<Node *>(piece)->appendText(out);
        }
    }
    // A missing attribute and an empty one both give an empty string.
    QString attribute(QLatin1StringView attributeName) const {
        for (const QXmlStreamAttribute &a : attributes)
            if (localName(a.qualifiedName()) == attributeName)
                return a.value().toString();
        return {};
    }
};

std::unique_ptr<Node> readTree(const QString &text) {
    // External entities are never fetched, and the reader's expansion limit
    // refuses documents whose internal entities would blow up. Names are
    // compared by their local part only, so prefixes need no declaration
    // (many real feeds use "dc:" without declaring it).
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    std::unique_ptr<Node> root;
    std::vector<Node *> stack;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The stack holds the open ancestors, so 128 nested levels are accepted and the 129th
            // is refused.
            if (stack.size() >= kMaxDepth)
                throw FormatError(QStringLiteral("Not a readable feed"));
            auto node = std::make_unique<Node>();
            node->name = localName(reader.qualifiedName());
            node->attributes = reader.attributes();
            // Taken before the unique_ptr is moved. The node itself stays where it is on the heap,
            // so this pointer remains valid on the stack and in `content` even when `children`
            // grows.
            Node *raw = node.get();
            if (stack.empty()) {
                root = std::move(node);
            } else {
                stack.back()->content.append(raw);
                stack.back()->children.push_back(std::move(node));
            }
            stack.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Text outside the root element, such as a final line break, belongs to no node and is
            // dropped.
            if (!stack.empty())
                stack.back()->content.append(reader.text().toString());
            break;
        default:
            break;
        }
    }
    // atEnd() also becomes true on an error, so a truncated document leaves the loop normally and
    // is caught here; the partial tree is not used.
    if (reader.hasError() || !root)
        throw FormatError(QStringLiteral("Not a readable feed"));
    return root;
}

// Searches the whole tree in document order, because RSS 1.0 places its items beside the channel
// and not inside it. The count is tested before each child, so the list stops at exactly kMaxItems
// while the recursion unwinds.
void collectItems(const Node &node, QLatin1StringView itemName, QList<const Node *> &items) {
    for (const auto &c : node.children) {
        if (items.size() >= kMaxItems)
            return;
        if (c->name == itemName)
            items.append(c.get());
        collectItems(*c, itemName, items);
    }
}

// Parsing the XML removed one layer of escaping, but HTML carried as text still has its own, which
// would otherwise end up in the query of a link.
QString unescapeAmpersands(QString value) {
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    value.replace(QLatin1String("&#038;"), QLatin1String("&"));
    value.replace(QLatin1String("&#38;"), QLatin1String("&"));
    return value;
}

QStringList hrefsIn(const QString &html) {
    // The value must be 1 to 2000 characters long and free of quotes and angle brackets; an href
    // that does not fit is skipped.
    static const QRegularExpression href(QStringLiteral(R"(href\s*=\s*["']([^"'<>]{1,2000})["'])"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (auto it = href.globalMatch(html); it.hasNext();)
        found.append(unescapeAmpersands(it.next().captured(1)));
    return found;
}

QString firstChildText(const Node &item, QLatin1StringView name) {
    const Node *c = item.child(name);
    return c ? c->allText() : QString();
}

// An entry without a crossword link comes back with its other fields unset, and parseFeed() drops
// it on the strength of its empty `links`.
FeedItem readItem(const Node &item, bool atom, const QUrl &base) {
    FeedItem result;
    auto consider = [&](const QString &candidate) {
        // Duplicates are compared after resolving, so a relative and an absolute form of one
        // address count as the same link. The order of first appearance is kept.
        const auto link = crosswordLink(candidate, base);
        if (link && !result.links.contains(*link))
            result.links.append(*link);
    };
    bool hasEnclosure = false;
    for (const auto &c : item.children) {
        if (c->name == QLatin1String("enclosure")) {
            hasEnclosure = true;
            consider(c->attribute(QLatin1String("url")));
        } else if (c->name == QLatin1String("link")) {
            if (c->attribute(QLatin1String("rel")) == QLatin1String("enclosure"))
                hasEnclosure = true;
            // Atom puts the address in an attribute, RSS in the element's text. An Atom-style link
            // inside an RSS item has no text, so crosswordLink() rejects it.
            consider(atom ? c->attribute(QLatin1String("href")) : c->allText().trimmed());
        } else if (c->name == QLatin1String("description") || c->name == QLatin1String("encoded") ||
                   c->name == QLatin1String("content") || c->name == QLatin1String("summary")) {
            for (const QString &href : hrefsIn(c->allText()))
                consider(href);
        }
    }
    if (result.links.isEmpty())
        return result;

    result.title = cleanText(firstChildText(item, QLatin1String("title")), 120);
    QString date = firstChildText(item, atom ? QLatin1String("updated") : QLatin1String("pubDate"));
    // The second choice is tried when the first element is missing or blank; for RSS, "date" also
    // matches "dc:date", as prefixes were removed.
    if (date.trimmed().isEmpty())
        date = firstChildText(item, atom ? QLatin1String("published") : QLatin1String("date"));
    result.date = parseFeedDate(date);
    if (hasEnclosure) {
        static const QRegularExpression tag(QStringLiteral("<[^>]{0,200}>"));
        QString description =
            firstChildText(item, atom ? QLatin1String("summary") : QLatin1String("description"));
        // Each tag becomes a space, not nothing, so that words separated only by a line break tag
        // do not run together.
        description.replace(tag, QStringLiteral(" "));
        result.credit = cleanText(description, 600);
    }
    return result;
}

bool endsWithCrosswordExtension(const QString &text) {
    const QString lower = text.toLower();
    return lower.endsWith(QLatin1String(".puz")) || lower.endsWith(QLatin1String(".ipuz")) ||
           lower.endsWith(QLatin1String(".jpz"));
}

} // namespace

Feed parseFeed(const QByteArray &bytes, const QUrl &base) {
    if (bytes.size() > kMaxFeedBytes)
        throw FormatError(QStringLiteral("The feed is too large"));
    const std::unique_ptr<Node> root = readTree(QString::fromUtf8(bytes));

    const bool atom = root->name == QLatin1String("feed");
    if (!atom && root->name != QLatin1String("rss") && root->name != QLatin1String("RDF"))
        throw FormatError(QStringLiteral("Not an RSS or Atom feed"));

    // In RSS the feed's title sits in the channel, in Atom directly in the root. An RSS document
    // without a channel element falls back to the root.
    const Node *channel = root.get();
    if (!atom) {
        if (const Node *c = root->child(QLatin1String("channel")))
            channel = c;
    }
    Feed feed;
    feed.title = cleanText(firstChildText(*channel, QLatin1String("title")), 80);

    QList<const Node *> items;
    collectItems(*root, atom ? QLatin1String("entry") : QLatin1String("item"), items);
    for (const Node *item : items) {
        FeedItem read = readItem(*item, atom, base);
        if (!read.links.isEmpty())
            feed.items.append(std::move(read));
    }
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0));
    // Undated items compare as the start of 1970 and so follow those with later dates. The stable
    // sort leaves items of equal date in feed order.
    std::stable_sort(feed.items.begin(), feed.items.end(), [&](const FeedItem &a, const FeedItem &b) {
        return a.date.value_or(epoch) > b.date.value_or(epoch);
    });
    return feed;
}

std::optional<QUrl> crosswordLink(const QString &text, const QUrl &base) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QUrl relative(text.trimmed());
    if (!relative.isValid())
        return std::nullopt;
    // An absolute address passes through unchanged; a relative one takes its missing parts from
    // `base`.
    const QUrl url = base.resolved(relative);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty())
        return std::nullopt;
    // Looks at the path alone, so "/a.puz?x=1" qualifies although the whole address does not end
    // in the extension.
    if (!endsWithCrosswordExtension(url.path())) {
        const QString file = QUrlQuery(url).queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded);
        if (file.isEmpty() || !endsWithCrosswordExtension(file))
            return std::nullopt;
        // The file is resolved against the address that named it: "/view?file=puzzles/a.ipuz"
        // leads to "/puzzles/a.ipuz" on the same host.
        return crosswordLink(file, url);
    }
    if (url.host().toLower().endsWith(QLatin1String("dropbox.com"))) {
        QUrlQuery query(url);
        // Kept in encoded form, so the other parameters go back into the address as they came.
        auto items = query.queryItems(QUrl::FullyEncoded);
        bool replaced = false;
        for (auto &[name, value] : items) {
            if (name == QLatin1String("dl")) {
                value = QStringLiteral("1");
                replaced = true;
            }
        }
        // With dl=1 Dropbox sends the file itself instead of a page about it. An existing "dl=0"
        // is changed in place, and a link without the parameter gains one.
        if (!replaced)
            items.append({QStringLiteral("dl"), QStringLiteral("1")});
        query.setQueryItems(items);
        QUrl withDownload = url;
        withDownload.setQuery(query);
        return withDownload;
    }
    return url;
}

bool looksLikeFeed(const QByteArray &bytes) {
    // Cutting at a byte count can split a character at the end, which then decodes to U+FFFD and
    // does not disturb the search for ASCII names.
    QString text = QString::fromUtf8(bytes.left(kSniffBytes));
    qsizetype start = 0;
    while (start < text.size() && (text.at(start).isSpace() || text.at(start) == QChar(0xFEFF)))
        ++start;
    text = text.mid(start);
    // Only a quick guess from the start of the data; parseFeed() can still refuse what passes
    // here.
    return text.startsWith(QLatin1Char('<')) &&
           (text.contains(QLatin1String("<rss")) || text.contains(QLatin1String("<feed")) ||
            text.contains(QLatin1String("<rdf:RDF")));
}

std::optional<QDateTime> parseFeedDate(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (const auto iso = parseIsoDateTime(trimmed))
        return iso;
    // Finds the date anywhere in the text, so a weekday in front does no harm, and "Mar" and
    // "March" both capture "Mar". The time is optional.
    static const QRegularExpression rfc(
        QStringLiteral(R"((\d{1,2})\s+([A-Za-z]{3})[a-z]*\s+(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?)"));
    const QRegularExpressionMatch m = rfc.match(trimmed);
    if (!m.hasMatch())
        return std::nullopt;
    static constexpr std::array<QLatin1StringView, 12> months{
        QLatin1StringView("jan"), QLatin1StringView("feb"), QLatin1StringView("mar"),
        QLatin1StringView("apr"), QLatin1StringView("may"), QLatin1StringView("jun"),
        QLatin1StringView("jul"), QLatin1StringView("aug"), QLatin1StringView("sep"),
        QLatin1StringView("oct"), QLatin1StringView("nov"), QLatin1StringView("dec")};
    const QString monthName = m.captured(2).toLower();
    const auto found = std::find(months.begin(), months.end(), monthName);
    if (found == months.end())
        return std::nullopt;
    const int month = int(found - months.begin());
    // The table counts from 0 and QDate from 1: "mar" is found at index 2 and passed as month 3.
    const QDate date(m.captured(3).toInt(), month + 1, m.captured(1).toInt());
    // When the text has no time, both captures are empty and toInt() gives 0, so the date is taken
    // at midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt());
    // Refuses well-formed but impossible values, such as 31 Feb or 25:00.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

} // namespace wordlark
