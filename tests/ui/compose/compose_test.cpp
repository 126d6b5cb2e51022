/*
 * Drives the SMS compose window as a user would and checks what each sending leaves behind. The
 * fixture opens the window with a list of numbers or a marked class, and a test fills the boxes
 * and clicks the send button inside a callback. The click leads to HTTP requests that a gateway
 * simulator answers, charges and keeps in a journal. Afterwards the tests compare the request
 * fields, the remaining credit, the newest log row and the recorded message boxes. Plain texts go
 * to /zzz_get60.php and personalised ones to /zzz_get62.php.
 */
#include "ui/uiharness.h"

#include "core/database.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "messaging/composechecks.h"
#include "messaging/gateway.h"
#include "messaging/messagefiles.h"
#include "messaging/sendrun.h"
#include "messaging/sentlog.h"
#include "messaging/textrules.h"
#include "ui/compose/tfgrupsec.h"
#include "support/marking.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace lumo;
using namespace lumo::test;

namespace {
// GoogleTest builds a new fixture for every test, so credit, journal, log rows and recorded
// messages start afresh. Inside one test they add up over several openings of the window, which is
// why some tests take a value before acting and compare the difference.
class ComposeTest : public ::testing::Test {
protected:
    // seedSchool supplies the data the tests count on: class 9A with students 101 and 102, class
    // 11C with one student, and the group "Servis".
    ComposeTest() : ui(UiHarness::Options{true, {}, seedSchool, true}) {}
    // The widgets are looked up by these object names, so renaming one in the form breaks the
    // tests that use it.
    QPlainTextEdit *numbers() { return child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo3")); }
    QPlainTextEdit *messageBox() { return child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo1")); }
    QCheckBox *box(const char *name) { return child<QCheckBox>(ui.sms.get(), QString::fromLatin1(name)); }
    // A mouse click passes through Qt's event handling, so a disabled button ignores it. Calling
    // the handler directly would skip that protection.
    void press() { QTest::mouseClick(child<QPushButton>(ui.sms.get(), QStringLiteral("BitBtn1")), Qt::LeftButton); }
    // Opens the window with `list` as the main window would, runs `inside`, closes it.
    void withWindow(const QString &list, const std::function<void()> &inside)
    {
        // The last lambda opens the window and `inside` works on it while it is open. An ASSERT
        // within `inside` leaves just that lambda, so checks placed after this call still run.
        whileModal(ui.sms.get(), inside, [&] { ui.sms->smsHazirla(list); });
    }
    // Marks the students of a class and hands their list over.
    void withClass(const QString &cls, const std::function<void()> &inside)
    {
        // The marks must be set before the window opens, because dizeyiHazirla builds the list of
        // numbers from the marked rows. The class name is bound as a parameter, not pasted into
        // the condition.
        test::setMarks(ui.store().contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("Sinifi=?"), {cls});
        whileModal(ui.sms.get(), inside, [&] {
            ui.form1->secim().dizeyiHazirla(QStringLiteral("telefon1"), [&](const QString &l) { ui.sms->smsHazirla(l); });
        });
    }
    // A personalised sending to a class through a gateway that answers after `delayMs`, with a
    // 200 ms client time-out and `perRecipientMs` a recipient; `after` runs once it has ended.
    void personalisedToSlowGateway(const QString &cls, int perRecipientMs, int delayMs,
                                   const std::function<void()> &after = {})
    {
        // Both limits are set before the press, since the request takes its waiting time from
        // them. A test picks perRecipientMs and delayMs so that the answer falls clearly on one
        // side of that time.
        ui.http->setTimeout(std::chrono::milliseconds(200));
        ui.sms->sendRun().setPerRecipient(std::chrono::milliseconds(perRecipientMs));
        ui.sim->setAnswerDelay(delayMs);
        withClass(cls, [&] {
            box("CheckBox1")->setChecked(false);
            messageBox()->setPlainText(QStringLiteral("Sayin <# AdiSoyadi #>"));
            // Drops what the opening may have shown, so that the recorded messages belong to the
            // press alone.
            ui.prompter().clear();
            press();
            // Runs while the window is still open, so `after` can look at its widgets or wait for
            // a late answer with the form in place.
            if (after)
                after();
        });
    }
    TableView &log() { return ui.lastLog(); }
    UiHarness ui;
};
} // namespace

TEST_F(ComposeTest, PlainSendingGoesOutInFieldOrderAndIsLogged)
{
    // The four numbers use three notations: leading 0, none, and the 90 prefix. They are expected
    // in the "to" field exactly as written.
    withWindow(QStringLiteral("05321112233;5441112233;05051112200;905551112299;"), [&] {
        box("CheckBox1")->setChecked(false);
        messageBox()->setPlainText(QStringLiteral("Yarin veli toplantisi var & saat=14:00 #1"));
        press();
    });
    const auto req = ui.sim->last(QStringLiteral("/zzz_get60.php"));
    // Compared as an ordered list: a field that is added, missing or moved fails here even if its
    // value is right.
    EXPECT_EQ(names(req.fields), (QStringList{"kadi", "sf", "gonderen", "ack", "cay", "msjj", "to"}));
    EXPECT_EQ(field(req.fields, QStringLiteral("kadi")), QStringLiteral("okul"));
    EXPECT_EQ(field(req.fields, QStringLiteral("gonderen")), QStringLiteral("LUMOOKUL"));
    EXPECT_EQ(field(req.fields, QStringLiteral("cay")), QStringLiteral("0"));
    // The & and = in the text must arrive as part of the value. Without encoding, they would split
    // the form data into further fields.
    EXPECT_EQ(field(req.fields, QStringLiteral("msjj")), QStringLiteral("Yarin veli toplantisi var & saat=14:00 #1"));
    EXPECT_EQ(field(req.fields, QStringLiteral("to")), QStringLiteral("05321112233;5441112233;05051112200;905551112299;"));
    TableView &m = log();
    // A plain sending with CheckBox1 off is logged as AcceptedByHand. With the box left on, as in
    // the sender definition test, the row says Accepted.
    EXPECT_EQ(m.text(u"durumu"), durum::AcceptedByHand);
    EXPECT_EQ(m.integer(u"mesajadedi"), 4);
    EXPECT_FALSE(m.text(u"pus_id").isEmpty());
    // Four recipients at one SMS each take 4 from the starting credit of 1000, and both the main
    // window and the menu must show the new 996.
    EXPECT_EQ(ui.sim->credit(), 1000 - 4);
    EXPECT_EQ(ui.form1->creditText(), QStringLiteral("996"));
    EXPECT_EQ(ui.menu->creditText(), QStringLiteral("996"));
    // isVisibleTo asks whether the label would show if its window did, so the check holds even
    // when the main window itself is not on screen.
    EXPECT_TRUE(ui.form1->pendingLabel()->isVisibleTo(ui.form1.get()));
    EXPECT_TRUE(ui.form1->TimerYenile()->isActive());
    EXPECT_TRUE(ui.prompter().infos().last().startsWith(sentlog::MsgSent));
    // Remembered for the next run.
    EXPECT_EQ(ayir(*readHistory(ui.ctx->folder())).first(), QStringLiteral("Yarin veli toplantisi var & saat=14:00 #1"));
}

TEST_F(ComposeTest, SecondClickAsksBeforeTheSameTextGoesAgain)
{
    const QString list = QStringLiteral("05321112233;5441112233;");
    // Counts the plain sendings alone, because the journal also records other requests, such as
    // the one for the originator list.
    const auto sendings = [&] {
        int n = 0;
        for (const GatewaySim::Request &r : ui.sim->journal())
            n += r.path == QStringLiteral("/zzz_get60.php");
        return n;
    };
    // The cases build on each other and must keep this order: the first text is new, the second
    // and third repeat it, and the fourth is new again. `charged` is 2 for a sending, one SMS for
    // each of the two numbers.
    struct Case {
        QString text;
        std::optional<bool> answer; // none: nothing is asked
        qint64 charged;
    } cases[] = {
        {QStringLiteral("Yarin veli toplantisi var"), std::nullopt, 2},
        {QStringLiteral("Yarin veli toplantisi var"), false, 0},
        {QStringLiteral("Yarin veli toplantisi var"), true, 2},
        {QStringLiteral("Toplanti iptal"), std::nullopt, 2},
    };
    withWindow(list, [&] {
        box("CheckBox1")->setChecked(false);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text.toStdString() + (c.answer ? (*c.answer ? " evet" : " hayır") : ""));
            // Credit, requests and rows are taken afresh for each case, since the earlier cases
            // have already changed them.
            const qint64 before = ui.sim->credit();
            const auto requests = sendings();
            const auto rows = ui.store().contacts().scalar(QStringLiteral("SELECT count(*) FROM mesajlar")).toInt();
            messageBox()->setPlainText(c.text);
            ui.prompter().clear();
            // An answer is queued just for the cases that expect a question.
            if (c.answer)
                ui.prompter().queueAsk(*c.answer);
            press();
            const auto &records = ui.prompter().records();
            const auto asked = std::find_if(records.begin(), records.end(),
                                            [](const TestPrompter::Record &r) { return r.kind == TestPrompter::Kind::Ask; });
            // Ends the lambda on a mismatch. That also protects the lines below, which read
            // through `asked` and need it to point at a record.
            ASSERT_EQ(asked != records.end(), c.answer.has_value());
            if (c.answer) {
                // Both arguments are 2 for the declined and for the confirmed repeat: declining
                // adds no row, so the third case meets the same state as the second.
                EXPECT_EQ(asked->text, sentlog::repeatText(2, 2));
                EXPECT_EQ(asked->title, sentlog::MsgRepeatTitle);
                // With No as the default, pressing Enter by habit does not send the text twice.
                EXPECT_TRUE(asked->defaultNo);
            }
            // A text goes out if nothing was asked or the answer was yes. One request and one log
            // row must follow, otherwise neither.
            const bool sent = !c.answer || *c.answer;
            EXPECT_EQ(sendings(), requests + (sent ? 1 : 0));
            EXPECT_EQ(before - ui.sim->credit(), c.charged);
            EXPECT_EQ(ui.store().contacts().scalar(QStringLiteral("SELECT count(*) FROM mesajlar")).toInt(),
                      rows + (sent ? 1 : 0));
            // The list stays in the box after sending and after declining, which is what lets the
            // next case go to the same numbers.
            EXPECT_EQ(numbers()->toPlainText(), list);
        }
    });
}

