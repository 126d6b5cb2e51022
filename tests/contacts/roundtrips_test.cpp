// Round trips to a school's server: the contact database reached through a proxy that counts
// the request/answer turns of the connection. PostgreSQL only (SQLite has no network).
#include "contacts/selection.h"
#include "core/database.h"
#include "core/store.h"
#include "core/tableview.h"
#include "network/delayproxy.h"
#include "support/marking.h"
#include "support/pgcluster.h"
#include "support/programfixture.h"

#include <gtest/gtest.h>

namespace lumo::test {

namespace {

class RoundTripsPostgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (testEngine() != Engine::Postgres)
            GTEST_SKIP() << "round trips are counted on PostgreSQL";
        fx.openContacts();
        proxy = std::make_unique<bench::DelayProxy>(PgCluster::instance().port(), std::chrono::microseconds(0));
        ConnectionSettings s = fx.store->contacts().settings();
        s.port = proxy->port();
        fx.store->contacts().open(s);
    }
    Database &db() { return fx.store->contacts(); }
    // The turns `work` takes.
    long turnsOf(const std::function<void()> &work)
    {
        const long before = proxy->turns();
        work();
        return proxy->turns() - before;
    }

    ProgramFixture fx;
    std::unique_ptr<bench::DelayProxy> proxy;
};

} // namespace

// A statement with values is prepared on the server once per connection; every later run is
// one request and its answer (Qt's driver alone prepares, runs and drops it each time: three).
TEST_F(RoundTripsPostgres, AStatementRunAgainIsOneRoundTrip)
{
    fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\") VALUES (1, 'Ali'), (2, 'Ayşe')"));
    struct Case {
        const char *what;
        std::function<void(int)> run;
    } cases[] = {
        {"a query",
         [&](int i) {
             EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM teldefteri WHERE ogrencino <= ?"), {i % 3}).toInt(),
                       i % 3);
         }},
        {"a change",
         [&](int i) {
             EXPECT_EQ(db().exec(QStringLiteral("UPDATE teldefteri SET \"Aciklama\" = ? WHERE ogrencino = ?"),
                                 {QString::number(i % 2), 1}),
                       1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.run(0);
        EXPECT_EQ(turnsOf([&] {
                      for (int i = 1; i <= 10; ++i)
                          c.run(i);
                  }),
                  10);
    }
}

// A session that lost its prepared statements (opened anew by a pooler, or told DEALLOCATE ALL)
// runs the statement all the same.
TEST_F(RoundTripsPostgres, AStatementTheSessionForgotIsPreparedAgain)
{
    fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\") VALUES (1, 'Ali')"));
    const QString sql = QStringLiteral("SELECT \"AdiSoyadi\" FROM teldefteri WHERE ogrencino = ?");
    EXPECT_EQ(db().scalar(sql, {1}).toString(), QStringLiteral("Ali"));
    db().exec(QStringLiteral("DEALLOCATE ALL"));
    EXPECT_EQ(db().scalar(sql, {1}).toString(), QStringLiteral("Ali"));
    EXPECT_EQ(db().exec(QStringLiteral("UPDATE teldefteri SET \"Aciklama\" = ? WHERE ogrencino = ?"),
                        {QStringLiteral("1"), 1}),
              1);
}

// The recipient list of the marked students takes as many round trips for 1,000 students as for
// 150: never a statement per row or per page of rows.
TEST_F(RoundTripsPostgres, ARecipientListTakesTheSameRoundTripsForAnySize)
{
    TableView &v = fx.store->teldefteri();
    v.open();
    Secim secim(*fx.store, fx.prompter, fx.clock);
    long turnsFor150 = -1;
    for (const int students : {150, 1000}) {
        SCOPED_TRACE(students);
        fx.exec(QStringLiteral("DELETE FROM teldefteri"));
        fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\", \"Sinifi\", \"Telefon1\") "
                               "SELECT 1000 + i, 'Öğrenci ' || i, '9A', '0532' || (1000000 + i) "
                               "FROM generate_series(1, ?) i"),
                {students});
        test::setMarks(db(), QStringLiteral("teldefteri"), true);
        v.refresh();
        QString list;
        secim.dizeyiHazirla(QStringLiteral("telefon1"), [&](const QString &l) { list = l; }); // statements prepared
        const long turns = turnsOf(
            [&] { secim.dizeyiHazirla(QStringLiteral("telefon1"), [&](const QString &l) { list = l; }); });
        EXPECT_EQ(telAdedi(list), students);
        EXPECT_TRUE(list.startsWith(QStringLiteral("05321000001\"1001_Öğrenci 1\";")));
        if (turnsFor150 < 0)
            turnsFor150 = turns;
        else
            EXPECT_EQ(turns, turnsFor150);
    }
}

} // namespace lumo::test
