// Reading workbooks: both formats to the same names and typed values, the e-Okul layouts,
// sheet and column lookup, the day restriction, and the .xlsx details a writer library hides.

#include "imports/sheetreader.h"
#include "xlsxbuilder.h"

#include "core/errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::XlsxContent;

namespace {

// Opens workbooks through Workbook and compares sheet names, headings, typed cells and error
// messages with known values. Most tests take a SheetRows from openSheet() and either read it into
// a Grid with readAll() or walk it with first(), next() and eof(). The layout tests run once for
// each of .xls, .xlsx and .ods on the same expectations. Finer points of .xlsx are tested on
// packages built from raw XML, and habits of other .xls writers on a table of collected files.
// SheetRows counts columns from 1 while a Grid counts from 0, so g[r][c] is column c + 1.
QString fixture(const QString &name)
{
    return QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/") + name;
}

using Grid = std::vector<std::vector<Cell>>;

// Starts from the first row wherever the rows stood, and leaves them past the last one, so a
// caller that goes on reading has to call first() again. Under a day restriction it sees only the
// rows that remain.
Grid readAll(SheetRows &rows)
{
    Grid grid;
    for (rows.first(); !rows.eof(); rows.next()) {
        std::vector<Cell> line;
        for (int c = 1; c <= rows.columnCount(); ++c)
            line.push_back(rows.cell(c));
        grid.push_back(std::move(line));
    }
    return grid;
}

// The workbook is a temporary that is gone when this returns, so the rows have to hold whatever
// they need by themselves. RowsOutliveTheirWorkbook tests that on its own.
std::unique_ptr<SheetRows> openSheet(const QString &path, const QString &sheet)
{
    return Workbook::open(path)->sheet(sheet);
}

// Gives the message of the DataError that f throws. If nothing is thrown, the text in brackets
// makes the comparison fail visibly; any other exception passes through to the test framework.
QString dataErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DataError &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

Cell num(double v)
{
    return Cell::number(v);
}

Cell txt(const char16_t *v)
{
    return Cell::text(QString::fromUtf16(v));
}

// Base names that exist both as .xls and as .xlsx with the same content.
const char *const kFixtures[] = {"devamsizlik_toplam",    "devamsizlik_toplam_f4",
                                 "ayrintili_devamsizlik", "ayrintili_devamsizlik_metin",
                                 "gun_ici_devamsizlik",   "kayit_formu",
                                 "karisik_sutun"};

TEST(SheetBothFormats, ReadToTheSameNamesAndTypedValues)
{
    for (const char *base : kFixtures) {
        SCOPED_TRACE(base);
        const auto xls = Workbook::open(fixture(QString::fromLatin1(base) + QStringLiteral(".xls")));
        const auto xlsx = Workbook::open(fixture(QString::fromLatin1(base) + QStringLiteral(".xlsx")));
        EXPECT_EQ(xls->format(), Workbook::Format::Xls);
        EXPECT_EQ(xlsx->format(), Workbook::Format::Xlsx);
        // ASSERT, because the names of the first book are used to open the sheets of the second.
        ASSERT_EQ(xls->sheetNames(), xlsx->sheetNames());
        for (const QString &name : xls->sheetNames()) {
            SCOPED_TRACE(name.toStdString());
            const auto a = xls->sheet(name);
            const auto b = xlsx->sheet(name);
            EXPECT_EQ(a->columnNames(), b->columnNames());
            EXPECT_EQ(a->rowCount(), b->rowCount());
            const Grid ga = readAll(*a);
            const Grid gb = readAll(*b);
            // The loops below index both grids by the size of the first, so a different number of
            // rows has to stop the test here.
            ASSERT_EQ(ga.size(), gb.size());
            for (size_t r = 0; r < ga.size(); ++r)
                for (size_t c = 0; c < ga[r].size(); ++c)
                    EXPECT_EQ(ga[r][c], gb[r][c])
                        << "row " << r + 1 << " column " << c + 1 << ": " << ga[r][c].toText().toStdString() << " / "
                        << gb[r][c].toText().toStdString();
        }
    }
}

// The parameter is the file's extension with its point, and path() joins it to a base name, so one
// test body reads the same layout in all three formats.
class SheetEOkulLayout : public ::testing::TestWithParam<const char *> {
protected:
    QString path(const char *base) const { return fixture(QString::fromLatin1(base) + QString::fromLatin1(GetParam())); }
};

TEST_P(SheetEOkulLayout, AbsenceTotalsWithNumberColumn)
{
    const auto rows = openSheet(path("devamsizlik_toplam"), QStringLiteral("Sayfa1"));
    // A point in a heading is read as #: S.No becomes S#No.
    EXPECT_EQ(rows->columnNames(),
              (QStringList{QStringLiteral("S#No"), QStringLiteral("numarasI"), QStringLiteral("Adı Soyadı"),
                           QStringLiteral("Sınıfı"), QStringLiteral("Özürsüz"), QStringLiteral("Özürlü")}));
    EXPECT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->text(QStringLiteral("numarasI")), QStringLiteral("101"));
    // The lookup ignores case, so NUMARASI finds the heading numarasI.
    EXPECT_EQ(rows->integer(QStringLiteral("NUMARASI")), 101);
    EXPECT_EQ(rows->text(QStringLiteral("Özürlü")), QStringLiteral("1,5"));
    // 1.5 and 2 days. text() shows the fraction with a comma, while number() gives the value to
    // calculate with.
    EXPECT_DOUBLE_EQ(rows->number(QStringLiteral("Özürlü")) + rows->number(QStringLiteral("Özürsüz")), 3.5);
    EXPECT_EQ(rows->text(QStringLiteral("S#No")), QStringLiteral("1"));
}