TEST_F(ComposeTest, AClickWhileASendingRunsStartsNoSecondOne)
{
    // Keeps the first request open for 300 ms, long enough for the queued second click to arrive
    // while it runs.
    ui.sim->setAnswerDelay(300);
    withWindow(QStringLiteral("05321112233;"), [&] {
        messageBox()->setPlainText(QStringLiteral("Merhaba"));
        // The timer needs a running event loop, and press() does not return before the sending has
        // ended, so it fires in the middle of the request. The handler is called directly to reach
        // its own guard against a second start.
        ui.prompter().clear();
        // Comes in the request's own event loop, as a click the window lets through would.
        QTimer::singleShot(0, ui.sms.get(), [&] { ui.sms->BitBtn1Click(); });
        press();
    });
    int sendings = 0;
    for (const GatewaySim::Request &r : ui.sim->journal())
        sendings += r.path == QStringLiteral("/zzz_get60.php");
    EXPECT_EQ(sendings, 1);
    EXPECT_EQ(ui.sim->credit(), 999);
    const QStringList texts = ui.prompter().texts();
    ASSERT_EQ(texts.size(), 2);
    // The busy message comes first because it appears while the request is still waiting; the
    // success message follows once the answer is in.
    EXPECT_EQ(texts[0], sendrun::MsgBusy);
    EXPECT_TRUE(texts[1].startsWith(sentlog::MsgSent));
}

