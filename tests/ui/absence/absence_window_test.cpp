/*
 * Drives the absence windows as a user would, by clicking real widgets, and checks what reached
 * the simulated gateway, the prompter's records and the stored tables. UiHarness holds all of
 * these together. A typical test loads a fixture report, takes its day, ticks absence types,
 * queues the answers to coming questions and presses send. The click returns when the run is over,
 * so results are read right after it. Sends within one test build on each other: a notice told
 * earlier raises the repeat question later.
 */
#include "ui/uiharness.h"

#include "absence/absencelist.h"
#include "absence/absencetypes.h"
#include "absence/noticesender.h"
#include "core/database.h"
#include "core/settings.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "messaging/sendchecks.h"
#include "messaging/sendrun.h"
#include "messaging/sentlog.h"
#include "messaging/stoplist.h"
#include "messaging/testsend.h"
#include "support/cliprocess.h"
#include "ui/absence/noticestep.h"
#include "ui/widgets/qtseams.h"
#include "support/qtprint.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {
// The day that the fixture reports, the expected notice texts and the send-time checks all rest
// on. It is a Tuesday, hence "15 Aralık Salı" in the notices; changing it means changing the
// fixtures and those texts too.
const QDate Day(2026, 12, 15);

// Builds the path from the source tree, so the tests do not depend on the working directory. The
// file need not exist: one test asks for a missing report this way.
QString fixture(const QString &name)
{
    return QStringLiteral(LUMO_TEST_SOURCE_DIR "/tests/fixtures/") + name;
}

