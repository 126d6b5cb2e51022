// Imports of sheets into the phone book, run on a fresh program folder with the shipped mapping
// files, over both workbook formats.

#include "imports/eslfile.h"
#include "imports/phonebookimport.h"
#include "imports/sheetreader.h"

#include "core/database.h"
#include "core/errors.h"
#include "core/store.h"
#include "core/tableview.h"
#include "support/marking.h"
#include "support/programfixture.h"
#include "tablesheet.h"

#include <QFile>
#include <functional>

#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::ProgramFixture;

namespace {

// The directory macro has to expand to a string literal, because it is joined to the path at
// compile time. The result is an absolute or build-relative path that does not depend on where the
// test is started.
QString fixture(const QString &name)
{
    return QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/") + name;
}

// The parameter is a file extension, so each TEST_P body runs once for each workbook format
// against the same expected values. Tests put records in with student(), open a workbook with
// sheet(), run one of the import methods, then read the result back with row() or from the
// messages kept by the prompter. Each test gets its own database and settings.
class PhoneBookImportTest : public ::testing::TestWithParam<const char *> {
protected:
    // The view on teldefteri is opened before any record exists. Several tests set a filter or
    // sort on it and later check its row count, so they also cover whether an import leaves the
    // view up to date.
    void SetUp() override
    {
        fx.openContacts();
        fx.store->teldefteri().open();
    }

    // Keeps the workbook in m_book so that it outlives this call while the test reads the rows.
    // The next call replaces it, so a test that opens several sheets limits each reader to its own
    // block or loop pass.
    std::unique_ptr<SheetRows> sheet(const char *base)
    {
        m_book = Workbook::open(fixture(QString::fromLatin1(base) + QString::fromLatin1(GetParam())));
        return m_book->sheet(QStringLiteral("Sayfa1"));
    }

    // The values in rest go by position into class, first phone, excused, unexcused and total. For
    // example {"9A", QVariant(), 1, 1, 2} leaves the phone NULL and sets the counts. More than
    // five values would not fit the seven placeholders.
    void student(int no, const QString &name, const QVariantList &rest = {})
    {
        QVariantList v{no, name};
        v += rest;
        // Fields left out become NULL, not 0 or an empty text. The zero-fill and "nothing was
        // written" checks depend on that difference.
        while (v.size() < 7)
            v << QVariant();
        fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1, ozurluDevamsizlik, "
                               "ozursuzDevamsizlik, toplamDevamsizlik) VALUES (?,?,?,?,?,?,?)"),
                v);
    }

    // One student as "name|class|phone1|phone2|excused|unexcused|total|born|gender|remark".
    QString row(int no)
    {
        // Stays as it is when no record has the number, so a missing student cannot be mistaken
        // for a record with empty fields.
        QString out = QStringLiteral("<none>");
        fx.store->contacts().query(
            QStringLiteral("SELECT AdiSoyadi, Sinifi, Telefon1, Telefon2, ozurluDevamsizlik, ozursuzDevamsizlik, "
                           "toplamDevamsizlik, dogumgunu, Cinsiyeti, Aciklama FROM teldefteri WHERE ogrencino = ?"),
            {no}, [&](const SqlRow &r) {
                QStringList f;
                // NULL turns into an empty text here, so the result cannot tell NULL from ''. A
                // count of 0 does show as "0", which is how filled and unfilled counts are told
                // apart.
                for (int c = 0; c < r.count(); ++c)
                    f << r.value(c).toString();
                out = f.join(u'|');
                // One record is enough, so false ends the query after it. The queries that collect
                // several rows return true instead.
                return false;
            });
        return out;
    }

    int students() { return fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM teldefteri")).toInt(); }

    ProgramFixture fx;
    // Built from parts of fx, so it has to stay declared after fx: members are constructed in
    // order of declaration and destroyed in reverse.
    PhoneBookImport import{*fx.store, *fx.settings, fx.prompter, fx.clock};

private:
    std::unique_ptr<Workbook> m_book;
};

// Skips the dot, turning ".xls" into "xls", because GoogleTest accepts only letters, digits and
// underscores in a parameter name.
INSTANTIATE_TEST_SUITE_P(Formats, PhoneBookImportTest, ::testing::Values(".xls", ".xlsx", ".ods"),
                         [](const auto &info) { return std::string(info.param + 1); });

// The count is part of the text, so this fits only an import that saved exactly three rows.
const QString Done3 = QStringLiteral("Aktarım Tamamlandı, 3 adet kayıt güncellendi, son DEVAM gücellenme tarihi kaydedildi.");
const QString OneUnmatched = QStringLiteral(
    "1 kayıt var olan kayıtlarla eşleşmediğinden sadece isim olarak aktarıldı. Telefon bilgileri yok lütfen kontrol ediniz.");

TEST_P(PhoneBookImportTest, AbsenceTotalsKeepTheDayOfTheLastImport)
{
    // The day is written when it changes; a second import on the same day keeps it.
    student(101, QStringLiteral("Ayşe Yılmaz"));
    // A settings folder with no totals import yet reads "0", not an empty text. The tests of
    // refused imports compare with the same value to show that no day was stored.
    EXPECT_EQ(fx.settings->readRegistry(QStringLiteral("sondevam")), QStringLiteral("0"));
    const auto s = sheet("devamsizlik_toplam");
    for (const QDate day : {QDate(2026, 12, 15), QDate(2026, 12, 15), QDate(2026, 12, 16)}) {
        // The import takes today from this clock, so moving it is enough to play a later day. The
        // passes cover a first write, a repeat on 15.12. and a change to 16.12.
        fx.clock.current = QDateTime(day, QTime(9, 0));
        import.absenceTotals(*s, AbsenceVariant::FirstTerm, true);
        EXPECT_EQ(fx.settings->readRegistry(QStringLiteral("sondevam")), day.toString(QStringLiteral("dd.MM.yyyy")));
    }
}