TEST_F(ComposeTest, OnlyInvalidNumbersEndAtNoValidNumberLeft)
{
    // Opens with a valid number and swaps the list afterwards, because the opening itself drops
    // invalid entries and would leave nothing for the press to reject.
    withWindow(QStringLiteral("05321112233;"), [&] {
        // The second entry has eleven digits once its spaces are gone, the same length as
        // 05321112233, and is still refused. The messages below name it without the spaces.
        numbers()->setPlainText(QStringLiteral("12345;0312 444 55 66"));
        messageBox()->setPlainText(QStringLiteral("Merhaba"));
        ui.prompter().clear();
        press();
    });
    const QString dropped = QStringLiteral(" numarası geçersiz, gönderim listesinden çıkartıldı...");
    EXPECT_EQ(ui.prompter().texts(),
              (QStringList{QStringLiteral("12345") + dropped, QStringLiteral("03124445566") + dropped,
                           compose::MsgNumbersDropped, compose::MsgNoValidNumber}));
    // For a path that was not requested, last() gives a request with an empty path, so this proves
    // that nothing was sent.
    EXPECT_EQ(ui.sim->last(QStringLiteral("/zzz_get60.php")).path, QString());
}

TEST_F(ComposeTest, SenderDefinitionBeforeOrAfterAndFewRecipients)
{
    withWindow(QStringLiteral("05321112233;"), [&] {
        child<QRadioButton>(ui.sms.get(), QStringLiteral("RadioButton2"))->setChecked(true);
        messageBox()->setPlainText(QStringLiteral("Merhaba"));
        press();
    });
    // RadioButton2 puts the sender definition in front of the text, parted by a carriage return.
    // CheckBox1 is left on here, which is what adds the definition at all.
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get60.php")).fields, QStringLiteral("msjj")),
              QStringLiteral("ATATÜRK AL\rMerhaba"));
    EXPECT_EQ(log().text(u"durumu"), durum::Accepted);
    EXPECT_EQ(ui.ctx->settings->readRegistry(QStringLiteral("gond_ekle1")), QStringLiteral("0"));
}

TEST_F(ComposeTest, TurkishLettersAreReplacedFirstThenSent)
{
    withWindow(QStringLiteral("05321112233;"), [&] {
        box("CheckBox1")->setChecked(false);
        messageBox()->setPlainText(QStringLiteral("Öğrenciniz bugün okula gelmedi"));
        // The first press just rewrites the text and says so, giving the user a chance to read it.
        // The sending needs the second press below.
        press();
        EXPECT_EQ(messageBox()->toPlainText(), QStringLiteral("Ogrenciniz bugun okula gelmedi"));
        EXPECT_EQ(ui.prompter().infos().last(), textrules::MsgLettersReplaced);
        EXPECT_EQ(ui.sim->journal().size(), 1); // the originator list only
        press();
    });
    const auto req = ui.sim->last(QStringLiteral("/zzz_get60.php"));
    EXPECT_EQ(field(req.fields, QStringLiteral("msjj")), QStringLiteral("Ogrenciniz bugun okula gelmedi"));
    // After the replacement no Turkish letter is left, so the request goes without the "dil" field
    // that the next test expects.
    EXPECT_FALSE(names(req.fields).contains(QStringLiteral("dil")));
}

TEST_F(ComposeTest, TurkishBoxSendsTheLettersWithDilTr)
{
    withWindow(QStringLiteral("05321112233;"), [&] {
        box("CheckBox1")->setChecked(false);
        // With this box on the letters are kept, a single press sends, and "dil" is appended as
        // the last field.
        box("CheckBox4")->setChecked(true);
        messageBox()->setPlainText(QStringLiteral("Öğrenciniz bugün gelmedi"));
        press();
    });
    const auto req = ui.sim->last(QStringLiteral("/zzz_get60.php"));
    EXPECT_EQ(field(req.fields, QStringLiteral("msjj")), QStringLiteral("Öğrenciniz bugün gelmedi"));
    EXPECT_EQ(names(req.fields).last(), QStringLiteral("dil"));
    EXPECT_EQ(field(req.fields, QStringLiteral("dil")), QStringLiteral("tr"));
}

TEST_F(ComposeTest, ScheduledSendingCarriesIlktarih)
{
    withWindow(QStringLiteral("05321112233;"), [&] {
        box("CheckBox1")->setChecked(false);
        messageBox()->setPlainText(QStringLiteral("Hatirlatma"));
        // The date lies ahead of the harness's day, which the date word tests show as 15.12.2026.
        child<QDateTimeEdit>(ui.sms.get(), QStringLiteral("DateTimePicker1"))
            ->setDateTime(QDateTime(QDate(2026, 12, 20), QTime(9, 30)));
        press();
    });
    const auto req = ui.sim->last(QStringLiteral("/zzz_get60.php"));
    // Day, month, year, hour and minute are joined without separators: 20.12.2026 09:30 becomes
    // 201220260930.
    EXPECT_EQ(field(req.fields, QStringLiteral("ilktarih")), QStringLiteral("201220260930"));
    EXPECT_TRUE(ui.prompter().infos().contains(QStringLiteral("Mesajınız 20.12.2026 09:30 tarihinde gönderilecek...")));
}

TEST_F(ComposeTest, DateWordsSurviveTheLetterReplacement)
{
    withClass(QStringLiteral("11C"), [&] {
        box("CheckBox1")->setChecked(false);
        messageBox()->setPlainText(QStringLiteral("Sayın <# AdiSoyadi #>, <# BUGÜN #> okula gelmedi"));
        press();
        // "Sayın" loses its dotless letter but BUGÜN keeps its Ü. A rewritten word inside the
        // marks would no longer match the name it stands for.
        EXPECT_EQ(messageBox()->toPlainText(), QStringLiteral("Sayin <# AdiSoyadi #>, <# BUGÜN #> okula gelmedi"));
        press();
    });
    // AdiSoyadi differs by recipient and becomes the slot #a1#. The date is the same for all
    // recipients, so it is written into the text directly and takes no slot.
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get62.php")).fields, QStringLiteral("msjj")),
              QStringLiteral("Sayin #a1#, 15.12.2026 okula gelmedi"));
    EXPECT_TRUE(ui.prompter().infos().last().startsWith(sentlog::MsgSent)) << ui.prompter().infos().last().toStdString();
}