// LUMO_GRAB=folder: pictures of the windows for a look by eye.
void grab(QWidget *w, const char *name)
{
    // With the variable unset or empty nothing is written. The result of save() is not looked at,
    // so a folder that cannot be written to does not fail a test.
    const QString folder = qEnvironmentVariable("LUMO_GRAB");
    if (!folder.isEmpty())
        w->grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// The default template filled in for one student, with the school's name after it as the sender.
// The closing "|" is not part of the text here; the checks add it, because the request puts one
// after each notice.
const QString Notice101 = QStringLiteral("Sayın Velimiz; öğrenciniz Ali Yılmaz, 15 Aralık Salı günü, 1 Gün(Tam Gün) "
                                         "derslere girmemiştir. Bilgilerinize. ATATÜRK AL");
const QString Notice102 = QStringLiteral("Sayın Velimiz; öğrenciniz Ayşe Kaya, 15 Aralık Salı günü, 0,5 Gün(Öğleden "
                                         "Sonra Yarım Gün) derslere girmemiştir. Bilgilerinize. ATATÜRK AL");
// Recipients follow one another without a separator, each as "#number" and a quoted "school
// number,name". Their order is that of the notices in the message field, which is how a parent
// gets the right text.
const QString To101And102 = QStringLiteral("#05321112233 \"101,Ali Yılmaz\"#5441112233 \"102,Ayşe Kaya\"");

// Gives each test a fresh harness and the shortcuts for finding widgets, ticking types and
// importing. googletest builds a new fixture object per test, so told absences, settings and the
// journal do not carry over from one test to the next.
class AbsenceWindowTest : public ::testing::Test {
protected:
    AbsenceWindowTest() : ui(UiHarness::Options{true, {}, seedSchool, true}) {}

    // Finds a child widget by its object name. A missing one is reported with that name through
    // EXPECT, which does not end the test, so the caller then holds a null pointer.
    template <typename T>
    T *in(QWidget *w, const char *name)
    {
        T *c = child<T>(w, QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Ticks types in the window's check list, using the index that AbsenceTypes gives a code as
    // the list row; both must therefore keep the same order. It adds ticks and takes none away, so
    // earlier ticks in the same test stay. Codes are read as UTF-8 because of "ÖY".
    void tick(QWidget *w, std::initializer_list<const char *> codes)
    {
        auto *list = in<QListWidget>(w, "CheckListBox1");
        const AbsenceTypes types;
        for (const char *c : codes)
            list->item(types.find(QString::fromUtf8(c)))->setCheckState(Qt::Checked);
    }
    TableView &log() { return ui.lastLog(); }
    // The first question asked since the prompter was cleared.
    TestPrompter::Record question()
    {
        // A three-way choice is recorded as Ask as well, so tests that queue a Choice read their
        // question here too. When nothing was asked the test is marked failed and an empty record
        // comes back, which the caller can still read.
        for (const auto &r : ui.prompter().records())
            if (r.kind == TestPrompter::Kind::Ask)
                return r;
        ADD_FAILURE() << "no question";
        return {};
    }
    // Turns the stored list into one text line per row, the same form the command line prints.
    // That lets a test compare the two programs' results, or the list before and after a failed
    // send.
    QStringList listRows()
    {
        QStringList out;
        for (const AbsenceRow &r : allAbsenceRows(ui.store().devamBuffer()))
            out << absenceRowLine(r);
        return out;
    }
    // The detailed window through its first two steps on `file`.
    void importDetailed(const QString &file)
    {
        // The order matters: SpeedButton3 reads the report and fills in its day, and SpeedButton2
        // then takes that day's rows into the list. Ticking and sending come after this.
        TfDevamIlk *w = ui.devamIlk.get();
        in<QLineEdit>(w, "Edit1")->setText(fixture(file));
        in<QPushButton>(w, "SpeedButton3")->click();
        in<QPushButton>(w, "SpeedButton2")->click();
    }
    // Lets the delivery-state timer tick at once until it stops itself.
    void runDeliveryTimer()
    {
        // A failed ASSERT here leaves this helper but not the test that called it, so the test's
        // own checks on the log row still run.
        QTimer *t = ui.form1->TimerYenile();
        ASSERT_TRUE(t->isActive());
        // Ten milliseconds replace the normal wait, and start() begins the new interval at once.
        // The timer stops itself when no row is left to follow, which is what the wait below looks
        // for; ten seconds is the limit before the test fails.
        t->setInterval(10);
        t->start();
        EXPECT_TRUE(QTest::qWaitFor([t] { return !t->isActive(); }, 10000));
        // Back to the slow interval, so that the next send in the same test does not have its row
        // followed before the test has looked at it.
        t->setInterval(20000);
    }

    // Owns the simulator, the windows, the prompter and the temporary data folder that all helpers
    // above reach into.
    UiHarness ui;
};
} // namespace

// Walks the detailed window from file to delivery once for each of three spreadsheet formats. The
// rounds share one harness, so the same expected texts must come out of each format although the
// earlier rounds' notices are still in the log.
TEST_F(AbsenceWindowTest, DetailedReportImportTickAndSendInBothFormats)
{
    // False in the first round only. Later rounds bring the same absences of the same day, so the
    // repeat question must appear exactly then.
    bool again = false;
    for (const char *file : {"gunluk_ayrintili.xls", "gunluk_ayrintili.xlsx", "gunluk_ayrintili.ods"}) {
        SCOPED_TRACE(file);
        TfDevamIlk *w = ui.devamIlk.get();
        ui.prompter().clear();
        in<QLineEdit>(w, "Edit1")->setText(fixture(QString::fromLatin1(file)));
        in<QPushButton>(w, "SpeedButton3")->click();
        EXPECT_TRUE(in<QWidget>(w, "Panel2")->isVisibleTo(w));
        EXPECT_EQ(in<QLabel>(w, "Panel5")->text(), QStringLiteral("BUGÜN Devamsız öğrenciler(6)"));
        EXPECT_EQ(in<QDateEdit>(w, "DateTimePicker1")->date(), Day);
        EXPECT_EQ(in<QDateEdit>(w, "DateTimePicker1")->text(), QStringLiteral("15 Aralık 2026 Salı"));

        in<QPushButton>(w, "SpeedButton2")->click();
        // Six records are found in the report, but the list below shows five rows; both numbers
        // are checked since they come from different steps.
        EXPECT_EQ(ui.prompter().infos(), QStringList{QStringLiteral("6 adet kayıt bulundu")});
        EXPECT_EQ(in<QLabel>(w, "Panel5")->text(), QStringLiteral("6 adet kayıt seçildi..."));
        EXPECT_TRUE(in<QTabWidget>(w, "PageControl1")->isVisibleTo(w));
        auto *grid = in<QTableView>(w, "DBGrid1");
        ASSERT_EQ(grid->model()->rowCount(), 5);
        EXPECT_EQ(grid->model()->index(3, 1).data().toString(), QStringLiteral("999"));
        EXPECT_EQ(grid->model()->index(3, 3).data().toString(), QString());

        // A click on a tick cell flips the tick and stores it at once.
        w->show();
        // visualRect gives a position inside the viewport, so the click goes to the viewport and
        // not to the table itself. Row 4, column 0 is the tick cell of student 105.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(4, 0)).center());
        // Read from the store and not from the grid, so a tick that changed on the screen alone
        // would fail here.
        EXPECT_EQ(ui.store().absence().firstColumn(QStringLiteral("SELECT ogrencino FROM devamBuffer WHERE sec=0")),
                  QVariantList{105});
        ui.prompter().clear();
        grab(w, "devamilk_list");
        // Drops the unticked rows from the list: of five rows, 105's goes and four stay.
        in<QPushButton>(w, "SpeedButton12")->click();
        EXPECT_EQ(ui.prompter().infos(), QStringList{QStringLiteral("4 adet kayıt kaldı...")});
        EXPECT_EQ(grid->model()->rowCount(), 4);

        in<QPushButton>(w, "SpeedButton8")->click();
        EXPECT_EQ(in<QTabWidget>(w, "PageControl1")->currentWidget(), w->noticeStep());
        tick(w, {"D", "ÖY", "SY", "G"});
        in<QRadioButton>(w, "RadioButton1")->setChecked(true); // the sender after the notice
        ui.prompter().clear();
        // Taken in each round just before sending, because the simulator keeps running and the
        // earlier rounds have already used up credit.
        const qint64 creditBefore = ui.sim->credit();
        grab(w, "devamilk_send");
        // The second file holds the same day: its parents were notified, and going again is asked.
        if (again)
            ui.prompter().queueAsk(true);
        in<QPushButton>(w, "SpeedButton4")->click();
        w->hide();
        // One check for both cases: the question must be there when the absences were told before,
        // and must be missing when they were not. The arguments mean two told out of two to send.
        EXPECT_EQ(ui.prompter().texts().contains(absence::alreadyNotifiedText(2, 2)), again);
        again = true;

        // One personalised request in list form, fields in order.
        const GatewaySim::Request r = ui.sim->last(QStringLiteral("/zzz_get62.php"));
        EXPECT_EQ(names(r.fields),
                  (QStringList{QStringLiteral("kadi"), QStringLiteral("sf"), QStringLiteral("gonderen"),
                               QStringLiteral("ack"), QStringLiteral("msjj"), QStringLiteral("to"), QStringLiteral("tur")}));
        // The sender field goes out empty; the school's name travels inside the notice text, where
        // the ticked radio button put it.
        EXPECT_EQ(field(r.fields, QStringLiteral("gonderen")), QString());
        EXPECT_EQ(field(r.fields, QStringLiteral("ack")), QStringLiteral("devam bildirim2"));
        EXPECT_EQ(field(r.fields, QStringLiteral("tur")), QStringLiteral("nn"));
        // Two texts, each closed by its own "|", against two recipients. The order must match the
        // "to" field checked next.
        EXPECT_EQ(field(r.fields, QStringLiteral("msjj")), Notice101 + u'|' + Notice102 + u'|');
        EXPECT_EQ(field(r.fields, QStringLiteral("to")), To101And102);
        EXPECT_EQ(ui.sim->credit(), creditBefore - 2);

        // The unticked row (105) and the unknown class (999) were not walked; the one without phone is told.
        const QStringList infos = ui.prompter().infos();
        // The count is asserted first because the checks below read the list by index: the student
        // without a phone, the count told before the request, and the result.
        ASSERT_EQ(infos.size(), 3);
        EXPECT_EQ(infos[0],
                  QStringLiteral("Mehmet Öz adlı öğrencinin telefonu(telefon1:) geçerli bir numara değil, o "
                                 "nedenle ona gönderim yapılamayacak..."));
        EXPECT_EQ(infos[1], QStringLiteral("Listedeki 4 öğrencinin 2 kişisine bildirim gönderiliyor."));
        EXPECT_TRUE(infos[2].startsWith(sentlog::MsgSent));

        // The log row, then the main window's delivery-state timer follows it until it is closed.
        TableView &m = log();
        EXPECT_EQ(m.text(u"durumu"), durum::Waiting);
        EXPECT_EQ(m.text(u"kime"), To101And102);
        EXPECT_EQ(m.integer(u"mesajadedi"), 1);
        // The log keeps the template and not the filled-in notices, which differ from parent to
        // parent.
        EXPECT_EQ(m.text(u"mesaj"), absence::DefaultTemplate);
        EXPECT_FALSE(m.text(u"pus_id").isEmpty());
        EXPECT_TRUE(ui.form1->pendingLabel()->isVisibleTo(ui.form1.get()));
        // The credit is shown as it is cut from the answer, twelve characters wide, so a shorter
        // number is followed by spaces: "4998" would carry eight of them.
        EXPECT_EQ(ui.form1->creditText(), QString::number(creditBefore - 2).leftJustified(12, u' '));
        EXPECT_EQ(w->noticeStep()->recipientBox(), To101And102);
        // The row is checked as waiting above and as closed below; the timer's run between them is
        // what moves it on.
        runDeliveryTimer();
        EXPECT_EQ(log().text(u"durumu"), durum::Closed);
        EXPECT_EQ(log().integer(u"iletilen"), 2);

        // The choice file keeps the report and the ticks.
        const QStringList lst = textfile::readLines(ui.ctx->folder().dataFile(QStringLiteral("lst3.lst")));
        // The first line is the report's path and the ticks follow in the order of the type list,
        // "-1" for ticked and "0" for not. Four types were ticked, but the fourth in the list is
        // not one of them, hence the "0".
        ASSERT_EQ(lst.size(), 17);
        EXPECT_EQ(lst[0], fixture(QString::fromLatin1(file)));
        EXPECT_EQ(lst.mid(1, 4),
                  (QStringList{QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("0")}));
        ui.store().devamBuffer().setFiltered(false);
    }
}

// Imports the same report through the window and through the command line and expects the same
// lines. The second file is another report, so the two are not compared on one input alone.
TEST_F(AbsenceWindowTest, CommandLineStoresWhatTheWindowStores)
{
    for (const char *file : {"gunluk_ayrintili.xlsx", "gunluk_ayrintili_hatali.xls"}) {
        SCOPED_TRACE(file);
        importDetailed(QString::fromLatin1(file));
        // Kept before the command line runs, since that program works on the same home folder and
        // imports into it.
        const QStringList window = listRows();
        // Two empty lists would be equal and prove nothing, so an empty one ends the test here.
        ASSERT_FALSE(window.isEmpty());
        const ProcessResult cli = runIsolated(QStringLiteral(LUMO_CLI_PATH),
                                              {QStringLiteral("--home"), ui.fx.root(), QStringLiteral("absence"),
                                               QStringLiteral("import"), fixture(QString::fromLatin1(file)),
                                               QStringLiteral("--day"), QStringLiteral("2026-12-15")},
                                              ui.fx.path(QStringLiteral("clihome")));
        EXPECT_EQ(cli.outLines(), window);
    }
}

// The in-day window sends from the sheet it has read, without the detailed window's list step. The
// run asks about each student, so the queued answers decide who gets a notice, and again the same
// flow is repeated for three formats.
TEST_F(AbsenceWindowTest, InDayReportSentStraightFromTheSheet)
{
    bool again = false;
    for (const char *file : {"gunluk_gun_ici.xls", "gunluk_gun_ici.xlsx", "gunluk_gun_ici.ods"}) {
        SCOPED_TRACE(file);
        TFdevam *w = ui.devam.get();
        ui.prompter().clear();
        in<QLineEdit>(w, "Edit1")->setText(fixture(QString::fromLatin1(file)));
        in<QPushButton>(w, "SpeedButton3")->click();
        EXPECT_EQ(ui.prompter().infos(), QStringList{QStringLiteral("5 adet kayıt alındı...")});
        EXPECT_EQ(in<QLineEdit>(w, "Edit2")->text(), QStringLiteral("15 Aralık 2026 Salı"));
        EXPECT_EQ(in<QLabel>(w, "Panel5")->text(), QStringLiteral("Devam etmeyen öğrenciler(5)"));
        EXPECT_EQ(in<QTableView>(w, "DBGrid1")->model()->rowCount(), 5);
        EXPECT_TRUE(in<QWidget>(w, "Panel4")->isVisibleTo(w));
        // True for the first file only, as ".xlsx" does not end in ".xls". In later rounds Panel3
        // is still open from the round before, so its hidden start can be checked just once.
        if (QString::fromLatin1(file).endsWith(QStringLiteral(".xls"))) {
            EXPECT_FALSE(in<QWidget>(w, "Panel3")->isVisibleTo(w));
        }
        in<QPushButton>(w, "SpeedButton2")->click();
        EXPECT_TRUE(in<QWidget>(w, "Panel3")->isVisibleTo(w));
        w->show();
        grab(w, "devam_send");
        w->hide();

        // "G" is left out, so 105, whose absence has that type, is not asked about and needs no
        // queued answer.
        tick(w, {"D", "ÖY", "SY"});
        // With this box ticked the run asks before each student's notice. The queued answers below
        // are used up in the order of those questions.
        in<QCheckBox>(w, "CheckBox2")->setChecked(true);
        in<QRadioButton>(w, "RadioButton2")->setChecked(true); // sender before the notice
        // The line break inside the second tag is on purpose: a tag split over two lines must
        // still be filled, here with "15 Aralık Salı".
        w->noticeStep()->setTemplateText(QStringLiteral("<# ADI SOYADI #> <# dvmSZLK \nGUNU #> gelmedi."));
        ui.prompter().queueAsk(true);  // 101
        ui.prompter().queueAsk(false); // 102
        ui.prompter().queueAsk(true);  // 104
        // The repeat question comes after the ones about single students, so its answer has to be
        // queued last.
        if (again)
            ui.prompter().queueAsk(true); // 101's parent again
        // This drops the records and keeps the queued answers. Without an answer the prompter says
        // no, and 101's notice, checked below, would not go.
        ui.prompter().clear();
        in<QPushButton>(w, "SpeedButton4")->click();
        EXPECT_EQ(ui.prompter().texts().contains(absence::alreadyNotifiedText(1, 1)), again);
        again = true;

        const GatewaySim::Request r = ui.sim->last(QStringLiteral("/zzz_get62.php"));
        EXPECT_EQ(field(r.fields, QStringLiteral("ack")), QStringLiteral("devam bildirim"));
        // With the other radio button the school's name comes first and a CR parts it from the
        // notice. 102 was answered with no, so just one text and one "|" are left.
        EXPECT_EQ(field(r.fields, QStringLiteral("msjj")), QStringLiteral("ATATÜRK AL\rAli Yılmaz 15 Aralık Salı gelmedi.|"));
        EXPECT_EQ(field(r.fields, QStringLiteral("to")), QStringLiteral("#05321112233 \"101,Ali Yılmaz\""));
        // "<yok>" is what the field helper gives for a field that is not in the request: a notice
        // that goes at once carries no send time.
        EXPECT_EQ(field(r.fields, QStringLiteral("ilktarih")), QStringLiteral("<yok>"));
        const QStringList texts = ui.prompter().texts();
        EXPECT_EQ(texts.first(), QStringLiteral("101 nolu Ali Yılmaz ya/ye bildirim gönderilsinmi?"));
        EXPECT_TRUE(texts.contains(QStringLiteral("Kayıtsız Öğrenci adlı öğrenci kayıtlarda bulunamadı...")));
        // The first number counts the rows of the sheet, the second the parents who were really
        // sent a notice.
        EXPECT_EQ(texts.last(), QStringLiteral("Listedeki 5 öğrencinin 1 kişisine bildirim gönderildi."));
        EXPECT_EQ(log().text(u"durumu"), durum::Waiting);
        EXPECT_EQ(log().text(u"kime"), QStringLiteral("#05321112233 \"101,Ali Yılmaz\""));
        EXPECT_TRUE(ui.ctx->settings->readRegistry(QStringLiteral("gond_ekle2")) == QStringLiteral("0"));
        runDeliveryTimer();
        EXPECT_EQ(log().text(u"durumu"), durum::Closed);
        EXPECT_EQ(textfile::readLines(ui.ctx->folder().dataFile(QStringLiteral("lst.lst"))).first(),
                  fixture(QString::fromLatin1(file)));
    }
}

// Sends four times with one list: at a later time, with a forbidden character, with the repeat
// question answered by no, and with a wrong password. Each step relies on the first send having
// told 101's parent.
TEST_F(AbsenceWindowTest, LaterSendTimeAndRefusedRequest)
{
    importDetailed(QStringLiteral("gunluk_ayrintili.xls"));
    TfDevamIlk *w = ui.devamIlk.get();
    tick(w, {"D"});
    // The date and the time come from two pickers and are joined in the request as day, month,
    // year, hour and minute: 16.12.2026 08:30 becomes 161220260830.
    in<QDateEdit>(w, "DateTimePicker2")->setDate(Day.addDays(1));
    in<QTimeEdit>(w, "DateTimePicker3")->setTime(QTime(8, 30));
    ui.prompter().clear();
    in<QPushButton>(w, "SpeedButton4")->click();
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get62.php")).fields, QStringLiteral("ilktarih")),
              QStringLiteral("161220260830"));
    EXPECT_TRUE(ui.prompter().infos().contains(QStringLiteral("Mesajınız 16.12.2026 08:30 tarihinde gönderilecek...")));

    // A "|" in a notice would hand every later notice to the wrong parent: nothing goes.
    const int requests = int(ui.sim->journal().size());
    w->noticeStep()->setTemplateText(QStringLiteral("<# ADI SOYADI #> | gelmedi"));
    ui.prompter().clear();
    // The repeat question comes before the check of the notice text, so this answer is used up
    // here. The next click counts on an empty queue to get its no.
    ui.prompter().queueAsk(true); // the parent already has a notice today
    in<QPushButton>(w, "SpeedButton4")->click();
    EXPECT_EQ(ui.sim->journal().size(), requests);
    EXPECT_TRUE(ui.prompter().infos().last().contains(QStringLiteral("\"|\" karakteri var")))
        << ui.prompter().infos().last().toStdString();
    w->noticeStep()->setTemplateText(absence::DefaultTemplate);

    // The parent already has today's notice on its way: going again is asked, and "No" sends nothing.
    ui.prompter().clear();
    // No answer is queued, and the prompter then answers no.
    in<QPushButton>(w, "SpeedButton4")->click();
    EXPECT_EQ(ui.sim->journal().size(), requests);
    EXPECT_EQ(ui.prompter().texts().last(), absence::alreadyNotifiedText(1, 1));

    // A send time now or earlier goes at once; a refusal leaves the log row unsent.
    in<QDateEdit>(w, "DateTimePicker2")->setDate(Day);
    in<QTimeEdit>(w, "DateTimePicker3")->setTime(QTime(10, 0));
    // Changes the password in the running account, so the simulator turns the request down. The
    // request still reaches its journal, which is why the send time can be checked afterwards.
    ui.ctx->account.sifre = QStringLiteral("yanlış");
    ui.prompter().clear();
    ui.prompter().queueAsk(true);
    in<QPushButton>(w, "SpeedButton4")->click();
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get62.php")).fields, QStringLiteral("ilktarih")),
              QStringLiteral("<yok>"));
    EXPECT_TRUE(ui.prompter().infos().last().startsWith(sentlog::MsgRefused)) << ui.prompter().infos().last().toStdString();
    // A refusal is a clear answer, so the row is unsent and not unknown, unlike a send that got no
    // answer at all.
    EXPECT_EQ(log().text(u"durumu"), durum::NotSent);
}

