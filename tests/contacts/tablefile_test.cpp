/*
 * Checks that a contact table written to a semicolon-separated file can be read back unchanged,
 * and what happens to files that other programs wrote. Export takes rows from a view, in its
 * filter and order; import splits the text into records and adds them through a view, stopping at
 * the first one it must refuse. A semicolon inside a value travels as [#], decimals use a comma
 * and the mark is the last field. Direct SQL in a test bypasses the views, so a refresh has to
 * follow before an export relies on them.
 */
#include "contactsfixture.h"

#include "contacts/tablefile.h"
#include "core/errors.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "support/marking.h"

#include <QDir>
#include <QFile>

using namespace lumo;
using lumo::test::ContactsTest;

namespace {
// Adds to the contact fixture a student whose values are awkward for the format: a semicolon, a
// literal [#], decimals and a mark. One member of staff gets a class and a mark.
class TableFileTest : public ContactsTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, as the lines below already use fx.store.
        ContactsTest::SetUp();
        fx.exec(QStringLiteral("UPDATE teldefteri SET Aciklama='kardeşi; 9B', ozurluDevamsizlik=1.5, "
                               "Cinsiyeti='Kız', EkNot='[#] işaretli' WHERE ogrencino=103"));
        test::setMarks(fx.store->contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino=103"));
        fx.exec(QStringLiteral("UPDATE personel SET Sinifi='9A' WHERE AdiSoyadi='Veli Hoca'"));
        test::setMarks(fx.store->contacts(), QStringLiteral("personel"), true, QStringLiteral("AdiSoyadi='Veli Hoca'"));
        // The updates above went straight to the database, so both views must read their rows
        // again.
        ogr().refresh();
        fx.store->personel().refresh();
    }
    TableView &ogr() { return fx.store->teldefteri(); }
    QString file(const QString &name) const { return fx.path(name); }
    QByteArray bytes(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void writeBytes(const QString &path, const QByteArray &b)
    {
        QFile f(path);
        // ASSERT leaves only this helper and not the calling test, and it compiles here because
        // the function returns void.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
    // Every stored value of a table, row by row, as text.
    QStringList dump(const QString &table)
    {
        QStringList rows;
        const TableDef *t = schema::find(table);
        QStringList cols;
        for (const ColumnDef &c : t->columns)
            cols << (c.stored() ? QStringLiteral("CASE WHEN \"%1\" IS NULL OR \"%1\" = '' THEN '-' ELSE quote(\"%1\") END")
                                      .arg(c.qname())
                                : QStringLiteral("(CASE WHEN %1 THEN 1 ELSE 0 END)")
                                      .arg(test::markedHere(fx.store->contacts(), table)));
        for (const QVariant &v :
             fx.store->contacts().firstColumn(QStringLiteral("SELECT ") + cols.join(QStringLiteral(" || '|' || ")) +
                                              QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY rowid")))
            rows << v.toString();
        return rows;
    }
};
} // namespace

TEST_F(TableFileTest, ExportWritesTheFileFormat)
{
    const QString path = file(QStringLiteral("ogrenciler.csv"));
    EXPECT_EQ(tablefile::exportTable(ogr(), path), 5);
    const QByteArray b = bytes(path);
    // The file starts with no byte-order mark, and its last line is closed by CRLF like the
    // others.
    EXPECT_FALSE(b.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(b.endsWith("\r\n"));
    const QStringList lines = textfile::splitLines(textfile::decode(b));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("101;Ali Yılmaz;9A;;05321112233;;;3;;;15.12.2010;;;False"));
    // The semicolon in the note becomes [#], while the [#] already in EkNot is written unchanged.
    // The two look alike in the file.
    EXPECT_EQ(lines[2],
              QStringLiteral("103;Zeynep Şahin;10B;kardeşi[#] 9B;0312 444 55 66;;;2,5;1,5;;;Kız;[#] işaretli;True"));
    // Turkish letters in the Windows code page: "ı" is 0xFD, "ş" is 0xFE.
    EXPECT_TRUE(b.contains("Y\xFDlmaz"));
    EXPECT_TRUE(b.contains("karde\xFEi"));
    // The export leaves the view on its last row.
    EXPECT_EQ(ogr().currentIndex(), 4);

    // Writes to the same path, so the student lines must be gone. Semicolons in the phone field
    // become [#], also the one at its end.
    tablefile::exportTable(fx.store->personel(), path);
    EXPECT_EQ(textfile::splitLines(textfile::decode(bytes(path))),
              (QStringList{QStringLiteral("Veli Hoca;Matematik;Öğretmen;9A;05321110000[#]05441110000;True"),
                           QStringLiteral("Nur Hoca;Fizik;Öğretmen;;05051110000[#];False"),
                           QStringLiteral("Can Bey;Fizik;Müdür;;;False")}));
}

TEST_F(TableFileTest, ExportWritesEveryStoredFormOfDatesAndCounts)
{
    // Values as a hand-edited or older file may hold them, beside the forms the program writes.
    struct Case {
        // The literals go into the statement without added quotes, so a case can store a number, a
        // text or NULL in the same column.
        const char *born, *total, *note; // SQL literals
        // A time of 00:00:00 is left out and any other time is kept, whether a T or a space
        // precedes it. A carriage return and a line feed become one space each. The text '3' and
        // -4.0 come out as plain 3 and -4.
        const char *line;
    } cases[] = {
        {"'2010-12-15 08:30:05'", "2", "'a\r\nb'", "201;;;a  b;;;;2;;;15.12.2010 08:30:05;;;False"},
        {"'2010-12-15 00:00:00'", "2.25", "NULL", "201;;;;;;;2,25;;;15.12.2010;;;False"},
        {"'2010-12-15'", "'3'", "''", "201;;;;;;;3;;;15.12.2010;;;False"},
        {"'2010-12-15T08:30:00'", "-4.0", "'x;y'", "201;;;x[#]y;;;;-4;;;15.12.2010 08:30:00;;;False"},
        {"NULL", "NULL", "12", "201;;;12;;;;;;;;;;False"},
    };
    const QString path = file(QStringLiteral("tarihler.csv"));
    for (const Case &c : cases) {
        // Empties the table so that the file holds exactly the one line of this case.
        fx.exec(QStringLiteral("DELETE FROM teldefteri"));
        fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, dogumgunu, toplamDevamsizlik, Aciklama) "
                               "VALUES (201, %1, %2, %3)")
                    .arg(QLatin1String(c.born), QLatin1String(c.total), QLatin1String(c.note)));
        ogr().refresh();
        tablefile::exportTable(ogr(), path);
        EXPECT_EQ(textfile::decode(bytes(path)), QString::fromUtf8(c.line) + QStringLiteral("\r\n")) << c.born;
    }
}

