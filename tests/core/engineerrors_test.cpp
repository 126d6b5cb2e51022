// The database engine's failures reach the user in Turkish, with the engine's own text as a detail.
#include "core/database.h"
#include "core/errors.h"
#include "core/startup.h"
#include "core/schema.h"
#include "core/store.h"
#include "support/filemodes.h"
#include "support/programfixture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::ProgramFixture;

namespace {
// Returns the message of the DataError. Without an error it marks the test as failed and returns
// an empty text, and any other type of exception passes through to the test.
QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const DataError &e) {
        return e.message();
    }
    ADD_FAILURE() << "no error";
    return {};
}

ConnectionSettings sqlite(const QString &file, const QString &options = {})
{
    ConnectionSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.database = file;
    s.options = options;
    return s;
}

// The wording is written out here in full, so a change of the message has to be made here too. The
// \r separates the lines, and %1 is the path with the platform's own separators.
const QString ReadOnly = QStringLiteral(
    "Veri tabanına yazılamıyor (salt okunur): %1\rDosyanın ve bulunduğu klasörün yazma izinlerini kontrol ediniz. "
    "Program klasörü bir CD'den ya da başka bir kullanıcıdan kopyalandıysa dosyaların \"Salt okunur\" işaretini "
    "kaldırıp klasöre yazma izni veriniz.");

// Ends where the engine's own words begin, so a test can append the English text it expects.
const QString Locked = QStringLiteral(
    "Veri tabanı şu anda başka bir işlem tarafından kullanılıyor (kilitli), işlem yapılamadı.\rProgramın başka bir "
    "kopyası ya da veri tabanını açan başka bir program açıksa kapatıp yeniden deneyiniz.\rAyrıntı: ");
} // namespace

TEST(EngineErrors, ALockedDatabaseSaysSoInTurkish)
{
    ProgramFixture fx;
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kilit"));
    other.setDatabaseName(fx.folder().contactDatabase());
    ASSERT_TRUE(other.open());
    QSqlQuery lock(other);
    // Holds the write lock from a second connection. The database can still be opened below, and
    // the UPDATE is what fails.
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

    Database db(QStringLiteral("kilitli"));
    // Waits one millisecond for the lock. With Qt's usual five seconds the test would just take
    // longer to reach the same error.
    db.open(sqlite(fx.folder().contactDatabase(), QStringLiteral("QSQLITE_BUSY_TIMEOUT=1")));
    const QString m = failureOf([&] { db.exec(QStringLiteral("UPDATE kullanicilar SET KAdi = 'x'")); });
    EXPECT_TRUE(m.startsWith(Locked + QStringLiteral("database is locked"))) << m.toStdString();
    db.close();

    // The order matters: Qt complains about a connection still in use if a query or a QSqlDatabase
    // copy is alive when removeDatabase() is called. Both are therefore replaced by empty ones
    // first.
    lock.exec(QStringLiteral("ROLLBACK"));
    lock = QSqlQuery();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("kilit"));
}

TEST(EngineErrors, ACorruptOrReadOnlyDatabaseSaysSoInTurkish)
{
    ProgramFixture fx;
    const QString file = fx.folder().contactDatabase();
    const QString shown = QDir::toNativeSeparators(file);

    Database readOnly(QStringLiteral("saltokunur"));
    // The file itself stays writable here; the option makes this one connection read-only.
    readOnly.open(sqlite(file, QStringLiteral("QSQLITE_OPEN_READONLY")));
    const QString ro = failureOf([&] { readOnly.exec(QStringLiteral("UPDATE kullanicilar SET KAdi = 'x'")); });
    EXPECT_TRUE(ro.startsWith(ReadOnly.arg(shown) + QStringLiteral("\rAyrıntı: attempt to write a readonly database")))
        << ro.toStdString();
    readOnly.close();

    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(8192, 'x'));
    }
    const QString corrupt = QStringLiteral("Veri tabanı dosyası bozuk ya da bir veri tabanı dosyası değil: %1\rDosyanın "
                                           "yedeğini geri yükleyiniz; yedeğiniz yoksa destek alınız.\rAyrıntı: ")
                                .arg(shown);
    Database db(QStringLiteral("bozuk"));
    // SQLite does not look at the contents until the first statement runs. For the error to come
    // from open(), open() itself has to make SQLite read the file.
    const QString m = failureOf([&] { db.open(sqlite(file)); });
    EXPECT_TRUE(m.startsWith(corrupt + QStringLiteral("file is not a database"))) << m.toStdString();

    // At start-up the same text follows the connection message.
    startup::openContactDatabase(*fx.store, *fx.settings, fx.prompter, fx.shell);
    const QStringList infos = fx.prompter.infos();
    // ASSERT and not EXPECT, because infos[1] would lie outside a shorter list.
    ASSERT_GE(infos.size(), 2);
    EXPECT_EQ(infos[0], startup::MsgCannotOpen);
    EXPECT_TRUE(infos[1].startsWith(corrupt)) << infos[1].toStdString();
}

