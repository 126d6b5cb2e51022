/*
 * Walks the free Excel sending window page by page and checks what it shows, what reaches the
 * simulated gateway and what is logged. A test writes a small workbook, opens it through the
 * queued file dialog, and walks either the matching path, where sheet rows are joined to phone
 * book records, or the file path, where the numbers come from the sheet. Clicking BitBtn11 then
 * sends, and the test compares the request in the simulator's journal, the prompter's messages and
 * the rows of the mesajlar table. Answers must be queued before the click that needs them, and the
 * prompter is cleared after the walk so that only the messages of the step under test remain.
 */
#include "ui/uiharness.h"

#include "contacts/demo.h"
#include "core/database.h"
#include "core/settings.h"
#include "core/textfile.h"
#include "messaging/numbers.h"
#include "messaging/sendrun.h"
#include "messaging/sentlog.h"
#include "messaging/testsend.h"
#include "imports/serbestexcel.h"
#include "imports/sheetreader.h"
#include "tablesheet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {

// Keeps the order of the items, so comparisons with it check the sequence as well as the contents.
QStringList itemsOf(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The marks of the window tests' school (seedSchool: 101-106).
const QList<QStringList> marks = {
    {QStringLiteral("ogrencino"), QStringLiteral("yazili1"), QStringLiteral("Veli Tel")},
    {QStringLiteral("101"), QStringLiteral("85"), QStringLiteral("05051234567")},
    {QStringLiteral("102"), QStringLiteral("70"), QStringLiteral("5051234568")},
    {QStringLiteral("777"), QStringLiteral("40"), QStringLiteral("05051234569")},
    {QStringLiteral("106"), QStringLiteral("55"), QStringLiteral("12345")},
    {QStringLiteral("105"), QStringLiteral("100"), QStringLiteral("05051234570")},
};

// Holds one harness, seeded with seedSchool unless a derived class passes other options, and a
// temporary folder for the workbooks. The rows of marks are picked for their outcomes: 101, 102
// and 105 match records with usable numbers, 777 matches no record, and 106 has an invalid number
// both in the phone book and in the sheet.
class SerbestExTest : public ::testing::Test {
protected:
    explicit SerbestExTest(const UiHarness::Options &o = {true, {}, seedSchool, true}) : ui(o) {}

    TFSerbestEx &w() { return *ui.serbestEx; }
    template <typename T>
    T *get(const char *name)
    {
        return child<T>(ui.serbestEx.get(), QString::fromLatin1(name));
    }
    QString writeSheet(const QList<QStringList> &rows, const QString &sheet = QStringLiteral("Sayfa1"))
    {
        // The counter goes up before it is used, so the first workbook of a test is notlar1.xlsx,
        // a name OpeningASheetFillsTheGridAndTheSelectors relies on.
        const QString path = dir.filePath(QStringLiteral("notlar%1.xlsx").arg(++files));
        writeTableSheet(path, rows, sheet);
        return path;
    }
    // Opens a sheet through "Dosya SEÇ".
    void open(const QList<QStringList> &rows)
    {
        // Queued first, because the dialog takes its answer during the click.
        ui.prompter().queueFile(writeSheet(rows));
        click("Button1");
    }
    // Calls the button's own click(), which works while the window is not shown, as in most of
    // these tests. A disabled button ignores it.
    void click(const char *button) { get<QPushButton>(button)->click(); }
    // From the first page to the message page on the matching or the file path.
    void walkTo(bool matching)
    {
        // Needs an open sheet, since without one this button stays on the first page. Matching
        // goes through the source, matching and program number pages; the file path goes from the
        // source page to its number page and on to the message.
        click("BitBtn1");
        (matching ? get<QRadioButton>("RadioButton4") : get<QRadioButton>("RadioButton3"))->setChecked(true);
        click("BitBtn3");
        if (matching) {
            click("BitBtn5");
            click("BitBtn7");
        } else {
            click("BitBtn9");
        }
        // Ends only this helper when it fails, not the test that called it.
        ASSERT_EQ(w().page(), TFSerbestEx::MessagePage);
    }
    // LUMO_GRAB=folder: a picture of the window as it stands, for a look by eye.
    void snap(const QString &name)
    {
        if (!qEnvironmentVariableIsSet("LUMO_GRAB"))
            return;
        w().show();
        // Lets the pending show and layout events run, so that the picture is taken of a window
        // already laid out.
        QCoreApplication::processEvents();
        w().grab().save(qEnvironmentVariable("LUMO_GRAB") + QStringLiteral("/serbestex_") + name + QStringLiteral(".png"));
        w().hide();
    }
    void preview(int row)
    {
        // Rows count from zero without the header, so 0 is the sheet's first data row. The row
        // must be set before the link is activated, because the preview takes it from here.
        get<QSpinBox>("SpinEdit1")->setValue(row);
        Q_EMIT get<QLabel>("Label12")->linkActivated(QStringLiteral("#"));
    }

    UiHarness ui;
    QTemporaryDir dir;
    int files = 0;
};

TEST_F(SerbestExTest, EveryCommandOpensTheWindowOnItsFirstPage)
{
    QAction *menuCommand = nullptr;
    for (QAction *a : ui.form1->menuBar()->findChildren<QAction *>())
        if (a->text() == QStringLiteral("SERBEST EXCEL: herhangi bir excel dosyasından SMS gönder"))
            menuCommand = a;
    ASSERT_NE(menuCommand, nullptr);
    QPushButton *written = child<QPushButton>(ui.menu.get(), QStringLiteral("SpeedButton22"));
    QPushButton *absence = child<QPushButton>(ui.menu.get(), QStringLiteral("Button5"));
    ASSERT_NE(written, nullptr);
    ASSERT_NE(absence, nullptr);
    // The menu command and two main menu buttons lead to the same window, so they share one check.
    const std::function<void()> openers[] = {
        [&] { menuCommand->trigger(); },
        [&] { written->click(); },
        [&] { absence->click(); },
    };
    for (const auto &openIt : openers) {
        // Leaves the window on its last page before each opening; otherwise the first page could
        // simply be where it already stood.
        w().setPage(TFSerbestEx::MessagePage);
        bool shownOnFirst = false;
        whileModal(
            &w(), [&] { shownOnFirst = w().isVisible() && w().isModal() && w().page() == TFSerbestEx::FilePage; }, openIt);
        EXPECT_TRUE(shownOnFirst);
    }
    EXPECT_TRUE(menuCommand->isEnabled() && written->isEnabled() && absence->isEnabled());
    EXPECT_EQ(w().windowTitle(), QStringLiteral("Serbest Excel Kullanımı"));
}

TEST_F(SerbestExTest, OpeningASheetFillsTheGridAndTheSelectors)
{
    // Cancelled dialog: the message and nothing else.
    click("Button1");
    // With nothing queued the file dialog counts as cancelled.
    EXPECT_EQ(ui.prompter().infos(), QStringList{serbest::MsgNoFile});
    // Without a sheet the next button does not leave the first page.
    click("BitBtn1");
    EXPECT_EQ(w().page(), TFSerbestEx::FilePage);

    ui.prompter().clear();
    open(marks);
    EXPECT_TRUE(ui.prompter().infos().isEmpty());
    ASSERT_NE(w().sheet(), nullptr);
    EXPECT_EQ(get<QLineEdit>("Edit1")->text(), QDir::toNativeSeparators(dir.filePath(QStringLiteral("notlar1.xlsx"))));
    const QStringList columns{QStringLiteral("ogrencino"), QStringLiteral("yazili1"), QStringLiteral("Veli Tel")};
    const QStringList excel{QStringLiteral("Excel.ogrencino"), QStringLiteral("Excel.yazili1"),
                            QStringLiteral("Excel.Veli Tel")};
    EXPECT_EQ(itemsOf(get<QComboBox>("ComboBox1")), schema::teldefteri.columnNames());
    EXPECT_EQ(itemsOf(get<QComboBox>("ComboBox2")), columns);
    EXPECT_EQ(itemsOf(get<QComboBox>("ComboBox3")), columns);
    // ComboBox4 offers the program's fields first and the sheet's columns after them; ComboBox5
    // offers the sheet's columns alone.
    EXPECT_EQ(itemsOf(get<QComboBox>("ComboBox4")), programItems() + excel);
    EXPECT_EQ(itemsOf(get<QComboBox>("ComboBox5")), excel);
    EXPECT_EQ(get<QComboBox>("ComboBox4")->currentText(), QStringLiteral("Program.Telefon1"));
    // The phone column is preselected although it is the third item; the file path tests send to
    // it without choosing it themselves.
    EXPECT_EQ(get<QComboBox>("ComboBox5")->currentText(), QStringLiteral("Excel.Veli Tel"));
    QAbstractItemModel *grid = get<QTableView>("DBGrid1")->model();
    // marks has six rows, the first of which gives the headings, so five remain.
    EXPECT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Veli Tel"));
    // Row 1, column 2, both from zero: the telephone number of student 102.
    EXPECT_EQ(grid->data(grid->index(1, 2)).toString(), QStringLiteral("5051234568"));
    // The last row number the preview accepts: five rows, numbered 0 to 4.
    EXPECT_EQ(get<QSpinBox>("SpinEdit1")->maximum(), 4);
}

TEST_F(SerbestExTest, SheetOtherThanSayfa1IsAskedForByName)
{
    ui.prompter().queueFile(writeSheet(marks, QStringLiteral("Notlar")));
    // The one click on Button1 asks for the file and then for the sheet's name, so both answers
    // have to be waiting.
    ui.prompter().queueInput(QStringLiteral("Notlar"));
    click("Button1");
    ASSERT_NE(w().sheet(), nullptr);
    EXPECT_EQ(w().sheet()->rows->sheetName(), QStringLiteral("Notlar"));
    // The question for the name is the last thing shown, so the answer was accepted without a
    // further message.
    ASSERT_EQ(ui.prompter().records().back().title, QStringLiteral("Bilgi İsteği"));
}

TEST_F(SerbestExTest, MatchingPathPagesShowOriginatorsAndNumberPreview)
{
    open(marks);
    snap(QStringLiteral("1_file"));
    click("BitBtn1");
    ASSERT_EQ(w().page(), TFSerbestEx::SourcePage);
    EXPECT_TRUE(get<QRadioButton>("RadioButton4")->isChecked());
    snap(QStringLiteral("2_source"));
    // Moves the selection off its first item so that the reset on entering the matching page can
    // be seen.
    get<QComboBox>("ComboBox1")->setCurrentIndex(3);
    click("BitBtn3");
    ASSERT_EQ(w().page(), TFSerbestEx::MatchingPage);
    // The originators of the account, the first chosen; the program field back at its first item,
    // the sheet column of the same name beside it.
    EXPECT_FALSE(get<QComboBox>("ComboBox6")->currentText().isEmpty());
    // Entering the page made this request: the originators are fetched on the step from the source
    // page, not when the sheet is opened.
    EXPECT_EQ(ui.sim->last().path, QStringLiteral("/orgsms.php"));
    EXPECT_EQ(get<QComboBox>("ComboBox1")->currentText(), QStringLiteral("ogrencino"));
    EXPECT_EQ(get<QComboBox>("ComboBox2")->currentText(), QStringLiteral("ogrencino"));
    // The window itself is hidden here, so isVisible() would be false for any widget;
    // isVisibleTo() tells whether it would show together with the window.
    EXPECT_FALSE(get<QComboBox>("ComboBox3")->isVisibleTo(&w()));
    get<QRadioButton>("RadioButton6")->setChecked(true);
    EXPECT_TRUE(get<QComboBox>("ComboBox3")->isVisibleTo(&w()));
    snap(QStringLiteral("3_matching"));
    // Undoes the choice of RadioButton6 before the walk goes on.
    get<QRadioButton>("RadioButton5")->setChecked(true);

    click("BitBtn5");
    ASSERT_EQ(w().page(), TFSerbestEx::ProgramNumberPage);
    // The preview lists the whole phone book, unchecked: the empty entry between two commas is
    // student 104, who has no number, and the landline of 106 stands as stored.
    EXPECT_EQ(get<QPlainTextEdit>("Memo2")->toPlainText(),
              QStringLiteral("05321112233,5441112233,05051112200,,905551112299,0312 444 55 66,"));
    // A sheet column in the same selector switches the preview to the sheet's values, again
    // unchecked: 12345 is shown too.
    get<QComboBox>("ComboBox4")->setCurrentText(QStringLiteral("Excel.Veli Tel"));
    EXPECT_EQ(get<QPlainTextEdit>("Memo2")->toPlainText(),
              QStringLiteral("05051234567,5051234568,05051234569,12345,05051234570,"));
    snap(QStringLiteral("4_number"));
    get<QComboBox>("ComboBox4")->setCurrentText(QStringLiteral("Program.Telefon1"));
    click("BitBtn7");
    ASSERT_EQ(w().page(), TFSerbestEx::MessagePage);
    QStringList menu;
    for (QAction *a : w().placeholderMenu()->actions())
        menu << a->text();
    // The placeholders on the matching path are the items of ComboBox4 in the same order, program
    // fields and sheet columns alike.
    EXPECT_EQ(menu, itemsOf(get<QComboBox>("ComboBox4")));
    snap(QStringLiteral("6_message"));
    // Goes back to the choice of source, not to the page before, which is how later tests change
    // paths without reopening the sheet.
    click("BitBtn10");
    EXPECT_EQ(w().page(), TFSerbestEx::SourcePage);
}

TEST_F(SerbestExTest, FilePathOffersSheetColumnsOnly)
{
    open(marks);
    click("BitBtn1");
    // The option's long caption wraps beside it and chooses it when clicked.
    const QString caption = QStringLiteral("SMS göndereceğim telefon numaraları açtığım dosyada var, ordan kullanılsın");
    // The caption is drawn by a separate label, so the button itself has to carry it as its
    // accessible name.
    EXPECT_EQ(get<QRadioButton>("RadioButton3")->accessibleName(), caption);
    QLabel *captionLabel = nullptr;
    for (QLabel *l : w().findChildren<QLabel *>())
        if (l->text() == caption)
            captionLabel = l;
    ASSERT_NE(captionLabel, nullptr);
    EXPECT_TRUE(captionLabel->wordWrap());
    // Clicks the label rather than the button; the option must still become chosen.
    QTest::mouseClick(captionLabel, Qt::LeftButton);
    EXPECT_TRUE(get<QRadioButton>("RadioButton3")->isChecked());
    snap(QStringLiteral("2_source"));
    click("BitBtn3");
    snap(QStringLiteral("5_number_file"));
    click("BitBtn9");
    ASSERT_EQ(w().page(), TFSerbestEx::MessagePage);
    QStringList menu;
    for (QAction *a : w().placeholderMenu()->actions())
        menu << a->text();
    // No Program items: on this path rows are not joined to the phone book, so there is no record
    // to fill them from.
    EXPECT_EQ(menu,
              (QStringList{QStringLiteral("Excel.ogrencino"), QStringLiteral("Excel.yazili1"),
                           QStringLiteral("Excel.Veli Tel")}));
}

TEST_F(SerbestExTest, PlaceholderGoesInAtTheCaretAsTyped)
{
    // The second heading holds plus, braces and tilde, which have to arrive in the message
    // unchanged.
    open({{QStringLiteral("no"), QStringLiteral("Not+{1}~")}, {QStringLiteral("1"), QStringLiteral("2")}});
    walkTo(false);
    auto *memo = get<QPlainTextEdit>("Memo1");
    memo->setPlainText(QStringLiteral("Notu: . Bilgilerinize"));
    QTextCursor c = memo->textCursor();
    // Position 6 lies after "Notu: " and before the full stop, so text put in at the start or the
    // end would give a different result.
    c.setPosition(6);
    // textCursor() returns a copy, so the moved caret counts only once it is set back.
    memo->setTextCursor(c);
    // Index 1 is the second sheet column, because the file path's menu holds no program fields
    // before it.
    w().placeholderMenu()->actions().at(1)->trigger();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Notu: <# Excel.Not+{1}~ #>. Bilgilerinize"));
    EXPECT_TRUE(ui.prompter().infos().isEmpty());
}

TEST_F(SerbestExTest, PreviewOfRowZeroAndRowThree)
{
    open(marks);
    walkTo(true);
    ui.prompter().clear();
    // Row 0 is student 101, whose number and name come from the phone book and whose 85 comes from
    // the sheet. Row 3 is student 106, whose landline is first reported as invalid and then shown
    // with an empty message. The line breaks of the template are gone from the text on this path.
    preview(0);
    preview(3);
    EXPECT_EQ(ui.prompter().infos(),
              (QStringList{QStringLiteral("gönderilecek no:05321112233\rMesaj:Sayın Veli; öğrenciniz Ali Yılmaz, "
                                          "matematik dersi sınavından 85 almıştır, bilgilerinize"),
                           QStringLiteral("numara geçersiz: 0312 444 55 66"),
                           QStringLiteral("gönderilecek no:0312 444 55 66\rMesaj:")}));

    // The file path shows the message as it goes: its line breaks and what no column fills.
    click("BitBtn10");
    get<QRadioButton>("RadioButton3")->setChecked(true);
    click("BitBtn3");
    click("BitBtn9");
    ui.prompter().clear();
    // Row 3 now takes 12345 from the sheet and is refused in the same way. Row 0 keeps its line
    // breaks, and its program placeholder stays as typed, since only sheet columns are filled in.
    preview(3);
    preview(0);
    EXPECT_EQ(ui.prompter().infos(),
              (QStringList{QStringLiteral("numara geçersiz: 12345"), QStringLiteral("gönderilecek no:12345\rMesaj:"),
                           QStringLiteral("gönderilecek no:05051234567\rMesaj:Sayın Veli; öğrenciniz <# "
                                          "program.adisoyadi #>, \r\nmatematik \r\ndersi \r\nsınavından 85 almıştır, "
                                          "bilgilerinize\r\n")}));
}

TEST_F(SerbestExTest, SampleLinkOpensTheSampleFolderWithBothWorkbooks)
{
    Q_EMIT get<QLabel>("Label5")->linkActivated(QStringLiteral("#"));
    const QString folder = ui.ctx->folder().dataFile(QStringLiteral("ornekexcel"));
    // The harness records what would be opened, so the folder is compared without a file manager
    // starting.
    EXPECT_EQ(ui.fx.shell.opened, QStringList{folder});
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Sinav_notlari_9A.xls")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Veli_gorusme_listesi.xls")));
}