TEST_P(PhoneBookImportTest, AbsenceTotalsFirstTermReplacesAddsAndZeroFills)
{
    // The old counts 9, 9 and 18 differ from those in the sheet, so a sum would show up at once:
    // replacing gives 1.5, 2 and 3.5, while adding would give 10.5, 11 and 21.5.
    student(101, QStringLiteral("Ayşe Yılmaz"), {QStringLiteral("9A"), QStringLiteral("05321112233"), 9, 9, 18});
    student(102, QStringLiteral("Mehmet Öztürk"), {QStringLiteral("9A")});
    // This student is not in the sheet and has only an unexcused count. The import still has to
    // fill the two empty counts with 0 and leave the 4 alone.
    student(103, QStringLiteral("Başka Öğrenci"), {QStringLiteral("9B"), QVariant(), QVariant(), 4});
    // The filter hides 101 and 102. They must still be matched and not added again, so matching
    // cannot depend on what the view shows.
    fx.store->teldefteri().applyFilter(QStringLiteral("Sinifi='9B'"));
    const auto s = sheet("devamsizlik_toplam");
    const ImportResult r = import.absenceTotals(*s, AbsenceVariant::FirstTerm, true);

    // The order counts: the note about unmatched rows comes before the closing message.
    EXPECT_EQ(fx.prompter.infos(), (QStringList{OneUnmatched, Done3}));
    // Saved includes added: 101 and 102 were updated and 215 is new, which makes three saved and
    // one added.
    EXPECT_EQ(r.saved, 3);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.mapping, esl::read(fx.folder().dataFile(QStringLiteral("devamnumarasI.esl"))).lines);
    EXPECT_EQ(row(101), QStringLiteral("AYŞE YILMAZ|9A|05321112233||1.5|2|3.5|||"));
    EXPECT_EQ(row(102), QStringLiteral("MEHMET ÖZTÜRK|9A|||0|0|0|||"));
    EXPECT_EQ(row(215), QStringLiteral("İLKNUR ÇAĞLAR||||3|4.5|7.5|||"));
    EXPECT_EQ(row(103), QStringLiteral("Başka Öğrenci|9B|||0|4|0|||")); // zero-filled, each field on its own
    EXPECT_FALSE(fx.store->teldefteri().isFiltered());
    // The three students put in above plus 215. The count comes from the view, so it also shows
    // that the view was reloaded without its filter.
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 4);
    EXPECT_EQ(fx.settings->readRegistry(QStringLiteral("sondevam")), QStringLiteral("15.12.2026"));
}

TEST_P(PhoneBookImportTest, AbsenceTotalsSecondTermAddsToTheFirstAndKeepsNamesWhenAsked)
{
    student(101, QStringLiteral("Ayşe Yılmaz"), {QStringLiteral("9A"), QVariant(), 1, 1, 2});
    student(102, QStringLiteral("Mehmet Öztürk"), {QStringLiteral("9A"), QVariant(), QVariant(), 5, QVariant()});
    const auto s = sheet("devamsizlik_toplam");
    import.absenceTotals(*s, AbsenceVariant::SecondTerm, false);
    // Stored plus sheet: 1 + 1.5 = 2.5, 1 + 2 = 3 and 2 + 3.5 = 5.5. The name keeps its stored
    // spelling because the last argument is false.
    EXPECT_EQ(row(101), QStringLiteral("Ayşe Yılmaz|9A|||2.5|3|5.5|||"));
    // An empty count counts as 0 in the sums, so the second term is not lost.
    EXPECT_EQ(row(102), QStringLiteral("Mehmet Öztürk|9A|||0|5|0|||"));
    // The number is set, never added; a new student gets the name whatever the box says.
    EXPECT_EQ(row(215), QStringLiteral("İLKNUR ÇAĞLAR||||3|4.5|7.5|||"));
    EXPECT_EQ(students(), 3);
}

TEST_P(PhoneBookImportTest, AnImportThatAddsToStoredCountsHoldsOtherPcsWritesOffUntilItEnds)
{
    // Quoted names: this one runs on PostgreSQL too.
    fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\", \"ozurluDevamsizlik\", "
                           "\"ozursuzDevamsizlik\", \"toplamDevamsizlik\") VALUES (101, 'Ayşe Yılmaz', 1, 1, 2), "
                           "(150, 'Sheette Olmayan', NULL, NULL, NULL)"));
    // Another PC, told not to wait for a lock.
    Database otherPc(QStringLiteral("lumo_import_ikinci_pc"));
    // A second connection to the same database, opened with the settings of the first, so its
    // locks clash just as those of another program would.
    otherPc.open(fx.store->contacts().settings());
    // Both connections run in this one thread. If the second waited for the lock, the import could
    // not go on to release it. PostgreSQL gets 1 millisecond because 0 there means waiting without
    // limit.
    otherPc.exec(otherPc.dialect() == Dialect::Postgres ? QStringLiteral("SET lock_timeout = 1")
                                                        : QStringLiteral("PRAGMA busy_timeout = 0"));
    // Aims at a student who is not in the sheet. A lock on just the imported records would let
    // this write through, so a refusal shows that the whole table is held.
    const QString write = QStringLiteral("UPDATE teldefteri SET \"Aciklama\"='öteki' WHERE ogrencino=150");
    // Starts at -1 so that a progress function that is never called cannot pass for a read of an
    // empty table.
    int refused = 0, readMeanwhile = -1;
    import.setProgress([&](int, int) {
        try {
            otherPc.exec(write);
}
catch (const DataError &)
{
    // A refused write is the expected outcome, so the error is counted and goes no further.
    // Letting it out would carry it through the import itself.
    ++refused;
}
readMeanwhile = otherPc.scalar(QStringLiteral("SELECT count(*) FROM teldefteri")).toInt();
// True tells the import to go on; false would stop it after this row, as the cancel test shows.
return true;
} // namespace
);
const auto s = sheet("devamsizlik_toplam");
import.absenceTotals(*s, AbsenceVariant::SecondTerm, false);
// Progress is reported once for each sheet row, and the write has to fail every time. A lock
// released between rows would make this number smaller.
EXPECT_EQ(refused, s->rowCount());
EXPECT_EQ(readMeanwhile, 2); // readers go on, and see the import only when it is done
// The stored total of 2 plus 3.5 from the sheet. A write by the other connection in between could
// otherwise have been lost in such a sum.
EXPECT_EQ(fx.store->contacts()
              .firstColumn(QStringLiteral("SELECT \"toplamDevamsizlik\" FROM teldefteri WHERE ogrencino=101"))
              .value(0)
              .toDouble(),
          5.5);
