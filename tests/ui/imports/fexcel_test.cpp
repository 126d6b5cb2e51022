// The import window: openers, the choice page, each kind of import on fixture workbooks of both
// formats, the mapping editor, the update by name, and lumosms-cli giving the same phone book.

#include "ui/uiharness.h"
#include "tablesheet.h"

#include "core/database.h"
#include "core/store.h"
#include "core/tableview.h"
#include "imports/eslfile.h"
#include "support/filemodes.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {

// Drives the import window the way a user does, by choosing an option, continuing, answering the
// file dialog from a queue and pressing the import button, then compares messages, mapping lists
// and database rows with fixed expectations. Tests start from the same three seeded students, so
// the expected rows combine that seed with the fixture workbook. Most tests run once per workbook
// format, with the file extension as the parameter. The later tests repeat an import through the
// command-line program in a separate program folder and require the same phone book. A file must
// be queued before the click that asks for it.
QString fixture(const QString &name)
{
    return QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/") + name;
}

void seedStudents(Database &db)
{
    // The three rows cover different starting states: 101 has a phone and all absence figures, 102
    // has NULL in all of these, and 120 has just ozursuzDevamsizlik = 2. The expected rows below
    // show which of these values an import replaces, fills with zero or leaves alone, so a change
    // here changes them too.
    db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1, ozurluDevamsizlik, "
                           "ozursuzDevamsizlik, toplamDevamsizlik) VALUES "
                           "(101, 'Ayşe Yılmaz', '9A', '05321112233', 1, 1, 2), (102, 'Mehmet Öztürk', '9A', NULL, NULL, "
                           "NULL, NULL), (120, 'Boş Devam', '9B', NULL, NULL, 2, NULL)"));
}

// LUMO_GRAB=folder: a picture of the window for a look by eye.
void lookAt(QWidget *window, const QString &name)
{
    if (!qEnvironmentVariableIsSet("LUMO_GRAB"))
        return;
    QCoreApplication::processEvents(); // the layout as the user sees it
    window->grab().save(qEnvironmentVariable("LUMO_GRAB") + u'/' + name + QStringLiteral(".png"));
}

// Every row of the phone book, one text per row.
QStringList phoneBook(Database &db)
{
    QStringList rows;
    // The order by number lets two phone books be compared as plain lists, whatever order their
    // rows were written in.
    db.query(QStringLiteral("SELECT * FROM teldefteri ORDER BY ogrencino"), {}, [&](const SqlRow &r) {
        QStringList f;
        // NULL and an empty text both come out as nothing between two bars, so a comparison of
        // phone books does not tell them apart.
        for (int c = 0; c < r.count(); ++c)
            f << r.value(c).toString();
        rows << f.join(u'|');
        return true;
    });
    return rows;
}

