// Broken, hostile and oversized input: always a clear Turkish answer naming the file or the sheet,
// never a crash, a hang or unbounded memory.

#include "imports/sheetreader.h"
#include "xlsxbuilder.h"

#include "core/errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>

#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::XlsxContent;
using lumo::test::ZipPart;

namespace {

// Most tests build or patch a workbook in a temporary folder, read it through messageOf and
// compare the complete message, so a change of wording in the reader shows up here. Inputs come
// from fixtures altered at byte level, from plain bytes, or from a small valid .xlsx with one part
// replaced, so that a single defect is tested at a time. Where odd input must still be readable,
// contentOf compares the cells with those of the untouched fixture or the test looks at the rows
// directly.
QString fixture(const QString &name)
{
    return QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/") + name;
}

QByteArray fixtureBytes(const char *name)
{
    QFile f(fixture(QString::fromLatin1(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens the workbook and reads every cell of the sheet; the message of the first error.
QString messageOf(const QString &path, const QString &sheet = QStringLiteral("Sayfa1"), const SheetLimits &limits = {})
{
    try {
        // Opening, choosing the sheet and walking the cells are all inside the try, so a test need
        // not know at which stage the reader notices the defect.
        const auto book = Workbook::open(path, limits);
        const auto rows = book->sheet(sheet);
        for (rows->first(); !rows->eof(); rows->next())
            for (int c = 1; c <= rows->columnCount(); ++c)
                rows->cell(c);
    } catch (const DataError &e) {
        return e.message();
    } catch (const FileError &e) {
        // The prefix lets a test tell a file that could not be reached from one whose content was
        // rejected.
        return QStringLiteral("FileError: ") + e.message();
    }
    return QStringLiteral("(read)");
}

// %1 is the bare file name, without its folder.
const QString kNotWorkbook = QStringLiteral(
    "\"%1\" okunabilen bir çalışma kitabı değil. Excel 97-2003 (.xls), Excel (.xlsx) ve OpenDocument (.ods, .fods) "
    "çalışma kitapları okunabilir: dosyayı Excel'de ya da LibreOffice Calc'ta açıp bu türlerden biriyle kaydediniz.");
const QString kDamaged = QStringLiteral("\"%1\" dosyası bozuk ya da eksik olduğundan okunamadı.");
const QString kPassword = QStringLiteral(
    "\"%1\" dosyası parola ile korunuyor. Parolayı Excel'de kaldırıp dosyayı yeniden kaydediniz.");
// The figures are the default caps. A test that lowers maxCells or maxPartBytes has to expect
// other figures.
const QString kTooLarge = QStringLiteral(
    "\"%1\" dosyası okunamayacak kadar büyük (en çok 2.000.000 hücre ve 256 MB veri okunabilir).");
const QString kUnsafe = QStringLiteral(
    "\"%1\" dosyası izin verilmeyen XML içeriği (DOCTYPE ya da varlık tanımı) taşıdığından okunmadı.");

// googletest creates a new fixture object for each test, so each has its own empty folder and file
// names may be reused between tests.
class SheetBadInput : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString xlsx(const QString &name, const std::vector<ZipPart> &parts)
    {
        const QString path = m_dir.filePath(name);
        lumo::test::writeZip(path, parts);
        return path;
    }
    // The smallest valid book: one sheet under the name messageOf asks for by default, with the
    // given row XML inside it.
    static std::vector<ZipPart>
    simpleParts(const QString &cells = QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"))
    {
        XlsxContent book;
        book.sheets = {{QStringLiteral("Sayfa1"), cells}};
        return lumo::test::xlsxParts(book);
    }
    // A name that matches no part changes nothing, so it must be spelled exactly as xlsxParts
    // writes it.
    static void replacePart(std::vector<ZipPart> &parts, const QString &name, const QByteArray &data)
    {
        for (ZipPart &p : parts)
            if (p.name == name)
                p.data = data;
    }
    QTemporaryDir m_dir;
};

TEST_F(SheetBadInput, FilesThatAreNotWorkbooks)
{
    EXPECT_EQ(messageOf(m_dir.filePath(QStringLiteral("yok.xls"))),
              QStringLiteral("FileError: \"yok.xls\" dosyası bulunamadı."));
    // A folder gets the same answer as a missing file.
    EXPECT_EQ(messageOf(m_dir.path()),
              QStringLiteral("FileError: \"%1\" dosyası bulunamadı.").arg(QFileInfo(m_dir.path()).fileName()));

    // The extension does not decide: text and HTML named .xls are rejected by content. The last
    // entry is an empty zip, just the 22-byte end record: a 4-byte signature and 18 zeros.
    const std::pair<const char *, QByteArray> files[] = {
        {"bos.xls", QByteArray()},
        {"metin.xls", "Öğr. No\tAdı\n101\tAyşe\n"},
        {"sayfa.xls", "<html><body><table><tr><td>101</td></tr></table></body></html>"},
        {"bos_zip.xlsx", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')},
    };
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(messageOf(write(QString::fromLatin1(name), bytes)), kNotWorkbook.arg(QString::fromLatin1(name)));
    }
    // a compound file without a workbook stream (a Word document, say)
    EXPECT_EQ(messageOf(fixture(QStringLiteral("belge.xls"))), kNotWorkbook.arg(QStringLiteral("belge.xls")));
    // a zip whose content.xml is no OpenDocument document
    EXPECT_EQ(messageOf(xlsx(QStringLiteral("tablo.ods"), {{QStringLiteral("content.xml"), "<office:document/>"}})),
              kNotWorkbook.arg(QStringLiteral("tablo.ods")));
}

TEST_F(SheetBadInput, TruncatedAndDamagedFiles)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const QByteArray xls = fixtureBytes("kayit_formu.xls");
    const QByteArray zip = fixtureBytes("kayit_formu.xlsx");
    QByteArray wrongOrder = xls;
    // The compound file header keeps FE FF at offset 28 to mark little-endian order.
    wrongOrder[28] = '\x00';    // the container's byte-order mark
    QByteArray oldFormat = xls; // an Excel 4.0 stream: its own BOF record
    // The bytes are a BOF record: type 0x0809, length 16, version 0x0600 for Excel 97. Setting the
    // second byte to 04 makes the type 0x0409, the BOF of Excel 4.0.
    const qsizetype bof = oldFormat.indexOf(QByteArray("\x09\x08\x10\x00\x00\x06", 6));
    // indexOf gives -1 when the record is not found, and the write below must not happen then.
    ASSERT_GT(bof, 0);
    oldFormat[bof + 1] = '\x04';
    // 300 bytes do not even complete the 512-byte compound header, and half a zip has lost the
    // central directory at its end. Both still have to be called damaged, not "no workbook".
    const Case cases[] = {
        {"yarim.xls", xls.left(xls.size() / 2)},
        {"baslik.xls", xls.left(300)},
        {"yarim.xlsx", zip.left(zip.size() / 2)},
        {"bayt.xls", wrongOrder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageOf(write(QString::fromLatin1(c.name), c.bytes)), kDamaged.arg(QString::fromLatin1(c.name)));
    }
    EXPECT_EQ(messageOf(write(QStringLiteral("eski.xls"), oldFormat)),
              QStringLiteral("\"eski.xls\" Excel 5.0/95 ya da daha eski bir biçimde kaydedilmiş. Dosyayı Excel'de ya da "
                             "LibreOffice Calc'ta açıp Excel 97-2003 (.xls), Excel (.xlsx) ya da OpenDocument (.ods) "
                             "çalışma kitabı olarak kaydediniz."));

    auto parts = simpleParts();
    replacePart(parts, QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>");
    EXPECT_EQ(messageOf(xlsx(QStringLiteral("kesik_xml.xlsx"), parts)), kDamaged.arg(QStringLiteral("kesik_xml.xlsx")));
    // Row numbers start at 1, so A0 is no cell.
    parts = simpleParts(QStringLiteral("<row r=\"1\"><c r=\"A0\"><v>1</v></c></row>"));
    EXPECT_EQ(messageOf(xlsx(QStringLiteral("hucre.xlsx"), parts)), kDamaged.arg(QStringLiteral("hucre.xlsx")));
    // The sheet grid ends at row 1,048,576. A row beyond it counts as damage, not as a file that
    // is too large.
    parts = simpleParts(QStringLiteral("<row r=\"2000000\"><c><v>1</v></c></row>"));
    EXPECT_EQ(messageOf(xlsx(QStringLiteral("satir.xlsx"), parts)), kDamaged.arg(QStringLiteral("satir.xlsx")));
}

TEST_F(SheetBadInput, PasswordProtectedWorkbooks)
{
    EXPECT_EQ(messageOf(fixture(QStringLiteral("parola.xls"))), kPassword.arg(QStringLiteral("parola.xls")));
    EXPECT_EQ(messageOf(fixture(QStringLiteral("sifreli.xlsx"))), kPassword.arg(QStringLiteral("sifreli.xlsx")));
}

TEST_F(SheetBadInput, XmlWithDoctypeOrDeepNestingIsRefused)
{
    auto parts = simpleParts();
    // The entity points to a local file and is used as the sheet name; the refusal must come
    // before anything is resolved.
    replacePart(parts, QStringLiteral("xl/workbook.xml"),
                "<?xml version=\"1.0\"?><!DOCTYPE workbook [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>"
                "<workbook><sheets><sheet name=\"&xxe;\" sheetId=\"1\"/></sheets></workbook>");
    EXPECT_EQ(messageOf(xlsx(QStringLiteral("dis_varlik.xlsx"), parts)), kUnsafe.arg(QStringLiteral("dis_varlik.xlsx")));

    parts = simpleParts();
    // The nested entity would expand to just twelve letters, which shows that the declaration
    // itself is refused, not the size it grows to.
    replacePart(parts, QStringLiteral("xl/worksheets/sheet1.xml"),
                "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>"
                "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lol2;</t></is></c></row>"
                "</sheetData></worksheet>");
    EXPECT_EQ(messageOf(xlsx(QStringLiteral("kahkaha.xlsx"), parts)), kUnsafe.arg(QStringLiteral("kahkaha.xlsx")));

    parts = simpleParts();
    QByteArray deep = "<worksheet><sheetData>";
    // The elements are never closed, so the depth limit has to act while reading; a parser that
    // reached the end would report a damaged file instead.
    for (int i = 0; i < 5000; ++i)
        deep += "<x>";
    replacePart(parts, QStringLiteral("xl/worksheets/sheet1.xml"), deep);
    EXPECT_EQ(messageOf(xlsx(QStringLiteral("derin.xlsx"), parts)),
              QStringLiteral("\"derin.xlsx\" dosyasının XML yapısı çok derin iç içe geçmiş olduğundan okunmadı."));
}

TEST_F(SheetBadInput, ZipBombsAreRefusedByTheirSize)
{
    // A part that declares more than the cap is refused before a byte of it is inflated.
    auto parts = simpleParts();
    for (ZipPart &p : parts)
        if (p.name == u"xl/worksheets/sheet1.xml") {
            // The real data stays tiny and just the declared 300 MB exceeds the 256 MB cap, so the
            // refusal can come from the declared size alone.
            p.data = lumo::test::rawDeflate(p.data);
            p.declaredSize = 300LL * 1024 * 1024;
        }
    EXPECT_EQ(messageOf(xlsx(QStringLiteral("bomba.xlsx"), parts)), kTooLarge.arg(QStringLiteral("bomba.xlsx")));

    // Parts each under the part cap but together over the total cap.
    SheetLimits limits;
    limits.maxPartBytes = 64 * 1024;
    limits.maxTotalBytes = 100 * 1024;
    QString cells;
    // Row r points to shared string r - 1: row 1 to entry 0 and row 1500 to entry 1499, the last
    // of those added below.
    for (int r = 1; r <= 1500; ++r)
        cells += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"s\"><v>%2</v></c></row>").arg(r).arg(r - 1);
    XlsxContent book;
    book.sheets = {{QStringLiteral("Sayfa1"), cells}};
    for (int i = 0; i < 1500; ++i)
        book.sharedStrings.append(QStringLiteral("<t>metin %1</t>").arg(i));
    const QString path = m_dir.filePath(QStringLiteral("toplam.xlsx"));
    lumo::test::writeXlsx(path, book);
    // Read with the default caps first, which proves that the file is valid and that the lowered
    // caps cause the refusal.
    EXPECT_EQ(messageOf(path, QStringLiteral("Sayfa1")), QStringLiteral("(read)"));
    // The message gives the part cap, 64 KB, and not the total cap of 100 KB.
    EXPECT_EQ(messageOf(path, QStringLiteral("Sayfa1"), limits),
              QStringLiteral(
                  "\"toplam.xlsx\" dosyası okunamayacak kadar büyük (en çok 2.000.000 hücre ve 64 KB veri okunabilir)."));
}

TEST_F(SheetBadInput, CellAndTextCaps)
{
    SheetLimits few;
    few.maxCells = 10;
    const QString tooMany = QStringLiteral(
        "\"%1\" dosyası okunamayacak kadar büyük (en çok 10 hücre ve 256 MB veri okunabilir).");
    EXPECT_EQ(messageOf(fixture(QStringLiteral("kayit_formu.xls")), QStringLiteral("Sayfa1"), few),
              tooMany.arg(QStringLiteral("kayit_formu.xls")));
    EXPECT_EQ(messageOf(fixture(QStringLiteral("kayit_formu.xlsx")), QStringLiteral("Sayfa1"), few),
              tooMany.arg(QStringLiteral("kayit_formu.xlsx")));
    // a row with one cell far out counts the gap it opens
    const QString wide = xlsx(QStringLiteral("genis.xlsx"),
                              simpleParts(
                                  QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"Z1\"><v>2</v></c></row>")));
    // Z is column 26, so two filled cells count as 26, over the cap of 10.
    EXPECT_EQ(messageOf(wide, QStringLiteral("Sayfa1"), few), tooMany.arg(QStringLiteral("genis.xlsx")));

    SheetLimits shortText;
    // The message does not mention the text cap, so the wording with the default figures is
    // expected.
    shortText.maxTextChars = 5;
    EXPECT_EQ(messageOf(fixture(QStringLiteral("kayit_formu.xlsx")), QStringLiteral("Sayfa1"), shortText),
              kTooLarge.arg(QStringLiteral("kayit_formu.xlsx")));
}

TEST_F(SheetBadInput, MillionRowSheetReadsWithinTheCapsOrIsRefused)
{
    // Rows and cells carry no r attribute, so the reader has to place them by counting.
    auto sheetOf = [](int rows, int columns) {
        QByteArray xml = "<worksheet><sheetData>";
        xml.reserve(rows * columns * 30);
        for (int r = 1; r <= rows; ++r) {
            xml += "<row>";
            for (int c = 0; c < columns; ++c)
                xml += "<c><v>" + QByteArray::number(r) + "</v></c>";
            xml += "</row>";
        }
        return xml + "</sheetData></worksheet>";
    };
    auto parts = simpleParts();
    replacePart(parts, QStringLiteral("xl/worksheets/sheet1.xml"), sheetOf(1'000'000, 1));
    {
        // The handle returned by open is gone after this statement, so the rows must stay usable
        // without it.
        const auto rows = Workbook::open(xlsx(QStringLiteral("milyon.xlsx"), parts))->sheet(QStringLiteral("Sayfa1"));
        // The first row supplies the column names, here "1", which leaves 999,999 rows of data.
        EXPECT_EQ(rows->rowCount(), 999'999);
        EXPECT_EQ(rows->columnNames(), QStringList{QStringLiteral("1")});
        // One row holds 45362, the serial number of this very day, but without a date format it is
        // a plain number and must not match.
        rows->restrictToDay(QStringLiteral("1"), QDate(2024, 3, 11));
        EXPECT_EQ(rows->rowCount(), 0);
    }
    // Three columns make 3,000,000 cells, over the cap of 2,000,000.
    replacePart(parts, QStringLiteral("xl/worksheets/sheet1.xml"), sheetOf(1'000'000, 3));
    EXPECT_EQ(messageOf(xlsx(QStringLiteral("milyon3.xlsx"), parts)), kTooLarge.arg(QStringLiteral("milyon3.xlsx")));
}

TEST_F(SheetBadInput, AStrayValueFarOutIsRefusedBeforeAnyWalk)
{
    // The area is that of the rectangle around the filled cells, not their number. %1 survives the
    // first arg call, which puts "%1" back in its place, and takes the file name in the loop.
    const QString wide = QStringLiteral(
        "\"%1\" dosyasının \"Sayfa1\" sayfası okunamayacak kadar geniş: dolu hücreler %2 satır ve %3 sütunluk bir "
        "alana yayılıyor (en çok %4 hücrelik bir alan okunabilir).\rVerilerin dışında kalan dolu hücreleri silip "
        "dosyayı yeniden kaydediniz ya da verileri yeni bir sayfaya kopyalayınız.");
    // The second case has three filled cells but spans 200 x 16,384 = 3,276,800. In the last one
    // CV is column 100, and 20,000 x 100 = 2,000,000 is exactly the cap, which is still allowed.
    struct Case {
        const char *name;
        QString cells;
        QString expected; // empty: read
    } cases[] = {
        {"last cell of the grid",
         QStringLiteral(
             "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>"),
         wide.arg(QStringLiteral("%1"), QStringLiteral("1.048.576"), QStringLiteral("16.384"), QStringLiteral("2.000.000"))},
        {"last column of the first row",
         QStringLiteral(
             "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFD1\"><v>2</v></c></row><row r=\"200\"><c r=\"B200\"><v>3</v></c></row>"),
         wide.arg(QStringLiteral("%1"), QStringLiteral("200"), QStringLiteral("16.384"), QStringLiteral("2.000.000"))},
        {"as wide as may be",
         QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"20000\"><c r=\"CV20000\"><v>2</v></c></row>"),
         QString()},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name).replace(u' ', u'_') + QStringLiteral(".xlsx");
        const QString path = xlsx(name, simpleParts(c.cells));
        EXPECT_EQ(messageOf(path), c.expected.isEmpty() ? QStringLiteral("(read)") : c.expected.arg(name)) << c.name;
    }
}

// Every cell of the first sheet as the sheet command would show it, one string.
QString contentOf(const QString &path, const QString &sheet)
{
    // Errors are not caught here: a file that cannot be read fails the test with the exception.
    const auto rows = Workbook::open(path)->sheet(sheet);
    QString out = rows->columnNames().join(u'|');
    for (rows->first(); !rows->eof(); rows->next())
        for (int c = 1; c <= rows->columnCount(); ++c)
            out += u'|' + rows->text(c);
    return out;
}

TEST_F(SheetBadInput, XlsSheetCostsWhatItHolds)
{
    // DIMENSION records that declare far more than the sheet holds: the read is the same.
    const QByteArray original = fixtureBytes("kayit_formu.xls");
    // Finds the first DIMENSION record by its header: type 0x0200, then length 14.
    const qsizetype dim = original.indexOf(QByteArray("\x00\x02\x0E\x00", 4));
    ASSERT_GT(dim, 0);
    const QString expected = contentOf(fixture(QStringLiteral("kayit_formu.xls")), QStringLiteral("Sayfa1"));
    struct Case {
        const char *name;
        quint32 rows;
        quint16 columns;
    } cases[] = {
        {"milyon.xls", 1'000'000, 10},
        {"sutunsuz.xls", 0x80000000u, 0}, // 2^31 rows and no columns
        {"enbuyuk.xls", 0xFFFFFFFFu, 0xFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = original;
        // After the 4-byte header come the first row, the row after the last (offset 8), the first
        // column and the column after the last (offset 14). Just the two upper bounds are
        // overwritten.
        qToLittleEndian<quint32>(c.rows, bytes.data() + dim + 8);
        qToLittleEndian<quint16>(c.columns, bytes.data() + dim + 14);
        EXPECT_EQ(contentOf(write(QString::fromLatin1(c.name), bytes), QStringLiteral("Sayfa1")), expected);
    }

    // A date cell (E2, format dd.mm.yyyy) far in the future is still a day.
    QByteArray bytes = fixtureBytes("ayrintili_devamsizlik.xls");
    // A NUMBER record, type 0x0203 and length 14, for row 1 and column 4 counted from zero, which
    // is E2.
    const qsizetype number = bytes.indexOf(QByteArray("\x03\x02\x0E\x00\x01\x00\x04\x00", 8));
    ASSERT_GT(number, 0);
    const double far = 80000;
    // The value follows the 4-byte header and three 2-byte fields for row, column and format,
    // hence offset 10. The format stays, so the cell remains a date.
    std::memcpy(bytes.data() + number + 10, &far, sizeof far);
    const auto rows = Workbook::open(write(QStringLiteral("tarih.xls"), bytes))->sheet(QStringLiteral("Sheet1"));
    // Columns count from 1 here, so E is 5. Day 0 is 30 December 1899, which puts day 80000 at 11
    // January 2119. No call to first() is needed to stand on the first data row.
    EXPECT_EQ(rows->cell(5), Cell::date(QDate(1899, 12, 30).addDays(80000)));
}

TEST_F(SheetBadInput, XlsStreamNamesOfOtherWriters)
{
    // The compound file's workbook stream under the names other writers give it: the records,
    // not the name, tell Excel 97 from Excel 5.0/95.
    const QByteArray original = fixtureBytes("kayit_formu.xls");
    const QByteArray utf16Name("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    const qsizetype entry = original.indexOf(utf16Name);
    ASSERT_GT(entry, 0);
    const QString expected = contentOf(fixture(QStringLiteral("kayit_formu.xls")), QStringLiteral("Sayfa1"));
    struct Case {
        const char *file;
        QByteArray name; // UTF-16, without its terminating zero
    } cases[] = {
        {"buyuk.xls", QByteArray("W\0O\0R\0K\0B\0O\0O\0K\0", 16)},
        {"book.xls", QByteArray("B\0o\0o\0k\0", 8)},
        {"BOOK.xls", QByteArray("B\0O\0O\0K\0", 8)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QByteArray bytes = original;
        // Shorter names are padded with zeros to the old 16 bytes, so nothing behind them moves:
        // "Book" takes 8 bytes and 8 zeros.
        bytes.replace(entry, 16, c.name + QByteArray(16 - c.name.size(), '\0'));
        // The directory entry keeps the name's length in bytes at offset 64, with the 2-byte
        // terminator counted: 18 for an eight-letter name and 10 for "Book".
        qToLittleEndian<quint16>(quint16(c.name.size() + 2), bytes.data() + entry + 64);
        EXPECT_EQ(contentOf(write(QString::fromLatin1(c.file), bytes), QStringLiteral("Sayfa1")), expected);
    }
}

TEST_F(SheetBadInput, MissingSheetNamesFileAndSheet)
{
    const QString expected = QStringLiteral(
        "\"kayit_formu.%1\" dosyasında \"Sayfa9\" adlı bir sayfa yok. Dosyadaki sayfalar: Sayfa1, Açıklama, "
        "ÖĞRENCİ LİSTESİ");
    // Both formats must list the same sheets in the same order, with the Turkish letters intact.
    for (const char *ext : {"xls", "xlsx"}) {
        SCOPED_TRACE(ext);
        EXPECT_EQ(messageOf(fixture(QStringLiteral("kayit_formu.") + QString::fromLatin1(ext)), QStringLiteral("Sayfa9")),
                  expected.arg(QString::fromLatin1(ext)));
    }
}

} // namespace
