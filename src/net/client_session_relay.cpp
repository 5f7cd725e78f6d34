// Joining a game through the relay with a room code.
#include "base/errors.h"
#include "net/client_session.h"
#include "net/player_names.h"
#include "net/session_protocol.h"
#include "net/wire_pipe.h"

namespace wordlark {

namespace {

// Upper case, letters and digits only: "k7p-m2x" becomes "K7PM2X".
QString cleanCode(const QString &typed) {
    QString code;
    // Upper-casing comes first, or lower-case letters would fail the range test below. Those
    // ranges are ASCII only, so accented letters and slashes drop out and the result can go into a
    // URL path unescaped.
    for (const QChar c : typed.toUpper()) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            code.append(c);
    }
    return code;
}

} // namespace

// The same cleaned code goes into the URL and the hello. The wait limit applies twice, to the
// connection and then to the welcome, so with the default 10 seconds a join can take about 20
// before it fails.
QCoro::Task<std::unique_ptr<ClientSession>> ClientSession::joinCode(QString code, QString name, int color,
                                                                    RelayJoinEnvironment environment) {
    const QString cleaned = cleanCode(code);
    const QUrl url(relayUrl() + QStringLiteral("/join/") + cleaned);
    std::shared_ptr<Wire> wire = co_await environment.connectWire(url, environment.waitLimit);
    if (!wire)
        throw UserError(QString::fromLatin1(texts::kCannotReachServer));
    Json hello{{"t", "hello"},
               {"v", kProtocolVersion},
               {"name", toStd(cleanName(name))},
               {"color", color},
               {"code", toStd(cleaned)}};
    co_return co_await _start(std::make_unique<WirePipe>(std::move(wire)), std::move(hello),
                              environment.waitLimit);
}

} // namespace wordlark
