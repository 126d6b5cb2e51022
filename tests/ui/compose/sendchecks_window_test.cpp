// The checks before a sending through the windows: the compose window's cost question, the
// opt-out list left out of a class, the spreadsheet window's list form, and the opt-out window.
#include "ui/uiharness.h"

#include "core/database.h"
#include "core/settings.h"
#include "core/textfile.h"
#include "messaging/sendchecks.h"
#include "messaging/sentlog.h"
#include "messaging/stoplist.h"
#include "messaging/testsend.h"
#include "ui/settings/tfkaraliste.h"
#include "support/marking.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {
// The compose tests queue their answers in the prompter first, work the compose window through
// withList or withClass, and then compare the questions recorded with the requests that reached
// the gateway simulator.
class SendChecksWindow : public ::testing::Test {
protected:
    // With the threshold at 0 even a single SMS raises the cost question, and the tests below
    // count on that.
    SendChecksWindow() : ui(UiHarness::Options{true, {}, seedSchool, true})
    {
        // The harness's context holds the fixture's settings store.
        ui.ctx->settings->setSetting(setting::CostQuestionFrom, QStringLiteral("0"));
        // The cost question quotes this label, not the gateway's balance. The simulator starts
        // from 1000, so the two figures can't be mistaken for each other.
        ui.form1->setCreditText(QStringLiteral("4953"));
    }
    QPlainTextEdit *messageBox() { return child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo1")); }
    void press() { QTest::mouseClick(child<QPushButton>(ui.sms.get(), QStringLiteral("BitBtn1")), Qt::LeftButton); }
    // Opens the compose window with a ready list. The window is modal, so the steps are handed
    // over before it opens and run while smsHazirla has not yet returned; code after withList sees
    // the window closed.
    void withList(const QString &list, const std::function<void()> &inside)
    {
        whileModal(ui.sms.get(), inside, [&] { ui.sms->smsHazirla(list); });
    }
    // Builds the list from marked students instead: marks one class in teldefteri, lets
    // dizeyiHazirla collect telefon1 with the name tags, and opens the compose window with the
    // result. In the seeded 9A that gives 101 and 102; the first phone of 106 is a landline and
    // drops out.
    void withClass(const QString &cls, const std::function<void()> &inside)
    {
        test::setMarks(ui.store().contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("Sinifi=?"), {cls});
        whileModal(ui.sms.get(), inside, [&] {
            ui.form1->secim().dizeyiHazirla(QStringLiteral("telefon1"), [&](const QString &l) { ui.sms->smsHazirla(l); });
        });
    }
    // Counts requests to one gateway path, not recipients: a list of three numbers sent in one
    // request counts as 1.
    int sendings(const QString &path) const
    {
        int n = 0;
        for (const GatewaySim::Request &r : ui.sim->journal())
            n += r.path == path;
        return n;
    }
    // Later records overwrite earlier ones, so the newest question with this title wins. If none
    // was asked the text stays empty and the comparison in the test fails.
    QString lastQuestion(const QString &title) const
    {
        QString text;
        for (const auto &r : ui.fx.prompter.records())
            if (r.kind == TestPrompter::Kind::Ask && r.title == title)
                text = r.text;
        return text;
    }
    UiHarness ui;
};
} // namespace

// Presses send twice in the same open window. No answer is queued for the first press, which
// counts as a refusal and must leave the window usable for the second.
TEST_F(SendChecksWindow, ComposeAsksWhatItCostsAndNoSendsNothing)
{
    withList(QStringLiteral("05321112233;5441112233;05051112200;"), [&] {
        child<QCheckBox>(ui.sms.get(), QStringLiteral("CheckBox1"))->setChecked(false);
        messageBox()->setPlainText(QString(160, u'a')); // two units each
        child<QCheckBox>(ui.sms.get(), QStringLiteral("CheckBox2"))->setChecked(true);
        press(); // "Hayır"
        EXPECT_EQ(lastQuestion(sendchecks::Title),
                  QStringLiteral("3 alıcı, 6 SMS (2 birim), kalan kontör 4953. Gönderilsin mi?"));
        EXPECT_EQ(sendings(QStringLiteral("/zzz_get60.php")), 0);
        ui.prompter().queueAsk(true);
        press();
    });
    EXPECT_EQ(sendings(QStringLiteral("/zzz_get60.php")), 1);
    // Three recipients at two units each take 6 from the simulator's 1000. The refused press took
    // nothing, and the label now shows the gateway's figure instead of 4953.
    EXPECT_EQ(ui.sim->credit(), 1000 - 6);
    EXPECT_EQ(ui.form1->creditText(), QStringLiteral("994"));
}

