#pragma once

#include "core/database.h"

#include <QString>
#include <memory>

namespace lumo::test {

// The engine that the contact-database tests run on: SQLite unless LUMO_TEST_ENGINE=postgres
// (the "_postgres" CTest entries set it).
enum class Engine { Sqlite, Postgres };
Engine testEngine();
const char *engineName(Engine e);

// A PostgreSQL cluster owned by this test process: initdb into a temporary folder and the
// server on a free port of 127.0.0.1, with trust login for local connections only. It starts on
// first use and stops when the tests end; should the process die first, the server is told to
// shut down at once by the kernel (parent-death signal), so nothing is left running. Run as root
// (CI), both programs run as the unprivileged user "nobody", since initdb refuses root.
class PgCluster {
public:
    // The running cluster; throws std::runtime_error saying why it could not start.
    static PgCluster &instance();
    // A second cluster as a school's server is set up: ssl = on with a self-signed certificate
    // made by openssl, and beside the trusted test user the role TlsUser, which may log in with
    // its password (TlsPassword) over TLS only ("hostssl ... scram-sha-256").
    static PgCluster &withTls();
    inline static const QString TlsUser = QStringLiteral("okul");
    inline static const QString TlsPassword = QStringLiteral("Okul-Sifresi;1");
    // A new, empty database owned by TlsUser, and how TlsUser reaches it (no TLS mode set).
    ConnectionSettings createSchoolDatabase();
    // Stops the cluster when one was started (the test program's end).
    static void shutdown();

    // A new, empty database; dropped again by dropDatabase().
    ConnectionSettings createDatabase();
    void dropDatabase(const QString &name);

    // The server stopped (fast shutdown: every session is ended, as at a server restart) and
    // started again on the same port and data folder; the databases and their rows stay.
    // Throws std::runtime_error when it does not come back.
    void stopServer();
    void startServer();
    bool serverRunning() const { return m_pid > 0; }

    int port() const { return m_port; }
    long serverPid() const { return m_pid; }
    const QString &folder() const { return m_dir; }
    ~PgCluster();

private:
    explicit PgCluster(bool tls = false) : m_tls(tls) {}
    void start();
    void stop();
    // Starts postgres on m_port; true once it takes connections.
    bool launch();
    void admin(const QString &sql);
    ConnectionSettings connection(const QString &database) const;

    QString m_dir; // temporary folder holding data/ and the server log
    QString m_bin; // folder of initdb and postgres
    int m_port = 0;
    long m_pid = 0; // the server
    int m_next = 0;
    bool m_tls = false;
    QStringList m_serverArgs; // after the binary
};

} // namespace lumo::test