TEST_F(SerbestExTest, SampleWorkbooksReadMeAndThePageNameTheSameSheet)
{
    const QString folder = ui.ctx->folder().dataFile(QStringLiteral("ornekexcel"));
    // The link is not used in this test: the sample files are expected in the data folder from the
    // start.
    for (const char *name : {"Sinav_notlari_9A.xls", "Veli_gorusme_listesi.xls"})
        EXPECT_EQ(Workbook::open(folder + u'/' + QString::fromLatin1(name))->sheetNames(),
                  QStringList{QStringLiteral("Sayfa1")})
            << name;
    bool named = false;
    for (const QLabel *l : w().findChildren<QLabel *>())
        named = named ||
            l->text() == QStringLiteral("Seçilen excel dosyasındaki verilerin olduğu sayfanın ismi Sayfa1 olmalıdır");
    EXPECT_TRUE(named);
    // The read-me opens in a Pardus text editor (UTF-8) and in Notepad (its byte-order mark).
    QFile readMe(folder + QStringLiteral("/OKUBENI.txt"));
    ASSERT_TRUE(readMe.open(QIODevice::ReadOnly));
    const QByteArray bytes = readMe.readAll();
    // Checked on the raw bytes, then cut off with mid(3), so that the mark does not become part of
    // the decoded text.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes.mid(3));
    // The decoder knows of errors only after it has run, so this has to follow the decoding.
    EXPECT_FALSE(utf8.hasError());
    EXPECT_TRUE(text.contains(QStringLiteral("Serbest Excel örnek dosyaları")));
    EXPECT_TRUE(text.contains(QStringLiteral("sayfanın adını Sayfa1 yapın")));
}