// The number is opted out without a leading zero, and the student behind it must drop out before
// the recipients are counted and the text is filled in.
TEST_F(SendChecksWindow, ComposeLeavesOptedOutStudentsOutOfAPersonalisedSending)
{
    StopList(ui.store().contacts()).add(QStringLiteral("5441112233"), QStringLiteral("veli istedi"), ui.fx.clock.now());
    ui.prompter().queueAsk(true);
    withClass(QStringLiteral("9A"), [&] {
        child<QCheckBox>(ui.sms.get(), QStringLiteral("CheckBox1"))->setChecked(false);
        messageBox()->setPlainText(QStringLiteral("Sayin velimiz <# AdiSoyadi #>"));
        press();
    });
    // A text with a field in it goes out through this path with the values in their own
    // parameters; plain texts use /zzz_get60.php.
    const auto req = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    EXPECT_EQ(field(req.fields, QStringLiteral("to")), QStringLiteral("05321112233\"101_Ali Yılmaz\";"));
    EXPECT_EQ(field(req.fields, QStringLiteral("a1")), QStringLiteral("Ali Yılmaz"));
    // The opt-out notice and the cost come in one question, so one queued answer is enough. The
    // cost already leaves 102 out: 1 recipient, 1 SMS.
    EXPECT_EQ(lastQuestion(sendchecks::Title),
              sendchecks::MsgOptedOut.arg(1).arg(QStringLiteral("102_Ayşe Kaya")) +
                  QStringLiteral("\r1 alıcı, 1 SMS (1 birim), kalan kontör 4953. Gönderilsin mi?"));
    // The log row of the skipped number, beside the sending's own.
    const QVariantList states = ui.store().contacts().firstColumn(QStringLiteral("SELECT durumu FROM mesajlar ORDER BY id"));
    // The skipped number is logged before the sending itself, so it has the lower id and comes
    // first. The size is asserted because the next line indexes the list.
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states[0].toString(), durum::OptedOut);
    EXPECT_EQ(ui.store()
                  .contacts()
                  .scalar(QStringLiteral("SELECT kime FROM mesajlar WHERE durumu=?"), {durum::OptedOut})
                  .toString(),
              QStringLiteral("5441112233\"102_Ayşe Kaya\";"));
}

// The first two entries are one phone written with 0 and with 90, so repeats have to be found by
// the number itself and not by its spelling.
TEST_F(SendChecksWindow, ComposeOffersOncePerRepeatedNumber)
{
    ui.prompter().queueAsk(true); // once per number
    ui.prompter().queueAsk(true); // the cost
    // The queued answers are used up in order, so the repeat offer must come before the cost
    // question.
    withList(QStringLiteral("05321112233;905321112233;5441112233;"), [&] {
        child<QCheckBox>(ui.sms.get(), QStringLiteral("CheckBox1"))->setChecked(false);
        messageBox()->setPlainText(QStringLiteral("Yarin tatil"));
        press();
    });
    // One repeat among 3 entries leaves 2 numbers.
    EXPECT_EQ(lastQuestion(sendchecks::RepeatTitle), sendchecks::MsgRepeatOffer.arg(1).arg(3).arg(2));
    // The first spelling of the repeated number is the one that is sent.
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get60.php")).fields, QStringLiteral("to")),
              QStringLiteral("05321112233;5441112233;"));
    // The log keeps the list as it was given, with the repeat still in it.
    EXPECT_EQ(ui.lastLog().text(u"kime"), QStringLiteral("05321112233;905321112233;5441112233;"));
}

