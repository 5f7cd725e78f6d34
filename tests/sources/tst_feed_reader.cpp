/*
 * Feeds literal documents to the feed parser and its helpers for links, dates and recognition,
 * with no network involved. Well-formed RSS, Atom and RDF samples pin down what is taken from each
 * format and in which order items come out. Hostile and damaged input must end in a FormatError or
 * a valid feed, and quickly. Relative links are resolved against one shared base address, so many
 * expected values depend on it.
 */
#include "base/errors.h"
#include "sources/feed_reader.h"
#include "testsupport/test_registry.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTimeZone>

using namespace wordlark;

namespace {

// Relative links start from /feeds/: "puzzles/tue.puz" becomes /feeds/puzzles/tue.puz, and
// "../files/x.ipuz" becomes /files/x.ipuz.
const QUrl kBase("https://puzzles.example/feeds/daily.xml");

// Gives the message of a FormatError, or an empty string when parsing succeeds. Other exceptions
// pass through and fail the test.
QString failure(const QByteArray &bytes) {
    try {
        parseFeed(bytes, kBase);
    } catch (const FormatError &error) {
        return error.message();
    }
    return {};
}

// `depth` elements, each holding the next.
QByteArray nested(int depth) {
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

// Keeps the order of the links, which the tests compare as well.
QStringList linksOf(const FeedItem &item) {
    QStringList links;
    for (const QUrl &url : item.links)
        links.append(url.toString());
    return links;
}

} // namespace

class FeedReaderTest : public QObject {
    Q_OBJECT

private slots:
    void rss2() {
        const Feed feed = parseFeed(R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:dc="http://purl.org/dc/elements/1.1/">
 <channel>
  <title>  Daily   Minis </title>
  <item>
   <title>Tuesday</title>
   <pubDate>Tue, 05 Mar 2024 09:30:00 +0500</pubDate>
   <enclosure url="puzzles/tue.puz" type="application/octet-stream"/>
   <enclosure url="puzzles/tue.puz"/>
   <description>By &lt;b&gt;Ann&lt;/b&gt; <![CDATA[&]]> friends</description>
  </item>
  <item>
   <title>Wednesday</title>
   <dc:date>2024-03-06</dc:date>
   <link>https://puzzles.example/wed.html</link>
   <description>Get it &lt;a href="https://puzzles.example/get?id=3&amp;amp;file=Wed.ipuz"&gt;here&lt;/a&gt;</description>
  </item>
  <item><title>Only a page</title><link>https://puzzles.example/about.html</link></item>
  <item><title>Undated</title><link>https://puzzles.example/x.PUZ</link></item>
 </channel>
</rss>)",
                                    kBase);
        // Spaces around a title are dropped and runs inside it shrink to one.
        QCOMPARE(feed.title, "Daily Minis");
        // Four items go in; the one that links only to an HTML page has no puzzle and is left out.
        QCOMPARE(feed.items.size(), 3);

        // Newest first, so Wednesday comes ahead of Tuesday although it is second in the document.
        // The undated item goes last.
        const FeedItem &wednesday = feed.items[0];
        QCOMPARE(wednesday.title, "Wednesday");
        // A bare ISO date means midnight in local time, hence no time zone here.
        QCOMPARE(wednesday.date, QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
        // The address sits in HTML inside XML, so it is unescaped twice: &amp;amp; becomes &amp;
        // and then &. The file parameter then replaces the last part of the path, so
        // get?id=3&file=Wed.ipuz ends as Wed.ipuz.
        QCOMPARE(linksOf(wednesday), QStringList{"https://puzzles.example/Wed.ipuz"});
        QVERIFY(wednesday.credit.isEmpty()); // no enclosure, no credit

        const FeedItem &tuesday = feed.items[1];
        // The written clock time is kept and labelled UTC. The offset +0500 isn't applied, which
        // would have given 04:30.
        QCOMPARE(tuesday.date, QDateTime(QDate(2024, 3, 5), QTime(9, 30), QTimeZone::utc()));
        // The same enclosure appears twice in the item but is listed once.
        QCOMPARE(linksOf(tuesday), QStringList{"https://puzzles.example/feeds/puzzles/tue.puz"});
        // The credit is the description with its tags removed, and with escaped text and CDATA
        // joined into one string.
        QCOMPARE(tuesday.credit, "By Ann & friends");

        QCOMPARE(feed.items[2].title, "Undated");
        QVERIFY(!feed.items[2].date);
    }

