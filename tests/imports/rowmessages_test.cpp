// Imports that meet many rows: a database that refuses every write stops the run with one
// message, and many refused rows are told as one list instead of one box each.

#include "imports/eslfile.h"
#include "imports/phonebookimport.h"
#include "imports/sheetreader.h"

#include "core/database.h"
#include "core/errors.h"
#include "core/store.h"
#include "core/tableview.h"
#include "support/cliprocess.h"
#include "support/filemodes.h"
#include "support/programfixture.h"
#include "tablesheet.h"

#include <QDir>
#include <QFile>
#include <functional>

#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::ProgramFixture;

namespace {

// A filled registration form of `rows` students numbered from 1001.
QList<QStringList> registrationForm(int rows)
{
    // Entry 0 is the heading, so a form of `rows` students has rows + 1 entries; with 0 it is the
    // heading alone.
    QList<QStringList> out{{QStringLiteral("Sıra"), QStringLiteral("OgrenciNo"), QStringLiteral("Adı Soyadı"),
                            QStringLiteral("Sınıfı"), QStringLiteral("Veli Cep Telefonu"), QStringLiteral("Telefon 2"),
                            QStringLiteral("Telefon 3"), QStringLiteral("Doğum Tarihi"), QStringLiteral("Cinsiyeti"),
                            QStringLiteral("Açıklama")}};
    // Each student fills only the first five of the ten columns. The first column holds the plain
    // counter i and the second 1000 + i, so row 1 carries both 1 and 1001; the tests below tell by
    // this which column a message names.
    for (int i = 1; i <= rows; ++i)
        out << QStringList{QString::number(i), QString::number(1000 + i), QStringLiteral("Öğrenci %1").arg(i),
                           QStringLiteral("9A"), QStringLiteral("05321234567")};
    return out;
}

// Each test writes a workbook, runs an import on it and then looks at three things: the result or
// error, what the prompter recorded, and the rows left in the database.
class RowMessagesTest : public ::testing::Test {
protected:
    // The file name and m_book are shared by all calls: a second call replaces the workbook the
    // first sheet came from. A test therefore finishes with one sheet before it asks for the next.
    std::unique_ptr<SheetRows> sheet(const QList<QStringList> &rows)
    {
        const QString path = fx.path(QStringLiteral("liste.xlsx"));
        // On a second call the old workbook is still there; removing it makes sure that the new
        // rows are not mixed with earlier ones.
        QFile::remove(path);
        lumo::test::writeTableSheet(path, rows);
        m_book = Workbook::open(path);
        return m_book->sheet(QStringLiteral("Sayfa1"));
    }
    QStringList registrationList() { return esl::read(fx.folder().dataFile(QStringLiteral("exkayit.esl"))).lines; }
    // Asks the database itself, so the check does not lean on the counts the import reports.
    int students() { return fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM teldefteri")).toInt(); }

    // Must stay above `import`: members are built in order of declaration, and the import is built
    // from the store, settings, prompter and clock of fx. In the same way fx is destroyed after
    // it.
    ProgramFixture fx;
    PhoneBookImport import{*fx.store, *fx.settings, fx.prompter, fx.clock};

private:
    // Keeps the workbook open after sheet() has returned, while the import still reads its rows.
    std::unique_ptr<Workbook> m_book;
};

// Only the beginning of the message, compared with startsWith() below; %1 takes the path of the
// database file.
const QString ReadOnly = QStringLiteral("Veri tabanına yazılamıyor (salt okunur): %1\rDosyanın ve bulunduğu klasörün yazma "
                                        "izinlerini kontrol ediniz. Program klasörü bir CD'den ya da başka bir "
                                        "kullanıcıdan kopyalandıysa");

} // namespace

// A program folder copied from a CD: the file cannot be written, whichever row comes.
TEST_F(RowMessagesTest, AReadOnlyDatabaseStopsTheImportAtOnceWithOneMessage)
{
    // The write permission goes before the contacts are opened, so the connection meets the file
    // as read-only from its start instead of holding one that was opened for writing.
    const QString file = fx.folder().contactDatabase();
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    lumo::test::ObeyFileModes modes;
    fx.openContacts();
    fx.store->teldefteri().open();
    // Forty rows, so that a message per row could not be mistaken for the single one expected.
    const auto s = sheet(registrationForm(40));

    struct Case {
        const char *what;
        std::function<void()> run;
    };
    // All three ways into the student table have to stop alike. The lambdas borrow `s` and the
    // fixture by reference, which holds because they run before this test returns.
    const Case cases[] = {
        {"registration", [&] { import.registration(*s, registrationList()); }},
        {"free",
         [&] {
             import.freeTransfer(*s, {QStringLiteral("OgrenciNo -> ogrencino"), QStringLiteral("Adı Soyadı -> AdiSoyadi")},
                                 FreeTarget::Students);
         }},
        {"update by name",
         [&] {
             // This call overwrites the workbook behind `s`, which the two cases above still read;
             // the case has to stay last.
             const auto names = sheet({{QStringLiteral("Adı Soyadı"), QStringLiteral("Cep tel"), QStringLiteral("EV Tel"),
                                        QStringLiteral("Baba Adı")},
                                       {QStringLiteral("Yeni Öğrenci"), QStringLiteral("05321234567")},
                                       {QStringLiteral("Başka Öğrenci"), QStringLiteral("05321234568")}});
             import.updateByName(*names);
         }},
    };
    // The records are cleared for each case, so a box left by one import is not charged to the
    // next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fx.prompter.clear();
        // A run that returns normally is already wrong, because it would have passed over the
        // refused writes. ADD_FAILURE notes this and lets the remaining cases run.
        try {
            c.run();
            ADD_FAILURE() << "the import went on";
        } catch (const DataError &e) {
            // This flag separates a database that takes no row at all from the refused rows of the
            // next test, which are merely counted in `failed`.
            EXPECT_TRUE(e.stopsRun());
            // The message shows the path in the notation of the platform, hence the conversion
            // before comparing.
            EXPECT_TRUE(e.message().startsWith(ReadOnly.arg(QDir::toNativeSeparators(file)))) << e.message().toStdString();
        }
        // Neither a box per row nor a closing "done" that is not true.
        EXPECT_TRUE(fx.prompter.records().empty()) << fx.prompter.texts().join(u'\n').toStdString();
    }
    // Reading still works on the write-protected file, and none of the three imports left a row
    // behind.
    EXPECT_EQ(students(), 0);
}