// The same statement now changes its one record, so the lock ended with the import.
EXPECT_EQ(otherPc.exec(write), 1);
}

TEST_P(PhoneBookImportTest, AbsenceTotalsNumberColumnPicksTheMappingFile)
{
    struct Case {
        const char *file;
        const char *mapping;
        int number;
        const char *expected;
    } cases[] = {
        {"devamsizlik_toplam_f3", "devamF3.esl", 215, "İLKNUR ÇAĞLAR||||3|4.5|7.5|||"},
        {"devamsizlik_toplam_f4sutun", "devamF4.esl", 318, "CAN DEMİR||||0|1|1|||"},
    };
    // Both cases use the same variant, so only the sheet can decide which mapping file is taken.
    // They share one database: the second import runs over the records saved by the first.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        fx.prompter.clear();
        const auto s = sheet(c.file);
        const ImportResult r = import.absenceTotals(*s, AbsenceVariant::FirstTerm, true);
        EXPECT_EQ(r.mapping, esl::read(fx.folder().dataFile(QString::fromLatin1(c.mapping))).lines);
        EXPECT_EQ(r.saved, 2);
        // The expected text holds Turkish letters and is decoded as UTF-8; the plain ASCII file
        // names above can go through Latin-1.
        EXPECT_EQ(row(c.number), QString::fromUtf8(c.expected));
    }
}

TEST_P(PhoneBookImportTest, AbsenceTotalsHighSchoolAddsConsecutiveRowsThenStopsAtABadNumber)
{
    // Needs no stored students: with this variant the rows of one student are added to each other,
    // and each student here is created by the import.
    const auto s = sheet("devamsizlik_toplam_lise");
    try {
        import.absenceTotals(*s, AbsenceVariant::HighSchool, true);
        // FAIL leaves the test at once, so the checks below run only after the expected error.
        FAIL() << "no stop";
    } catch (const DataError &e) {
        // The message gives the value, the sheet, the row and the column, which lets the user find
        // the cell. The row is counted as in the workbook.
        EXPECT_EQ(e.message(),
                  QStringLiteral("\"on iki\" değeri tam sayıya çevrilemedi (\"Sayfa1\" sayfası, 8. satır, "
                                 "\"numarasI\" sütunu)."));
    }
    // Three rows of 215: excused and unexcused add up, the sum line adds too.
    EXPECT_EQ(row(215), QStringLiteral("İLKNUR ÇAĞLAR||||1.5|6|7.5|||"));
    // A row without a number between two rows of 102 makes the second a new start.
    EXPECT_EQ(row(102), QStringLiteral("MEHMET ÖZTÜRK||||2|2|4|||"));
    EXPECT_EQ(row(999), QStringLiteral("<none>"));
    // An import ended by an error does not store the day, even though the rows before the bad one
    // stay saved.
    EXPECT_EQ(fx.settings->readRegistry(QStringLiteral("sondevam")), QStringLiteral("0"));
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 2); // the view shows what was saved
}

TEST_P(PhoneBookImportTest, AbsenceTotalsRefusesWrongSheetsAndMissingFilesBeforeWriting)
{
    // One stored student with empty counts acts as the witness: any write, the zero fill included,
    // would change the record or the number of students.
    student(101, QStringLiteral("Ayşe Yılmaz"));
    {
        const auto s = sheet("devamsizlik_toplam_f4"); // a title row: no "numarasI"
        try {
            import.absenceTotals(*s, AbsenceVariant::FirstTerm, true);
            FAIL();
        } catch (const DataError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("\"Sayfa1\" sayfasında \"numarasI\" adlı bir sütun yok.") + importmsg::NotTotalsReport);
        }
    }
    // Without its mapping file the import ends with a FileError, not the DataError used for a
    // wrong sheet, so a caller has to handle both types.
    QFile::remove(fx.folder().dataFile(QStringLiteral("devamnumarasI.esl")));
    {
        const auto s = sheet("devamsizlik_toplam");
        EXPECT_THROW(import.absenceTotals(*s, AbsenceVariant::FirstTerm, true), FileError);
    }
    // A mapping line naming a field the table lacks.
    esl::write(fx.folder().dataFile(QStringLiteral("devamnumarasI.esl")),
               {{QStringLiteral("numarasI -> ogrencino"), QStringLiteral("Özürlü -> ozurlu")}});
    {
        const auto s = sheet("devamsizlik_toplam");
        try {
            import.absenceTotals(*s, AbsenceVariant::FirstTerm, true);
            FAIL();
        } catch (const DataError &e) {
            // Field names are checked against the table before the first row is saved. The message
            // quotes the whole mapping line, as that is what the user has to correct.
            EXPECT_EQ(e.message(),
                      QStringLiteral("teldefteri tablosunda ozurlu alanı yok (eşleştirme satırı \"Özürlü -> ozurlu\")."));
        }
    }
    EXPECT_EQ(students(), 1);
    // The three counts are still empty, not 0, so none of the refused imports got as far as
    // filling them.
    EXPECT_EQ(row(101), QStringLiteral("Ayşe Yılmaz|||||||||"));
    EXPECT_TRUE(fx.prompter.infos().isEmpty());
}

