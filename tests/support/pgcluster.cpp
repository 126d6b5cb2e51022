/*
 * Runs a throwaway PostgreSQL server for the tests and hands out databases on it. instance() and
 * withTls() each build their cluster on first use through start(), which makes a temporary folder,
 * runs initdb there, adds a certificate when TLS is wanted, and calls launch() until a server
 * answers. m_pid holds the process id while a server is up and 0 otherwise, and the start and stop
 * methods steer by it. Databases are created and dropped by SQL sent through admin(). Destroying a
 * cluster stops the server first and then deletes its folder.
 */
#include "pgcluster.h"

#include "core/errors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace lumo::test {

// The variable is read once, at the first call, so changing it later in the same process has no
// effect. Case does not matter: "Postgres" selects PostgreSQL, while an unset variable or another
// word such as "pg" gives SQLite.
Engine testEngine()
{
    static const Engine e =
        qEnvironmentVariable("LUMO_TEST_ENGINE").compare(QStringLiteral("postgres"), Qt::CaseInsensitive) == 0
        ? Engine::Postgres
        : Engine::Sqlite;
    return e;
}

const char *engineName(Engine e)
{
    return e == Engine::Postgres ? "PostgreSQL" : "SQLite";
}

namespace {
// Each pointer is set only after start() has succeeded, so a non-null one means a cluster that
// came up.
std::unique_ptr<PgCluster> g_cluster;
std::unique_ptr<PgCluster> g_tlsCluster;

[[noreturn]] void fail(const QString &why)
{
    throw std::runtime_error(("PostgreSQL test cluster: " + why).toStdString());
}

#ifdef Q_OS_UNIX
// The folder holding initdb and postgres: $LUMO_PG_BIN, the PATH, or Debian's versioned folders
// (newest first).
QString findBinaries()
{
    // Both programs must be there: a folder with just one of them is passed over.
    auto usable = [](const QString &dir) {
        return QFileInfo(dir + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(dir + QStringLiteral("/postgres")).isExecutable();
    };
    // A set LUMO_PG_BIN is final. When it holds no usable programs the result is empty and the
    // PATH is not tried, so a wrong setting shows up instead of picking another server.
    const QString env = qEnvironmentVariable("LUMO_PG_BIN");
    if (!env.isEmpty())
        return usable(env) ? env : QString();
    for (const QString &dir : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts))
        if (usable(dir))
            return dir;
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, because as text "9" would come before "16". A name that is no whole
    // number, such as "9.6", counts as 0 and goes to the end.
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &v : versions) {
        const QString dir = QStringLiteral("/usr/lib/postgresql/") + v + QStringLiteral("/bin");
        if (usable(dir))
            return dir;
    }
    return {};
}

// Binds to port 0 so that the kernel picks a free port, then reads the choice back with
// getsockname. The socket is closed before returning, so nothing reserves the port and another
// process may take it first. Returns 0 on failure.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

struct Account {
    bool drop = false; // running as root: the programs run as this user instead
    uid_t uid = 0;
    gid_t gid = 0;
};

// Without root, drop stays false and the ids go unused. As root, the ids of "nobody" are looked
// up, with 65534 when the system has no such account.
Account serverAccount()
{
    Account a;
    if (::geteuid() != 0)
        return a;
    a.drop = true;
    const passwd *pw = ::getpwnam("nobody");
    a.uid = pw ? pw->pw_uid : 65534;
    a.gid = pw ? pw->pw_gid : 65534;
    return a;
}

