// The command-line companion's "sheet" command, called directly.

#include "imports/sheetcommand.h"
#include "xlsxbuilder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumo;

namespace {

// Runs the sheet command inside the test process and compares its exit code and its two text
// streams with exact strings. run() gathers what runSheetCommand() returns and writes into one
// CommandRun, and the tests look only at that. The workbooks come from the fixture folder or are
// built from raw row XML in a temporary directory. Between them the tests fix the exit codes: 0
// for a printed sheet, 1 for a file or sheet that cannot be read, 2 for wrong arguments.
QString fixture(const QString &name)
{
    return QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/") + name;
}

// run() fills this by position, and out and err have the same type, so swapping the two fields
// would still compile and turn the checks around.
struct CommandRun {
    int code;
    QString out;
    QString err;
};

// The streams write into the local strings through pointers, so the strings are declared first and
// the result is built only after both flushes.
CommandRun run(const QStringList &args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = runSheetCommand(args, o, e);
    o.flush();
    e.flush();
    return {code, out, err};
}

TEST(SheetCommand, PrintsSheetNamesThenTheDefaultSheet)
{
    // The three formats must print the same text, apart from the two Boolean cells.
    for (const char *ext : {".xls", ".xlsx", ".ods"}) {
        SCOPED_TRACE(ext);
        const CommandRun r = run({fixture(QStringLiteral("kayit_formu") + QString::fromLatin1(ext))});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, QString());
        // LibreOffice saves an Excel TRUE as the formula =TRUE(), whose stored value is the number 1.
        const bool ods = QLatin1StringView(ext) == QLatin1StringView(".ods");
        // The fifth column has no heading and is named F5 after its position. Empty cells keep
        // their tabs: the last row has four values and then five tabs, which makes nine columns
        // like the others. A fraction is printed with a comma, as in 85,5.
        EXPECT_EQ(r.out,
                  QStringLiteral("Sayfalar: Sayfa1, Açıklama, ÖĞRENCİ LİSTESİ\n"
                                 "OgrenciNo\tAdı\tSoyadı\tSınıfı\tF5\tVeli Cep Tel\tDoğum Tarihi\tKayıtlı\tNot Ort#\n"
                                 "101\tAyşe\tYılmaz\t9/A\tikiz\t5321234567\t17.05.2009\t%1\t85,5\n"
                                 "125\tŞükrü\tIşık\t9/B\t\t0532 123 45 67\t31.12.2008\t%2\t90\n"
                                 "A-12\tGülşen\tÖğüt\t10/C\t\t\t\t\t\n")
                      .arg(ods ? QStringLiteral("1") : QStringLiteral("True"),
                           ods ? QStringLiteral("0") : QStringLiteral("False")));
    }
}

TEST(SheetCommand, ChosenSheetFirstSheetAndDateTimes)
{
    // The name is asked for in lower case, so the match has to pair the Turkish i with İ. The
    // option stands before the file here, and further down after it as --sheet=NAME.
    CommandRun r = run(
        {QStringLiteral("--sheet"), QStringLiteral("öğrenci listesi"), fixture(QStringLiteral("kayit_formu.xlsx"))});
    EXPECT_EQ(r.out, QStringLiteral("Sayfalar: Sayfa1, Açıklama, ÖĞRENCİ LİSTESİ\nNo\tİsim\n1\tİlker\n"));

    // No "Sayfa1": the first sheet; date-times always with their time.
    r = run({fixture(QStringLiteral("gun_ici_devamsizlik.xls"))});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              QStringLiteral("Sayfalar: Sheet1\n"
                             "Öğr# No\tAdı Soyadı\tSınıfı\tTarihi\tNedeni\tMiktarı\n"
                             "101\tAYŞE YILMAZ\t9/A\t11.03.2024 08:30:00\tÖ\t1\n"
                             "215\tİLKNUR ÇAĞLAR\t10/B\t11.03.2024 10:15:00\tÖY\t0,5\n"));
    r = run({fixture(QStringLiteral("ayrintili_devamsizlik.xlsx")), QStringLiteral("--sheet=SHEET1")});
    // The line breaks at both ends make this match a whole line. The cell holds a day without a
    // time, so no time is printed, unlike the in-day report above.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n1\t101\tAYŞE YILMAZ\t9/A\t11.03.2024\tÖ\t1\n")));
}

