/*
 * Sets up what the source tests need on one machine: a loopback web site, a temporary folder for
 * settings and library, a fake clock, and a shown window. The fixture, the checks and the page
 * share one state object, so a change made through one is seen by the others. A test constructs
 * the fixture, fills the site with publish() and serveFeed(), and then calls open() to put the
 * page in the window. Checks started from the page go through a callback that runs them on the
 * shared checker and keeps their reports, so a test can read afterwards what happened.
 */
#pragma once

#include "app/ui/navigator.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/page_keys.h"
#include "app/ui/wordlark_app.h"
#include "base/json.h"
#include "sources/source_checks.h"
#include "sources/ui/sources_page.h"
#include "testsupport/fake_clock.h"
#include "testsupport/loopback_http_server.h"
#include "testsupport/puz_builder.h"
#include "testsupport/temp_folder.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>
#include <stdexcept>

namespace wordlark::test {

inline QByteArray puzzleBytes(const QByteArray &title) {
    PuzBuilder builder;
    builder.title = title;
    return builder.withGeneratedClues().build();
}

// One item of a served feed: its title and the paths of its links.
struct ServedItem {
    QByteArray title;
    QList<QByteArray> links;
    QByteArray date = "Tue, 05 Mar 2024 08:00:00 GMT";
};

// Text goes in unescaped, so a title or link holding & or < must come already escaped. Links may
// be plain paths, since a feed reader resolves them against the feed's own address. An empty date
// still writes a pubDate element, with nothing in it.
inline QByteArray rssFeed(const QByteArray &title, const QList<ServedItem> &items) {
    QByteArray xml = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" + title + "</title>";
    for (const ServedItem &item : items) {
        xml += "<item><title>" + item.title + "</title><pubDate>" + item.date + "</pubDate>";
        for (const QByteArray &link : item.links)
            xml += "<enclosure url=\"" + link + "\" type=\"application/octet-stream\"/>";
        xml += "</item>";
    }
    return xml + "</channel></rss>";
}

// A web site on loopback with a catalog, feeds and puzzle files; the
// settings and sources files and a library in a temporary folder; and a
// window holding a sources page that works on them.
struct SourcesFixture {
    // Members are destroyed in reverse order of declaration, so the folder, site and clock outlive
    // the app and the state.
    TempFolder folder;
    LoopbackHttpServer site;
    FakeClock clock;
    std::unique_ptr<WordlarkApp> app;
    std::shared_ptr<SourcesState> state;
    // The fixture never deletes this; the constructor hands it the app as its last argument. Don't
    // use it once the app is reset.
    SourceChecks *checks = nullptr;
    // Turns null by itself when the page is destroyed.
    QPointer<SourcesPage> page;
    // Counts the page's calls to its rescan callback; no library scan is run in its place.
    int rescans = 0;
    // Filled in the order checks finish. A check started directly on `checks`, or one that throws,
    // adds nothing here.
    QList<SourcesReport> reports;

    SourcesFixture() {
        // Set before the state is loaded and the app is made, so that they work on the temporary
        // folder and not on the settings of whoever runs the tests.
        qputenv("WORDLARK_SETTINGS", folder.filePath(QStringLiteral("app/settings.json")).toUtf8());
        QDir().mkpath(library());
        // Throwing ends the test here, where a QVERIFY would by default just return and leave the
        // fixture half built.
        if (!site.listen())
            throw std::runtime_error("no loopback server");
        // Should a catalog fail, the built-in sources must not go to the maker's site.
        state = std::make_shared<SourcesState>(SourcesState::load());
        for (const PuzzleSource &source : builtInCatalog())
            state->of(source.id).on = false;
        // Holds no sources until publish() serves a real list at the same path.
        site.serve("/sources.json", HttpResponse::text("{}", "application/json"));
        app = std::make_unique<WordlarkApp>();
        app->notices()->setPassingMs(60000);
        app->resize(1100, 800);
        app->show();
        FetchEnvironment environment;
        environment.clock = &clock;
        environment.catalog = QUrl(site.url(QStringLiteral("/sources.json")));
        checks = new SourceChecks(state, environment, app.get());
    }
    ~SourcesFixture() {
        // The app goes first, while the variable still points at the temporary folder and the
        // state, site and clock are alive.
        app.reset();
        qunsetenv("WORDLARK_SETTINGS");
    }