// Only a notice of the same absence counts as told: a letter to the same parent does not, and
// an afternoon's new absence goes alone when the user asks so.
TEST_F(AbsenceWindowTest, RepeatQuestionCountsTheSameAbsenceOnlyAndCanSendTheNewOnes)
{
    // A letter reached 101's parent this morning.
    const QString to101 = QStringLiteral("#05321112233 \"101,Ali Yılmaz\"");
    // Writes a log row for 101's parent directly, without a request. Its message is a letter's
    // text and not an absence notice, while the recipient is written just as a notice would write
    // it.
    const qint64 letter = raporekle(ui.store().mesajlar(), ui.fx.clock, QStringLiteral("Sayın Velimiz; <# AdiSoyadi #> ..."),
                                    to101, 1, ui.prompter());
    // Marks the row as accepted under id 77, so that the letter counts as sent. If this failed,
    // the check for no question below would pass for the wrong reason.
    ASSERT_TRUE(
        markRow(ui.store().mesajlar(), letter, true, QStringLiteral("77"), ui.prompter(), answerStates(AnswerStyle::Window)));

    importDetailed(QStringLiteral("gunluk_ayrintili.xls"));
    TfDevamIlk *w = ui.devamIlk.get();
    tick(w, {"D", "ÖY"});
    in<QRadioButton>(w, "RadioButton1")->setChecked(true); // the sender after the notice
    ui.prompter().clear();
    in<QPushButton>(w, "SpeedButton4")->click();
    // No question of any kind may have come up: the letter has the same recipient as one of the
    // notices but is not about the absence.
    for (const auto &r : ui.prompter().records())
        EXPECT_NE(r.kind, TestPrompter::Kind::Ask) << r.text.toStdString();
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get62.php")).fields, QStringLiteral("to")), To101And102);

    // The afternoon brings 103's absence; the morning's two are told already.
    AbsenceList list(ui.store(), *ui.ctx->settings);
    ASSERT_TRUE(list.connect(ui.prompter()));
    {
        // The new row goes straight into the stored list behind the window, and the batch is
        // finished and gone before the button is pressed.
        AbsenceList::Batch b(list);
        ASSERT_TRUE(b.add({true, 103, QStringLiteral("Zeynep Şahin"), QStringLiteral("10B"), QStringLiteral("15.12.2026"),
                           QStringLiteral("D"), QStringLiteral("1")}));
        b.finish();
    }
    const auto requests = ui.sim->journal().size();
    ui.prompter().clear();
    // The third button means that just the absences not told yet are sent.
    ui.prompter().queueChoice(Choice::Third);
    in<QPushButton>(w, "SpeedButton4")->click();
    const TestPrompter::Record asked = question();
    // Two of the three notices were told, so one is left, the number the question text must also
    // name.
    EXPECT_EQ(asked.text, absence::alreadyNotifiedText(2, 3));
    EXPECT_EQ(asked.third, QStringLiteral("Yalnız bildirilmemişlere gönder"));
    EXPECT_TRUE(asked.text.contains(QStringLiteral("yalnız bildirilmemiş 1 bildirimi")));
    // Asserted, because last() below would otherwise return the morning's request and the failures
    // would mislead.
    ASSERT_EQ(ui.sim->journal().size(), requests + 1);
    const GatewaySim::Request r = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    EXPECT_EQ(field(r.fields, QStringLiteral("to")), QStringLiteral("#05051112200 \"103,Zeynep Şahin\""));
    EXPECT_EQ(field(r.fields, QStringLiteral("msjj")),
              QStringLiteral("Sayın Velimiz; öğrenciniz Zeynep Şahin, 15 Aralık Salı günü, 1 Gün(Tam Gün) derslere "
                             "girmemiştir. Bilgilerinize. ATATÜRK AL|"));
    // Five imported rows and the added one make six; the count covers the whole list, not the
    // notices left over.
    EXPECT_TRUE(ui.prompter().infos().contains(QStringLiteral("Listedeki 6 öğrencinin 1 kişisine bildirim gönderiliyor.")));

    // Now every one was told: a plain Yes/No, and "Hayır" sends nothing.
    ui.prompter().clear();
    in<QPushButton>(w, "SpeedButton4")->click();
    // Three of three are told, so nothing remains for a third button and its caption must be
    // empty. The missing answer counts as no.
    EXPECT_EQ(question().text, absence::alreadyNotifiedText(3, 3));
    EXPECT_TRUE(question().third.isEmpty());
    EXPECT_EQ(ui.sim->journal().size(), requests + 1);
}