// The sender definition goes with a space ("Sonuna") or a line break ("Önüne"): the count label
// measures it, so it never says 1 SMS for a text the gateway charges as 2.
TEST_F(ComposeTest, CountLabelMeasuresTheTextAsSent)
{
    for (const char *placement : {"RadioButton1", "RadioButton2"}) {
        // Read before each round, because both rounds spend from the same simulator.
        const qint64 before = ui.sim->credit();
        withWindow(QStringLiteral("05321112233;"), [&] {
            child<QRadioButton>(ui.sms.get(), QString::fromLatin1(placement))->setChecked(true);
            // 142 characters, 10 for "ATATÜRK AL" and 1 for the separator make 153.
            messageBox()->setPlainText(QString(142, u'a')); // + "ATATÜRK AL" and its separator: 153
            EXPECT_EQ(child<QLabel>(ui.sms.get(), QStringLiteral("Label9"))->text(),
                      QStringLiteral("2 karakter kaldı, ücret: 2 SMS"));
            // One letter less gives 152 characters, and the price drops to 1 SMS. The two checks
            // thus hold the price step between 152 and 153.
            child<QLineEdit>(ui.sms.get(), QStringLiteral("Edit3"))->setText(QStringLiteral("ATATÜRK A"));
            EXPECT_EQ(child<QLabel>(ui.sms.get(), QStringLiteral("Label9"))->text(),
                      QStringLiteral("3 karakter kaldı, ücret: 1 SMS"));
            // Restores the longer definition so that the text sent is the one that was measured at
            // 2 SMS.
            child<QLineEdit>(ui.sms.get(), QStringLiteral("Edit3"))->setText(QStringLiteral("ATATÜRK AL"));
            if (std::string_view(placement) == "RadioButton2")
                ui.prompter().queueAsk(true); // the same text to the same number again today
            press();
        });
        // The separator counts as one character in both placements, whether it is a space or a
        // line break.
        EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get60.php")).fields, QStringLiteral("msjj")).size(), 153);
        EXPECT_EQ(before - ui.sim->credit(), 2) << placement;
    }
}

TEST_F(ComposeTest, OptOutBoxAddsTheMarkerOnceAndCay)
{
    withWindow(QStringLiteral("05321112233;"), [&] {
        box("CheckBox1")->setChecked(false);
        messageBox()->setPlainText(QStringLiteral("Duyuru"));
        // A real click, because setChecked() would not emit clicked(), while a user's click emits
        // it along with the change of state.
        QTest::mouseClick(box("CheckBox3"), Qt::LeftButton);
        EXPECT_EQ(messageBox()->toPlainText(), QStringLiteral("Duyuru") + textrules::OptOutMarker);
        // The marker is part of the text, so the remaining count must already include it.
        EXPECT_EQ(child<QLabel>(ui.sms.get(), QStringLiteral("Label9"))->text(),
                  QStringLiteral("104 karakter kaldı, ücret: 1 SMS"));
        press();
    });
    const auto req = ui.sim->last(QStringLiteral("/zzz_get60.php"));
    // The same field is 0 when the box is left alone, as in the plain sending test.
    EXPECT_EQ(field(req.fields, QStringLiteral("cay")), QStringLiteral("-1"));
}

TEST_F(ComposeTest, PersonalisedSendingToAClass)
{
    withClass(QStringLiteral("9A"), [&] {
        box("CheckBox1")->setChecked(false);
        // The same column is used twice in different spelling. Each occurrence gets its own slot,
        // so the text has #a1#, #a2# and #a3#, and column names match regardless of case.
        messageBox()->setPlainText(QStringLiteral("Sayin velimiz <# AdiSoyadi #> (<# Sinifi #>) <# adisoyadi #>"));
        press();
    });
    const auto req = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    EXPECT_EQ(names(req.fields), (QStringList{"kadi", "sf", "gonderen", "msjj", "to", "tur", "a1", "a2", "a3", "a"}));
    EXPECT_EQ(field(req.fields, QStringLiteral("gonderen")), QStringLiteral("mudur"));
    EXPECT_EQ(field(req.fields, QStringLiteral("msjj")), QStringLiteral("Sayin velimiz #a1# (#a2#) #a3#"));
    // Each number carries a quoted label of student number and name, and a semicolon ends the
    // entry.
    EXPECT_EQ(field(req.fields, QStringLiteral("to")),
              QStringLiteral("05321112233\"101_Ali Yılmaz\";5441112233\"102_Ayşe Kaya\";"));
    // The values are joined with # in the order of the numbers in "to"; the position alone ties a
    // value to its recipient.
    EXPECT_EQ(field(req.fields, QStringLiteral("a1")), QStringLiteral("Ali Yılmaz#Ayşe Kaya"));
    EXPECT_EQ(field(req.fields, QStringLiteral("a2")), QStringLiteral("9A#9A"));
    // Lists the placeholder names as typed. Slots that are not used stay as bare # marks at the
    // end.
    EXPECT_EQ(field(req.fields, QStringLiteral("a")), QStringLiteral("AdiSoyadi#Sinifi#adisoyadi#############"));
    EXPECT_EQ(log().text(u"durumu"), durum::Accepted);
}

