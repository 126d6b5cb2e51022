// The detailed absence report as e-Okul exports it with its formatting: title rows above the
// headings, the headings again on every page, each student's number and name on a row of its
// own or on the first of the student's dated rows only.
#include "absencefixture.h"

#include "absence/dailyimport.h"
#include "imports/sheetreader.h"
#include "imports/tablesheet.h"

#include <QTemporaryDir>

using namespace lumo;
using lumo::test::AbsenceTest;

namespace {
const QDate Day(2026, 12, 15);

// One sheet row of the report's 15 columns, given as column letter and value.
QStringList at(std::initializer_list<std::pair<char, const char *>> cells)
{
    QStringList row(15);
    for (const auto &[column, value] : cells)
        row[column - 'A'] = QString::fromUtf8(value);
    return row;
}

// These headings have no student number column; there the number has to come from the student's
// own row. The second set adds it under C.
const QStringList Headings = at({{'A', "S.No"}, {'F', "Adı Soyadı"}, {'K', "Tarihi"}, {'M', "Türü"}, {'O', "Gün Sayısı"}});
const QStringList HeadingsWithNumber = at(
    {{'A', "S.No"}, {'C', "Öğrenci No"}, {'F', "Adı Soyadı"}, {'K', "Tarihi"}, {'M', "Türü"}, {'O', "Gün Sayısı"}});

// Six rows in all, the last two blank. The tests rely on that count: headings put after them have
// index 6 and are row 7 of the sheet.
QList<QStringList> titleRows()
{
    return {at({{'E', "T.C. ÖRNEK KAYMAKAMLIĞI"}}),
            at({{'E', "Örnek Anadolu Lisesi"}}),
            at({{'E', "Öğrenci Devamsızlık Ayrıntılı"}}),
            at({{'A', "Rapor Tarihi: 16.12.2026"}}),
            {},
            {}};
}

// Each student under a row of his own; the second one's labels and values in cells of their own.
QList<QStringList> studentRowsReport()
{
    // Three of the four dated rows are of 15.12.2026, one for each student. The one of 14.12.2026
    // must drop out, and the page footer and repeated headings must not end or change the current
    // student.
    QList<QStringList> rows = titleRows();
    rows << Headings << at({{'A', "Öğrenci No: 101  Adı Soyadı: Ali Yılmaz  Sınıfı: 9. Sınıf / A Şubesi"}})
         << at({{'A', "1"}, {'K', "15.12.2026"}, {'M', "D"}, {'O', "1"}})
         << at({{'A', "2"}, {'K', "14.12.2026"}, {'M', "ÖY"}, {'O', "0.5"}})
         << at({{'A', "Öğrenci No:"}, {'C', "102"}, {'F', "Adı Soyadı:"}, {'H', "Ayşe Kaya"}})
         << at({{'A', "1"}, {'K', "15.12.2026"}, {'M', "N"}, {'O', "0.5"}}) << at({{'A', "Sayfa 1 / 2"}}) << Headings
         << at({{'A', "Öğrenci No: 999  Adı Soyadı: Kayıtsız Öğrenci"}})
         << at({{'A', "1"}, {'K', "15.12.2026"}, {'M', "SY"}, {'O', "1"}});
    return rows;
}

// The number and name on the first of a student's dated rows only.
QList<QStringList> firstRowReport()
{
    // Six rows carry 15.12.2026. The number for F stands on a row of 14.12 and the one for ÖY on a
    // row of 11.12, above a page break, so skipping rows of other days too early would lose the
    // student.
    QList<QStringList> rows;
    rows << HeadingsWithNumber << at({{'A', "1"}, {'K', "15.12.2026"}, {'M', "D"}, {'O', "1"}}) // before any student
         << at({{'A', "2"}, {'C', "101"}, {'F', "Ali Yılmaz"}, {'K', "14.12.2026"}, {'M', "D"}, {'O', "1"}})
         << at({{'A', "3"}, {'K', "15.12.2026"}, {'M', "F"}, {'O', "1"}})
         << at({{'A', "4"}, {'C', "104"}, {'F', "Mehmet Öz"}, {'K', "11.12.2026"}, {'M', "D"}, {'O', "1"}})
         << at({{'E', "Öğrenci Devamsızlık Ayrıntılı"}}) << HeadingsWithNumber // the next page
         << at({{'A', "5"}, {'K', "15.12.2026"}, {'M', "ÖY"}, {'O', "0.5"}})
         << at({{'A', "6"}, {'F', "Zeynep Şahin"}, {'K', "15.12.2026"}, {'M', "D"}, {'O', "1"}}) // no number
         << at({{'A', "7"}, {'K', "15.12.2026"}, {'M', "D"}, {'O', "1"}})
         << at({{'A', "8"}, {'C', "105"}, {'F', "Elif Çelik"}, {'K', "15.12.2026"}, {'M', "G"}, {'O', "1"}});
    return rows;
}

// Builds the expected message with the import's own function, so the tests fix which rows are
// told, by sheet row number, and not the wording.
QString unknown(int row, const char *type, const char *days)
{
    return absence::unknownStudentMessage(row, QStringLiteral("15.12.2026"), QString::fromUtf8(type),
                                          QString::fromUtf8(days));
}
} // namespace