// Fixture for the tests that run once per format. GoogleTest builds a new object for each test, so
// each one gets its own harness with freshly seeded data, and rows written by one test are not
// seen by the next.
class FexcelTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override { ui.prompter().clear(); } // the start-up's own notices
    // Static because it supplies the initialiser of `ui`, before the fixture object is complete.
    static UiHarness::Options options()
    {
        UiHarness::Options o;
        o.withSimulator = false;
        // The harness gets the function itself, and the seeded rows are there when a test body
        // starts.
        o.seed = seedStudents;
        return o;
    }
    // The parameter carries its dot, so "ad_guncelle" with ".ods" becomes the fixture
    // ad_guncelle.ods.
    QString file(const char *base) const { return fixture(QString::fromLatin1(base) + QString::fromLatin1(GetParam())); }
    TFexcel &w() { return *ui.excel; }
    template <typename T>
    T *c(const QString &name)
    {
        // The lookup starts at the import window, not at the main form or the menu. A missing
        // control is named in the failure before the caller uses the pointer.
        T *found = child<T>(ui.excel.get(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Choice page, option, "Devam", then the workbook.
    void open(const QString &option, const QString &path)
    {
        // The page is prepared before the option is clicked, so the choice made here is the one
        // that Button2Click reads.
        w().prepareChoicePage(false);
        w().show();
        c<QRadioButton>(option)->click();
        w().Button2Click();
        // Button1Click asks for the workbook, so the answer has to be waiting by then.
        ui.prompter().queueFile(path);
        w().Button1Click();
    }
    QString row(int no)
    {
        // Tells a student who is not in the table from one whose fields are empty: an untouched
        // 102 reads "Mehmet Öztürk||||".
        QString out = QStringLiteral("<none>");
        ui.store().contacts().query(QStringLiteral("SELECT AdiSoyadi, Telefon1, ozurluDevamsizlik, ozursuzDevamsizlik, "
                                                   "toplamDevamsizlik FROM teldefteri WHERE ogrencino = ?"),
                                    {no}, [&](const SqlRow &r) {
                                        QStringList f;
                                        for (int i = 0; i < r.count(); ++i)
                                            f << r.value(i).toString();
                                        out = f.join(u'|');
                                        // One row is enough, since the query names a single
                                        // student number; phoneBook returns true here to go on to
                                        // the next row.
                                        return false;
                                    });
        return out;
    }

    UiHarness ui{options()};
};

// Test names may hold letters, digits and underscores but no dot, so the name generator skips the
// first character: ".xlsx" gives the suffix "xlsx".
INSTANTIATE_TEST_SUITE_P(Formats, FexcelTest, ::testing::Values(".xls", ".xlsx", ".ods"),
                         [](const auto &info) { return std::string(info.param + 1); });

TEST_P(FexcelTest, TheFileDialogOffersEveryKindThatIsRead)
{
    open(QStringLiteral("RadioButton10"), file("devamsizlik_toplam"));
    QStringList filters;
    // The record list holds more than file dialogs, so it is filtered by kind. Comparing with a
    // list of one also shows that the dialog was opened once.
    for (const auto &r : ui.prompter().records())
        if (r.kind == TestPrompter::Kind::OpenFile)
            filters << r.text;
    EXPECT_EQ(filters, QStringList{QStringLiteral("Excel ve Calc Dosyaları|*.xls;*.xlsx;*.ods;*.fods|Tüm Dosyalar|*.*")});
    // The number announced is that of the records read from the workbook; nothing has been
    // imported at this point.
    EXPECT_EQ(ui.prompter().infos(), QStringList{QStringLiteral("3 adet kayıt aktarılACAK...")});
}

TEST_P(FexcelTest, OpenersShowTheChoicePageAndEveryCommandIsEnabled)
{
    QPushButton *totals = child<QPushButton>(ui.form1.get(), QStringLiteral("SpeedButton_Toplam"));
    ASSERT_NE(totals, nullptr);
    // Starts as false, so the test also fails when the window never opens and the inner check
    // never runs.
    bool checked = false;
    // The click in the last argument opens the window modally, so the state has to be read from
    // the middle one while it is open. The result is carried out in a variable and tested
    // afterwards.
    whileModal(
        &w(),
        [&] {
            // Both radio buttons are checked at once, so they belong to separate choices: the kind
            // of import and the term. The pages with the imported data must still be out of sight.
            checked = c<QRadioButton>(QStringLiteral("RadioButton2"))->isChecked() &&
                c<QRadioButton>(QStringLiteral("RadioButton8"))->isChecked() &&
                c<QWidget>(QStringLiteral("Panel10"))->isVisible() && c<QWidget>(QStringLiteral("Panel9"))->isVisible() &&
                !c<QWidget>(QStringLiteral("PageControl1"))->isVisible();
            lookAt(&w(), QStringLiteral("fexcel_choice"));
        },
        [&] { totals->click(); });
    EXPECT_TRUE(checked);
    EXPECT_EQ(w().windowTitle(), QStringLiteral("Fexcel"));

    // The main menu's "Dışardan Veri AL (excel)" acts as "E-okuldan Bilgi Aktar".
    QPushButton *fromMenu = child<QPushButton>(ui.menu.get(), QStringLiteral("SpeedButton7"));
    ASSERT_NE(fromMenu, nullptr);
    EXPECT_TRUE(fromMenu->isEnabled());
    bool shown = false;
    whileModal(
        &w(), [&] { shown = c<QWidget>(QStringLiteral("Panel9"))->isVisible(); }, [&] { fromMenu->click(); });
    EXPECT_TRUE(shown);

    // These commands are looked up by caption, so a changed menu text fails the test as well as a
    // disabled command.
    for (const QString &caption :
         {QStringLiteral("DEvamsızlığı olmayanları SIFIR yap"),
          QStringLiteral("Öğrenci/Kişi Kayıtlarını Excel dosyasına girerek içeri aktarmak istiyorum")}) {
        QAction *found = nullptr;
        for (QAction *a : ui.form1->menuBar()->findChildren<QAction *>())
            if (a->text() == caption)
                found = a;
        // Stops here when the caption is not in the menu, because the next line uses the pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->isEnabled());
    }
    for (const QString &name : {QStringLiteral("SpeedButton_EokulAktar"), QStringLiteral("SpeedButton_EokulYardim")})
        EXPECT_TRUE(child<QPushButton>(ui.form1.get(), name)->isEnabled());
}

TEST_P(FexcelTest, ChoicePageRefusesNoOptionAndKeepsTheTermOutOfOtherKinds)
{
    w().prepareChoicePage(false);
    // No option has been clicked, so continuing must give the request to choose one and leave the
    // kind at None.
    w().Button2Click();
    EXPECT_EQ(ui.prompter().infos(),
              QStringList{QStringLiteral("Lütfen devam etmek için size uygun bir seçeneği seçiniz...")});
    EXPECT_EQ(w().kind(), TFexcel::Kind::None);

    // The first-term option stays checked after the primary-school command, yet the
    // registration option chooses the registration form.
    w().prepareChoicePage(true);
    w().show();
    // Button 4 is the registration option and must win over the term option, which the last line
    // of the test shows is still checked.
    c<QRadioButton>(QStringLiteral("RadioButton4"))->click();
    w().Button2Click();
    EXPECT_EQ(w().kind(), TFexcel::Kind::Registration);
    EXPECT_TRUE(c<QRadioButton>(QStringLiteral("RadioButton8"))->isChecked());
}

TEST_P(FexcelTest, AbsenceTotalsFromTheWindow)
{
    // A first pass with another option leaves its choice behind; the second pass below has to
    // replace it.
    open(QStringLiteral("RadioButton10"), file("devamsizlik_toplam"));
    // The high-school option was followed by the primary one: the primary second term.
    w().prepareChoicePage(true);
    c<QRadioButton>(QStringLiteral("RadioButton9"))->click();
    w().Button2Click();
    // The answer is queued before clear(), and the test relies on clear() dropping the recorded
    // messages but not the queued file.
    ui.prompter().queueFile(file("devamsizlik_toplam"));
    ui.prompter().clear();
    w().Button1Click();
    EXPECT_EQ(ui.prompter().infos(), QStringList{QStringLiteral("3 adet kayıt aktarılACAK...")});
    auto *pages = c<QTabWidget>(QStringLiteral("PageControl1"));
    EXPECT_TRUE(pages->isVisible());
    EXPECT_TRUE(pages->isTabVisible(0));
    EXPECT_FALSE(pages->isTabVisible(1));
    // The list loaded together with the workbook shows which option won: devam2.esl belongs to the
    // second term chosen in the second pass.
    EXPECT_EQ(w().mappingList(), esl::read(ui.ctx->folder().dataFile(QStringLiteral("devam2.esl"))).lines);
    EXPECT_TRUE(c<QTableView>(QStringLiteral("DBGrid1"))->isVisible());
    // Three rows in the grid match the three records announced; the phone book is still unchanged.
    EXPECT_EQ(c<QTableView>(QStringLiteral("DBGrid1"))->model()->rowCount(), 3);

    ui.prompter().clear();
    // The import proper starts here. Everything before it was loading and preview.
    w().BitBtn2Click();
    // Both the order and the wording are fixed: first the warning about the student who had no
    // match, then the closing message with the count.
    EXPECT_EQ(ui.prompter().infos(),
              (QStringList{QStringLiteral("1 kayıt var olan kayıtlarla eşleşmediğinden sadece isim olarak aktarıldı. "
                                          "Telefon bilgileri yok lütfen kontrol ediniz."),
                           QStringLiteral("Aktarım Tamamlandı, 3 adet kayıt güncellendi, son DEVAM gücellenme tarihi "
                                          "kaydedildi.")}));
    // Name and absence figures come from the workbook (2.5 + 3 = 5.5) and replace the seeded 1, 1
    // and 2, while the phone number from the seed stays.
    EXPECT_EQ(row(101), QStringLiteral("AYŞE YILMAZ|05321112233|2.5|3|5.5"));
    // The three absence fields were NULL in the seed and end as zeros; the phone stays empty.
    EXPECT_EQ(row(102), QStringLiteral("MEHMET ÖZTÜRK||0|0|0"));
    // The seeded name is unchanged and the 2 is kept. The NULL fields beside it become 0, the
    // total included: it is filled in, not added up from the other two.
    EXPECT_EQ(row(120), QStringLiteral("Boş Devam||0|2|0"));
    // A number missing from the seed is added as a new student with name and absences but no
    // phone, which is what the first message warns about.
    EXPECT_EQ(row(215), QStringLiteral("İLKNUR ÇAĞLAR||3|4.5|7.5"));
    // The import leaves a different list in the editor from the one loaded with the workbook.
    EXPECT_EQ(w().mappingList(), esl::read(ui.ctx->folder().dataFile(QStringLiteral("devamnumarasI.esl"))).lines);
    // The date label belongs to the main form, so this shows that the import also refreshes the
    // window behind it.
    EXPECT_EQ(child<QLabel>(ui.form1.get(), QStringLiteral("Label_SonDevam"))->text(), QStringLiteral("15.12.2026"));
    // The new student is counted among the saved ones: 101, 102 and 215 make 3, and 215 alone
    // makes the 1 added.
    EXPECT_EQ(c<QLabel>(QStringLiteral("LabelSonuc"))->text(), QStringLiteral("Kaydedilen: 3, eklenen: 1, aktarılamayan: 0"));
    // The main window's view must already hold the new row: three seeded students and one added.
    EXPECT_EQ(ui.store().teldefteri().rowCount(), 4);
    lookAt(&w(), QStringLiteral("fexcel_totals"));

    // The names box chooses the list shown.
    ui.prompter().clear();
    // The first click switches to devam.esl. The second would switch to devam2.esl, which has been
    // deleted in between, so it must give the message and leave the list that was showing.
    c<QCheckBox>(QStringLiteral("CheckBox1"))->click();
    EXPECT_EQ(w().mappingList(), esl::read(ui.ctx->folder().dataFile(QStringLiteral("devam.esl"))).lines);
    QFile::remove(ui.ctx->folder().dataFile(QStringLiteral("devam2.esl")));
    c<QCheckBox>(QStringLiteral("CheckBox1"))->click();
    EXPECT_EQ(ui.prompter().infos(), QStringList{QStringLiteral("aktarım ile ilgili veri dosyası bulunamadı...89009")});
    EXPECT_EQ(w().mappingList(), esl::read(ui.ctx->folder().dataFile(QStringLiteral("devam.esl"))).lines);
}

TEST_P(FexcelTest, RegistrationFormFromTheWindow)
{
    open(QStringLiteral("RadioButton4"), file("kayit_formu_dolu"));
    // A registration workbook is shown on the second tab, while the absence totals use the first.
    EXPECT_TRUE(c<QTabWidget>(QStringLiteral("PageControl1"))->isTabVisible(1));
    EXPECT_EQ(w().mappingList(), esl::read(ui.ctx->folder().dataFile(QStringLiteral("exkayit.esl"))).lines);
    ui.prompter().clear();
    // This page has its own import button; the totals use BitBtn2Click.
    child<QPushButton>(ui.excel.get(), QStringLiteral("SpeedButton4"))->click();
    // One refused record is named and the run goes on, so the closing message still follows.
    EXPECT_EQ(ui.prompter().infos(),
              (QStringList{QStringLiteral("Numarası 331 olan kayıt aktarılamadı..."),
                           QStringLiteral("Aktarım Tamamlandı...")}));
    // Here the phone is taken from the workbook and the absence figures stay as seeded, the
    // reverse of the totals import.
    EXPECT_EQ(row(101), QStringLiteral("AYŞE YILMAZ|5321234567|1|1|2"));
    // The phone is stored as it was typed, spaces included. A registration brings no absence
    // figures, so those stay empty and are not set to zero.
    EXPECT_EQ(row(330), QStringLiteral("ŞÜKRÜ IŞIK|0532 123 45 67|||"));
    lookAt(&w(), QStringLiteral("fexcel_registration"));
    // Three seeded students and 330 make four; the refused 331 must not have left a row.
    EXPECT_EQ(ui.store().teldefteri().rowCount(), 4);
}

// A program folder copied from a CD: one message that says why and what to do, no box per row
// and no "done".
TEST_P(FexcelTest, RegistrationIntoAReadOnlyDatabaseSaysOnceWhy)
{
    open(QStringLiteral("RadioButton4"), file("kayit_formu_dolu"));
    const QString db = ui.ctx->folder().contactDatabase();
    Database &contacts = ui.store().contacts();
    // Built by hand because the same file has to be opened a second time below.
    const QString connection = QStringLiteral("Driver=QSQLITE;Database=") + db + u';';
    // Closed before the permissions change, so that the connection used by the import is one
    // opened on a file that is already read-only.
    contacts.close();
    ASSERT_TRUE(QFile::setPermissions(db, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Stays in scope to the end of the test, so it covers both the reopening and the import.
    lumo::test::ObeyFileModes modes;
    contacts.open(ConnectionSettings::parse(connection));
    ui.prompter().clear();
    child<QPushButton>(ui.excel.get(), QStringLiteral("SpeedButton4"))->click();
    const QStringList infos = ui.prompter().infos();
    // An assertion and not an expectation, because front() below needs a message to exist. On
    // failure all the messages are printed.
    ASSERT_EQ(infos.size(), 1) << infos.join(u'\n').toStdString();
    // The reason and the path, in the platform's own notation, are fixed; the advice after them
    // may be reworded without breaking the test.
    EXPECT_TRUE(
        infos.front().startsWith(QStringLiteral("Veri tabanına yazılamıyor (salt okunur): ") + QDir::toNativeSeparators(db)))
        << infos.front().toStdString();
    EXPECT_TRUE(ui.prompter().reports().empty());
    EXPECT_EQ(row(330), QStringLiteral("<none>"));
}

TEST_P(FexcelTest, FreeImportWithSelectorsPreviewAndMappingEditor)
{
    open(QStringLiteral("RadioButton7"), file("serbest_liste"));
    auto *pages = c<QTabWidget>(QStringLiteral("PageControl1"));
    EXPECT_EQ(pages->currentIndex(), 2);
    // Replaces the panel of choices with the selectors for students, as the next two lines check.
    c<QPushButton>(QStringLiteral("Button3"))->click();
    EXPECT_TRUE(c<QWidget>(QStringLiteral("GroupBoxOgrenci"))->isVisible());
    EXPECT_FALSE(c<QWidget>(QStringLiteral("Panel4"))->isVisible());

    auto *number = c<QComboBox>(QStringLiteral("ComboBox1"));
    // Nothing is chosen in advance, so pressing import right away must be refused for want of a
    // student number.
    EXPECT_EQ(number->currentIndex(), -1);
    // The automatic number comes after the workbook's own columns, which is why count() - 1
    // selects it below.
    EXPECT_EQ(number->itemText(number->count() - 1), QStringLiteral("Otomatik Sayı"));
    ui.prompter().clear();
    c<QPushButton>(QStringLiteral("SpeedButton6"))->click();
    EXPECT_EQ(ui.prompter().infos(),
              QStringList{QStringLiteral("Öğrenci No boş bırakılamaz, excel belgesinde yok ise bu "
                                         "alan otomatik sayıyı seçiniz")});

    number->setCurrentIndex(number->count() - 1);
    auto *name = c<QComboBox>(QStringLiteral("ComboBox2"));
    name->setCurrentIndex(name->findText(QStringLiteral("Ad Soyad")));
    // QComboBox emits activated when a user picks an entry, not when setCurrentIndex is called, so
    // the test sends the signal that refreshes the preview.
    Q_EMIT name->activated(name->currentIndex());
    // The gap between two commas is a workbook row without a name: the preview shows it, though
    // the import leaves it out.
    EXPECT_EQ(c<QLabel>(QStringLiteral("StaticText6"))->text(), QStringLiteral("Ali Veli, Zehra Kaya, , Can Öz, "));
    auto *phone = c<QComboBox>(QStringLiteral("ComboBox5"));
    phone->setCurrentIndex(phone->findText(QStringLiteral("Baba Cep")));
    ui.prompter().clear();
    c<QPushButton>(QStringLiteral("SpeedButton6"))->click();
    // The first message lists the chosen pairs, separated by carriage returns, and the second
    // counts the rows that had a name.
    EXPECT_EQ(ui.prompter().infos(),
              (QStringList{QStringLiteral("Otomatik Sayı -> ogrencino\rAd Soyad -> AdiSoyadi\rBaba Cep -> Telefon1"),
                           QStringLiteral("3 adet kayıt aktarıldı...")}));
    EXPECT_EQ(row(121), QStringLiteral("Ali Veli|05441112233|||")); // after 120, the last student
    // Numbering runs on from 120: Ali Veli gets 121 and Can Öz 123, so the nameless row between
    // them used up no number. The phone stays empty.
    EXPECT_EQ(row(123), QStringLiteral("Can Öz||||"));
    lookAt(&w(), QStringLiteral("fexcel_free"));

    // The mapping editor: a line from the two lists, saved as a file of the data folder.
    c<QComboBox>(QStringLiteral("ComboBox18"))->setCurrentIndex(0);
    auto *fields = c<QComboBox>(QStringLiteral("ComboBox19"));
    fields->setCurrentIndex(fields->findText(QStringLiteral("Aciklama")));
    c<QPushButton>(QStringLiteral("Button4"))->click();
    EXPECT_EQ(w().mappingList().last(), QStringLiteral("Ad Soyad -> Aciklama"));
    const QString saved = ui.ctx->folder().dataFile(QStringLiteral("benim.esl"));
    // Answers the save dialog, which takes its file from the same queue as the open dialog.
    ui.prompter().queueFile(saved);
    c<QPushButton>(QStringLiteral("SpeedButton5"))->click();
    // Reading the file back must give the list in the editor line for line, including the line
    // just added.
    EXPECT_EQ(esl::read(saved).lines, w().mappingList());
    EXPECT_EQ(ui.prompter().records().back().kind, TestPrompter::Kind::SaveFile);

    // Staff through its own selectors, no closing message.
    c<QWidget>(QStringLiteral("Panel4"))->show();
    c<QRadioButton>(QStringLiteral("RadioButton12"))->click();
    c<QPushButton>(QStringLiteral("Button3"))->click();
    auto *staffName = c<QComboBox>(QStringLiteral("ComboBox13"));
    staffName->setCurrentIndex(staffName->findText(QStringLiteral("Ad Soyad")));
    ui.prompter().clear();
    c<QPushButton>(QStringLiteral("SpeedButton7"))->click();
    EXPECT_TRUE(ui.prompter().infos().isEmpty());
    // The same three named rows arrive as staff; the nameless one is left out here too.
    EXPECT_EQ(ui.store().contacts().scalar(QStringLiteral("SELECT count(*) FROM personel")).toInt(), 3);
    lookAt(&w(), QStringLiteral("fexcel_free_staff"));
}

TEST_P(FexcelTest, UpdateByNameFromThePanelMenu)
{
    // The name is in capitals while the seeded 101 has it in mixed case. The phone number must
    // arrive at student 7.
    ui.store().contacts().exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi) VALUES (7, 'AYŞE YILMAZ')"));
    ui.prompter().queueFile(file("ad_guncelle"));
    w().prepareChoicePage(false);
    // The menu action asks for the workbook itself, so the choice page is prepared but none of its
    // options is clicked.
    child<QAction>(ui.excel.get(), QStringLiteral("VarolanrenciBilgilerinigncelle1"))->trigger();
    EXPECT_EQ(ui.prompter().infos(), QStringList{QStringLiteral("4 adet kayıt alındı...")});
    ui.prompter().clear();
    child<QPushButton>(ui.excel.get(), QStringLiteral("Button6"))->click();
    // The update finishes without a closing message, unlike the totals and registration imports.
    EXPECT_TRUE(ui.prompter().infos().isEmpty());
    EXPECT_EQ(row(7), QStringLiteral("AYŞE YILMAZ|05321110001|||"));
    // Names without a match become new students numbered from 6001.
    EXPECT_EQ(row(6001), QStringLiteral("YENİ ÖĞRENCİ|05321110004|||"));
    // The two spaces inside the name are kept as they stand.
    EXPECT_EQ(row(6002), QStringLiteral("ŞAHİN  ŞEN|05321110003|||"));
}

TEST_P(FexcelTest, ZeroFillCommandOfTheMainWindow)
{
    // The filter hides student 102, who is in 9A. The command must lift it and reach that row as
    // well, not just those in view.
    ui.store().teldefteri().applyFilter(QStringLiteral("Sinifi='9B'"));
    QAction *zero = nullptr;
    for (QAction *a : ui.form1->menuBar()->findChildren<QAction *>())
        if (a->objectName() == u"DEvamszlolmayanlarSIFIRyap1")
            zero = a;
    ASSERT_NE(zero, nullptr);
    zero->trigger();
    EXPECT_FALSE(ui.store().teldefteri().isFiltered());
    EXPECT_EQ(row(102), QStringLiteral("Mehmet Öztürk||0|0|0"));
    // Fields that were NULL become 0 and the 2 is kept, the same result as after the totals
    // import.
    EXPECT_EQ(row(120), QStringLiteral("Boş Devam||0|2|0"));
}

// `lumosms-cli import` + args on a program folder of its own, seeded as the window's.
struct CliImport {
    QString out, err;
    // Stays at -1 until the process has been waited for, a value that none of the tests expects.
    int exitCode = -1;
    QStringList phoneBook; // what it leaves
};
CliImport cliImport(const QStringList &args)
{
    ProgramFixture other;
    other.openContacts();
    seedStudents(other.store->contacts());
    // The database is closed before the program starts, so that the other process has the file to
    // itself.
    other.store->contacts().close();
    QTemporaryDir home;
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty temporary folder stands in for the user's home, so settings of the person running
    // the tests cannot change the result and are not changed by it.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(LUMO_CLI_PATH),
              QStringList{QStringLiteral("--home"), other.root(), QStringLiteral("import")} + args);
    CliImport r;
    // The function returns a value, and GoogleTest's ASSERT macros work only in void functions, so
    // a timeout is recorded and the run goes on.
    EXPECT_TRUE(cli.waitForFinished(60000));
    r.out = QString::fromUtf8(cli.readAllStandardOutput());
    r.err = QString::fromUtf8(cli.readAllStandardError());
    r.exitCode = cli.exitCode();
    // Opened again to read what the other process left in the file.
    other.openContacts();
    r.phoneBook = phoneBook(other.store->contacts());
    return r;
}

// lumosms-cli runs the same import into its own program folder: the same phone book.
class FexcelCliTest : public ::testing::TestWithParam<const char *> {};
INSTANTIATE_TEST_SUITE_P(Formats, FexcelCliTest, ::testing::Values(".xls", ".xlsx", ".ods"),
                         [](const auto &info) { return std::string(info.param + 1); });

TEST_P(FexcelCliTest, CommandLineGivesTheSamePhoneBookAsTheWindow)
{
    // One import described for both ways of running it: the radio button for the window and the
    // words for the command line. The first word also names the kind, which the loop uses to
    // choose the button and the expected output.
    struct Case {
        const char *option;
        const char *file;
        QStringList cli;
    } cases[] = {
        {"RadioButton10",
         "devamsizlik_toplam_lise",
         {QStringLiteral("totals"), QStringLiteral("--term"), QStringLiteral("high-school")}},
        {"RadioButton4", "kayit_formu_dolu", {QStringLiteral("registration")}},
    };
    UiHarness::Options o;
    o.withSimulator = false;
    o.seed = seedStudents;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.file);
        const QString path = fixture(QString::fromLatin1(k.file) + QString::fromLatin1(GetParam()));
        QStringList fromWindow;
        {
            // The window lives in a block of its own, so it is gone before the command line runs;
            // its rows are copied out first.
            UiHarness window(o);
            window.excel->prepareChoicePage(false);
            window.excel->show();
            child<QRadioButton>(window.excel.get(), QString::fromLatin1(k.option))->click();
            window.excel->Button2Click();
            window.prompter().queueFile(path);
            window.excel->Button1Click();
            if (k.cli.front() == u"totals")
                window.excel->BitBtn2Click();
            else
                window.excel->SpeedButton4Click();
            fromWindow = phoneBook(window.store().contacts());
        }
        // Two empty phone books would compare as equal, so an import that left nothing must fail
        // here.
        ASSERT_FALSE(fromWindow.isEmpty());

        // The path goes between the kind and its options: totals, path, --term, high-school.
        const CliImport c = cliImport(QStringList{k.cli.front(), path} + k.cli.mid(1));
        const QString &out = c.out;
        const QString &err = c.err;
        EXPECT_EQ(c.phoneBook, fromWindow);
        if (k.cli.front() == u"totals") {
            EXPECT_EQ(out, QStringLiteral("8 adet kayıt aktarılACAK...\n"));
            // The unreadable number is reported with sheet, row and column on the error stream,
            // while the record count goes to standard output. The phone book must still match the
            // window's.
            EXPECT_EQ(err,
                      QStringLiteral("\"on iki\" değeri tam sayıya çevrilemedi (\"Sayfa1\" sayfası, 8. satır, "
                                     "\"numarasI\" sütunu).\n"));
            // A value that could not be converted gives 4; a record that could not be transferred
            // gives 2 in the registration case.
            EXPECT_EQ(c.exitCode, 4);
        } else {
            EXPECT_EQ(out, QStringLiteral("4 adet kayıt aktarılACAK...\nkaydedilen: 2, eklenen: 1, aktarılamayan: 1\n"));
            EXPECT_EQ(err, QStringLiteral("Numarası 331 olan kayıt aktarılamadı...\nAktarım Tamamlandı...\n"));
            EXPECT_EQ(c.exitCode, 2);
        }
    }
}

