/*
 * Turns the command line into a filled set of relay options, a help text or one error message.
 * Options that hold an address, a file or a URL are read one by one, while the numeric ones come
 * from a table that supplies their flag, help text, lower bound and setter. The table is walked
 * twice: before parsing to register the flags, and after it to check and store the values given. A
 * flag that is not given leaves the default of RelayOptions in place. The first problem found ends
 * the work, so a caller never receives half-filled options.
 */
#include "relay/relay_options.h"

#include "relay/redis_client.h"

#include <QCommandLineParser>

#include <cmath>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

namespace wordlark {

namespace {

// One row of the table of numeric flags. Every value travels as a double, whatever the type of its
// field, so one loop can parse, check and store them all; doubles hold whole numbers exactly up to
// 2^53, far above the values accepted here.
struct Numeric {
    const char *name;
    // Inserted into the help text with QString::arg before the default is, so it must not contain
    // a percent sign followed by a digit: the default would land there.
    const char *description;
    // The smallest value accepted, in the unit the user types, so seconds for durations. It is
    // compared before the value is converted to the field's type.
    double minimum;
    // Converts the checked value and stores it. Fields of an integer type drop the fraction, so
    // 2.7 becomes 2; a minimum of 1 keeps a fraction such as 0.5 from turning into 0.
    std::function<void(RelayOptions &, double)> apply;
    // Reads the same field back in the unit of the flag. It must mirror apply, or the help text
    // would show a default that does not mean the same when typed in.
    std::function<double(const RelayOptions &)> current;
};

// Rounds to the nearest millisecond instead of cutting off: 1.005 * 1000 comes out just below 1005
// in binary floating point, and truncation would give 1004. The smallest duration most flags
// accept, 0.01, becomes 10 ms.
std::chrono::milliseconds fromSeconds(double seconds) {
    return std::chrono::milliseconds(qint64(std::llround(seconds * 1000.0)));
}

// The inverse of fromSeconds, used to show defaults: 1500 ms gives 1.5. Dividing by a double keeps
// the fraction.
double toSeconds(std::chrono::milliseconds duration) {
    return double(duration.count()) / 1000.0;
}

// To add a numeric flag, add a row here; registration, the default in the help text, the range
// check and storing all follow from it. The two lambdas of a row must name the same field.
// Durations go through fromSeconds and toSeconds, and the two frame rates stay doubles, so
// fractions count there. The drain time alone may be 0.
QList<Numeric> numericOptions() {
    return {
        {"host-message-bytes", "Largest message a host may send.", 1024,
         [](RelayOptions &o, double v) { o.hostMessageBytes = qint64(v); },
         [](const RelayOptions &o) { return double(o.hostMessageBytes); }},
        {"joiner-message-bytes", "Largest message a joiner may send.", 1024,
         [](RelayOptions &o, double v) { o.joinerMessageBytes = qint64(v); },
         [](const RelayOptions &o) { return double(o.joinerMessageBytes); }},
        {"joiners-per-room", "Most joiners connected to one room.", 1,
         [](RelayOptions &o, double v) { o.joinersPerRoom = int(v); },
         [](const RelayOptions &o) { return double(o.joinersPerRoom); }},
        {"connections-per-minute", "New connections allowed per client address per minute.", 1,
         [](RelayOptions &o, double v) { o.connectionsPerMinute = int(v); },
         [](const RelayOptions &o) { return double(o.connectionsPerMinute); }},
        {"rooms-per-minute", "New rooms allowed per client address per minute.", 1,
         [](RelayOptions &o, double v) { o.roomsPerMinute = int(v); },
         [](const RelayOptions &o) { return double(o.roomsPerMinute); }},
        {"max-connections", "Most connections open at once.", 1,
         [](RelayOptions &o, double v) { o.maxConnections = int(v); },
         [](const RelayOptions &o) { return double(o.maxConnections); }},
        {"connections-per-address", "Most connections open at once from one address (an IPv6 /64 is one).", 1,
         [](RelayOptions &o, double v) { o.connectionsPerAddress = int(v); },
         [](const RelayOptions &o) { return double(o.connectionsPerAddress); }},
        {"max-rooms", "Most rooms open at once.", 1, [](RelayOptions &o, double v) { o.maxRooms = int(v); },
         [](const RelayOptions &o) { return double(o.maxRooms); }},
        {"rooms-per-address", "Most rooms open at once that were opened from one address.", 1,
         [](RelayOptions &o, double v) { o.roomsPerAddress = int(v); },
         [](const RelayOptions &o) { return double(o.roomsPerAddress); }},
        {"wrong-codes-per-address",
         "Joins with unknown room codes per minute from one address before its joins are slowed down.", 1,
         [](RelayOptions &o, double v) { o.wrongCodesPerAddress = int(v); },
         [](const RelayOptions &o) { return double(o.wrongCodesPerAddress); }},
        {"wrong-codes-per-64", "The same for an IPv6 /64.", 1,
         [](RelayOptions &o, double v) { o.wrongCodesPer64 = int(v); },
         [](const RelayOptions &o) { return double(o.wrongCodesPer64); }},
        {"wrong-codes-per-48", "The same for an IPv6 /48.", 1,
         [](RelayOptions &o, double v) { o.wrongCodesPer48 = int(v); },
         [](const RelayOptions &o) { return double(o.wrongCodesPer48); }},
        {"wrong-code-spacing-seconds",
         "Time between the joins let through from a network that is slowed down.", 0.01,
         [](RelayOptions &o, double v) { o.wrongCodeSpacing = fromSeconds(v); },
         [](const RelayOptions &o) { return toSeconds(o.wrongCodeSpacing); }},
        {"host-frames-per-second", "Messages per second read from a host before it is slowed down.", 1,
         [](RelayOptions &o, double v) { o.hostFramesPerSecond = v; },
         [](const RelayOptions &o) { return o.hostFramesPerSecond; }},
        {"joiner-frames-per-second", "Messages per second read from a joiner before it is slowed down.", 1,
         [](RelayOptions &o, double v) { o.joinerFramesPerSecond = v; },
         [](const RelayOptions &o) { return o.joinerFramesPerSecond; }},
        {"max-backlog-bytes", "Unsent output that drops a connection (keep it above --host-message-bytes).",
         65536, [](RelayOptions &o, double v) { o.maxBacklogBytes = qint64(v); },
         [](const RelayOptions &o) { return double(o.maxBacklogBytes); }},
        {"ping-seconds", "Time between pings.", 0.01,
         [](RelayOptions &o, double v) { o.pingInterval = fromSeconds(v); },
         [](const RelayOptions &o) { return toSeconds(o.pingInterval); }},
        {"missed-pings", "Unanswered pings in a row that close a connection.", 1,
         [](RelayOptions &o, double v) { o.missedPings = int(v); },
         [](const RelayOptions &o) { return double(o.missedPings); }},
        {"host-away-seconds", "How long a room waits for its host to come back.", 0.01,
         [](RelayOptions &o, double v) { o.hostAway = fromSeconds(v); },
         [](const RelayOptions &o) { return toSeconds(o.hostAway); }},
        {"admit-seconds", "How long a joiner may wait to be admitted.", 0.01,
         [](RelayOptions &o, double v) { o.admitWait = fromSeconds(v); },
         [](const RelayOptions &o) { return toSeconds(o.admitWait); }},
        {"head-timeout-seconds", "How long a new connection may take to finish its WebSocket upgrade.", 0.01,
         [](RelayOptions &o, double v) { o.headTimeout = fromSeconds(v); },
         [](const RelayOptions &o) { return toSeconds(o.headTimeout); }},
        {"close-grace-seconds", "How long a closing connection waits for its peer.", 0.01,
         [](RelayOptions &o, double v) { o.closeGrace = fromSeconds(v); },
         [](const RelayOptions &o) { return toSeconds(o.closeGrace); }},
        {"cluster-heartbeat-seconds", "With --redis: time between an instance's signs of life.", 0.01,
         [](RelayOptions &o, double v) { o.clusterHeartbeat = fromSeconds(v); },
         [](const RelayOptions &o) { return toSeconds(o.clusterHeartbeat); }},
        {"drain-seconds", "With --redis: how long SIGTERM waits for hosts to move to other instances.", 0,
         [](RelayOptions &o, double v) { o.drainLimit = fromSeconds(v); },
         [](const RelayOptions &o) { return toSeconds(o.drainLimit); }},
    };
}

// "ADDR:PORT", "[v6]:PORT" or ":PORT" (loopback).
std::optional<std::pair<QHostAddress, quint16>> parseListen(const QString &text) {
    // The last colon is the one before the port, since an IPv6 address has colons of its own:
    // "[::1]:8790" splits into "[::1]" and "8790".
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    QString host = text.left(colon);
    bool portOk = false;
    // An empty port, a sign in front of a number below zero or trailing letters make toUInt fail.
    // The range is checked before the cast to quint16 below, which would otherwise wrap 65537 to
    // 1.
    const uint port = text.mid(colon + 1).toUInt(&portOk);
    if (!portOk || port > 65535)
        return std::nullopt;
    // QHostAddress wants the bare address, so "[::1]" becomes "::1".
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // With no host, as in ":8790", the address is IPv4 loopback, so leaving it out does not open
    // the port to other machines. QHostAddress reads literal addresses and looks up no names, so a
    // host name ends as a null address and is refused.
    QHostAddress address = host.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
    if (address.isNull())
        return std::nullopt;
    return std::pair{address, quint16(port)};
}

} // namespace

// The alternatives of the result tell the outcomes apart: a plain QString is an error, while the
// help text is wrapped in RelayHelp so that it cannot be taken for one. Nothing is printed and the
// process is not ended here; both are left to the caller.
std::variant<RelayOptions, RelayHelp, QString> parseRelayOptions(const QStringList &arguments) {
    RelayOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The WORDLARK relay: online games between hosts and joiners."));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port to listen on (default 127.0.0.1:8790)."),
                                    QStringLiteral("ADDR:PORT"));
    const QCommandLineOption certificate(
        QStringLiteral("tls-cert"), QStringLiteral("PEM certificate chain; serves wss:// with --tls-key."),
        QStringLiteral("FILE"));
    const QCommandLineOption key(QStringLiteral("tls-key"), QStringLiteral("PEM private key."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption proxy(QStringLiteral("trusted-proxy"),
                                   QStringLiteral("A proxy whose X-Forwarded-For is believed (repeatable)."),
                                   QStringLiteral("ADDR"));
    const QCommandLineOption admin(
        QStringLiteral("admin-listen"),
        QStringLiteral("Serve /metrics on this address and port only, instead of the public one."),
        QStringLiteral("ADDR:PORT"));
    const QCommandLineOption redis(
        QStringLiteral("redis"),
        QStringLiteral("Share rooms with other instances through this Redis server; SIGTERM then moves "
                       "hosts to the other instances before stopping."),
        QStringLiteral("redis://HOST:PORT|unix:///PATH"));
    parser.addOptions({listen, admin, certificate, key, proxy, redis});
    // The options still hold their defaults at this point, and the help text reads them through
    // current. Storing any parsed value before this loop would show that value as the default.
    const QList<Numeric> numerics = numericOptions();
    // Kept in the same order as the table, so that index i means the same option in both lists
    // when the values are read below.
    QList<QCommandLineOption> numericFlags;
    for (const Numeric &numeric : numerics) {
        // Twelve significant digits write a default such as 1048576 in full; with six it would
        // read 1.04858e+06.
        numericFlags.append(QCommandLineOption(QString::fromLatin1(numeric.name),
                                               QStringLiteral("%1 Default %2.")
                                                   .arg(QString::fromLatin1(numeric.description))
                                                   .arg(numeric.current(options), 0, 'g', 12),
                                               QStringLiteral("N")));
        parser.addOption(numericFlags.last());
    }
    // parse() only reports what it found, whereas process() would print and exit by itself on an
    // error or on --help. As errors come first, an unknown flag next to --help gives the error and
    // not the help.
    if (!parser.parse(arguments))
        return parser.errorText();
    if (parser.isSet(QStringLiteral("help")))
        return RelayHelp{parser.helpText()};
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first());

    // A flag given more than once counts with its last value, as value() returns that one. The
    // trusted proxies are the exception and are read with values().
    if (parser.isSet(listen)) {
        const auto parsed = parseListen(parser.value(listen));
        if (!parsed)
            return QStringLiteral("--listen wants ADDR:PORT, got \"%1\"").arg(parser.value(listen));
        std::tie(options.listenAddress, options.listenPort) = *parsed;
    }
    // Without the flag both admin fields keep their defaults.
    if (parser.isSet(admin)) {
        const auto parsed = parseListen(parser.value(admin));
        if (!parsed)
            return QStringLiteral("--admin-listen wants ADDR:PORT, got \"%1\"").arg(parser.value(admin));
        options.adminAddress = parsed->first;
        options.adminPort = parsed->second;
    }
    // No default is registered for either flag, so an absent one reads as an empty string, just
    // like one given an empty value.
    options.certificateFile = parser.value(certificate);
    options.keyFile = parser.value(key);
    // Compares only whether each is empty: both set or both missing passes, one alone is refused.
    // The files themselves are not opened here.
    if (options.certificateFile.isEmpty() != options.keyFile.isEmpty())
        return QStringLiteral("--tls-cert and --tls-key go together");
    // The parsed address is thrown away: this call only checks the URL, so that a mistake is
    // reported along with the other command-line errors. The options carry the text, and whoever
    // connects has to parse it again.
    if (parser.isSet(redis)) {
        QString error;
        if (!RedisAddress::parse(parser.value(redis), &error))
            return error;
        options.redisUrl = parser.value(redis);
    }
    // Each use of the flag adds one address, in the order given. Like the listen address it has to
    // be a literal, so a host name is refused.
    for (const QString &value : parser.values(proxy)) {
        const QHostAddress address(value);
        if (address.isNull())
            return QStringLiteral("--trusted-proxy wants an address, got \"%1\"").arg(value);
        options.trustedProxies.append(address);
    }
    // Skipping flags that were not given keeps their defaults exact, without a trip through text
    // and back.
    for (qsizetype i = 0; i < numerics.size(); ++i) {
        if (!parser.isSet(numericFlags[i]))
            continue;
        bool ok = false;
        const double value = parser.value(numericFlags[i]).toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < numerics[i].minimum || value > 1e12)
            return QStringLiteral("--%1 wants a number of at least %2, got \"%3\"")
                .arg(QString::fromLatin1(numerics[i].name))
                .arg(numerics[i].minimum)
                .arg(parser.value(numericFlags[i]));
        numerics[i].apply(options, value);
    }
    return options;
}

} // namespace wordlark
