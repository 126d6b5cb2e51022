// Backups of the program folder: contents, checks, names, thinning, second place, restore and
// the damaged database at start.
#include "core/backup.h"
#include "core/database.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/store.h"
#include "core/startup.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "support/programfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::ProgramFixture;

namespace {

// A small school: three students of two classes, one staff member, one group, two log rows.
void seed(ProgramFixture &fx)
{
    // Later tests count on these rows. Numbers 1 and 2 are in 9A, so deleting that class leaves
    // one student, number 3, and the totals 3, 1, 1 and 2 come back in the expected counts and
    // texts.
    fx.openContacts();
    fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi) VALUES (1, 'Ali Can', '9A'), "
                           "(2, 'Ayşe Işık', '9A'), (3, 'Veli Öz', '10B')"));
    fx.exec(QStringLiteral("INSERT INTO personel (AdiSoyadi) VALUES ('Müdür Bey')"));
    fx.exec(QStringLiteral("INSERT INTO gruplar (grupadi) VALUES ('Veliler')"));
    fx.exec(QStringLiteral("INSERT INTO mesajlar (mesaj) VALUES ('a'), ('b')"));
}

// toLongLong() turns a null or a text that is no number into 0, so an expected 0 says less than
// any other number.
qint64 count(Database &db, const QString &sql)
{
    return db.scalar(sql).toLongLong();
}

// A statement on a backed-up database file.
QVariant onFile(const QString &file, const QString &sql)
{
    // A connection under its own name, so that looking into a backup does not disturb the store's
    // connection. The value is fetched before close(), because nothing can be read afterwards.
    Database db(QStringLiteral("backup_check"));
    ConnectionSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.database = file;
    db.open(s);
    const QVariant v = db.scalar(sql);
    db.close();
    return v;
}

// QDir::Hidden lets names with a leading dot count too, so no leftover folder is missed. Files are
// left out. The names begin with date and time, so sorting by name is also sorting by age.
QStringList namesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The tests move fx.clock.current after this call and expect the next backup to carry the new
// time, so the returned object works on the fixture's own clock and must not outlive the fixture.
backup::Backups backupsOf(ProgramFixture &fx)
{
    return backup::Backups(*fx.store, *fx.settings, fx.clock, fx.prompter);
}

// Overwrites the whole file with 8192 letters, so even the header that marks an SQLite file is
// gone. A failed ASSERT in a helper ends the helper and not the test that called it.
void corrupt(const QString &file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(8192, 'x'));
}

} // namespace

