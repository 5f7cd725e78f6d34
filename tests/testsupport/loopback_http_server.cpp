/*
 * Answers HTTP requests on loopback from a table of handlers keyed by path. Bytes from a
 * connection gather in a buffer of its own; complete requests are cut from its front, recorded,
 * and passed to the matching handler. The response head is written at once or after the response's
 * delay, and a timer then sends the body piece by piece. All of this runs on the event loop, so a
 * caller must keep the loop turning while it waits. After a normal answer the connection stays
 * open, and closing it is left to the client.
 */
#include "testsupport/loopback_http_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace wordlark::test {

namespace {

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

// Parses a complete request from `buffer`; false while more bytes are needed.
bool parseRequest(QByteArray &buffer, HttpRequest &request) {
    // Nothing is taken from the buffer until head and body are both complete, so a request split
    // over several reads is parsed again from its start.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Splitting at the line feed leaves a carriage return on the lines, which the trimming below
    // removes.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // "GET /a?x=1 HTTP/1.1" gives method GET, target /a?x=1 and path /a. Parts that are missing
    // become empty, since value() tolerates an index out of range.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    request.path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                       : request.target.indexOf('?'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    // A request without a Content-Length has an empty body. The 4 below is the blank line's
    // "\r\n\r\n".
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headEnd + 4 + length)
        return false;
    request.body = buffer.mid(headEnd + 4, length);
    // Bytes beyond this request stay for the next call.
    buffer.remove(0, headEnd + 4 + length);
    return true;
}

} // namespace

HttpResponse HttpResponse::text(const QByteArray &body, const QByteArray &contentType) {
    HttpResponse response;
    response.body = body;
    response.headers.append({"Content-Type", contentType});
    return response;
}

HttpResponse HttpResponse::redirect(const QByteArray &location, int status) {
    HttpResponse response;
    response.status = status;
    response.headers.append({"Location", location});
    return response;
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
}

bool LoopbackHttpServer::listen() {
    // Port 0 makes the system pick a free one, so port() and url() are meaningful after this
    // succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackHttpServer::url(const QString &path) const {
    // The path goes in last, so an escape such as %20 in it is not taken for a placeholder.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void LoopbackHttpServer::route(const QByteArray &path, Handler handler) {
    // A second handler for the same path replaces the first.
    m_routes.insert(path, std::move(handler));
}

void LoopbackHttpServer::serve(const QByteArray &path, HttpResponse response) {
    route(path, [response](const HttpRequest &) { return response; });
}

void LoopbackHttpServer::onConnection() {
    // One signal may stand for several waiting connections, so take them until none is left.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Shared with the lambda, so the buffer lives as long as the connection to readyRead.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            HttpRequest request;
            while (parseRequest(*buffer, request)) {
                // Recorded before the handler runs, so requests() already includes the request
                // being answered.
                m_requests.append(request);
                answer(socket, request);
            }
        });
    }
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const HttpRequest &request) {
    const auto route = m_routes.constFind(request.path);
    const HttpResponse response =
        route != m_routes.constEnd() ? (*route)(request) : HttpResponse{.status = 404, .body = "not found"};
    // A delayed send may find the client gone; the guard turns null once the socket is deleted.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, response] {
        if (!guard)
            return;
        if (response.dropConnection) {
            guard->abort();
            return;
        }
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
        for (const auto &[name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        if (response.chunkedEncoding)
            head += "Transfer-Encoding: chunked\r\n";
        else
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        head += "\r\n";
        // The head is written before the body's timer starts, so it goes out first even with no
        // delay between pieces.
        guard->write(head);
        sendBody(guard, response);
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, send);
    else
        send();
}

void LoopbackHttpServer::sendBody(QTcpSocket *socket, const HttpResponse &response) {
    // Owned by the socket, so a connection that goes away takes its pending pieces along.
    auto *sender = new QTimer(socket);
    // Without a chunk size the body is one piece. Ten bytes with a chunk size of 4 become pieces
    // of 4, 4 and 2; an empty body has none.
    const int size =
        response.chunkSize > 0 ? response.chunkSize : int(qMax<qsizetype>(1, response.body.size()));
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < response.body.size(); at += size)
        pieces.append(response.body.mid(at, size));
    sender->setInterval(response.chunkDelayMs);
    // The lambda owns the list and sends one piece per tick, the first after one interval. The
    // tick that finds the list empty ends the body, so three pieces take four ticks.
    connect(sender, &QTimer::timeout, sender,
            [socket, sender, pieces, chunked = response.chunkedEncoding]() mutable {
                if (pieces.isEmpty()) {
                    if (chunked)
                        socket->write("0\r\n\r\n");
                    socket->flush();
                    sender->deleteLater();
                    sender->stop();
                    return;
                }
                const QByteArray piece = pieces.takeFirst();
                // A chunk is preceded by its size in hexadecimal: 16 bytes are announced as "10".
                socket->write(chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n"
                                      : piece);
                socket->flush();
            });
    sender->start();
}

} // namespace wordlark::test

#include "moc_loopback_http_server.cpp"