// Starts `args` with its output appended to `log`. The child dies with `deathSignal` when this
// process ends, however it ends.
pid_t spawn(const QStringList &args, const QString &log, const Account &account, int deathSignal)
{
    // The strings are all stored before pointers into them are taken, since a growing vector moves
    // its strings and would leave argv dangling. This is also done before the fork, because
    // allocating memory is not allowed in the child.
    std::vector<std::string> storage;
    for (const QString &a : args)
        storage.push_back(QFile::encodeName(a).toStdString());
    std::vector<char *> argv;
    for (std::string &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string logPath = QFile::encodeName(log).toStdString();
    // Taken before the fork so that the child can tell whether its parent is still the same
    // process.
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    // Also the way out when fork fails: the caller then gets -1 and has to check for it.
    if (pid != 0)
        return pid;
    // Child: only async-signal-safe calls until exec.
    const int out = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0)
        ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. A failure ends the child rather than letting the program run as root.
    if (account.drop && (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0))
        ::_exit(126);
#ifdef Q_OS_LINUX
    // Set after the change of user, which would clear it.
    ::prctl(PR_SET_PDEATHSIG, deathSignal);
    // If the parent ended between the fork and prctl, no death signal will come. The child then
    // has another parent, notices it here and leaves.
    if (::getppid() != parent)
        ::_exit(125);
#else
    Q_UNUSED(deathSignal);
    Q_UNUSED(parent);
#endif
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Waits up to `ms` for `pid`; the exit status, or -1 when it is still running.
int waitFor(pid_t pid, int ms)
{
    // The process is polled about every 20 ms. With `ms` = 0 a running process is usually looked
    // at twice, since 0 elapsed is not yet more than 0, so such a call takes some 20 ms.
    QElapsedTimer t;
    t.start();
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // A process ended by a signal gives 128 plus its number, as in a shell: SIGKILL (9)
        // becomes 137. The status can be collected once; asking again for the same pid makes
        // waitpid fail and gives 255, which callers also read as "ended".
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (r < 0)
            return 255;
        if (t.elapsed() > ms)
            return -1;
        QThread::msleep(20);
    }
}

// Gives the last 2000 bytes of the file for an error message, or an empty text when it cannot be
// opened.
QString tail(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return QString::fromLocal8Bit(all.right(2000));
}
#endif
} // namespace

PgCluster &PgCluster::instance()
{
    // If start() throws, `c` is destroyed on the way out, and its destructor removes whatever was
    // already made. g_cluster stays empty.
    if (!g_cluster) {
        std::unique_ptr<PgCluster> c(new PgCluster);
        c->start(); // throws; a later call tries again
        g_cluster = std::move(c);
    }
    return *g_cluster;
}

// Kept apart from instance(), so both clusters can run side by side, each with its own folder and
// port.
PgCluster &PgCluster::withTls()
{
    if (!g_tlsCluster) {
        std::unique_ptr<PgCluster> c(new PgCluster(true));
        c->start();
        g_tlsCluster = std::move(c);
    }
    return *g_tlsCluster;
}

// Does nothing for a cluster that was not started. References from instance() or withTls() are
// invalid afterwards.
void PgCluster::shutdown()
{
    g_cluster.reset();
    g_tlsCluster.reset();
}

PgCluster::~PgCluster()
{
    stop();
}

