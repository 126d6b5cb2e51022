/*
 * Checks how a sheet, and on one of two paths the student book as well, is turned into numbers and
 * messages ready to send. The fixture stores six students, reads them into a book, writes a small
 * workbook for each test and builds options whose item list must fit both the path and the sheet.
 * The tests then run the builder or the one-row preview and compare the result with the boxes the
 * prompter recorded. Matching finds a student by a key in the row, while the file path takes
 * everything from the sheet. Throughout, a number and its message must stay or go together,
 * because the finished lists are paired by position.
 */
#include "imports/serbestexcel.h"

#include "core/database.h"
#include "core/errors.h"
#include "support/programfixture.h"
#include "tablesheet.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumo::test {
namespace {

// Spaces stand before the line breaks, so removing the breaks still leaves the words apart: "dersi
// \r\nsınavından" becomes "dersi sınavından". The placeholders are in lower case, unlike the item
// names.
const QString T1 = QStringLiteral("Sayın Veli; öğrenciniz <# program.adisoyadi #>, \r\nmatematik \r\ndersi \r\n"
                                  "sınavından <# excel.yazili1 #> almıştır, bilgilerinize\r\n");

// The helpers build on each other: sheet() opens the rows, withItems() needs those rows, and the
// run needs the options that withItems() has completed.
class SerbestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx.openContacts();
        // Each student stands for a case: 101 has a number with a leading zero, 102 without, 103 a
        // landline, 104 none, 105 one with 90 in front. 106 has the name of 101, which makes a
        // match by name ambiguous.
        struct S {
            int no;
            const char *name, *t1;
        } students[] = {
            {101, "Ali Yılmaz", "05321112233"},      {102, "Ayşe Kaya", "5441112233"},
            {103, "Zeynep Şahin", "0312 444 55 66"}, {104, "Mehmet Öz", ""},
            {105, "Elif Çelik", "905551112299"},     {106, "Ali Yılmaz", "05329998877"},
        };
        // An empty text is stored as NULL, so 104 stands for a student whose number was never
        // entered.
        for (const auto &s : students)
            fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Telefon1) VALUES (?,?,?)"),
                    {s.no, QString::fromUtf8(s.name), *s.t1 ? QVariant(QString::fromUtf8(s.t1)) : QVariant()});
        // Has to follow the inserts, or the book would miss the students. They are read in the
        // order entered, which decides who is the first of two with the same name.
        book = StudentBook::read(fx.store->contacts());
    }

    // Opens a sheet written from `rows` (heading first).
    SheetRows &sheet(const QList<QStringList> &rows)
    {
        // A new file for each call, s1.xlsx, s2.xlsx and so on, so a workbook opened earlier is
        // never written over.
        const QString path = dir.filePath(QStringLiteral("s%1.xlsx").arg(++files));
        writeTableSheet(path, rows);
        // The reference handed out belongs to `opened`, which the next call replaces. Use a sheet
        // only until the next one is asked for.
        opened = openSerbestSheet(path, QString());
        return *opened.rows;
    }

    // The item list is still missing here; pass the result through withItems() once the sheet is
    // open.
    static SerbestOptions matching(const QString &tmpl = T1)
    {
        SerbestOptions o;
        o.path = SerbestOptions::Path::Matching;
        o.programField = QStringLiteral("ogrencino");
        o.matchColumn = QStringLiteral("no");
        o.numberItem = QStringLiteral("Program.Telefon1");
        o.templateText = tmpl;
        return o;
    }
    // The file path with the number in the column "tel".
    SerbestOptions file(const QString &tmpl, const SheetRows &rows)
    {
        // Unlike matching(), this returns finished options, as it has the rows at hand.
        SerbestOptions o;
        o.path = SerbestOptions::Path::File;
        o.numberItem = QStringLiteral("Excel.tel");
        o.templateText = tmpl;
        return withItems(o, rows);
    }
    SerbestOptions withItems(SerbestOptions o, const SheetRows &rows)
    {
        // The items decide which placeholders can be filled. On the file path the program's items
        // are absent, so a placeholder for a student field stays in the text. Set the path before
        // calling this; `o` is a copy, and the caller's options do not change.
        o.items = o.path == SerbestOptions::Path::Matching ? programItems() + excelItems(rows) : excelItems(rows);
        return o;
    }

    ProgramFixture fx;
    StudentBook book;
    QTemporaryDir dir;
    int files = 0;
    // Declared after `dir` and so destroyed before it: the sheet is let go before the temporary
    // folder deletes its files.
    OpenedSheet opened;
};