// An opted-out parent gets no notice; what was told follows the entries that went, not their places.
TEST_F(AbsenceWindowTest, OptedOutParentIsLeftOutAndItsAbsenceStaysUntold)
{
    // With the limit at 0 the cost question comes up even for a single recipient, which lets the
    // test read its text.
    ui.ctx->settings->setSetting(setting::CostQuestionFrom, QStringLiteral("0"));
    // The remaining credit in the question is taken from what the main window shows, so a known
    // number is put there.
    ui.form1->setCreditText(QStringLiteral("4953"));
    // This is 101's number as the report's parent has it. From here on that parent must be left
    // out of any send.
    ASSERT_EQ(StopList(ui.store().contacts()).add(QStringLiteral("05321112233"), {}, ui.fx.clock.now()),
              StopList::Added::Added);
    importDetailed(QStringLiteral("gunluk_ayrintili.xls"));
    TfDevamIlk *w = ui.devamIlk.get();
    tick(w, {"D", "ÖY"});
    in<QRadioButton>(w, "RadioButton1")->setChecked(true);
    ui.prompter().clear();
    ui.prompter().queueAsk(true);
    in<QPushButton>(w, "SpeedButton4")->click();
    // One question carries both facts, the parent left out and the cost. The cost covers one
    // recipient, as 101 is already taken off.
    EXPECT_EQ(question().text,
              sendchecks::MsgOptedOut.arg(1).arg(QStringLiteral("101,Ali Yılmaz")) +
                  QStringLiteral("\r1 alıcı, 1 SMS (1 birim), kalan kontör 4953. Gönderilsin mi?"));
    const GatewaySim::Request r = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    EXPECT_EQ(field(r.fields, QStringLiteral("to")), QStringLiteral("#5441112233 \"102,Ayşe Kaya\""));
    // Recipient and text must leave together. If only the number were dropped, 102's parent would
    // get the notice about 101.
    EXPECT_EQ(field(r.fields, QStringLiteral("msjj")), Notice102 + u'|');

    // 102's absence was told, 101's was not: "only the new ones" is 101's, which goes nowhere.
    const auto requests = ui.sim->journal().size();
    ui.prompter().clear();
    ui.prompter().queueChoice(Choice::Third);
    in<QPushButton>(w, "SpeedButton4")->click();
    // One of two is told. The untold one is 101, the first in the list, so marking by place
    // instead of by entry would pick the wrong student here.
    EXPECT_EQ(question().text, absence::alreadyNotifiedText(1, 2));
    EXPECT_EQ(ui.sim->journal().size(), requests);
    // The remaining notice is for the opted-out parent, so the run ends with this message and
    // without a request.
    EXPECT_TRUE(ui.prompter().infos().contains(
        sendchecks::MsgAllOptedOut.arg(sendchecks::MsgOptedOut.arg(1).arg(QStringLiteral("101,Ali Yılmaz")))));
}

