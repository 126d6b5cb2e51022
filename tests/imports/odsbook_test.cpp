// The OpenDocument reader: cell kinds, repeats, merges and paragraph pieces of a hand-written
// .fods and of LibreOffice's own .ods of it; real files of other writers; hostile packages.

#include "imports/sheetreader.h"
#include "xlsxbuilder.h"

#include "core/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumo;
using lumo::test::ZipPart;

namespace {

QString fixture(const QString &name)
{
    // Adjacent string literals are joined at compile time, so LUMO_TEST_SOURCE_DIR has to be
    // defined as a quoted string, without a trailing slash.
    return QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/") + name;
}

Cell txt(const char16_t *s)
{
    return Cell::text(QString::fromUtf16(s));
}

// Copies the data rows by moving the cursor of the given rows. It starts with first(), so any
// earlier position is lost, and it leaves the cursor past the last row: a caller that goes on
// reading has to call first() again. Columns count from 1.
std::vector<std::vector<Cell>> readAll(SheetRows &rows)
{
    std::vector<std::vector<Cell>> out;
    for (rows.first(); !rows.eof(); rows.next()) {
        std::vector<Cell> row;
        for (int c = 1; c <= rows.columnCount(); ++c)
            row.push_back(rows.cell(c));
        out.push_back(std::move(row));
    }
    return out;
}

// The hand-written flat file and LibreOffice's .ods of it read alike.
class OdsCells : public ::testing::TestWithParam<const char *> {
protected:
    // Opens the fixture whose extension is the test parameter, so each test body runs once on the
    // flat file and once on the package. The workbook stays in m_book because tests also ask it
    // for its format and sheet names; calling this again replaces it.
    std::unique_ptr<SheetRows> sheet(const QString &name)
    {
        m_book = Workbook::open(fixture(QStringLiteral("hucre_turleri") + QString::fromLatin1(GetParam())));
        return m_book->sheet(name);
    }
    bool flat() const { return QLatin1StringView(GetParam()) == QLatin1StringView(".fods"); }
    std::unique_ptr<Workbook> m_book;
};

// The suffix skips the leading dot, giving "fods" and "ods", because GoogleTest allows only
// letters, digits and underscores in the names of parameterised tests.
INSTANTIATE_TEST_SUITE_P(Kinds, OdsCells, ::testing::Values(".fods", ".ods"),
                         [](const auto &info) { return std::string(info.param + 1); });

TEST_P(OdsCells, EveryValueTypeAndTextPiece)
{
    const auto rows = sheet(QStringLiteral("Sayfa1"));
    EXPECT_EQ(m_book->format(), flat() ? Workbook::Format::Fods : Workbook::Format::Ods);
    EXPECT_EQ(m_book->sheetNames(),
              (QStringList{QStringLiteral("Sayfa1"), QStringLiteral("Birleşik"), QStringLiteral("Tekrarlar")}));
    // The first row of the sheet supplies the column names and is not counted as data. Row numbers
    // further down rest on this: the first data row is row 2 of the sheet.
    EXPECT_EQ(rows->columnNames(), (QStringList{QStringLiteral("Tür"), QStringLiteral("Değer"), QStringLiteral("Açıklama")}));
    // Times and durations have no date of their own and are counted from this day. The duration
    // below, 255:10:10, is 10 days and 15:10:10, so it lands on 9 January 1900 at 15:10:10.
    const QDateTime day0(QDate(1899, 12, 30), QTime(0, 0));
    // LibreOffice 7.4 drops text:tab and text:line-break inside a cell when it loads the flat file,
    // so its .ods holds those two texts without them.
    const struct {
        // An empty savedByLibreOffice means that both files give the same value. Only a text that
        // differs in the .ods needs the third field.
        const char16_t *kind;
        Cell value;
        Cell savedByLibreOffice;
    } cases[] = {
        {u"Sayı", Cell::number(3.25), {}},
        {u"Yüzde", Cell::number(0.15), {}},
        {u"Para", Cell::number(1250.5), {}},
        {u"Tarih", Cell::date(QDate(2024, 3, 11)), {}},
        {u"Tarih ve saat", Cell::dateTime(QDateTime(QDate(2024, 3, 11), QTime(8, 30))), {}},
        {u"Saat", Cell::dateTime(QDateTime(QDate(1899, 12, 30), QTime(13, 5))), {}},
        {u"Süre", Cell::dateTime(day0.addSecs(255 * 3600 + 10 * 60 + 10)), {}},
        {u"Mantıksal", Cell::boolean(true), {}},
        {u"Metin", txt(u"Çağrı Işık Öğüt"), {}},
        {u"Boşluklar", txt(u"İki   ayrı söz"), {}},
        {u"Sekme", txt(u"Ad\tSoyad"), txt(u"AdSoyad")},
        {u"Satır sonu", txt(u"Birinci satır\nİkinci satır"), txt(u"Birinci satırİkinci satır")},
        {u"Paragraflar", txt(u"9. Sınıf\nA Şubesi"), {}},
        {u"Notlu", txt(u"Görünen metin"), {}}, // the annotation is no part of the cell
        {u"Hata", Cell(), {}},                 // an error result reads empty
        {u"Formül", txt(u"ÇĞÜ"), {}},
    };
    // The empty rows repeated to the end of the sheet hold nothing and count for nothing.
    ASSERT_EQ(rows->rowCount(), int(std::size(cases)));
    EXPECT_EQ(rows->columnCount(), 3);
    rows->first();
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.kind).toStdString());
        EXPECT_EQ(rows->text(1), QString::fromUtf16(c.kind));
        // The third field is used only for the .ods and only where it is filled in. An expected
        // difference that leaves the cell empty could not be written this way, since empty already
        // means "no difference".
        const Cell expected = !flat() && !c.savedByLibreOffice.isEmpty() ? c.savedByLibreOffice : c.value;
        EXPECT_EQ(rows->cell(2), expected) << rows->text(2).toStdString();
        rows->next();
    }
    // The loop above left the cursor past the end. Going back to the start and taking rowCount() -
    // 1 steps stops on the last row instead of beyond it.
    rows->first();
    for (int i = 1; i < rows->rowCount(); ++i)
        rows->next();
    EXPECT_EQ(rows->text(3), QStringLiteral("son satır"));
    // Sixteen data rows follow the header in row 1, so the last one is row 17 of the sheet.
    EXPECT_EQ(rows->sheetRowNumber(), 17);
}

