// lumosms-cli backup, backup list and restore: the real program on a program folder of its own.
#include "core/backup.h"
#include "core/textfile.h"
#include "support/cliprocess.h"
#include "support/programfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::ProcessResult;
using lumo::test::ProgramFixture;

namespace {
// Runs the command-line program as a separate process on a program folder that the fixture fills,
// then judges it by exit code, printed lines and the rows left in the contact database. SetUp
// seeds the rows and closes the connection, run starts the program with its arguments, and
// students reopens the database just long enough to count. Tests that change rows themselves open
// and close around the change, so the program does not meet a connection still held by the test.
// Folder names needed by a later step are cut from the tab-separated output of an earlier one.
class BackupCli : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef LUMO_CLI_PATH
        // The skip returns from SetUp, so nothing is seeded and the test body does not run; the
        // empty result from run in such a build is therefore not judged.
        GTEST_SKIP() << "lumosms-cli is not built";
#endif
        fx.openContacts();
        // The expected counts rest on this seed: two students and one message give "öğrenci 2,
        // personel 0, grup 0, gönderim kaydı 1".
        fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi) VALUES (1, 'Ali', '9A'), "
                               "(2, 'Ayşe', '9A')"));
        fx.exec(QStringLiteral("INSERT INTO mesajlar (mesaj) VALUES ('a')"));
        fx.store->contacts().close();
    }
    ProcessResult run(const QStringList &args)
    {
#ifdef LUMO_CLI_PATH
        // --home comes before the command's own arguments, so every run works on the fixture's
        // folder.
        return test::runIsolated(QStringLiteral(LUMO_CLI_PATH), QStringList{QStringLiteral("--home"), fx.root()} + args,
                                 fx.path(QStringLiteral("user")));
#else
        return {};
#endif
    }
    // Leaves the contact database closed, so a caller that needs it afterwards must open it again.
    int students()
    {
        fx.openContacts();
        const int n = fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM teldefteri")).toInt();
        fx.store->contacts().close();
        return n;
    }
    ProgramFixture fx;
};

// "tarih<TAB>neden<TAB>kayıtlar<TAB>klasör" without the date.
QStringList withoutDates(const QStringList &lines)
{
    QStringList out;
    // Section 1 to the end drops the first field: "d\tElle alınan\tx\tf" becomes "Elle
    // alınan\tx\tf".
    for (const QString &l : lines)
        out << l.section(u'\t', 1);
    return out;
}
} // namespace

