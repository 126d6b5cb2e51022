/*
 * Drives the command-line program through a school's move to a PostgreSQL server and back,
 * comparing its output and the rows in the resulting SQLite files. The steps build on one another:
 * the schema is created, the school's folder is copied in, the PC is pointed at the server, and
 * the later commands rely on that saved connection. Setup steps use ASSERT, so a failed one ends
 * the test at once.
 */
#include "core/database.h"
#include "core/marks.h"
#include "core/serverdb.h"
#include "core/settings.h"
#include "support/cliprocess.h"
#include "support/pgcluster.h"
#include "support/programfixture.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {
// Turns each row into one text with its values joined by "|", so whole tables can be compared as
// lists. Sorting by rowid makes the order repeatable. A NULL comes out as an empty text and so
// looks the same as an empty string.
QStringList rowsOf(const QString &dbFile, const QString &table)
{
    Database db(QStringLiteral("dbcli_read"));
    ConnectionSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.database = dbFile;
    db.open(s);
    QStringList out;
    db.query(QStringLiteral("SELECT * FROM ") + Database::quoteIdentifier(table) + QStringLiteral(" ORDER BY rowid"), {},
             [&](const SqlRow &r) {
                 QStringList f;
                 for (int i = 0; i < r.count(); ++i)
                     f << r.value(i).toString();
                 out << f.join(u'|');
                 return true;
             });
    return out;
}
} // namespace