TEST_P(SheetEOkulLayout, TitleRowAboveTheHeadingsBecomesTheHeadingRow)
{
    const auto rows = openSheet(path("devamsizlik_toplam_f4"), QStringLiteral("Sayfa1"));
    // The first row is taken for the headings whatever it holds. The title fills only the first
    // column, and the others are named F2 to F7 after their position.
    EXPECT_EQ(rows->columnNames(),
              (QStringList{QStringLiteral("ÖĞRENCİ DEVAMSIZLIK TOPLAMLARI"), QStringLiteral("F2"), QStringLiteral("F3"),
                           QStringLiteral("F4"), QStringLiteral("F5"), QStringLiteral("F6"), QStringLiteral("F7")}));
    EXPECT_FALSE(rows->hasColumn(QStringLiteral("numarasI")));
    // One of the three rows is the row with the real headings.
    EXPECT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->text(1), QStringLiteral("S.No")); // the real headings are the first row
    EXPECT_EQ(rows->text(QStringLiteral("F4")), QStringLiteral("Öğrenci No"));
    // Steps over the real headings, which read here as an ordinary row of texts, to the first
    // student.
    rows->next();
    EXPECT_EQ(rows->integer(QStringLiteral("F4")), 101);
    EXPECT_TRUE(rows->cell(QStringLiteral("F3")).isEmpty());
}

TEST_P(SheetEOkulLayout, DetailedReportWithNumberInColumnTwo)
{
    const auto rows = openSheet(path("ayrintili_devamsizlik"), QStringLiteral("Sheet1"));
    // From here on the rows act as if only those of this day existed: rowCount(), first() and
    // next() pass over the rest. The column is found without regard to case.
    rows->restrictToDay(QStringLiteral("TARİHİ"), QDate(2024, 3, 11));
    ASSERT_EQ(rows->rowCount(), 3);
    std::vector<qint64> numbers;
    for (rows->first(); !rows->eof(); rows->next())
        numbers.push_back(rows->wholeNumber(2).value_or(-1));
    EXPECT_EQ(numbers, (std::vector<qint64>{101, 102, 0}));
    rows->first();
    EXPECT_EQ(rows->text(QStringLiteral("adı soyadı")), QStringLiteral("AYŞE YILMAZ"));
    EXPECT_EQ(rows->text(QStringLiteral("türü")), QStringLiteral("Ö"));
    EXPECT_EQ(rows->cell(QStringLiteral("Tarihi")), Cell::date(QDate(2024, 3, 11)));
    rows->next();
    EXPECT_EQ(rows->text(QStringLiteral("GÜN SAYISI")), QStringLiteral("0,5"));
    // The number of the row in the sheet, not the position among the rows: the headings stand in
    // row 1, so the second data row is row 3.
    EXPECT_EQ(rows->sheetRowNumber(), 3);

    // A second restriction replaces the first instead of narrowing it, and puts the rows on the
    // first match, so column 2 can be read without first().
    rows->restrictToDay(QStringLiteral("tarihi"), QDate(2024, 3, 12));
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->wholeNumber(2), 215);
    rows->clearRestriction();
    // The three rows of 11 March and the one of 12 March.
    EXPECT_EQ(rows->rowCount(), 4);
}

TEST_P(SheetEOkulLayout, DetailedReportWithTextInColumnTwoAndDatesAsText)
{
    const auto rows = openSheet(path("ayrintili_devamsizlik_metin"), QStringLiteral("Sheet1"));
    rows->restrictToDay(QStringLiteral("TARİHİ"), QDate(2024, 3, 11));
    ASSERT_EQ(rows->rowCount(), 3); // "11.03.2024", "11.3.2024" and "11.03.2024 13:05"
    std::vector<qint64> numbers;
    for (rows->first(); !rows->eof(); rows->next()) {
        // Column 2 holds a text here, so wholeNumber() gives no value and the number has to come
        // from column 3. That is how the two report layouts can be told apart.
        EXPECT_FALSE(rows->wholeNumber(2)) << rows->text(2).toStdString();
        numbers.push_back(rows->wholeNumber(3).value_or(-1));
    }
    EXPECT_EQ(numbers, (std::vector<qint64>{101, 102, 318}));
    rows->restrictToDay(QStringLiteral("TARİHİ"), QDate(2024, 3, 12));
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->cell(3), Cell::text(QStringLiteral("215"))); // a number kept as text
    // The cell stays a text, but integer() converts a text that is a whole number.
    EXPECT_EQ(rows->integer(3), 215);
}

TEST_P(SheetEOkulLayout, InDayReport)
{
    const auto rows = openSheet(path("gun_ici_devamsizlik"), QStringLiteral("Sheet1"));
    EXPECT_EQ(rows->columnNames().first(), QStringLiteral("Öğr# No"));
    EXPECT_EQ(rows->integer(QStringLiteral("Öğr# No")), 101);
    EXPECT_EQ(rows->text(2), QStringLiteral("AYŞE YILMAZ"));
    // The cell has a time of day and is therefore a date-time, not a date.
    EXPECT_EQ(rows->cell(QStringLiteral("Tarihi")), Cell::dateTime(QDateTime(QDate(2024, 3, 11), QTime(8, 30))));
    EXPECT_EQ(rows->text(QStringLiteral("Nedeni")), QStringLiteral("Ö"));
    rows->next();
    EXPECT_EQ(rows->text(QStringLiteral("Miktarı")), QStringLiteral("0,5"));
    // The seconds are printed even when they are zero.
    EXPECT_EQ(rows->text(QStringLiteral("Tarihi")), QStringLiteral("11.03.2024 10:15:00"));
}