// Makes two backups and examines the second, since only then is there an earlier one that could
// wrongly be copied along with the program folder.
TEST(Backup, HoldsBothDatabasesAndTheProgramsOwnFilesChecked)
{
    ProgramFixture fx;
    seed(fx);
    textfile::writeLines(fx.folder().dataFile(QStringLiteral("siniflar.mts")), {QStringLiteral("9A"), QStringLiteral("10B")});
    textfile::writeLines(fx.folder().file(QStringLiteral("sonmesaj.mss")), {QStringLiteral("Yarın okul tatil")});
    // Not the school's data: a program beside the folder and an earlier backup.
    textfile::writeLines(fx.folder().file(QStringLiteral("lumosms")), {QStringLiteral("ELF")});
    auto b = backupsOf(fx);
    const backup::Info first = b.make(backup::Kind::Daily);
    // The folder name holds the time to the second. A minute later the second backup gets a name
    // of its own, 10-01-00 after 10-00-00.
    fx.clock.current = fx.clock.current.addSecs(60);
    const backup::Info made = b.make(backup::Kind::Manual);

    EXPECT_EQ(made.name(), QStringLiteral("2026-12-15_10-01-00_elle"));
    EXPECT_EQ(QFileInfo(made.path).absolutePath(), fx.folder().file(QStringLiteral("yedekler")));
    EXPECT_EQ(made.counts.students, 3);
    EXPECT_EQ(made.counts.staff, 1);
    EXPECT_EQ(made.counts.groups, 1);
    EXPECT_EQ(made.counts.sentLog, 2);
    const QString vt = made.path + QStringLiteral("/veriler/1/vt.db");
    EXPECT_EQ(backup::checkDatabase(vt), QString());
    // One file in rollback mode (header bytes 18 and 19 are 1): no log beside it that a copy
    // could lose.
    {
        QFile f(vt);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(20).mid(18), QByteArray("\x01\x01", 2));
    }
    // This comes after checkDatabase() has opened the file, so the check must not leave a log
    // beside the backup either.
    EXPECT_FALSE(QFileInfo::exists(vt + QStringLiteral("-wal")));
    EXPECT_EQ(backup::checkDatabase(made.path + QStringLiteral("/vt1.db")), QString());
    // The names are read from the copied file itself and hold Turkish letters, so this covers the
    // text as well as the number of rows.
    EXPECT_EQ(onFile(vt, QStringLiteral("SELECT group_concat(AdiSoyadi, '|') FROM teldefteri")).toString(),
              QStringLiteral("Ali Can|Ayşe Işık|Veli Öz"));

    EXPECT_EQ(textfile::readLines(made.path + QStringLiteral("/veriler/siniflar.mts")),
              (QStringList{QStringLiteral("9A"), QStringLiteral("10B")}));
    // One sample from each level: the program folder, its data folder and a folder below that.
    for (const char *rel : {"sonmesaj.mss", "bag0.vtb", "veriler/devam.esl", "veriler/devambildirim/mektup1.hmj"})
        EXPECT_TRUE(QFileInfo(made.path + u'/' + QString::fromLatin1(rel)).isFile()) << rel;
    EXPECT_FALSE(QFileInfo::exists(made.path + QStringLiteral("/lumosms")));
    EXPECT_FALSE(QFileInfo::exists(made.path + QStringLiteral("/yedekler")));
    // The earlier backup must not turn up directly in the new one either, even without the
    // yedekler folder around it.
    EXPECT_FALSE(QFileInfo::exists(made.path + u'/' + first.name()));

    // Reads the info back from disk. Time, kind and counts must match what make() returned, since
    // a later start of the program has nothing but the folder to go by.
    const auto read = backup::read(made.path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->made, made.made);
    EXPECT_EQ(read->kind, backup::Kind::Manual);
    EXPECT_EQ(read->countsText(), QStringLiteral("öğrenci 3, personel 1, grup 1, gönderim kaydı 2"));
}

#ifdef Q_OS_UNIX
TEST(Backup, IsReadableByItsOwnerOnly)
{
    ProgramFixture fx;
    seed(fx);
    const backup::Info made = backupsOf(fx).make(backup::Kind::Daily);
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Every right of the group and of others. On a folder the execute bit is the right to enter
    // it, so it belongs here too.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
        QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Folders are tested just for the rights of others, because the owner needs the execute bit to
    // enter them. The files below must match exactly: read and write for the owner.
    for (const QString &dir :
         {fx.folder().file(QStringLiteral("yedekler")), made.path, made.path + QStringLiteral("/veriler")})
        EXPECT_EQ(QFileInfo(dir).permissions() & others, 0) << dir.toStdString();
    QDirIterator it(made.path, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        ++files;
        // Qt also reports the rights of the current user as separate bits. The mask drops them, as
        // they would spoil the comparison.
        EXPECT_EQ(f.permissions() & (owner | others), owner) << f.filePath().toStdString();
    }
    // Without this the test would pass on an empty backup, where the loop above checks nothing.
    EXPECT_GT(files, 10);
}
#endif