// Data rows count from 0, and row n is line n + 2 in the workbook. By "no", row 2 has an unknown
// student, row 3 one with a landline and row 4 no key. By "tel", row 2 is empty, row 3 invalid,
// and rows 4 and 5 share a number.
const QList<QStringList> marks = {
    {QStringLiteral("no"), QStringLiteral("yazili1"), QStringLiteral("tel")},
    {QStringLiteral("101"), QStringLiteral("85"), QStringLiteral("05051234567")},
    {QStringLiteral("102"), QStringLiteral("70"), QStringLiteral("5051234568")},
    {QStringLiteral("999"), QStringLiteral("40"), QStringLiteral("")},
    {QStringLiteral("103"), QStringLiteral("55"), QStringLiteral("12345")},
    {QStringLiteral(""), QStringLiteral("10"), QStringLiteral("05051234569")},
    {QStringLiteral("105"), QStringLiteral("100"), QStringLiteral("05051234569")},
};

TEST_F(SerbestTest, MatchingPathFillsFromStudentAndRowWithoutLineBreaks)
{
    SheetRows &rows = sheet(marks);
    const SerbestRun run = buildSerbestRun(rows, &book, withItems(matching(), rows), fx.prompter);
    EXPECT_FALSE(run.stopped);
    // All six data rows count as read, including the three that give no message.
    EXPECT_EQ(run.rowsRead, 6);
    EXPECT_EQ(run.messages,
              (QStringList{QStringLiteral("Sayın Veli; öğrenciniz Ali Yılmaz, matematik dersi sınavından 85 almıştır, "
                                          "bilgilerinize"),
                           QStringLiteral("Sayın Veli; öğrenciniz Ayşe Kaya, matematik dersi sınavından 70 almıştır, "
                                          "bilgilerinize"),
                           QStringLiteral("Sayın Veli; öğrenciniz Elif Çelik, matematik dersi sınavından 100 almıştır, "
                                          "bilgilerinize")}));
    // Numbers go out as they are stored, with 0, with 90 or with neither; the builder does not
    // bring them to one form.
    EXPECT_EQ(run.numberList(), QStringLiteral("#05321112233#5441112233#905551112299"));
    // The separator precedes every entry, the first one included, as in the number list; kime()
    // puts its semicolons only between entries.
    EXPECT_EQ(run.messageList(), u'|' + run.messages.join(u'|'));
    EXPECT_EQ(run.kime(), QStringLiteral("05321112233;5441112233;905551112299"));
    // Unknown key told, landline told, empty key silent.
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{QStringLiteral("999 değeri için programda eşleştirme bulunamadı"),
                           QStringLiteral("103 için 0312 444 55 66 numarası geçersiz...")}));
    // The book does hold two students of one name, but the key here is the school number, which is
    // unique. With nothing else to remark on, the notice stays empty.
    EXPECT_EQ(run.duplicateKeys, 0);
    EXPECT_EQ(run.notice(), QString());
}

