// The pasted-report window: a day's report pasted, imported, ticked and sent to the simulator;
// class lists and the parents report into the phone book; totals; the commands that open it.
#include "ui/uiharness.h"

#include "absence/absencelist.h"
#include "absence/absencetypes.h"
#include "absence/noticerun.h"
#include "absence/pasteimport.h"
#include "core/database.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "messaging/testsend.h"
#include "ui/absence/noticestep.h"
#include "ui/absence/tform32.h"
#include "support/qtprint.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;
using namespace lumo::pasted;

namespace {
// The folder comes from a build-time macro, so the tests run from any working directory.
// fromLatin1 limits fixture names to Latin-1: a name with ş or ğ in it would be garbled and not
// found.
QString pastedFixture(const char *name)
{
    return readPastedFile(QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/") + QString::fromLatin1(name));
}

// gtest builds a new fixture for each test, so the stores, the simulator's journal and
// creditQueries start afresh. Inside one test the prompter keeps collecting messages, which is why
// the tests clear it before comparing the whole list of infos.
class PastedWindowTest : public ::testing::Test {
protected:
    PastedWindowTest() : ui(UiHarness::Options{true, {}, seedSchool, true}) {}

    // The window borrows the context, the send run and the main window from the harness, so it
    // must go first. A unique_ptr local to the test body sees to that, since the fixture is
    // destroyed after the body ends. The credit query is replaced by a counter, which lets a test
    // tell whether a sending asked for the credit.
    std::unique_ptr<TForm32> open(TForm32::Flow flow)
    {
        auto w = std::make_unique<TForm32>(*ui.ctx, ui.sms->sendRun(), ui.form1.get(), flow);
        w->setCreditQuery([this] { ++creditQueries; });
        return w;
    }
    // A missing widget is reported by name, but null still comes back: ASSERT_NE needs a function
    // that returns void, so only EXPECT_NE fits here.
    template <typename T>
    T *in(QWidget *w, const char *name)
    {
        T *c = child<T>(w, QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Fills the fake clipboard and presses the window's own paste button, so the text takes the
    // user's path with its checks and panel switching. setBoxText skips the button.
    void paste(TForm32 *w, const QString &text)
    {
        ui.fx.clipboard.content = text;
        in<QPushButton>(w, "SpeedButton21")->click();
    }
    void click(TForm32 *w, const char *name) { in<QPushButton>(w, name)->click(); }
    // The window is not on screen during the tests, so isVisible would be false for everything in
    // it. isVisibleTo asks whether the widget would show if the window did, and a hidden panel in
    // between makes it false.
    bool shown(TForm32 *w, const char *name) { return in<QWidget>(w, name)->isVisibleTo(w); }
    // One line per row, in the order allAbsenceRows gives, so a comparison with the result checks
    // the order of the list as well as its contents.
    QStringList listRows()
    {
        QStringList out;
        for (const AbsenceRow &r : allAbsenceRows(ui.store().devamBuffer()))
            out << absenceRowLine(r);
        return out;
    }
    // The column list is pasted into the SQL text while the number is bound, so columns must be
    // literal names from the test. The values come back joined with a bar, such as 0.5|1.5|2, and
    // the text stays empty when no student has that number.
    QString student(int no, const char *columns)
    {
        QString out;
        ui.store().contacts().query(
            QStringLiteral("SELECT %1 FROM teldefteri WHERE ogrencino=?").arg(QString::fromLatin1(columns)), {no},
            [&](const SqlRow &r) {
                QStringList f;
                for (int i = 0; i < r.count(); ++i)
                    f << r.value(i).toString();
                out = f.join(u'|');
                return false;
            });
        return out;
    }

    UiHarness ui;
    int creditQueries = 0;
};
} // namespace

namespace {
// LUMO_GRAB=folder: pictures of the window for a look by eye.
void grab(QWidget *w, const char *name)
{
    // With the variable unset or empty nothing is drawn, so an ordinary run writes no files.
    const QString folder = qEnvironmentVariable("LUMO_GRAB");
    if (folder.isEmpty())
        return;
    w->show();
    w->grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    // Hidden again so that the rest of the test meets the window in the same state whether or not
    // pictures are taken.
    w->hide();
}
} // namespace

// Follows one report through the whole window, each part building on the state the one before
// left: paste, import into the list, ticks and class filter, the notice step, the request at the
// simulator, then what is kept for the next window.
TEST_F(PastedWindowTest, DayReportPastedImportedTickedAndSent)
{
    auto w = open(TForm32::Flow::Absence);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("PDF Gonderimi"));
    EXPECT_TRUE(shown(w.get(), "Panel4"));
    EXPECT_FALSE(shown(w.get(), "Panel7"));
    EXPECT_EQ(w->chosenDay(), QDate(2026, 12, 15));
    grab(w.get(), "form32_start");

    // The paste shows the absence panel; the line picker's check tells its lines are not green.
    paste(w.get(), pastedFixture("yapistir_devamsizlik.txt"));
    EXPECT_TRUE(shown(w.get(), "Panel7"));
    EXPECT_FALSE(shown(w.get(), "Panel8"));
    EXPECT_EQ(ui.prompter().infos(), QStringList{MsgPickNotGreen});

    // The message about the line picker is still in the list and would spoil the exact comparison
    // below.
    ui.prompter().clear();
    click(w.get(), "SpeedButton28");
    EXPECT_EQ(ui.prompter().infos(),
              QStringList{QStringLiteral("1O5 HATALI SATIR D 1işlenemedi lütfen elle yapmayı "
                                         "deneyiniz.!")});
    // The rows come class by class, not by student number: 106 stands before 103 because it
    // belongs to the first class. The line whose number was read as 1O5, with a letter O, was
    // reported above and is not here, which leaves six.
    EXPECT_EQ(listRows(),
              (QStringList{
                  QStringLiteral("101|ALİ YILMAZ| A Şubesi|15/12/2026|D|1"),
                  QStringLiteral("102|AYŞE KAYA| A Şubesi|15/12/2026|ÖY|0,5"),
                  QStringLiteral("106|ÖMER IŞIK| A Şubesi|15/12/2026|G|1"),
                  QStringLiteral("103|ZEYNEP ŞAHİN| B Şubesi|15/12/2026|S|1"),
                  QStringLiteral("104|MEHMET ÖZ| B Şubesi|15/12/2026|D|1"),
                  QStringLiteral("999|KAYITSIZ ÖĞRENCİ| B Şubesi|15/12/2026|SY|0,5"),
              }));
    auto *tabs = in<QTabWidget>(w.get(), "PageControl1");
    EXPECT_TRUE(tabs->isVisibleTo(w.get()));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(in<QLabel>(w.get(), "Label2")->text(), QStringLiteral("6 adet öğrenci listelendi..."));
    grab(w.get(), "form32_list");
    // Spaces were normalised in the box too.
    EXPECT_FALSE(w->boxText().contains(QStringLiteral("  ")));

    // Untick the unknown student; restrict to one class and back.
    auto *grid = in<QTableView>(w.get(), "DBGrid1");
    // Rows count from 0, so index 5 is the sixth row, number 999, who is not in the phone book.
    w->DBGrid1CellClick(grid->model()->index(5, 0));
    EXPECT_EQ(in<QLabel>(w.get(), "Label2")->text(), QStringLiteral("6 adet kayıt seçildi..."));
    click(w.get(), "SpeedButton11");
    auto *classes = in<QListWidget>(w.get(), "CheckListBox2");
    ASSERT_EQ(classes->count(), 2);
    classes->item(0)->setCheckState(Qt::Checked);
    // Each class has three of the six rows, so one ticked class leaves 3. With no class ticked the
    // filter is off and all 6 return.
    EXPECT_EQ(ui.store().devamBuffer().rowCount(), 3);
    classes->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(ui.store().devamBuffer().rowCount(), 6);
    click(w.get(), "Button_Tamam");

    click(w.get(), "SpeedButton8");
    EXPECT_EQ(tabs->currentWidget(), w->noticeStep());
    grab(w.get(), "form32_send");
    auto *types = in<QListWidget>(w.get(), "CheckListBox1");
    const AbsenceTypes t;
    // The row of each type is looked up by its code, so the test does not depend on the order of
    // the types. fromUtf8 is needed for ÖY. These five codes cover the six rows, so no student
    // drops out because of an unticked type.
    for (const char *code : {"D", "ÖY", "S", "G", "SY"})
        types->item(t.find(QString::fromUtf8(code)))->setCheckState(Qt::Checked);
    ui.prompter().clear();
    // Read before the click, because the sending itself lowers the credit.
    const qint64 creditBefore = ui.sim->credit();
    click(w.get(), "SpeedButton4");

    const QStringList infos = ui.prompter().infos();
    // Stops the test here if fewer than three messages came, since the lines below index into the
    // list.
    ASSERT_GE(infos.size(), 3);
    EXPECT_EQ(infos[0],
              QStringLiteral("ÖMER IŞIK adlı öğrencinin telefonu(telefon1:0312 444 55 66) geçerli bir numara "
                             "değil, o nedenle ona gönderim yapılamayacak..."));
    EXPECT_EQ(infos[1],
              QStringLiteral("MEHMET ÖZ adlı öğrencinin telefonu(telefon1:) geçerli bir numara değil, o "
                             "nedenle ona gönderim yapılamayacak..."));
    // Six are listed and three can be reached: 106 has a landline number, 104 has no number and
    // 999 was unticked.
    EXPECT_EQ(infos[2], QStringLiteral("Listedeki 6 öğrencinin 3 kişisine bildirim gönderiliyor."));
    const GatewaySim::Request r = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    EXPECT_EQ(field(r.fields, QStringLiteral("ack")), QStringLiteral("devam bildirim33"));
    EXPECT_EQ(field(r.fields, QStringLiteral("to")),
              QStringLiteral("#05321112233 \"101,Ali Yılmaz\"#5441112233 \"102,Ayşe Kaya\"#05051112200 \"103,Zeynep "
                             "Şahin\""));
    const QString sender = ui.ctx->account.gonderen;
    // The personal texts travel in one field with a bar between them. Section 0 is the first
    // student's, and it ends with the account's sender text.
    EXPECT_EQ(field(r.fields, QStringLiteral("msjj")).section(u'|', 0, 0),
              QStringLiteral("Sayın Velimiz; öğrenciniz ALİ YILMAZ, 15 Aralık Salı günü, 1 Gün(Tam Gün) derslere "
                             "girmemiştir. Bilgilerinize. ") +
                  sender);
    // One credit for each of the three recipients.
    EXPECT_EQ(ui.sim->credit(), creditBefore - 3);
    // Afterwards: the template box is emptied, the credit asked for, the ticks kept for next time.
    EXPECT_TRUE(in<QPlainTextEdit>(w.get(), "Memo2")->toPlainText().isEmpty());
    EXPECT_EQ(creditQueries, 1);
    // value(2) is the third line; a shorter file would give an empty string and fail the
    // comparison rather than crash.
    EXPECT_EQ(textfile::readLines(ui.ctx->folder().dataFile(QStringLiteral("lst35.lst"))).value(2), QStringLiteral("-1"));
    TableView &log = ui.lastLog();
    EXPECT_EQ(log.text(u"durumu"), QStringLiteral("Beklemede"));

    // A new window starts from the saved ticks, "Sonuna" and the account's sender text.
    auto again = open(TForm32::Flow::Absence);
    auto *types2 = in<QListWidget>(again.get(), "CheckListBox1");
    EXPECT_EQ(types2->item(t.find(QStringLiteral("D")))->checkState(), Qt::Checked);
    EXPECT_EQ(types2->item(t.find(QStringLiteral("N")))->checkState(), Qt::Unchecked);
    EXPECT_TRUE(again->noticeStep()->senderAtEnd());
    EXPECT_FALSE(in<QPlainTextEdit>(again.get(), "Memo2")->toPlainText().isEmpty());
}

// "Önce bana gönder" sends the first notice to the school's phone and leaves the window as it was:
// the template stays and no credit is asked for, ready for the real sending.
TEST_F(PastedWindowTest, ATestMessageLeavesTheTemplateForTheRealSending)
{
    auto w = open(TForm32::Flow::Absence);
    paste(w.get(), pastedFixture("yapistir_devamsizlik.txt"));
    click(w.get(), "SpeedButton28");
    click(w.get(), "SpeedButton8");
    auto *types = in<QListWidget>(w.get(), "CheckListBox1");
    types->item(AbsenceTypes().find(QStringLiteral("D")))->setCheckState(Qt::Checked);
    const QString templateText = in<QPlainTextEdit>(w.get(), "Memo2")->toPlainText();
    ASSERT_FALSE(templateText.isEmpty());
    // Counted just before the click, so that the requests made earlier do not matter and exactly
    // one new one is expected.
    const auto before = ui.sim->journal().size();
    ui.prompter().clear();
    // The answer has to be queued beforehand, because the click asks for the phone number and goes
    // on within the same call.
    ui.prompter().queueInput(QStringLiteral("05559998877"));
    click(w.get(), "Button_OnceBana");

    ASSERT_EQ(ui.sim->journal().size(), before + 1);
    // The typed number is the sole recipient; the student's own phone is not in the request.
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get62.php")).fields, QStringLiteral("to")),
              QStringLiteral("#05559998877"));
    EXPECT_TRUE(ui.lastLog().text(u"mesaj").startsWith(testsend::LogMark));
    EXPECT_EQ(in<QPlainTextEdit>(w.get(), "Memo2")->toPlainText(), templateText);
    EXPECT_EQ(creditQueries, 0);
}

// One window goes through the refusals in turn: an empty clipboard, a text of three lines, then an
// import with an empty box. Each gives its own message and the absence panel stays hidden.
TEST_F(PastedWindowTest, NothingCopiedTooShortAndNothingPasted)
{
    auto w = open(TForm32::Flow::Absence);
    ui.fx.clipboard.content.clear();
    click(w.get(), "SpeedButton21");
    EXPECT_EQ(ui.prompter().infos(), QStringList{MsgNotCopied});

    ui.prompter().clear();
    paste(w.get(), QStringLiteral("T.C.\r\nbir\r\niki\r\n"));
    EXPECT_EQ(ui.prompter().infos(), QStringList{MsgTooShort});
    EXPECT_FALSE(shown(w.get(), "Panel7"));

    ui.prompter().clear();
    click(w.get(), "SpeedButton20");
    EXPECT_TRUE(w->boxText().isEmpty());
    click(w.get(), "SpeedButton15");
    EXPECT_EQ(ui.prompter().infos(), QStringList{MsgPasteFirst});
    EXPECT_TRUE(in<QWidget>(w.get(), "Memo1")->isVisibleTo(w.get()));

    // The instructions and the markers come and go; the links open their pages.
    click(w.get(), "Button1");
    EXPECT_FALSE(shown(w.get(), "Panel4"));
    click(w.get(), "SpeedButton22");
    EXPECT_TRUE(shown(w.get(), "Panel4"));
    // The signal is raised directly because the window is not on screen to be clicked. The link
    // text is just "#", so the address that opens comes from the window's code.
    Q_EMIT in<QLabel>(w.get(), "Label_Foxit")->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(ui.fx.shell.opened.value(0), QStringLiteral("https://www.foxit.com/pdf-reader/"));
    ui.prompter().clear();
    Q_EMIT in<QLabel>(w.get(), "Label_Video")->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(ui.prompter().infos(), QStringList{QStringLiteral("Görüntülü anlatım sayfasının adresi ayarlanmamış.")});
    // The markers' panel sits in the absence panel, hidden while the text is too short.
    EXPECT_TRUE(in<QWidget>(w.get(), "Panel_Tanimlar")->isHidden());
    Q_EMIT in<QLabel>(w.get(), "Label40")->linkActivated(QStringLiteral("#"));
    EXPECT_FALSE(in<QWidget>(w.get(), "Panel_Tanimlar")->isHidden());
}

// Two pastes in one window: the class lists add to the phone book, then the parents report
// replaces it. The counts depend on that order.
TEST_F(PastedWindowTest, ClassListsAndParentsReportFillThePhoneBook)
{
    auto w = open(TForm32::Flow::Students);
    EXPECT_TRUE(w->boxText().isEmpty());
    EXPECT_FALSE(shown(w.get(), "Panel8"));
    // The flow's panel is chosen when the window is built but stays hidden until a text is pasted.
    EXPECT_EQ(w->activePanel(), in<QWidget>(w.get(), "Panel8"));

    paste(w.get(), pastedFixture("yapistir_sinif_listesi.txt"));
    EXPECT_TRUE(shown(w.get(), "Panel8"));
    EXPECT_TRUE(shown(w.get(), "Panel12"));
    ui.prompter().clear();
    click(w.get(), "SpeedButton30");
    EXPECT_EQ(ui.prompter().infos(), QStringList{MsgClassListsSaved});
    // The name is stored with the space that follows it in the pasted line, so the space before
    // the bar belongs to the expected value.
    EXPECT_EQ(student(303, "AdiSoyadi, Sinifi, Cinsiyeti"), QStringLiteral("CAN KIZILTAŞ |9. SINIF / A|ERKEK"));
    EXPECT_EQ(student(411, "AdiSoyadi, Sinifi, Cinsiyeti"), QStringLiteral("ÖĞRENCİ K |10. SINIF / B|KIZ"));
    // The six seeded students stay and the lists add 22, which makes the 28 named in the delete
    // question further down.
    EXPECT_EQ(ui.store().teldefteri().rowCount(), 6 + 22);

    // The parents report: the default lines are green, so the methods show at once.
    ui.prompter().clear();
    paste(w.get(), pastedFixture("yapistir_veli.txt"));
    EXPECT_EQ(ui.prompter().infos().size(), 1); // the note on the glyph removed from line 19
    EXPECT_TRUE(shown(w.get(), "Panel11"));
    EXPECT_FALSE(shown(w.get(), "Panel12"));
    EXPECT_EQ(in<QLabel>(w.get(), "Label_Satir3")->text(),
              QStringLiteral("Sıra Okul No Adı Soyadı Yakınlık Veli Adı Soyadı Cep Telefonu Ev Telefonu"));

    // Yes to the delete question: the students go and the report's come in; the window closes.
    ui.prompter().clear();
    // Queued before the click, which asks the question and acts on the answer before it returns.
    ui.prompter().queueAsk(true);
    click(w.get(), "SpeedButton25");
    ASSERT_FALSE(ui.prompter().records().empty());
    EXPECT_EQ(ui.prompter().records()[0].text, deleteQuestion(28, false));
    EXPECT_EQ(ui.prompter().infos(), QStringList{parentsDoneText(6)});
    EXPECT_TRUE(w->studentListWanted());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(student(301, "AdiSoyadi, Sinifi, Aciklama, Telefon1, Telefon2"),
              QStringLiteral("ALİ YILMAZ|9A|MEHMET YILMAZ|05321112233|03124445566"));
    EXPECT_EQ(student(101, "Aciklama, Telefon1"), QStringLiteral("VELİ YILMAZ|05329998877"));
    // All 28 went and the report's six came in. Number 101 was also a seeded student, so the
    // guardian's name and the new phone above show that the row is the report's.
    EXPECT_EQ(ui.store().teldefteri().rowCount(), 6);
}

// The picker colours a line green when it is what the import expects there and red when not. The
// test first breaks the T.C. line to get red, then uses the unchanged report to get green and pass
// the check.
TEST_F(PastedWindowTest, LinePickerPreviewsAndItsCheck)
{
    auto w = open(TForm32::Flow::Students);
    QString report = pastedFixture("yapistir_veli.txt");
    report.replace(QStringLiteral("T.C. MİLLİ"), QStringLiteral("TC MİLLİ"));
    paste(w.get(), report);
    // last() is used because the same paste may also have reported a removed glyph before this
    // message.
    EXPECT_EQ(ui.prompter().infos().last(), MsgPickNotGreen);
    EXPECT_TRUE(shown(w.get(), "Panel12"));
    auto *tc = in<QSpinBox>(w.get(), "Edit1");
    auto *preview = in<QLabel>(w.get(), "Label_Satir1");
    EXPECT_EQ(preview->text(), QStringLiteral("TC MİLLİ EĞİTİM BAKANLIĞI"));
    EXPECT_TRUE(preview->styleSheet().contains(QStringLiteral("#c62828")));
    // Picker values count from 0, so 0 previews the first line of the text.
    tc->setValue(0);
    EXPECT_EQ(preview->text(), QStringLiteral("Veli Bilgileri Raporu"));
    EXPECT_EQ(tc->maximum(), 100);

    // A later page's T.C. line is still green.
    w->setBoxText(pastedFixture("yapistir_veli.txt"));
    // The value is set after the new text is in the box, so the preview is worked out from that
    // text.
    tc->setValue(15);
    EXPECT_TRUE(preview->styleSheet().contains(QStringLiteral("#2e7d32")));
    ui.prompter().clear();
    // With green lines the check says nothing and moves straight on to the import methods.
    click(w.get(), "SpeedButton27");
    EXPECT_TRUE(ui.prompter().infos().isEmpty());
    EXPECT_TRUE(shown(w.get(), "Panel11"));
}

TEST_F(PastedWindowTest, TotalsUpdateTheStudents)
{
    auto w = open(TForm32::Flow::Totals);
    EXPECT_TRUE(shown(w.get(), "Panel10"));
    EXPECT_FALSE(shown(w.get(), "Panel7"));
    paste(w.get(), pastedFixture("yapistir_toplam.txt"));
    ui.prompter().clear();
    click(w.get(), "SpeedButton16");
    // A number that is not in the phone book is reported together with its line, and the other
    // students are still updated.
    EXPECT_EQ(ui.prompter().infos(), QStringList{QStringLiteral("KAYIT EDİLEMEDİ ! ! ! 999 =>KAYITSIZ ÖĞRENCİ 1 1 2")});
    EXPECT_EQ(student(101, "ozurluDevamsizlik, ozursuzDevamsizlik, toplamDevamsizlik"), QStringLiteral("2|3|5"));
    // Half days are read back as numbers, so they print with a point: 0.5 excused and 1.5
    // unexcused give a total of 2.
    EXPECT_EQ(student(102, "ozurluDevamsizlik, ozursuzDevamsizlik, toplamDevamsizlik"), QStringLiteral("0.5|1.5|2"));
    // The line with a date of this year is left out.
    EXPECT_EQ(student(104, "toplamDevamsizlik"), QStringLiteral("0"));
}

// Presses each main menu button and looks at the dialog it opens from inside its modal loop, then
// checks that the dialog is destroyed afterwards.
TEST_F(PastedWindowTest, TheThreeCommandsOpenTheWindowInTheirFlows)
{
    struct Case {
        const char *button;
        TForm32::Flow flow;
        const char *active;
    } cases[] = {
        {"SpeedButton3", TForm32::Flow::Students, "Panel8"},
        {"Button7", TForm32::Flow::Absence, "Panel7"},
        {"Button8", TForm32::Flow::Totals, "Panel10"},
    };
    for (const Case &c : cases) {
        // Names the button in a failure message, since the three rounds share the same lines.
        SCOPED_TRACE(c.button);
        auto *b = in<QPushButton>(ui.menu.get(), c.button);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isEnabled());
        // Set by the timer's code alone, so it also shows that the dialog opened and was looked
        // at: a failed ASSERT in the lambda leaves the lambda, not the test.
        bool seen = false;
        // Has to be scheduled before the click, which blocks in the dialog's event loop. The timer
        // fires inside that loop while the locals captured by reference are still alive.
        QTimer::singleShot(0, qApp, [&] {
            auto *w = qobject_cast<TForm32 *>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            seen = w->isModal() && w->flow() == c.flow &&
                w->activePanel() == w->findChild<QWidget *>(QString::fromLatin1(c.active));
            // Ends the modal loop; without it the click below would not return.
            w->reject();
        });
        b->click();
        EXPECT_TRUE(seen);
        // Gone when closed.
        EXPECT_EQ(ui.menu->findChild<TForm32 *>(), nullptr);
    }
}