// The in-day report holds the whole term: rows of another day are asked about, with their count.
TEST_F(AbsenceWindowTest, InDayRowsOfAnotherDayAreAskedAbout)
{
    TFdevam *w = ui.devam.get();
    in<QLineEdit>(w, "Edit1")->setText(fixture(QStringLiteral("gunluk_gun_ici.xlsx")));
    in<QPushButton>(w, "SpeedButton3")->click();
    in<QPushButton>(w, "SpeedButton2")->click();
    tick(w, {"D", "ÖY", "G"}); // 105's "G" is of 14.12.2026
    // This local name hides the fixture's question(), which is why the calls below go through
    // this->.
    const QString question = absence::otherDayText(1, Day);
    EXPECT_TRUE(question.contains(QStringLiteral("(15.12.2026) başka bir güne ait 1 devamsızlık kaydı var")));
    const QString to105 = QStringLiteral("#905551112299 \"105,Elif Çelik\"");
    // The order of the cases counts, since they share one log: the second tells 101 and 102, and
    // the third needs them told so that its second question comes up.
    const struct {
        std::vector<Choice> answers;
        QString to; // empty: no request
    } cases[] = {
        {{Choice::No}, {}},
        {{Choice::Third}, To101And102},
        // Yes takes 105 too; 101 and 102 were told by the run before, so only 105 goes.
        {{Choice::Yes, Choice::Third}, to105},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to.toStdString());
        const auto requests = ui.sim->journal().size();
        ui.prompter().clear();
        // Answers are used in the order asked: first what to do with rows of another day, then the
        // repeat question. In the last case Yes lets 105 in and Third leaves 101 and 102 out.
        for (Choice a : c.answers)
            ui.prompter().queueChoice(a);
        in<QPushButton>(w, "SpeedButton4")->click();
        EXPECT_EQ(this->question().text, question);
        EXPECT_EQ(this->question().third, QStringLiteral("Yalnız bugünküleri gönder"));
        if (c.to.isEmpty()) {
            EXPECT_EQ(ui.sim->journal().size(), requests);
            continue;
        }
        // Ends the test when no request was added, because last() would then return the one from
        // the case before.
        ASSERT_EQ(ui.sim->journal().size(), requests + 1);
        EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get62.php")).fields, QStringLiteral("to")), c.to);
    }
}

// A send time more than a month ahead is asked about first ("29.12.3012" is a mistyped year).
TEST_F(AbsenceWindowTest, SendTimeFarAheadIsAskedFirst)
{
    importDetailed(QStringLiteral("gunluk_ayrintili.xls"));
    TfDevamIlk *w = ui.devamIlk.get();
    tick(w, {"D"});
    // The third case is the edge: exactly one month ahead, 15.01.2027 10:00, is not asked about.
    // The first two use the same far date, answered once with no and once with yes.
    const struct {
        QDateTime at;
        bool asked;
        bool yes;
        QString ilktarih; // empty: no request
    } cases[] = {
        {QDateTime(QDate(3012, 12, 29), QTime(8, 30)), true, false, {}},
        {QDateTime(QDate(3012, 12, 29), QTime(8, 30)), true, true, QStringLiteral("291230120830")},
        {QDateTime(Day.addMonths(1), QTime(10, 0)), false, false, QStringLiteral("150120271000")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at.toString().toStdString());
        in<QDateEdit>(w, "DateTimePicker2")->setDate(c.at.date());
        in<QTimeEdit>(w, "DateTimePicker3")->setTime(c.at.time());
        const auto requests = ui.sim->journal().size();
        ui.prompter().clear();
        if (c.asked)
            ui.prompter().queueAsk(c.yes);
        // The first case ends at its no, so this answer is not needed there and stays queued. It
        // does no harm, as all later answers are yes as well.
        ui.prompter().queueAsk(true); // 101 was told by an earlier case
        in<QPushButton>(w, "SpeedButton4")->click();
        // The far-ahead question must appear for the distant dates and stay away for the near one.
        EXPECT_EQ(ui.prompter().texts().contains(gateway::farAheadText(c.at)), c.asked);
        if (c.ilktarih.isEmpty()) {
            EXPECT_EQ(ui.sim->journal().size(), requests);
            continue;
        }
        ASSERT_EQ(ui.sim->journal().size(), requests + 1);
        EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get62.php")).fields, QStringLiteral("ilktarih")), c.ilktarih);
    }
}