TEST_F(SerbestExTest, ReadyMessagesFillTheMessageBox)
{
    // The file's name without its ending is the caption looked for in the menu below.
    textfile::write(ui.ctx->folder().dataFile(QStringLiteral("Sınav sonucu.hmj")),
                    QStringLiteral("Sayın velimiz,\r\n<# Program.AdiSoyadi #> <# Excel.yazili1 #> aldı."));
    open(marks);
    walkTo(true);
    click("SpeedButton2");
    QAction *item = nullptr;
    for (QAction *a : w().readyMenu()->actions())
        if (a->text() == QStringLiteral("Sınav sonucu"))
            item = a;
    ASSERT_NE(item, nullptr);
    // Closes the menu that SpeedButton2 opened, so that no popup is left over the window when the
    // entry is triggered.
    w().readyMenu()->hide();
    item->trigger();
    // The file's \r\n reads back as \n, because the editor keeps lines as blocks and joins them
    // with a single line feed.
    EXPECT_EQ(get<QPlainTextEdit>("Memo1")->toPlainText(),
              QStringLiteral("Sayın velimiz,\n<# Program.AdiSoyadi #> <# Excel.yazili1 #> aldı."));
}

TEST_F(SerbestExTest, OriginatorListThatCannotBeFetched)
{
    open(marks);
    click("BitBtn1");
    // Stopped only after the source page, since the next click is the one that asks for the
    // originators. The failure is told and the list stays empty, yet the window moves on.
    ui.sim->stop();
    ui.prompter().clear();
    click("BitBtn3");
    EXPECT_EQ(ui.prompter().infos(), QStringList{gateway::MsgNoOriginators});
    EXPECT_EQ(get<QComboBox>("ComboBox6")->count(), 0);
    EXPECT_EQ(w().page(), TFSerbestEx::MatchingPage);
}

} // namespace