#ifdef Q_OS_UNIX
void PgCluster::start()
{
    m_bin = findBinaries();
    if (m_bin.isEmpty())
        fail(QStringLiteral("initdb and postgres not found (install the postgresql package, or set LUMO_PG_BIN)"));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        fail(QStringLiteral("the QPSQL driver of Qt is not installed (libqt6sql6-psql)"));

    // mkdtemp replaces the X's in this buffer, so m_dir must be read from it after the call.
    QByteArray dirTemplate = QFile::encodeName(QDir::tempPath() + QStringLiteral("/lumo-pg-XXXXXX"));
    if (!::mkdtemp(dirTemplate.data()))
        fail(QStringLiteral("cannot make a temporary folder in ") + QDir::tempPath());
    m_dir = QFile::decodeName(dirTemplate);
    const Account account = serverAccount();
    // mkdtemp makes a folder that its owner alone may enter. Created by root, it would be closed
    // to the account that runs initdb and postgres.
    if (account.drop && ::chown(dirTemplate.constData(), account.uid, account.gid) != 0)
        fail(QStringLiteral("cannot hand ") + m_dir + QStringLiteral(" to the server's user"));
    const QString data = m_dir + QStringLiteral("/data");
    const QString log = m_dir + QStringLiteral("/server.log");

    // The superuser is named "lumo", the user that connection() logs in with. -N skips syncing to
    // disk, which data thrown away after the tests does not need.
    const pid_t init = spawn({m_bin + QStringLiteral("/initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"),
                              QStringLiteral("lumo"), QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                              QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-N")},
                             log, account, SIGKILL);
    if (init < 0)
        fail(QStringLiteral("cannot start initdb"));
    const int rc = waitFor(init, 180000);
    if (rc != 0) {
        // -1 means initdb is still running after three minutes. It is killed and reaped before
        // fail() throws, because the clean-up then deletes the folder it writes to.
        if (rc < 0) {
            ::kill(init, SIGKILL);
            waitFor(init, 5000);
        }
        fail(QStringLiteral("initdb failed (%1):\n").arg(rc) + tail(log));
    }

    QStringList tlsArgs;
    if (m_tls) {
        const QString crt = m_dir + QStringLiteral("/server.crt");
        const QString key = m_dir + QStringLiteral("/server.key");
        // Run under the server's account, so the key file belongs to the user that has to read it.
        const pid_t ossl = spawn({QStringLiteral("/usr/bin/openssl"), QStringLiteral("req"), QStringLiteral("-x509"),
                                  QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                  QStringLiteral("/CN=localhost"), QStringLiteral("-keyout"), key, QStringLiteral("-out"),
                                  crt},
                                 log, account, SIGKILL);
        if (ossl < 0 || waitFor(ossl, 120000) != 0)
            fail(QStringLiteral("openssl could not make a certificate:\n") + tail(log));
        ::chmod(QFile::encodeName(key).constData(), 0600); // the server refuses a key others may read
        // PostgreSQL uses the first line that matches and refuses a connection that matches none.
        // TlsUser has just the hostssl line for TCP, so its login without TLS is turned away. The
        // file is written before the server starts, so no reload is needed.
        QFile hba(data + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("cannot write pg_hba.conf"));
        hba.write("local all all trust\n"
                  "host all lumo 127.0.0.1/32 trust\n"
                  "hostssl all " +
                  TlsUser.toUtf8() + " 127.0.0.1/32 scram-sha-256\n");
        hba.close();
        tlsArgs << QStringLiteral("-c") << QStringLiteral("ssl=on") << QStringLiteral("-c")
                << QStringLiteral("ssl_cert_file=") + crt << QStringLiteral("-c") << QStringLiteral("ssl_key_file=") + key;
    }

    // The empty string after "-p" is a placeholder that launch() fills with the port. Turning
    // fsync and its companions off gives up crash safety for speed, which suits data that is
    // deleted anyway. -k puts the Unix socket into the temporary folder.
    m_serverArgs = QStringList{QStringLiteral("-D"), data,
                               QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("-p"), QString(),
                               QStringLiteral("-k"), m_dir,
                               QStringLiteral("-c"), QStringLiteral("fsync=off"),
                               QStringLiteral("-c"), QStringLiteral("full_page_writes=off"),
                               QStringLiteral("-c"), QStringLiteral("synchronous_commit=off")} +
        tlsArgs;
    // A port taken between the choice and the start only costs another try.
    for (int attempt = 0; attempt < 3 && m_pid == 0; ++attempt) {
        m_port = freeLoopbackPort();
        if (m_port == 0)
            fail(QStringLiteral("no free port on 127.0.0.1"));
        launch();
    }
    if (m_pid == 0)
        fail(QStringLiteral("the server did not come up:\n") + tail(log));
    // The role needs a running server, so it comes last. Quotes in the password are doubled
    // because it is written into the SQL text as a literal.
    if (m_tls) {
        QString password = TlsPassword;
        password.replace(u'\'', QStringLiteral("''"));
        admin(QStringLiteral("CREATE ROLE ") + TlsUser + QStringLiteral(" LOGIN PASSWORD '") + password + u'\'');
    }
}

bool PgCluster::launch()
{
    const QString log = m_dir + QStringLiteral("/server.log");
    QStringList args = m_serverArgs;
    // Changes the copy only, so m_serverArgs keeps its placeholder for the next launch.
    args[args.indexOf(QStringLiteral("-p")) + 1] = QString::number(m_port);
    // SIGQUIT asks postgres for an immediate shutdown, in which it also ends its own child
    // processes. SIGKILL would give it no chance to do so.
    const pid_t server = spawn(QStringList{m_bin + QStringLiteral("/postgres")} + args, log, serverAccount(), SIGQUIT);
    if (server < 0)
        fail(QStringLiteral("cannot start postgres"));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        if (waitFor(server, 0) >= 0)
            break; // ended: most likely the port
        // A server that is still starting refuses the login with a DataError, which here just
        // means another try in 100 ms. m_pid is set only after a login has worked.
        Database probe(QStringLiteral("lumo_pg_probe"));
        try {
            probe.open(connection(QStringLiteral("postgres")));
            m_pid = server;
            return true;
        } catch (const DataError &) {
            QThread::msleep(100);
        }
    }
    // After the break above, the process is already reaped, so waitFor gives 255 and no signal
    // goes to a stale pid. A server that still runs after the 60 seconds is ended here.
    if (waitFor(server, 0) < 0) {
        ::kill(server, SIGQUIT);
        waitFor(server, 5000);
    }
    return false;
}