TEST(Backup, TakenWhileAnotherConnectionWritesHoldsOnlyWhatWasCommitted)
{
    ProgramFixture fx;
    seed(fx);
    // The transaction stays open while make() runs. A copy that read through this connection would
    // hold one student, number 9. The expected 3 are the rows committed last.
    Database::Transaction tx(fx.store->contacts());
    fx.exec(QStringLiteral("DELETE FROM teldefteri"));
    fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi) VALUES (9, 'Yarım')"));
    const backup::Info made = backupsOf(fx).make(backup::Kind::Manual);
    // Committed after the copy is finished. The backup is a separate file, so student 9 must not
    // appear in it now.
    tx.commit();
    EXPECT_EQ(made.counts.students, 3);
    EXPECT_EQ(onFile(made.path + QStringLiteral("/veriler/1/vt.db"),
                     QStringLiteral("SELECT count(*) FROM teldefteri "
                                    "WHERE ogrencino = 9"))
                  .toInt(),
              0);
}

TEST(Backup, AHalfWrittenBackupIsNeverListedAndIsClearedAway)
{
    ProgramFixture fx;
    seed(fx);
    auto b = backupsOf(fx);
    const backup::Info good = b.make(backup::Kind::Daily);
    // What a crash mid-write leaves: the temporary name, with a complete-looking content.
    const QString yedekler = fx.folder().file(QStringLiteral("yedekler"));
    // An otherwise ordinary backup name behind the prefix that marks a folder still being written.
    const QString half = yedekler + u'/' + backup::WritingPrefix + QStringLiteral("2026-12-15_11-00-00_elle");
    ASSERT_TRUE(QDir().mkpath(half + QStringLiteral("/veriler/1")));
    QFile::copy(good.path + QStringLiteral("/veriler/1/vt.db"), half + QStringLiteral("/veriler/1/vt.db"));
    // With the info file in place, its absence cannot be the reason why list() and read() pass
    // this folder over.
    QFile::copy(good.path + u'/' + backup::InfoFile, half + u'/' + backup::InfoFile);
    // And a folder someone made by hand, without the info file.
    ASSERT_TRUE(QDir().mkpath(yedekler + QStringLiteral("/2026-12-15_12-00-00_elle/veriler/1")));

    QList<backup::Info> listed = b.list();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().path, good.path);
    EXPECT_FALSE(backup::read(half));

    // A failing backup (here: the database does not pass the check) leaves nothing behind either.
    fx.store->contacts().close();
    // The store's connection is closed first, so that the file is not overwritten underneath an
    // open database.
    corrupt(fx.folder().contactDatabase());
    // The folder's age is taken from the disk, which follows the real time, while the fixture's
    // clock stands at a fixed date. Setting the clock from the real time makes the difference an
    // hour on whatever day the test runs.
    fx.clock.current = QDateTime::currentDateTime().addSecs(3600); // the half one is an hour old
    EXPECT_THROW(b.make(backup::Kind::Daily), std::runtime_error);
    // The failed call has cleared both its own folder and the old half-written one. The folder
    // made by hand stays: it is not listed, but without the prefix it is not cleared away either.
    EXPECT_EQ(namesIn(yedekler), (QStringList{good.name(), QStringLiteral("2026-12-15_12-00-00_elle")}));
    listed = b.list();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().path, good.path);
}