TEST_F(SerbestTest, AKeyOfTwoStudentsTakesTheFirstAndIsToldBeforeSending)
{
    // The first two rows name the same pair of students, 101 and 106, in different case, with the
    // Turkish dotted İ among the letters.
    SheetRows &rows = sheet({{QStringLiteral("ad"), QStringLiteral("yazili1")},
                             {QStringLiteral("ALİ YILMAZ"), QStringLiteral("85")},
                             {QStringLiteral("ali yılmaz"), QStringLiteral("90")},
                             {QStringLiteral("Ayşe Kaya"), QStringLiteral("70")}});
    SerbestOptions o = withItems(matching(QStringLiteral("<# program.ogrencino #> <# excel.yazili1 #>")), rows);
    // The key fields may be changed after withItems(), since the item list depends only on the
    // path and the sheet.
    o.programField = QStringLiteral("AdiSoyadi");
    o.matchColumn = QStringLiteral("ad");
    const SerbestRun run = buildSerbestRun(rows, &book, o, fx.prompter);
    // Both rows take 101, the first in the book, and each still gives its own message with its own
    // mark.
    EXPECT_EQ(run.messages, (QStringList{QStringLiteral("101 85"), QStringLiteral("101 90"), QStringLiteral("102 70")}));
    EXPECT_EQ(run.numbers.value(0), QStringLiteral("05321112233"));
    // Counts ambiguous keys, not rows: the two spellings are one key, and the notice shows the one
    // met first.
    EXPECT_EQ(run.duplicateKeys, 1);
    EXPECT_EQ(run.notice(),
              QStringLiteral("Gönderimden önce lütfen kontrol ediniz:\r- 1 eşleştirme değeri programda birden fazla "
                             "kayda uyuyor, bunlarda programdaki ilk kayıt esas alındı (ALİ YILMAZ)\r\rYine de "
                             "gönderilsin mi?"));
}

TEST_F(SerbestTest, FilePathKeepsLineBreaksAndLeavesProgramPlaceholders)
{
    SheetRows &rows = sheet(marks);
    SerbestOptions o = matching();
    // The path is changed before withItems(), which chooses the items by it. The key fields left
    // over from matching() play no part on this path.
    o.path = SerbestOptions::Path::File;
    o.numberItem = QStringLiteral("Excel.tel");
    o = withItems(o, rows);
    // No student is looked up on the file path, so it runs without a book.
    const SerbestRun run = buildSerbestRun(rows, nullptr, o, fx.prompter);
    // Invalid and empty numbers are left out without a word; the same number twice goes twice.
    EXPECT_TRUE(fx.prompter.infos().isEmpty());
    // Rows 0, 1, 4 and 5 remain. Row 4 has no school number, which would leave it out when
    // matching, but here only its phone number matters.
    EXPECT_EQ(run.numbers,
              (QStringList{QStringLiteral("05051234567"), QStringLiteral("5051234568"), QStringLiteral("05051234569"),
                           QStringLiteral("05051234569")}));
    EXPECT_EQ(run.messages.front(),
              QStringLiteral("Sayın Veli; öğrenciniz <# program.adisoyadi #>, \r\nmatematik \r\ndersi \r\nsınavından 85 "
                             "almıştır, bilgilerinize\r\n"));
    // The placeholder stays in all four messages but is listed once, so the notice names it a
    // single time.
    EXPECT_EQ(run.unfilled, QStringList{QStringLiteral("<# program.adisoyadi #>")});
    EXPECT_TRUE(run.notice().contains(
        QStringLiteral("- Mesajdaki şu alanlar doldurulamayacak, mesajda olduğu gibi gidecek: <# program.adisoyadi #>")));
}

TEST_F(SerbestTest, PlaceholdersMatchWithoutRegardToCaseAndSignatureGoesBeforeOrAfter)
{
    SheetRows &rows = sheet(marks);
    // At the end the signature follows after a space, in front it is set apart by a CR. The line
    // break that closes the template is gone in both.
    struct Case {
        bool atEnd;
        QString expected;
    } cases[] = {
        {true, QStringLiteral("Ali Yılmaz 85 OKUL MÜDÜRLÜĞÜ")},
        {false, QStringLiteral("OKUL MÜDÜRLÜĞÜ\rAli Yılmaz 85")},
    };
    for (const Case &c : cases) {
        SerbestOptions o = withItems(matching(QStringLiteral("<# PROGRAM.ADISOYADI #> <# Excel.YAZILI1 #>\r\n")), rows);
        o.addSignature = true;
        o.signatureAtEnd = c.atEnd;
        o.signature = QStringLiteral("OKUL MÜDÜRLÜĞÜ");
        const SerbestRun run = buildSerbestRun(rows, &book, o, fx.prompter);
        EXPECT_EQ(run.messages.value(0), c.expected);
    }
}