// Folder, port and arguments are kept, which is what lets startServer() bring the same cluster
// back. Does nothing when no server is running.
void PgCluster::stopServer()
{
    if (m_pid <= 0)
        return;
    ::kill(pid_t(m_pid), SIGINT); // fast shutdown, as a restart of the server does it
    if (waitFor(pid_t(m_pid), 20000) < 0) {
        ::kill(pid_t(m_pid), SIGKILL);
        waitFor(pid_t(m_pid), 5000);
    }
    m_pid = 0;
}

// Unlike start(), this keeps m_port through all tries, so connection settings handed out earlier
// stay valid.
void PgCluster::startServer()
{
    if (m_pid > 0)
        return;
    // The old port may linger a moment after the stop.
    for (int attempt = 0; attempt < 3 && m_pid == 0; ++attempt)
        if (!launch())
            QThread::msleep(200);
    if (m_pid == 0)
        fail(QStringLiteral("the server did not come back:\n") + tail(m_dir + QStringLiteral("/server.log")));
}

void PgCluster::stop()
{
    if (m_pid > 0) {
        ::kill(pid_t(m_pid), SIGINT); // fast shutdown: sessions end, no waiting for clients
        if (waitFor(pid_t(m_pid), 20000) < 0) {
            ::kill(pid_t(m_pid), SIGKILL);
            waitFor(pid_t(m_pid), 5000);
        }
        m_pid = 0;
    }
    // Only after the server has ended, since it would otherwise still be writing here. Clearing
    // m_dir makes a second call harmless.
    if (!m_dir.isEmpty()) {
        QDir(m_dir).removeRecursively();
        m_dir.clear();
    }
}
#else
void PgCluster::start()
{
    fail(QStringLiteral("the test cluster runs on Unix only"));
}

// Must not throw like its neighbours, because the destructor calls it.
void PgCluster::stop() {}
void PgCluster::stopServer() {}
void PgCluster::startServer()
{
    fail(QStringLiteral("the test cluster runs on Unix only"));
}
#endif

// No password is set, since "lumo" is trusted on 127.0.0.1.
ConnectionSettings PgCluster::connection(const QString &database) const
{
    ConnectionSettings s;
    s.driver = QStringLiteral("QPSQL");
    s.host = QStringLiteral("127.0.0.1");
    s.port = m_port;
    s.user = QStringLiteral("lumo");
    s.database = database;
    return s;
}

// Connects to the "postgres" database that initdb creates, because PostgreSQL cannot drop the
// database a session is connected to.
void PgCluster::admin(const QString &sql)
{
    Database db(QStringLiteral("lumo_pg_admin"));
    db.open(connection(QStringLiteral("postgres")));
    db.exec(sql);
}

ConnectionSettings PgCluster::createDatabase()
{
    // The counter is shared with createSchoolDatabase() and does not go back after a drop, so
    // names do not repeat within a cluster: lumo_1, then for example okul_2.
    const QString name = QStringLiteral("lumo_%1").arg(++m_next);
    admin(QStringLiteral("CREATE DATABASE ") + name);
    return connection(name);
}

ConnectionSettings PgCluster::createSchoolDatabase()
{
    // Needs the cluster of withTls(), as start() creates the role TlsUser there alone. The
    // superuser makes the database, because the role was given no right to create one.
    const QString name = QStringLiteral("okul_%1").arg(++m_next);
    admin(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" OWNER ") + TlsUser);
    ConnectionSettings s = connection(name);
    s.user = TlsUser;
    s.password = TlsPassword;
    return s;
}

void PgCluster::dropDatabase(const QString &name)
{
    // FORCE ends sessions still open on the database, which would otherwise block the drop. A name
    // that is already gone is no error.
    admin(QStringLiteral("DROP DATABASE IF EXISTS ") + Database::quoteIdentifier(name) + QStringLiteral(" WITH (FORCE)"));
}

} // namespace lumo::test
