#include "core/database.h"
#include "core/errors.h"
#include "core/installation.h"
#include "core/marks.h"
#include "core/schema.h"
#include "core/serverdb.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/textfile.h"
#include "core/values.h"
#include "support/pgcluster.h"
#include "support/programfixture.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::Engine;
using lumo::test::PgCluster;
using lumo::test::ProgramFixture;
using lumo::test::testEngine;

namespace {
#define NEEDS_POSTGRES()                                                                                                     \
    if (testEngine() != Engine::Postgres)                                                                                    \
    GTEST_SKIP() << "runs with the PostgreSQL tests"

QString firstLine(const QString &message)
{
    return message.section(u'\r', 0, 0);
}

// Every row of every table of one side, as the program reads them, in table order.
QStringList allRows(serverdb::Side side)
{
    QStringList out;
    QList<const TableDef *> tables(schema::contactTables().begin(), schema::contactTables().end());
    tables << &schema::devamBuffer;
    for (const TableDef *t : tables) {
        Database &db = t->file == DatabaseFile::Absence ? side.absence : side.contacts;
        if (t == &schema::secimler) // by the rows they mark, below
            continue;
        QStringList cols;
        QVariantList params;
        for (const ColumnDef &c : t->columns) {
            if (c.stored()) {
                cols << Database::quoteIdentifier(c.qname());
                continue;
            }
            const filter::Sql mark = Marks::markValueSql(db, *t);
            cols << mark.where;
            params += mark.params;
        }
        db.query(QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
                     Database::quoteIdentifier(t->qname()) + QStringLiteral(" ORDER BY ") + db.rowKey(*t),
                 params, [&](const SqlRow &r) {
                     QStringList f{t->qname()};
                     for (int i = 0; i < r.count(); ++i)
                         f << displayText(Database::fromStorage(t->columns[size_t(i)], r.value(i)));
                     out << f.join(u'|');
                     return true;
                 });
    }
    return out;
}

const QString ThisPc = QStringLiteral("okul-pc");

// A small school in a program folder's own files.
void fillSchool(Database &contacts, Database &absence)
{
    contacts.exec(QStringLiteral("UPDATE kullanicilar SET \"Gonderen\"='ATATÜRK AL', \"nilosms_kullaniciAdi\"='okul', "
                                 "\"nilosms_sifresi\"='gizli;{}', \"sonGiris\"='2026-12-01 08:30:00'"));
    contacts.exec(QStringLiteral("INSERT INTO kullanicilar (\"KAdi\",\"sifre\",\"yasak\") VALUES ('rehber','x','9A;')"));
    const char *students[][4] = {{"101", "Ali Yılmaz", "9A", "05321112233"},
                                 {"102", "Ayşe 'Kaya'", "9A", ""},
                                 {"103", "Zeynep Şahin", "10B", "0505 111 22 00"}};
    for (const auto &s : students)
        contacts.exec(QStringLiteral("INSERT INTO teldefteri (\"ogrencino\",\"AdiSoyadi\",\"Sinifi\",\"Telefon1\","
                                     "\"ozursuzDevamsizlik\",\"dogumgunu\") VALUES (?,?,?,?,?,?)"),
                      {QString::fromUtf8(s[0]).toInt(), QString::fromUtf8(s[1]), QString::fromUtf8(s[2]),
                       *s[3] ? QVariant(QString::fromUtf8(s[3])) : QVariant(), 2.5, QStringLiteral("2010-04-23 00:00:00")});
    contacts.exec(QStringLiteral(
        "INSERT INTO teldefteri2 (\"ogrencino\",\"AdiSoyadi\",\"Sinifi\") VALUES (201,'Gizli Öğrenci','12A')"));
    contacts.exec(QStringLiteral(
        "INSERT INTO personel (\"AdiSoyadi\",\"Bransi\",\"Telefonlar\") VALUES ('Müdür Bey','Fizik','05321;05322')"));
    // This PC's marks; another PC's marks stay behind.
    Marks(contacts).markWhere(schema::teldefteri, {QStringLiteral("ogrencino=102"), {}});
    Marks(contacts).markWhere(schema::personel, {});
    Marks(contacts, QStringLiteral("baska-pc")).markWhere(schema::teldefteri, {});
    contacts.exec(QStringLiteral(
        "INSERT INTO diger (\"adisoyadi\",\"grubu\",\"Telefonlar\") VALUES ('Servisçi','Servis','05441234567')"));
    contacts.exec(
        QStringLiteral("INSERT INTO gruplar (\"Grupadi\",\"Telefonlar\",\"telAdedi\") VALUES ('Veliler','053;054;',2)"));
    for (int i = 0; i < 3; ++i)
        contacts.exec(QStringLiteral("INSERT INTO mesajlar (\"tarihsaat\",\"mesaj\",\"mesajadedi\",\"durumu\",\"kime\") "
                                     "VALUES (?,?,?,?,?)"),
                      {QStringLiteral("2026-12-1%1 10:00:00").arg(i), QStringLiteral("Toplantı %1").arg(i), 1,
                       QStringLiteral("iletildi(Beklemede)"), QStringLiteral("05321112233;")});
    contacts.exec(QStringLiteral("DELETE FROM mesajlar WHERE \"id\"=2")); // a gap in the row numbers stays
    absence.exec(QStringLiteral("INSERT INTO \"devamBuffer\" (\"sec\",\"ogrencino\",\"adisoyadi\",\"sinifi\",\"tarihi\","
                                "\"turu\",\"miktari\") VALUES (1,101,'Ali Yılmaz','9A','15.12.2026','Özürsüz','1')"));
}

Database &openSqlite(Database &db, const QString &path)
{
    ConnectionSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.database = path;
    db.open(s);
    return db;
}
} // namespace