// keptBy() decides from the list alone, so the paths here are mere labels and nothing is written
// to disk. Of 365 daily entries and 730 made before changes, 30 must remain: 7 days, 2 more weeks,
// 11 more months and 10 before changes.
TEST(Backup, ThinningKeepsSevenDaysFourWeeksTwelveMonthsAndTenBeforeChanges)
{
    // A simulated year: a start every day of 2026, and two bulk changes every day.
    QList<backup::Info> all;
    for (QDate d(2026, 1, 1); d.year() == 2026; d = d.addDays(1)) {
        backup::Info daily;
        daily.made = QDateTime(d, QTime(8, 5));
        daily.kind = backup::Kind::Daily;
        daily.path = QStringLiteral("g/") + d.toString(Qt::ISODate);
        all << daily;
        for (int h : {10, 14}) { // before a change, before a restore
            backup::Info change;
            change.made = QDateTime(d, QTime(h, 0));
            // Two different kinds, to show that they share one allowance of ten and do not get ten
            // each.
            change.kind = h == 10 ? backup::Kind::BeforeChange : backup::Kind::BeforeRestore;
            change.path = QStringLiteral("i/") + change.made.toString(Qt::ISODate);
            all << change;
        }
    }
    // Both lists are sorted before the comparison, so the order in which keptBy() returns the
    // paths does not matter.
    QStringList kept = backup::keptBy(all);
    kept.sort();
    QStringList expected;
    for (int day = 25; day <= 31; ++day) // the last seven days
        expected << QStringLiteral("g/2026-12-%1").arg(day);
    // 31 December 2026 is a Thursday. The newest of its week is the 31st and of the week before
    // the 27th, both already among the seven days, so the four weeks add just these two.
    expected << QStringLiteral("g/2026-12-20") << QStringLiteral("g/2026-12-13"); // Sundays of weeks 51 and 50
    for (int m = 1; m <= 11; ++m)                                                 // the last day of every month before
        expected << QStringLiteral("g/") + QDate(2026, m, 1).addMonths(1).addDays(-1).toString(Qt::ISODate);
    // Five days with two entries each make the ten newest before changes. December itself adds no
    // monthly entry, because the 31st is kept already.
    for (int day = 27; day <= 31; ++day)
        for (int h : {10, 14})
            expected << QStringLiteral("i/2026-12-%1T%2:00:00").arg(day).arg(h);
    expected.sort();
    EXPECT_EQ(kept, expected);
}