TEST_F(ComposeTest, PersonalisedRefusalsSendNothing)
{
    struct Case {
        QString message;
        QString shown;
    } cases[] = {
        {QStringLiteral("<# Yok #> merhaba"), QStringLiteral("teldefteri tablosunda Yok alanı yok.")},
        {QStringLiteral("Bozuk <# AdiSoyadi"), textrules::MsgBadPlaceholder},
        {QStringLiteral("<# EkNot #>"),
         QStringLiteral("#x#y değeri geçersiz karakter içeriyor, lütfen ;(noktalı virgül) "
                        "karakterini siliniz.(Ali Yılmaz)")},
    };
    // Gives Ali a value containing #, the mark that separates the values in a slot. Sent as it is,
    // it would be read as two values and shift those of the following recipients.
    ui.store().contacts().exec(QStringLiteral("UPDATE teldefteri SET EkNot='x#y' WHERE ogrencino=101"));
    for (const auto &c : cases) {
        withClass(QStringLiteral("9A"), [&] {
            box("CheckBox1")->setChecked(false);
            messageBox()->setPlainText(c.message);
            press();
        });
        EXPECT_EQ(ui.prompter().infos().last(), c.shown) << c.message.toStdString();
    }
    QString many;
    // Seventeen placeholders with invented names: the message about their number is expected, not
    // the one about a missing column as in the first case.
    for (int i = 0; i < 17; ++i)
        many += QStringLiteral("<# f%1 #>").arg(i);
    withClass(QStringLiteral("9A"), [&] {
        messageBox()->setPlainText(many);
        press();
    });
    EXPECT_EQ(ui.prompter().infos().last(), textrules::MsgTooManyPlaceholders);
    // Checked once after all four refusals, so it covers the request and the log row of each of
    // them.
    EXPECT_EQ(ui.sim->last(QStringLiteral("/zzz_get62.php")).path, QString());
    EXPECT_EQ(ui.store().contacts().scalar(QStringLiteral("SELECT count(*) FROM mesajlar")).toInt(), 0);
}

TEST_F(ComposeTest, PersonalisedWithChangedNumbersStops)
{
    withClass(QStringLiteral("9A"), [&] {
        // The added number belongs to no marked student, so there would be no row to take its
        // values from.
        numbers()->appendPlainText(QStringLiteral("05321119999;"));
        messageBox()->setPlainText(QStringLiteral("<# AdiSoyadi #>"));
        press();
    });
    // Compares the first 40 characters, which end just after "Bu".
    EXPECT_EQ(ui.prompter().infos().last().left(40), QStringLiteral("Gönderilecek numaralar değiştirilmiş, Bu"));
}

TEST_F(ComposeTest, RefusedAnswerMarksTheRowAndShowsTheAnswer)
{
    // A wrong password makes the gateway answer with a refusal, unlike the next test, where no
    // answer comes at all.
    ui.ctx->account.sifre = QStringLiteral("yanlis");
    withWindow(QStringLiteral("05321112233;"), [&] {
        messageBox()->setPlainText(QStringLiteral("Deneme"));
        press();
    });
    EXPECT_EQ(log().text(u"durumu"), durum::Refused);
    // The id comes with an acceptance, so a refused row has to stay without one.
    EXPECT_TRUE(log().text(u"pus_id").isEmpty());
    EXPECT_TRUE(ui.prompter().infos().last().startsWith(sentlog::MsgRefused + u'"'));
}

TEST_F(ComposeTest, GatewayDownTellsOnceThatNothingWentAndMarksTheRow)
{
    ui.sim->stop();
    withWindow(QStringLiteral("05321112233;"), [&] {
        messageBox()->setPlainText(QStringLiteral("Deneme"));
        // The opening asks the gateway for the originator list, and with the simulator stopped
        // that may already have produced a message. The count of one below is meant for the press.
        ui.prompter().clear();
        press();
        EXPECT_FALSE(child<QWidget>(ui.sms.get(), QStringLiteral("Panel1"))->isVisibleTo(ui.sms.get()));
    });
    const QStringList infos = ui.prompter().infos();
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos[0].endsWith(u'\r' + sendrun::MsgComposeNotSent)) << infos[0].toStdString();
    // Refused and not Unknown: the connection failed, so it is certain that nothing went out.
    EXPECT_EQ(log().text(u"durumu"), durum::Refused);
    // The row holds the text as typed. CheckBox1 is on here, yet the sender definition is not part
    // of it.
    EXPECT_EQ(log().text(u"mesaj"), QStringLiteral("Deneme"));
}

// The gateway accepts (and charges) but its answer comes after the request's time-out: the
// request is aborted, the row says the outcome is unknown, and the late answer tells nothing.
TEST_F(ComposeTest, LateAnswerAfterTheTimeOutIsNeverToldAsSent)
{
    // 11C has one student, so the request waits at most 200 + 300 = 500 ms while the answer takes
    // 1200 ms. The message gives that wait as 1 second.
    personalisedToSlowGateway(QStringLiteral("11C"), 300, 1200, [&] {
        EXPECT_FALSE(child<QWidget>(ui.sms.get(), QStringLiteral("Panel1"))->isVisibleTo(ui.sms.get()));
        QTest::qWait(1500); // the answer would have come by now
    });
    const QStringList infos = ui.prompter().infos();
    // Counted after the extra wait, so a success message caused by the late answer would show up
    // here as a second entry.
    ASSERT_EQ(infos.size(), 1) << infos.join(u"|").toStdString();
    EXPECT_TRUE(infos[0].startsWith(QStringLiteral("Sunucudan 1 saniye içinde cevap alınamadı (zaman aşımı)")))
        << infos[0].toStdString();
    EXPECT_TRUE(infos[0].endsWith(u'\r' + sendrun::MsgOutcomeUnknown));
    // Unknown and not Refused, because a request that was aborted may still have been carried out,
    // as the credit below proves.
    EXPECT_EQ(log().text(u"durumu"), durum::Unknown);
    EXPECT_EQ(ui.sim->credit(), 1000 - 1); // the gateway did charge it
}

// One time-out for every request cut off a personalised sending to many recipients; each request
// now waits for its recipients.
TEST_F(ComposeTest, PersonalisedSendingWaitsLongerForMoreRecipients)
{
    // 9A has two students, so 500 ms apiece allow at least 1000 ms and the answer after 600 ms is
    // in time. The base of 200 ms alone would have cut it off.
    personalisedToSlowGateway(QStringLiteral("9A"), 500, 600);
    EXPECT_TRUE(ui.prompter().infos().last().startsWith(sentlog::MsgSent)) << ui.prompter().infos().last().toStdString();
    EXPECT_EQ(log().text(u"durumu"), durum::Accepted);
}

