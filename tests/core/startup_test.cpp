/*
 * Checks the program's way from a bare folder to an open contact database: the files made on a
 * first start, the connection text filled from a template and parsed, and the opening itself with
 * its messages and its repair. Tests of the opening pass the store, settings, prompter and shell
 * of one ProgramFixture to startup and then judge the returned Outcome, the recorded messages and
 * the files on disk. A second program start is played by clearing the prompter and giving the
 * fixture a new Store over the same folder. The other tests cover smaller steps: account values,
 * credit file, desktop launcher, menu entry and time zone.
 */
#include "core/database.h"
#include "core/errors.h"
#include "core/installation.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/textfile.h"
#include "support/programfixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>

using namespace lumo;
using lumo::test::ProgramFixture;

namespace {
// Two calls around an action show whether a single byte of the file changed. A file that cannot be
// opened gives the hash of empty input, not an error.
QByteArray hashOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
} // namespace

TEST(Installation, FirstStartCreatesTheDatabasesWithTheirSchema)
{
    ProgramFixture fx;
    EXPECT_TRUE(QFile::exists(fx.folder().contactDatabase()));
    EXPECT_TRUE(QFile::exists(fx.folder().absenceDatabase()));
    EXPECT_TRUE(QFile::exists(fx.folder().file(QStringLiteral("bag0.vtb"))));
    for (const char *list : {"siniflar.mts", "branslar.mts", "gorevler.mts", "gruplar.mts"})
        EXPECT_TRUE(QFile::exists(fx.folder().dataFile(QString::fromLatin1(list)))) << list;
    fx.openContacts();
    // The engine's columns are compared with the schema by name and by order. Columns the schema
    // does not store are left out first, as the table has none of that name.
    for (const TableDef *t : schema::contactTables()) {
        const auto actual = fx.store->contacts().actualColumns(t->qname());
        QStringList stored;
        for (const ColumnDef &c : t->columns)
            if (c.stored())
                stored << c.qname();
        // This has to stop the test on a mismatch: the loop below indexes actual by the size of
        // stored and would read past its end.
        ASSERT_EQ(actual.size(), stored.size()) << t->qname().toStdString();
        for (qsizetype i = 0; i < stored.size(); ++i)
            EXPECT_EQ(actual[i].name, stored[i]);
    }
    EXPECT_EQ(fx.store->contacts().actualColumns(QStringLiteral("mesajlar")).last().type, QStringLiteral("LONGTEXT"));
    // The main account row.
    EXPECT_EQ(fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM kullanicilar")).toInt(), 1);
}

TEST(Installation, ExistingFilesAreNeverReplaced)
{
    ProgramFixture fx;
    // The list gets contents of the test's own, so a second preparation that wrote its default
    // list again would show up in the comparison below.
    textfile::writeLines(fx.folder().dataFile(QStringLiteral("siniflar.mts")), {QStringLiteral("Özel")});
    // Taken after the fixture has made the database and before the folder is prepared again, so
    // the two hashes enclose just that second call.
    const QByteArray before = hashOf(fx.folder().contactDatabase());
    prepareProgramFolder(fx.folder());
    EXPECT_EQ(textfile::readLines(fx.folder().dataFile(QStringLiteral("siniflar.mts"))), QStringList{"Özel"});
    EXPECT_EQ(hashOf(fx.folder().contactDatabase()), before);
}

TEST(Installation, UnwritableFolderIsNamed)
{
    ProgramFixture fx(false);
    // A plain file stands where a parent folder would have to be. Creating "dosya/okul" then fails
    // whatever rights the tests run with, which taking away write permission would not ensure for
    // an administrator.
    QFile blocker(fx.path(QStringLiteral("dosya")));
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    try {
        prepareProgramFolder(ProgramFolder(fx.path(QStringLiteral("dosya/okul"))));
        // Reached only if nothing was thrown; another type of exception is not caught here and
        // fails the test as well.
        FAIL();
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Program klasörüne yazılamıyor: "))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("dosya")));
    }
}

TEST(Connection, TemplatePlaceholdersAreReplacedEverywhereWithExactCase)
{
    // #MDBYERI# stands twice, so replacing just the first one would fail. The lower-case #sifre#
    // is no placeholder and has to come through unchanged.
    const QString filled = connection::fill(QStringLiteral("A=#MDBYERI#;B=#MDBYERI#;C=#DSNYERI#;P=#SIFRE#;x=#sifre#"),
                                            QStringLiteral("/p/vt.db"), QStringLiteral("/p/a.dsn"), QStringLiteral("gizli"));
    EXPECT_EQ(filled, QStringLiteral("A=/p/vt.db;B=/p/vt.db;C=/p/a.dsn;P=gizli;x=#sifre#"));
}

TEST(Connection, AnyFolderNameOrPasswordIsReadBackWhole)
{
    // The values hold what the pair syntax itself uses: semicolons, equals signs, braces in both
    // directions, and a leading space that trimming would lose.
    const QString values[] = {QStringLiteral("/okul;2024/vt.db"), QStringLiteral("/a{b}c/vt.db"),
                              QStringLiteral(" /boşluk /vt.db"),  QStringLiteral("/}}/;{"),
                              QStringLiteral("/düz/vt.db"),       QStringLiteral("p=a;b}")};
    for (const QString &v : values) {
        // Each value goes into a bare place and into one the template has already put in braces.
        // In the second, the "}" of "/a{b}c/vt.db" would end the value early unless fill escapes
        // it and parse undoes that.
        for (const QString &t : {QStringLiteral("Driver=QSQLITE;Database=#MDBYERI#;Password=#SIFRE#;"),
                                 QStringLiteral("Driver=QSQLITE;Database={#MDBYERI#};Password={#SIFRE#};")}) {
            // The argument for #DSNYERI# is itself the text "#SIFRE#". Neither template asks for
            // it, so it must leave no trace in the database or the password.
            const auto s = ConnectionSettings::parse(connection::fill(t, v, QStringLiteral("#SIFRE#"), v));
            EXPECT_EQ(s.database, v) << t.toStdString();
            EXPECT_EQ(s.password, v) << t.toStdString();
        }
    }
    // A value is never searched for placeholders itself.
    EXPECT_EQ(connection::fill(QStringLiteral("A=#MDBYERI#;B=#DSNYERI#"), QStringLiteral("/#DSNYERI#"), QStringLiteral("/d"),
                               QString()),
              QStringLiteral("A=/#DSNYERI#;B=/d"));
}

TEST(Startup, FolderWithSeparatorsInItsNameOpens)
{
    // The folder's name ends up inside the connection text. Cut at the semicolon, the path would
    // stop at "okul" and lose the rest.
    ProgramFixture fx(true, QStringLiteral("okul;2024 {yedek}"));
    EXPECT_EQ(startup::openContactDatabase(*fx.store, *fx.settings, fx.prompter, fx.shell), startup::Outcome::Ready);
    EXPECT_TRUE(fx.prompter.records().empty()) << fx.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(fx.store->contacts().isOpen());
    EXPECT_TRUE(fx.store->kullanicilar().isOpen());
    // Being open is not proof enough, since SQLite can create a new file under a wrong path; the
    // name has to match the whole path.
    EXPECT_EQ(fx.store->contacts().databaseName(), fx.folder().contactDatabase());
}

TEST(Connection, ParsesTheDriverPairs)
{
    // The braces keep the semicolon inside the password, so "{a;b}" reads as "a;b" and does not
    // start a new pair.
    const auto s = ConnectionSettings::parse(
        QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=5433;Database=okul;User=sms;Password={a;b};"));
    EXPECT_EQ(s.driver, QStringLiteral("QPSQL"));
    EXPECT_EQ(s.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.port, 5433);
    EXPECT_EQ(s.password, QStringLiteral("a;b"));
    // The first text has a Database but no Driver pair, the second a Driver but no Database;
    // either lack is refused.
    EXPECT_THROW(ConnectionSettings::parse(QStringLiteral("Provider=MSDASQL.1;Database=x;")), DataError);
    EXPECT_THROW(ConnectionSettings::parse(QStringLiteral("Driver=QSQLITE;")), DataError);
}

TEST(Startup, TemplateOfNumberZeroOpensWithoutMessage)
{
    ProgramFixture fx;
    EXPECT_EQ(startup::openContactDatabase(*fx.store, *fx.settings, fx.prompter, fx.shell), startup::Outcome::Ready);
    EXPECT_TRUE(fx.prompter.records().empty()) << fx.prompter.texts().join(u'|').toStdString();
    EXPECT_TRUE(fx.store->teldefteri().isOpen());
    EXPECT_TRUE(fx.store->mesajlar().isOpen());
    // The database path is left in the temporary folder.
    EXPECT_EQ(textfile::readLines(fx.path(QStringLiteral("temp/anaveriyeri.mts"))),
              QStringList{fx.folder().contactDatabase()});
}

TEST(Startup, MissingTemplateShowsTheMessageAtEveryStartAndResetsBagNo)
{
    ProgramFixture fx;
    // No template exists for number 3, so the first run shows the message, puts the number back to
    // 0 and still opens the database.
    fx.settings->writePersonal(setting::BagNo, QStringLiteral("3"));
    for (int run = 0; run < 2; ++run) {
        fx.prompter.clear();
        // A new Store carries nothing over from the run before, as at a real program start.
        fx.store = std::make_unique<Store>();
        EXPECT_EQ(startup::openContactDatabase(*fx.store, *fx.settings, fx.prompter, fx.shell), startup::Outcome::Ready);
        EXPECT_EQ(fx.prompter.infos(), QStringList{startup::MsgNoTemplate}) << run;
        EXPECT_EQ(fx.settings->readPersonal(setting::BagNo), QStringLiteral("0"));
        EXPECT_TRUE(fx.store->teldefteri().isOpen());
        // Run 0 has left the number at 0, whose template the fixture provides. Without this
        // removal run 1 would find it and show no message.
        QFile::remove(fx.folder().file(QStringLiteral("bag0.vtb")));
    }
}

TEST(Startup, BagNoThatIsNoNumberNeverNamesAPath)
{
    ProgramFixture fx;
    // Pasted into a template's file name, this text would lead out of the program folder. It has
    // to end in the same message as a missing template.
    fx.settings->writePersonal(setting::BagNo, QStringLiteral("/../../etc/x"));
    startup::connectionText(*fx.settings, fx.prompter);
    EXPECT_EQ(fx.prompter.infos(), QStringList{startup::MsgNoTemplate});
}

TEST(Startup, CorruptDatabaseIsReportedAndNeverOverwritten)
{
    ProgramFixture fx;
    {
        // The file keeps its place but holds nothing SQLite recognises as a database. The inner
        // block closes it, so all 8192 bytes are on disk before the hash is taken.
        QFile f(fx.folder().contactDatabase());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QByteArray(8192, 'x'));
    }
    const QByteArray before = hashOf(fx.folder().contactDatabase());
    // Ready is returned although the database stays closed: the program goes on, and only the
    // messages tell of the failure.
    EXPECT_EQ(startup::openContactDatabase(*fx.store, *fx.settings, fx.prompter, fx.shell), startup::Outcome::Ready);
    const QStringList infos = fx.prompter.infos();
    // With a single message, first and last would be the same entry, so at least two are needed
    // before they are compared.
    ASSERT_GE(infos.size(), 2);
    EXPECT_EQ(infos.first(), startup::MsgCannotOpen);
    EXPECT_EQ(infos.last(), startup::MsgStillClosed);
    EXPECT_TRUE(fx.shell.opened.last().endsWith(QStringLiteral("/Ekstra")));
    // The damaged file still exists, and that must be enough for preparation to leave it alone.
    // The hash below covers both this call and the attempt to open.
    prepareProgramFolder(fx.folder());
    EXPECT_EQ(hashOf(fx.folder().contactDatabase()), before);
}

TEST(Startup, MesajlarWithShortKimeIsRebuiltOnceKeepingEveryRow)
{
    ProgramFixture fx;
    fx.openContacts();
    Database &db = fx.store->contacts();
    db.exec(QStringLiteral("DROP TABLE mesajlar"));
    // Puts back an older form of the table, with kime limited to 255 characters; this is what the
    // opening has to notice and rebuild.
    db.exec(QStringLiteral("CREATE TABLE mesajlar (id INTEGER PRIMARY KEY AUTOINCREMENT, tarihsaat DATETIME, "
                           "mesaj VARCHAR(160), mesajadedi INTEGER, durumu VARCHAR(24), pus_id VARCHAR(24), "
                           "iletilen INTEGER, bekleyen INTEGER, hatali INTEGER, kapali INTEGER, kime VARCHAR(255))"));
    db.exec(QStringLiteral("INSERT INTO mesajlar (tarihsaat, mesaj, mesajadedi, durumu, kime) VALUES "
                           "('2026-12-01 10:00:00', 'Veli toplantısı', 2, 'iletildi(Beklemede)', '05321112233;')"));
    // SQLite stores 'x' in an INTEGER column as text when it cannot convert it. The rebuild must
    // keep such a row and empty just the one value.
    db.exec(QStringLiteral("INSERT INTO mesajlar (mesaj, mesajadedi, kime) VALUES ('ikinci', 'x', '5441112233;')"));
    db.close();

    // The repairing start ends with MustEnd and one message. The start after it finds the new
    // table, says nothing and returns Ready.
    EXPECT_EQ(startup::openContactDatabase(*fx.store, *fx.settings, fx.prompter, fx.shell), startup::Outcome::MustEnd);
    EXPECT_EQ(fx.prompter.infos(), QStringList{startup::MsgRepaired});

    fx.prompter.clear();
    fx.store = std::make_unique<Store>();
    EXPECT_EQ(startup::openContactDatabase(*fx.store, *fx.settings, fx.prompter, fx.shell), startup::Outcome::Ready);
    EXPECT_TRUE(fx.prompter.records().empty());
    TableView &m = fx.store->mesajlar();
    ASSERT_EQ(m.rowCount(), 2);
    m.first();
    EXPECT_EQ(m.text(u"mesaj"), QStringLiteral("Veli toplantısı"));
    EXPECT_EQ(m.text(u"durumu"), QStringLiteral("iletildi(Beklemede)"));
    EXPECT_EQ(m.dateTime(u"tarihsaat"), QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    m.next();
    EXPECT_EQ(m.text(u"kime"), QStringLiteral("5441112233;"));
    EXPECT_TRUE(m.isNull(u"mesajadedi")); // a value the column cannot take becomes empty
    // New rows keep counting after the old ids.
    m.append();
    // 3000 characters would not fit the old width of 255. The id has to be 3, since the two copied
    // rows kept 1 and 2.
    m.setValue(u"kime", QString(3000, u'5'));
    m.post();
    EXPECT_EQ(m.integer(u"id"), 3);
}

TEST(Startup, AccountValuesComeFromTheFirstUserRow)
{
    ProgramFixture fx;
    fx.openContacts();
    // There is no WHERE, so this must run while the main account is the only row; after the INSERT
    // below it would change both.
    fx.exec(QStringLiteral("UPDATE kullanicilar SET Gonderen='OKUL', nilosms_kullaniciAdi='okul1', "
                           "nilosms_sifresi='s3', weburl='w', KAdi='mudur'"));
    fx.exec(QStringLiteral("INSERT INTO kullanicilar (KAdi, sifre, nilosms_kullaniciAdi) VALUES ('b', 'x', 'diger')"));
    // The rows were written by direct statements, so the view is opened after them and stands on
    // the first row when accountFromRow reads it.
    fx.store->kullanicilar().open();
    const AccountValues a = accountFromRow(fx.store->kullanicilar());
    EXPECT_EQ(a.gonderen, QStringLiteral("OKUL"));
    EXPECT_EQ(a.kullaniciAdi, QStringLiteral("okul1"));
    EXPECT_EQ(a.sifre, QStringLiteral("s3"));
    EXPECT_EQ(a.weburl, QStringLiteral("w"));
    EXPECT_EQ(a.kadi, QStringLiteral("mudur"));
}

TEST(Startup, CreditFileFirstLine)
{
    // The file is tried missing, empty and written. The first two read as an empty text, not as an
    // error.
    ProgramFixture fx(false);
    EXPECT_EQ(startup::readCreditFile(fx.root()), QString());
    textfile::write(fx.root() + QStringLiteral("/buff.txt"), QString());
    EXPECT_EQ(startup::readCreditFile(fx.root()), QString());
    // The writer ends the line with a carriage return and a line feed; the reader has to take both
    // off again, so "1250" comes back.
    startup::writeCreditFile(fx.root(), QStringLiteral("1250"));
    EXPECT_EQ(textfile::read(fx.root() + QStringLiteral("/buff.txt")).text, QStringLiteral("1250\r\n"));
    EXPECT_EQ(startup::readCreditFile(fx.root()), QStringLiteral("1250"));
}

TEST(Startup, DesktopLauncherNamesTheFolderOnlyWhenAPlainStartWouldNotFindIt)
{
    ProgramFixture fx(false);
    // A portable folder: the executable beside "veriler" finds it without --home.
    const QString portableExe = fx.root() + QStringLiteral("/lumosms");
    // Only the folder "veriler" is made, no executable: the path beside it has to be enough for
    // the decision.
    ASSERT_TRUE(QDir().mkpath(fx.root() + QStringLiteral("/veriler")));
    struct Case {
        const char *name;
        QString executable;
        bool withHome;
    };
    const Case cases[] = {
        {"installed program, own folder elsewhere", QStringLiteral("/opt/lumo sms/lumosms"), true},
        {"portable program in its folder", portableExe, false},
    };
    for (const Case &c : cases) {
        // Both cases write to the same desktop, so the second call must replace the first
        // launcher; its --home would otherwise still be found.
        ASSERT_TRUE(startup::createDesktopShortcut(fx.shell.desktop, c.executable, fx.root())) << c.name;
        const QString text = textfile::read(startup::desktopShortcutPath(fx.shell.desktop)).text;
        // The first path has a space in it, and without the quotes the desktop would take
        // "/opt/lumo" as the command.
        const QString exec = QStringLiteral("Exec=\"") + c.executable + u'"';
        const QString withHome = exec + QStringLiteral(" --home \"") + fx.root() + u'"';
        EXPECT_EQ(text.contains(withHome), c.withHome) << c.name << "\n" << text.toStdString();
        // Where no --home is expected, the line must end right after the executable, so that other
        // arguments fail too.
        EXPECT_TRUE(text.contains(exec + u'\n') || c.withHome) << c.name;
        EXPECT_TRUE(text.contains(QStringLiteral("Path=") + QFileInfo(c.executable).absolutePath())) << c.name;
        EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=lumosms\n"))) << c.name;
    }
}

TEST(Startup, MenuEntryMatchesTheWindowsClass)
{
    // Task bars group the windows under the menu entry by WM_CLASS, whose class part Qt takes
    // from the application name.
    const QString entry = textfile::read(QStringLiteral(LUMO_TEST_SOURCE_DIR) +
                                         QStringLiteral("/packaging/tr.com.lumoyazilim.lumosms.desktop"))
                              .text;
    // The line breaks on both sides make the whole value count; a longer class name that merely
    // starts with the program's name would fail.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nStartupWMClass=") + DegerDeposu::ProgramName + u'\n'))
        << entry.toStdString();
}

#ifdef Q_OS_LINUX
// The zone file named for the C library is the zone it used with TZ unset; a TZ the user set,
// even an empty one, is never replaced.
TEST(LocalTimeZone, NamesTheSystemFileOnlyWhenTzIsUnset)
{
    if (!QFileInfo::exists(QStringLiteral("/etc/localtime")))
        GTEST_SKIP() << "no /etc/localtime";
    // An unset TZ and an empty one mean different things, so the optional keeps them apart until
    // the end of the test restores what was there.
    const std::optional<QByteArray> saved = qEnvironmentVariableIsSet("TZ") ? std::optional<QByteArray>(qgetenv("TZ"))
                                                                            : std::nullopt;
    // One day in January and one in July: two zones that agree in winter but not on summer time
    // still give different pairs.
    const auto offsets = [] {
        return std::pair{QDateTime(QDate(2015, 1, 15), QTime(12, 0)).offsetFromUtc(),
                         QDateTime(QDate(2015, 7, 15), QTime(12, 0)).offsetFromUtc()};
    };
    struct Case {
        std::optional<QByteArray> before, after;
    } cases[] = {{std::nullopt, QByteArray(":/etc/localtime")},
                 {QByteArray("Asia/Tokyo"), QByteArray("Asia/Tokyo")},
                 {QByteArray(""), QByteArray("")}};
    for (const Case &c : cases) {
        if (c.before)
            qputenv("TZ", *c.before);
        else
            qunsetenv("TZ");
        const auto zone = offsets();
        startup::settleLocalTimeZone();
        // qgetenv returns an empty array for an unset variable and for an empty one, so whether TZ
        // is set is checked on its own.
        EXPECT_EQ(qEnvironmentVariableIsSet("TZ"), c.after.has_value());
        EXPECT_EQ(qgetenv("TZ"), c.after.value_or(QByteArray()));
        // The offsets were read before the call; naming the file must not move the local time.
        EXPECT_EQ(offsets(), zone) << (c.before ? c.before->constData() : "unset");
    }
    if (saved)
        qputenv("TZ", *saved);
    else
        qunsetenv("TZ");
}
#endif
