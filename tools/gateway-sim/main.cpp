// gateway-sim: a stand-in for the SMS gateway on 127.0.0.1, so that tests and demos drive the
// program's real HTTP client without sending a single SMS.
#include "gateway.h"
#include "server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <cstdio>

#if defined(Q_OS_UNIX)
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

using namespace gatewaysim;

namespace {

// Used for accounts in a file that name no originators and, joined with commas, as the default of
// --originators.
const QStringList DefaultOriginators{QStringLiteral("LUMOOKUL"), QStringLiteral("OKULSMS")};

// Exit status 2 stands for bad arguments or input files, apart from the 1 that main() returns when
// the port cannot be opened. [[noreturn]] is why callers go on without a return of their own.
[[noreturn]] void usageError(const QString &text)
{
    std::fprintf(stderr, "gateway-sim: %s\n", qPrintable(text));
    std::exit(2);
}

// Either the whole file is accepted or the process ends with a message; no partial list comes
// back. User names that occur twice are left to main(), which also knows the account from --user.
QList<Account> readAccounts(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        usageError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        usageError(QStringLiteral("%1: %2 at offset %3").arg(path, error.errorString()).arg(error.offset));
    if (!doc.isArray())
        usageError(QStringLiteral("%1: expected a JSON array of accounts").arg(path));
    QList<Account> accounts;
    const QSet<QString> known{QStringLiteral("user"), QStringLiteral("password"), QStringLiteral("credit"),
                              QStringLiteral("originators")};
    int index = 0;
    for (const QJsonValue &v : doc.array()) {
        ++index;
        const QString where = QStringLiteral("%1: account %2").arg(path).arg(index);
        if (!v.isObject())
            usageError(where + QStringLiteral(": expected an object"));
        const QJsonObject o = v.toObject();
        // A misspelt key such as "credits" would otherwise go unnoticed and leave the default in
        // force.
        for (const QString &key : o.keys())
            if (!known.contains(key))
                usageError(where + QStringLiteral(": unknown key \"%1\"").arg(key));
        Account a;
        if (!o.value(QStringLiteral("user")).isString() || o.value(QStringLiteral("user")).toString().isEmpty())
            usageError(where + QStringLiteral(": \"user\" must be a non-empty string"));
        a.user = o.value(QStringLiteral("user")).toString();
        // An empty password is accepted, a missing one is not: an absent key yields an undefined
        // value, which is no string.
        if (!o.value(QStringLiteral("password")).isString())
            usageError(where + QStringLiteral(": \"password\" must be a string"));
        a.password = o.value(QStringLiteral("password")).toString();
        if (o.contains(QStringLiteral("credit"))) {
            // A value that is no number becomes -1 and fails the range test, as 2.5 fails the
            // floor test. Doubles hold whole numbers exactly up to 2^53, about 9e15, so the cap of
            // 1e15 keeps the conversion to qint64 exact.
            const double c = o.value(QStringLiteral("credit")).toDouble(-1);
            if (c < 0 || c != std::floor(c) || c > 1e15)
                usageError(where + QStringLiteral(": \"credit\" must be a whole number, 0 or more"));
            a.credit = qint64(c);
        }
        // The default applies only when the key is absent; an empty array leaves the account
        // without originators.
        a.originators = DefaultOriginators;
        if (o.contains(QStringLiteral("originators"))) {
            if (!o.value(QStringLiteral("originators")).isArray())
                usageError(where + QStringLiteral(": \"originators\" must be an array of strings"));
            a.originators.clear();
            for (const QJsonValue &name : o.value(QStringLiteral("originators")).toArray()) {
                if (!name.isString())
                    usageError(where + QStringLiteral(": \"originators\" must be an array of strings"));
                a.originators << name.toString();
            }
        }
        accounts << a;
    }
    return accounts;
}

// Both bounds are inclusive. An option that was not given delivers its declared default through
// the same check, so one without a default must be tested with isSet() first.
qint64 wholeNumber(const QCommandLineParser &parser, const QString &name, qint64 min, qint64 max)
{
    bool ok = false;
    const qint64 n = parser.value(name).toLongLong(&ok);
    if (!ok || n < min || n > max)
        usageError(QStringLiteral("--%1 needs a whole number from %2 to %3").arg(name).arg(min).arg(max));
    return n;
}

// Fractions are allowed and rounded to the nearest millisecond: 1.5 gives 1500, but 0.0004 gives
// 0, which is why main() tests the two timeouts again after the conversion.
qint64 secondsAsMs(const QCommandLineParser &parser, const QString &name)
{
    bool ok = false;
    const double s = parser.value(name).toDouble(&ok);
    if (!ok || s < 0 || s > 1e9)
        usageError(QStringLiteral("--%1 needs a number of seconds, 0 or more").arg(name));
    return qint64(std::llround(s * 1000));
}

#if defined(Q_OS_UNIX)
// onSignal() writes to end 1 and the notifier reads from end 0. The pair is global because the
// handler receives nothing but the signal number.
int signalPipe[2] = {-1, -1};

// Qt functions must not be called from a signal handler, but write() may, so the handler just
// sends a byte to wake the event loop.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the event loop from inside it, so the journal is closed normally.
void quitOnSignals()
{
    // Without a socket pair the signals keep their default action and end the process directly.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char c;
        // The byte has to be read, or the descriptor stays readable and the notifier keeps firing.
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Writing to a connection the client has closed would otherwise kill the process; with the
    // signal ignored the write just returns an error.
    std::signal(SIGPIPE, SIG_IGN);
}
#elif defined(Q_OS_WIN)
// Windows calls this on a thread of its own, so quit() is queued for the main thread instead of
// called here. TRUE reports the event as handled, which keeps Ctrl+C from ending the process at
// once.
BOOL WINAPI onConsoleEvent(DWORD)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return TRUE;
}