TEST_P(PhoneBookImportTest, AWorkbookOfAnotherKindTellsWhichFileTheImportWants)
{
    student(101, QStringLiteral("Ayşe Yılmaz"));
    const QStringList registrationList = esl::read(fx.folder().dataFile(QStringLiteral("exkayit.esl"))).lines;
    // Holds the import call as a function so that three methods with different arguments can go
    // through the same checks.
    struct Case {
        const char *file;
        std::function<void(SheetRows &)> run;
        QString column;
        QString advice;
    } cases[] = {
        {"kayit_formu_dolu", [&](SheetRows &s) { import.absenceTotals(s, AbsenceVariant::SecondTerm, true); },
         QStringLiteral("numarasI"), importmsg::NotTotalsReport},
        {"devamsizlik_toplam", [&](SheetRows &s) { import.registration(s, registrationList); }, QStringLiteral("OgrenciNo"),
         importmsg::NotRegistrationForm},
        {"devamsizlik_toplam", [&](SheetRows &s) { import.updateByName(s); }, QStringLiteral("Cep tel"),
         importmsg::NameListColumns},
    };
    for (const Case &c : cases) {
        // Traced by the advice and not by the file name, because two of the cases open the same
        // file.
        SCOPED_TRACE(c.advice.toStdString());
        const auto s = sheet(c.file);
        try {
            c.run(*s);
            // Records the failure without leaving the test, unlike FAIL, so the remaining cases
            // still run.
            ADD_FAILURE() << "no error";
        } catch (const DataError &e) {
            // The advice is appended after arg() has run, so the column name is put into the first
            // part only.
            EXPECT_EQ(e.message(),
                      QStringLiteral("\"Sayfa1\" sayfasında \"%1\" adlı bir sütun yok.").arg(c.column) + c.advice);
        }
    }
    EXPECT_EQ(students(), 1);
    EXPECT_EQ(row(101), QStringLiteral("Ayşe Yılmaz|||||||||"));
    EXPECT_EQ(fx.settings->readRegistry(QStringLiteral("sondevam")), QStringLiteral("0"));
}

TEST_P(PhoneBookImportTest, AbsenceTotalsRowThatCannotBeSavedIsReportedAndSkipped)
{
    // A name into a count cannot be saved: every row is reported by its first column.
    esl::write(fx.folder().dataFile(QStringLiteral("devamnumarasI.esl")),
               {{QStringLiteral("numarasI -> ogrencino"), QStringLiteral("Özürsüz -> ozursuzDevamsizlik"),
                 QStringLiteral("Adı Soyadı -> ozurluDevamsizlik")}});
    // Only 101 is stored, so two of the three sheet rows have no match. They are counted as
    // unmatched in the message although no row gets saved.
    student(101, QStringLiteral("Ayşe Yılmaz"), {QVariant(), QVariant(), 1, 1, 2});
    const auto s = sheet("devamsizlik_toplam");
    const ImportResult r = import.absenceTotals(*s, AbsenceVariant::FirstTerm, true);
    // The numbers 1 to 3 are the values in the first column of the sheet, not student numbers.
    // Each failed row gives its own message, and the import then runs on to its two closing
    // messages.
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{QStringLiteral("Birinci alanı 1 olan kayıt aktarılamadı..."),
                           QStringLiteral("Birinci alanı 2 olan kayıt aktarılamadı..."),
                           QStringLiteral("Birinci alanı 3 olan kayıt aktarılamadı..."),
                           QStringLiteral("2 kayıt var olan kayıtlarla eşleşmediğinden sadece isim olarak aktarıldı. "
                                          "Telefon bilgileri yok lütfen kontrol ediniz."),
                           QStringLiteral("Aktarım Tamamlandı, 0 adet kayıt güncellendi, son DEVAM gücellenme tarihi "
                                          "kaydedildi.")}));
    EXPECT_EQ(r.failed, 3);
    // The unexcused count had a usable source in the mapping, yet it stays at 1: a row is saved
    // whole or not at all.
    EXPECT_EQ(row(101), QStringLiteral("Ayşe Yılmaz||||1|1|2|||"));
    // The unmatched rows leave nothing behind, not even a record with only a number.
    EXPECT_EQ(students(), 1);
}

TEST_P(PhoneBookImportTest, RegistrationFormUpdatesAddsAndNeverClearsAField)
{
    // Student 101 has a class and a second phone but a short name and an old first phone. The form
    // replaces the last two; the other two must survive its empty cells.
    fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1, Telefon2) VALUES "
                           "(101, 'Ayşe', '9A', '05550000000', '05051112233')"));
    const auto s = sheet("kayit_formu_dolu");
    const ImportResult r = import.registration(*s, esl::read(fx.folder().dataFile(QStringLiteral("exkayit.esl"))).lines);
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{QStringLiteral("Numarası 331 olan kayıt aktarılamadı..."),
                           QStringLiteral("Aktarım Tamamlandı...")}));
    // Two saved and one failed make three, while the cancel test counts four rows in this sheet.
    // One row is therefore passed over without being counted in either number.
    EXPECT_EQ(r.saved, 2);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.failed, 1);
    // Phones are stored in the form the sheet gives them: "5321234567" here and "0532 123 45 67"
    // for 330 are not brought to one format. Birth dates get a midnight time.
    EXPECT_EQ(row(101), QStringLiteral("AYŞE YILMAZ|9A|5321234567|05051112233||||2009-05-17 00:00:00|K|"));
    EXPECT_EQ(row(330), QStringLiteral("ŞÜKRÜ IŞIK|9/B|0532 123 45 67|03124445566||||2008-12-31 00:00:00|E|servisle gelir"));
    EXPECT_EQ(row(331), QStringLiteral("<none>"));
    EXPECT_EQ(students(), 2);
    EXPECT_EQ(fx.store->teldefteri().rowCount(), 2);
}