    void atom() {
        const Feed feed = parseFeed(R"(<feed xmlns="http://www.w3.org/2005/Atom">
 <title type="text">Atom <em>Crosswords</em></title>
 <entry>
  <title>Old</title>
  <published>2023-01-01T10:00:00Z</published>
  <link rel="alternate" href="/files/OLD.PUZ"/>
 </entry>
 <entry>
  <title>New</title>
  <updated>2024-02-01T08:00:00+01:00</updated>
  <link rel="enclosure" href="https://cdn.example/new.ipuz"/>
  <summary>Made by &lt;i&gt;Bo&lt;/i&gt;</summary>
  <content type="html">&lt;a HREF = 'https://cdn.example/extra.puz'&gt;</content>
 </entry>
</feed>)",
                                    kBase);
        // Text inside a nested element belongs to the title too.
        QCOMPARE(feed.title, "Atom Crosswords");
        QCOMPARE(feed.items.size(), 2);
        // The entries stand oldest first in the document; sorting by date turns them round.
        QCOMPARE(feed.items[0].title, "New");
        // One link comes from the enclosure, the other from HTML in the content, where the
        // attribute is in capitals, has spaces around the equals sign and uses single quotes.
        QCOMPARE(linksOf(feed.items[0]),
                 (QStringList{"https://cdn.example/new.ipuz", "https://cdn.example/extra.puz"}));
        QCOMPARE(feed.items[0].credit, "Made by Bo");
        // An ISO date with a zone keeps its moment: 08:00 at +01:00 is 07:00 UTC. This differs
        // from the RSS date form, whose offset is ignored.
        QCOMPARE(feed.items[0].date->toUTC(), QDateTime(QDate(2024, 2, 1), QTime(7, 0), QTimeZone::utc()));
        // Marked as an alternate and not as an enclosure, the link is accepted for its extension,
        // whatever the case. The leading slash makes it start at the host.
        QCOMPARE(linksOf(feed.items[1]), QStringList{"https://puzzles.example/files/OLD.PUZ"});
        QVERIFY(feed.items[1].credit.isEmpty());
    }