TEST_F(ComposeTest, LogRowThatCannotBeWrittenDoesNotStopTheSending)
{
    // The view is closed before its table is dropped, so that it holds no open query on it.
    ui.store().mesajlar().close();
    ui.store().contacts().exec(QStringLiteral("DROP TABLE mesajlar"));
    withWindow(QStringLiteral("05321112233;"), [&] {
        messageBox()->setPlainText(QStringLiteral("Deneme"));
        press();
    });
    EXPECT_TRUE(ui.prompter().infos().contains(sentlog::MsgNotLogged));
    // The path is returned only if such a request was made, so this shows that the sending went
    // out despite the failed log entry.
    EXPECT_EQ(ui.sim->last(QStringLiteral("/zzz_get60.php")).path, QStringLiteral("/zzz_get60.php"));
    EXPECT_TRUE(ui.prompter().infos().last().startsWith(sentlog::MsgSent));
}

TEST_F(ComposeTest, NumbersBoxCheckDropsInvalidEntries)
{
    // The check runs on opening, without a press: the bad entry is gone from the box, one message
    // names it and a second asks the user to look at the list again.
    withWindow(QStringLiteral("05321112233;12345;"), [&] {
        EXPECT_EQ(numbers()->toPlainText(), QStringLiteral("05321112233;"));
        EXPECT_EQ(child<QLabel>(ui.sms.get(), QStringLiteral("Label12"))->text(), QStringLiteral("2/0 numara"));
    });
    EXPECT_EQ(ui.prompter().infos(),
              (QStringList{QStringLiteral("12345 numarası geçersiz, gönderim listesinden çıkartıldı..."),
                           QStringLiteral("Geçersiz numarlar çıkarıldı, liste değişti, lütfen kontrol edinz...")}));
}

TEST_F(ComposeTest, NumberWithALetterIsDroppedNotSentToTheGateway)
{
    // The last character is the letter O, not a zero. The entry has the right length, so counting
    // characters alone would let it through.
    withWindow(QStringLiteral("05321112233;0532111223O;"), [&] {
        EXPECT_EQ(numbers()->toPlainText(), QStringLiteral("05321112233;"));
        messageBox()->setPlainText(QStringLiteral("Deneme"));
        press();
    });
    EXPECT_EQ(ui.prompter().infos().first(),
              QStringLiteral("0532111223O numarası geçersiz, gönderim listesinden çıkartıldı..."));
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get60.php")).fields, QStringLiteral("to")),
              QStringLiteral("05321112233;"));
    EXPECT_EQ(log().text(u"durumu"), durum::Accepted);
}

TEST_F(ComposeTest, PastingNumbersTellsTheLengths)
{
    ui.fx.clipboard.content = QStringLiteral("0532 111 22 33\n05441112233");
    withWindow(QString(), [&] {
        numbers()->clear();
        ui.prompter().clear();
        ui.sms->pasteNumbers(false);
    });
    // 24 is the length of the finished list, two numbers of 11 digits with a semicolon each. 27 is
    // the same with the three spaces of the first number still in it.
    EXPECT_EQ(ui.prompter().infos(), (QStringList{"27", "27", "24"}));
    ui.prompter().clear();
    withWindow(QString(), [&] {
        numbers()->clear();
        ui.prompter().clear();
        // With true the numbers are pasted without the length messages; the resulting list is the
        // same.
        ui.sms->pasteNumbers(true);
        EXPECT_EQ(numbers()->toPlainText(), QStringLiteral("05321112233;05441112233;"));
    });
    EXPECT_TRUE(ui.prompter().infos().isEmpty());
}

TEST_F(ComposeTest, GroupItems)
{
    // Queued before the window opens, because saveAsNewGroup asks for the name and waits for the
    // answer.
    ui.fx.prompter.queueInput(QStringLiteral("Yeni Veliler"));
    withWindow(QStringLiteral("05321112233;5441112233;"), [&] { ui.sms->saveAsNewGroup(); });
    EXPECT_EQ(ui.prompter().infos().last(), QStringLiteral("2/0 numara telefon numarası, Yeni grup olarak kaydedildi, "));
    EXPECT_EQ(
        ui.store().contacts().scalar(QStringLiteral("SELECT telAdedi FROM gruplar WHERE Grupadi='Yeni Veliler'")).toInt(), 2);

    // An empty name is refused with a message.
    ui.fx.prompter.queueInput(QString());
    withWindow(QStringLiteral("05321112233;"), [&] { ui.sms->saveAsNewGroup(); });
    EXPECT_EQ(ui.prompter().infos().last(), QStringLiteral("Yeni grup adı boş bırakılamaz..."));

    // Add to the group "Servis" (second row), chosen in the group chooser.
    withWindow(QStringLiteral("05051112200;"), [&] {
        // Set up before addToGroup, which does not return until the chooser is closed. The timer
        // then fires inside the chooser's own event loop and makes the choice.
        QTimer::singleShot(0, ui.sms->groupChooser(), [&] {
            ui.sms->groupChooser()->grid()->selectRow(1);
            ui.sms->groupChooser()->accept();
        });
        ui.sms->addToGroup();
    });
    // The total is 2 because "Servis" already held one number. The new one is appended behind it.
    EXPECT_EQ(ui.prompter().infos().last(),
              QStringLiteral("Numaralar Servis grubuna eklendi, grupta toplam 2 adet numara oldu"));
    EXPECT_EQ(
        ui.store().contacts().scalar(QStringLiteral("SELECT Telefonlar FROM gruplar WHERE Grupadi='Servis'")).toString(),
        QStringLiteral("05321119999;05051112200;"));

    withWindow(QString(), [&] {
        QTimer::singleShot(0, ui.sms->groupChooser(), [&] {
            ui.sms->groupChooser()->grid()->selectRow(0);
            ui.sms->groupChooser()->accept();
        });
        ui.sms->takeFromGroup();
        EXPECT_EQ(numbers()->toPlainText(), QStringLiteral("05321112233;5441112233;"));
    });
}

TEST_F(ComposeTest, PlaceholderItemsAreTypedAtTheCaret)
{
    withWindow(QString(), [&] {
        messageBox()->setPlainText(QStringLiteral("Sayın  velisi"));
        QTextCursor c = messageBox()->textCursor();
        // Position 6 lies behind "Sayın" and its first space, so the placeholder lands between the
        // two spaces and keeps one on each side.
        c.setPosition(6);
        messageBox()->setTextCursor(c);
        ui.sms->insertPlaceholder(QStringLiteral("AdiSoyadi"));
        EXPECT_EQ(messageBox()->toPlainText(), QStringLiteral("Sayın <# AdiSoyadi #> velisi"));
    });
}