TEST_P(OdsCells, MergedCellsKeepTheirValueAtTheTopLeftOnly)
{
    // A covered cell is hidden by the merge even where the file keeps a value in it ("gizli").
    const auto rows = sheet(QStringLiteral("birleşik"));
    // The sheet was asked for with a small "b" and answers with the name as the file spells it:
    // the lookup ignores case, but the reported name does not take over the caller's spelling.
    EXPECT_EQ(rows->sheetName(), QStringLiteral("Birleşik"));
    // Positions under a merge are expected as empty cells and not as copies of the merged value,
    // and they still take up their column, so 85 stays in the third one.
    const std::vector<std::vector<Cell>> expected = {
        {txt(u"9-A Şubesi"), Cell(), Cell::number(85)},
        {txt(u"9-B"), txt(u"Ayşe Yılmaz"), Cell::number(90)},
        {Cell(), txt(u"Mehmet Öztürk"), Cell::number(70)},
    };
    EXPECT_EQ(readAll(*rows), expected);
}

TEST_P(OdsCells, RepeatedRowsAndColumnsExpandAsFarAsTheyHoldValues)
{
    const auto rows = sheet(QStringLiteral("Tekrarlar"));
    EXPECT_EQ(rows->columnNames(),
              (QStringList{QStringLiteral("No"), QStringLiteral("Adı"), QStringLiteral("Soyadı"), QStringLiteral("Geldi")}));
    const std::vector<Cell> same = {Cell::number(7), txt(u"Şule"), txt(u"Şule"), Cell::boolean(false)};
    const std::vector<Cell> empty(4);
    // Three equal rows, four empty ones and a last value make eight rows. The empty rows are kept
    // because a value follows them; dropping them would shift the row numbers checked below.
    const std::vector<std::vector<Cell>> expected = {
        same, same, same, empty, empty, empty, empty, {Cell(), Cell(), txt(u"Son"), Cell()},
    };
    EXPECT_EQ(readAll(*rows), expected);
    rows->first();
    for (int i = 0; i < 7; ++i)
        rows->next();
    // Seven steps from the first data row reach the eighth, which is row 9 of the sheet once the
    // header is counted.
    EXPECT_EQ(rows->sheetRowNumber(), 9);
}