TEST_P(SheetEOkulLayout, RegistrationFormKeepsEveryCellType)
{
    const auto rows = openSheet(path("kayit_formu"), QStringLiteral("Sayfa1"));
    EXPECT_EQ(rows->columnNames(),
              (QStringList{QStringLiteral("OgrenciNo"), QStringLiteral("Adı"), QStringLiteral("Soyadı"),
                           QStringLiteral("Sınıfı"), QStringLiteral("F5"), QStringLiteral("Veli Cep Tel"),
                           QStringLiteral("Doğum Tarihi"), QStringLiteral("Kayıtlı"), QStringLiteral("Not Ort#")}));
    const Grid g = readAll(*rows);
    ASSERT_EQ(g.size(), 3u);
    // LibreOffice saves an Excel TRUE as the formula =TRUE(), whose stored value is the number 1.
    const bool ods = QLatin1StringView(GetParam()) == QLatin1StringView(".ods");
    // What .ods gives in place of the two Boolean values, so that one table of expected cells
    // serves all formats.
    const Cell yes = ods ? num(1) : Cell::boolean(true);
    const Cell no = ods ? num(0) : Cell::boolean(false);
    // In the order of the columns. The phone number is typed as a number and is too large for 32
    // bits, so it must not pass through an int on its way.
    const std::vector<Cell> first = {
        num(101), txt(u"Ayşe"), txt(u"Yılmaz"), txt(u"9/A"), txt(u"ikiz"), num(5321234567.0), Cell::date(QDate(2009, 5, 17)),
        yes,      num(85.5)};
    EXPECT_EQ(g[0], first);
    // 125 is stored as a text in this row and stays one, though the same column holds a number in
    // the row above. The missing fifth value is an empty cell, not an empty text.
    const std::vector<Cell> second = {txt(u"125"),
                                      txt(u"Şükrü"),
                                      txt(u"Işık"),
                                      txt(u"9/B"),
                                      Cell(),
                                      txt(u"0532 123 45 67"),
                                      Cell::date(QDate(2008, 12, 31)),
                                      no,
                                      num(90)};
    EXPECT_EQ(g[1], second);
    EXPECT_EQ(g[2][0], txt(u"A-12"));
    // Index 4 is column 5. The row ends after four values, but it still has a cell for every
    // heading.
    for (size_t c = 4; c < g[2].size(); ++c)
        EXPECT_TRUE(g[2][c].isEmpty());
    // Written out in full, without an exponent or decimals, so that it can be used as a phone
    // number.
    EXPECT_EQ(first[5].toText(), QStringLiteral("5321234567"));
}

TEST_P(SheetEOkulLayout, MixedColumnReadsEveryTypeWhereverItStands)
{
    const auto rows = openSheet(path("karisik_sutun"), QStringLiteral("Sayfa1"));
    const Grid g = readAll(*rows);
    ASSERT_EQ(g.size(), 13u);
    // Nine rows of numbers come before the first text. A reader that settled a column's type from
    // its first rows would lose the texts that follow.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(g[size_t(i)][1], num((i + 1) * 10));
        EXPECT_EQ(g[size_t(i)][2], num((i + 1) * 20)); // a formula's last result
    }
    EXPECT_EQ(g[9][1], txt(u"on"));
    EXPECT_EQ(g[9][2], txt(u"yazı"));
    EXPECT_EQ(g[10][1], txt(u" 110 "));
    // The blanks stay in the text and are ignored only when it is converted.
    EXPECT_EQ(g[10][1].toWholeNumber(), 110);
    EXPECT_EQ(g[10][2], num(33));
    EXPECT_EQ(g[11][1], txt(u"12a"));
    EXPECT_EQ(g[11][2], txt(u"büyük"));
    EXPECT_EQ(g[12][1], num(12.75));
    EXPECT_TRUE(g[12][2].isEmpty());
}

TEST_P(SheetEOkulLayout, SheetsAreFoundAsExcelFindsThem)
{
    const auto book = Workbook::open(path("kayit_formu"));
    EXPECT_EQ(book->sheetNames(),
              (QStringList{QStringLiteral("Sayfa1"), QStringLiteral("Açıklama"), QStringLiteral("ÖĞRENCİ LİSTESİ")}));
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"sayfa1", u"Sayfa1"},
        {u"SAYFA1", u"Sayfa1"},
        {u"AÇIKLAMA", u"Açıklama"},
        {u"öğrenci listesi", u"ÖĞRENCİ LİSTESİ"},
        {u"Öğrenci Listesi", u"ÖĞRENCİ LİSTESİ"},
        {u" Sayfa1 ", u"Sayfa1"},
        {u"ogrenci listesi", u""},
        {u"Sheet1", u""},
    };
    for (const auto &[asked, found] : cases) {
        SCOPED_TRACE(QString::fromUtf16(asked).toStdString());
        EXPECT_EQ(book->findSheet(QString::fromUtf16(asked)), QString::fromUtf16(found));
    }
    const auto rows = book->sheet(QStringLiteral("öğrenci listesi"));
    // The sheet reports the name as the file writes it, not as it was asked for.
    EXPECT_EQ(rows->sheetName(), QStringLiteral("ÖĞRENCİ LİSTESİ"));
    EXPECT_EQ(rows->text(QStringLiteral("isim")), QStringLiteral("İlker"));
}

// Test names may not contain a point, so + 1 skips it and the tests end in /xls, /xlsx and /ods.
INSTANTIATE_TEST_SUITE_P(SheetFormats, SheetEOkulLayout, ::testing::Values(".xls", ".xlsx", ".ods"),
                         [](const auto &info) { return std::string(info.param + 1); });

TEST(SheetFormatChoice, ContentDecidesNotTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *source;
        const char *copy;
        Workbook::Format format;
    };
    // Copies of real workbooks under a name that tells the wrong format, or none at all.
    const Case cases[] = {
        {"kayit_formu.xls", "LISTE.XLSX", Workbook::Format::Xls},
        {"kayit_formu.xlsx", "x.xls", Workbook::Format::Xlsx},
        {"kayit_formu.xlsx", "uzantisiz", Workbook::Format::Xlsx},
        {"kayit_formu.xls", "liste.xlsx.bak", Workbook::Format::Xls},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.copy);
        const QString copy = dir.filePath(QString::fromLatin1(c.copy));
        ASSERT_TRUE(QFile::copy(fixture(QString::fromLatin1(c.source)), copy));
        const auto book = Workbook::open(copy);
        EXPECT_EQ(book->format(), c.format);
        // Reading a cell shows that the right reader was not only named but also used.
        EXPECT_EQ(book->sheet(QStringLiteral("Sayfa1"))->text(QStringLiteral("Adı")), QStringLiteral("Ayşe"));
    }
}