TEST(ServerAddress, UrlsTemplatesAndTheirTlsDefault)
{
    const struct {
        const char *url;
        const char *host, *database, *user, *sslMode;
        int port;
    } good[] = {
        {"postgresql://okul@192.168.1.10:5433/ataturk?sslmode=verify-full", "192.168.1.10", "ataturk", "okul", "verify-full",
         5433},
        {"postgresql://okul@sunucu.okul.local/ataturk", "sunucu.okul.local", "ataturk", "okul", "require", 5432},
        {"postgres://okul@localhost/ataturk", "localhost", "ataturk", "okul", "prefer", 5432},
        {"postgresql://okul@127.0.0.1/ataturk", "127.0.0.1", "ataturk", "okul", "prefer", 5432},
        {"postgresql://okul@[::1]:6000/ataturk", "::1", "ataturk", "okul", "prefer", 6000},
    };
    for (const auto &c : good) {
        SCOPED_TRACE(c.url);
        const ServerAddress a = serverdb::parseUrl(QString::fromUtf8(c.url));
        EXPECT_EQ(a.host, QString::fromUtf8(c.host));
        EXPECT_EQ(a.database, QString::fromUtf8(c.database));
        EXPECT_EQ(a.user, QString::fromUtf8(c.user));
        EXPECT_EQ(a.sslMode, QString::fromUtf8(c.sslMode));
        EXPECT_EQ(a.port, c.port);
        // The template reads back as the same server, the password in place of #SIFRE#.
        const QString text = connection::fill(serverdb::templateText(a), {}, {}, QStringLiteral("a;b}c"));
        const auto back = serverdb::addressOf(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->host, a.host);
        EXPECT_EQ(back->port, a.port);
        EXPECT_EQ(back->sslMode, a.sslMode);
        EXPECT_EQ(ConnectionSettings::parse(text).password, QStringLiteral("a;b}c"));
    }
    const char *bad[] = {"postgresql://okul:gizli@10.0.0.1/okul",
                         "mysql://okul@10.0.0.1/okul",
                         "postgresql://okul@10.0.0.1/okul?sslmode=sometimes",
                         "postgresql://10.0.0.1/okul",
                         "postgresql://okul@10.0.0.1/",
                         "postgresql://okul@10.0.0.1/okul?host=/tmp"};
    for (const char *url : bad) {
        SCOPED_TRACE(url);
        EXPECT_THROW(serverdb::parseUrl(QString::fromUtf8(url)), DataError);
    }
}