// Files of other writers (see tests/fixtures/ods-corpus/ATTRIBUTION.tsv).
TEST(OdsCorpus, OtherWritersRepeatsMergesAndComments)
{
    // Turns a whole sheet into lines: the column names first, then one line for each data row,
    // with "|" between fields. A sheet with a single row gives just the line of names. Blank
    // header cells show up as "F" and their column number, so an empty second column is F2.
    const auto read = [](const char *name) {
        const auto book = Workbook::open(fixture(QStringLiteral("ods-corpus/") + QString::fromLatin1(name)));
        const auto rows = book->sheet(QStringLiteral("Sheet1"));
        QStringList lines{rows->columnNames().join(u'|')};
        for (rows->first(); !rows->eof(); rows->next()) {
            QStringList fields;
            for (int c = 1; c <= rows->columnCount(); ++c)
                fields << rows->text(c);
            lines << fields.join(u'|');
        }
        return lines;
    };
    // Excel's repeated columns, empty and with values.
    EXPECT_EQ(read("tests_data_Reader_Ods_RepeatedCells.ods"),
              QStringList{QStringLiteral("TestA|F2|F3|F4|TestE|F6|TestG|A|A|A|TestK")});
    // Excel's merged cells, with repeated empty rows between the values.
    QStringList merged{QStringLiteral("a|F2|F3|F4"), QStringLiteral("|||"), QStringLiteral("|||b")};
    // These ten blank lines keep the distance between "b" and "c". A reader that collapsed
    // repeated empty rows would give a shorter list.
    for (int i = 0; i < 10; ++i)
        merged << QStringLiteral("|||");
    merged << QStringLiteral("c|||");
    EXPECT_EQ(read("odfdom_src_test_resources_test-input_MergedCells.ods"), merged);
    // A comment of LibreOffice's beside the cell text.
    EXPECT_EQ(read("tests_fixtures_comment-in-cell.ods"), QStringList{QStringLiteral("test")});
}

class OdsBadInput : public ::testing::Test {
protected:
    // Wraps table markup in a complete content.xml. The XML declaration at its start is 38
    // characters long, and the DOCTYPE test cuts off exactly that many, so the two have to change
    // together.
    static QByteArray content(const QByteArray &tables)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>" +
            tables + "</office:spreadsheet></office:body></office:document-content>";
    }
    // The name and rows go in as they are, without escaping, so callers pass ready XML. This also
    // lets the tests pass unclosed markup on purpose.
    static QByteArray table(const QByteArray &rows, const QByteArray &name = "Sayfa1")
    {
        return "<table:table table:name=\"" + name + "\">" + rows + "</table:table>";
    }
    // Tests change single parts by position, the manifest as parts[1] and the content as parts[2],
    // so the order here has to stay.
    static std::vector<ZipPart> package(const QByteArray &contentXml)
    {
        return {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                {QStringLiteral("META-INF/manifest.xml"),
                 "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"/>"},
                {QStringLiteral("content.xml"), contentXml}};
    }
    // Writes exactly the given parts, for tests that alter the package itself; the overload below
    // takes table markup and builds the package around it. The file lives in m_dir and goes away
    // with the fixture. Its name matters, since the expected messages quote it.
    QString ods(const QString &name, const std::vector<ZipPart> &parts)
    {
        const QString path = m_dir.filePath(name);
        lumo::test::writeZip(path, parts);
        return path;
    }
    QString ods(const QString &name, const QByteArray &tables) { return ods(name, package(content(tables))); }

    // Reads every cell of the sheet; the message of the first error.
    static QString messageOf(const QString &path, const QString &sheet = QStringLiteral("Sayfa1"),
                             const SheetLimits &limits = {})
    {
        // Opening, choosing the sheet and reading the cells all sit inside the try block, because
        // a refusal may come at any of these steps. Other exception types are not caught and fail
        // the test.
        try {
            const auto book = Workbook::open(path, limits);
            const auto rows = book->sheet(sheet);
            for (rows->first(); !rows->eof(); rows->next())
                for (int c = 1; c <= rows->columnCount(); ++c)
                    rows->cell(c);
        } catch (const DataError &e) {
            return e.message();
        }
        // This text matches none of the expected messages, so a file that is wrongly accepted
        // fails the comparison and the output shows that it was read.
        return QStringLiteral("(read)");
    }
    QTemporaryDir m_dir;
};

