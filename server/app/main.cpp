// zimbrel-server: the workspace server, and its administration commands.
#include "AdminCommand.h"
#include "ApiServer.h"
#include "Credentials.h"
#include "Database.h"
#include "DiskBlobStore.h"
#include "LogText.h"
#include "Loopback.h"
#include "Store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <sys/resource.h>
#include <optional>
#include <thread>
#include <cstdio>

namespace {

constexpr int defaultPort = 8787;

// SIGINT and SIGTERM are taken by one thread with sigwait, which asks the
// server to stop until it has: a signal that arrives between binding and the
// accept loop's start would otherwise be lost and the server run on.
class StopOnSignal {
public:
    explicit StopOnSignal(ApiServer &server)
    {
        sigemptyset(&m_signals);
        sigaddset(&m_signals, SIGINT);
        sigaddset(&m_signals, SIGTERM);
        // Blocked before the server's worker threads exist, so they inherit it.
        pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
        m_thread = std::thread([this, &server] {
            int signal = 0;
            sigwait(&m_signals, &signal);
            while (!m_done) {
                server.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~StopOnSignal()
    {
        m_done = true;
        pthread_kill(m_thread.native_handle(), SIGTERM);
        m_thread.join();
    }

private:
    sigset_t m_signals;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

const char *const help = R"(Usage: zimbrel-server [options] [command]

Serves the Zimbrel workspace API at http://HOST:PORT/api/v1/ (the default
command), or runs one administration command and exits.

Options:
  --data-dir DIR       data folder (default $XDG_DATA_HOME/zimbrel-server)
  --database LOCATION  SQLite file or postgresql://user:password@host:port/db
                       (default DIR/zimbrel.sqlite; also $ZIMBREL_DB)
  --listen HOST        address to bind (default 127.0.0.1)
  --port N             port (default 8787; 0 picks a free one)
  --sign-in-limit N    failed sign-ins per account in 15 minutes before
                       further attempts wait (default 10)
  --screenshots-per-minute N
                       uploads a member may make in a minute (default 6)
  --tls-cert FILE --tls-key FILE
                       serve HTTPS with this PEM certificate and key
  --behind-proxy       allow a non-loopback address: a reverse proxy in front
                       must provide TLS
  --trusted-proxy ADDR a reverse proxy whose X-Forwarded-For names the client
                       (repeatable); its connections are not capped. Behind
                       a proxy, give its address, or every member counts as
                       the proxy for sign-in limits and the connection cap
  --connections-per-address N
                       open connections one client address may hold
                       (default 64)
  --request-timeout SECONDS
                       time a client has to send one whole request
                       (default 30)

Commands:
  serve
  member add EMAIL [--name NAME] [--admin | --role ROLE] [--time-zone ZONE] [--password-stdin]
  member list | member disable EMAIL | member enable EMAIL | member signout EMAIL
  member zone EMAIL ZONE | member role EMAIL owner|admin|manager|member
  password EMAIL [--password-stdin]
  project add NAME | project rename PROJECT_ID NAME | project archive|restore PROJECT_ID
  task add PROJECT_ID NAME | task rename TASK_ID NAME | task archive|restore TASK_ID
  assign EMAIL PROJECT_ID | unassign EMAIL PROJECT_ID
  setting [screenshots on|off | screenshot_interval MINUTES | retention_days DAYS]
  purge [--retention-days DAYS]
  audit [--limit ROWS]
)";

// Every option the program knows, so an unknown one or one without its
// value is an error; the administration commands' own options included.
void addOptions(QCommandLineParser &p)
{
    const auto valued = [&p](const char *name, const char *value) {
        p.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QString::fromLatin1(value)));
    };
    const auto flag = [&p](const char *name) { p.addOption(QCommandLineOption(QString::fromLatin1(name))); };
    p.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    for (const char *name : {"data-dir", "database", "listen", "port", "sign-in-limit", "screenshots-per-minute",
                             "tls-cert", "tls-key", "trusted-proxy", "connections-per-address", "request-timeout",
                             "name", "time-zone", "retention-days", "role", "limit"})
        valued(name, "value");
    for (const char *name : {"behind-proxy", "admin", "password-stdin"})
        flag(name);
}

// A whole number in [least, most] from an option, or an error on `err`.
std::optional<int> number(const QCommandLineParser &p, const char *name, int fallback, int least, int most,
                          QTextStream &err)
{
    const QString text = p.value(QString::fromLatin1(name));
    if (!p.isSet(QString::fromLatin1(name)))
        return fallback;
    bool good = false;
    const int n = text.toInt(&good);
    if (!good || n < least || n > most) {
        err << "zimbrel-server: --" << name << " " << text << " is not valid (a whole number from " << least << " to "
            << most << ")" << Qt::endl;
        return std::nullopt;
    }
    return n;
}

// Lets the server hold as many connections as the system allows.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The first start of a local server makes one admin with a random password
// and one project, and prints how to sign in.
void seed(Store &store, QTextStream &out)
{
    if (store.memberCount() > 0)
        return;
    QString user = qEnvironmentVariable("USER").toLower();
    if (user.isEmpty() || user.contains(QLatin1Char('@')))
        user = QStringLiteral("me");
    const QString email = user + QStringLiteral("@localhost");
    const QString password = Credentials::randomPassword();
    const qint64 id = store.addMember(email, user, QStringLiteral("admin"), Credentials::hashPassword(password), QString());
    store.assign(id, store.addProject(QStringLiteral("My work")));
    out << "First start: sign in to Zimbrel with" << Qt::endl
        << "  e-mail:   " << email << Qt::endl
        << "  password: " << password << Qt::endl
        << "This password is shown only once (change it with: zimbrel-server password " << email << ")." << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zimbrel-server"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);

    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(app.arguments())) {
        err << "zimbrel-server: " << parser.errorText() << " (see --help)" << Qt::endl;
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << help;
        return 0;
    }
    LogText::install();
    if (!Credentials::init()) {
        err << "zimbrel-server: cannot initialise libsodium" << Qt::endl;
        return 1;
    }
    // The administration commands read their own options from the list.
    QStringList args = parser.positionalArguments();
    for (const char *name : {"name", "time-zone", "retention-days", "role", "limit"}) {
        if (parser.isSet(QString::fromLatin1(name)))
            args << QStringLiteral("--") + QString::fromLatin1(name) << parser.value(QString::fromLatin1(name));
    }
    for (const char *name : {"admin", "password-stdin"}) {
        if (parser.isSet(QString::fromLatin1(name)))
            args << QStringLiteral("--") + QString::fromLatin1(name);
    }
    QString dataDir = parser.value(QStringLiteral("data-dir"));
    if (dataDir.isEmpty())
        dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zimbrel-server");
    QString location = parser.value(QStringLiteral("database"));
    if (location.isEmpty())
        location = qEnvironmentVariable("ZIMBREL_DB");
    if (location.isEmpty())
        location = dataDir + QStringLiteral("/zimbrel.sqlite");
    const QString host = parser.value(QStringLiteral("listen"));
    const QString tlsCert = parser.value(QStringLiteral("tls-cert"));
    const QString tlsKey = parser.value(QStringLiteral("tls-key"));
    const bool behindProxy = parser.isSet(QStringLiteral("behind-proxy"));
    const auto port = number(parser, "port", defaultPort, 0, 65535, err);
    const auto signInLimit = number(parser, "sign-in-limit", SignInLimits().perAccount, 1, 1000000, err);
    const auto shotsPerMinute = number(parser, "screenshots-per-minute", 6, 1, 100000000, err);
    const auto perAddress = number(parser, "connections-per-address", 64, 1, 1000000, err);
    const auto requestTimeout = number(parser, "request-timeout", 30, 1, 3600, err);
    if (!port || !signInLimit || !shotsPerMinute || !perAddress || !requestTimeout)
        return 2;
    QSet<QString> trustedProxies;
    for (const QString &proxy : parser.values(QStringLiteral("trusted-proxy"))) {
        const QHostAddress a(proxy);
        if (a.isNull()) {
            err << "zimbrel-server: --trusted-proxy " << proxy << " is not an IP address" << Qt::endl;
            return 2;
        }
        trustedProxies.insert(a.toString());
    }
    if (!QDir().mkpath(dataDir)) {
        err << "zimbrel-server: cannot create the data folder " << dataDir << Qt::endl;
        return 1;
    }
    QFile::setPermissions(dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    try {
        Database db(location);
        db.migrate();
        Store store(db);
        DiskBlobStore blobs(dataDir + QStringLiteral("/screenshots"));

        const QString command = args.value(0, QStringLiteral("serve"));
        if (AdminCommand::handles(command)) {
            AdminCommand admin(store, blobs, out, err, in);
            return admin.run(args);
        }
        if (command != QLatin1String("serve")) {
            err << "zimbrel-server: unknown command " << command << " (see --help)" << Qt::endl;
            return 2;
        }
        const QString bindHost = host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
        const bool tls = !tlsCert.isEmpty() || !tlsKey.isEmpty();
        if (tls && (tlsCert.isEmpty() || tlsKey.isEmpty())) {
            err << "zimbrel-server: --tls-cert and --tls-key go together" << Qt::endl;
            return 2;
        }
        if (!isLoopbackHost(bindHost) && !behindProxy && !tls) {
            err << "zimbrel-server: " << bindHost
                << " is not a loopback address; the API would travel without TLS. Put a reverse proxy with TLS in front"
                   " and add --behind-proxy, or give --tls-cert and --tls-key."
                << Qt::endl;
            return 2;
        }
        if (db.backend() == Database::Backend::sqlite && location == dataDir + QStringLiteral("/zimbrel.sqlite"))
            seed(store, out);
        ApiServer::Options options;
        options.throttle.perAccount = *signInLimit;
        options.screenshotsPerMinute = *shotsPerMinute;
        options.connectionsPerAddress = *perAddress;
        options.requestTimeoutMs = *requestTimeout * 1000;
        options.trustedProxies = trustedProxies;
        options.secureCookies = tls || behindProxy;
        options.tlsCertificate = tlsCert;
        options.tlsKey = tlsKey;
        ApiServer server(store, blobs, options);
        if (!server.isValid()) {
            err << "zimbrel-server: cannot load the TLS certificate " << tlsCert << " and key " << tlsKey << Qt::endl;
            return 1;
        }
        raiseDescriptorLimit();
        if (!server.bind(bindHost, *port)) {
            err << "zimbrel-server: cannot listen on " << bindHost << ":" << *port
                << " (is another server running there?)" << Qt::endl;
            return 1;
        }
        StopOnSignal stopOnSignal(server);
        const QString shown = bindHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + bindHost + QLatin1Char(']') : bindHost;
        out << "Database: " << db.describe() << Qt::endl
            << "Listening on " << (tls ? "https" : "http") << "://" << shown << ":" << server.port() << "/api/v1/" << Qt::endl
            << "Web pages at " << (tls ? "https" : "http") << "://" << shown << ":" << server.port() << "/web/" << Qt::endl;
        server.run();
        out << "Stopped." << Qt::endl;
        return 0;
    } catch (const StoreError &e) {
        err << "zimbrel-server: database: " << e.what() << Qt::endl;
        return 1;
    } catch (const std::exception &e) {
        err << "zimbrel-server: " << e.what() << Qt::endl;
        return 1;
    }
}