TEST_F(TableFileTest, ExportFollowsTheViewsFilterAndOrderAndCutsLongLines)
{
    // The note of 6000 characters makes the line longer than the limit. The text is bound as a
    // parameter and not built into the SQL.
    fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Aciklama) VALUES (90, 'Uzun', '9A', ?)"),
            {QString(6000, u'x')});
    // With descending names student 90 comes first, then 102 and 101. The file must follow this
    // order and not the order of the student numbers.
    ogr().setSort(QStringLiteral("AdiSoyadi DESC"));
    ogr().applyFilter(QStringLiteral("(sinifi='9A')"));
    const QString path = file(QStringLiteral("9a.csv"));
    tablefile::exportTable(ogr(), path);
    const QStringList lines = textfile::splitLines(textfile::decode(bytes(path)));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("90;Uzun;9A;xxx")));
    // The limit applies to the whole line without its line break, so what goes beyond it is
    // missing from the file.
    EXPECT_EQ(lines[0].size(), tablefile::MaxLineLength);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("102;Ayşe Kaya;")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("101;Ali Yılmaz;")));
}

TEST_F(TableFileTest, RoundTripRestoresEveryFieldInEachEncoding)
{
    // A time other than midnight and a stored 0 are the values most easily lost; the 0 must not
    // come back as NULL.
    fx.exec(QStringLiteral("UPDATE teldefteri SET dogumgunu='2011-03-01 07:45:00', ozursuzDevamsizlik=0 WHERE "
                           "ogrencino=102"));
    // Replaces the literal [#] from the set-up. It would be read back as a semicolon, and the
    // comparison with the earlier dump would fail.
    fx.exec(QStringLiteral("UPDATE teldefteri SET EkNot='not' WHERE ogrencino=103"));
    for (const QString &table : {QStringLiteral("teldefteri"), QStringLiteral("personel")}) {
        TableView &view = fx.store->view(*schema::find(table));
        view.refresh();
        const QStringList before = dump(table);
        const QString path = file(table + QStringLiteral(".csv"));
        tablefile::exportTable(view, path);
        // The exported text is kept in memory, since the loop below overwrites the file in one
        // encoding after another.
        const QString text = textfile::decode(bytes(path));
        for (const auto enc : {textfile::Encoding::Windows1254, textfile::Encoding::Utf8Bom, textfile::Encoding::Utf16LE,
                               textfile::Encoding::Utf16BE}) {
            writeBytes(path, textfile::encode(text, enc));
            // Empties the table and refreshes the view, so the rows compared below can come from
            // the import alone.
            fx.exec(QStringLiteral("DELETE FROM ") + table);
            view.refresh();
            EXPECT_EQ(tablefile::importTable(view, path), before.size());
            EXPECT_EQ(dump(table), before) << table.toStdString() << " encoding " << int(enc);
            EXPECT_EQ(view.rowCount(), before.size());
            EXPECT_EQ(view.currentIndex(), before.size() - 1); // on the last added row
        }
        // UTF-8 without a byte-order mark, as LibreOffice writes it, reads the same too.
        writeBytes(path, text.toUtf8());
        fx.exec(QStringLiteral("DELETE FROM ") + table);
        tablefile::importTable(view, path);
        EXPECT_EQ(dump(table), before) << table.toStdString() << " UTF-8 without mark";
    }
}