TEST_F(SerbestTest, LengthLimitCountsSignatureAndItsLineBreak)
{
    // "OKUL MÜDÜR" (10) + CR + 140 characters of text + the mark "85": 153 passes, 154 stops.
    for (int extra : {0, 1}) {
        fx.prompter.clear();
        // The heading and the row of 101 only, so the run has exactly one message and its length
        // alone decides.
        SheetRows &rows = sheet(marks.mid(0, 2));
        SerbestOptions o = withItems(matching(QString(140 + extra, u'x') + QStringLiteral("<# excel.yazili1 #>")), rows);
        o.addSignature = true;
        o.signatureAtEnd = false;
        o.signature = QStringLiteral("OKUL MÜDÜR");
        const SerbestRun run = buildSerbestRun(rows, &book, o, fx.prompter);
        EXPECT_EQ(run.stopped, extra == 1);
        // A stopped run holds nothing to send, so a caller cannot pass on a part of it by mistake.
        EXPECT_EQ(run.count(), extra == 1 ? 0 : 1);
        if (extra == 1)
            EXPECT_EQ(fx.prompter.infos(), QStringList{serbest::MsgTooLong});
        else
            EXPECT_EQ(run.messages.front().size(), 153);
    }
}

TEST_F(SerbestTest, OneTooLongRowOfFortyStopsEverything)
{
    QList<QStringList> rows{{QStringLiteral("tel"), QStringLiteral("not")}};
    // The counter is padded to four digits, so row 17 has 05051230017 and every number is 11
    // digits long and valid.
    for (int i = 1; i <= 40; ++i)
        rows << QStringList{QStringLiteral("0505123%1").arg(i, 4, 10, QLatin1Char('0')),
                            i == 17 ? QString(150, u'y') : QStringLiteral("iyi")};
    SheetRows &s = sheet(rows);
    // "Not: " and the 150 characters make 155, above the limit of 153; the other 39 messages have
    // only 8.
    const SerbestRun run = buildSerbestRun(s, nullptr, file(QStringLiteral("Not: <# Excel.not #>"), s), fx.prompter);
    EXPECT_TRUE(run.stopped);
    // Told once for the run, not for each row.
    EXPECT_EQ(fx.prompter.infos(), QStringList{serbest::MsgTooLong});
}

TEST_F(SerbestTest, ValuesThatWouldShiftTheListsAreRefused)
{
    // A "|" inside a message would hand every later message to the number before it.
    SheetRows &bar = sheet({{QStringLiteral("no"), QStringLiteral("yazili1")},
                            {QStringLiteral("101"), QStringLiteral("85")},
                            {QStringLiteral("102"), QStringLiteral("70|80")}});
    const SerbestRun stopped = buildSerbestRun(bar, &book, withItems(matching(), bar), fx.prompter);
    EXPECT_TRUE(stopped.stopped);
    // The number in the message is the line in the workbook: the heading is 1, 101 is 2, and the
    // faulty row of 102 is 3. The good row before it does not go either.
    EXPECT_EQ(fx.prompter.infos(), QStringList{serbest::MsgBar.arg(3)});

    // A "#" inside a number would split it into two entries of the number list.
    fx.prompter.clear();
    SheetRows &hash = sheet({{QStringLiteral("tel"), QStringLiteral("not")},
                             {QStringLiteral("0505123#567"), QStringLiteral("a")},
                             {QStringLiteral("05051234567"), QStringLiteral("")}});
    // The template is nothing but the placeholder, so an empty cell leaves an empty message.
    const SerbestRun run = buildSerbestRun(hash, nullptr, file(QStringLiteral("<# Excel.not #>"), hash), fx.prompter);
    EXPECT_TRUE(run.numbers.isEmpty());
    // The second row's message is empty: it would drop out of the "|" list.
    EXPECT_EQ(fx.prompter.infos(), QStringList{serbest::MsgEmptyMessage.arg(3)});
}