TEST(SheetRowsUse, NavigationAndMessages)
{
    auto rows = openSheet(fixture(QStringLiteral("kayit_formu.xlsx")), QStringLiteral("Sayfa1"));
    // Column numbers start at 1, so 0 is free to mean that there is no such column. Only
    // columnIndex() answers that way; cell() throws instead.
    EXPECT_EQ(rows->columnIndex(QStringLiteral("sınıfı")), 4);
    EXPECT_EQ(rows->columnIndex(QStringLiteral(" Adı ")), 2); // blanks count only when nothing matches exactly
    EXPECT_EQ(rows->columnIndex(QStringLiteral("Yok")), 0);
    EXPECT_EQ(dataErrorOf([&] { rows->cell(QStringLiteral("Yok")); }),
              QStringLiteral("\"Sayfa1\" sayfasında \"Yok\" adlı bir sütun yok."));
    // The sheet has nine columns, so 10 lies just past the end and 0 just before the start.
    EXPECT_EQ(dataErrorOf([&] { rows->cell(10); }), QStringLiteral("\"Sayfa1\" sayfasında 10. sütun yok."));
    EXPECT_EQ(dataErrorOf([&] { rows->cell(0); }), QStringLiteral("\"Sayfa1\" sayfasında 0. sütun yok."));

    // Two steps from the first data row, which is sheet row 2, lead to row 4 with its number A-12.
    rows->next();
    rows->next();
    EXPECT_EQ(rows->sheetRowNumber(), 4);
    // The message gives the value, sheet, row and column, so that the user can find the cell.
    // integer() and number() differ in what they say the value could not become.
    EXPECT_EQ(dataErrorOf([&] { rows->integer(QStringLiteral("OgrenciNo")); }),
              QStringLiteral("\"A-12\" değeri tam sayıya çevrilemedi (\"Sayfa1\" sayfası, 4. satır, \"OgrenciNo\" sütunu)."));
    EXPECT_EQ(dataErrorOf([&] { rows->number(1); }),
              QStringLiteral("\"A-12\" değeri sayıya çevrilemedi (\"Sayfa1\" sayfası, 4. satır, \"OgrenciNo\" sütunu)."));
    // An empty cell counts as 0, while a text that is no number throws as above.
    EXPECT_EQ(rows->integer(QStringLiteral("Veli Cep Tel")), 0); // empty reads as 0
    EXPECT_DOUBLE_EQ(rows->number(QStringLiteral("Not Ort#")), 0.0);
    rows->next();
    EXPECT_TRUE(rows->eof());
    // A further step at the end changes nothing; only reading a cell there is an error.
    rows->next();
    EXPECT_TRUE(rows->eof());
    EXPECT_EQ(dataErrorOf([&] { rows->cell(1); }), QStringLiteral("\"Sayfa1\" sayfasında okunacak satır kalmadı."));
    rows->first();
    EXPECT_EQ(rows->text(1), QStringLiteral("101"));

    // The column is looked up before anything changes, so after the error all rows are still
    // there.
    EXPECT_EQ(dataErrorOf([&] { rows->restrictToDay(QStringLiteral("TARİH"), QDate(2024, 3, 11)); }),
              QStringLiteral("\"Sayfa1\" sayfasında \"TARİH\" adlı bir sütun yok."));
    EXPECT_FALSE(rows->isRestricted());
    rows->restrictToDay(QStringLiteral("Doğum Tarihi"), QDate(2008, 12, 31));
    EXPECT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->text(QStringLiteral("Adı")), QStringLiteral("Şükrü"));
}

TEST(SheetRowsUse, RowsOutliveTheirWorkbook)
{
    // The block below destroys the workbook before the rows are read, for each of the two readers.
    for (const char *file : {"ayrintili_devamsizlik.xls", "ayrintili_devamsizlik.xlsx"}) {
        SCOPED_TRACE(file);
        std::unique_ptr<SheetRows> rows;
        {
            const auto book = Workbook::open(fixture(QString::fromLatin1(file)));
            rows = book->sheet(QStringLiteral("Sheet1"));
        }
        EXPECT_EQ(rows->rowCount(), 4);
        EXPECT_EQ(rows->text(QStringLiteral("ADI SOYADI")), QStringLiteral("AYŞE YILMAZ"));
    }
}

TEST(SheetDate1904, BothFormatsReadTheSameDays)
{
    QTemporaryDir dir;
    XlsxContent book;
    // Serial numbers then count from 1 January 1904 as day 0, which is 1,462 days later than in
    // the usual system.
    book.date1904 = true;
    book.numFmts = QStringLiteral("<numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy\"/>"
                                  "<numFmt numFmtId=\"165\" formatCode=\"dd.mm.yyyy hh:mm\"/>");
    // Style 1 of a cell takes the first number format listed here and style 2 the second.
    book.cellXfs = {164, 165};
    book.sharedStrings = {QStringLiteral("<t>Tarih</t>"), QStringLiteral("<t>Tarih Saat</t>")};
    book.sheets = {
        {QStringLiteral("Sayfa1"),
         QStringLiteral(
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
             "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>43900</v></c><c r=\"B2\" s=\"2\"><v>43900.3541666667</v></c></row>"
             "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>1</v></c><c r=\"B3\" s=\"2\"><v>35123.9993055556</v></c></row>")}};
    const QString xlsx = dir.filePath(QStringLiteral("tarih_1904.xlsx"));
    lumo::test::writeXlsx(xlsx, book);

    // 43900 in the 1904 system is the day that 45362 is in the usual one, 11 March 2024. The
    // fraction .3541666667 is 8.5 of 24 hours, and .9993055556 is one minute before midnight.
    // Serial 1 is 2 January 1904, as 1 January is day 0.
    const Grid expected = {
        {Cell::date(QDate(2024, 3, 11)), Cell::dateTime(QDateTime(QDate(2024, 3, 11), QTime(8, 30)))},
        {Cell::date(QDate(1904, 1, 2)), Cell::dateTime(QDateTime(QDate(2000, 2, 29), QTime(23, 59)))},
    };
    for (const QString &path : {fixture(QStringLiteral("tarih_1904.xls")), xlsx}) {
        SCOPED_TRACE(path.toStdString());
        auto rows = openSheet(path, QStringLiteral("Sayfa1"));
        EXPECT_EQ(readAll(*rows), expected);
        // The restriction compares days after the conversion; on raw serials it would find nothing
        // here.
        rows->restrictToDay(QStringLiteral("Tarih"), QDate(2024, 3, 11));
        EXPECT_EQ(rows->rowCount(), 1);
    }
}