// A few refused rows are told one by one as before; more come as one list with its count.
TEST_F(RowMessagesTest, ManyRefusedRowsAreToldAsOneList)
{
    fx.openContacts();
    fx.store->teldefteri().open();
    // Only inserts into this table are refused, so the imports below go on from row to row and
    // count each failure.
    fx.refuse(QStringLiteral("INSERT"), QStringLiteral("teldefteri"));
    const QString first = QStringLiteral("Numarası 1001 olan kayıt aktarılamadı...");

    // Three failures stay under the limit for a list: each has its own box in sheet order, and the
    // closing message comes last. The command line test below already gets a list for five.
    fx.prompter.clear();
    auto few = sheet(registrationForm(3));
    ImportResult r = import.registration(*few, registrationList());
    EXPECT_EQ(r.failed, 3);
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{first, QStringLiteral("Numarası 1002 olan kayıt aktarılamadı..."),
                           QStringLiteral("Numarası 1003 olan kayıt aktarılamadı..."), importmsg::Done}));
    EXPECT_TRUE(fx.prompter.reports().empty());

    fx.prompter.clear();
    auto many = sheet(registrationForm(250));
    r = import.registration(*many, registrationList());
    EXPECT_EQ(r.failed, 250);
    // 250 failures leave two records, the list and the closing message, where the form above would
    // have left 251.
    ASSERT_EQ(fx.prompter.records().size(), 2u);
    const auto list = fx.prompter.records().front();
    EXPECT_EQ(list.kind, lumo::test::TestPrompter::Kind::Report);
    EXPECT_EQ(list.text, QStringLiteral("250 adet kayıt aktarılamadı; her biri aşağıda listelenmiştir."));
    ASSERT_EQ(list.lines.size(), 250);
    EXPECT_EQ(list.lines.front(), first);
    EXPECT_EQ(list.lines.back(), QStringLiteral("Numarası 1250 olan kayıt aktarılamadı..."));
    EXPECT_EQ(fx.prompter.infos(), QStringList{importmsg::Done});

    // The free import's rows are named by their first column.
    fx.prompter.clear();
    // Only the student number is mapped here, yet the message names the row by its first sheet
    // column: the first student is told as 1, not as 1001. The closing message gives the number of
    // rows transferred, which is 0.
    r = import.freeTransfer(*many, {QStringLiteral("OgrenciNo -> ogrencino")}, FreeTarget::Students);
    EXPECT_EQ(r.failed, 250);
    ASSERT_EQ(fx.prompter.reports().size(), 1u);
    EXPECT_EQ(fx.prompter.reports().front().lines.front(), QStringLiteral("Birinci alanı 1 olan kayıt aktarılamadı..."));
    EXPECT_EQ(fx.prompter.infos(), QStringList{importmsg::transferred(0)});
    EXPECT_EQ(students(), 0);
}

#ifdef LUMO_CLI_PATH
// The command line prints such a list as its heading and one line per row.
TEST_F(RowMessagesTest, TheCommandLinePrintsTheListLineByLine)
{
    fx.openContacts();
    // The refusal has to hold for another process too, since the import runs in the program
    // started below and not in this test.
    fx.refuse(QStringLiteral("INSERT"), QStringLiteral("teldefteri"));
    // The test lets go of its own connection before the program opens the same database.
    fx.store->contacts().close();
    const QString path = fx.path(QStringLiteral("kayit.xlsx"));
    lumo::test::writeTableSheet(path, registrationForm(5));
    const auto r = lumo::test::runIsolated(QStringLiteral(LUMO_CLI_PATH),
                                           {QStringLiteral("--home"), fx.root(), QStringLiteral("import"),
                                            QStringLiteral("registration"), path},
                                           fx.path(QStringLiteral("home")));
    // The heading, the numbers 1001 to 1005 and the closing message make seven lines.
    QStringList expected{QStringLiteral("5 adet kayıt aktarılamadı; her biri aşağıda listelenmiştir.")};
    for (int no = 1001; no <= 1005; ++no)
        expected << QStringLiteral("Numarası %1 olan kayıt aktarılamadı...").arg(no);
    expected << importmsg::Done;
    // The whole error output is compared, so an additional line of any kind fails the test; only
    // blank lines are passed over.
    EXPECT_EQ(r.err.split(u'\n', Qt::SkipEmptyParts), expected) << r.err.toStdString();
}
#endif