// The figures are those of the default SheetLimits. Tests that set their own limits write the
// message out, because it names the limits in force. %1 is the file name without its directory.
const QString kTooLarge = QStringLiteral(
    "\"%1\" dosyası okunamayacak kadar büyük (en çok 2.000.000 hücre ve 256 MB veri okunabilir).");

TEST_F(OdsBadInput, HugeRepeatsOfValuesAreRefusedEmptyOnesCostNothing)
{
    const QString wide = QStringLiteral(
        "\"%1\" dosyasının \"Sayfa1\" sayfası okunamayacak kadar geniş: dolu hücreler 1.048.576 satır ve 16.384 sütunluk "
        "bir alana yayılıyor (en çok 2.000.000 hücrelik bir alan okunabilir).\rVerilerin dışında kalan dolu hücreleri "
        "silip dosyayı yeniden kaydediniz ya da verileri yeni bir sayfaya kopyalayınız.");
    // One value repeated over the whole grid, and counts beyond it.
    for (const char *count : {"1048576", "99999999999999999999"}) {
        SCOPED_TRACE(count);
        // The count is used for rows and columns alike. The second one does not fit in 64 bits,
        // yet both must give the same message with the area held to 1,048,576 by 16,384: a count
        // beyond the grid is cut to its edge and must not wrap around to a small number.
        const QString path = ods(QStringLiteral("tekrar.ods"),
                                 table(QByteArray("<table:table-row table:number-rows-repeated=\"") + count +
                                       "\"><table:table-cell table:number-columns-repeated=\"" + count +
                                       "\" office:value-type=\"float\" office:value=\"1\"/></table:table-row>"));
        EXPECT_EQ(messageOf(path), wide.arg(QStringLiteral("tekrar.ods")));
    }
    // A real file of the kind (calamine's denial-of-service case).
    const QString dos = fixture(QStringLiteral("ods-corpus/tests_issue_594_dos.ods"));
    EXPECT_TRUE(
        messageOf(dos, QStringLiteral("Sheet1"))
            .startsWith(QStringLiteral("\"tests_issue_594_dos.ods\" dosyasının \"Sheet1\" sayfası okunamayacak kadar geniş")))
        << messageOf(dos, QStringLiteral("Sheet1")).toStdString();

    // Cells repeated along rows that are each written out go over the cell cap while reading.
    SheetLimits few;
    // Three rows of 400 cells make 1,200. Two rows would still fit under 1,000, so the third goes
    // over, and only because the header row counts towards the cap too.
    few.maxCells = 1000;
    QByteArray rows;
    for (int r = 0; r < 3; ++r)
        rows += "<table:table-row><table:table-cell table:number-columns-repeated=\"400\" office:value-type=\"string\">"
                "<text:p>x</text:p></table:table-cell></table:table-row>";
    EXPECT_EQ(messageOf(ods(QStringLiteral("hucre.ods"), table(rows)), QStringLiteral("Sayfa1"), few),
              QStringLiteral(
                  "\"hucre.ods\" dosyası okunamayacak kadar büyük (en çok 1.000 hücre ve 256 MB veri okunabilir)."));

    // Empty rows and cells repeated a million times between two values: only the two are held.
    const QString gap =
        ods(QStringLiteral("bosluk.ods"),
            table("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Ad</text:p>"
                  "</table:table-cell></table:table-row><table:table-row table:number-rows-repeated=\"1000000\">"
                  "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
                  "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Son</text:p>"
                  "</table:table-cell></table:table-row>"));
    // The workbook is a temporary that is gone after this statement, so the rows have to stay
    // usable without it.
    const auto rowsRead = Workbook::open(gap)->sheet(QStringLiteral("Sayfa1"));
    // The empty cell repeated 16,384 times adds no columns; only the one column that holds values
    // counts.
    EXPECT_EQ(rowsRead->columnCount(), 1);
    ASSERT_EQ(rowsRead->rowCount(), 1000001);
    // cellAtRow counts rows from 0 and columns from 1. With "Ad" as the header, the million empty
    // rows are 0 to 999,999 and "Son" is row 1,000,000.
    EXPECT_EQ(rowsRead->cellAtRow(1000000, 1), Cell::text(QStringLiteral("Son")));
    EXPECT_TRUE(rowsRead->cellAtRow(500000, 1).isEmpty());
}