// The rows one import added are found by the next one (and by the rows after them) through the
// numbers read at its start: nothing is added twice.
TEST_P(PhoneBookImportTest, RegistrationFormTwiceUpdatesWhatTheFirstAdded)
{
    // Is not in the form, so its record must come through both imports unchanged.
    student(5, QStringLiteral("Başka"));
    const QStringList mapping = esl::read(fx.folder().dataFile(QStringLiteral("exkayit.esl"))).lines;
    const auto s = sheet("kayit_formu_dolu");
    const ImportResult first = import.registration(*s, mapping);
    // Spoils the names on purpose. Without this the second import could skip both students and the
    // checks on the names below would still pass.
    fx.exec(QStringLiteral("UPDATE teldefteri SET AdiSoyadi = 'eski' WHERE ogrencino IN (101, 330)"));
    // Uses the same reader again, so an import has to begin at the first row whatever was read
    // before.
    const ImportResult second = import.registration(*s, mapping);
    EXPECT_EQ(first.added, 2);
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(second.saved, 2);
    EXPECT_EQ(row(330).section(u'|', 0, 1), QStringLiteral("ŞÜKRÜ IŞIK|9/B"));
    EXPECT_EQ(row(101).section(u'|', 0, 0), QStringLiteral("AYŞE YILMAZ"));
    EXPECT_EQ(row(5), QStringLiteral("Başka|||||||||"));
    EXPECT_EQ(students(), 3);
}

// Pardus text editors save a mapping file as UTF-8 without a mark; its columns are still found
// and a save keeps the file's encoding.
TEST_P(PhoneBookImportTest, RegistrationMappingSavedAsUtf8WithoutMark)
{
    const QString path = fx.folder().dataFile(QStringLiteral("exkayit.esl"));
    const QStringList installed = esl::read(path).lines;
    QByteArray utf8;
    // Written by hand with CRLF line ends and no byte order mark, so that the comparison at the
    // end can be made byte by byte.
    for (const QString &l : installed)
        utf8 += l.toUtf8() + "\r\n";
    {
        // The inner block closes the file, which puts its buffered bytes on disk before esl::read
        // opens the path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(utf8);
    }
    const esl::MappingList list = esl::read(path);
    EXPECT_EQ(list.encoding, textfile::Encoding::Utf8);
    // The dotless "ı" takes two bytes in UTF-8 and would come out as other characters if the file
    // were read as Windows-1254. The heading would then match no column.
    EXPECT_TRUE(list.lines.contains(QStringLiteral("Adı Soyadı -> AdiSoyadi")));
    const auto s = sheet("kayit_formu_dolu");
    const ImportResult r = import.registration(*s, list.lines);
    EXPECT_EQ(r.saved, 2);
    EXPECT_EQ(row(330).section(u'|', 0, 1), QStringLiteral("ŞÜKRÜ IŞIK|9/B"));

    // Passes the whole list, not just its lines, since the list carries the encoding found on
    // reading.
    esl::write(path, list);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), utf8);
}

TEST_P(PhoneBookImportTest, FreeTransferToStudentsWithAutomaticNumbersAndFallback)
{
    student(250, QStringLiteral("Son Öğrenci"));
    student(252, QStringLiteral("Numarası Dolu"));
    // Automatic numbers go on from the last record of the view, not from the highest number in the
    // table. The filter makes 250 the last one, so the three rows get 251, 252 and 253.
    fx.store->teldefteri().applyFilter(QStringLiteral("ogrencino<=250"));
    // Two lines with the same target form a fallback, in list order. The different spelling
    // "telefon1" still means the same field, so Ali Veli, who has no "Anne Cep", gets the number
    // from "Baba Cep".
    const QStringList list{QStringLiteral("Otomatik Sayı -> ogrencino"),
                           QStringLiteral("Ad Soyad -> AdiSoyadi"),
                           QStringLiteral("Sınıf -> Sinifi"),
                           QStringLiteral("Anne Cep -> Telefon1"),
                           QStringLiteral("Baba Cep -> telefon1"),
                           QStringLiteral("Doğum Tarihi -> dogumgunu")};
    const auto s = sheet("serbest_liste");
    const ImportResult r = import.freeTransfer(*s, list, FreeTarget::Students);
    // Zehra Kaya draws 252, which is taken, and replacing was not asked for, so her row fails. Her
    // number is used up all the same: the next row goes on with 253.
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{QStringLiteral("Birinci alanı Zehra Kaya olan kayıt aktarılamadı..."),
                           QStringLiteral("2 adet kayıt aktarıldı...")}));
    EXPECT_EQ(r.saved, 2);
    EXPECT_EQ(row(251), QStringLiteral("Ali Veli|9/A|05441112233|||||2010-01-02 00:00:00||"));
    EXPECT_EQ(row(252), QStringLiteral("Numarası Dolu|||||||||"));
    EXPECT_EQ(row(253), QStringLiteral("Can Öz|10/A||||||2009-07-08 00:00:00||"));
    EXPECT_EQ(students(), 4);
}