    void rdf() {
        // In this format the items stand beside the channel and not inside it, so looking only
        // within the channel would find none.
        const Feed feed = parseFeed(R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"
          xmlns="http://purl.org/rss/1.0/" xmlns:dc="http://purl.org/dc/elements/1.1/">
 <channel><title>RDF feed</title></channel>
 <item><title>One</title><link>http://old.example/one.puz</link><dc:date>2020-05-01T00:00:00Z</dc:date></item>
</rdf:RDF>)",
                                    kBase);
        QCOMPARE(feed.title, "RDF feed");
        QCOMPARE(feed.items.size(), 1);
        QCOMPARE(linksOf(feed.items[0]), QStringList{"http://old.example/one.puz"});
    }

    // Real feeds use "dc:" and other prefixes without declaring them.
    void undeclaredPrefixesReadAsDeclared() {
        const Feed feed = parseFeed(R"(<?xml version="1.0"?>
<rss version="2.0">
 <channel>
  <title>Loose</title>
  <item>
   <title>Friday</title>
   <dc:date>2024-03-08</dc:date>
   <media:content url="https://cdn.example/ignored.jpg"/>
   <content:encoded><![CDATA[<a href="https://cdn.example/fri.puz">get</a>]]></content:encoded>
   <enclosure xml:lang="en" url="https://cdn.example/fri.ipuz"/>
  </item>
 </channel>
</rss>)",
                                    kBase);
        QCOMPARE(feed.title, "Loose");
        QCOMPARE(feed.items.size(), 1);
        QCOMPARE(feed.items[0].date, QDateTime(QDate(2024, 3, 8), QTime(0, 0)));
        // Links keep document order, so the one in the encoded content precedes the enclosure. The
        // media:content address isn't a puzzle file and is left out.
        QCOMPARE(linksOf(feed.items[0]),
                 (QStringList{"https://cdn.example/fri.puz", "https://cdn.example/fri.ipuz"}));

        // Here even the root element has an undeclared prefix.
        const Feed rdf = parseFeed(
            R"(<rdf:RDF><item><title>One</title><link>http://old.example/one.puz</link></item></rdf:RDF>)",
            kBase);
        QCOMPARE(rdf.items.size(), 1);
    }

    // A zoned date keeps the day it was written on, whatever the local zone.
    void zonedDatesKeepTheirWrittenDay_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("day");
        QTest::newRow("Z late in the day") << "2024-03-05T23:30Z" << QDate(2024, 3, 5);
        QTest::newRow("west offset late") << "2024-03-05T22:00:00-05:00" << QDate(2024, 3, 5);
        QTest::newRow("east offset early") << "2024-03-06T00:30:00+09:00" << QDate(2024, 3, 6);
    }
    void zonedDatesKeepTheirWrittenDay() {
        QFETCH(QString, text);
        QFETCH(QDate, day);
        // An unset variable and an empty one differ, so remember which it was in order to restore
        // it exactly.
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        const QByteArray saved = qgetenv("TZ");
        // Berlin is one hour ahead of UTC on these dates. 23:30Z on 5 March is 00:30 on the 6th
        // there, and 22:00 at -05:00 is 04:00 on the 6th, so converting to local time would give
        // the wrong day.
        qputenv("TZ", "Europe/Berlin");
        const auto date = parseFeedDate(text);
        // Restored before the checks, because a failing check leaves the function at once and
        // later tests would run in the Berlin zone.
        if (hadZone)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        QVERIFY2(date, qPrintable(text));
        QCOMPARE(date->date(), day);
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // 2097153 bytes is one more than 2 MiB.
        QTest::newRow("too large") << QByteArray(2097153, ' ') << "The feed is too large";
        QTest::newRow("not XML") << QByteArray("<rss><channel>") << "Not a readable feed";
        QTest::newRow("empty") << QByteArray() << "Not a readable feed";
        QTest::newRow("HTML page") << QByteArray("<html><body><a href='x.puz'>x</a></body></html>")
                                   << "Not an RSS or Atom feed";
        // Each entity from b to i holds ten of the one before, so &i; stands for 100,000,000
        // copies of &a;. Expanding it would run into gigabytes.
        QTest::newRow("entity bomb") << QByteArray(R"(<?xml version="1.0"?>
<!DOCTYPE lolz [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">
<!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;"><!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">
<!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;"><!ENTITY i "&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;">]>
<rss><channel><title>&i;</title></channel></rss>)")
                                     << "Not a readable feed";
        QTest::newRow("100,000 nested elements") << "<rss><channel>" + nested(100000) + "</channel></rss>"
                                                 << "Not a readable feed";
    }
    void failures() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(failure(bytes), message);
        // Guards against input that is refused only after long work, as the entities and the deep
        // nesting could cause.
        QVERIFY(timer.elapsed() < 2000);
    }

    void externalEntitiesAreNotFetched() {
        const Feed feed = parseFeed(R"(<?xml version="1.0"?>
<!DOCTYPE rss [<!ENTITY ext SYSTEM "file:///etc/passwd">]>
<rss><channel><title>T&ext;</title></channel></rss>)",
                                    kBase);
        // The entity adds nothing to the title, and the document is still read, not refused.
        QCOMPARE(feed.title, "T");
    }

    void deepButReasonableNestingIsRead() {
        // 100 levels must pass where 100,000 are refused. The nested elements mean nothing to a
        // feed and are skipped, leaving the item with its link.
        const Feed feed = parseFeed(
            "<rss><channel><item><link>a.puz</link>" + nested(100) + "</item></channel></rss>", kBase);
        QCOMPARE(feed.items.size(), 1);
    }

    void itemCap() {
        QByteArray bytes = "<rss><channel>";
        for (int i = 0; i < 1005; ++i)
            bytes += "<item><link>https://p.example/" + QByteArray::number(i) + ".puz</link></item>";
        bytes += "</channel></rss>";
        // Items past the first 1000 are dropped without an error.
        QCOMPARE(parseFeed(bytes, kBase).items.size(), 1000);
    }

    void crosswordLinks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absolute") << "https://a.example/x.puz"
                                  << "https://a.example/x.puz";
        QTest::newRow("relative") << "../files/x.ipuz"
                                  << "https://puzzles.example/files/x.ipuz";
        QTest::newRow("upper-case extension") << "http://a.example/X.IPUZ"
                                              << "http://a.example/X.IPUZ";
        QTest::newRow(".jpz") << "https://a.example/x.jpz"
                              << "https://a.example/x.jpz";
        // The name in the file parameter takes the place of get.php, the last part of the path,
        // and the query goes. Its capitals stay as written.
        QTest::newRow(".jpz file parameter") << "https://a.example/dl/get.php?file=Daily.JPZ"
                                             << "https://a.example/dl/Daily.JPZ";
        QTest::newRow("spaces around") << "  /x.puz  "
                                       << "https://puzzles.example/x.puz";
        QTest::newRow("file parameter") << "https://a.example/dl/get.php?file=Daily.ipuz"
                                        << "https://a.example/dl/Daily.ipuz";
        QTest::newRow("file parameter not a puzzle") << "https://a.example/get?file=x.pdf"
                                                     << "";
        // Only dl changes, from 0 to 1; the other parameter stays as it was.
        QTest::newRow("dropbox") << "https://www.dropbox.com/s/abc/Mini.puz?dl=0&rlkey=z"
                                 << "https://www.dropbox.com/s/abc/Mini.puz?dl=1&rlkey=z";
        QTest::newRow("mail") << "mailto:someone@a.example?x.puz"
                              << "";
        QTest::newRow("ftp") << "ftp://a.example/x.puz"
                             << "";
        // The extension fits, but an address without a host can't be fetched.
        QTest::newRow("no host") << "https:///x.puz"
                                 << "";
        QTest::newRow("html page") << "https://a.example/index.html"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void crosswordLinks() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto link = crosswordLink(text, kBase);
        // No link is shown as an empty string, so an empty `expected` means the text must be
        // refused.
        QCOMPARE(link ? link->toString() : QString(), expected);
    }

    void dates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // Seconds are dropped, 09:30:59 becoming 09:30, and the offset -0800 is ignored.
        QTest::newRow("RFC 822 with offset") << "Tue, 05 Mar 2024 09:30:59 -0800"
                                             << QDateTime(QDate(2024, 3, 5), QTime(9, 30), QTimeZone::utc());
        // This form gives midnight UTC, while the bare ISO date in the next row gives local
        // midnight.
        QTest::newRow("long month, no time")
            << "5 March 2024" << QDateTime(QDate(2024, 3, 5), QTime(0, 0), QTimeZone::utc());
        QTest::newRow("bare ISO date") << "2024-03-05" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        QTest::newRow("ISO with zone")
            << "2024-03-05T12:00:00Z"
            << QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc()).toLocalTime();
        // A default QDateTime is invalid and stands for "no date" in these rows.
        QTest::newRow("unknown month") << "5 Foo 2024" << QDateTime();
        QTest::newRow("nonsense") << "yesterday" << QDateTime();
        QTest::newRow("empty") << "  " << QDateTime();
    }
    void dates() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto date = parseFeedDate(text);
        QCOMPARE(date.value_or(QDateTime()), expected);
    }

    void looksLikeFeed_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("expected");
        QTest::newRow("rss") << QByteArray("<?xml version='1.0'?><rss>") << true;
        // A byte order mark and white space may come before the first tag.
        QTest::newRow("BOM and space") << QByteArray("\xEF\xBB\xBF \n\t<rss version='2.0'>") << true;
        QTest::newRow("atom") << QByteArray("<feed xmlns='http://www.w3.org/2005/Atom'>") << true;
        QTest::newRow("rdf") << QByteArray("<rdf:RDF>") << true;
        // The word "feed" in the text of a page isn't enough; it has to be an element.
        QTest::newRow("html") << QByteArray("<!DOCTYPE html><html><body>news feed</body></html>") << false;
        QTest::newRow("text first") << QByteArray("hello <rss>") << false;
        // The tag starts at byte 3001, past the part that is looked at.
        QTest::newRow("beyond 2048 bytes") << QByteArray("<") + QByteArray(3000, ' ') + "<rss>" << false;
    }
    void looksLikeFeed() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, expected);
        // The qualifier is needed: inside this class the plain name means the test method itself.
        QCOMPARE(wordlark::looksLikeFeed(bytes), expected);
    }

    void survivesMutatedDocuments() {
        const QList<QByteArray> seeds{
            R"(<rss><channel><title>T</title><item><title>A</title>
<enclosure url="a.puz"/><description>&lt;a href="b.puz"&gt;</description><pubDate>5 Mar 2024</pubDate></item>
</channel></rss>)",
            // Undeclared prefixes, on elements and attributes alike.
            R"(<rdf:RDF><item><dc:title>A</dc:title><dc:date>2024-03-05T23:30Z</dc:date><x:enclosure x:url="c.jpz"/>
<content:encoded><![CDATA[<a href="d.ipuz">]]></content:encoded></item></rdf:RDF>)"};
        // A fixed seed gives the same 2000 documents on each run, so a failing round can be
        // repeated.
        QRandomGenerator random(7);
        for (int round = 0; round < 2000; ++round) {
            // A copy, so the damage done in one round doesn't carry over to the next. The two
            // seeds take turns, 1000 rounds each.
            QByteArray bytes = seeds.at(round % seeds.size());
            for (int k = 0; k < 6; ++k)
                bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
            // Every third round also cuts the document short, possibly to nothing. As the seeds
            // alternate, both get cut.
            if (round % 3 == 0)
                bytes.truncate(random.bounded(int(bytes.size())));
            // A refusal with FormatError is a good outcome. When parsing succeeds despite the
            // damage, the rule that an item has at least one link must still hold.
            try {
                const Feed feed = parseFeed(bytes, kBase);
                for (const FeedItem &item : feed.items)
                    QVERIFY(!item.links.isEmpty());
            } catch (const FormatError &) {
            }
            // The answer doesn't matter here; the call only has to return for such bytes.
            wordlark::looksLikeFeed(bytes);
        }
    }
};

WORDLARK_TEST(FeedReaderTest)
#include "tst_feed_reader.moc"