// Builds .xlsx files from raw sheet XML, so that a test decides on each attribute and can leave
// out what a writer library would always add. oneSheet() wraps the rows of one sheet, and read()
// writes the package and opens the sheet again.
class SheetXlsxDetails : public ::testing::Test {
protected:
    std::unique_ptr<SheetRows> read(const XlsxContent &book, const QString &sheet = QStringLiteral("Sayfa1"))
    {
        // Counts up, so that a test which builds several books does not write over one it has
        // already opened.
        const QString path = m_dir.filePath(QStringLiteral("t%1.xlsx").arg(++m_count));
        lumo::test::writeXlsx(path, book);
        return openSheet(path, sheet);
    }
    static XlsxContent oneSheet(const QString &cells)
    {
        XlsxContent book;
        book.sheets = {{QStringLiteral("Sayfa1"), cells}};
        return book;
    }
    QTemporaryDir m_dir;
    int m_count = 0;
};

TEST_F(SheetXlsxDetails, SparseCellsLandInTheirPositions)
{
    // Data starts at B2; column D and row 4 are missing; row 5 skips to E.
    const auto rows = read(oneSheet(QStringLiteral(
        "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>Ad</t></is></c><c r=\"C2\" t=\"inlineStr\"><is><t>No</t></is></c>"
        "<c r=\"E2\" t=\"inlineStr\"><is><t>Not</t></is></c></row>"
        "<row r=\"3\"><c r=\"C3\"><v>7</v></c></row>"
        "<row r=\"5\"><c r=\"B5\" t=\"inlineStr\"><is><t>Son</t></is></c><c r=\"E5\"><v>9</v></c></row>")));
    // The columns start at the first one in use, so B is column 1. The heading missing in D is F3
    // after its place in this area, although D is the fourth letter.
    EXPECT_EQ(rows->columnNames(),
              (QStringList{QStringLiteral("Ad"), QStringLiteral("No"), QStringLiteral("F3"), QStringLiteral("Not")}));
    // Row 4 is not in the file but lies between rows that are, and is read as a row of empty
    // cells. Dropping it would shift the row numbers used in messages.
    const Grid expected = {{Cell(), num(7), Cell(), Cell()},
                           {Cell(), Cell(), Cell(), Cell()},
                           {txt(u"Son"), Cell(), Cell(), num(9)}};
    EXPECT_EQ(readAll(*rows), expected);
    rows->first();
    EXPECT_EQ(rows->sheetRowNumber(), 3);
}

TEST_F(SheetXlsxDetails, CellsWithoutReferencesFollowEachOther)
{
    // A cell without a reference stands right after the one before it, also after one that has its
    // own: 1 goes to A, 3 to C as written, and 4 to D.
    const auto rows = read(
        oneSheet(QStringLiteral("<row><c t=\"inlineStr\"><is><t>A</t></is></c><c t=\"inlineStr\"><is><t>B</t></is></c></row>"
                                "<row><c><v>1</v></c><c r=\"C2\"><v>3</v></c><c><v>4</v></c></row>")));
    EXPECT_EQ(rows->columnNames(),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("F3"), QStringLiteral("F4")}));
    EXPECT_EQ(readAll(*rows), (Grid{{num(1), Cell(), num(3), num(4)}}));
}

TEST_F(SheetXlsxDetails, RowsOutOfOrderAreSorted)
{
    // Row 1 gives the heading although it stands second in the file, so the rows are put in order
    // before the headings are taken.
    const auto rows = read(oneSheet(QStringLiteral("<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"
                                                   "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>N</t></is></c></row>"
                                                   "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>")));
    EXPECT_EQ(readAll(*rows), (Grid{{num(2)}, {num(3)}}));
}

