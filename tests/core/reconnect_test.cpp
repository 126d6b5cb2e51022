#include "core/errors.h"
#include "core/store.h"
#include "core/tableview.h"
#include "support/pgcluster.h"
#include "support/programfixture.h"

#include <gtest/gtest.h>
#include <functional>

using namespace lumo;
using lumo::test::PgCluster;
using lumo::test::ProgramFixture;

namespace {
// A school's server that drops the program's connection between or during its steps.
class Reconnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::testEngine() != test::Engine::Postgres)
            GTEST_SKIP() << "a server connection only";
        fx.openContacts();
        for (const int no : {101, 102, 103})
            fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\", \"Sinifi\") VALUES (?, ?, '9A')"),
                    {no, QStringLiteral("Öğrenci %1").arg(no)});
        view().open();
    }
    void TearDown() override
    {
        if (test::testEngine() == test::Engine::Postgres)
            PgCluster::instance().startServer(); // a failed case must not leave it down for the next
    }
    Database &db() { return fx.store->contacts(); }
    TableView &view() { return fx.store->teldefteri(); }
    // Ends the program's session from the server's side and waits until it is gone.
    void endSession()
    {
        Database admin(QStringLiteral("lumo_reconnect_admin"));
        admin.open(db().settings());
        admin.exec(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                  "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    }
    void restartServer()
    {
        PgCluster::instance().stopServer();
        PgCluster::instance().startServer();
    }
    // The class of a student, read on a connection of its own (what the server really keeps).
    QString classOf(int no)
    {
        Database reader(QStringLiteral("lumo_reconnect_reader"));
        reader.open(db().settings());
        return reader.scalar(QStringLiteral("SELECT \"Sinifi\" FROM teldefteri WHERE ogrencino = ?"), {no}).toString();
    }
    // The step of a user: one student moved to another class through the shared view.
    void moveStudent(int no, const QString &cls)
    {
        ASSERT_TRUE(view().locate(QStringLiteral("ogrencino"), no));
        view().edit();
        view().setValue(u"Sinifi", cls);
        view().post();
    }
    ProgramFixture fx;
};
} // namespace

// The server restarted, or ended the session, while the user was between two steps: the
// next step opens the connection again and works, and what was saved before is all there.
TEST_F(Reconnect, TheStepAfterADropReconnectsAndWorks)
{
    const struct {
        const char *name;
        std::function<void()> drop;
    } cases[] = {
        {"server restarted", [this] { restartServer(); }},
        {"session ended by the server", [this] { endSession(); }},
    };
    int reconnects = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        moveStudent(101, QStringLiteral("10A"));
        c.drop();
        EXPECT_TRUE(db().isOpen());
        moveStudent(102, QStringLiteral("10B"));
        EXPECT_EQ(db().reconnects(), ++reconnects);
        EXPECT_EQ(classOf(101), QStringLiteral("10A"));
        EXPECT_EQ(classOf(102), QStringLiteral("10B"));
        view().refresh();
        EXPECT_EQ(view().rowCount(), 3);
        EXPECT_TRUE(fx.prompter.infos().isEmpty());
    }
}

// A step that meets the drop itself ends with the connection message; the next one works.
TEST_F(Reconnect, AStatementCutByTheDropEndsItsStepWithTheMessage)
{
    try {
        // The sleep is cut at once by the session's own end.
        db().exec(QStringLiteral("SELECT pg_terminate_backend(pg_backend_pid()), pg_sleep(60)"));
        ADD_FAILURE() << "the session outlived its end";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.connectionLost());
        EXPECT_TRUE(e.stopsRun());
        EXPECT_TRUE(e.message().startsWith(connection::MsgLost)) << e.message().toStdString();
    }
    EXPECT_TRUE(db().isOpen());
    moveStudent(103, QStringLiteral("11C"));
    EXPECT_EQ(classOf(103), QStringLiteral("11C"));
    EXPECT_EQ(db().reconnects(), 1);
}

// What a transaction wrote before its session was dropped is not kept, and it is told so: the
// rest of the transaction is not run in a new session, its commit fails, nothing half-done stays.
TEST_F(Reconnect, ATransactionCutByTheDropIsReportedAsNotSaved)
{
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "server restarted" : "session ended");
        bool cut = false;
        try {
            Database::Transaction tx(db());
            db().exec(QStringLiteral("UPDATE teldefteri SET \"Sinifi\" = '12D' WHERE ogrencino = 101"));
            restart ? restartServer() : endSession();
            try {
                db().exec(QStringLiteral("UPDATE teldefteri SET \"Sinifi\" = '12D' WHERE ogrencino = 102"));
                ADD_FAILURE() << "written into a new session";
            } catch (const DataError &e) {
                EXPECT_TRUE(e.connectionLost());
                EXPECT_EQ(e.message(), connection::MsgLost);
            }
            tx.commit();
        } catch (const DataError &e) {
            cut = true;
            EXPECT_TRUE(e.connectionLost());
            EXPECT_EQ(e.message(), connection::MsgLost);
        }
        EXPECT_TRUE(cut) << "the commit of a cut transaction succeeded";
        EXPECT_EQ(classOf(101), QStringLiteral("9A"));
        EXPECT_EQ(classOf(102), QStringLiteral("9A"));
        moveStudent(103, restart ? QStringLiteral("10C") : QStringLiteral("11C"));
        EXPECT_EQ(classOf(103), restart ? QStringLiteral("10C") : QStringLiteral("11C"));
    }
}

// While the server is still down, every step ends with the message that it could not reconnect;
// once the server is back, the next step works.
TEST_F(Reconnect, AStepWhileTheServerIsDownSaysSoAndTheNextOneAfterItWorks)
{
    PgCluster::instance().stopServer();
    for (int step = 0; step < 2; ++step) {
        try {
            moveStudent(101, QStringLiteral("10A"));
            ADD_FAILURE() << "saved without a server";
        } catch (const DataError &e) {
            EXPECT_TRUE(e.connectionLost());
            EXPECT_TRUE(e.message().startsWith(connection::MsgNotBack)) << e.message().toStdString();
        }
        view().cancel();
    }
    EXPECT_TRUE(db().isOpen());
    PgCluster::instance().startServer();
    moveStudent(101, QStringLiteral("10A"));
    EXPECT_EQ(classOf(101), QStringLiteral("10A"));
}