    QString library() const { return folder.filePath(QStringLiteral("library")); }
    QString sourcesFile() const { return folder.filePath(QStringLiteral("app/sources.json")); }

    static PuzzleSource source(const QString &id, const QString &name, const QString &url,
                               bool official = false, bool onByDefault = false) {
        PuzzleSource made;
        made.id = id;
        made.name = name;
        made.kind = SourceKind::rss;
        made.url = url;
        made.official = official;
        made.onByDefault = onByDefault;
        return made;
    }
    // Publishes the catalog and makes it the one in force.
    void publish(const QList<PuzzleSource> &sources) {
        Json list = Json::array();
        for (const PuzzleSource &source : sources)
            list.push_back(source.toJson());
        site.serve("/sources.json",
                   HttpResponse::text(QByteArray::fromStdString(Json{{"sources", list}}.dump()),
                                      "application/json"));
        // The state gets the same list the site serves, so a page can be opened without fetching
        // first, and a later fetch doesn't change what is in force.
        state->catalog = sources;
    }
    // Serves a feed at `path` whose items link to puzzles served beside it.
    QString serveFeed(const QByteArray &path, const QByteArray &title, const QList<ServedItem> &items,
                      int delayMs = 0) {
        HttpResponse feed = HttpResponse::text(rssFeed(title, items), "application/rss+xml");
        // Only the feed is held back; the puzzles below answer at once.
        feed.delayMs = delayMs;
        site.serve(path, feed);
        for (const ServedItem &item : items) {
            // A link doubles as a path on the site, so it must start with a slash. The link is
            // also part of the puzzle's title, so items with equal titles still serve different
            // files: item "One" with link "/p/1.puz" becomes the puzzle "One /p/1.puz".
            for (const QByteArray &link : item.links)
                site.serve(link, HttpResponse::text(puzzleBytes(item.title + " " + link),
                                                    "application/x-crossword"));
        }
        return site.url(QString::fromUtf8(path));
    }
    QString url(const QByteArray &path) const { return site.url(QString::fromUtf8(path)); }

    SourcesPage *open() {
        SourcesPage::Context context;
        context.state = state;
        context.libraryPath = library();
        context.rescan = [this] { ++rescans; };
        // The parameters are taken by value because a coroutine copies them into its frame, where
        // they survive the co_await. The captured `this` stays in the lambda itself, so both the
        // stored callback and the fixture must live until the check has ended.
        context.check = [this](std::function<void(const QString &)> status,
                               QString id) -> QCoro::Task<SourcesReport> {
            SourceChecks::Request request;
            request.libraryPath = library();
            request.only = id;
            request.status = std::move(status);
            QCoro::Task<SourcesReport> run = checks->check(std::move(request));
            const SourcesReport report = co_await run;
            reports.append(report);
            co_return report;
        };
        context.checks = checks;
        context.clock = &clock;
        context.feedsPage = QStringLiteral("https://wordlark.example/feeds");
        page = new SourcesPage(std::move(context));
        app->navigator()->push(BackKeys::wrap(page));
        // Lets events queued by the push run before the caller looks at the page.
        QCoreApplication::processEvents();
        return page;
    }

    QString notice() const { return app->notices()->currentText(); }
    // Requests for a path so far.
    int requestsFor(const QByteArray &path) const {
        int count = 0;
        for (const HttpRequest &request : site.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }
};

} // namespace wordlark::test