TEST_F(ComposeTest, ReadyMessagesAndHistoryMenus)
{
    // The menu shows the file name without its extension, so this file must appear as "Toplantı".
    textfile::write(ui.ctx->folder().dataFile(QStringLiteral("Toplantı.hmj")), QStringLiteral("Veli toplantısı yarın"));
    // A sending writes the history; the window reads it when made.
    withWindow(QStringLiteral("05321112233;"), [&] {
        // Keeps the İ. With the box off, the first press would merely replace the letter and
        // nothing would reach the history.
        box("CheckBox4")->setChecked(true);
        messageBox()->setPlainText(QStringLiteral("İlk mesaj"));
        press();
    });
    TsmsForm second(*ui.ctx, *ui.gateway, ui.form1.get());
    QStringList ready;
    for (QAction *a : second.readyMenu()->actions())
        ready << a->text();
    EXPECT_TRUE(ready.contains(QStringLiteral("Toplantı")));
    ASSERT_FALSE(second.historyMenu()->actions().isEmpty());
    EXPECT_EQ(second.historyMenu()->actions().first()->toolTip(), QStringLiteral("İlk mesaj"));
    for (QAction *a : second.readyMenu()->actions())
        if (a->text() == u"Toplantı")
            a->trigger();
    EXPECT_EQ(child<QPlainTextEdit>(&second, QStringLiteral("Memo1"))->toPlainText(),
              QStringLiteral("Veli toplantısı yarın"));
}

TEST_F(ComposeTest, NoAccountStopsBeforeAnything)
{
    // The account is checked before a row is written: without a user name the press ends in a
    // message and the log stays empty.
    ui.ctx->account.kullaniciAdi.clear();
    withWindow(QStringLiteral("05321112233;"), [&] {
        messageBox()->setPlainText(QStringLiteral("x"));
        press();
    });
    EXPECT_TRUE(ui.prompter().infos().last().startsWith(QStringLiteral("Sms gönderim ayarlarınız yapılmamış!!!")));
    EXPECT_EQ(ui.store().contacts().scalar(QStringLiteral("SELECT count(*) FROM mesajlar")).toInt(), 0);
}

TEST_F(ComposeTest, ListLongerThanOneFieldGoesInPartsWithoutCuttingAnyone)
{
    // 1500 recipients cost 1500, more than the starting credit of 1000.
    ui.sim->setCredit(1000000);
    QString list;
    // An entry has 34 characters plus twice the digits of i, so i = 0 gives 36. The whole list
    // comes to 60,780 characters and has to be split.
    for (int i = 0; i < 1500; ++i)
        list += QStringLiteral("05999%1\"%2_Öğrenci Adı Soyadı %2\";").arg(100000 + i).arg(i);
    withWindow(list, [&] {
        box("CheckBox1")->setChecked(false);
        messageBox()->setPlainText(QStringLiteral("Duyuru"));
        press();
    });
    QString sent;
    int requests = 0;
    for (const auto &r : ui.sim->journal()) {
        if (r.path != u"/zzz_get60.php")
            continue;
        ++requests;
        const QString to = field(r.fields, QStringLiteral("to"));
        EXPECT_LE(to.size(), gateway::MaxValueLength);
        sent += to;
    }
    EXPECT_EQ(requests, 2);
    // Joining the parts in the order they were sent must give the list back. A lost, doubled,
    // reordered or cut recipient would show up here.
    EXPECT_EQ(sent, list);
    // Each part gets its own row, and together the rows count all 1500 recipients.
    EXPECT_EQ(ui.store().contacts().firstColumn(QStringLiteral("SELECT durumu FROM mesajlar")),
              (QVariantList{durum::AcceptedByHand, durum::AcceptedByHand}));
    EXPECT_EQ(ui.store().contacts().scalar(QStringLiteral("SELECT sum(mesajadedi) FROM mesajlar")).toInt(), 1500);
    EXPECT_TRUE(ui.prompter().infos().last().startsWith(
        QStringLiteral("Liste, sunucunun bir seferde kabul ettiğinden uzun olduğu için 2 parça halinde gönderildi:\r\r") +
        sentlog::MsgSent));
    EXPECT_EQ(ui.sim->credit(), 1000000 - 1500);
}

TEST_F(ComposeTest, PartsSummaryLeadsWithWhatFailed)
{
    ui.sim->setCredit(1000); // enough for the first part only
    QString list;
    for (int i = 0; i < 1500; ++i)
        list += QStringLiteral("05999%1\"%2_Öğrenci Adı Soyadı %2\";").arg(100000 + i).arg(i);
    withWindow(list, [&] {
        box("CheckBox1")->setChecked(false);
        messageBox()->setPlainText(QStringLiteral("Duyuru"));
        press();
    });
    // The failure has to open the summary, so that a user who reads just the first line learns
    // that not everything went out.
    const QString summary = ui.prompter().infos().last();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("2 parçadan 1'i gönderilemedi.\r"))) << summary.toStdString();
    EXPECT_FALSE(summary.startsWith(QStringLiteral("Liste")));
    EXPECT_TRUE(summary.contains(QStringLiteral("2. parça (")));
    // Ordered by id, the rows follow the order of the parts: the first was accepted, the second
    // refused for lack of credit.
    EXPECT_EQ(ui.store().contacts().firstColumn(QStringLiteral("SELECT durumu FROM mesajlar ORDER BY id")),
              (QVariantList{durum::AcceptedByHand, durum::Refused}));
}