// The IT teacher's steps on the command line: the server's schema, the school's folder there,
// this PC pointed at it, and a copy back into a new folder.
TEST(DbCli, InitCopyUseAndBackOnTheServer)
{
    if (testEngine() != Engine::Postgres)
        GTEST_SKIP() << "runs with the PostgreSQL tests";
    ProgramFixture school(true, QStringLiteral("okul"));
    // The folder's SQLite file is opened directly: openContacts() would open a database on the
    // server here, as this test runs with the PostgreSQL engine.
    Database local(QStringLiteral("dbcli_school"));
    ConnectionSettings ls;
    ls.driver = QStringLiteral("QSQLITE");
    ls.database = school.folder().contactDatabase();
    local.open(ls);
    local.exec(QStringLiteral("INSERT INTO teldefteri (\"ogrencino\",\"AdiSoyadi\",\"Sinifi\",\"Telefon1\") VALUES "
                              "(101,'Ali Yılmaz','9A','05321112233'),(102,'Ayşe Kaya','9B',NULL)"));
    local.exec(QStringLiteral("INSERT INTO mesajlar (\"tarihsaat\",\"mesaj\",\"durumu\") VALUES "
                              "('2026-12-15 10:00:00','Toplantı','iletildi(Beklemede)')"));
    // This PC (the command-line runs are the same workstation) marked 102, another PC 101.
    local.setWorkstation(ProgramFixture::TestWorkstation);
    // The two marks differ in workstation and row, so the copies below can show whose mark was
    // taken along.
    Marks(local).markWhere(schema::teldefteri, {QStringLiteral("\"ogrencino\"=102"), {}});
    Marks(local, QStringLiteral("baska-pc")).markWhere(schema::teldefteri, {QStringLiteral("\"ogrencino\"=101"), {}});
    // Closed before the command-line runs, which work on the same file from their own processes.
    local.close();

    const ConnectionSettings db = PgCluster::instance().createDatabase();
    // TLS is switched off because this cluster is started without a certificate, and no password
    // is needed since "lumo" is trusted.
    const QString url = QStringLiteral("postgresql://lumo@127.0.0.1:%1/%2?sslmode=disable")
                            .arg(PgCluster::instance().port())
                            .arg(db.database);
    const QString home = school.path(QStringLiteral("home"));
    // Each run gets the school's folder as --home, so a connection saved by one run is there for
    // the next.
    auto cli = [&](const QStringList &args) {
        return runIsolated(QStringLiteral(LUMO_CLI_PATH), QStringList{QStringLiteral("--home"), school.root()} + args, home);
    };

    ProcessResult r = cli({QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--url"), url});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(),
              QStringList{QStringLiteral("Veri tabanı kuruldu: %1 veri tabanında programın bütün tabloları "
                                         "ve dizinleri oluşturuldu.")
                              .arg(db.database)});
    r = cli({QStringLiteral("db"), QStringLiteral("copy"), QStringLiteral("--from"), school.root(), QStringLiteral("--url"),
             url});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The total is 2 + 1 + 1 + 1 = 5. The user was not added by this test but came with the
    // prepared folder, and of the two marks only this PC's is counted.
    EXPECT_EQ(
        r.outLines(),
        (QStringList{QStringLiteral("teldefteri: 2 kayıt"), QStringLiteral("teldefteri2: 0 kayıt"),
                     QStringLiteral("personel: 0 kayıt"), QStringLiteral("diger: 0 kayıt"),
                     QStringLiteral("gruplar: 0 kayıt"), QStringLiteral("mesajlar: 1 kayıt"),
                     QStringLiteral("kullanicilar: 1 kayıt"), QStringLiteral("karaliste: 0 kayıt"),
                     QStringLiteral("secimler: 1 kayıt"), QStringLiteral("devamBuffer: 0 kayıt"),
                     QStringLiteral("5 kayıt %1 klasöründen %2 veri tabanına kopyalandı.").arg(school.root(), db.database)}));

    // This PC pointed at the server: the template names it, and the test and the check use it.
    r = cli({QStringLiteral("db"), QStringLiteral("use"), QStringLiteral("--url"), url});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), QStringList{serverdb::MsgSavedNextStart});
    // Without --url the command has to find the server through the saved connection. Running init
    // on a database that already has its tables must leave them as they are.
    r = cli({QStringLiteral("db"), QStringLiteral("init")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(),
              QStringList{QStringLiteral("%1 veri tabanındaki tablolar programın beklediği gibi; bir şey "
                                         "değiştirilmedi.")
                              .arg(db.database)});
    r = cli({QStringLiteral("db"), QStringLiteral("test")});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();

    const QString copy = school.path(QStringLiteral("yeni"));
    r = cli({QStringLiteral("db"), QStringLiteral("copy"), QStringLiteral("--to"), copy});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // This PC's mark came back on its row; the other PC's stayed behind.
    EXPECT_EQ(rowsOf(ProgramFolder(copy).contactDatabase(), QStringLiteral("secimler")),
              QStringList{QStringLiteral("%1|teldefteri|2").arg(ProgramFixture::TestWorkstation)});
    // secimler is left out of this comparison because it differs on purpose: the school's file has
    // two marks and the copy has one.
    for (const char *table : {"teldefteri", "mesajlar", "kullanicilar"})
        EXPECT_EQ(rowsOf(ProgramFolder(copy).contactDatabase(), QString::fromLatin1(table)),
                  rowsOf(school.folder().contactDatabase(), QString::fromLatin1(table)))
            << table;
    // A backup on the server is such a copy, made as a folder of its own below --to.
    const QString copies = school.path(QStringLiteral("kopyalar"));
    r = cli({QStringLiteral("backup"), QStringLiteral("--to"), copies});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList made = QDir(copies).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Exactly one new folder is expected, and the check must stop the test here because
    // made.first() needs an entry.
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made.first().startsWith(QStringLiteral("sunucu-kopyasi_"))) << made.first().toStdString();
    // The note about the copy is expected on the error stream although the command succeeds with
    // exit code 0.
    EXPECT_TRUE(r.err.contains(QStringLiteral("bir kopyası SQLite dosyaları olarak şu klasöre yazıldı")))
        << r.err.toStdString();
    for (const char *table : {"teldefteri", "mesajlar"})
        EXPECT_EQ(rowsOf(ProgramFolder(copies + u'/' + made.first()).contactDatabase(), QString::fromLatin1(table)),
                  rowsOf(school.folder().contactDatabase(), QString::fromLatin1(table)))
            << table;
    // A second copy into the filled folder is refused.
    r = cli({QStringLiteral("db"), QStringLiteral("copy"), QStringLiteral("--to"), copy});
    // The refusal has its own exit code and names the table that is in the way with its row count,
    // here the two students from the first copy.
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Hedef veri tabanı boş değil: teldefteri tablosunda 2 kayıt var.")))
        << r.err.toStdString();
    // Dropped by hand because the fixture removes only a database it opened itself through
    // openContacts(). If an ASSERT ended the test earlier, the database goes with the cluster's
    // folder.
    PgCluster::instance().dropDatabase(db.database);
}