TEST_F(SheetXlsxDetails, EveryKindOfCellValue)
{
    // With t="s" the value is an index into sharedStrings below, starting at 0; index 0 is the
    // heading. Rows 2 to 14 match the entries of expected in order.
    XlsxContent book = oneSheet(QStringLiteral(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>" // rich text runs
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c></row>" // phonetic reading left out
        "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><r><t>iç</t></r><r><t xml:space=\"preserve\"> metin</t></r></is></c></row>"
        "<row r=\"5\"><c r=\"A5\" t=\"str\"><f>A1&amp;\"x\"</f><v>Öğr. Nox</v></c></row>" // formula text result
        "<row r=\"6\"><c r=\"A6\"><f>1+1</f><v>2</v></c></row>"                           // formula number result
        "<row r=\"7\"><c r=\"A7\" t=\"b\"><v>1</v></c></row>"
        "<row r=\"8\"><c r=\"A8\" t=\"b\"><v>0</v></c></row>"
        "<row r=\"9\"><c r=\"A9\" t=\"e\"><v>#N/A</v></c></row>" // errors read as empty
        "<row r=\"10\"><c r=\"A10\" t=\"d\"><v>2024-03-11T08:30:00</v></c></row>"
        "<row r=\"11\"><c r=\"A11\" t=\"s\"><v>3</v></c></row>"  // empty shared string
        "<row r=\"12\"><c r=\"A12\" t=\"s\"><v>99</v></c></row>" // no such shared string
        "<row r=\"13\"><c r=\"A13\"><v>1.5E3</v></c></row>"
        "<row r=\"14\"><c r=\"A14\" s=\"7\"><v>12</v></c></row>")); // unknown style
    book.sharedStrings = {QStringLiteral("<t>Öğr. No</t>"),
                          QStringLiteral("<r><rPr><b/></rPr><t>kalın</t></r><r><t xml:space=\"preserve\"> ince</t></r>"),
                          QStringLiteral("<t>東京</t><rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh>"),
                          QStringLiteral("<t/>")};
    const auto rows = read(book);
    EXPECT_EQ(rows->columnNames(), QStringList{QStringLiteral("Öğr# No")});
    // The formula's text keeps its point, since only headings have it replaced. The error value,
    // the empty shared string and index 99, for which there is no string, all read as empty cells.
    // A style number that the file does not define leaves 12 a plain number.
    const Grid expected = {{txt(u"kalın ince")},
                           {txt(u"東京")},
                           {txt(u"iç metin")},
                           {txt(u"Öğr. Nox")},
                           {num(2)},
                           {Cell::boolean(true)},
                           {Cell::boolean(false)},
                           {Cell()},
                           {Cell::dateTime(QDateTime(QDate(2024, 3, 11), QTime(8, 30)))},
                           {Cell()},
                           {Cell()},
                           {num(1500)},
                           {num(12)}};
    EXPECT_EQ(readAll(*rows), expected);
}

TEST_F(SheetXlsxDetails, NumberFormatsDecideDates)
{
    struct Case {
        const char16_t *format; // custom code, or empty for the built-in id
        int id;
        Cell expected;
    };
    // The day of serial 45362. The fraction .75 is 18:00.
    const QDate day(2024, 3, 11);
    // The format alone decides the type of one and the same value. A format with only a day drops
    // the time. One with only a time drops the day and puts 30 December 1899 in its place. Letters
    // in quotes, in square brackets or after a backslash are not date letters, so the last g-ü-n,
    // Red and \m formats leave a number.
    const Case cases[] = {
        {u"", 14, Cell::date(day)},
        {u"", 22, Cell::dateTime(QDateTime(day, QTime(18, 0)))},
        {u"", 20, Cell::dateTime(QDateTime(QDate(1899, 12, 30), QTime(18, 0)))},
        {u"", 0, num(45362.75)},
        {u"", 4, num(45362.75)},
        {u"dd.mm.yyyy", 164, Cell::date(day)},
        {u"d mmmm yyyy dddd", 165, Cell::date(day)},
        {u"[$-41F]dd/mm/yyyy;@", 166, Cell::date(day)},
        {u"dd.mm.yyyy hh:mm", 167, Cell::dateTime(QDateTime(day, QTime(18, 0)))},
        {u"hh:mm:ss", 168, Cell::dateTime(QDateTime(QDate(1899, 12, 30), QTime(18, 0)))},
        {u"#,##0.00\" gün\"", 169, num(45362.75)},
        {u"[Red]0.00", 170, num(45362.75)},
        {u"0\\m", 171, num(45362.75)},
        {u"General", 14, num(45362.75)}, // a custom code given for a built-in id wins
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.format).toStdString() + " " + std::to_string(c.id));
        XlsxContent book = oneSheet(QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>T</t></is></c></row>"
                                                   "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45362.75</v></c></row>"));
        // A format code can contain quotes, which would end the XML attribute it is put into.
        const QString code = QString::fromUtf16(c.format).toHtmlEscaped();
        // Without an entry in numFmts the id keeps its built-in meaning, which the cases with an
        // empty code test.
        if (!code.isEmpty())
            book.numFmts = QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"%2\"/>").arg(c.id).arg(code);
        book.cellXfs = {c.id};
        EXPECT_EQ(read(book)->cell(1), c.expected);
    }
}

TEST_F(SheetXlsxDetails, DurationsTimesAndSerialsBelowOne)
{
    // Column A: [h]:mm:ss, B: dd.mm.yyyy, C: a t="d" cell.
    for (bool date1904 : {false, true}) {
        SCOPED_TRACE(date1904);
        XlsxContent book = oneSheet(QStringLiteral(
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Süre</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Gün</t></is></c>"
            "<c r=\"C1\" t=\"inlineStr\"><is><t>Saat</t></is></c></row>"
            "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>10.632060185185185</v></c><c r=\"B2\" s=\"2\"><v>0</v></c>"
            "<c r=\"C2\" t=\"d\"><v>10:10:10</v></c></row>"
            "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>0.25</v></c><c r=\"B3\" s=\"2\"><v>-1</v></c>"
            "<c r=\"C3\" t=\"d\"><v>2024-03-11T10:10:10</v></c></row>"));
        book.numFmts = QStringLiteral("<numFmt numFmtId=\"164\" formatCode=\"[h]:mm:ss\"/>");
        book.cellXfs = {164, 14};
        book.date1904 = date1904;
        const QDate epoch(1899, 12, 30);
        // The same for both date systems. Counted from 30 December 1899, 10.632060185185185 is 9
        // January 1900 and 54,610 seconds, which is 15:10:10. The serials 0 and 0.25 have no day
        // of their own and fall on the epoch, in the 1904 system too. A negative serial is no date
        // and stays a number, and a t="d" cell with only a time gets the epoch as its day.
        const Grid expected = {
            {Cell::dateTime(QDateTime(QDate(1900, 1, 9), QTime(15, 10, 10))), Cell::dateTime(QDateTime(epoch, QTime(0, 0))),
             Cell::dateTime(QDateTime(epoch, QTime(10, 10, 10)))},
            {Cell::dateTime(QDateTime(epoch, QTime(6, 0))), num(-1),
             Cell::dateTime(QDateTime(QDate(2024, 3, 11), QTime(10, 10, 10)))},
        };
        EXPECT_EQ(readAll(*read(book)), expected);
    }
}

