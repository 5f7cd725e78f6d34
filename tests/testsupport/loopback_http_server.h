#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace wordlark::test {

struct HttpRequest {
    QByteArray method;
    QByteArray target;                    // path and query as sent
    QByteArray path;                      // without the query
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;              // wait before sending anything
    int chunkSize = 0;            // > 0: send the body in pieces of this size…
    int chunkDelayMs = 0;         // …this far apart
    bool chunkedEncoding = false; // Transfer-Encoding: chunked instead of Content-Length
    bool dropConnection = false;  // close without answering

    static HttpResponse text(const QByteArray &body, const QByteArray &contentType = "text/plain");
    static HttpResponse redirect(const QByteArray &location, int status = 302);
};

// A small HTTP/1.1 server on 127.0.0.1 for tests of downloads and fetchers.
// Routes match the request path exactly; anything else is a 404.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit LoopbackHttpServer(QObject *parent = nullptr);

    // Listens on 127.0.0.1 with a system-chosen port; false on failure.
    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // http://127.0.0.1:PORT + path
    QString url(const QString &path) const;

    void route(const QByteArray &path, Handler handler);
    void serve(const QByteArray &path, HttpResponse response);

    const QList<HttpRequest> &requests() const { return m_requests; }

private:
    void onConnection();
    void answer(QTcpSocket *socket, const HttpRequest &request);
    static void sendBody(QTcpSocket *socket, const HttpResponse &response);

    QTcpServer m_server;
    QMap<QByteArray, Handler> m_routes;
    QList<HttpRequest> m_requests;
};

} // namespace wordlark::test
