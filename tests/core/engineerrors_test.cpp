// The database engine's failures reach the user in Turkish, with the engine's own text as a detail.
#include "core/database.h"
#include "core/errors.h"
#include "core/startup.h"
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
// Only a DataError counts here: another exception passes through to the test, and an action that
// succeeds is recorded as a failure and gives an empty string.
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

// The fixed part of the message, its lines parted by \r; the engine's own words follow the last
// label.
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
    // An exclusive transaction keeps other connections from writing until it is rolled back.
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

    Database db(QStringLiteral("kilitli"));
    // Opening works in spite of the lock; the one-millisecond timeout makes the UPDATE fail almost
    // at once, where a longer one would wait for the lock to go.
    db.open(sqlite(fx.folder().contactDatabase(), QStringLiteral("QSQLITE_BUSY_TIMEOUT=1")));
    const QString m = failureOf([&] { db.exec(QStringLiteral("UPDATE kullanicilar SET KAdi = 'x'")); });
    EXPECT_TRUE(m.startsWith(Locked + QStringLiteral("database is locked"))) << m.toStdString();
    db.close();

    lock.exec(QStringLiteral("ROLLBACK"));
    // The query and then the handle are let go before removeDatabase, which needs a connection
    // without users.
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
    // A read-only connection opens normally, so the error comes from the UPDATE.
    readOnly.open(sqlite(file, QStringLiteral("QSQLITE_OPEN_READONLY")));
    const QString ro = failureOf([&] { readOnly.exec(QStringLiteral("UPDATE kullanicilar SET KAdi = 'x'")); });
    EXPECT_TRUE(ro.startsWith(QStringLiteral("Veri tabanına yazılamıyor (salt okunur): %1\rDosyanın ve bulunduğu "
                                             "klasörün yazma izinlerini kontrol ediniz.\rAyrıntı: attempt to write a "
                                             "readonly database")
                                  .arg(shown)))
        << ro.toStdString();
    // Closed before the block below replaces the content of the same file.
    readOnly.close();

    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Overwrites the file from its first byte, header included, so SQLite no longer recognises
        // it, and this time open() itself fails.
        f.write(QByteArray(8192, 'x'));
    }
    const QString corrupt = QStringLiteral("Veri tabanı dosyası bozuk ya da bir veri tabanı dosyası değil: %1\rDosyanın "
                                           "yedeğini geri yükleyiniz; yedeğiniz yoksa destek alınız.\rAyrıntı: ")
                                .arg(shown);
    Database db(QStringLiteral("bozuk"));
    const QString m = failureOf([&] { db.open(sqlite(file)); });
    EXPECT_TRUE(m.startsWith(corrupt + QStringLiteral("file is not a database"))) << m.toStdString();

    // At start-up the same text follows the connection message.
    startup::openContactDatabase(*fx.store, *fx.settings, fx.prompter, fx.shell);
    // Start-up does not throw: it tells the user through the prompter, connection message first
    // and cause second. More messages may follow, hence at least two.
    const QStringList infos = fx.prompter.infos();
    ASSERT_GE(infos.size(), 2);
    EXPECT_EQ(infos[0], startup::MsgCannotOpen);
    EXPECT_TRUE(infos[1].startsWith(corrupt)) << infos[1].toStdString();
}
