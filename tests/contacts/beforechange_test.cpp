// The record operations that can delete or overwrite many rows back the program folder up
// first, through the hook the program installs.
#include "contactsfixture.h"

#include "contacts/records.h"
#include "contacts/tablefile.h"
#include "core/backup.h"
#include "core/tableview.h"
#include "support/marking.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace lumo;
using lumo::test::ContactsTest;

namespace {
// Adds a Backups object to the small school of ContactsTest, so a test can run a record operation
// and then look at the backup it left. The rows are read from the backup's own database file and
// not from the live store, which the operation has changed by then.
class BeforeChangeTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        // The record operations are not handed the Backups object; they reach it through this
        // hook. Without it they would run with nothing to back up, and the lists checked below
        // would stay empty.
        backups.installBeforeChangeHook();
    }
    QVariantList column(const QString &sql) { return fx.store->contacts().firstColumn(sql); }
    // The school numbers and classes in a backup's contact database, read without changing it.
    QStringList studentsIn(const backup::Info &b)
    {
        QStringList out;
        {
            // The connection has its own name so that it does not replace the default one. The
            // inner braces matter: db and q must be gone before removeDatabase, because Qt warns
            // and leaves queries broken when a connection is removed while still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("yedek_oku"));
            db.setDatabaseName(b.path + QStringLiteral("/veriler/1/vt.db"));
            // Opened read-only, SQLite does not create a missing file, so a backup without a
            // contact database fails at open instead of reading as empty.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            EXPECT_TRUE(db.open());
            QSqlQuery q(QStringLiteral("SELECT ogrencino || ' ' || Sinifi FROM teldefteri ORDER BY 1"), db);
            while (q.next())
                out << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("yedek_oku"));
        return out;
    }
    // The five students of ContactsTest::SetUp in the form and order studentsIn returns them:
    // number, space, class.
    const QStringList school{QStringLiteral("101 9A"), QStringLiteral("102 9A"), QStringLiteral("103 10B"),
                             QStringLiteral("104 10B"), QStringLiteral("105 11C")};
    // Built before SetUp runs and destroyed before fx, whose store, settings, clock and prompter
    // it is given.
    backup::Backups backups{*fx.store, *fx.settings, fx.clock, fx.prompter};
};
} // namespace

TEST_F(BeforeChangeTest, EachBulkChangeLeavesABackupOfTheRowsBeforeIt)
{
    const QString csv = fx.path(QStringLiteral("ogrenciler.csv"));
    // Exported once, while all five students are still there; the re-import case reads this file
    // back, and its name is part of that case's reason.
    tablefile::exportTable(fx.store->teldefteri(), csv);
    struct Case {
        const char *what;
        QString reason;
        std::function<void()> run;
    } cases[] = {
        {"delete marked", QStringLiteral("Seçilen 2 öğrenciyi silme"),
         [&] {
             // Two students are marked, which gives both the 2 in the reason and the 2 returned.
             // The yes is queued first because the delete asks before it acts.
             test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true,
                            QStringLiteral("ogrencino IN (101, 102)"));
             fx.prompter.queueAsk(true);
             EXPECT_EQ(kayit::seciliOgrencileriSil(fx.store->teldefteri(), fx.prompter), 2);
         }},
        {"class change", QStringLiteral("Seçilen öğrencilerin sınıfını 12Z yapma"),
         [&] {
             // With no condition all five are marked; the queued 12Z is the class the operation
             // asks for.
             test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true);
             fx.prompter.queueInput(QStringLiteral("12Z"));
             EXPECT_EQ(kayit::sinifDegistir(fx.store->teldefteri(), fx.prompter), 5);
         }},
        {"re-import", QStringLiteral("ogrenciler.csv dosyasından kayıt alma"),
         [&] {
             // Only 101 is left, and the next line renumbers it to 1. So none of the five numbers
             // in the file is in the table, and the backup must hold the single row "1 9A".
             fx.exec(QStringLiteral("DELETE FROM teldefteri WHERE ogrencino > 101"));
             fx.exec(QStringLiteral("UPDATE teldefteri SET ogrencino = 1"));
             EXPECT_EQ(tablefile::importTable(fx.store->teldefteri(), csv), 5);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case from the same school.
        fx.exec(QStringLiteral("DELETE FROM teldefteri WHERE ogrencino NOT IN (101, 102, 103, 104, 105)"));
        // A minute later than the previous case, so this case's backup is the newest; the checks
        // below expect it at the front of the list.
        fx.clock.current = fx.clock.current.addSecs(60);
        const auto before = backups.list().size();
        c.run();
        const QList<backup::Info> listed = backups.list();
        // Exactly one backup for each operation, however many rows it touches. The test must stop
        // here on failure, as first() needs a list that is not empty.
        ASSERT_EQ(listed.size(), before + 1);
        EXPECT_EQ(listed.first().kind, backup::Kind::BeforeChange);
        EXPECT_EQ(listed.first().why(), QStringLiteral("İşlem öncesi: ") + c.reason);
        const bool reimport = std::string(c.what) == "re-import";
        EXPECT_EQ(studentsIn(listed.first()), reimport ? QStringList{QStringLiteral("1 9A")} : school);
        // And that backup puts the rows back as they were.
        backups.restore(listed.first().path);
        // Marks set by the case are cleared so that they do not carry over into the next one.
        test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), false);
        EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM teldefteri")).first().toInt(), reimport ? 1 : 5);
        // Five rows alone would not prove the class change undone, since that case keeps the row
        // count; the absence of 12Z does.
        EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM teldefteri WHERE Sinifi = '12Z'")).first().toInt(), 0);
    }
    EXPECT_TRUE(fx.prompter.infos().isEmpty()) << fx.prompter.texts().join(u'|').toStdString();
}

TEST_F(BeforeChangeTest, ADeclinedDeleteMakesNoBackup)
{
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino = 101"));
    // The refusal has to come before the backup: the call returns 0 and the list stays empty.
    fx.prompter.queueAsk(false);
    EXPECT_EQ(kayit::seciliOgrencileriSil(fx.store->teldefteri(), fx.prompter), 0);
    EXPECT_TRUE(backups.list().isEmpty());
    // Nothing marked: nothing asked, nothing backed up.
    test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), false);
    kayit::seciliOgrencileriSil(fx.store->teldefteri(), fx.prompter);
    EXPECT_TRUE(backups.list().isEmpty());
}