TEST_F(ComposeTest, LargePersonalisedSendingKeepsEveryValueWithItsRecipient)
{
    ui.sim->setCredit(1000000);
    Database &db = ui.store().contacts();
    {
        // One transaction for the 1000 inserts and the marks avoids a commit per row. The block
        // ends it before the window reads the students.
        Database::Transaction tx(db);
        for (int i = 0; i < 1000; ++i)
            db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1) VALUES (?,?,?,?)"),
                    {5000 + i, QStringLiteral("Uzun Adlı Öğrenci %1").arg(i), QStringLiteral("12Z"),
                     QStringLiteral("05999%1").arg(200000 + i)});
        test::setMarks(db, QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino >= 5000"));
        tx.commit();
    }
    // withClass is not used because the marks are already set above, by student number.
    whileModal(
        ui.sms.get(),
        [&] {
            box("CheckBox1")->setChecked(false);
            messageBox()->setPlainText(QStringLiteral("Sayin <# AdiSoyadi #>"));
            press();
        },
        [&] {
            ui.form1->secim().dizeyiHazirla(QStringLiteral("telefon1"), [&](const QString &l) { ui.sms->smsHazirla(l); });
        });
    int requests = 0;
    for (const auto &r : ui.sim->journal()) {
        if (r.path != u"/zzz_get62.php")
            continue;
        ++requests;
        const QStringList to = field(r.fields, QStringLiteral("to")).split(u';', Qt::SkipEmptyParts);
        const QStringList names = field(r.fields, QStringLiteral("a1")).split(u'#');
        // Stops the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(to.size(), names.size());
        // The label in "to" contains the student's name, so it shows whether the value at the same
        // position belongs to that recipient. A split at different places in the two fields would
        // break the match.
        for (int i = 0; i < to.size(); ++i)
            EXPECT_TRUE(to[i].contains(names[i])) << to[i].toStdString();
    }
    // The recipients alone make 39,890 characters, while the names are well below that. Both
    // fields must still be split at the same recipient.
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(ui.sim->credit(), 1000000 - 1000);
}

TEST_F(ComposeTest, PreviewShowsTheCurrentStudentWhileHeld)
{
    TableView &v = ui.store().teldefteri();
    // The preview takes its values from the current row of this view, so the row is chosen before
    // the window opens.
    v.locate(QStringLiteral("ogrencino"), 102);
    withWindow(QString(), [&] {
        messageBox()->setPlainText(QStringLiteral("Sayın <# AdiSoyadi #> velisi, <# BUGÜN #>"));
        auto *preview = child<QPushButton>(ui.sms.get(), QStringLiteral("SpeedButton5"));
        // Pressing without releasing keeps the button held, and the release below must bring back
        // the text with its placeholders.
        QTest::mousePress(preview, Qt::LeftButton);
        EXPECT_EQ(messageBox()->toPlainText(), QStringLiteral("Sayın Ayşe Kaya velisi, 15.12.2026"));
        QTest::mouseRelease(preview, Qt::LeftButton);
        EXPECT_EQ(messageBox()->toPlainText(), QStringLiteral("Sayın <# AdiSoyadi #> velisi, <# BUGÜN #>"));
    });
}

TEST_F(ComposeTest, PlaceholderWithAKeyNameCharacterIsTypedAsItIs)
{
    // The typing goes through the keystroke notation: a broken sequence says so in its own box.
    withWindow(QString(), [&] {
        messageBox()->clear();
        // Keystrokes go to the widget that has the focus, so without this the text could end up
        // elsewhere.
        messageBox()->setFocus();
        // Braces, + and % have a meaning of their own in the SendKeys notation and have to be
        // escaped to arrive as plain characters.
        ui.sms->insertPlaceholder(QStringLiteral("Ad{Soyad}+%"));
        EXPECT_EQ(messageBox()->toPlainText(), QStringLiteral("<# Ad{Soyad}+% #>"));
    });
    for (const auto &r : ui.prompter().records())
        EXPECT_NE(r.title, QStringLiteral("SendKeys"));
}

// While a part is out, the sending panel's "Durdur" takes a click and the rest of the sending
// waits; a click on the send button meanwhile starts nothing.
TEST_F(ComposeTest, DurdurStopsASendingInPartsBeforeItsNextPart)
{
    // The first two numbers take 12 + 11 = 23 characters and a third would make 35. The last two
    // take 12 + 13 = 25, so there are two parts.
    ui.sms->sendRun().setFieldLimit(30); // two numbers a part
    ui.sim->setAnswerDelay(300);
    QPushButton *stop = nullptr;
    withWindow(QStringLiteral("05321112233;5441112233;05051112200;905551112299;"), [&] {
        box("CheckBox1")->setChecked(false);
        messageBox()->setPlainText(QStringLiteral("Yarin veli toplantisi var"));
        stop = child<QPushButton>(child<QWidget>(ui.sms.get(), QStringLiteral("Panel1")), QStringLiteral("Button_Durdur"));
        ASSERT_NE(stop, nullptr);
        // 100 ms falls well inside the 300 ms the first part waits for its answer, so both clicks
        // arrive while the sending is running.
        QTimer::singleShot(100, [&] {
            EXPECT_TRUE(stop->isVisible());
            press();
            QTest::mouseClick(stop, Qt::LeftButton);
        });
        ui.prompter().clear();
        press();
    });
    ui.sim->setAnswerDelay(0);
    int sends = 0;
    for (const auto &r : ui.sim->journal())
        sends += r.path == QStringLiteral("/zzz_get60.php");
    // The part already under way is finished; the stop takes effect before the next request.
    EXPECT_EQ(sends, 1);
    // The summary is the single message. The click on the send button is held back by the window
    // and does not even produce the busy message that a direct call of the handler gives.
    EXPECT_EQ(ui.prompter().infos().size(), 1) << ui.prompter().infos().join(u'|').toStdString();
    EXPECT_TRUE(ui.prompter().infos().last().startsWith(QStringLiteral("2 parçadan 1'i gönderim durdurulduğu için "
                                                                       "gönderilmedi.\r")))
        << ui.prompter().infos().last().toStdString();
    // The part that was held back still gets a row with its two numbers, so the log shows who did
    // not receive the text.
    EXPECT_EQ(log().text(u"durumu"), durum::Refused);
    EXPECT_EQ(log().text(u"kime"), QStringLiteral("05051112200;905551112299;"));
    EXPECT_FALSE(stop->isEnabled());
}
