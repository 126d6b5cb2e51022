// lumosms-cli export and import: the real program on program folders of its own.
#include "contacts/tablefile.h"
#include "core/textfile.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumo;

namespace {
// Outcome of one program run. The code is -1 if the process did not end normally, a value none of
// the tests expects.
struct Result {
    int code = -1;
    QString out, err;
};

// The test framework builds a new object for each test, so dir starts empty each time. Runs within
// one test share the folder "user" but may use different program folders, which is why marks
// exported from one are found for the same workstation in the other.
class TableFileCli : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef LUMO_CLI_PATH
        // A skip in SetUp also keeps the test body from running, so run() is not reached without a
        // program to start.
        GTEST_SKIP() << "lumosms-cli is not built";
#endif
    }
    QString home(const char *name) const
    {
        return dir.filePath(QString::fromLatin1(name));
    }
    QString path(const char *name) const
    {
        return dir.filePath(QString::fromLatin1(name));
    }

    // Puts --home before the given arguments and waits for the program to end, for at most 120000
    // ms, which is two minutes.
    Result run(const QString &home, const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Personal values and registry stay inside the test's folder.
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("user")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("user/.config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("user/.local/share")));
        // A value inherited from the developer's environment is taken out so that it cannot
        // compete with --home.
        env.remove(QStringLiteral("LUMOSMS_HOME"));
        p.setProcessEnvironment(env);
#ifdef LUMO_CLI_PATH
        p.start(QStringLiteral(LUMO_CLI_PATH), QStringList{QStringLiteral("--home"), home} + args);
#endif
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Statements on a program folder's contact database, made by an earlier run.
    QVariantList sql(const QString &home, const QString &statement)
    {
        // Collects the first column of the result rows. An INSERT yields no rows and so an empty
        // list.
        QVariantList out;
        {
            // The connection name is fixed, so it must be free again before the next call. The
            // inner block destroys q and db first, because Qt requires that nothing uses a
            // connection when it is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cli_check"));
            db.setDatabaseName(home + QStringLiteral("/veriler/1/vt.db"));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(statement)) << statement.toStdString();
            while (q.next())
                out << q.value(0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cli_check"));
        return out;
    }

    // The workstation the program's runs mark for: the personal value its first run made.
    QString workstation() const
    {
        // Searches the subfolders too, since the place of the file under "user" depends on the
        // platform's paths. An empty result means no run has made the value yet.
        QDirIterator it(dir.filePath(QStringLiteral("user")), {QStringLiteral("istasyon.mts")}, QDir::Files,
                        QDirIterator::Subdirectories);
        if (!it.hasNext())
            return {};
        QFile f(it.next());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // The workstation is the text before the first separator; whatever follows it is dropped.
        return textfile::decode(f.readAll()).section(QStringLiteral("##$00TR"), 0, 0);
    }
    // The mark of that workstation, as a 1/0 value of the table's row.
    QString markOf(const QString &table) const
    {
        // The subquery refers to the row of the surrounding statement, so that statement must
        // select from the same table. One arg call with both values fills %1 in its two places.
        return QStringLiteral("(SELECT count(*) FROM secimler WHERE tablo='%1' AND istasyon='%2' AND kayit=%1.rowid)")
            .arg(table, workstation());
    }

    QTemporaryDir dir;
};
} // namespace

TEST_F(TableFileCli, ExportAndImportStudentsAndStaff)
{
    const QString a = home("a"), b = home("b");
    // This first run creates the database and the workstation value that the SQL below needs. The
    // contents of bos.csv are not looked at.
    ASSERT_EQ(run(a, {QStringLiteral("export"), QStringLiteral("students"), path("bos.csv")}).code, 0);
    ASSERT_FALSE(workstation().isEmpty());
    sql(a,
        QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Aciklama, toplamDevamsizlik) VALUES "
                       "(7, 'Şule Işık', '9A', 'a;b', 2.5), (8, 'Ömer Ün', '9B', NULL, NULL)"));
    sql(a, QStringLiteral("INSERT INTO personel (AdiSoyadi, Telefonlar) VALUES ('Veli Hoca', '05321110000;')"));
    // Marks student 7 and all staff in one statement; a single arg fills both places of %1.
    // Student 8 stays unmarked to produce a line ending in False.
    sql(a,
        QStringLiteral("INSERT INTO secimler (tablo, istasyon, kayit) SELECT 'teldefteri', '%1', rowid FROM teldefteri "
                       "WHERE ogrencino=7 UNION ALL SELECT 'personel', '%1', rowid FROM personel")
            .arg(workstation()));

    const Result e = run(a, {QStringLiteral("export"), QStringLiteral("students"), path("ogrenci.csv")});
    EXPECT_EQ(e.code, 0) << e.err.toStdString();
    EXPECT_EQ(e.out.trimmed(), QStringLiteral("Dosya kaydedildi.. (2 satır)"));
    QFile f(path("ogrenci.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared as bytes, so the encoding and the CRLF line ends count too. For student 7 the note
    // a;b becomes a[#]b and 2.5 becomes 2,5; the NULL values of student 8 become empty fields.
    EXPECT_EQ(f.readAll(),
              textfile::encode(QStringLiteral("7;Şule Işık;9A;a[#]b;;;;2,5;;;;;;True\r\n"
                                              "8;Ömer Ün;9B;;;;;;;;;;;False\r\n")));
    ASSERT_EQ(run(a, {QStringLiteral("export"), QStringLiteral("staff"), path("personel.csv")}).code, 0);

    for (const char *what : {"students", "staff"}) {
        // No run has used folder b before, so the first import has to create its database as well.
        const Result i = run(b,
                             {QStringLiteral("import"), QString::fromLatin1(what),
                              path(qstrcmp(what, "students") == 0 ? "ogrenci.csv" : "personel.csv")});
        EXPECT_EQ(i.code, 0) << i.err.toStdString();
        EXPECT_EQ(i.out.trimmed(),
                  qstrcmp(what, "students") == 0 ? QStringLiteral("2 adet kayıt alındı")
                                                 : QStringLiteral("1 adet kayıt alındı"));
    }
    // Back in the database the note has its semicolon, the absence is 2.5 again and the mark
    // counts as 1.
    EXPECT_EQ(sql(b,
                  QStringLiteral("SELECT ogrencino || '|' || AdiSoyadi || '|' || Aciklama || '|' || "
                                 "toplamDevamsizlik || '|' || %1 FROM teldefteri WHERE ogrencino=7")
                      .arg(markOf(QStringLiteral("teldefteri")))),
              QVariantList{QStringLiteral("7|Şule Işık|a;b|2.5|1")});
    EXPECT_EQ(sql(b, QStringLiteral("SELECT Telefonlar || '|' || %1 FROM personel").arg(markOf(QStringLiteral("personel")))),
              QVariantList{"05321110000;|1"});

    // The same file again stops at its first line: the numbers are taken.
    const Result again = run(b, {QStringLiteral("import"), QStringLiteral("students"), path("ogrenci.csv")});
    // Refused data ends with code 2, and the count below shows that no row was added.
    EXPECT_EQ(again.code, 2);
    EXPECT_TRUE(again.err.startsWith(QStringLiteral("7 numaralı öğrenci zaten kayıtlı."))) << again.err.toStdString();
    EXPECT_EQ(sql(b, QStringLiteral("SELECT count(*) FROM teldefteri")), QVariantList{2});
}

TEST_F(TableFileCli, WrongUseAndMissingFiles)
{
    // Only students and staff are accepted here, so "others" gives the usage text on the error
    // output with code 2. A missing file has its own code, 4.
    const Result usage = run(home("a"), {QStringLiteral("export"), QStringLiteral("others"), path("x.csv")});
    EXPECT_EQ(usage.code, 2);
    EXPECT_TRUE(usage.err.contains(QStringLiteral("Kullanım: lumosms-cli export students|staff DOSYA")));
    const Result missing = run(home("a"), {QStringLiteral("import"), QStringLiteral("staff"), path("yok.csv")});
    EXPECT_EQ(missing.code, 4);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("dosyası bulunamadı."))) << missing.err.toStdString();
}