TEST_F(TableFileTest, ReimportStopsAtTheFirstRefusedLineAndKeepsTheRowsBefore)
{
    struct Case {
        const char *name;
        QByteArray content;
        int savedBefore;
        // The message joins the reason to the number of the line, counted from 1. In the case with
        // too many values, "202;B", 13 semicolons and one more text make 15 values where the table
        // takes 14.
        QString message;
    } cases[] = {
        {"same table again", "101;Ali Yılmaz;9A\r\n", 0,
         QStringLiteral("101 numaralı öğrenci zaten kayıtlı.") + tablefile::MsgStoppedAt.arg(1)},
        {"duplicate at line 3", "201;A\r\n202;B\r\n101;C\r\n203;D\r\n", 2,
         QStringLiteral("101 numaralı öğrenci zaten kayıtlı.") + tablefile::MsgStoppedAt.arg(3)},
        {"letters for a number", "201;A\r\nyüz;B\r\n", 1,
         QStringLiteral("\"yüz\" değeri ogrencino alanına yazılamaz (tam sayı bekleniyor).") +
             tablefile::MsgStoppedAt.arg(2)},
        {"a date that is none", "201;A;;;;;;;;;31.02.2010\r\n", 0,
         QStringLiteral("\"31.02.2010\" değeri dogumgunu alanına yazılamaz (tarih bekleniyor).") +
             tablefile::MsgStoppedAt.arg(1)},
        {"too many values", "201;A\r\n202;B" + QByteArray(13, ';') + "fazla\r\n", 1,
         tablefile::MsgTooManyValues.arg(14).arg(15) + tablefile::MsgStoppedAt.arg(2)},
        {"a name longer than its field", "201;A\r\n202;" + QByteArray(4000, 'x') + "\r\n", 1,
         QStringLiteral("AdiSoyadi alanına en çok 36 karakter yazılabilir; yazılmak istenen değer 4000 karakter.") +
             tablefile::MsgStoppedAt.arg(2)},
    };
    for (const Case &c : cases) {
        // Removes what the previous case saved; the five students of the fixture have lower
        // numbers and stay.
        fx.exec(QStringLiteral("DELETE FROM teldefteri WHERE ogrencino > 200"));
        const QString path = file(QStringLiteral("bozuk.csv"));
        writeBytes(path, textfile::encode(QString::fromUtf8(c.content)));
        try {
            tablefile::importTable(ogr(), path);
            ADD_FAILURE() << c.name << ": no stop";
        } catch (const DataError &e) {
            // The whole message is compared, so the reason, the field name and the line number
            // must all be right.
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
        EXPECT_EQ(
            fx.store->contacts().scalar(QStringLiteral("SELECT count(*) FROM teldefteri WHERE ogrencino > 200")).toInt(),
            c.savedBefore)
            << c.name;
        // The view has to agree with the database count above: five fixture rows and the saved
        // ones, without a half-filled row.
        EXPECT_EQ(ogr().rowCount(), 5 + c.savedBefore) << c.name;
        // The refused row must be given up, because a view left in the middle of an insert would
        // not be back in Browse.
        EXPECT_EQ(ogr().state(), TableView::State::Browse) << c.name;
    }
}

TEST_F(TableFileTest, ShortLinesEmptyFilesAndForeignFiles)
{
    const QString path = file(QStringLiteral("kisa.csv"));
    // Blank lines add no empty student; they are counted.
    writeBytes(path, textfile::encode(QStringLiteral("301;Kısa Satır\r\n\r\n  \r\n;;;\r\n302;x[#]y [#]\r\n")));
    int blank = 0;
    EXPECT_EQ(tablefile::importTable(ogr(), path, &blank), 2);
    EXPECT_EQ(blank, 3);
    // Skips the five fixture rows. Fields missing at the end of a short line stay empty and the
    // mark is 0; x[#]y [#] is stored as x;y followed by a space and a semicolon.
    EXPECT_EQ(dump(QStringLiteral("teldefteri")).mid(5),
              (QStringList{QStringLiteral("301|'Kısa Satır'|-|-|-|-|-|-|-|-|-|-|-|0"),
                           QStringLiteral("302|'x;y ;'|-|-|-|-|-|-|-|-|-|-|-|0")}));

    writeBytes(path, QByteArray());
    // An empty file is no error: nothing is added and 0 comes back.
    EXPECT_EQ(tablefile::importTable(ogr(), path), 0);

    // A workbook picked by mistake adds nothing.
    writeBytes(path, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0;;;\r\n", 17));
    // Taken after the earlier imports, which left two more students in the table.
    const int rows = ogr().rowCount();
    try {
        tablefile::importTable(ogr(), path);
        ADD_FAILURE() << "a binary file was read";
    } catch (const DataError &e) {
        EXPECT_EQ(e.message(), tablefile::MsgNotText);
    }
    EXPECT_EQ(ogr().rowCount(), rows);

    // A missing file raises FileError, while unreadable contents raise DataError. The message
    // shows the path with the platform's own separators.
    try {
        tablefile::importTable(ogr(), file(QStringLiteral("yok.csv")));
        ADD_FAILURE() << "a missing file was read";
    } catch (const FileError &e) {
        EXPECT_EQ(e.message(), tablefile::MsgNoFile.arg(QDir::toNativeSeparators(file(QStringLiteral("yok.csv")))));
    }
}

// Needs no database, as splitRecords works on text alone. A quoted value may contain separators,
// doubled quotes and line breaks, and CRLF inside it becomes a single line feed. If a quote opened
// on one line closes on a later one but other text follows, as in the case ending in " c;d", it
// counts as an ordinary letter and the line break separates records again.
TEST(TableFileRecords, QuotedValuesAsSpreadsheetsWriteThem)
{
    struct Case {
        const char *text;
        QList<QStringList> values;
        QList<int> lines;
    } cases[] = {
        {"a;\"b;c\";d", {{"a", "b;c", "d"}}, {1}},
        {"\"Ali \"\"Veli\"\", karde\xC5\x9Fi\";x", {{"Ali \"Veli\", karde\xC5\x9Fi", "x"}}, {1}},
        {"\"a\r\nb\";c\r\nd\r\n", {{"a\nb", "c"}, {"d"}}, {1, 3}},
        {"\"a\nb\nc\"\n\"\"\n", {{"a\nb\nc"}, {""}}, {1, 4}},
        {"\"x[#]y\";z[#]", {{"x;y", "z;"}}, {1}},
        // The program's own files quote nothing: a quote that is not closed is a letter.
        {"\"yar\xC4\xB1m;b\r\nc", {{"\"yar\xC4\xB1m", "b"}, {"c"}}, {1, 2}},
        {"\"q\"son;b", {{"qson", "b"}}, {1}},
        {"\"a\r\nb\" c;d", {{"\"a"}, {"b\" c", "d"}}, {1, 2}},
        {"a \"b\" c;d", {{"a \"b\" c", "d"}}, {1}},
        {"a;\r\n;;\r\n", {{"a", ""}, {"", "", ""}}, {1, 2}},
    };
    for (const Case &c : cases) {
        // Lines made of separators still come back as records with empty values; it is importTable
        // that passes over them.
        const QList<tablefile::Record> records = tablefile::splitRecords(QString::fromUtf8(c.text));
        QList<QStringList> values;
        QList<int> lines;
        for (const tablefile::Record &r : records) {
            values << r.values;
            lines << r.line;
        }
        EXPECT_EQ(values, c.values) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

// The export opened in LibreOffice Calc (Turkish), edited and saved as CSV: the files are made by
// tests/fixtures/calc/make_calc_csv.sh.
TEST_F(TableFileTest, ListSavedByLibreOfficeCalcComesBack)
{
    // Expected rows in the form dump() gives. The cases include doubled quotes, a slash in a
    // class, a line break inside a note, and 0 beside empty absence values.
    const QStringList calcRows{
        QStringLiteral("401|'Ayşe Yılmaz'|'9A'|'Ali \"Veli\", kardeşi'|'5321112233'|'3124445566'|-|4.5|1.5|3|"
                       "'2009-05-17 00:00:00'|'Kız'|-|1"),
        QStringLiteral("402|'Şükrü Işık'|'9/B'|'kardeşi; 9B'|'5441112233'|-|-|0|0|0|'2008-12-31 00:00:00'|"
                       "'Erkek'|'servisle gelir\nöğle çıkar'|0"),
        QStringLiteral("403|'Çağla Öz'|'10A'|-|'5051112233'|-|-|-|-|-|-|'Kız'|-|0"),
    };
    // The same list in two encodings must give the same rows, so the encoding has no effect on the
    // result.
    for (const char *name : {"ogrenciler_noktali_virgul_utf8.csv", "ogrenciler_noktali_virgul_1254.csv"}) {
        SCOPED_TRACE(name);
        // Removes the rows of the previous file, whose student numbers would otherwise be refused
        // as taken.
        fx.exec(QStringLiteral("DELETE FROM teldefteri WHERE ogrencino > 400"));
        const QString path = QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/calc/") + QString::fromLatin1(name);
        int blank = 0;
        EXPECT_EQ(tablefile::importTable(ogr(), path, &blank), 3);
        EXPECT_EQ(blank, 1);
        EXPECT_EQ(dump(QStringLiteral("teldefteri")).mid(5), calcRows);
    }

    // Saved with Calc's default separator: refused before any row, with the way to save it.
    fx.exec(QStringLiteral("DELETE FROM teldefteri WHERE ogrencino > 400"));
    try {
        tablefile::importTable(ogr(), QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/calc/ogrenciler_virgul.csv"));
        ADD_FAILURE() << "a comma-separated file was read";
    } catch (const DataError &e) {
        EXPECT_EQ(e.message(), tablefile::MsgOtherSeparator.arg(QStringLiteral("virgül (,)")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("noktalı virgül (;) ile ayrılmış olarak kaydediniz")));
    }
    const QString tabs = file(QStringLiteral("sekmeli.csv"));
    // The file begins with an empty line, so the separator has to be recognised from a later line.
    writeBytes(tabs, "\r\n501\tAli\t9A\r\n");
    try {
        tablefile::importTable(ogr(), tabs);
        ADD_FAILURE() << "a tab-separated file was read";
    } catch (const DataError &e) {
        EXPECT_EQ(e.message(), tablefile::MsgOtherSeparator.arg(QStringLiteral("sekme (Tab)")));
    }
    // Neither refused file added a row: the five fixture students are all that is left.
    EXPECT_EQ(dump(QStringLiteral("teldefteri")).size(), 5);
}

TEST_F(TableFileTest, CommandsAskForTheFileAndTellTheOutcome)
{
    // Cancelled dialogs end the commands.
    EXPECT_FALSE(tablefile::tabloyuKaydetExcel(ogr(), fx.prompter, fx.shell.documents));
    // No file has been queued, so the prompter answers both dialogs as cancelled and the commands
    // return false.
    EXPECT_FALSE(tablefile::tabloyuAlCSV(ogr(), fx.prompter, fx.shell.documents));
    // Two records mean that each command opened its dialog and showed no further message after the
    // cancel.
    ASSERT_EQ(fx.prompter.records().size(), 2u);
    EXPECT_EQ(fx.prompter.records()[0].kind, test::TestPrompter::Kind::SaveFile);
    EXPECT_EQ(fx.prompter.records()[0].text, QStringLiteral("Excel Dosyası (*.csv);;Yedek Dosyası (*.tr1)"));
    EXPECT_EQ(fx.prompter.records()[1].kind, test::TestPrompter::Kind::OpenFile);
    EXPECT_EQ(fx.prompter.records()[1].text, QStringLiteral("CSV Excel dosyaları (*.csv);;Program Yedekleri (*.tr1)"));

    const QString path = file(QStringLiteral("yedek.csv"));
    fx.prompter.clear();
    // A queued path answers the next file dialog, so the import below needs one of its own.
    fx.prompter.queueFile(path);
    EXPECT_TRUE(tablefile::tabloyuKaydetExcel(fx.store->personel(), fx.prompter, fx.shell.documents));
    // Empties the table so that the 3 told by the import are rows read back from the file.
    fx.exec(QStringLiteral("DELETE FROM personel"));
    fx.prompter.queueFile(path);
    EXPECT_TRUE(tablefile::tabloyuAlCSV(fx.store->personel(), fx.prompter, fx.shell.documents));
    EXPECT_EQ(fx.prompter.infos(),
              (QStringList{QStringLiteral("Dosya kaydedildi.."), QStringLiteral("3 adet kayıt alındı")}));

    // Blank lines passed over are told with the count.
    writeBytes(path, bytes(path) + "\r\n;;;;;\r\n");
    fx.exec(QStringLiteral("DELETE FROM personel"));
    fx.prompter.clear();
    fx.prompter.queueFile(path);
    EXPECT_TRUE(tablefile::tabloyuAlCSV(fx.store->personel(), fx.prompter, fx.shell.documents));
    // The file ended with a line break, so the added text forms two separate lines, one empty and
    // one of separators alone. Both are counted as blank.
    EXPECT_EQ(fx.prompter.infos(), QStringList{QStringLiteral("3 adet kayıt alındı, 2 boş satır atlandı")});
}

TEST_F(TableFileTest, ExportThatCannotBeWrittenTellsWhatToDo)
{
    // Neither folder in this path exists, and the export must not create them.
    const QString path = file(QStringLiteral("olmayan/klasor/ogrenciler.csv"));
    try {
        tablefile::exportTable(ogr(), path);
        ADD_FAILURE() << "written into a missing folder";
    } catch (const FileError &e) {
        // The message names the file and ends with the advice, so the text before that ending may
        // differ without failing the test.
        EXPECT_TRUE(e.message().endsWith(tablefile::MsgCannotWrite)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("ogrenciler.csv")));
    }
}