void quitOnSignals()
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}
#else
void quitOnSignals() {}
#endif

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gateway-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "SMS gateway simulator. Listens on 127.0.0.1 only, prints \"PORT <n>\" on one line once it is\n"
        "ready, then serves until it is killed (SIGTERM/SIGINT end it cleanly).\n"
        "Delivery states: a number ending in 00 is closed (3492), in 99 failed (3493), any other\n"
        "waits (3490) until the release time plus --delivery-delay, then is delivered (3491).\n"
        "Debug endpoints: GET /_sim/messages[?id=ID], GET /_sim/accounts, GET|POST /_sim/credit?user=U&credit=N,\n"
        "GET|POST /_sim/answer-delay?ms=N, GET|POST /_sim/fault?mode=none|bad-gzip|cut|endless."));
    parser.addHelpOption();
    const QList<QCommandLineOption> options{
        {QStringLiteral("port"), QStringLiteral("TCP port; 0 picks a free one (default)."), QStringLiteral("N"),
         QStringLiteral("0")},
        {QStringLiteral("user"), QStringLiteral("User name of a quick account."), QStringLiteral("U")},
        {QStringLiteral("password"), QStringLiteral("Password of the quick account."), QStringLiteral("P")},
        {QStringLiteral("credit"), QStringLiteral("Credit of the quick account (default 1000)."), QStringLiteral("N"),
         QStringLiteral("1000")},
        {QStringLiteral("originators"),
         QStringLiteral("Originator names of the quick account, comma-separated "
                        "(default LUMOOKUL,OKULSMS)."),
         QStringLiteral("A,B"), DefaultOriginators.join(u',')},
        {QStringLiteral("accounts"),
         QStringLiteral("JSON file: [{\"user\":..,\"password\":..,\"credit\":N,"
                        "\"originators\":[..]}, ...]."),
         QStringLiteral("FILE")},
        {QStringLiteral("journal"), QStringLiteral("Append every request as one JSON line to FILE."), QStringLiteral("FILE")},
        {QStringLiteral("delivery-delay"), QStringLiteral("Seconds until a waiting number is delivered (default 0)."),
         QStringLiteral("SECONDS"), QStringLiteral("0")},
        {QStringLiteral("answer-delay"),
         QStringLiteral("Seconds a send's answer is held back after the sending was "
                        "accepted and charged (default 0): a slow or lost answer."),
         QStringLiteral("SECONDS"), QStringLiteral("0")},
        {QStringLiteral("fault"),
         QStringLiteral("Spoil every answer but the debug pages after the request was taken: "
                        "none (default), bad-gzip (gzip-marked bytes that do not inflate), "
                        "cut (part of the answer, then a reset), endless (an answer that "
                        "never ends)."),
         QStringLiteral("MODE"), QStringLiteral("none")},
        {QStringLiteral("status-path"), QStringLiteral("Path of the delivery-state query (default /durum.php)."),
         QStringLiteral("PATH"), QStringLiteral("/durum.php")},
        {QStringLiteral("first-id"), QStringLiteral("Gateway id of the first accepted sending (default 1000001)."),
         QStringLiteral("N"), QStringLiteral("1000001")},
        {QStringLiteral("max-field-chars"), QStringLiteral("Longest field value a send accepts (default 32000)."),
         QStringLiteral("N"), QStringLiteral("32000")},
        {QStringLiteral("max-body"), QStringLiteral("Largest request body in bytes (default 67108864)."), QStringLiteral("N"),
         QStringLiteral("67108864")},
        {QStringLiteral("client-timeout"), QStringLiteral("Seconds of silence before a client is dropped (default 10)."),
         QStringLiteral("SECONDS"), QStringLiteral("10")},
        {QStringLiteral("request-deadline"),
         QStringLiteral("Seconds a client has to send its whole request, "
                        "however it trickles (default 30)."),
         QStringLiteral("SECONDS"), QStringLiteral("30")},
        {QStringLiteral("kk-factor"),
         QStringLiteral("Factor of the report pages' k_k check; with --kk-offset the "
                        "pages verify k_k."),
         QStringLiteral("N")},
        {QStringLiteral("kk-offset"), QStringLiteral("Offset of the k_k check."), QStringLiteral("N")},
        {QStringLiteral("clock"),
         QStringLiteral("Start the simulator's clock at this local time (ISO 8601, "
                        "e.g. 2026-12-15T10:00:00); it runs on from there."),
         QStringLiteral("DATETIME")},
        {QStringLiteral("verbose"), QStringLiteral("Log one line per request on stderr.")},
    };
    parser.addOptions(options);
    if (!parser.parse(QCoreApplication::arguments()))
        usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        usageError(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));

    QList<Account> accounts;
    if (parser.isSet(QStringLiteral("accounts")))
        accounts = readAccounts(parser.value(QStringLiteral("accounts")));
    if (parser.isSet(QStringLiteral("user"))) {
        if (!parser.isSet(QStringLiteral("password")))
            usageError(QStringLiteral("--user needs --password"));
        Account a;
        a.user = parser.value(QStringLiteral("user"));
        if (a.user.isEmpty())
            usageError(QStringLiteral("--user must not be empty"));
        a.password = parser.value(QStringLiteral("password"));
        a.credit = wholeNumber(parser, QStringLiteral("credit"), 0, 1'000'000'000'000'000LL);
        a.originators.clear();
        for (const QString &name : parser.value(QStringLiteral("originators")).split(u','))
            if (!name.trimmed().isEmpty())
                a.originators << name.trimmed();
        accounts << a;
    } else if (parser.isSet(QStringLiteral("password")) || parser.isSet(QStringLiteral("credit")) ||
               parser.isSet(QStringLiteral("originators"))) {
        usageError(QStringLiteral("--password, --credit and --originators belong to --user"));
    }
    QSet<QString> users;
    for (const Account &a : accounts) {
        if (users.contains(a.user))
            usageError(QStringLiteral("account \"%1\" is given twice").arg(a.user));
        users.insert(a.user);
    }
    if (accounts.isEmpty())
        std::fprintf(stderr, "gateway-sim: warning: no account given; every request will be refused\n");

    GatewayOptions gatewayOptions;
    gatewayOptions.deliveryDelayMs = secondsAsMs(parser, QStringLiteral("delivery-delay"));
    gatewayOptions.answerDelayMs = secondsAsMs(parser, QStringLiteral("answer-delay"));
    gatewayOptions.fault = parser.value(QStringLiteral("fault"));
    if (!fault::known(gatewayOptions.fault))
        usageError(QStringLiteral("--fault needs none, bad-gzip, cut or endless"));
    gatewayOptions.statusPath = parser.value(QStringLiteral("status-path"));
    if (!gatewayOptions.statusPath.startsWith(u'/') || gatewayOptions.statusPath.contains(u'?'))
        usageError(QStringLiteral("--status-path must start with \"/\" and hold no query"));
    gatewayOptions.firstId = wholeNumber(parser, QStringLiteral("first-id"), 1, 1'000'000'000'000'000LL);
    gatewayOptions.maxFieldChars = int(wholeNumber(parser, QStringLiteral("max-field-chars"), 1, 1'000'000'000));
    if (parser.isSet(QStringLiteral("kk-factor")) != parser.isSet(QStringLiteral("kk-offset")))
        usageError(QStringLiteral("--kk-factor and --kk-offset go together"));
    if (parser.isSet(QStringLiteral("kk-factor"))) {
        gatewayOptions.kkFactor = wholeNumber(parser, QStringLiteral("kk-factor"), -2147483648LL, 4294967295LL);
        gatewayOptions.kkOffset = wholeNumber(parser, QStringLiteral("kk-offset"), -2147483648LL, 4294967295LL);
    }
    if (parser.isSet(QStringLiteral("clock"))) {
        const QDateTime start = QDateTime::fromString(parser.value(QStringLiteral("clock")), Qt::ISODate);
        if (!start.isValid())
            usageError(QStringLiteral("--clock needs a local time such as 2026-12-15T10:00:00"));
        gatewayOptions.clockOffsetMs = QDateTime::currentDateTime().msecsTo(start);
    }

    ServerOptions serverOptions;
    serverOptions.idleTimeoutMs = int(qMin<qint64>(secondsAsMs(parser, QStringLiteral("client-timeout")), 86'400'000));
    if (serverOptions.idleTimeoutMs <= 0)
        usageError(QStringLiteral("--client-timeout must be above 0"));
    serverOptions.requestDeadlineMs = int(qMin<qint64>(secondsAsMs(parser, QStringLiteral("request-deadline")), 86'400'000));
    if (serverOptions.requestDeadlineMs <= 0)
        usageError(QStringLiteral("--request-deadline must be above 0"));
    serverOptions.limits.maxBody = wholeNumber(parser, QStringLiteral("max-body"), 0, 1LL << 40);
    serverOptions.verbose = parser.isSet(QStringLiteral("verbose"));
    const auto port = quint16(wholeNumber(parser, QStringLiteral("port"), 0, 65535));

    Journal journal;
    if (parser.isSet(QStringLiteral("journal"))) {
        QString error;
        if (!journal.open(parser.value(QStringLiteral("journal")), &error))
            usageError(QStringLiteral("cannot open journal %1: %2").arg(parser.value(QStringLiteral("journal")), error));
    }

    Gateway gateway(accounts, gatewayOptions);
    if (gateway.paths().count(gatewayOptions.statusPath) > 1)
        usageError(QStringLiteral("--status-path %1 is already one of the gateway's paths").arg(gatewayOptions.statusPath));
    Server server(gateway, journal.isOpen() ? &journal : nullptr, serverOptions);
    QString error;
    if (!server.listen(port, &error)) {
        std::fprintf(stderr, "gateway-sim: cannot listen on 127.0.0.1:%u: %s\n", unsigned(port), qPrintable(error));
        return 1;
    }
    quitOnSignals();
    std::printf("PORT %u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