TEST(SheetCommand, HeadingsAndCellsAreEscapedAlike)
{
    // A heading with a tab, a line break and a CR stays on one line, as a cell does.
    QTemporaryDir dir;
    lumo::test::XlsxContent book;
    // The tab, line feed and CR are written as character references, because an XML reader turns a
    // literal CR into a line feed before the cell's text is built.
    book.sheets = {{QStringLiteral("Sayfa1"),
                    QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Veli&#10;Telefonu</t></is></c>"
                                   "<c r=\"B1\" t=\"inlineStr\"><is><t>Ad&#9;Soyad&#13;</t></is></c></row>"
                                   "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>1&#10;2</t></is></c>"
                                   "<c r=\"B2\" t=\"inlineStr\"><is><t>Ece&#9;Su&#13;</t></is></c></row>")}};
    const QString path = dir.filePath(QStringLiteral("basliklar.xlsx"));
    lumo::test::writeXlsx(path, book);
    const CommandRun r = run({path});
    EXPECT_EQ(r.code, 0);
    // The doubled backslashes are single ones in the output: a line break in a cell is printed as
    // a backslash and an n. Real tabs are left only between columns, so a line still splits into
    // two fields.
    EXPECT_EQ(r.out,
              QStringLiteral("Sayfalar: Sayfa1\n"
                             "Veli\\nTelefonu\tAd\\tSoyad\\r\n"
                             "1\\n2\tEce\\tSu\\r\n"));
}

TEST(SheetCommand, ErrorsGoToErrWithTheReadersMessage)
{
    CommandRun r = run({fixture(QStringLiteral("parola.xls"))});
    EXPECT_EQ(r.code, 1);
    // The file fails while it is opened, before the list of sheet names is printed, so out stays
    // empty.
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err,
              QStringLiteral("\"parola.xls\" dosyası parola ile korunuyor. Parolayı Excel'de kaldırıp dosyayı yeniden "
                             "kaydediniz.\n"));
    r = run({fixture(QStringLiteral("kayit_formu.xls")), QStringLiteral("--sheet"), QStringLiteral("Yok")});
    EXPECT_EQ(r.code, 1);
    // The workbook itself opened, so the names are already out when the lookup of the sheet fails.
    EXPECT_EQ(r.out, QStringLiteral("Sayfalar: Sayfa1, Açıklama, ÖĞRENCİ LİSTESİ\n"));
    EXPECT_EQ(r.err,
              QStringLiteral("\"kayit_formu.xls\" dosyasında \"Yok\" adlı bir sayfa yok. Dosyadaki sayfalar: Sayfa1, "
                             "Açıklama, ÖĞRENCİ LİSTESİ\n"));
    r = run({QStringLiteral("/yok/boyle.xlsx")});
    EXPECT_EQ(r.code, 1);
    // The message names the file without its directory.
    EXPECT_EQ(r.err, QStringLiteral("\"boyle.xlsx\" dosyası bulunamadı.\n"));

    const QString usage = QStringLiteral("Kullanım: lumosms-cli sheet DOSYA [--sheet SAYFA]\n");
    // No file, two files, --sheet without its value, and an unknown option. The answer is 2 and
    // the usage line, not the 1 of a missing file, so the arguments are judged before a.xls is
    // looked for.
    for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("a.xls"), QStringLiteral("b.xls")},
                                    QStringList{QStringLiteral("a.xls"), QStringLiteral("--sheet")},
                                    QStringList{QStringLiteral("--bilinmeyen"), QStringLiteral("a.xls")}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        r = run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, usage);
    }
}

} // namespace

TEST(SheetCommand, ASheetTooWideToWalkEndsAtOnceWithTheMessageOnLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("uzak.xlsx"));
    lumo::test::XlsxContent book;
    // Only two cells are filled, but they stand at opposite corners. The area between them is
    // 1,048,576 × 16,384, about 17 thousand million cells against a limit of 2,000,000, so the
    // size must be judged from the corners and not by walking the rows.
    book.sheets = {{QStringLiteral("Sayfa1"),
                    QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                   "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>")}};
    lumo::test::writeXlsx(path, book);
    const CommandRun r = run({path});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QStringLiteral("Sayfalar: Sayfa1\n"));
    // The line break inside the message reaches err as a real one; only headings and cells are
    // escaped.
    EXPECT_EQ(r.err,
              QStringLiteral("\"uzak.xlsx\" dosyasının \"Sayfa1\" sayfası okunamayacak kadar geniş: dolu hücreler "
                             "1.048.576 satır ve 16.384 sütunluk bir alana yayılıyor (en çok 2.000.000 hücrelik bir "
                             "alan okunabilir).\nVerilerin dışında kalan dolu hücreleri silip dosyayı yeniden "
                             "kaydediniz ya da verileri yeni bir sayfaya kopyalayınız.\n"));
}