// Takes one list through the whole window. Numbers are kept as ten digits without spaces, zero or
// country code, which is how different spellings are recognised as the same entry.
TEST_F(SendChecksWindow, OptOutWindowAddsRemovesImportsAndExports)
{
    TFKaraListe w(*ui.ctx);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Mesaj Almak İstemeyenler"));
    auto *grid = child<QTableWidget>(&w, QStringLiteral("DBGrid1"));
    child<QLineEdit>(&w, QStringLiteral("Edit1"))->setText(QStringLiteral("0532 111 22 33"));
    child<QLineEdit>(&w, QStringLiteral("Edit2"))->setText(QStringLiteral("dilekçe"));
    QTest::mouseClick(child<QPushButton>(&w, QStringLiteral("ButtonEkle")), Qt::LeftButton);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("5321112233"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("dilekçe"));
    // Another spelling of the number just added: it comes down to 5321112233 and is refused as
    // already listed.
    child<QLineEdit>(&w, QStringLiteral("Edit1"))->setText(QStringLiteral("+905321112233"));
    w.addNumber();
    child<QLineEdit>(&w, QStringLiteral("Edit1"))->setText(QStringLiteral("0312 444"));
    w.addNumber();
    // The message for a known number shows its stored form, while the one for an invalid number
    // repeats what was typed.
    EXPECT_EQ(ui.prompter().infos(),
              (QStringList{stoplist::MsgExists.arg(QStringLiteral("5321112233")),
                           stoplist::MsgInvalid.arg(QStringLiteral("0312 444"))}));

    const QString text = ui.fx.path(QStringLiteral("istemeyenler.txt"));
    // One line for each outcome: a new number, one already listed, and one that is no number. That
    // gives the summary its 1 added, 1 known and "yok" as rejected.
    textfile::writeLines(text, {QStringLiteral("05441112233"), QStringLiteral("5321112233"), QStringLiteral("yok")});
    // Clears the two earlier messages, so that the import summary is the only one left to compare.
    ui.prompter().clear();
    ui.prompter().queueFile(text);
    w.importFile();
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(ui.prompter().infos(), QStringList{stoplist::importSummary(1, 1, {QStringLiteral("yok")})});

    const QString out = ui.fx.path(QStringLiteral("disari.txt"));
    ui.prompter().queueFile(out);
    w.exportFile();
    EXPECT_EQ(textfile::readLines(out).size(), 2);
    EXPECT_TRUE(textfile::readLines(out).first().startsWith(QStringLiteral("5321112233;")));

    grid->selectRow(0);
    // Removing asks first; without this yes the row would stay.
    ui.prompter().queueAsk(true);
    w.removeSelected();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("5441112233"));
    // A fresh StopList reads the database, which shows that the removal reached the table and not
    // just the grid.
    EXPECT_EQ(StopList(ui.store().contacts()).numbers(), QSet<QString>{QStringLiteral("5441112233")});
}

TEST_F(SendChecksWindow, TheMainWindowsSettingsMenuOpensTheOptOutList)
{
    StopList(ui.store().contacts()).add(QStringLiteral("5441112233"), QStringLiteral("dilekçe"), ui.fx.clock.now());
    QAction *item = nullptr;
    for (QAction *a : ui.form1->findChildren<QAction *>())
        if (a->text() == QStringLiteral("Mesaj Almak İstemeyenler..."))
            item = a;
    ASSERT_NE(item, nullptr);
    int rows = -1;
    // The menu item opens a modal window and trigger() does not return until it closes, so the
    // look inside has to be scheduled beforehand. It runs in the window's own event loop.
    QTimer::singleShot(0, qApp, [&] {
        auto *w = qobject_cast<TFKaraListe *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        rows = child<QTableWidget>(w, QStringLiteral("DBGrid1"))->rowCount();
        // Ends the modal loop, which lets trigger() return.
        w->reject();
    });
    item->trigger();
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(ui.form1->findChild<TFKaraListe *>(), nullptr); // made anew for each opening
}