TEST(Backup, FirstStartOfEachDayLeavesOneDailyBackupAndOldOnesAreThinned)
{
    ProgramFixture fx;
    seed(fx);
    auto b = backupsOf(fx);
    const QString yedekler = fx.folder().file(QStringLiteral("yedekler"));
    // Two starts a day, at 8:00 and 9:00. The first finds a backup due. The second calls daily()
    // all the same and must add nothing, which is why the names expected below all end in
    // 08-00-00_gunluk.
    for (int day = 1; day <= 10; ++day) {
        for (int start = 0; start < 2; ++start) {
            fx.clock.current = QDateTime(QDate(2026, 12, day), QTime(8 + start, 0));
            EXPECT_EQ(b.dailyDue(), start == 0) << day;
            b.daily();
        }
    }
    EXPECT_TRUE(fx.prompter.records().empty()) << fx.prompter.texts().join(u'|').toStdString();
    // Days 4-10 (the newest of this week and month among them): 1-3 December went.
    QStringList expected;
    // 6 December is a Sunday and the newest of its week, and the 10th is the newest of the running
    // week and of the month. All of these lie within the last seven days, so the weekly and
    // monthly rules save nothing older.
    for (int day : {4, 5, 6, 7, 8, 9, 10})
        expected << QStringLiteral("2026-12-%1_08-00-00_gunluk").arg(day, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(namesIn(yedekler), expected);
}

TEST(Backup, SecondPlaceGetsACopyWhenPresentAndTellsOnceWhenItCannotWrite)
{
    ProgramFixture fx;
    seed(fx);
    auto b = backupsOf(fx);
    const QString stick = fx.path(QStringLiteral("usb"));
    fx.settings->setSetting(setting::SecondBackupPlace, stick);

    // Not plugged in: nothing, not a word.
    const backup::Info absent = b.make(backup::Kind::Daily);
    // The missing place must not be created. A folder made at the path of an absent stick would
    // take copies that never reach the stick.
    EXPECT_FALSE(QFileInfo::exists(stick));
    EXPECT_TRUE(fx.prompter.records().empty());

    ASSERT_TRUE(QDir().mkpath(stick));
    fx.clock.current = fx.clock.current.addSecs(60);
    const backup::Info present = b.make(backup::Kind::Manual);
    const QString copy = stick + u'/' + backup::SecondPlaceFolder + u'/' + present.name();
    // read() is given a path outside the program folder here, so a copy on the stick can be
    // recognised without the local backups.
    const auto read = backup::read(copy);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->counts.students, 3);
    EXPECT_EQ(backup::checkDatabase(copy + QStringLiteral("/veriler/1/vt.db")), QString());
    EXPECT_TRUE(fx.prompter.records().empty());

    // A place that cannot take the copy (its folder is a file here): told once, not at every backup.
    QDir(stick + u'/' + backup::SecondPlaceFolder).removeRecursively();
    // A file now holds the name the folder would need, so the folder cannot be created there,
    // whoever runs the test.
    textfile::writeLines(stick + u'/' + backup::SecondPlaceFolder, {QStringLiteral("x")});
    // Two backups fail to reach the stick, and neither may throw, since the local backup has
    // succeeded each time.
    for (int i = 0; i < 2; ++i) {
        fx.clock.current = fx.clock.current.addSecs(60);
        EXPECT_NO_THROW(b.make(backup::Kind::Manual));
    }
    // One message for two failures. The wording is compared up to 60 characters, because the
    // reason at its end is left empty in the expected text.
    ASSERT_EQ(fx.prompter.infos().size(), 1) << fx.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(fx.prompter.infos().first().startsWith(
        backup::MsgSecondPlaceFailed.arg(QDir::toNativeSeparators(stick), QString()).left(60)));
    // Written again: a later failure is told again.
    QFile::remove(stick + u'/' + backup::SecondPlaceFolder);
    fx.clock.current = fx.clock.current.addSecs(60);
    // This copy succeeds, which adds no message but ends the silence: the next failure counts as a
    // new one and brings the total to 2.
    b.make(backup::Kind::Manual);
    EXPECT_EQ(fx.prompter.infos().size(), 1);
    QDir(stick + u'/' + backup::SecondPlaceFolder).removeRecursively();
    textfile::writeLines(stick + u'/' + backup::SecondPlaceFolder, {QStringLiteral("x")});
    fx.clock.current = fx.clock.current.addSecs(60);
    b.make(backup::Kind::Manual);
    EXPECT_EQ(fx.prompter.infos().size(), 2);
    // The local backups were made whatever the stick did.
    EXPECT_EQ(b.list().size(), 6);
    // list() puts the newest first, so the first backup of the test is the last entry. The six are
    // one without the stick, one with it, two failed copies, one good again and one failed again.
    EXPECT_EQ(b.list().last().path, absent.path);
}

TEST(Backup, RestoreBringsBackRowsAndFilesAfterBackingUpThePresent)
{
    ProgramFixture fx;
    seed(fx);
    Store &store = *fx.store;
    auto b = backupsOf(fx);
    const QString lists = fx.folder().dataFile(QStringLiteral("siniflar.mts"));
    textfile::writeLines(lists, {QStringLiteral("9A"), QStringLiteral("10B")});
    const backup::Info before = b.make(backup::Kind::Daily);

    // The wrong bulk change: a class deleted, a name changed, the class list emptied.
    store.teldefteri().open();
    store.teldefteri().locate(QStringLiteral("ogrencino"), 3);
    fx.exec(QStringLiteral("DELETE FROM teldefteri WHERE Sinifi = '9A'"));
    fx.exec(QStringLiteral("UPDATE teldefteri SET AdiSoyadi = 'Yanlış' WHERE ogrencino = 3"));
    textfile::writeLines(lists, {});
    // The statements above went past the view. It has to read again to show the wrong change
    // before the restore.
    store.teldefteri().refresh();

    fx.clock.current = fx.clock.current.addSecs(3600);
    // Returns the backup of the present state that restore() makes before it replaces anything.
    const auto present = b.restore(before.path);

    EXPECT_EQ(count(store.contacts(), QStringLiteral("SELECT count(*) FROM teldefteri")), 3);
    EXPECT_EQ(store.contacts().scalar(QStringLiteral("SELECT AdiSoyadi FROM teldefteri WHERE ogrencino = 3")).toString(),
              QStringLiteral("Veli Öz"));
    EXPECT_EQ(textfile::readLines(lists), (QStringList{QStringLiteral("9A"), QStringLiteral("10B")}));
    // The shared view is open again, on the row it was on.
    ASSERT_TRUE(store.teldefteri().isOpen());
    // No refresh() is called here: after restore() the view must already show the rows that were
    // brought back.
    EXPECT_EQ(store.teldefteri().rowCount(), 3);
    EXPECT_EQ(store.teldefteri().integer(u"ogrencino"), 3);
    EXPECT_EQ(store.teldefteri().text(u"AdiSoyadi"), QStringLiteral("Veli Öz"));

    // The state before the restore was kept first, and brings the change back in turn.
    ASSERT_TRUE(present);
    EXPECT_EQ(present->kind, backup::Kind::BeforeRestore);
    // One student, number 3, was left after the bulk change. The count shows that the backup was
    // taken before the old rows returned.
    EXPECT_EQ(present->counts.students, 1);
    EXPECT_EQ(b.list().first().path, present->path);
    b.restore(present->path);
    EXPECT_EQ(count(store.contacts(), QStringLiteral("SELECT count(*) FROM teldefteri")), 1);
    // The class list was empty in that state and must come back empty. If an empty file were
    // skipped, 9A and 10B would still stand in it.
    EXPECT_TRUE(textfile::readLines(lists).isEmpty());
}