TEST_F(SheetXlsxDetails, TextsAreXstringsWithXmlLineEnds)
{
    struct Case {
        const char *xml; // the content of one <si>, and of one inline string
        QString expected;
    } cases[] = {
        {"<t>abc_x000D_</t>", QStringLiteral("abc\r")},
        {"<t>_x001B_</t>", QStringLiteral("\x1B")},
        {"<t>Rich Text_x000d_\r\nTest</t>", QStringLiteral("Rich Text\r\nTest")}, // lower-case hex, then a literal line end
        {"<t>_x005F_x0041_</t>", QStringLiteral("_x0041_")},                      // an escaped "_" leaves the rest as it is
        {"<t>_x00 1_ _xZZZZ_ _x12</t>", QStringLiteral("_x00 1_ _xZZZZ_ _x12")},  // not escapes
        {"<t>a\r\nb\rc\nd</t>", QStringLiteral("a\nb\nc\nd")},                    // literal line ends become LF
        {"<t>e&#13;&#10;f</t>", QStringLiteral("e\r\nf")},                        // a CR written as a reference stays
        {"<t><![CDATA[g\r\nh]]></t>", QStringLiteral("g\nh")},
        {"<r><t>i_x000D_</t></r><r><t xml:space=\"preserve\">\r\nj</t></r>", QStringLiteral("i\r\nj")},
    };
    // Each text is put in the file twice, as a shared string and inside the cell, and must read
    // the same both ways. Escapes of the form _xHHHH_ are decoded after the XML line ends are
    // settled: _x000d_ before a literal CR LF gives one CR and one LF. _x005F_ is the underscore
    // itself, and what follows it is not decoded a second time.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml);
        XlsxContent book = oneSheet(QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>T</t></is></c></row>"
                                                   "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>"
                                                   "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is>%1</is></c></row>")
                                        .arg(QString::fromUtf8(c.xml)));
        book.sharedStrings = {QString::fromUtf8(c.xml)};
        const auto rows = read(book);
        // cellAtRow() counts data rows from 0 and columns from 1 and does not need the rows to
        // stand there: row 0 is sheet row 2, the shared string.
        EXPECT_EQ(rows->cellAtRow(0, 1), Cell::text(c.expected)) << "shared";
        EXPECT_EQ(rows->cellAtRow(1, 1), Cell::text(c.expected)) << "inline";
    }
    // a formula's text result is one too
    const auto rows = read(
        oneSheet(QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>T</t></is></c></row>"
                                "<row r=\"2\"><c r=\"A2\" t=\"str\"><f>A1</f><v>x_x000A_y</v></c></row>")));
    EXPECT_EQ(rows->cellAtRow(0, 1), txt(u"x\ny"));
}

TEST_F(SheetXlsxDetails, Date1904SurvivesTheExtensionListOfExcel2013)
{
    XlsxContent book = oneSheet(QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Doğum</t></is></c></row>"
                                               "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>43900</v></c></row>"));
    book.cellXfs = {14};
    book.date1904 = true;
    // The parts are changed as text before they are zipped, since the added element is not part of
    // what XlsxContent describes here.
    auto parts = lumo::test::xlsxParts(book);
    // The extension holds a second element called workbookPr, in another namespace and without
    // date1904. A reader that went by the local name alone would reset the flag there.
    for (auto &part : parts)
        if (part.name == u"xl/workbook.xml")
            part.data.replace("</workbook>",
                              "<extLst><ext uri=\"{140A7094-0E35-4892-8432-C4D2E57EDEB5}\" "
                              "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
                              "<x15:workbookPr chartTrackingRefBase=\"1\"/></ext></extLst></workbook>");
    const QString path = m_dir.filePath(QStringLiteral("mac.xlsx"));
    lumo::test::writeZip(path, parts);
    // With the flag lost, 43900 would read as 10 March 2020.
    EXPECT_EQ(openSheet(path, QStringLiteral("Sayfa1"))->cellAtRow(0, 1), Cell::date(QDate(2024, 3, 11)));
}

TEST_F(SheetXlsxDetails, HeadingNames)
{
    XlsxContent book = oneSheet(QStringLiteral(
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>S.No</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>   </t></is></c>"
        "<c r=\"C1\"><v>2024</v></c><c r=\"D1\" s=\"1\"><v>45362</v></c><c r=\"E1\" t=\"inlineStr\"><is><t>a.b.c</t></is></c>"
        "<c r=\"G1\" t=\"inlineStr\"><is><t>Son</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"));
    book.cellXfs = {14};
    // A heading of blanks only counts as missing, like the absent F1, and both are named after
    // their position. A number or a date becomes its text first and then has its points replaced:
    // 11.03.2024 gives 11#03#2024.
    EXPECT_EQ(read(book)->columnNames(),
              (QStringList{QStringLiteral("S#No"), QStringLiteral("F2"), QStringLiteral("2024"), QStringLiteral("11#03#2024"),
                           QStringLiteral("a#b#c"), QStringLiteral("F6"), QStringLiteral("Son")}));
}