// e-Okul's class list: offered on the choice page, imported from its own tab, and the command
// line's "import classlist" leaves the same phone book.
TEST(FexcelClassList, WindowAndCommandLineGiveTheSamePhoneBook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sinif_listesi.xlsx"));
    const QStringList headings{QStringLiteral("S.No"),   QStringLiteral("Öğrenci No"), QStringLiteral("Adı"),
                               QStringLiteral("Soyadı"), QStringLiteral("Cinsiyeti"),  QStringLiteral("Pansiyon Durum")};
    // The sheet is built here with a title, headings, two students and a closing count. Student
    // 101 is in the seed and 130 is not, which covers update and insert. The class is not a
    // column; it appears only in the title.
    lumo::test::writeTableSheet(path,
                                {{QStringLiteral("Örnek Lisesi 9. Sınıf / A Şubesi Sınıf Listesi")},
                                 headings,
                                 {QStringLiteral("1"), QStringLiteral("101"), QStringLiteral("Ayşe"),
                                  QStringLiteral("YILMAZ"), QStringLiteral("Kız")},
                                 {QStringLiteral("2"), QStringLiteral("130"), QStringLiteral("Yeni"),
                                  QStringLiteral("ÖĞRENCİ"), QStringLiteral("Erkek")},
                                 {QStringLiteral("Kız Öğrenci Sayısı :"), QStringLiteral("1")}},
                                QStringLiteral("Sheet1"));
    UiHarness::Options o;
    o.withSimulator = false;
    o.seed = seedStudents;
    QStringList fromWindow;
    {
        UiHarness window(o);
        window.excel->prepareChoicePage(false);
        window.excel->show();
        child<QRadioButton>(window.excel.get(), QStringLiteral("RadioButtonSinifListesi"))->click();
        window.excel->Button2Click();
        EXPECT_EQ(window.excel->kind(), TFexcel::Kind::ClassList);
        window.prompter().queueFile(path);
        window.excel->Button1Click();
        child<QPushButton>(window.excel.get(), QStringLiteral("SinifListesiAktar"))->click();
        // Just the last two messages are compared, because the start-up notices are not cleared
        // here. The 5 records are all the rows of the sheet, title, headings and closing count
        // included; two of them are students.
        EXPECT_EQ(window.prompter().infos().mid(window.prompter().infos().size() - 2),
                  (QStringList{QStringLiteral("5 adet kayıt aktarılACAK..."),
                               QStringLiteral("Aktarım Tamamlandı, 2 öğrenci aktarıldı (1 yeni kayıt).")}));
        fromWindow = phoneBook(window.store().contacts());
    }
    // Three seeded students and one new. The exact size also makes the two index accesses below
    // valid.
    ASSERT_EQ(fromWindow.size(), 4);
    // The name is joined from two columns, "9. Sınıf / A Şubesi" in the title has become 9A, and
    // the phone from the seed is kept.
    EXPECT_TRUE(fromWindow[0].startsWith(QStringLiteral("101|Ayşe YILMAZ|9A||05321112233|"))) << fromWindow[0].toStdString();
    EXPECT_TRUE(fromWindow[3].startsWith(QStringLiteral("130|Yeni ÖĞRENCİ|9A|"))) << fromWindow[3].toStdString();

    const CliImport c = cliImport({QStringLiteral("classlist"), path});
    // The 2 saved include the 1 added, as in the window's totals. Nothing was refused, so the exit
    // code is 0.
    EXPECT_EQ(c.out, QStringLiteral("5 adet kayıt aktarılACAK...\nkaydedilen: 2, eklenen: 1, aktarılamayan: 0\n"));
    EXPECT_EQ(c.exitCode, 0);
    EXPECT_EQ(c.phoneBook, fromWindow);
}

} // namespace
