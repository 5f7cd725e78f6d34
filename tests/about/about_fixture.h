/*
 * Puts an about page on top of a real window, with its supporters served over HTTP from a loopback
 * server and its purchases going to a fake store. A test sets the store's fields first, since
 * open() builds the page from them, then calls loaded() to run the event loop until the supporters
 * request has ended. Links go through a LinkCatcher, which stands in for the platform's opener as
 * long as it lives. The remaining helpers read the page by the texts it shows.
 */
#pragma once

#include "app/ui/about_page.h"
#include "app/ui/navigator.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/open_link.h"
#include "app/ui/wordlark_app.h"
#include "base/json.h"
#include "fake_purchase_service.h"
#include "testsupport/loopback_http_server.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTest>

#include <memory>

namespace wordlark::test {

// A supporters document with `tiers` tiers of 3, 5, 7… names.
inline QByteArray supportersDocument(int tiers) {
    static const char *const kNames[] = {"Gold patrons", "Silver patrons", "Bronze patrons", "Friends",
                                         "Fans"};
    static const char *const kPeople[] = {"Ada Lovelace",      "Grace Hopper",      "Alan Turing",
                                          "Katherine Johnson", "Edsger Dijkstra",   "Barbara Liskov",
                                          "Donald Knuth",      "Margaret Hamilton", "Ken Thompson",
                                          "Frances Allen",     "Claude Shannon"};
    Json list = Json::array();
    for (int t = 0; t < tiers; ++t) {
        Json names = Json::array();
        // Tier t starts at person 3t and wraps round the eleven names: tier 1 takes 3 to 7, tier 2
        // takes 6 to 10 and then 0 and 1.
        for (int i = 0; i < 3 + 2 * t; ++i)
            names.push_back(kPeople[(t * 3 + i) % 11]);
        list.push_back(Json{{"name", kNames[t % 5]}, {"supporters", names}});
    }
    return QByteArray::fromStdString(Json{{"tiers", list}}.dump());
}

// Links handed to the platform, which opens them or not as the test says.
struct LinkCatcher {
    QList<QUrl> opened;
    std::function<bool(const QUrl &)> answer = [](const QUrl &) { return true; };
    // The opener found at construction, put back by the destructor; nested catchers must end in
    // reverse order.
    LinkOpener previous;

    LinkCatcher() {
        // The lambda holds this object's address, so the catcher must stay where it was made.
        previous = setLinkOpener([this](const QUrl &url) {
            opened.append(url);
            return answer(url);
        });
    }
    ~LinkCatcher() { setLinkOpener(previous); }
};

// A window with the about page on top, its supporters from a loopback server.
struct AboutFixture {
    // The server and the store come before the window, so they outlive it: the page is given a
    // pointer to the store and the server's address.
    LoopbackHttpServer server;
    FakePurchaseService store;
    std::unique_ptr<WordlarkApp> app;
    // Turns null when the page is deleted, which loaded() checks for.
    QPointer<AboutPage> page;

    explicit AboutFixture(QByteArray supporters = supportersDocument(3), int delayMs = 0) {
        if (!server.listen())
            qFatal("the loopback server did not start");
        HttpResponse response = HttpResponse::text(supporters, "application/json");
        response.delayMs = delayMs;
        server.serve("/supporters.json", response);
        app = std::make_unique<WordlarkApp>();
        // A minute outlasts the waits in the tests, so a notice is still there when notice() reads
        // it.
        app->notices()->setPassingMs(60000);
        app->resize(900, 900);
        app->show();
    }
    ~AboutFixture() { app.reset(); }

    AboutPage::Options options(Store channel) {
        AboutPage::Options options;
        options.store = channel;
        options.supportersUrl = QUrl(server.url(QStringLiteral("/supporters.json")));
        options.purchases = &store;
        return options;
    }
    AboutPage *open(Store channel) {
        page = new AboutPage(options(channel));
        app->navigator()->push(page);
        return page;
    }
    // False when ten seconds pass without the loading ending, or when there is no page.
    bool loaded() {
        return QTest::qWaitFor([this] { return page && !page->supportersLoading(); }, 10000);
    }
    QString notice() const { return app->notices()->currentText(); }

    // The first button on the page with exactly this text, or null. The page must be open.
    template <typename Button = QAbstractButton> Button *button(const QString &text) const {
        for (Button *candidate : page->findChildren<Button *>())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }
    QStringList supportButtonTexts() const {
        QStringList texts;
        for (QAbstractButton *candidate : page->supportButtons())
            texts.append(candidate->text());
        return texts;
    }
};

} // namespace wordlark::test