TEST_F(SerbestTest, MissingColumnsAndFields)
{
    SheetRows &rows = sheet(marks.mid(0, 3));
    // A placeholder or matching column that the sheet lacks stops before any row.
    SerbestOptions missingPlaceholder = withItems(matching(QStringLiteral("<# Excel.yok #>")), rows);
    // Added by hand, because withItems() lists only columns the sheet has. An unlisted placeholder
    // would count as unfilled and stay in the text; a listed one without its column is an error.
    missingPlaceholder.items << QStringLiteral("Excel.yok");
    EXPECT_THROW(buildSerbestRun(rows, &book, missingPlaceholder, fx.prompter), DataError);
    SerbestOptions missingMatch = withItems(matching(), rows);
    // Changed one at a time on fresh options, so each exception can come only from the column or
    // field named here.
    missingMatch.matchColumn = QStringLiteral("okulno");
    EXPECT_THROW(buildSerbestRun(rows, &book, missingMatch, fx.prompter), DataError);
    SerbestOptions missingField = withItems(matching(), rows);
    missingField.programField = QStringLiteral("tcno");
    EXPECT_THROW(buildSerbestRun(rows, &book, missingField, fx.prompter), DataError);
    // The error is left to the caller: no box was shown, neither for the sheet nor for a single
    // row.
    EXPECT_TRUE(fx.prompter.infos().isEmpty());

    // A number item that reads nothing: told per row, then the row's number is invalid.
    SerbestOptions noNumber = withItems(matching(), rows);
    noNumber.numberItem = QStringLiteral("Program.CepTel");
    const SerbestRun run = buildSerbestRun(rows, &book, noNumber, fx.prompter);
    EXPECT_EQ(run.count(), 0);
    // Two messages for each of the two rows, first the missing field, then the number that is
    // empty as a result and leaves two spaces in the text.
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{QStringLiteral("CepTel alanı bulunamadı, lütfen var olduğundan emin olunuz."),
                           QStringLiteral("101 için  numarası geçersiz..."),
                           QStringLiteral("CepTel alanı bulunamadı, lütfen var olduğundan emin olunuz."),
                           QStringLiteral("102 için  numarası geçersiz...")}));
}

TEST_F(SerbestTest, KeysMatchByValueAndTwoColumnsJoin)
{
    // A school number typed as text with a leading zero still finds its student.
    SheetRows &rows = sheet(
        {{QStringLiteral("no"), QStringLiteral("ad"), QStringLiteral("soyad"), QStringLiteral("yazili1")},
         {QStringLiteral("0102"), QStringLiteral("ayşe"), QStringLiteral("KAYA"), QStringLiteral("60")},
         {QStringLiteral("105 "), QStringLiteral("Elif"), QStringLiteral("Çelik"), QStringLiteral("90")}});
    const SerbestRun byNumber = buildSerbestRun(rows, &book,
                                                withItems(matching(QStringLiteral("<# Program.AdiSoyadi #>")), rows),
                                                fx.prompter);
    EXPECT_EQ(byNumber.messages, (QStringList{QStringLiteral("Ayşe Kaya"), QStringLiteral("Elif Çelik")}));

    // The columns are joined into one key before the search: "ayşe" and "KAYA" with a space
    // between give "ayşe KAYA", which matches Ayşe Kaya without regard to case.
    SerbestOptions byName = withItems(matching(QStringLiteral("<# Program.ogrencino #>")), rows);
    byName.programField = QStringLiteral("AdiSoyadi");
    byName.matchColumn = QStringLiteral("ad");
    byName.secondColumn = QStringLiteral("soyad");
    byName.spaceBetween = true;
    const SerbestRun joined = buildSerbestRun(rows, &book, byName, fx.prompter);
    EXPECT_EQ(joined.messages, (QStringList{QStringLiteral("102"), QStringLiteral("105")}));
    // Without the space the key is "ayşeKAYA", which no student has; the message shows the joined
    // key so that the cause can be seen.
    byName.spaceBetween = false;
    fx.prompter.clear();
    EXPECT_EQ(buildSerbestRun(rows, &book, byName, fx.prompter).count(), 0);
    EXPECT_EQ(fx.prompter.infos().value(0), QStringLiteral("ayşeKAYA değeri için programda eşleştirme bulunamadı"));
}

TEST_F(SerbestTest, EmptyPlaceholderValuesAreCountedForTheNotice)
{
    SheetRows &rows = sheet({{QStringLiteral("no"), QStringLiteral("yazili1")},
                             {QStringLiteral("101"), QStringLiteral("")},
                             {QStringLiteral("102"), QStringLiteral("70")}});
    const SerbestRun run = buildSerbestRun(rows, &book, withItems(matching(QStringLiteral("Not: <# excel.yazili1 #>")), rows),
                                           fx.prompter);
    // An empty value does not hold a message back as long as other text remains; "Not: " goes out
    // with its space. Only a message that is empty as a whole stops the run.
    EXPECT_EQ(run.messages, (QStringList{QStringLiteral("Not: "), QStringLiteral("Not: 70")}));
    EXPECT_EQ(run.rowsWithEmptyValues, 1);
    EXPECT_TRUE(run.notice().contains(QStringLiteral(
        "- 1 satırın mesajında kullanılan bir sütun ya da alan boş, mesajda o bilgi boş kalacak (Excel satırı: 2)")));
}