TEST(Backup, ABackupOfAnOlderVersionComesBackWithItsMarksAsThisPcs)
{
    ProgramFixture fx;
    seed(fx);
    auto b = backupsOf(fx);
    const backup::Info made = b.make(backup::Kind::Daily);
    {
        // What an older version wrote: the marks a column of the table, no table of marks.
        Database old(QStringLiteral("backup_older"));
        ConnectionSettings s;
        s.driver = QStringLiteral("QSQLITE");
        s.database = made.path + QStringLiteral("/veriler/1/vt.db");
        old.open(s);
        old.exec(QStringLiteral("DROP TABLE secimler"));
        // SQLite accepts a new NOT NULL column on a table with rows only when it has a default,
        // hence DEFAULT 0.
        old.exec(QStringLiteral("ALTER TABLE teldefteri ADD COLUMN sec BOOLEAN NOT NULL DEFAULT 0"));
        old.exec(QStringLiteral("UPDATE teldefteri SET sec=1 WHERE ogrencino=2"));
        // The connection is closed and gone before restore() reads the file. That restore()
        // accepts the altered file shows that it asks for a sound database and not for unchanged
        // bytes.
        old.close();
    }
    fx.store->teldefteri().open();
    b.restore(made.path);
    TableView &v = fx.store->teldefteri();
    ASSERT_TRUE(v.isOpen());
    ASSERT_TRUE(v.locate(QStringLiteral("ogrencino"), 2));
    // The mark is still read as the field "sec" through the view, although it came in as a column
    // of the old table. The count of 1 below shows that students 1 and 3 did not get one.
    EXPECT_TRUE(v.boolean(u"sec"));
    EXPECT_EQ(statements::countMarked(fx.store->contacts(), schema::teldefteri), 1);
}

TEST(Backup, RestoreRefusesADamagedBackupAndChangesNothing)
{
    ProgramFixture fx;
    seed(fx);
    auto b = backupsOf(fx);
    const backup::Info made = b.make(backup::Kind::Daily);
    corrupt(made.path + QStringLiteral("/veriler/1/vt.db"));
    // Empties the table so that the outcome can be told apart: 0 rows if nothing was restored, 3
    // if the backup was used.
    fx.exec(QStringLiteral("DELETE FROM teldefteri"));
    try {
        b.restore(made.path);
        FAIL() << "restored a damaged backup";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.message().startsWith(backup::MsgBackupDamaged.arg(QDir::toNativeSeparators(made.path))))
            << e.message().toStdString();
    }
    EXPECT_EQ(count(fx.store->contacts(), QStringLiteral("SELECT count(*) FROM teldefteri")), 0);
    // The damaged backup is still listed, and no second one has joined it. The check therefore
    // comes before the backup of the present state.
    EXPECT_EQ(b.list().size(), 1);
    // A folder that is no backup at all is refused with the same type of error.
    EXPECT_THROW(b.restore(fx.path(QStringLiteral("documents"))), DataError);
}