TEST_P(PhoneBookImportTest, FreeTransferReplacesTheSameStudentOrStaffMemberWhenAsked)
{
    student(252, QStringLiteral("Eski Ad"), {QStringLiteral("8C"), QStringLiteral("05550000000"), 3});
    fx.exec(QStringLiteral("INSERT INTO personel (AdiSoyadi, Gorevi) VALUES ('ZEHRA KAYA', 'Müdür')"));
    // Maps only one phone column and no class, so the result shows both what a mapped field does
    // and what happens to one left out.
    const QStringList toStudents{QStringLiteral("Otomatik Sayı -> ogrencino"), QStringLiteral("Ad Soyad -> AdiSoyadi"),
                                 QStringLiteral("Anne Cep -> Telefon1")};
    student(250, QStringLiteral("Son Öğrenci"));
    // Sorting backwards makes 250 the last record of the view, so numbering starts at 251 again
    // and the second row meets the stored 252.
    fx.store->teldefteri().setSort(QStringLiteral("ogrencino DESC")); // 250 last
    const auto s = sheet("serbest_liste");
    ImportResult r = import.freeTransfer(*s, toStudents, FreeTarget::Students, true);
    // All three rows are saved, but 252 replaces an existing record, so only 251 and 253 count as
    // added.
    EXPECT_EQ(r.saved, 3);
    EXPECT_EQ(r.added, 2);
    // Mapped fields take the row's values (an empty cell clears), the others stay.
    EXPECT_EQ(row(252), QStringLiteral("Zehra Kaya|8C|05321112233||3|||||"));
    EXPECT_EQ(students(), 4);

    // Staff have no number in this mapping, so the name finds the record: "Zehra Kaya" matches the
    // stored 'ZEHRA KAYA' in spite of the different case.
    const QStringList staff{QStringLiteral("Ad Soyad -> AdiSoyadi"), QStringLiteral("Branş -> Bransi")};
    r = import.freeTransfer(*s, staff, FreeTarget::Staff, true);
    EXPECT_EQ(r.added, 2);
    // Joining with NULL gives NULL in SQL, so each field that may be empty needs coalesce;
    // otherwise one missing value would blank the whole line.
    const QVariantList rows = fx.store->contacts().firstColumn(QStringLiteral(
        "SELECT AdiSoyadi || '/' || coalesce(Bransi,'') || '/' || coalesce(Gorevi,'') FROM personel ORDER BY rowid"));
    // Zehra comes first because her record was there before the import and was changed in place.
    // Her duty "Müdür" is not mapped and stays.
    EXPECT_EQ(rows,
              (QVariantList{QStringLiteral("Zehra Kaya/Fizik/Müdür"), QStringLiteral("Ali Veli/Matematik/"),
                            QStringLiteral("Can Öz//")}));
}

TEST_P(PhoneBookImportTest, FreeTransferFallbackTakesTheFirstFilledSource)
{
    const QStringList list{QStringLiteral("Ad Soyad -> AdiSoyadi"), QStringLiteral("Anne Cep -> Telefon1"),
                           QStringLiteral("Baba Cep -> Telefon1")};
    const auto s = sheet("serbest_liste");
    import.freeTransfer(*s, list, FreeTarget::Students);
    QStringList phones;
    fx.store->contacts().query(QStringLiteral("SELECT AdiSoyadi, Telefon1 FROM teldefteri ORDER BY rowid"), {},
                               [&](const SqlRow &q) {
                                   phones << q.value(0).toString() + u'=' + q.value(1).toString();
                                   return true;
                               });
    // Zehra Kaya has both phones, and "Anne Cep" wins because its line comes first. Ali Veli has
    // only the second one, and with neither filled the field stays empty.
    EXPECT_EQ(phones,
              (QStringList{QStringLiteral("Ali Veli=05441112233"), QStringLiteral("Zehra Kaya=05321112233"),
                           QStringLiteral("Can Öz=")}));
}

TEST_P(PhoneBookImportTest, FreeTransferToStaffFromTheSelectors)
{
    // Selections are paired with the targets by position. The empty third one produces no line but
    // keeps its place, so "Sınıf" still meets the fourth target.
    const QStringList list = freeimport::buildList({QStringLiteral("Ad Soyad"), QStringLiteral("Branş"), QString(),
                                                    QStringLiteral("Sınıf"), QStringLiteral("Baba Cep")},
                                                   freeimport::staffTargets());
    EXPECT_EQ(list,
              (QStringList{QStringLiteral("Ad Soyad -> AdiSoyadi"), QStringLiteral("Branş -> Bransi"),
                           QStringLiteral("Sınıf -> Sinifi"), QStringLiteral("Baba Cep -> Telefonlar")}));
    const auto s = sheet("serbest_liste");
    const ImportResult r = import.freeTransfer(*s, list, FreeTarget::Staff);
    // A transfer to staff ends without a message, unlike one to students, so the returned result
    // is the only sign of success here.
    EXPECT_TRUE(fx.prompter.infos().isEmpty());
    EXPECT_EQ(r.saved, 3);
    const QVariantList names = fx.store->contacts().firstColumn(
        QStringLiteral("SELECT AdiSoyadi || '/' || coalesce(Bransi,'') || '/' || "
                       "coalesce(Telefonlar,'') FROM personel ORDER BY rowid"));
    EXPECT_EQ(names,
              (QVariantList{QStringLiteral("Ali Veli/Matematik/05441112233"), QStringLiteral("Zehra Kaya/Fizik/05051112233"),
                            QStringLiteral("Can Öz//")}));
}