namespace {

// The sent-log rows, oldest first: mesaj, kime, mesajadedi, durumu, pus_id.
QList<QStringList> logRows(Store &store)
{
    QList<QStringList> out;
    // Sorted by id, so log[0] is the oldest sending. The callback returns true to be given the
    // next row, and values are kept as text, which is why counts are compared with strings such as
    // "3".
    store.contacts().query(QStringLiteral("SELECT mesaj, kime, mesajadedi, durumu, pus_id FROM mesajlar ORDER BY id"), {},
                           [&](const SqlRow &r) {
                               QStringList row;
                               for (int i = 0; i < 5; ++i)
                                   row << r.value(i).toString();
                               out << row;
                               return true;
                           });
    return out;
}

int sendRequests(const GatewaySim &sim)
{
    // Counts sending requests alone; fetching the originators is in the journal as well but under
    // another path.
    int n = 0;
    for (const GatewaySim::Request &r : sim.journal())
        n += r.path == u"/zzz_get62.php";
    return n;
}

TEST_F(SerbestExTest, MatchingPathSendsOneListRequestAndLogsIt)
{
    open(marks);
    walkTo(true);
    // Read from the window before sending, so that the test does not depend on which originators
    // the simulator offers.
    const QString originator = get<QComboBox>("ComboBox6")->currentText();
    ui.prompter().clear();
    click("BitBtn11");

    const GatewaySim::Request r = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    // The order of the fields is compared too, not just their presence.
    EXPECT_EQ(names(r.fields), (QStringList{"kadi", "sf", "gonderen", "ack", "msjj", "to", "tur"}));
    EXPECT_EQ(field(r.fields, QStringLiteral("kadi")), QStringLiteral("okul"));
    EXPECT_EQ(field(r.fields, QStringLiteral("gonderen")), originator);
    EXPECT_EQ(field(r.fields, QStringLiteral("ack")), QStringLiteral("SerbestEXCEL"));
    EXPECT_EQ(field(r.fields, QStringLiteral("tur")), QStringLiteral("2"));
    // Each message starts with a bar and each number with a hash, and the two lists pair up by
    // position: the second text belongs to the second number. Student 105 comes after the two
    // skipped rows and still goes out.
    EXPECT_EQ(field(r.fields, QStringLiteral("msjj")),
              QStringLiteral("|Sayın Veli; öğrenciniz Ali Yılmaz, matematik dersi sınavından 85 almıştır, bilgilerinize"
                             "|Sayın Veli; öğrenciniz Ayşe Kaya, matematik dersi sınavından 70 almıştır, bilgilerinize"
                             "|Sayın Veli; öğrenciniz Elif Çelik, matematik dersi sınavından 100 almıştır, bilgilerinize"));
    EXPECT_EQ(field(r.fields, QStringLiteral("to")), QStringLiteral("#05321112233#5441112233#905551112299"));

    const QStringList infos = ui.prompter().infos();
    ASSERT_EQ(infos.size(), 3);
    // Skipped rows are told one by one in sheet order, and the outcome comes last.
    EXPECT_EQ(infos[0], QStringLiteral("777 değeri için programda eşleştirme bulunamadı"));
    EXPECT_EQ(infos[1], QStringLiteral("106 için 0312 444 55 66 numarası geçersiz..."));
    EXPECT_TRUE(infos[2].startsWith(QStringLiteral("mesaj(lar) başarı ile gönderildi...\r"))) << infos[2].toStdString();

    const QList<QStringList> log = logRows(ui.store());
    ASSERT_EQ(log.size(), 1);
    // One row stands for the whole sending. It keeps the template with its placeholders and line
    // breaks, not the filled texts, and the numbers joined by semicolons.
    EXPECT_EQ(log[0].mid(0, 4),
              (QStringList{QStringLiteral("Sayın Veli; öğrenciniz <# program.adisoyadi #>, \r\nmatematik \r\ndersi \r\n"
                                          "sınavından <# excel.yazili1 #> almıştır, bilgilerinize\r\n"),
                           QStringLiteral("05321112233;5441112233;905551112299"), QStringLiteral("3"),
                           QStringLiteral("Beklemede")}));
    EXPECT_FALSE(log[0][4].isEmpty());
    // The logged pus_id is the one the gateway gave: it follows the code 3409 and a space in the
    // answer.
    EXPECT_TRUE(r.answer.startsWith(QStringLiteral("3409 ") + log[0][4]));
    // The credit the answer carries, in the main window and the main menu.
    EXPECT_EQ(ui.form1->creditText().trimmed(), QStringLiteral("997"));
    EXPECT_EQ(ui.menu->creditText().trimmed(), QStringLiteral("997"));
    EXPECT_EQ(ui.sim->credit(), 997);
}

TEST_F(SerbestExTest, FilePathSendsTheSheetsNumbersWithLineBreaksKept)
{
    open(marks);
    walkTo(false);
    get<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("Sayın velimiz,\nnotu: <# Excel.yazili1 #>"));
    // With these three settings the text of Edit2 leads each message, closed by \r, and the log
    // state becomes "Elle Takip" instead of "Beklemede".
    get<QCheckBox>("CheckBox1")->setChecked(true);
    get<QRadioButton>("RadioButton2")->setChecked(true);
    get<QLineEdit>("Edit2")->setText(QStringLiteral("OKUL MÜDÜRLÜĞÜ"));
    ui.prompter().clear();
    click("BitBtn11");

