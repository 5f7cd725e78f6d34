#pragma once

#include "base/json.h"
#include "testsupport/temp_folder.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QWebSocket>

#include <optional>

namespace wordlark::test {

// Debian's Chromium, headless, driven over its DevTools protocol. It may only
// reach 127.0.0.1: every other host name fails to resolve and every other
// request goes to a proxy on a closed local port.
class HeadlessBrowser : public QObject {
    Q_OBJECT
public:
    // The browser program; empty when it is not installed.
    static QString program();

    HeadlessBrowser();
    ~HeadlessBrowser() override;

    // Starts the browser with one page of that size; false, with
    // errorString(), when it does not come up.
    bool start(QSize viewport = {1280, 720});
    QString errorString() const { return m_error; }

    // Loads an http://127.0.0.1 address and waits until the page has loaded.
    bool open(const QString &url);
    // The value of a JavaScript expression in the page; nothing when it threw
    // or no answer came (errorString() says which).
    std::optional<Json> evaluate(const QString &expression);
    // Waits until the expression is true; how long it took, or nothing.
    std::optional<qint64> waitFor(const QString &expression, int timeoutMs);
    // Types text into the element with the keyboard focus.
    bool insertText(const QString &text);
    bool setViewport(QSize size);
    // The page as a PNG picture.
    QByteArray screenshot();

private:
    std::optional<Json> call(const QString &method, Json params, bool toPage = true, int timeoutMs = 15000);
    void onMessage(const QString &text);
    void stop();

    TempFolder m_home;
    QProcess m_process;
    QWebSocket m_socket;
    QString m_sessionId;
    int m_nextId = 1;
    QHash<int, Json> m_replies;
    QString m_error;
};

} // namespace wordlark::test