TEST_P(PhoneBookImportTest, UpdateByNameChangesTheFirstMatchAndAddsTheOthersFrom6001)
{
    student(7, QStringLiteral("AYŞE YILMAZ"), {QStringLiteral("9A"), QStringLiteral("05550000000")});
    // The same name in other letter case, placed after 7. Only the first match may change, so this
    // phone has to stay as it is.
    student(8, QStringLiteral("Ayşe Yılmaz"), {QStringLiteral("9B"), QStringLiteral("05550000001")});
    student(9, QStringLiteral("SAHIN SEN"));
    // Takes the second number of the range used for new students. The first new name gets 6001,
    // and the next one runs into this record and fails.
    student(6002, QStringLiteral("Numarası Alınmış"));
    // Would hide 7 and leave 8 as the first visible match, so the import has to drop the filter
    // before it looks for names.
    fx.store->teldefteri().applyFilter(QStringLiteral("Sinifi='9B'"));
    const auto s = sheet("ad_guncelle");
    const ImportResult r = import.updateByName(*s);
    EXPECT_FALSE(fx.store->teldefteri().isFiltered());
    // The text of the filter is cleared too. The zero fill on its own only switches the filter off
    // and keeps the text.
    EXPECT_EQ(fx.store->teldefteri().filter(), QString());
    EXPECT_EQ(row(7), QStringLiteral("AYŞE YILMAZ|9A|05321110001|||||||"));
    EXPECT_EQ(row(8), QStringLiteral("Ayşe Yılmaz|9B|05550000001|||||||"));
    // Added, then found again by the fourth row.
    EXPECT_EQ(row(6001), QStringLiteral("YENİ ÖĞRENCİ||05321110004|03124440002||||||Rıza"));
    // "ŞAHİN  ŞEN" keeps its second "Ş": no match, and 6002 is taken.
    EXPECT_EQ(fx.prompter.infos(), QStringList{QStringLiteral("Birinci alanı ŞAHİN  ŞEN olan kayıt aktarılamadı...")});
    EXPECT_EQ(r.added, 1);
    // The changed 7, the added 6001 and the later update of 6001 each count, so saved is a number
    // of rows, not of different students.
    EXPECT_EQ(r.saved, 3);
}

TEST_P(PhoneBookImportTest, CancelKeepsTheRowsSavedSoFar)
{
    std::vector<int> seen;
    import.setProgress([&](int done, int total) {
        // The call comes after a row has been handled, so done is 1 at the first call, and a
        // refusal at 2 leaves two rows saved.
        seen.push_back(done);
    EXPECT_EQ(total, 4);
    return done < 2;
});
const auto s = sheet("kayit_formu_dolu");
const ImportResult r = import.registration(*s, esl::read(fx.folder().dataFile(QStringLiteral("exkayit.esl"))).lines);
EXPECT_TRUE(r.cancelled);
EXPECT_EQ(seen, (std::vector<int>{1, 2}));
EXPECT_EQ(r.saved, 2);
// This message takes the place of the closing one, and the row for 331 that fails in a full run is
// never reached.
EXPECT_EQ(fx.prompter.infos(),
          QStringList{QStringLiteral("Aktarım durduruldu. O ana kadar 2 adet kayıt aktarıldı; bunlar kaydedildi, kalan "
                                     "satırlar aktarılmadı.")});
EXPECT_EQ(students(), 2);
}

// ---------------------------------------------------------------------------------------------

TEST(PhoneBookNames, BulRule)
{
    // The refusals belong to the rule as well: only the first "Ş" is replaced, so "ŞAHİN ŞEN" does
    // not equal "SAHIN SEN". The update by name depends on this; a more tolerant comparison would
    // make it change student 9 instead of trying to add a new one.
    struct Case {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"ÇAKIR", "CAKIR", true},          {"Ali Veli", "ALI VELI", true}, {"ALI  VELI", "ALI VELI", true},
        {"ŞAHİN ŞEN", "SAHIN SEN", false}, {"şahin", "SAHIN", false},      {"", "", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bul(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same) << c.a << " / " << c.b;
}

TEST(PhoneBookZeroFill, SwitchesTheFilterOffAndFillsOnlyEmptyCounts)
{
    ProgramFixture fx;
    fx.openContacts();
    // Record 1 lacks two counts, record 2 lacks none and record 3 lacks all three. Only 1 and 3
    // need a change, hence the result 2 below.
    fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, Sinifi, ozurluDevamsizlik, ozursuzDevamsizlik, "
                           "toplamDevamsizlik) VALUES (1,'9A',NULL,2,NULL),(2,'9B',1,1,2),(3,'9B',NULL,NULL,NULL)"));
    TableView &v = fx.store->teldefteri();
    v.open();
    // Hides record 1, which still has to be filled.
    v.applyFilter(QStringLiteral("Sinifi='9B'"));
    EXPECT_EQ(zeroFillAbsences(*fx.store), 2);
    EXPECT_FALSE(v.isFiltered());
    EXPECT_EQ(v.filter(), QStringLiteral("Sinifi='9B'"));
    // A count left NULL would make its whole line NULL, so this also proves that none is empty.
    // The order is that of the joined text, not of the student numbers: record 3, then 1, then 2.
    const QVariantList rows = fx.store->contacts().firstColumn(QStringLiteral(
        "SELECT ozurluDevamsizlik || '/' || ozursuzDevamsizlik || '/' || toplamDevamsizlik FROM teldefteri ORDER BY 1"));
    EXPECT_EQ(rows, (QVariantList{QStringLiteral("0/0/0"), QStringLiteral("0/2/0"), QStringLiteral("1/1/2")}));
}