    const GatewaySim::Request r = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    QString expected;
    // Four marks for five rows: 55 is left out because its number is 12345, while the row of 777
    // goes out, as no phone book match is needed here. The memo's single line feed is sent as
    // \r\n, and another \r\n closes each message.
    for (const char *mark : {"85", "70", "40", "100"})
        expected += QStringLiteral("|OKUL MÜDÜRLÜĞÜ\rSayın velimiz,\r\nnotu: ") + QString::fromLatin1(mark) +
            QStringLiteral("\r\n");
    EXPECT_EQ(field(r.fields, QStringLiteral("msjj")), expected);
    EXPECT_EQ(field(r.fields, QStringLiteral("to")), QStringLiteral("#05051234567#5051234568#05051234569#05051234570"));
    // A single message although a row was dropped; the matching path tells each skipped row
    // separately.
    ASSERT_EQ(ui.prompter().infos().size(), 1);
    const QList<QStringList> log = logRows(ui.store());
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0][2], QStringLiteral("4"));
    EXPECT_EQ(log[0][3], QStringLiteral("Elle Takip"));
}

TEST_F(SerbestExTest, NothingReachesTheGatewayWhenARowIsTooLongOrNothingIsLeft)
{
    open(marks);
    walkTo(true);
    // Filled in for the first row this makes 161 characters: 150 x, a space and the ten of "Ali
    // Yılmaz".
    get<QPlainTextEdit>("Memo1")->setPlainText(QString(150, u'x') + QStringLiteral(" <# Program.AdiSoyadi #>"));
    ui.prompter().clear();
    click("BitBtn11");
    // Looks at the last message, because notices about skipped rows may come before it.
    EXPECT_EQ(ui.prompter().infos().last(), serbest::MsgTooLong);

    // A number column that gives no valid number at all: said, and no empty request.
    get<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("Not: <# Excel.yazili1 #>"));
    // Back to the source page and forward again to the program number page, now with a short text,
    // so that length cannot be what stops the second attempt.
    click("BitBtn10");
    click("BitBtn3");
    click("BitBtn5");
    get<QComboBox>("ComboBox4")->setCurrentText(QStringLiteral("Program.Telefon3"));
    click("BitBtn7");
    ui.prompter().clear();
    click("BitBtn11");
    EXPECT_EQ(ui.prompter().infos().last(), serbest::MsgNothingToSend);
    // Covers both attempts: neither made a request, and neither left a row in the log.
    EXPECT_EQ(sendRequests(*ui.sim), 0);
    EXPECT_TRUE(logRows(ui.store()).isEmpty());
}