TEST_F(SerbestTest, PreviewShowsWhatTheRunSends)
{
    SheetRows &rows = sheet(marks);
    const SerbestOptions o = withItems(matching(), rows);
    // `row` counts data rows from 0, so the six rows are 0 to 5 and 6 is the first beyond the end.
    // Row 3 shows two boxes: the invalid number, then the preview with no message text.
    struct Case {
        int row;
        QStringList shown;
    } cases[] = {
        {0,
         {QStringLiteral("gönderilecek no:05321112233\rMesaj:Sayın Veli; öğrenciniz Ali Yılmaz, matematik dersi "
                         "sınavından 85 almıştır, bilgilerinize")}},
        {2, {serbest::MsgStudentNotFound}},
        {3, {QStringLiteral("numara geçersiz: 0312 444 55 66"), QStringLiteral("gönderilecek no:0312 444 55 66\rMesaj:")}},
        {5,
         {QStringLiteral("gönderilecek no:905551112299\rMesaj:Sayın Veli; öğrenciniz Elif Çelik, matematik dersi "
                         "sınavından 100 almıştır, bilgilerinize")}},
        {6, {QStringLiteral("Önizleme için dosyada 6. satır yok; dosyada 6 satır var (ilk satır 0).")}},
    };
    for (const Case &c : cases) {
        fx.prompter.clear();
        previewSerbestRow(rows, &book, o, c.row, fx.prompter);
        EXPECT_EQ(fx.prompter.infos(), c.shown) << c.row;
    }

    // The file path: row 3 as it goes, line breaks and the unfilled placeholder included.
    SerbestOptions file = matching();
    file.path = SerbestOptions::Path::File;
    file.numberItem = QStringLiteral("Excel.tel");
    file = withItems(file, rows);
    fx.prompter.clear();
    previewSerbestRow(rows, nullptr, file, 3, fx.prompter);
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{QStringLiteral("numara geçersiz: 12345"), QStringLiteral("gönderilecek no:12345\rMesaj:")}));
    fx.prompter.clear();
    // On this path the CRs and LFs of the template stay in the shown text, next to the single CR
    // that parts number and message.
    previewSerbestRow(rows, nullptr, file, 0, fx.prompter);
    EXPECT_EQ(fx.prompter.infos(),
              QStringList{QStringLiteral("gönderilecek no:05051234567\rMesaj:Sayın Veli; öğrenciniz <# program.adisoyadi "
                                         "#>, \r\nmatematik \r\ndersi \r\nsınavından 85 almıştır, bilgilerinize\r\n")});

    // Too long: the length message instead of the preview.
    fx.prompter.clear();
    // 160 characters without any placeholder are above the limit by themselves, so the row's
    // values do not matter.
    previewSerbestRow(rows, &book, withItems(matching(QString(160, u'z')), rows), 0, fx.prompter);
    EXPECT_EQ(fx.prompter.infos(), QStringList{serbest::MsgTooLong});
}

TEST_F(SerbestTest, NumberPreviewListsTheFirstFortyOneValues)
{
    QList<QStringList> rows{{QStringLiteral("tel")}};
    // Fifty values, more than the preview takes, so that its end can be seen: it shows 0 to 40 and
    // leaves out 41 to 49.
    for (int i = 0; i < 50; ++i)
        rows << QStringList{QString::number(i)};
    SheetRows &s = sheet(rows);
    QString expected;
    // A comma follows every value, the last one included.
    for (int i = 0; i < 41; ++i)
        expected += QString::number(i) + u',';
    EXPECT_EQ(numberPreview(QStringLiteral("Excel.tel"), s, book), expected);
    // A program item is listed from the book and not from the sheet: six students in their order,
    // the repeated name twice.
    EXPECT_EQ(numberPreview(QStringLiteral("Program.AdiSoyadi"), s, book),
              QStringLiteral("Ali Yılmaz,Ayşe Kaya,Zeynep Şahin,Mehmet Öz,Elif Çelik,Ali Yılmaz,"));
}