// Gives the detailed window files it cannot use and checks the message and whether the day step
// opens. It then opens a detailed report in the in-day window, which takes the file but must
// refuse to send from it.
TEST_F(AbsenceWindowTest, WrongReportsAndMissingFilesAreTold)
{
    TfDevamIlk *w = ui.devamIlk.get();
    // Each case holds the beginning of the message, as the rest may name details. The report
    // without rows must stay last: the steps after the loop go on with the file read there.
    struct Case {
        QString file;
        QString message; // the first message's beginning
        bool step2;      // step 2 shows
    } cases[] = {
        {fixture(QStringLiteral("yok.xls")), absence::MsgFileMissing, false},
        {fixture(QStringLiteral("devamsizlik_toplam.xlsx")),
         QStringLiteral("\"devamsizlik_toplam.xlsx\" dosyasında \"Sheet1\""), false},
        {fixture(QStringLiteral("belge.xls")), QStringLiteral("\"belge.xls\""), false},
        {fixture(QStringLiteral("bos_rapor.xls")), absence::MsgNoDateColumn, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ui.prompter().clear();
        // Hidden by hand before each file, so a panel seen below was opened by this file and not
        // by an earlier one.
        in<QWidget>(w, "Panel2")->hide();
        in<QLineEdit>(w, "Edit1")->setText(c.file);
        in<QPushButton>(w, "SpeedButton3")->click();
        // Keeps first() from being called on an empty list.
        ASSERT_FALSE(ui.prompter().infos().isEmpty());
        EXPECT_TRUE(ui.prompter().infos().first().startsWith(c.message)) << ui.prompter().infos().first().toStdString();
        EXPECT_EQ(in<QWidget>(w, "Panel2")->isVisibleTo(w), c.step2);
    }
    // The empty report's step 2 stops with the reader's message; no tab shows.
    ui.prompter().clear();
    in<QPushButton>(w, "SpeedButton2")->click();
    EXPECT_EQ(ui.prompter().infos().size(), 1);
    EXPECT_FALSE(in<QTabWidget>(w, "PageControl1")->isVisibleTo(w));

    // The detailed report in the in-day window: nothing is sent.
    TFdevam *d = ui.devam.get();
    in<QLineEdit>(d, "Edit1")->setText(fixture(QStringLiteral("gunluk_ayrintili.xlsx")));
    in<QPushButton>(d, "SpeedButton3")->click();
    in<QPushButton>(d, "SpeedButton2")->click();
    tick(d, {"D"});
    ui.prompter().clear();
    in<QPushButton>(d, "SpeedButton4")->click();
    EXPECT_EQ(ui.prompter().infos(), QStringList{absence::MsgWrongInDaySheet});
    // No request of this kind was made in this test, so last() returns an empty one, seen by its
    // empty path.
    EXPECT_TRUE(ui.sim->last(QStringLiteral("/zzz_get62.php")).path.isEmpty());
    EXPECT_FALSE(in<QWidget>(d, "Panel_Gonderiliyor")->isVisible());
}

// Triggers the menu entry and the buttons of two windows and checks that each opens the right
// dialog as a modal one.
TEST_F(AbsenceWindowTest, EveryCommandOpensItsWindow)
{
    // The command blocks while the dialog is open, so the look at the dialog has to happen during
    // it. If the dialog does not open, shown keeps its false.
    auto opens = [&](QDialog *dialog, const std::function<void()> &command) {
        bool shown = false;
        whileModal(
            dialog, [&] { shown = dialog->isVisible() && dialog->isModal(); }, command);
        return shown;
    };
    TFdevam *inDay = ui.devam.get();
    // Both later panels are opened first, so the checks after the menu command prove that opening
    // the window puts it back to its first step.
    in<QWidget>(inDay, "Panel2")->show();
    in<QWidget>(inDay, "Panel3")->show();
    QAction *menu = nullptr;
    // Looks through the entries of each top menu for the caption. If two entries had this caption,
    // the later one would be used.
    for (QAction *a : ui.form1->menuBar()->actions())
        if (a->menu())
            for (QAction *b : a->menu()->actions())
                if (b->text() == QStringLiteral("Günlük Devamsızlık Bildir"))
                    menu = b;
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(opens(inDay, [&] { menu->trigger(); }));
    EXPECT_FALSE(in<QWidget>(inDay, "Panel2")->isVisibleTo(inDay));
    EXPECT_FALSE(in<QWidget>(inDay, "Panel3")->isVisibleTo(inDay));

    for (const char *name : {"SpeedButton_GunIci", "SpeedButton_Ayrintili"}) {
        auto *b = in<QPushButton>(ui.form1.get(), name);
        EXPECT_TRUE(b->isEnabled());
        // The name's ending tells which dialog belongs to the button. The cast is needed because
        // the two branches are different classes and ?: needs one common type.
        QDialog *expected = QString::fromLatin1(name).endsWith(QStringLiteral("Ici")) ? static_cast<QDialog *>(inDay)
                                                                                      : ui.devamIlk.get();
        EXPECT_TRUE(opens(expected, [&] { b->click(); })) << name;
    }
    for (const char *name : {"Button_GunIci", "Button_Ayrintili"}) {
        auto *b = in<QPushButton>(ui.menu.get(), name);
        EXPECT_TRUE(b->isEnabled());
        QDialog *expected = QString::fromLatin1(name).endsWith(QStringLiteral("Ici")) ? static_cast<QDialog *>(inDay)
                                                                                      : ui.devamIlk.get();
        EXPECT_TRUE(opens(expected, [&] { b->click(); })) << name;
    }
}

// Loads a ready template through the menu, saves it under a new name and then cancels a save. The
// notice step supplies the text, and the prompter stands in for the file dialog.
TEST_F(AbsenceWindowTest, ReadyTemplatesLoadAndSave)
{
    NoticeStep *step = ui.devamIlk->noticeStep();
    QAction *item = nullptr;
    for (QAction *a : step->readyMenu()->actions())
        if (a->text() == QStringLiteral("Kısa bildirim"))
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    // Trimmed, as a line end after the text in the template file is of no interest here.
    EXPECT_EQ(step->templateText().trimmed(),
              QStringLiteral("Öğrenciniz <# ADI SOYADI #> <# dvmSZLK GUNU #> günü okula gelmemiştir (<# NEDENİ #>)."));

    // Given without an extension; the check below reads the file with ".hmj" added, so the save
    // has to add it.
    const QString saved = ui.ctx->folder().file(QStringLiteral("veriler/devambildirim/yeni şablon"));
    ui.prompter().queueFile(saved);
    in<QPushButton>(ui.devamIlk.get(), "SpeedButton_Kaydet")->click();
    EXPECT_EQ(textfile::read(saved + QStringLiteral(".hmj")).text, step->templateText());
    EXPECT_TRUE(ui.prompter().records().back().kind == TestPrompter::Kind::SaveFile);
    EXPECT_EQ(ui.prompter().records().back().text, QStringLiteral("Hazır Mesajlar|*.hmj"));

    // Cancelling the dialog writes nothing; a template of a subfolder cannot be found and is told.
    const int files = int(QDir(ui.ctx->folder().file(QStringLiteral("veriler/devambildirim"))).entryList(QDir::Files).size());
    // No file is queued this time, which the prompter treats as a cancelled dialog, so the number
    // of files must stay the same.
    in<QPushButton>(ui.devamIlk.get(), "SpeedButton_Kaydet")->click();
    EXPECT_EQ(QDir(ui.ctx->folder().file(QStringLiteral("veriler/devambildirim"))).entryList(QDir::Files).size(), files);
}

TEST_F(AbsenceWindowTest, SlowGatewayLeavesTheOutcomeUnknownAndTheTimerOff)
{
    importDetailed(QStringLiteral("gunluk_ayrintili.xlsx"));
    TfDevamIlk *w = ui.devamIlk.get();
    tick(w, {"D", "ÖY"});
    // The answer takes 1500 ms. Even the 200 ms timeout plus 300 ms for each of the two recipients
    // gives 800 ms, so the wait ends first, after the request has gone out.
    ui.http->setTimeout(std::chrono::milliseconds(200));
    ui.sms->sendRun().setPerRecipient(std::chrono::milliseconds(300));
    ui.sim->setAnswerDelay(1500);
    ui.prompter().clear();
    in<QPushButton>(w, "SpeedButton4")->click();
    const QStringList infos = ui.prompter().infos();
    ASSERT_FALSE(infos.isEmpty());
    EXPECT_TRUE(infos.contains(QStringLiteral("Listedeki 5 öğrencinin 2 kişisine bildirim gönderiliyor.")));
    EXPECT_TRUE(infos.last().endsWith(sendrun::MsgOutcomeUnknown)) << infos.last().toStdString();
    // The request left but no answer came, so the row may say neither sent nor unsent.
    EXPECT_EQ(log().text(u"durumu"), durum::Unknown);
    // The id that states are asked with comes in the gateway's answer. Without that answer there
    // is nothing for the timer to follow.
    EXPECT_FALSE(ui.form1->TimerYenile()->isActive());
    EXPECT_FALSE(in<QWidget>(w, "Panel_Gonderiliyor")->isVisible());
    // The choice file is written after a request that went out.
    EXPECT_TRUE(QFileInfo::exists(ui.ctx->folder().dataFile(QStringLiteral("lst3.lst"))));

    // The notices may have reached the parents: another click asks first, and "No" sends nothing.
    const auto requests = ui.sim->journal().size();
    ui.prompter().clear();
    in<QPushButton>(w, "SpeedButton4")->click();
    // An unknown outcome counts as told for the repeat question, since asking once too often is
    // better than a second notice unasked. With no answer queued, nothing is sent.
    EXPECT_EQ(ui.prompter().texts().last(), absence::alreadyNotifiedText(2, 2));
    EXPECT_EQ(ui.sim->journal().size(), requests);
}

// Stops the simulator before sending, so the connection itself fails. Unlike the slow gateway,
// this proves that no notice left, and the two cases must be treated differently in the log and at
// the next click.
TEST_F(AbsenceWindowTest, GatewayDownIsToldAndTheListStays)
{
    importDetailed(QStringLiteral("gunluk_ayrintili.xlsx"));
    TfDevamIlk *w = ui.devamIlk.get();
    tick(w, {"D", "ÖY"});
    // The list and the number of log rows from before the failure, to compare with afterwards.
    const QStringList rows = listRows();
    const int logRows = ui.store().contacts().scalar(QStringLiteral("SELECT count(*) FROM mesajlar")).toInt();
    ui.sim->stop();
    ui.prompter().clear();
    in<QPushButton>(w, "SpeedButton4")->click();
    // The user is told what to do; the log keeps the notices as not sent, for a resend from it.
    EXPECT_TRUE(ui.prompter().infos().last().startsWith(QStringLiteral(
        "Sunucuya bağlanılamadı: sunucu bağlantıyı kabul etmedi.\rSunucu adresini ve internet bağlantınızı kontrol edip "
        "yeniden deneyiniz.")))
        << ui.prompter().infos().last().toStdString();
    // One row is added although nothing went out; it is the row a resend would start from.
    EXPECT_EQ(ui.store().contacts().scalar(QStringLiteral("SELECT count(*) FROM mesajlar")).toInt(), logRows + 1);
    EXPECT_EQ(log().text(u"durumu"), durum::NotSent);
    EXPECT_EQ(log().text(u"kime"), To101And102);
    // Nothing reached a parent, so trying again asks nothing.
    ui.prompter().clear();
    // The simulator is still down, so this click fails too. What counts is that the unsent row
    // does not raise the repeat question.
    in<QPushButton>(w, "SpeedButton4")->click();
    EXPECT_FALSE(ui.prompter().texts().contains(absence::alreadyNotifiedText(2, 2)));
    EXPECT_EQ(listRows(), rows);
    EXPECT_FALSE(in<QWidget>(w, "Panel_Gonderiliyor")->isVisible());
}

// SpeedButton10 goes a day forward and SpeedButton9 a day back. From 31 December one step forward
// is 1 January 2027, and two steps back from there give 30 December. 2028 is a leap year, so the
// day before 1 March is the 29th.
TEST_F(AbsenceWindowTest, DayButtonsCrossMonthAndYearEnds)
{
    TfDevamIlk *w = ui.devamIlk.get();
    w->setChosenDay(QDate(2026, 12, 31));
    in<QPushButton>(w, "SpeedButton10")->click();
    EXPECT_EQ(w->chosenDay(), QDate(2027, 1, 1));
    in<QPushButton>(w, "SpeedButton9")->click();
    in<QPushButton>(w, "SpeedButton9")->click();
    EXPECT_EQ(w->chosenDay(), QDate(2026, 12, 30));
    w->setChosenDay(QDate(2028, 3, 1));
    in<QPushButton>(w, "SpeedButton9")->click();
    EXPECT_EQ(w->chosenDay(), QDate(2028, 2, 29));
}

// The pasted-report window's run, as that window will call it over the same list.
TEST_F(AbsenceWindowTest, PastedReportRunOverTheSameList)
{
    importDetailed(QStringLiteral("gunluk_ayrintili.xls"));
    // Built from the harness's own store, account, clock and sending run, so it acts on the same
    // data as the windows, but without any widget.
    NoticeSender sender(ui.store(), *ui.ctx->settings, ui.prompter(), ui.ctx->clock, ui.ctx->account, ui.sms->sendRun());
    ListNoticeSource source(ui.store().devamBuffer());
    NoticeSender::Request r;
    r.options.window = NoticeWindow::Pasted;
    r.options.templateText = QStringLiteral("<# ADI SOYADI #> <# NEDENİ #>");
    r.options.sender = {false, {}, true};
    ui.prompter().clear();
    // With no type ticked the run stops before a request and leaves the choice file unwritten, as
    // the next two checks show.
    EXPECT_FALSE(sender.run(source, r).requested);
    EXPECT_EQ(ui.prompter().infos(), QStringList{absence::MsgNoTypeTicked});
    EXPECT_FALSE(QFileInfo::exists(ui.ctx->folder().dataFile(QStringLiteral("lst35.lst"))));

    r.options.types.setTicked(r.options.types.find(QStringLiteral("SY")), true);
    r.options.types.setTicked(r.options.types.find(QStringLiteral("ÖY")), true);
    ui.prompter().clear();
    const NoticeSender::Outcome o = sender.run(source, r);
    EXPECT_TRUE(o.accepted);
    EXPECT_TRUE(o.credit.has_value());
    const GatewaySim::Request q = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    EXPECT_EQ(field(q.fields, QStringLiteral("ack")), QStringLiteral("devam bildirim33"));
    // Of the two ticked types just 102's half day leads to a notice; 101's type is not ticked. The
    // template has two tags, so name and reason alone make up the text.
    EXPECT_EQ(field(q.fields, QStringLiteral("msjj")), QStringLiteral("Ayşe Kaya Öğleden Sonra Yarım Gün|"));
    EXPECT_EQ(ui.prompter().infos().first(), QStringLiteral("Kayıtsız Öğrenci adlı öğrenci kayıtlarda bulunamadı..."));
    const QStringList lst = textfile::readLines(ui.ctx->folder().dataFile(QStringLiteral("lst35.lst")));
    // One line fewer than the detailed window's file, as there is no report path in front. The
    // ticks therefore start at the first line, and the two ticked types are the first two of the
    // list.
    ASSERT_EQ(lst.size(), 16);
    EXPECT_EQ(lst[0], QStringLiteral("-1"));
    EXPECT_EQ(lst[1], QStringLiteral("-1"));
    EXPECT_EQ(ui.ctx->settings->readRegistry(QStringLiteral("gond_ekle3")), QStringLiteral("-1"));
}

// The real three-choice box: "Evet", the third button and "Hayır", which Enter and Escape take.
TEST(QtPrompterTest, ThreeChoiceQuestionDefaultsToNo)
{
    // Yes and Third can be reached by pressing their own button alone; both keys must end in No,
    // so a hasty Enter sends nothing.
    const struct {
        const char *press; // a button's caption, or "enter" / "escape"
        Choice answer;
    } cases[] = {
        {"Evet", Choice::Yes},  {"Yalnız bildirilmemişlere gönder", Choice::Third},
        {"Hayır", Choice::No},  {"enter", Choice::No},
        {"escape", Choice::No},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.press);
        QStringList captions;
        QString defaultCaption;
        // Queued before choose() is called, because that call blocks until the box closes. The
        // timer fires inside the box's own event loop, and the locals it captures by reference are
        // still alive then.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton *b : box->buttons())
                captions << b->text();
            // Without a default button the caption stays empty and the comparison below fails,
            // instead of a null pointer being used here.
            defaultCaption = box->defaultButton() ? box->defaultButton()->text() : QString();
            const QString press = QString::fromUtf8(c.press);
            if (press == u"enter" || press == u"escape") {
                // Keys go to the box and not to a button, so it is the box's own choice of default
                // and escape button that is tested.
                QTest::keyClick(box, press == u"enter" ? Qt::Key_Return : Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *b : box->buttons())
                if (b->text() == press)
                    b->click();
        });
        QtPrompter prompter;
        EXPECT_EQ(prompter.choose(QStringLiteral("Gönderilsin mi?"), QStringLiteral("Yalnız bildirilmemişlere gönder")),
                  c.answer);
        // Button order differs between platforms and styles, so the captions are sorted before
        // comparing.
        captions.sort();
        EXPECT_EQ(captions,
                  (QStringList{QStringLiteral("Evet"), QStringLiteral("Hayır"),
                               QStringLiteral("Yalnız bildirilmemişlere gönder")}));
        EXPECT_EQ(defaultCaption, QStringLiteral("Hayır"));
    }
}