TEST_F(SerbestExTest, KeysOfSeveralStudentsAreToldBeforeSending)
{
    // The sheet says 10b and the phone book 10B, so the match has to ignore case; a class as key
    // fits more than one student.
    open({{QStringLiteral("Sinifi"), QStringLiteral("not")}, {QStringLiteral("10b"), QStringLiteral("iyi")}});
    click("BitBtn1");
    click("BitBtn3");
    get<QComboBox>("ComboBox1")->setCurrentText(QStringLiteral("Sinifi"));
    // The sheet column follows the program field when one of the same name exists.
    EXPECT_EQ(get<QComboBox>("ComboBox2")->currentText(), QStringLiteral("Sinifi"));
    click("BitBtn5");
    click("BitBtn7");
    get<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("<# Program.AdiSoyadi #>: <# Excel.not #>"));
    const QString notice = QStringLiteral(
        "Gönderimden önce lütfen kontrol ediniz:\r- 1 eşleştirme değeri programda birden fazla kayda uyuyor, bunlarda "
        "programdaki ilk kayıt esas alındı (10b)\r\rYine de gönderilsin mi?");
    ui.prompter().clear();
    click("BitBtn11");
    // No answer is queued, which counts as a refusal: the question is the only thing shown and
    // nothing is sent.
    EXPECT_EQ(ui.prompter().texts(), QStringList{notice});
    EXPECT_EQ(sendRequests(*ui.sim), 0);

    ui.prompter().queueAsk(true);
    click("BitBtn11");
    // 10B holds Zeynep Şahin (103) and Mehmet Öz (104): the first in table order is taken.
    const GatewaySim::Request r = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    EXPECT_EQ(field(r.fields, QStringLiteral("msjj")), QStringLiteral("|Zeynep Şahin: iyi"));
    // One sheet row stays one message, even though its key fits two records.
    EXPECT_EQ(field(r.fields, QStringLiteral("to")), QStringLiteral("#05051112200"));
}

