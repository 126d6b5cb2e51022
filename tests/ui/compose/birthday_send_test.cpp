/*
 * Sends birthday messages through the real compose window and reads what reached the gateway
 * simulator. The fixture gives three marked students a birth date and leaves a fourth without one,
 * then each test triggers a menu command that opens the compose window as a modal dialog.
 * sendThrough works inside that dialog: it checks the birthday mode, fills in the text, queues the
 * answer to the question and presses send. The requests in the simulator's journal, the messages
 * shown and the sent log then tell what happened.
 */
#include "ui/uiharness.h"

#include "contacts/birthdays.h"
#include "core/tableview.h"
#include "messaging/sentlog.h"
#include "support/marking.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {
class BirthdaySendTest : public ::testing::Test {
protected:
    BirthdaySendTest() : ui(UiHarness::Options{true, {}, seedSchool, true})
    {
        // 15 December 2026, 10:00. Ali and Zeynep on 20 December, Ayşe on 1 March, Elif unknown.
        Database &db = ui.store().contacts();
        // Only day and month count. Seen from 15 December 2026, 20 December is still to come in
        // 2026, while 1 March has passed and falls in 2027.
        db.exec(QStringLiteral("UPDATE teldefteri SET dogumgunu='2010-12-20 00:00:00' WHERE ogrencino IN (101, 103)"));
        db.exec(QStringLiteral("UPDATE teldefteri SET dogumgunu='2011-03-01 00:00:00' WHERE ogrencino=102"));
        // Elif, 105, is marked on purpose although she has no birth date, so that the tests can
        // see her being named and left out.
        test::setMarks(db, QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino IN (101, 102, 103, 105)"));
        // The rows were changed by SQL behind the table view's back, so it has to read them again
        // before a window uses it.
        ui.store().teldefteri().refresh();
    }
    // Compares the whole caption and looks one level deep, not into submenus. A missing command
    // gives null, which sendThrough turns into a failure.
    QAction *menuCommand(const QString &caption)
    {
        for (QAction *menu : ui.form1->menuBar()->actions())
            for (QAction *a : menu->menu()->actions())
                if (a->text() == caption)
                    return a;
        return nullptr;
    }
    // The prefix takes in zzz_get62.php as well as its sibling scripts and leaves other requests
    // out. The journal's order is kept, so index 0 is the earliest sending.
    QList<GatewaySim::Request> sends()
    {
        QList<GatewaySim::Request> out;
        for (const auto &r : ui.sim->journal())
            if (r.path.startsWith(QStringLiteral("/zzz_get6")))
                out << r;
        return out;
    }
    // Opens the compose window through `command`, writes `text` and presses send, answering
    // the question with `yes`.
    void sendThrough(QAction *command, const QString &text, bool yes, const std::function<void()> &check = {})
    {
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        // Triggering the command blocks until the window closes, so the steps are handed to
        // whileModal to run while it is open, and the command itself comes last.
        whileModal(
            ui.sms.get(),
            [&] {
                EXPECT_TRUE(ui.sms->onBirthdays());
                EXPECT_TRUE(child<QLabel>(ui.sms.get(), QStringLiteral("Label_DogumGunu"))->isVisible());
                auto *picker = child<QDateTimeEdit>(ui.sms.get(), QStringLiteral("DateTimePicker1"));
                // The picker offers a time without a date, because the day of each sending comes
                // from the birth dates.
                EXPECT_EQ(picker->displayFormat(), QStringLiteral("HH:mm"));
                EXPECT_EQ(picker->time(), QTime(9, 0));
                child<QCheckBox>(ui.sms.get(), QStringLiteral("CheckBox1"))->setChecked(false);
                child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo1"))->setPlainText(text);
                // Runs after the text is in and before send is pressed, so a test can look at or
                // change the window in its final state.
                if (check)
                    check();
                // Drops what was said while the window opened, so afterwards the prompter holds
                // just what the send button caused.
                ui.prompter().clear();
                ui.prompter().queueAsk(yes);
                QTest::mouseClick(child<QPushButton>(ui.sms.get(), QStringLiteral("BitBtn1")), Qt::LeftButton);
            },
            [&] { command->trigger(); });
    }
    UiHarness ui;
};
} // namespace