// The absence and letter windows' sending panel has the "Durdur" of the one sending run they
// share: pressed while a part is out, the parts after it are not sent.
TEST(AbsenceSendingPanel, DurdurStopsTheSharedSendingRun)
{
    UiHarness ui(UiHarness::Options{true, {}, seedSchool, true});
    SendRun &run = ui.sms->sendRun();
    run.setTellUser(false);
    // Four texts of 13 characters come to 52, well over 30, so the list must be split into several
    // requests. With one part there would be nothing left to stop.
    run.setFieldLimit(30);
    // Keeps the first part unanswered for 200 ms; the click below comes after 100 ms, while that
    // part is still out.
    ui.sim->setAnswerDelay(200);
    const std::pair<const char *, QWidget *> windows[] = {{"TfDevamIlk", ui.devamIlk.get()},
                                                          {"TFdevam", ui.devam.get()},
                                                          {"TFMektup", ui.mektup.get()}};
    for (const auto &[name, window] : windows) {
        auto *panel = child<QWidget>(window, QStringLiteral("Panel_Gonderiliyor"));
        ASSERT_NE(panel, nullptr) << name;
        // Searched inside the panel and not in the whole window, so each window has to have the
        // button in its own panel.
        auto *stop = child<QPushButton>(panel, QStringLiteral("Button_Durdur"));
        ASSERT_NE(stop, nullptr) << name;
        EXPECT_EQ(stop->text(), QStringLiteral("Durdur"));
        ListSending s;
        // The simulator's own user and password, so that the first part is accepted and not
        // refused.
        s.request.kadi = ui.sim->options().user;
        s.request.sf = ui.sim->options().password;
        s.request.tur = QStringLiteral("nn");
        s.logMessage = QStringLiteral("şablon");
        for (const char *n : {"5321112233", "5441112233", "5051112200", "5551112299"})
            s.entries << ListEntry{QString::fromLatin1(n), QStringLiteral("Bugün gelmedi")};
        // Started before the run, since run.list() does not return until the sending is over. The
        // button is the timer's context object, so the click would be dropped if the button were
        // destroyed first.
        QTimer::singleShot(100, stop, [stop] { stop->click(); });
        const SendResult r = run.list(s);
        EXPECT_GT(r.parts.size(), 1) << name;
        // All parts but the first were stopped, for example 1 of 2. The part already out is waited
        // for and keeps its accepted state. The loop's next round shows that a stop does not carry
        // over to the following run.
        EXPECT_EQ(r.stopped, r.parts.size() - 1) << name << ": " << r.summary.toStdString();
        EXPECT_EQ(r.parts.first().state, PartState::Accepted) << name;
    }
}