// Sends to the same class twice, with the fallback off and then on. Student 106 has a landline as
// Telefon1 and gets a mobile number as Telefon2, so only the second sending can reach him.
TEST_F(SendChecksWindow, SkippedStudentsAreListedAndTheRememberedFallbackReachesThem)
{
    ui.store().contacts().exec(QStringLiteral("UPDATE teldefteri SET Telefon2='05551234567' WHERE ogrencino=106"));
    test::setMarks(ui.store().contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("Sinifi='9A'"));
    // Goes through the main window's own button instead of withClass, so the report of skipped
    // students and the menu setting are part of the path.
    auto sendClass = [&] {
        whileModal(
            ui.sms.get(),
            [&] {
                child<QCheckBox>(ui.sms.get(), QStringLiteral("CheckBox1"))->setChecked(false);
                messageBox()->setPlainText(QStringLiteral("Veli toplantisi cuma"));
                ui.prompter().queueAsk(true); // the cost
                press();
            },
            [&] {
                QTest::mouseClick(child<QPushButton>(ui.form1.get(), QStringLiteral("SpeedButton_SmsGonder")),
                                  Qt::LeftButton);
            });
    };
    sendClass();
    auto reports = ui.prompter().reports();
    ASSERT_EQ(reports.size(), 1u);
    // The line shows all three phone fields, the empty one as "(boş)", so the user can see which
    // number would have worked.
    EXPECT_EQ(reports[0].lines,
              QStringList{
                  QStringLiteral("106 Ömer Işık (9A): Telefon1: 0312 444 55 66, Telefon2: 05551234567, Telefon3: (boş)")});
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get60.php")).fields, QStringLiteral("to")),
              QStringLiteral("05321112233\"101_Ali Yılmaz\";5441112233\"102_Ayşe Kaya\";"));

    auto *fallback = child<QAction>(ui.form1.get(), QStringLiteral("Action_IlkGecerliTelefon"));
    ASSERT_NE(fallback, nullptr);
    EXPECT_FALSE(fallback->isChecked()); // off by default
    fallback->trigger();
    // The choice is stored as "-1" for on, which is what makes it last beyond this window.
    EXPECT_EQ(ui.ctx->settings->setting(setting::FirstValidPhone), QStringLiteral("-1"));
    ui.prompter().clear();
    // The second sending needs two answers: this one, and the yes for the cost that sendClass
    // queues.
    ui.prompter().queueAsk(true); // the repeat question: two of them had it today
    sendClass();
    EXPECT_TRUE(ui.prompter().reports().empty());
    EXPECT_EQ(ui.prompter().infos().filter(QStringLiteral("geçersiz yada olmayan")), QStringList{});
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get60.php")).fields, QStringLiteral("to")),
              QStringLiteral("05321112233\"101_Ali Yılmaz\";5441112233\"102_Ayşe Kaya\";05551234567\"106_Ömer Işık\";"));
}

// "Önce bana gönder" of the compose window: the first student's filled text goes to the school's
// own phone alone, through the cost question, logged as a test that counts for no repeat.
TEST_F(SendChecksWindow, ComposeTestMessageGoesToTheTestNumberOnly)
{
    ui.ctx->settings->setSetting(setting::TestNumber, QStringLiteral("05559998877"));
    withClass(QStringLiteral("9A"), [&] {
        child<QCheckBox>(ui.sms.get(), QStringLiteral("CheckBox1"))->setChecked(false);
        messageBox()->setPlainText(QStringLiteral("Sayin velimiz <# AdiSoyadi #>"));
        ui.prompter().queueAsk(true); // the cost of the test
        QTest::mouseClick(child<QPushButton>(ui.sms.get(), QStringLiteral("Button_OnceBana")), Qt::LeftButton);
        // The class has two usable numbers, but the test is priced for its single recipient.
        EXPECT_EQ(lastQuestion(sendchecks::Title),
                  QStringLiteral("1 alıcı, 1 SMS (1 birim), kalan kontör 4953. Gönderilsin mi?"));
        ASSERT_EQ(sendings(QStringLiteral("/zzz_get60.php")), 1);
        // The text is already filled in for the first student, so it goes out as a plain message
        // and not through the path for personalised ones.
        EXPECT_EQ(sendings(QStringLiteral("/zzz_get62.php")), 0);
        const auto test = ui.sim->last(QStringLiteral("/zzz_get60.php"));
        EXPECT_EQ(field(test.fields, QStringLiteral("to")), QStringLiteral("05559998877;"));
        EXPECT_EQ(field(test.fields, QStringLiteral("msjj")), QStringLiteral("Sayin velimiz Ali Yılmaz"));
        // The log keeps the text with its field unfilled, behind the mark that tells a test from a
        // real sending.
        EXPECT_EQ(ui.lastLog().text(u"mesaj"), testsend::LogMark + QStringLiteral("Sayin velimiz <# AdiSoyadi #>"));
        EXPECT_EQ(ui.lastLog().text(u"kime"), QStringLiteral("05559998877;"));

        // Then the class itself, with no repeat question.
        ui.prompter().clear();
        // Only one yes is queued, for the cost; a repeat question here would use it up.
        ui.prompter().queueAsk(true); // the cost
        press();
        for (const auto &r : ui.prompter().records())
            EXPECT_NE(r.title, sentlog::MsgRepeatTitle) << r.text.toStdString();
    });
    const auto real = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    EXPECT_EQ(field(real.fields, QStringLiteral("to")),
              QStringLiteral("05321112233\"101_Ali Yılmaz\";5441112233\"102_Ayşe Kaya\";"));
    // Still just the test itself on the plain path.
    EXPECT_EQ(sendings(QStringLiteral("/zzz_get60.php")), 1);
}