TEST_F(SerbestTest, OpeningAsksForTheSheetWhenSayfa1IsMissing)
{
    const QString path = dir.filePath(QStringLiteral("notlar.xlsx"));
    // The only sheet is called Notlar; since Sayfa1 is missing, the user has to be asked for a
    // name.
    writeTableSheet(path, {{QStringLiteral("no")}, {QStringLiteral("1")}}, QStringLiteral("Notlar"));
    // The name in brackets comes from the workbook itself, each followed by a CR.
    const QString prompt = QStringLiteral(
        "Sayın kullanıcımız, excel bağlantısı sağlanamadı, Lütfen seçtiğiniz excel belgesini dışardan açarak verilerin "
        "alınacağı sayfanın adını giriniz(örn: Notlar\r)");

    // The answer has to be queued before the call, which asks for it while opening. It is in lower
    // case and still finds the sheet.
    fx.prompter.queueInput(QStringLiteral("notlar"));
    const auto ok = openSerbestSheet(path, fx.prompter);
    ASSERT_TRUE(ok);
    // The name is reported as the workbook spells it, not as it was typed.
    EXPECT_EQ(ok->rows->sheetName(), QStringLiteral("Notlar"));
    // The question is the only record: a successful opening adds no message.
    ASSERT_EQ(fx.prompter.records().size(), 1u);
    EXPECT_EQ(fx.prompter.records()[0].title, serbest::InputTitle);
    EXPECT_EQ(fx.prompter.records()[0].text, prompt);

    // A wrong name: the reader's message; cancelling: nothing.
    fx.prompter.clear();
    fx.prompter.queueInput(QStringLiteral("Sheet1"));
    EXPECT_FALSE(openSerbestSheet(path, fx.prompter));
    EXPECT_TRUE(fx.prompter.infos().value(0).contains(QStringLiteral("\"Sheet1\" adlı bir sayfa yok")));
    fx.prompter.clear();
    // An empty optional stands for the cancelled question, unlike a typed name that does not fit.
    fx.prompter.queueInput(std::nullopt);
    EXPECT_FALSE(openSerbestSheet(path, fx.prompter));
    EXPECT_TRUE(fx.prompter.infos().isEmpty());

    // Not a workbook at all: the prompt without names, then the reader's reason.
    const QString bad = dir.filePath(QStringLiteral("bozuk.xlsx"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook");
    // Closed before opening it as a workbook, so that the text has really been written to the
    // file.
    f.close();
    fx.prompter.clear();
    fx.prompter.queueInput(QStringLiteral("Sheet1"));
    EXPECT_FALSE(openSerbestSheet(bad, fx.prompter));
    // The question still comes first, although no name could help, and the reason follows it.
    ASSERT_EQ(fx.prompter.records().size(), 2u);
    EXPECT_TRUE(fx.prompter.records()[0].text.endsWith(QStringLiteral("(örn: )")));
    EXPECT_TRUE(fx.prompter.infos().value(0).contains(QStringLiteral("bozuk.xlsx")));
}

TEST(SerbestText, TemplateLinesEachEndWithCrLf)
{
    // The last line gets its CR LF even when the input has none there, and a pair that is already
    // present is not doubled.
    EXPECT_EQ(templateText(QStringLiteral("a\nb")), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(templateText(QStringLiteral("a\r\nb\n")), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(templateText(QString()), QString());
    // Only the part up to the first dot is cut off, so a column whose own name has a dot keeps it.
    EXPECT_EQ(itemName(QStringLiteral("Excel.Not.1")), QStringLiteral("Not.1"));
    // The prefix decides, in any case of letters; "program" further on in the name of a column
    // does not make it a program item.
    EXPECT_TRUE(isProgramItem(QStringLiteral("program.AdiSoyadi")));
    EXPECT_FALSE(isProgramItem(QStringLiteral("Excel.program#x")));
}

} // namespace
} // namespace lumo::test