TEST(Backup, RestorePutsBackOnlyWhatABackupHolds)
{
    ProgramFixture fx;
    seed(fx);
    auto b = backupsOf(fx);
    const backup::Info made = b.make(backup::Kind::Daily);
    // A folder brought on a stick with more in it than a backup writes.
    for (const char *rel : {"yedekler/sahte/yedek.txt", "lumosms", "Ekstra/kur.exe", "veriler/1/vt.db-wal"}) {
        const QString file = made.path + u'/' + QString::fromLatin1(rel);
        QDir().mkpath(QFileInfo(file).absolutePath());
        textfile::writeLines(file, {QStringLiteral("x")});
    }
    // This file was not in the backup when it was made, yet it belongs to the kinds a backup
    // holds, so it is restored. What counts is the place and name, not who put the file there.
    textfile::writeLines(made.path + QStringLiteral("/veriler/gorevler.mts"), {QStringLiteral("Nöbetçi")});
    b.restore(made.path);
    EXPECT_EQ(textfile::readLines(fx.folder().dataFile(QStringLiteral("gorevler.mts"))),
              QStringList{QStringLiteral("Nöbetçi")});
    for (const char *rel : {"yedekler/sahte", "lumosms", "Ekstra/kur.exe"})
        EXPECT_FALSE(QFileInfo::exists(fx.folder().file(QString::fromLatin1(rel)))) << rel;
    // The planted vt.db-wal is missing from the loop above because the live database may have a
    // log of that name itself. The three rows show that the planted one had no effect.
    EXPECT_EQ(count(fx.store->contacts(), QStringLiteral("SELECT count(*) FROM teldefteri")), 3);
}