// Files saved by LibreOffice Calc (tests/fixtures/calc): read as the window reads them, told alike.
TEST_F(TableFileCli, ListsSavedByLibreOfficeCalc)
{
    const QString calc = QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/calc/");
    const Result semicolon = run(home("a"),
                                 {QStringLiteral("import"), QStringLiteral("students"),
                                  calc + QStringLiteral("ogrenciler_noktali_virgul_utf8.csv")});
    EXPECT_EQ(semicolon.code, 0) << semicolon.err.toStdString();
    // The blank line is reported beside the count and does not become a student.
    EXPECT_EQ(semicolon.out.trimmed(), QStringLiteral("3 adet kayıt alındı, 1 boş satır atlandı"));
    // Quotes and a comma inside a value survive the import, as the comma does not separate values
    // here.
    EXPECT_EQ(sql(home("a"), QStringLiteral("SELECT Aciklama FROM teldefteri WHERE ogrencino=401")),
              QVariantList{QStringLiteral("Ali \"Veli\", kardeşi")});

    const Result comma = run(home("b"),
                             {QStringLiteral("import"), QStringLiteral("students"),
                              calc + QStringLiteral("ogrenciler_virgul.csv")});
    // A file separated by commas is refused as a whole, so the table stays empty.
    EXPECT_EQ(comma.code, 2);
    // The program prints the carriage returns of the message as line feeds, so the expected text
    // is converted in the same way.
    EXPECT_EQ(comma.err.trimmed(),
              QString(tablefile::MsgOtherSeparator.arg(QStringLiteral("virgül (,)"))).replace(u'\r', u'\n'));
    EXPECT_EQ(sql(home("b"), QStringLiteral("SELECT count(*) FROM teldefteri")), QVariantList{0});
}