class FormattedReportTest : public AbsenceTest {
protected:
    // Writes the rows under the sheet name openReportSheet looks for and returns the sheet, which
    // the caller owns. Each call uses the same path, so a second call in a test replaces the first
    // file.
    std::unique_ptr<SheetRows> write(const QList<QStringList> &rows)
    {
        const QString path = dir.filePath(QStringLiteral("ayrintili.xlsx"));
        lumo::test::writeTableSheet(path, rows, absence::ReportSheet);
        return openReportSheet(path);
    }
    // A member and not a local of write(), because the folder is deleted with this object and has
    // to last as long as the sheets opened from it.
    QTemporaryDir dir;
};

TEST_F(FormattedReportTest, StudentRowsAboveTheirDatesAcrossPages)
{
    auto sheet = write(studentRowsReport());
    // Counted from zero: six title rows lie above.
    EXPECT_EQ(sheet->headingRow(), 6);
    ASSERT_TRUE(restrictToDay(*sheet, Day));
    // After the restriction title rows, headings, student rows and the footer are not counted, nor
    // the row of 14.12.
    EXPECT_EQ(sheet->rowCount(), 3);
    const ImportCounts counts = importDetailedReport(*sheet, Day, list, students_, fx.prompter);
    EXPECT_EQ(lines(),
              (QStringList{QStringLiteral("101|Ali Yılmaz|9A|15.12.2026|D|1"),
                           QStringLiteral("102|Ayşe Kaya|9A|15.12.2026|N|0,5"),
                           QStringLiteral("999|Kayıtsız Öğrenci||15.12.2026|SY|1")}));
    EXPECT_EQ(fx.prompter.infos(), QStringList{QStringLiteral("3 adet kayıt bulundu")});
    EXPECT_EQ(counts.sheetRows, 3);
    // 999 is not in the phone book, yet counts as known here: the report itself gives a number and
    // a name. Only the class stays empty.
    EXPECT_EQ(counts.unknownStudent, 0);
}