TEST_F(SerbestExTest, SecondClickAsksBeforeTheSameMessagesGoAgain)
{
    open(marks);
    walkTo(true);
    // The first sending goes out without a queued answer; it only provides the log entry that the
    // next clicks are compared with.
    click("BitBtn11");
    ASSERT_EQ(sendRequests(*ui.sim), 1);
    const qint64 credit = ui.sim->credit();
    // All three of the three numbers have already had their message.
    const QString question = sentlog::repeatText(3, 3);
    // sendings is the running total of requests since the test began, charged the credit used by
    // this one click. A refusal leaves 1 and costs 0; consent makes it 2 and costs 3, one for each
    // message.
    struct Case {
        bool answer;
        int sendings;
        qint64 charged;
    } cases[] = {{false, 1, 0}, {true, 2, 3}};
    for (const Case &c : cases) {
        const qint64 before = ui.sim->credit();
        ui.prompter().clear();
        ui.prompter().queueAsk(c.answer);
        click("BitBtn11");
        // Picks the question out by its kind, because the notices about skipped rows are recorded
        // next to it.
        const auto asked = std::find_if(ui.prompter().records().begin(), ui.prompter().records().end(),
                                        [](const TestPrompter::Record &r) { return r.kind == TestPrompter::Kind::Ask; });
        ASSERT_NE(asked, ui.prompter().records().end());
        EXPECT_EQ(asked->text, question);
        EXPECT_TRUE(asked->defaultNo);
        EXPECT_EQ(sendRequests(*ui.sim), c.sendings);
        EXPECT_EQ(before - ui.sim->credit(), c.charged);
        // A refused repeat leaves no trace in the log either; rows and requests grow together.
        EXPECT_EQ(logRows(ui.store()).size(), c.sendings);
    }
    EXPECT_EQ(credit - ui.sim->credit(), 3);
}

TEST_F(SerbestExTest, AClickWhileTheRequestRunsStartsNoSecondSending)
{
    open(marks);
    walkTo(true);
    // Holds the answer back long enough for the second click to arrive while the first request is
    // still open.
    ui.sim->setAnswerDelay(300);
    // Comes in the request's own event loop, as a click the window lets through would.
    QTimer::singleShot(0, &w(), [this] { click("BitBtn11"); });
    ui.prompter().clear();
    click("BitBtn11");
    EXPECT_EQ(sendRequests(*ui.sim), 1);
    // Charged for three messages, not six; the second click gets only the busy notice and adds no
    // row to the log.
    EXPECT_EQ(ui.sim->credit(), 997);
    EXPECT_TRUE(ui.prompter().infos().contains(sendrun::MsgBusy));
    EXPECT_EQ(logRows(ui.store()).size(), 1);
}

TEST_F(SerbestExTest, RefusedSendingIsLoggedAsNotSent)
{
    open(marks);
    walkTo(true);
    // Changed after the walk, since the originators are fetched on the way with the same account.
    ui.ctx->account.sifre = QStringLiteral("yanlis");
    ui.prompter().clear();
    click("BitBtn11");
    const QString shown = ui.prompter().infos().last();
    // The gateway's own answer, starting with 3401, is quoted after the general text, so the
    // reason for the refusal stays visible.
    EXPECT_TRUE(shown.startsWith(QStringLiteral(
        "HATAAAAA, mesaj(lar) gönderilemedi, mesaj kaydedildi, lütfen internet bağlantınızın olduğundan emin olup, "
        "bakiyenizi kontrol ederek, tekrar deneyiniz...\r\r\"3401")))
        << shown.toStdString();
    const QList<QStringList> log = logRows(ui.store());
    ASSERT_EQ(log.size(), 1);
    // A failed sending keeps its row, and only the state tells it apart from one that went out.
    EXPECT_EQ(log[0][3], QStringLiteral("GönderilEMEDİİİ"));
}

// The demo school and its sample workbook, as a school trying the program meets them.
class DemoSchoolTest : public SerbestExTest {
protected:
    DemoSchoolTest() : SerbestExTest(options()) {}
    // Static because it runs before the base class is built, when no member exists yet.
    static UiHarness::Options options()
    {
        UiHarness::Options o;
        const DemoAccount demo;
        // The simulator accepts the demo account's own name and password, so the demo login works
        // without further setup.
        o.sim.user = demo.user;
        o.sim.password = demo.password;
        // A fixed day keeps the generated school the same on whichever day the test runs.
        o.seed = [](Database &db) { fillDemoSchool(db, QDate(2026, 12, 15)); };
        return o;
    }
};