TEST_F(SheetXlsxDetails, OtherPackagesAndSheetKinds)
{
    // The strict variant of the format uses other namespaces; chart sheets are left out.
    auto parts = lumo::test::xlsxParts(
        oneSheet(QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Ad</t></is></c></row>"
                                "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Ece</t></is></c></row>")));
    // Rewrites the namespaces in all parts, then adds a chart sheet in two places that belong
    // together: the entry in the sheet list and the relationship it points to through rIdC. The
    // relationship's type is what marks it as a chart.
    for (auto &part : parts) {
        part.data.replace("http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                          "http://purl.oclc.org/ooxml/spreadsheetml/main");
        part.data.replace("http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                          "http://purl.oclc.org/ooxml/officeDocument/relationships");
        if (part.name == u"xl/workbook.xml")
            part.data.replace("</sheets>", "<sheet name=\"Grafik1\" sheetId=\"9\" r:id=\"rIdC\"/></sheets>");
        if (part.name == u"xl/_rels/workbook.xml.rels")
            part.data.replace("</Relationships>",
                              "<Relationship Id=\"rIdC\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/"
                              "chartsheet\" Target=\"/xl/chartsheets/sheet1.xml\"/></Relationships>");
    }
    const QString path = m_dir.filePath(QStringLiteral("strict.xlsx"));
    lumo::test::writeZip(path, parts);
    const auto book = Workbook::open(path);
    // Grafik1 must not be listed. The package holds no part for it, so leaving it out may not
    // depend on opening it.
    EXPECT_EQ(book->sheetNames(), QStringList{QStringLiteral("Sayfa1")});
    EXPECT_EQ(book->sheet(QStringLiteral("Sayfa1"))->text(QStringLiteral("ad")), QStringLiteral("Ece"));
}

TEST_F(SheetXlsxDetails, EmptySheetHasNoColumnsAndNoRows)
{
    // No cell means no heading row either. The rows are at their end from the start, without an
    // error.
    const auto rows = read(oneSheet(QString()));
    EXPECT_EQ(rows->columnCount(), 0);
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_TRUE(rows->eof());
}

} // namespace

namespace {

// Real .xls files from other writers (tests/fixtures/real, attribution in its README.tsv), each
// with a habit of its writer that the reader once refused or misread.
TEST(SheetRealXls, WritersHabitsAreRead)
{
    // One file and the habit it stands for. The checks are optional: an empty headings list, a row
    // of -1 and a columnCount of -1 each switch one off. The same file may appear more than once
    // to check several cells.
    struct Case {
        const char *file;
        const char *habit;
        QStringList sheets;
        QString sheet;
        QStringList headings; // the first ones
        int row;              // a cell to check, -1 for none
        int column;
        Cell expected;
        int columnCount = -1; // checked when not -1
    };
    const Case cases[] = {
        {"real/tests_capitalized_wbook_stream.xls",
         "BIFF8 stream named BOOK in capitals, in the mini stream",
         {QStringLiteral("Sheet1")},
         QStringLiteral("Sheet1"),
         {},
         -1,
         0,
         Cell()},
        {"real/tests_empty-string.xls",
         "an empty string in the shared string table",
         {QStringLiteral("Sheet1")},
         QStringLiteral("Sheet1"),
         {QStringLiteral("False")},
         -1,
         0,
         Cell()},
        {"real/test-data_spreadsheet_47251.xls",
         "the file ends inside its last sector",
         {QStringLiteral("AuctionSummary")},
         QStringLiteral("AuctionSummary"),
         {QStringLiteral("Auction Summary (Public Issues Only)"), QStringLiteral("F2")},
         1,
         1,
         txt(u"Auction date range: 12/16/2009 - 12/16/2009 Deadline All")},
        {"real/test-data_spreadsheet_49612.xls",
         "the workbook stream is not the first in the mini stream",
         {QStringLiteral("Sheet1"), QStringLiteral("Sheet2"), QStringLiteral("Sheet3")},
         QStringLiteral("Sheet1"),
         {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")},
         -1,
         0,
         Cell()},
        {"real/test-data_spreadsheet_testArraysAndTables.xls",
         "a table formula's text result after its TABLE record",
         {QStringLiteral("Sheet1")},
         QStringLiteral("Sheet1"),
         {QStringLiteral("Arrays")},
         25,
         3,
         txt(u"103a")},
        {"real/test-data_spreadsheet_testArraysAndTables.xls",
         "the same, further down",
         {QStringLiteral("Sheet1")},
         QStringLiteral("Sheet1"),
         {QStringLiteral("Arrays")},
         39,
         3,
         txt(u"9aa")},
        {"real/test-data_spreadsheet_49761.xls",
         "a NaN number is no value: the sheet's one cell is empty",
         {QStringLiteral("Sheet0")},
         QStringLiteral("Sheet0"),
         {},
         -1,
         0,
         Cell(),
         0},
        {"real/tests_biff5_write.xls",
         "Excel 5.0/95 (BIFF5): texts in the code page, no shared strings",
         {QStringLiteral("SheetJS")},
         QStringLiteral("SheetJS"),
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
         1,
         1,
         txt(u"foo")},
        {"real/tests_biff5_write.xls",
         "BIFF5 date",
         {QStringLiteral("SheetJS")},
         QStringLiteral("SheetJS"),
         {},
         1,
         3,
         Cell::date(QDate(2014, 2, 19))},
        {"../../data/veriler/SMSKayit.xls",
         "the registration form the program ships",
         {QStringLiteral("Sayfa1"), QStringLiteral("Açıklama")},
         QStringLiteral("Sayfa1"),
         {QStringLiteral("Sıra No"), QStringLiteral("OgrenciNo"), QStringLiteral("Adı Soyadı")},
         -1,
         0,
         Cell()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.habit);
        // An exception is turned into a failure of this one case, so the files after it are still
        // tried.
        try {
            // The path is joined to the fixture folder as it stands, which is why ../../data leads
            // to the form in the project's own data folder.
            const auto book = Workbook::open(fixture(QString::fromLatin1(c.file)));
            EXPECT_EQ(book->sheetNames(), c.sheets);
            const auto rows = book->sheet(c.sheet);
            // Compares only as many headings as the case lists, so a wide sheet needs just its
            // first ones.
            EXPECT_EQ(rows->columnNames().mid(0, c.headings.size()), c.headings);
            if (c.row >= 0) {
                // The row counts from 0 below the headings and the column from 1.
                EXPECT_EQ(rows->cellAtRow(c.row, c.column), c.expected);
            }
            if (c.columnCount >= 0) {
                EXPECT_EQ(rows->columnCount(), c.columnCount);
            }
        } catch (const DataError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

} // namespace