TEST_F(OdsBadInput, DeepNestingDoctypeAndHugeSpaceCountsAreRefused)
{
    QByteArray deep = "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>";
    // The spans are never closed, so the XML is broken as well as deep. The depth error is
    // expected because the limit is reached long before the first closing tag that does not match.
    for (int i = 0; i < 5000; ++i)
        deep += "<text:span>";
    EXPECT_EQ(messageOf(ods(QStringLiteral("derin.ods"), table(deep))),
              QStringLiteral("\"derin.ods\" dosyasının XML yapısı çok derin iç içe geçmiş olduğundan okunmadı."));

    // An XML declaration may stand only at the very start of a document. mid(38) removes the one
    // content() writes, so that the new declaration and the DOCTYPE can take its place.
    const QByteArray entity = "<?xml version=\"1.0\"?><!DOCTYPE office:document-content [<!ENTITY lol \"lol\">]>" +
        content(table("<table:table-row><table:table-cell><text:p>&lol;</text:p>"
                      "</table:table-cell></table:table-row>"))
            .mid(38);
    EXPECT_EQ(messageOf(ods(QStringLiteral("varlik.ods"), package(entity))),
              QStringLiteral("\"varlik.ods\" dosyası izin verilmeyen XML içeriği (DOCTYPE ya da varlık tanımı) "
                             "taşıdığından okunmadı."));

    // One short attribute asks for almost a trillion spaces. The count has to be checked before
    // the text is built, since the file itself is tiny and no limit on its size would catch it.
    const QString spaces = ods(QStringLiteral("bosluklar.ods"),
                               table("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a"
                                     "<text:s text:c=\"999999999999\"/></text:p></table:table-cell></table:table-row>"));
    EXPECT_EQ(messageOf(spaces), kTooLarge.arg(QStringLiteral("bosluklar.ods")));
}

TEST_F(OdsBadInput, ZipBombsAreRefusedByTheirSize)
{
    // content.xml declaring more than the cap is refused before a byte of it is inflated.
    auto parts = package(content(table("<table:table-row><table:table-cell/></table:table-row>")));
    parts[2].data = lumo::test::rawDeflate(parts[2].data);
    // 300 MiB is over the default cap of 256 MB, while the real content is a few hundred bytes.
    // The refusal can therefore come only from the declared size.
    parts[2].declaredSize = 300LL * 1024 * 1024;
    EXPECT_EQ(messageOf(ods(QStringLiteral("bomba.ods"), parts)), kTooLarge.arg(QStringLiteral("bomba.ods")));

    // A highly compressed content.xml over the cap, told by its declared size.
    SheetLimits limits;
    limits.maxPartBytes = 64 * 1024;
    parts = package(content(table("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" +
                                  QByteArray(1024 * 1024, ' ') + "</text:p></table:table-cell></table:table-row>")));
    const QString big = ods(QStringLiteral("sikisik.ods"), parts);
    // Shows that the package is small on disk, below even the 64 KB limit set above. The refusal
    // that follows is thus about the unpacked size, which is over 1 MiB.
    EXPECT_LT(QFileInfo(big).size(), 16 * 1024);
    EXPECT_EQ(messageOf(big, QStringLiteral("Sayfa1"), limits),
              QStringLiteral("\"sikisik.ods\" dosyası okunamayacak kadar büyük (en çok 2.000.000 hücre ve 64 KB veri "
                             "okunabilir)."));
    // One that declares a small size is never inflated beyond it: what it holds reads as cut off.
    parts[2].data = lumo::test::rawDeflate(parts[2].data);
    // 1,000 bytes is under the 64 KB limit, so the size check lets the part through. Reading then
    // stops at the declared size, in the middle of the document, and the unclosed XML is reported
    // as damage, not as excess size.
    parts[2].declaredSize = 1000;
    EXPECT_EQ(messageOf(ods(QStringLiteral("yalanci.ods"), parts), QStringLiteral("Sayfa1"), limits),
              QStringLiteral("\"yalanci.ods\" dosyası bozuk ya da eksik olduğundan okunamadı."));
}