TEST_F(FormattedReportTest, DatesBelowTheStudentsFirstRowAndRowsOfNoStudentReported)
{
    // With the title rows (as e-Okul writes them) and with them deleted, headings in row 1.
    for (const bool titles : {true, false}) {
        SCOPED_TRACE(titles);
        fx.prompter.clear();
        const QList<QStringList> rows = titles ? titleRows() + firstRowReport() : firstRowReport();
        // The messages name rows as the sheet numbers them, from 1. The first dated row is row 2
        // without titles and row 8 with them.
        const int shift = titles ? 6 : 0;
        auto sheet = write(rows);
        const ImportCounts counts = importDetailedReport(*sheet, Day, list, students_, fx.prompter);
        EXPECT_EQ(lines(),
                  (QStringList{QStringLiteral("101|Ali Yılmaz|9A|15.12.2026|F|1"),
                               QStringLiteral("104|Mehmet Öz|10B|15.12.2026|ÖY|0,5"),
                               QStringLiteral("105|Elif Çelik|11C|15.12.2026|G|1")}));
        // Before any student, another name without a number, and the row after it: told one by one.
        EXPECT_EQ(fx.prompter.infos(),
                  (QStringList{QStringLiteral("6 adet kayıt bulundu"), unknown(shift + 2, "D", "1"),
                               unknown(shift + 9, "D", "1"), unknown(shift + 10, "D", "1")}));
        // Six rows of the day split into three stored and three of no known student.
        EXPECT_EQ(counts.sheetRows, 6);
        EXPECT_EQ(counts.stored, 3);
        EXPECT_EQ(counts.unknownStudent, 3);
    }
}

TEST_F(FormattedReportTest, ManyRowsOfNoStudentAreOneList)
{
    // Three such rows were told one by one above; five are gathered into a single report with one
    // line for each.
    QList<QStringList> rows = titleRows();
    rows << HeadingsWithNumber;
    for (int i = 0; i < 5; ++i)
        rows << at({{'K', "15.12.2026"}, {'M', "D"}, {'O', "1"}});
    auto sheet = write(rows);
    importDetailedReport(*sheet, Day, list, students_, fx.prompter);
    EXPECT_TRUE(lines().isEmpty());
    const auto reports = fx.prompter.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, absence::MsgUnknownStudentList.arg(5));
    EXPECT_EQ(reports[0].lines.size(), 5);
    // Six title rows and the headings fill rows 1 to 7, so the five dated rows are 8 to 12.
    EXPECT_EQ(reports[0].lines[4], unknown(12, "D", "1"));
}

TEST(SheetHeadingRow, FoundAmongTheFirstRowsAndRepeatsPassedOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xlsx"));
    lumo::test::writeTableSheet(path,
                                {{QStringLiteral("Rapor")},
                                 {},
                                 {QStringLiteral("No"), QStringLiteral("Adı Soyadı")},
                                 {QStringLiteral("5"), QStringLiteral("Ali")},
                                 {QStringLiteral("No"), QStringLiteral("ADI SOYADI")},
                                 {QStringLiteral("6"), QStringLiteral("Can")}});
    // The workbook is a temporary that this statement drops, while the sheet is used until the end
    // of the test.
    auto sheet = Workbook::open(path)->sheet(QStringLiteral("Sayfa1"));
    // The names are found in any order and letter case. The result counts from zero, so 2 is the
    // third row; a search limited to two rows ends just before it and finds nothing.
    EXPECT_EQ(sheet->findHeadingRow({QStringLiteral("adı soyadı"), QStringLiteral("NO")}, 30), 2);
    EXPECT_EQ(sheet->findHeadingRow({QStringLiteral("Adı Soyadı")}, 2), std::nullopt);
    sheet->useHeadingRow(2);
    EXPECT_EQ(sheet->columnNames(), (QStringList{QStringLiteral("No"), QStringLiteral("Adı Soyadı")}));
    // The repeated headings still count as a row; leaving them out is up to the caller, who asks
    // isHeadingRepeat on each row. Here that passes over row 5 of the sheet.
    EXPECT_EQ(sheet->rowCount(), 3);
    QStringList seen;
    for (sheet->first(); !sheet->eof(); sheet->next())
        if (!sheet->isHeadingRepeat({QStringLiteral("No"), QStringLiteral("Adı Soyadı")}))
            seen << QString::number(sheet->sheetRowNumber()) + u':' + sheet->text(2);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("4:Ali"), QStringLiteral("6:Can")}));
}