// "Önce bana gönder": the first notice alone, to the school's own phone, asked for once; it is
// logged as a test and tells neither the repeat question nor the record of told absences.
TEST_F(AbsenceWindowTest, TestMessageGoesToTheSchoolsPhoneAndCountsForNothing)
{
    importDetailed(QStringLiteral("gunluk_ayrintili.xls"));
    TfDevamIlk *w = ui.devamIlk.get();
    tick(w, {"D", "ÖY"});
    in<QRadioButton>(w, "RadioButton1")->setChecked(true);
    const auto before = ui.sim->journal().size();
    ui.prompter().clear();
    ui.prompter().queueInput(QStringLiteral("0555 999 88 77")); // not a number by the rules: nothing goes
    in<QPushButton>(w, "Button_OnceBana")->click();
    EXPECT_EQ(ui.sim->journal().size(), before);
    // A single message names the refused number and says that nothing was sent.
    EXPECT_EQ(ui.prompter().infos(),
              QStringList{testsend::MsgBadNumber.arg(QStringLiteral("0555 999 88 77")) + testsend::MsgNotSent});
    // A refused number must not be remembered, or the next test message would go to it without
    // asking.
    EXPECT_TRUE(ui.ctx->settings->setting(setting::TestNumber).isEmpty());

    ui.prompter().clear();
    ui.prompter().queueInput(QStringLiteral("05559998877"));
    in<QPushButton>(w, "Button_OnceBana")->click();
    ASSERT_EQ(ui.sim->journal().size(), before + 1);
    const GatewaySim::Request test = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    // Just the number, without the quoted student name that a parent's entry has.
    EXPECT_EQ(field(test.fields, QStringLiteral("to")), QStringLiteral("#05559998877"));
    // Now stored, in the form it was typed, for later test messages.
    EXPECT_EQ(ui.ctx->settings->setting(setting::TestNumber), QStringLiteral("05559998877"));
    EXPECT_TRUE(ui.lastLog().text(u"mesaj").startsWith(testsend::LogMark));
    EXPECT_EQ(ui.lastLog().text(u"kime"), QStringLiteral("#05559998877"));

    // The real sending: no question (nobody was told), both notices, the first one as tested.
    ui.prompter().clear();
    in<QPushButton>(w, "SpeedButton4")->click();
    // Had the test message counted as telling 101's absence, the repeat question would be among
    // these records.
    for (const auto &r : ui.prompter().records())
        EXPECT_NE(r.kind, TestPrompter::Kind::Ask) << r.text.toStdString();
    ASSERT_EQ(ui.sim->journal().size(), before + 2);
    const GatewaySim::Request real = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    EXPECT_EQ(field(real.fields, QStringLiteral("to")), To101And102);
    // section() takes the text before the first "|" of the real request. Adding the "|" back must
    // give exactly what the school's phone received, so the test shows the very text the first
    // parent gets.
    EXPECT_EQ(field(test.fields, QStringLiteral("msjj")),
              field(real.fields, QStringLiteral("msjj")).section(u'|', 0, 0) + u'|');
    EXPECT_FALSE(ui.lastLog().text(u"mesaj").startsWith(testsend::LogMark));
}