TEST_F(DemoSchoolTest, SampleWorkbookSendsEachParentTheirChildsMark)
{
    const QString sample = ui.ctx->folder().dataFile(QStringLiteral("ornekexcel/Sinav_notlari_9A.xls"));
    ui.prompter().queueFile(sample);
    click("Button1");
    ASSERT_NE(w().sheet(), nullptr);
    walkTo(true);

    // What each parent should get, worked out here from the workbook and the phone book.
    QHash<QString, QString> marksByNumber;
    const auto book = Workbook::open(sample);
    const auto rows = book->sheet(QStringLiteral("Sayfa1"));
    for (rows->first(); !rows->eof(); rows->next())
        marksByNumber.insert(rows->text(QStringLiteral("ogrencino")), rows->text(QStringLiteral("yazili1")));
    // A repeated key would overwrite its entry in the hash, so 25 entries also mean 25 different
    // students.
    ASSERT_EQ(marksByNumber.size(), 25);
    QStringList messages, numbers;
    int withoutMobile = 0;
    // The messages are expected in ascending student number, so the query sorts the same way;
    // numbers and texts are compared as joined strings, where a change of order would fail.
    ui.store().contacts().query(
        QStringLiteral("SELECT ogrencino, AdiSoyadi, Telefon1 FROM teldefteri WHERE ogrencino BETWEEN 101 AND 125 "
                       "ORDER BY ogrencino"),
        {}, [&](const SqlRow &r) {
            const QString phone = r.value(2).toString();
            // Students without a valid mobile number get no message but are counted, because each
            // of them causes a notice of its own. Returning true goes on with the next record.
            if (!gecerlimi(phone)) {
                ++withoutMobile;
                return true;
            }
            // The default template written out by hand, with its line breaks already removed as on
            // the matching path.
            messages << QStringLiteral("Sayın Veli; öğrenciniz ") + r.value(1).toString() +
                    QStringLiteral(", matematik dersi sınavından ") + marksByNumber.value(r.value(0).toString()) +
                    QStringLiteral(" almıştır, bilgilerinize");
            numbers << phone;
            return true;
        });

    ui.prompter().clear();
    click("BitBtn11");
    const GatewaySim::Request r = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    EXPECT_EQ(field(r.fields, QStringLiteral("msjj")), u'|' + messages.join(u'|'));
    EXPECT_EQ(field(r.fields, QStringLiteral("to")), u'#' + numbers.join(u'#'));
    EXPECT_EQ(field(r.fields, QStringLiteral("kadi")), QStringLiteral("demo"));
    // One message per student without a mobile number, then the outcome; no question.
    EXPECT_EQ(ui.prompter().infos().size(), withoutMobile + 1);
    // texts() includes questions as well as notices, so the same size as infos() shows that
    // nothing was asked.
    EXPECT_EQ(ui.prompter().texts().size(), withoutMobile + 1);
    EXPECT_TRUE(ui.prompter().infos().last().startsWith(QStringLiteral("mesaj(lar) başarı ile gönderildi...\r")));
}

} // namespace

TEST_F(SerbestExTest, TestMessageSendsTheFirstRowsTextToTheSchoolsPhoneOnly)
{
    open(marks);
    walkTo(true);
    // The test message goes to the number in the settings, which belongs to nobody on the list.
    ui.ctx->settings->setSetting(setting::TestNumber, QStringLiteral("05559998877"));
    ui.prompter().clear();
    click("Button_OnceBana");
    ASSERT_EQ(sendRequests(*ui.sim), 1);
    const GatewaySim::Request r = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    EXPECT_EQ(field(r.fields, QStringLiteral("to")), QStringLiteral("#05559998877"));
    // One message, filled from the first sheet row just as its parent would get it.
    EXPECT_EQ(field(r.fields, QStringLiteral("msjj")),
              QStringLiteral("|Sayın Veli; öğrenciniz Ali Yılmaz, matematik dersi sınavından 85 almıştır, bilgilerinize"));
    const QList<QStringList> log = logRows(ui.store());
    ASSERT_EQ(log.size(), 1);
    // The mark in front sets the test apart from a real sending in the log; after it comes the
    // unfilled template, as usual.
    EXPECT_TRUE(log[0][0].startsWith(testsend::LogMark + QStringLiteral("Sayın Veli; öğrenciniz <# program.adisoyadi #>")));
    EXPECT_EQ(log[0][1], QStringLiteral("05559998877"));

    // The whole list then goes without the repeat question: the test reached none of them.
    ui.prompter().clear();
    click("BitBtn11");
    for (const auto &rec : ui.prompter().records())
        EXPECT_NE(rec.kind, TestPrompter::Kind::Ask) << rec.text.toStdString();
    // Two requests in total: the test message and the full list, which again goes to all three
    // valid numbers, the first row's included.
    ASSERT_EQ(sendRequests(*ui.sim), 2);
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get62.php")).fields, QStringLiteral("to")),
              QStringLiteral("#05321112233#5441112233#905551112299"));
}