TEST_F(BackupCli, BackupListAndRestoreBringBackADeletedClass)
{
    ProcessResult r = run({QStringLiteral("backup")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList made = r.outLines();
    ASSERT_EQ(made.size(), 2) << r.out.toStdString();
    EXPECT_EQ(made[0], QStringLiteral("Yedek alındı ve denetlendi:"));
    // Fields count from 0 as date, reason, counts, folder, so section 3 is the path that restore
    // takes below.
    const QString folder = made[1].section(u'\t', 3);
    EXPECT_EQ(QFileInfo(folder).absolutePath(), fx.folder().file(QStringLiteral("yedekler")));
    EXPECT_EQ(made[1].section(u'\t', 1, 2), QStringLiteral("Elle alınan\töğrenci 2, personel 0, grup 0, gönderim kaydı 1"));

    fx.openContacts();
    fx.exec(QStringLiteral("DELETE FROM teldefteri WHERE Sinifi = '9A'"));
    fx.store->contacts().close();
    // Proves the class is really gone, so the count of 2 further down can only come from the
    // restore.
    ASSERT_EQ(students(), 0);

    r = run({QStringLiteral("restore"), folder});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(students(), 2);
    const QStringList told = r.outLines();
    // Two headings, each followed by a line; told[3] describes the backup taken of the state just
    // before the restore.
    ASSERT_EQ(told.size(), 4) << r.out.toStdString();
    EXPECT_EQ(told[0], QStringLiteral("Yedek geri yüklendi:"));
    EXPECT_EQ(told[2], QStringLiteral("Geri yüklemeden önceki durumun yedeği:"));

    r = run({QStringLiteral("backup"), QStringLiteral("list")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList listed = r.outLines();
    ASSERT_EQ(listed.size(), 3) << r.out.toStdString();
    EXPECT_EQ(listed[0], QStringLiteral("tarih\tneden\tkayıtlar\tklasör"));
    // The newer backup comes first: the one made before the restore, then the manual one.
    EXPECT_EQ(withoutDates(listed.mid(1)), (QStringList{told[3].section(u'\t', 1), made[1].section(u'\t', 1)}));
    // Taken after the class was deleted, hence no students in it.
    EXPECT_TRUE(listed[1].contains(QStringLiteral("Geri yükleme öncesi\töğrenci 0,")));
    static const QRegularExpression date(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\t"));
    EXPECT_TRUE(date.match(listed[2]).hasMatch()) << listed[2].toStdString();
}

TEST_F(BackupCli, BackupToAnotherFolderAndBeforeAnImport)
{
    const QString stick = fx.path(QStringLiteral("usb"));
    ProcessResult r = run({QStringLiteral("backup"), QStringLiteral("--to"), stick});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList there = QDir(stick).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(there.size(), 1);
    EXPECT_TRUE(backup::read(stick + u'/' + there.first()));
    // With --to the backup goes to the given folder instead of yedekler, not in addition to it.
    EXPECT_FALSE(QFileInfo::exists(fx.folder().file(QStringLiteral("yedekler/") + there.first())));

    // The command line's imports back up first, as the windows do.
    const QString csv = fx.path(QStringLiteral("liste.csv"));
    ASSERT_EQ(run({QStringLiteral("export"), QStringLiteral("students"), csv}).code, 0);
    // The phone book lost, read back from the saved list.
    fx.openContacts();
    // Emptied so that the backup before the import counts 0 students and the final 2 come from the
    // CSV alone.
    fx.exec(QStringLiteral("DELETE FROM teldefteri"));
    fx.store->contacts().close();
    r = run({QStringLiteral("import"), QStringLiteral("students"), csv});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = run({QStringLiteral("backup"), QStringLiteral("list")});
    // The header and one backup: the copy on the other folder is not listed.
    ASSERT_EQ(r.outLines().size(), 2) << r.out.toStdString();
    EXPECT_EQ(r.outLines()[1].section(u'\t', 1, 2),
              QStringLiteral("İşlem öncesi: liste.csv dosyasından kayıt alma\töğrenci 0, personel 0, grup 0, "
                             "gönderim kaydı 1"));
    EXPECT_EQ(students(), 2);
}

TEST_F(BackupCli, RestoresOverADamagedDatabase)
{
    ProcessResult r = run({QStringLiteral("backup")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString folder = r.outLines().value(1).section(u'\t', 3);
    {
        // The inner block closes the file, so all 8192 bytes are written before the program
        // starts.
        QFile f(fx.folder().contactDatabase());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(8192, 'x'));
    }
    // Listing still succeeds with the database unreadable, and shows the header and the one good
    // backup.
    r = run({QStringLiteral("backup"), QStringLiteral("list")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines().size(), 2);
    r = run({QStringLiteral("backup")});
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.startsWith(
        textfile::toLf(backup::MsgSourceDamaged.arg(QDir::toNativeSeparators(fx.folder().contactDatabase())))))
        << r.err.toStdString();

    r = run({QStringLiteral("restore"), folder});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Two lines here against four in a restore over a readable database.
    EXPECT_EQ(r.outLines().size(), 2) << r.out.toStdString(); // no backup of a damaged present
    EXPECT_EQ(students(), 2);
}

TEST_F(BackupCli, RefusesWhatIsNoBackupAndAPostgresDatabase)
{
    ProcessResult r = run({QStringLiteral("restore"), fx.path(QStringLiteral("documents"))});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err.trimmed(), backup::MsgNotBackup.arg(QDir::toNativeSeparators(fx.path(QStringLiteral("documents")))));
    // The refused restore left the seeded students as they were.
    EXPECT_EQ(students(), 2);

    // The shared database on a server (here not even running): its own backups apply.
    textfile::write(fx.folder().file(QStringLiteral("bag0.vtb")),
                    QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=1;Database=okul;User=sms;"));
    r = run({QStringLiteral("backup"), QStringLiteral("list")});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err.trimmed(), textfile::toLf(backup::MsgPostgres));
    EXPECT_TRUE(r.out.isEmpty());
    // A backup there is a copy of the server's rows, which needs the server to answer.
    r = run({QStringLiteral("backup")});
    EXPECT_EQ(r.code, 4);
    // Fails with the same code as the list, but for another reason: backup does not refuse a
    // server database outright.
    EXPECT_FALSE(r.err.contains(textfile::toLf(backup::MsgPostgres))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    // Neither the refused restore nor the failed backup leaves a backup folder behind.
    EXPECT_FALSE(QFileInfo::exists(fx.folder().file(QStringLiteral("yedekler"))));
}