// Ali and Zeynep share 20 December and go out in one request, Ayşe gets her own for 1 March: three
// students, two sendings. Elif is reported by name first.
TEST_F(BirthdaySendTest, EachBirthDayGetsItsOwnSendingOnThatDay)
{
    sendThrough(menuCommand(QStringLiteral("Seçilenlere doğum günlerinde iletilmek üzere SMS gönder")),
                QStringLiteral("Dogum gununuz kutlu olsun"), true);
    const QStringList asked = ui.prompter().texts();
    EXPECT_TRUE(asked.contains(QStringLiteral(
        "Mesajınız 3 öğrenciye doğum günlerinde iletilmek üzere 2 ayrı gönderim olarak gönderilecek (ilki 20.12.2026 "
        "09:00, sonuncusu 01.03.2027 09:00).\rHer gönderim, gönderilen mesajlarda ayrı bir kayıt olacaktır.\rDevam "
        "edilsin mi?")));
    const QStringList told = ui.prompter().infos();
    ASSERT_EQ(told.size(), 2) << told.join(u'|').toStdString();
    EXPECT_EQ(told[0], birthdays::withoutDateText({QStringLiteral("Elif Çelik")}));
    EXPECT_TRUE(told[1].startsWith(QStringLiteral("2 doğum günü gönderiminin tümü sunucuya iletildi; mesaj 3 öğrenciye "
                                                  "doğum gününde ulaşacak.\r\rmesaj(lar) başarı ile gönderildi...")))
        << told[1].toStdString();

    const auto requests = sends();
    ASSERT_EQ(requests.size(), 2);
    // Day, month, year, hour and minute without separators: 201220260900 is 20.12.2026 09:00.
    EXPECT_EQ(field(requests[0].fields, QStringLiteral("ilktarih")), QStringLiteral("201220260900"));
    EXPECT_EQ(field(requests[0].fields, QStringLiteral("to")),
              QStringLiteral("05321112233\"101_Ali Yılmaz\";05051112200\"103_Zeynep Şahin\";"));
    EXPECT_EQ(field(requests[1].fields, QStringLiteral("ilktarih")), QStringLiteral("010320270900"));
    EXPECT_EQ(field(requests[1].fields, QStringLiteral("to")), QStringLiteral("5441112233\"102_Ayşe Kaya\";"));
    EXPECT_EQ(field(requests[1].fields, QStringLiteral("msjj")), QStringLiteral("Dogum gununuz kutlu olsun"));

    TableView &log = ui.store().mesajlar();
    log.open();
    ASSERT_EQ(log.rowCount(), 2);
    // The log has one row per sending, and the last row is the March one.
    log.last();
    EXPECT_EQ(log.text(u"kime"), QStringLiteral("5441112233\"102_Ayşe Kaya\";"));
    EXPECT_EQ(log.text(u"durumu"), durum::Accepted);
    // Back to an ordinary compose window.
    EXPECT_FALSE(ui.sms->onBirthdays());
    EXPECT_EQ(child<QDateTimeEdit>(ui.sms.get(), QStringLiteral("DateTimePicker1"))->displayFormat(),
              QStringLiteral("dd MMMM yyyy dddd HH:mm"));
}

// The second phone is given to Ayşe alone, so the other marked students drop out and one request
// is left. The placeholder in the text makes it a personalised sending, with her name in field a1.
TEST_F(BirthdaySendTest, PersonalisedThroughTheSecondPhoneFromTheSidePanel)
{
    ui.store().contacts().exec(QStringLiteral("UPDATE teldefteri SET Telefon2='05441110000' WHERE ogrencino=102"));
    QAction *second = nullptr;
    for (QMenu *m : ui.form1->findChildren<QMenu *>(QStringLiteral("PopupMenu_Gonder")))
        for (QAction *a : m->actions())
            if (a->text() == QStringLiteral("Seçilenlere Doğum Tarihlerinde iletilmek üzere SMS Gönder(2. Telefona)"))
                second = a;
    sendThrough(second, QStringLiteral("Iyi ki dogdun <# AdiSoyadi #>"), true);
    const auto requests = sends();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, QStringLiteral("/zzz_get62.php"));
    // This is the number from Telefon2, not her first one, 5441112233.
    EXPECT_EQ(field(requests[0].fields, QStringLiteral("to")), QStringLiteral("05441110000\"102_Ayşe Kaya\";"));
    EXPECT_EQ(field(requests[0].fields, QStringLiteral("a1")), QStringLiteral("Ayşe Kaya"));
    EXPECT_EQ(field(requests[0].fields, QStringLiteral("ilktarih")), QStringLiteral("010320270900"));
}

TEST_F(BirthdaySendTest, NothingIsSentWhenTheUserSaysNoOrNobodyHasABirthDate)
{
    QAction *command = menuCommand(QStringLiteral("Seçilenlere doğum günlerinde iletilmek üzere SMS gönder"));
    // The same students and text as a real sending, but the question is answered with no.
    sendThrough(command, QStringLiteral("Kutlu olsun"), false);
    EXPECT_TRUE(sends().isEmpty());

    test::setMarks(ui.store().contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino=105"));
    // Marking 105 does not unmark the others, so a second call is needed to leave Elif as the sole
    // marked student.
    test::setMarks(ui.store().contacts(), QStringLiteral("teldefteri"), false, QStringLiteral("ogrencino<>105"));
    sendThrough(command, QStringLiteral("Kutlu olsun"), true);
    EXPECT_EQ(ui.prompter().infos(),
              (QStringList{birthdays::withoutDateText({QStringLiteral("Elif Çelik")}), birthdays::MsgNoBirthDates}));
    EXPECT_TRUE(sends().isEmpty());

    // Numbers typed into the box cannot be greeted on a birthday.
    test::setMarks(ui.store().contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino=101"));
    // The added number belongs to no student and so has no birth date; the whole sending is
    // refused, even for Ali, who has one.
    sendThrough(command, QStringLiteral("Kutlu olsun"), true, [&] {
        child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo3"))->appendPlainText(QStringLiteral("05001112233;"));
    });
    EXPECT_EQ(ui.prompter().infos(), QStringList{birthdays::MsgNumbersChanged});
    EXPECT_TRUE(sends().isEmpty());
}