TEST(ServerAddress, SavingWritesAnOwnerOnlyTemplateAndTheSettingBehindIt)
{
    ProgramFixture fx;
    ServerAddress a{QStringLiteral("10.0.0.5"), 5432, QStringLiteral("ataturk"), QStringLiteral("okul"),
                    QStringLiteral("require")};
    const QString path = serverdb::saveChoice(*fx.settings, a, QStringLiteral("s3cret"));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("bag1.vtb"));
    EXPECT_EQ(QFile::permissions(path) &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_EQ(fx.settings->readPersonal(setting::BagNo), QStringLiteral("1"));
    EXPECT_EQ(fx.settings->readPersonal(setting::DatabasePassword), QStringLiteral("s3cret"));
    EXPECT_FALSE(textfile::read(path).text.contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(startup::accountWriteRefusal(*fx.settings).isEmpty());
    const QString text = startup::connectionText(*fx.settings, fx.prompter);
    EXPECT_EQ(ConnectionSettings::parse(text).driver, QStringLiteral("QPSQL"));
    EXPECT_EQ(ConnectionSettings::parse(text).password, QStringLiteral("s3cret"));

    // Saved again with an empty password box: the same template, the stored password kept.
    a.host = QStringLiteral("10.0.0.6");
    EXPECT_EQ(serverdb::saveChoice(*fx.settings, a, QString()), path);
    EXPECT_EQ(fx.settings->readPersonal(setting::DatabasePassword), QStringLiteral("s3cret"));
    EXPECT_EQ(serverdb::currentServer(*fx.settings)->host, QStringLiteral("10.0.0.6"));

    // Back to this PC's own files: the installation's SQLite template.
    EXPECT_EQ(QFileInfo(serverdb::saveChoice(*fx.settings, std::nullopt, QString())).fileName(), QStringLiteral("bag0.vtb"));
    EXPECT_EQ(fx.settings->readPersonal(setting::BagNo), QStringLiteral("0"));
    EXPECT_FALSE(serverdb::currentServer(*fx.settings));
    EXPECT_TRUE(fx.prompter.records().empty());

    a.host = QStringLiteral("bad host;x");
    EXPECT_THROW(serverdb::saveChoice(*fx.settings, a, QString()), DataError);
}

TEST(ServerDbPostgres, InitMakesTheSchemaOnceThenSaysWhatDiffers)
{
    NEEDS_POSTGRES();
    const ConnectionSettings s = PgCluster::instance().createDatabase();
    Database db(QStringLiteral("init_test"));
    db.open(s);
    EXPECT_EQ(serverdb::initSchema(db).result, serverdb::InitResult::Created);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM kullanicilar")).toInt(), 1);
    EXPECT_TRUE(db.tableExists(QStringLiteral("devamBuffer")));
    const serverdb::InitOutcome again = serverdb::initSchema(db);
    EXPECT_EQ(again.result, serverdb::InitResult::Matches);
    EXPECT_TRUE(again.differences.isEmpty()) << again.differences.join(u'\n').toStdString();
    // Nothing of the check stays behind in the session.
    EXPECT_EQ(db.scalar(QStringLiteral("SHOW search_path")).toString(), QStringLiteral("\"$user\", public"));

    db.exec(QStringLiteral("DROP INDEX teldefteri_ogrencino"));
    db.exec(QStringLiteral("ALTER TABLE personel DROP COLUMN \"Gorevi\""));
    db.exec(QStringLiteral("ALTER TABLE mesajlar ALTER COLUMN kime TYPE varchar(255)"));
    db.exec(QStringLiteral("ALTER TABLE diger ADD COLUMN eski text"));
    db.exec(QStringLiteral("DROP TABLE gruplar"));
    db.exec(QStringLiteral("ALTER TABLE \"devamBuffer\" DROP COLUMN turu"));
    db.exec(QStringLiteral("ALTER TABLE \"devamBuffer\" ADD COLUMN turu text"));
    const serverdb::InitOutcome changed = serverdb::initSchema(db);
    EXPECT_EQ(changed.result, serverdb::InitResult::Differs);
    EXPECT_EQ(changed.differences,
              (QStringList{QStringLiteral("teldefteri tablosunda teldefteri_ogrencino dizini (index) yok."),
                           QStringLiteral("personel tablosunda Gorevi alanı yok."),
                           QStringLiteral("diger tablosunda programın bilmediği eski alanı var."),
                           QStringLiteral("gruplar tablosu yok."),
                           QStringLiteral("mesajlar tablosunun kime alanının türü character varying(255); beklenen text."),
                           QStringLiteral("devamBuffer tablosunun alanları beklenen sırada değil: sec, ogrencino, "
                                          "adisoyadi, sinifi, tarihi, miktari, lumo_rowid, turu (beklenen: sec, "
                                          "ogrencino, adisoyadi, sinifi, tarihi, turu, miktari, lumo_rowid).")}));
    PgCluster::instance().dropDatabase(s.database);
}

TEST(ServerDbPostgres, AFolderGoesToTheServerAndBackUnchanged)
{
    NEEDS_POSTGRES();
    ProgramFixture school(true, QStringLiteral("okul"));
    Database contacts(QStringLiteral("rt_contacts")), absence(QStringLiteral("rt_absence"));
    openSqlite(contacts, school.folder().contactDatabase());
    contacts.setWorkstation(ThisPc);
    openSqlite(absence, school.folder().absenceDatabase());
    fillSchool(contacts, absence);
    const QStringList before = allRows({contacts, absence});

    const ConnectionSettings s = PgCluster::instance().createDatabase();
    Database server(QStringLiteral("rt_server"));
    server.open(s);
    server.setWorkstation(ThisPc);
    serverdb::initSchema(server);
    const auto counts = serverdb::copyRows({contacts, absence}, {server, server}, ThisPc);
    QStringList told;
    for (const auto &c : counts)
        told << QStringLiteral("%1=%2").arg(c.table).arg(c.rows);
    EXPECT_EQ(told.join(u' '),
              QStringLiteral("teldefteri=3 teldefteri2=1 personel=1 diger=1 gruplar=1 mesajlar=2 "
                             "kullanicilar=2 karaliste=0 secimler=2 devamBuffer=1"));
    EXPECT_EQ(allRows({server, server}), before);
    // The server numbers the next sending after the copied ones.
    EXPECT_EQ(server.insert(schema::mesajlar, {QStringLiteral("mesaj")}, {QStringLiteral("yeni")}), 4);
    server.exec(QStringLiteral("DELETE FROM mesajlar WHERE id=4"));

    // Once filled, a second copy is refused and changes nothing.
    try {
        serverdb::copyRows({contacts, absence}, {server, server}, ThisPc);
        ADD_FAILURE() << "a copy into a used database";
    } catch (const DataError &e) {
        EXPECT_EQ(firstLine(e.message()), QStringLiteral("Hedef veri tabanı boş değil: teldefteri tablosunda 3 kayıt var."));
    }
    EXPECT_EQ(allRows({server, server}), before);

    ProgramFixture back(true, QStringLiteral("yeni"));
    Database c2(QStringLiteral("rt_c2")), a2(QStringLiteral("rt_a2"));
    openSqlite(c2, back.folder().contactDatabase());
    openSqlite(a2, back.folder().absenceDatabase());
    c2.setWorkstation(ThisPc);
    serverdb::copyRows({server, server}, {c2, a2}, ThisPc);
    EXPECT_EQ(allRows({c2, a2}), before);
    // Only this PC's marks went along.
    EXPECT_EQ(c2.scalar(QStringLiteral("SELECT count(*) FROM secimler")).toInt(), 2);
    server.close();
    PgCluster::instance().dropDatabase(s.database);
}

TEST(ServerDbPostgres, TheConnectionTestSaysWhatWorkedOrWhatIsWrong)
{
    NEEDS_POSTGRES();
    PgCluster &tls = PgCluster::withTls();
    const ConnectionSettings s = tls.createSchoolDatabase();
    ServerAddress a{QStringLiteral("127.0.0.1"), tls.port(), s.database, PgCluster::TlsUser, QStringLiteral("require")};
    const QString pw = PgCluster::TlsPassword;

    // TLS really carries the connection.
    {
        Database db(QStringLiteral("tls_probe"));
        db.open(serverdb::connectionFor(a, pw));
        EXPECT_TRUE(db.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool());
    }
    serverdb::TryOutcome o = serverdb::tryServer(a, pw);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message,
              QStringLiteral("127.0.0.1 sunucusundaki %1 veri tabanına bağlanıldı (TLS ile şifreli), ama "
                             "programın tabloları henüz yok.\rSunucuyu kuran kişi bir kez \"lumosms-cli db "
                             "init\" komutunu çalıştırmalıdır.")
                  .arg(s.database));
    {
        Database db(QStringLiteral("tls_init"));
        db.open(serverdb::connectionFor(a, pw));
        serverdb::initSchema(db);
    }
    o = serverdb::tryServer(a, pw);
    EXPECT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(o.message,
              QStringLiteral("Bağlantı başarılı: 127.0.0.1 sunucusundaki %1 veri tabanına okul kullanıcısıyla "
                             "bağlanıldı (TLS ile şifreli); programın tabloları tamam.")
                  .arg(s.database));

    const struct {
        const char *what;
        ServerAddress address;
        QString password;
        QString first;
    } wrong[] = {
        {"password", a, QStringLiteral("yanlis"), QStringLiteral("Sunucu okul kullanıcısının şifresini kabul etmedi.")},
        {"database",
         {a.host, a.port, QStringLiteral("yok_boyle"), a.user, a.sslMode},
         pw,
         QStringLiteral("Sunucuda yok_boyle adlı bir veri tabanı yok.")},
        {"no TLS",
         {a.host, a.port, a.database, a.user, QStringLiteral("disable")},
         pw,
         QStringLiteral("Sunucu bu bilgisayardan okul kullanıcısıyla %1 veri tabanına bağlanılmasına izin vermiyor (TLS "
                        "modu: disable).")
             .arg(s.database)},
        {"server without TLS",
         {a.host, PgCluster::instance().port(), QStringLiteral("postgres"), QStringLiteral("lumo"),
          QStringLiteral("require")},
         QString(),
         QStringLiteral("Sunucuyla şifreli (TLS) bağlantı kurulamadı (TLS modu: require).")},
        {"unreachable",
         {a.host, 1, a.database, a.user, a.sslMode},
         pw,
         QStringLiteral("127.0.0.1 sunucusuna ulaşılamadı (port 1).")},
    };
    for (const auto &c : wrong) {
        SCOPED_TRACE(c.what);
        const serverdb::TryOutcome w = serverdb::tryServer(c.address, c.password);
        EXPECT_FALSE(w.ok);
        EXPECT_EQ(firstLine(w.message), c.first) << w.message.toStdString();
    }
}