// A failure that every further row would meet stops a row-by-row run; a refused row does not.
TEST(EngineErrors, FailuresOfTheDatabaseItselfStopARunARefusedRowDoesNot)
{
    ProgramFixture fx;
    const QString file = fx.folder().contactDatabase();
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kilit2"));
    other.setDatabaseName(file);

    Database db(QStringLiteral("yazilir"));
    db.open(sqlite(file));
    db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino) VALUES (1)"));
    // Makes each insert into this table fail by a rule of the database, while the connection and
    // the file stay in order.
    db.exec(QStringLiteral("CREATE TRIGGER ret BEFORE INSERT ON diger BEGIN SELECT RAISE(ABORT, 'ret'); END"));
    Database readOnly(QStringLiteral("saltokunur2"));
    readOnly.open(sqlite(file, QStringLiteral("QSQLITE_OPEN_READONLY")));
    Database busy(QStringLiteral("kilitli2"));
    busy.open(sqlite(file, QStringLiteral("QSQLITE_BUSY_TIMEOUT=1")));
    // Never opened, for the case of a statement without a connection.
    Database closed(QStringLiteral("kapali"));

    // stops is the expected stopsRun(): true where the next row would fail in the same way, false
    // where the row itself is at fault.
    struct Case {
        const char *what;
        std::function<void()> action;
        bool stops;
    };
    const Case cases[] = {
        {"read-only", [&] { readOnly.exec(QStringLiteral("UPDATE kullanicilar SET KAdi = 'x'")); }, true},
        {"locked beyond the wait",
         [&] {
             ASSERT_TRUE(other.open());
             QSqlQuery lock(other);
             ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
             // busy.exec() throws, so a plain ROLLBACK after it would not be reached. The
             // destructor runs while the exception leaves the lambda, before the query it refers
             // to is destroyed. Without it the lock would stay and the inserts of the later cases
             // would fail as locked.
             struct Unlock {
                 QSqlQuery &q;
                 ~Unlock() { q.exec(QStringLiteral("ROLLBACK")); }
             } unlock{lock};
             busy.exec(QStringLiteral("UPDATE kullanicilar SET KAdi = 'x'"));
         },
         true},
        {"not open", [&] { closed.exec(QStringLiteral("SELECT 1")); }, true},
        {"same school number", [&] { db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino) VALUES (1)")); }, false},
        {"refused by a trigger", [&] { db.exec(QStringLiteral("INSERT INTO diger (adisoyadi) VALUES ('a')")); }, false},
        {"value the column cannot take",
         [&] { db.toStorage(*schema::teldefteri.column(u"ogrencino"), QStringLiteral("on iki")); }, false},
        {"text longer than its column", [&] { db.toWritten(*schema::teldefteri.column(u"AdiSoyadi"), QString(37, u'a')); },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.action();
            ADD_FAILURE() << "no error";
        } catch (const DataError &e) {
            // The message is printed on a mismatch, as it tells which error came instead.
            EXPECT_EQ(e.stopsRun(), c.stops) << e.message().toStdString();
        }
    }
    readOnly.close();
    busy.close();
    db.close();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("kilit2"));
}

// SQLite makes the "-shm" of a database opened while the file was read-only with the file's
// mode, and keeps every later connection read-only through it after the file is writable again.
TEST(EngineErrors, AFileMadeWritableAgainIsWrittenDespiteWhatTheReadOnlyOpeningLeft)
{
    ProgramFixture fx;
    const QString file = fx.folder().contactDatabase();
    // Taken before the mode is changed, to be put back later exactly as it was.
    const QFile::Permissions writable = QFile::permissions(file);
    const QFile::Permissions readOnlyMode = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    // Both side files must go, so that the opening below makes a new -shm with the read-only mode.
    // One left from before would still be writable.
    QFile::remove(file + QStringLiteral("-shm"));
    QFile::remove(file + QStringLiteral("-wal"));
    lumo::test::ObeyFileModes modes;
    ASSERT_TRUE(QFile::setPermissions(file, readOnlyMode));
    {
        Database db(QStringLiteral("cdden"));
        // No read-only option this time: the mode of the file alone decides. Reading still works,
        // and the INSERT is refused.
        db.open(sqlite(file));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM teldefteri")).toInt(), 0);
        try {
            db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino) VALUES (1)"));
            ADD_FAILURE() << "a read-only file was written";
        } catch (const DataError &e) {
            EXPECT_TRUE(e.stopsRun());
            EXPECT_TRUE(e.message().startsWith(ReadOnly.arg(QDir::toNativeSeparators(file)))) << e.message().toStdString();
        }
    }
    // The two checks confirm the starting point, a leftover -shm that its owner cannot write.
    // Without it the rest of the test would prove nothing.
    ASSERT_TRUE(QFile::exists(file + QStringLiteral("-shm")));
    EXPECT_FALSE(QFile::permissions(file + QStringLiteral("-shm")) & QFile::WriteOwner);

    {
        // While a connection of its own still reads through it, the program leaves it be.
        Database reader(QStringLiteral("okuyan"));
        reader.open(sqlite(file));
        reader.scalar(QStringLiteral("SELECT count(*) FROM teldefteri"));
        ASSERT_TRUE(QFile::setPermissions(file, writable));
        Database second(QStringLiteral("ikinci"));
        // The file is writable again, but the reader still uses the -shm. Removing it now would
        // leave two connections of one program with different ones.
        second.open(sqlite(file));
        EXPECT_TRUE(QFile::exists(file + QStringLiteral("-shm")));
    }
    // The block above has ended and both connections are gone, so this opening is free to clear
    // the leftover.
    Database db(QStringLiteral("yeniden"));
    db.open(sqlite(file));
    EXPECT_NO_THROW(db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino) VALUES (1)")));
    // One row: the insert refused earlier left nothing behind, and this one was written.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM teldefteri")).toInt(), 1);
    db.close();
}