TEST(PhoneBookMapping, LinesSplitAtTheFirstSeparatorAndFilesKeepTheirEncoding)
{
    const esl::Line l = esl::split(QStringLiteral("A -> B -> C"));
    EXPECT_TRUE(l.valid);
    EXPECT_EQ(l.source, QStringLiteral("A"));
    EXPECT_EQ(l.target, QStringLiteral("B -> C"));
    // A target is cut to 500 characters, so of the 600 given here the last 100 are dropped.
    EXPECT_EQ(esl::split(QStringLiteral("x -> ") + QString(600, u'y')).target.size(), 500);
    // The spaces around the arrow are part of the separator, so a line without them is not a
    // mapping.
    EXPECT_FALSE(esl::split(QStringLiteral("A->B")).valid);

    ProgramFixture fx(false);
    const QString path = fx.path(QStringLiteral("liste.esl"));
    // Windows-1254 has to stay last, because the byte check after the loop reads the file left by
    // the final pass.
    for (auto enc : {textfile::Encoding::Utf8Bom, textfile::Encoding::Utf16LE, textfile::Encoding::Windows1254}) {
        esl::write(path, {{QStringLiteral("Öğrenci No -> ogrencino"), QStringLiteral("Şube -> Sinifi")}, enc});
        const esl::MappingList back = esl::read(path);
        EXPECT_EQ(back.encoding, enc);
        EXPECT_EQ(back.lines, (QStringList{QStringLiteral("Öğrenci No -> ogrencino"), QStringLiteral("Şube -> Sinifi")}));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // In Windows-1254 each of Ö, ğ and Ş is a single byte: D6, F0 and DE. The comparison also
    // fixes the CRLF after every line, the last one included.
    EXPECT_EQ(f.readAll(),
              QByteArray("\xD6\xF0renci No -> ogrencino\r\n\xDE"
                         "ube -> Sinifi\r\n"));
}

TEST(PhoneBookSheets, PreviewAndTheSheetNameQuestion)
{
    test::TestPrompter prompter;
    const auto book = Workbook::open(fixture(QStringLiteral("gun_ici_devamsizlik.xls"))); // only "Sheet1"
    // The expected sheet name is not in this workbook, so the user is asked. No answer is queued,
    // and the question then yields the sheet that exists.
    auto rows = openImportSheet(*book, prompter);
    EXPECT_EQ(rows->sheetName(), QStringLiteral("Sheet1"));
    // Has to be an ASSERT: the next lines read the first record and must not run when there is
    // none.
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].title, QStringLiteral("Bilgi İsteği"));
    EXPECT_EQ(prompter.records()[0].text, importmsg::SheetNamePrompt);
    // An answer that names no sheet ends in an error and is not asked again.
    prompter.queueInput(QStringLiteral("Sayfa9"));
    EXPECT_THROW(openImportSheet(*book, prompter), DataError);

    // Each value is followed by a comma and a space, the last one too, so the trailing separator
    // is part of the expected text.
    EXPECT_EQ(freeimport::preview(*rows, QStringLiteral("Adı Soyadı")), QStringLiteral("AYŞE YILMAZ, İLKNUR ÇAĞLAR, "));
    // The automatic number is a mapping source but no column of the sheet, so there are no values
    // to show.
    EXPECT_EQ(freeimport::preview(*rows, esl::AutoNumber), QString());
    EXPECT_EQ(freeimport::studentTargets().size(), 12);
    EXPECT_EQ(freeimport::studentTargets().last(), QStringLiteral("Cinsiyeti"));
}

} // namespace

// A sheet column taken into `sec` marks the rows for this PC, new and replaced ones alike.
TEST(PhoneBookImportMarks, AColumnTakenIntoTheMarkMarksTheRowsForThisPc)
{
    ProgramFixture fx;
    fx.openContacts();
    // Student 302 exists beforehand and is replaced, while 301 and 303 are new, so both ways of
    // saving a row go through the mark.
    fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi) VALUES (302, 'Eski Ad')"));
    fx.store->teldefteri().open();
    const QString path = fx.path(QStringLiteral("isaretli.xlsx"));
    lumo::test::writeTableSheet(path,
                                {{QStringLiteral("No"), QStringLiteral("Ad"), QStringLiteral("Seç")},
                                 {QStringLiteral("301"), QStringLiteral("Ali Can"), QStringLiteral("1")},
                                 {QStringLiteral("302"), QStringLiteral("Veli Öz"), QStringLiteral("1")},
                                 {QStringLiteral("303"), QStringLiteral("Can Ak"), QStringLiteral("0")}});
    const auto book = Workbook::open(path);
    const auto s = book->sheet(QStringLiteral("Sayfa1"));
    // This test stands outside the fixture class, as it writes its own workbook and needs only one
    // format. It therefore builds the import from the same four parts itself.
    PhoneBookImport import{*fx.store, *fx.settings, fx.prompter, fx.clock};
    const ImportResult r = import.freeTransfer(*s,
                                               {QStringLiteral("No -> ogrencino"), QStringLiteral("Ad -> AdiSoyadi"),
                                                QStringLiteral("Seç -> sec")},
                                               FreeTarget::Students, true);
    // Adds the messages of the import to the output, since they say which row was not saved and
    // the count alone does not.
    EXPECT_EQ(r.saved, 3) << fx.prompter.infos().join(u'\n').toStdString();
    // Asks through the shared helper for rows marked on this PC, so the test does not depend on
    // how a mark is stored. Student 303 was saved with a 0 in that column and must not be among
    // them.
    EXPECT_EQ(fx.store->contacts().firstColumn(QStringLiteral("SELECT ogrencino FROM teldefteri WHERE ") +
                                               lumo::test::markedHere(fx.store->contacts(), QStringLiteral("teldefteri")) +
                                               QStringLiteral(" ORDER BY 1")),
              (QVariantList{301, 302}));
}