TEST_F(OdsBadInput, EncryptedDamagedAndOtherDocuments)
{
    auto parts = package(content(table("")));
    // The content stays readable XML here. The encryption-data element in the manifest is all that
    // marks the file as protected, so the message has to come from the manifest.
    parts[1].data = "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                    "<manifest:file-entry manifest:full-path=\"content.xml\"><manifest:encryption-data/>"
                    "</manifest:file-entry></manifest:manifest>";
    EXPECT_EQ(messageOf(ods(QStringLiteral("parola.ods"), parts)),
              QStringLiteral("\"parola.ods\" dosyası parola ile korunuyor. Parolayı LibreOffice Calc'ta kaldırıp dosyayı "
                             "yeniden kaydediniz."));

    const QString damaged = QStringLiteral("\"%1\" dosyası bozuk ya da eksik olduğundan okunamadı.");
    EXPECT_EQ(messageOf(ods(QStringLiteral("kesik.ods"), content(table("<table:table-row><table:table-cell>")).chopped(60))),
              damaged.arg(QStringLiteral("kesik.ods")));
    QFile whole(fixture(QStringLiteral("hucre_turleri.ods")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString half = m_dir.filePath(QStringLiteral("yarim.ods"));
    QFile out(half);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // A ZIP archive keeps its directory of entries at the end, so the first half of the file has
    // lost it.
    out.write(bytes.left(bytes.size() / 2));
    // Closing writes out what is still buffered; messageOf opens the same path next.
    out.close();
    EXPECT_EQ(messageOf(half), damaged.arg(QStringLiteral("yarim.ods")));

    // A text document, or XML of another kind, is no workbook.
    const QString notWorkbook = QStringLiteral(
        "\"%1\" okunabilen bir çalışma kitabı değil. Excel 97-2003 (.xls), Excel (.xlsx) ve OpenDocument (.ods, .fods) "
        "çalışma kitapları okunabilir: dosyayı Excel'de ya da LibreOffice Calc'ta açıp bu türlerden biriyle kaydediniz.");
    QByteArray text = content("");
    // The replacement finds its text only because content("") leaves the two spreadsheet tags side
    // by side. With any table between them nothing would be replaced and the document would remain
    // a workbook.
    text.replace("<office:spreadsheet></office:spreadsheet>", "<office:text><text:p>Mektup</text:p></office:text>");
    EXPECT_EQ(messageOf(ods(QStringLiteral("mektup.odt"), package(text))), notWorkbook.arg(QStringLiteral("mektup.odt")));
    const QString other = m_dir.filePath(QStringLiteral("liste.fods"));
    QFile xml(other);
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    // The .fods extension does not decide what a file is. The root element belongs to another
    // namespace, and even with a byte-order mark and blanks in front the answer must be "not a
    // workbook", not "damaged".
    xml.write("\xEF\xBB\xBF  <?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>");
    xml.close();
    EXPECT_EQ(messageOf(other), notWorkbook.arg(QStringLiteral("liste.fods")));
}

TEST_F(OdsBadInput, FlatFileInUtf16)
{
    QFile in(fixture(QStringLiteral("hucre_turleri.fods")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The encoding named in the declaration has to change along with the bytes, or the file would
    // contradict itself.
    const QString text =
        QString::fromUtf8(in.readAll()).replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"UTF-16\""));
    const QString path = m_dir.filePath(QStringLiteral("utf16.fods"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("\xFF\xFE", 2);
    // QString::size() counts 16-bit units, so the byte length is twice that. The units are written
    // in the machine's own order, which agrees with the FF FE mark on little-endian machines.
    out.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    out.close();
    const auto rows = Workbook::open(path)->sheet(QStringLiteral("Birleşik"));
    EXPECT_EQ(rows->cellAtRow(1, 2), Cell::text(QStringLiteral("Ayşe Yılmaz")));
}

TEST_F(OdsBadInput, PrefixesAreTheOnesTheDocumentDeclares)
{
    // odftoolkit writes office elements in the default namespace; another writer picks other prefixes.
    const QByteArray xml =
        "<document-content xmlns=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:x=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xmlns:table=\"urn:example:other\">"
        "<body><spreadsheet><t:table t:name=\"Sayfa1\"><t:table-row><t:table-cell o:value-type=\"string\">"
        "<x:p>Ad<x:s x:c=\"2\"/>Soyad</x:p></t:table-cell><t:table-cell table:number-columns-repeated=\"3\" "
        "o:value-type=\"date\" o:date-value=\"2024-03-11\"/></t:table-row></t:table></spreadsheet></body>"
        "</document-content>";
    const auto rows = Workbook::open(ods(QStringLiteral("onekler.ods"), package(xml)))->sheet(QStringLiteral("Sayfa1"));
    // "table" is bound to a foreign namespace here, so its repeat count of 3 must be ignored:
    // matching by prefix would give four columns instead of two. The two spaces come from x:c="2".
    // A date used as a header becomes a name with "#" between day, month and year.
    EXPECT_EQ(rows->columnNames(), (QStringList{QStringLiteral("Ad  Soyad"), QStringLiteral("11#03#2024")}));
}

TEST_F(OdsBadInput, SheetNamesAsLibreOfficeShowsThem)
{
    // A repeated name gets a number; the cached copy of another file's sheet is no sheet.
    const QByteArray cell = "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>9A</text:p>"
                            "</table:table-cell></table:table-row>";
    const QString path = ods(QStringLiteral("adlar.ods"),
                             table("", "Sınıf") + table(cell, "Sınıf") +
                                 "<table:table table:name=\"'file:///okul/liste.ods'#Sayfa1\"><table:table-source "
                                 "xlink:href=\"liste.ods\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"/></table:table>" +
                                 table("", "Sayfa1"));
    const auto book = Workbook::open(path);
    // Four tables give three names. The cached copy is left out, and the second "Sınıf" becomes
    // "Sınıf_2", the name by which it is opened below.
    EXPECT_EQ(book->sheetNames(),
              (QStringList{QStringLiteral("Sınıf"), QStringLiteral("Sınıf_2"), QStringLiteral("Sayfa1")}));
    // A table without rows still opens, with no data. In "Sınıf_2" the only row becomes the column
    // names.
    EXPECT_EQ(book->sheet(QStringLiteral("Sayfa1"))->rowCount(), 0);
    EXPECT_EQ(book->sheet(QStringLiteral("Sınıf_2"))->columnNames(), QStringList{QStringLiteral("9A")});
}

TEST_F(OdsBadInput, SheetsBeyondTheCellCapAreReadWhenOpened)
{
    // The sheets read along with the names hold at most the cap together; the others are read
    // on their own when opened, each within the cap.
    SheetLimits limits;
    // Each sheet holds two cells, so either fits under 3 alone, but the two together make four.
    limits.maxCells = 3;
    const QByteArray two = "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\" "
                           "table:number-columns-repeated=\"2\"/></table:table-row>";
    const auto book = Workbook::open(ods(QStringLiteral("uc.ods"), table(two, "Bir") + table(two, "İki")), limits);
    // Coming back to "İki" after "Bir" checks that a sheet can be opened again and that cells read
    // for earlier sheets do not use up the cap.
    for (const QString &name : {QStringLiteral("İki"), QStringLiteral("Bir"), QStringLiteral("İki")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(book->sheet(name)->columnNames(), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    }
}

} // namespace