TEST(Backup, DamagedDatabaseAtStartIsOfferedTheNewestSoundBackup)
{
    // Each answer gets a fresh fixture, since a restore changes the folder for good.
    for (const bool yes : {true, false}) {
        ProgramFixture fx;
        seed(fx);
        auto b = backupsOf(fx);
        const backup::Info older = b.make(backup::Kind::Daily);
        fx.clock.current = fx.clock.current.addSecs(3600);
        const backup::Info newest = b.make(backup::Kind::Manual);
        fx.clock.current = fx.clock.current.addSecs(3600);
        const backup::Info broken = b.make(backup::Kind::BeforeChange, QStringLiteral("Sınıf değiştirme"));
        // The newest backup, of 12:00, is damaged too. The offer has to pass over it and name the
        // one of 11:00.
        corrupt(broken.path + QStringLiteral("/veriler/1/vt.db"));
        fx.store->contacts().close();
        corrupt(fx.folder().contactDatabase());
        // Removes the log of the sound database, so that the start meets the damaged file alone.
        QFile::remove(fx.folder().contactDatabase() + QStringLiteral("-wal"));

        // A new store has no open connection, as at a real start of the program.
        fx.store = std::make_unique<Store>();
        fx.prompter.queueAsk(yes);
        // The outcome is Ready for both answers: after a refusal the program still starts, with
        // the database closed.
        EXPECT_EQ(startup::openContactDatabase(*fx.store, *fx.settings, fx.prompter, fx.shell, &fx.clock),
                  startup::Outcome::Ready);
        ASSERT_FALSE(fx.prompter.records().empty());
        const auto &question = fx.prompter.records().front();
        EXPECT_EQ(question.kind, test::TestPrompter::Kind::Ask);
        EXPECT_EQ(question.title, backup::TitleDamaged);
        EXPECT_EQ(question.text,
                  backup::AskDamagedRestore.arg(QDir::toNativeSeparators(fx.folder().contactDatabase()),
                                                QStringLiteral("15 Aralık 2026 Salı 11:00"),
                                                QStringLiteral("öğrenci 3, personel 1, grup 1, "
                                                               "gönderim kaydı 2")));
        if (yes) {
            EXPECT_TRUE(fx.prompter.infos().isEmpty()) << fx.prompter.texts().join(u'|').toStdString();
            ASSERT_TRUE(fx.store->teldefteri().isOpen());
            EXPECT_EQ(fx.store->teldefteri().rowCount(), 3);
            // The damaged file is kept as found, apart from the list.
            QStringList damaged = QDir(b.folder()).entryList({QStringLiteral("*_bozuk")}, QDir::Dirs);
            ASSERT_EQ(damaged.size(), 1);
            QFile f(b.folder() + u'/' + damaged.first() + QStringLiteral("/veriler/1/vt.db"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Byte for byte what corrupt() wrote, so the damaged file was set aside and not
            // repaired or rewritten.
            EXPECT_EQ(f.readAll(), QByteArray(8192, 'x'));
            EXPECT_EQ(b.list().size(), 3);
        } else {
            // After a refusal the usual messages follow, from the failed opening to the notice
            // that the database is still closed.
            EXPECT_EQ(fx.prompter.infos().first(), startup::MsgCannotOpen);
            EXPECT_EQ(fx.prompter.infos().last(), startup::MsgStillClosed);
            EXPECT_FALSE(fx.store->contacts().isOpen());
        }
        Q_UNUSED(older)
        Q_UNUSED(newest)
    }
}

TEST(Backup, ADatabaseThatIsOnlyMissingIsNotOfferedABackup)
{
    ProgramFixture fx;
    seed(fx);
    backupsOf(fx).make(backup::Kind::Daily);
    fx.store->contacts().close();
    // With no file there is nothing damaged to replace. Other messages may appear at this start,
    // but no question.
    QFile::remove(fx.folder().contactDatabase());
    fx.store = std::make_unique<Store>();
    startup::openContactDatabase(*fx.store, *fx.settings, fx.prompter, fx.shell, &fx.clock);
    for (const auto &r : fx.prompter.records())
        EXPECT_NE(r.kind, test::TestPrompter::Kind::Ask) << r.text.toStdString();
}

TEST(Backup, BeforeChangeHookBacksUpAndAFailureIsToldWithoutStopping)
{
    ProgramFixture fx;
    seed(fx);
    auto b = backupsOf(fx);
    // From here on beforeBulkChange() on the contacts database makes a backup. The text passed to
    // it ends up in why().
    b.installBeforeChangeHook();
    fx.store->contacts().beforeBulkChange(QStringLiteral("Sınıf değiştirme"));
    QList<backup::Info> listed = b.list();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().why(), QStringLiteral("İşlem öncesi: Sınıf değiştirme"));
    EXPECT_TRUE(listed.first().name().endsWith(QStringLiteral("_islem-oncesi")));

    // "yedekler" that cannot be made (a file stands at its name): the change goes on, told why.
    QDir(b.folder()).removeRecursively();
    // A file in place of the backup folder makes every attempt fail. The exception must not leave
    // beforeBulkChange(), or the user's change would be stopped by it.
    textfile::writeLines(b.folder(), {QStringLiteral("x")});
    EXPECT_NO_THROW(fx.store->contacts().beforeBulkChange(QStringLiteral("Sınıf değiştirme")));
    ASSERT_EQ(fx.prompter.infos().size(), 1);
    // The empty argument leaves the fixed beginning of the message; the reason that follows it is
    // not compared.
    EXPECT_TRUE(fx.prompter.infos().first().startsWith(backup::MsgFailed.arg(QString())))
        << fx.prompter.infos().first().toStdString();
}
