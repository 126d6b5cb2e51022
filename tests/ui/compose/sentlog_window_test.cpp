/*
 * Fills the sent log, works the log window on it and checks the table, the grid, the prompter and
 * the gateway simulator afterwards. Rows come either from a real request to the simulator, whose
 * id is stored so that later state checks can find it, or straight from SQL where a test needs a
 * state of its own. Rows dated 2026-12-15 count as today's, and those of the day before show what
 * the day filter leaves out. An insert does not show in the open view by itself: tests that read
 * the view reopen it or call durumuYenile first. Resending leads on into the compose window, which
 * is modal and is therefore worked from callbacks.
 */
#include "ui/uiharness.h"

#include "core/database.h"
#include "core/tableview.h"
#include "messaging/answers.h"
#include "messaging/sentlog.h"
#include "messaging/sentlogview.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {
// The simulator's delivery delay has to be known before the harness is built, so it comes in
// through the constructor. At the default of 0 a sending has its final state as soon as it is
// asked about.
class SentLogWindowTest : public ::testing::Test {
protected:
    explicit SentLogWindowTest(double delay = 0) : ui(options(delay)) {}
    // Static because it runs while the harness member is still being constructed.
    static UiHarness::Options options(double delay)
    {
        UiHarness::Options o{true, {}, seedSchool, true};
        o.sim.deliveryDelay = delay;
        return o;
    }
    // A sending made at the gateway, logged as the absence windows log theirs.
    QString logged(const QString &to, const QString &when, const QString &state)
    {
        gateway::PlainSend r;
        r.kadi = QStringLiteral("okul");
        r.sf = QStringLiteral("gizli");
        r.msjj = QStringLiteral("Devamsızlık bildirimi");
        r.to = to;
        // The id from the simulator's answer goes into pus_id. Without it a state check could not
        // be matched to this sending.
        const QString id = answer::gatewayId(ui.gateway->send(r));
        ui.store().contacts().exec(QStringLiteral("INSERT INTO mesajlar (tarihsaat, mesaj, mesajadedi, durumu, pus_id, kime) "
                                                  "VALUES (?, ?, 2, ?, ?, ?)"),
                                   {when, r.msjj, state, id, to});
        return id;
    }
    UiHarness ui;
};

// The same fixture with a delay long enough that nothing is delivered while a test runs.
class SentLogWaitingTest : public SentLogWindowTest {
protected:
    SentLogWaitingTest() : SentLogWindowTest(3600) {}
};
} // namespace

// Both rows are waiting, but the refresh may touch only the one of today.
TEST_F(SentLogWindowTest, RefreshClosesTodaysWaitingRowsAndStopsTheTimer)
{
    logged(QStringLiteral("05321112233;05051112200;"), QStringLiteral("2026-12-15 09:00:00"), durum::Waiting);
    logged(QStringLiteral("05441112233;"), QStringLiteral("2026-12-14 09:00:00"), durum::Waiting);
    ui.form1->TimerYenile()->start();
    ui.form64->durumuYenile();
    const auto rows = [&](const char *sql) { return ui.store().contacts().firstColumn(QString::fromLatin1(sql)); };
    EXPECT_EQ(rows("SELECT durumu FROM mesajlar ORDER BY id"), (QVariantList{durum::Closed, durum::Waiting}));
    // The two numbers of the row end differently: the simulator delivers to …33 and reports …00 as
    // closed. So one is counted in iletilen and one in kapali, and with nobody left waiting the
    // row is closed.
    EXPECT_EQ(rows("SELECT iletilen FROM mesajlar ORDER BY id").first(), 1);
    EXPECT_EQ(rows("SELECT kapali FROM mesajlar ORDER BY id").first(), 1);
    // Yesterday's row is still waiting, yet it does not keep the timer running or the label
    // visible.
    EXPECT_FALSE(ui.form1->TimerYenile()->isActive());
    EXPECT_FALSE(ui.form1->pendingLabel()->isVisibleTo(ui.form1.get()));
    // The log stays filtered to today's rows.
    EXPECT_EQ(ui.store().mesajlar().rowCount(), 1);
}

// The counterpart of the test above: with deliveries held back, a refresh must leave the label and
// the timer on.
TEST_F(SentLogWaitingTest, StillWaitingRowsKeepTheLabel)
{
    logged(QStringLiteral("05321112233;"), QStringLiteral("2026-12-15 09:00:00"), durum::Waiting);
    logged(QStringLiteral("05441112233;"), QStringLiteral("2026-12-15 09:30:00"), durum::AcceptedByHand);
    ui.form1->TimerYenile()->start();
    ui.form64->durumuYenile();
    // The row accepted by hand is not counted, so two rows of today give 1.
    EXPECT_EQ(ui.form1->pendingLabel()->text(), QStringLiteral("1 adet bekleyen SMS var..."));
    EXPECT_TRUE(ui.form1->pendingLabel()->isVisibleTo(ui.form1.get()));
    EXPECT_TRUE(ui.form1->TimerYenile()->isActive());
    // The checks of the window's buttons tell their answer, for the current row.
    ui.store().mesajlar().first();
    // The same row is asked two opposite questions. Its number is still waiting, so the first
    // check lists it and the second finds nothing delivered.
    ui.form64->runCheck(DeliveryCheck::Waiting);
    EXPECT_EQ(ui.prompter().infos().last(), QStringLiteral("cevap:OLUMLU\r05321112233"));
    ui.form64->runCheck(DeliveryCheck::Delivered);
    EXPECT_EQ(ui.prompter().infos().last(), QStringLiteral("cevap :OLUMSUZ"));
}

// Selects two rows against their order in the log and looks at what the compose window receives.
TEST_F(SentLogWindowTest, ResendPutsTheSelectedListsAndTheMessageIntoTheComposeWindow)
{
    logged(QStringLiteral("05321112233;"), QStringLiteral("2026-12-15 09:00:00"), durum::Accepted);
    logged(QStringLiteral("05441112233;"), QStringLiteral("2026-12-15 09:30:00"), durum::Accepted);
    TableView &log = ui.store().mesajlar();
    // The rows were inserted behind the view's back; reopening it loads them into the grid.
    log.close();
    log.open();
    QTableView *grid = ui.form64->grid();
    grid->selectRow(1);
    // selectRow would replace the selection, so the second row is added through the selection
    // model.
    grid->selectionModel()->select(grid->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QString numbers, message;
    whileModal(
        ui.sms.get(),
        [&] {
            numbers = child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo3"))->toPlainText();
            message = child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo1"))->toPlainText();
        },
        [&] { ui.form64->Button2Click(); });
    // Each row's list is put in with a semicolon before it, and the lists end in one themselves,
    // hence the doubled sign in the middle. The order is that of selection: row 1, then row 0.
    EXPECT_EQ(numbers, QStringLiteral(";05441112233;;05321112233;"));
    EXPECT_EQ(message, QStringLiteral("Devamsızlık bildirimi"));
    // "Sil" deletes the current row at once.
    ui.form64->Button1Click();
    // One of the two rows is left, and no answer had to be queued for the deletion.
    EXPECT_EQ(ui.store().contacts().scalar(QStringLiteral("SELECT count(*) FROM mesajlar")).toInt(), 1);
}

// The reopened grid shows the rows in the order of insertion: row 0 has an answer, rows 1 and 2
// have none. A missing state must be treated like durum::Unknown.
TEST_F(SentLogWindowTest, RowsWithoutAnAnswerStandOutAndAskBeforeTheyAreSentAgain)
{
    logged(QStringLiteral("05321112233;"), QStringLiteral("2026-12-15 09:00:00"), durum::Accepted);
    // A time-out, and a sending cut short before its answer (no state, no gateway id).
    ui.store().contacts().exec(QStringLiteral("INSERT INTO mesajlar (tarihsaat, mesaj, mesajadedi, durumu, kime) "
                                              "VALUES ('2026-12-15 09:10:00', 'Toplantı', 1, ?, '05441112233;')"),
                               {durum::Unknown});
    ui.store().contacts().exec(QStringLiteral("INSERT INTO mesajlar (tarihsaat, mesaj, mesajadedi, kime) "
                                              "VALUES ('2026-12-15 09:20:00', 'Toplantı', 1, '05051112233;')"));
    TableView &log = ui.store().mesajlar();
    log.close();
    log.open();
    QTableView *grid = ui.form64->grid();
    const QAbstractItemModel *model = grid->model();
    const QString tip = QStringLiteral(
        "Bu gönderimin cevabı alınamadı (zaman aşımı ya da kopan bağlantı): mesaj gönderilmiş ve ücretlendirilmiş "
        "olabilir.\nTekrar göndermeden önce \"Webde görmek için tıklayınız\" düğmesiyle hesabınızın rapor sayfasından "
        "durumuna bakınız.");
    for (int row = 0; row < 3; ++row) {
        const bool unclear = row > 0;
        // The colour and the tip belong to the whole row, so every column is checked, and row 0
        // must have neither.
        for (int column = 0; column < model->columnCount(); ++column) {
            EXPECT_EQ(model->index(row, column).data(Qt::BackgroundRole).isValid(), unclear) << row << ' ' << column;
            EXPECT_EQ(model->index(row, column).data(Qt::ToolTipRole).toString(), unclear ? tip : QString()) << row;
        }
    }
    auto *note = child<QLabel>(ui.form64.get(), QStringLiteral("OutcomeUnknownNote"));
    // The note follows the current row: it is hidden on row 0 and comes back on the other two.
    for (int row = 0; row < 3; ++row) {
        grid->selectRow(row);
        EXPECT_EQ(note->isVisibleTo(ui.form64.get()), row > 0) << row;
    }
    EXPECT_EQ(note->text(), tip);

    // Sending again asks first; "Hayır" leaves the compose window closed.
    grid->selectRow(0);
    // Adds the two unclear rows to the answered one, so the count in the question can differ from
    // the number of rows selected.
    grid->selectionModel()->select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ui.prompter().queueAsk(false);
    ui.form64->Button2Click();
    ASSERT_EQ(ui.prompter().records().size(), 1u);
    EXPECT_EQ(ui.prompter().records()[0].kind, TestPrompter::Kind::Ask);
    // Three rows are selected but the question counts 2, because the accepted one has a known
    // outcome.
    EXPECT_EQ(ui.prompter().records()[0].text,
              QStringLiteral("Seçilen kayıtlardan 2 tanesinin sonucu belirsiz (cevap alınamadı): bu mesajlar gönderilmiş "
                             "ve ücretlendirilmiş olabilir.\rTekrar göndermeden önce \"Webde görmek için tıklayınız\" "
                             "düğmesiyle hesabınızın rapor sayfasından durumlarına bakınız.\rYine de tekrar göndermek "
                             "istiyor musunuz?"));
    EXPECT_FALSE(ui.sms->isVisible());
    // "Evet" sends them again as any other rows.
    ui.prompter().queueAsk(true);
    QString numbers;
    whileModal(
        ui.sms.get(), [&] { numbers = child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo3"))->toPlainText(); },
        [&] { ui.form64->Button2Click(); });
    // After a yes all three rows are taken, the unclear ones included.
    EXPECT_EQ(numbers, QStringLiteral(";05321112233;;05441112233;;05051112233;"));
}

// Covers the other form of recipient list, where entries begin with # and carry the number and
// name in quotes. One row is of today and one of yesterday, so both the day filter and the search
// have something to leave out.
TEST_F(SentLogWindowTest, ListSendingRowsNameTheirRecipientsCountEachStateAndCanBeSearched)
{
    gateway::ListSend l{QStringLiteral("okul"),
                        QStringLiteral("gizli"),
                        QString(),
                        QStringLiteral("devam bildirim"),
                        QStringLiteral("Ali bugün gelmedi|Ayşe geç kaldı|"),
                        QStringLiteral("#05321112233 \"101,Ali Yılmaz\"#05441112233 \"102,Ayşe Kaya\""),
                        QStringLiteral("nn"),
                        {}};
    const QString id = answer::gatewayId(ui.gateway->sendList(l));
    Database &db = ui.store().contacts();
    db.exec(QStringLiteral(
                "INSERT INTO mesajlar (tarihsaat, mesaj, mesajadedi, durumu, pus_id, kime) VALUES (?, ?, 1, ?, ?, ?)"),
            {QStringLiteral("2026-12-15 09:00:00"), QStringLiteral("devam bildirim"), durum::Waiting, id, l.to});
    // Eight notices of which the check found one delivered: the Part's "Kapandı" with its counts beside.
    QStringList eight;
    // arg() fills both places of %2, so i = 3 gives 05321112203 "203,Öğrenci 203".
    for (int i = 0; i < 8; ++i)
        eight << QStringLiteral("0532111220%1 \"%2,Öğrenci %2\"").arg(i).arg(200 + i);
    // This row was never sent to the simulator; its state and its single delivery are simply
    // written in.
    db.exec(QStringLiteral("INSERT INTO mesajlar (tarihsaat, mesaj, mesajadedi, durumu, pus_id, kime, iletilen) "
                           "VALUES (?, ?, 1, ?, '77', ?, 1)"),
            {QStringLiteral("2026-12-14 10:00:00"), QStringLiteral("dün"), durum::Closed, u'#' + eight.join(u'#')});

    ui.form64->durumuYenile(); // today's rows only
    TableView &log = ui.store().mesajlar();
    ASSERT_EQ(log.rowCount(), 1);
    log.first();
    ui.form64->runCheck(DeliveryCheck::Delivered);
    // The answer splits the list at each # and puts one recipient on a line.
    EXPECT_EQ(ui.prompter().infos().last(),
              QStringLiteral("cevap:OLUMLU\r05321112233 \"101,Ali Yılmaz\"\r05441112233 \"102,Ayşe Kaya\""));

    auto *grid = child<QTableView>(ui.form64.get(), QStringLiteral("DBGrid1"));
    ASSERT_NE(grid, nullptr);
    // The counts are the last column of the grid, so its index is taken from the column count.
    const int countsColumn = grid->model()->columnCount() - 1;
    EXPECT_EQ(grid->model()->headerData(countsColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Alıcılar ve durumları"));
    EXPECT_EQ(grid->model()->index(0, countsColumn).data().toString(), QStringLiteral("2 alıcı: 2 iletildi"));

    // The search box as a user types into it: a name, a day, then nothing.
    auto *search = child<QLineEdit>(ui.form64.get(), QStringLiteral("EditAra"));
    ASSERT_NE(search, nullptr);
    // The search starts on Return, not on each change of the text, so the helper replaces the old
    // text and then presses the key.
    const auto typeAndEnter = [&](const QString &text) {
        search->setFocus();
        search->selectAll();
        search->del();
        search->insert(text); // QTest types ASCII only; insert edits as typing does
        QTest::keyClick(search, Qt::Key_Return);
    };
    // The name occurs only in yesterday's row, so finding it shows that a search reaches past the
    // filter to today's rows.
    typeAndEnter(QStringLiteral("Öğrenci 203"));
    ASSERT_EQ(log.rowCount(), 1);
    // Of the eight recipients one is counted in iletilen and no other outcome is recorded, which
    // leaves 8 - 1 = 7 shown as waiting, although the row itself is closed.
    EXPECT_EQ(grid->model()->index(0, countsColumn).data().toString(), QStringLiteral("8 alıcı: 1 iletildi, 7 bekliyor"));
    // A day typed as day.month.year has to match the stored 2026-12-15.
    typeAndEnter(QStringLiteral("15.12.2026"));
    ASSERT_EQ(log.rowCount(), 1);
    EXPECT_EQ(log.text(u"mesaj"), QStringLiteral("devam bildirim"));
    // Lower case finds "Ayşe Kaya" in the recipients.
    typeAndEnter(QStringLiteral("ayşe"));
    EXPECT_EQ(log.rowCount(), 1);
    // An empty search lists the whole log, not just today's rows as before the first search.
    typeAndEnter(QString());
    EXPECT_EQ(log.rowCount(), 2);
}

// Rows of the day left waiting when the program was closed are asked about again from the start,
// not only after the next sending; behind an opening password once the user is in.
TEST(DeliveryTimerAtStart, RunsWhenTodaysLogHoldsAWaitingRow)
{
    // The last two fields are the expected state of the timer, when the main window opens and
    // after the login. Only a row that is both of today and waiting starts it, and an opening
    // password puts that off until afterLogin.
    const struct {
        const char *name;
        const char *when; // empty: no row
        QString state;
        bool password;
        bool atStart, afterLogin;
    } cases[] = {
        {"waiting today", "2026-12-15 08:10:00", durum::Waiting, false, true, true},
        {"waiting since yesterday", "2026-12-14 16:00:00", durum::Waiting, false, false, false},
        {"followed by hand", "2026-12-15 08:10:00", durum::ByHand, false, false, false},
        {"a compose sending", "2026-12-15 08:10:00", durum::Accepted, false, false, false},
        {"no row", "", QString(), false, false, false},
        {"waiting today, opening password", "2026-12-15 08:10:00", durum::Waiting, true, false, true},
    };
    for (const auto &c : cases) {
        UiHarness::Options o{false, {}, {}, true};
        // The row has to be in the database before the windows are built, because the timer is
        // decided while the main window opens. That is why it is written by the seed and not by
        // the test body.
        o.seed = [&c](Database &db) {
            seedSchool(db);
            if (*c.when)
                db.exec(QStringLiteral("INSERT INTO mesajlar (tarihsaat, mesaj, mesajadedi, durumu, pus_id, kime) "
                                       "VALUES (?, 'Devamsızlık bildirimi', 1, ?, '1000001', '05321112233')"),
                        {QString::fromLatin1(c.when), c.state});
            if (c.password)
                db.exec(QStringLiteral("UPDATE kullanicilar SET sifre='1234'"));
        };
        // At start: as the main window opens, before the opening password is asked.
        bool activeAtStart = false;
        // The harness calls this from its constructor, so the result is caught in a variable
        // declared before it. Reading the timer after construction would be too late for this
        // check.
        o.afterMainWindow = [&activeAtStart](ProgramWindows &w) { activeAtStart = w.form1->TimerYenile()->isActive(); };
        if (c.password)
            o.loginPassword = QStringLiteral("1234");
        UiHarness ui(o);
        EXPECT_EQ(activeAtStart, c.atStart) << c.name;
        ui.form1->afterLogin();
        EXPECT_EQ(ui.form1->TimerYenile()->isActive(), c.afterLogin) << c.name;
    }
}

// A sending the simulator reports on (…00 closed, …99 failed, the rest delivered): only the two it
// did not reach go into the compose window, with their tags, and from there to the gateway.
TEST_F(SentLogWindowTest, ResendUndeliveredTakesOnlyTheRecipientsNotReached)
{
    logged(QStringLiteral("05321112233\"101_Ali Yılmaz\";05051112200\"103_Zeynep Şahin\";905551112299\"105_Elif Çelik\";"),
           QStringLiteral("2026-12-15 09:00:00"), durum::Waiting);
    TableView &log = ui.store().mesajlar();
    log.close();
    log.open();
    ui.form64->grid()->selectRow(0);
    // Remembers the length of the journal, which already holds the sending made by logged, so that
    // only the requests of the resend are counted.
    const auto before = ui.sim->journal().size();
    QString numbers, message;
    // The state question runs its own event loop before the compose window opens: the window is
    // worked once the message that it opens next is shown.
    ui.prompter().onShow = [&](const TestPrompter::Record &r) {
        // The text stands for 3 recipients, 1 of them reached and 2 taken over. Other messages and
        // questions pass through here too and are ignored.
        if (r.text != sentlog::MsgUndeliveredTaken.arg(3).arg(1).arg(2))
            return;
        // The compose window is not open yet when this message is shown. The zero timer puts the
        // steps off until its modal loop runs.
        QTimer::singleShot(0, ui.sms.get(), [&] {
            numbers = child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo3"))->toPlainText();
            message = child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo1"))->toPlainText();
            child<QCheckBox>(ui.sms.get(), QStringLiteral("CheckBox4"))->setChecked(true); // Turkish letters kept
            ui.prompter().queueAsk(true); // the same text reached them today (accepted): yes
            QTest::mouseClick(child<QPushButton>(ui.sms.get(), QStringLiteral("BitBtn1")), Qt::LeftButton);
            // If the sending left the window open it is closed here; otherwise the click on
            // Button_Iletilmeyenler would not return.
            if (ui.sms->isVisible())
                static_cast<QDialog *>(ui.sms.get())->done(QDialog::Rejected);
        });
    };
    QTest::mouseClick(child<QPushButton>(ui.form64.get(), QStringLiteral("Button_Iletilmeyenler")), Qt::LeftButton);
    // The callback refers to local variables of this test, while the prompter belongs to the
    // harness and outlives them.
    ui.prompter().onShow = nullptr;
    // The numbers keep the spelling and the tags of the log, 90 included; only the delivered 101
    // is gone.
    EXPECT_EQ(numbers, QStringLiteral("05051112200\"103_Zeynep Şahin\";905551112299\"105_Elif Çelik\";"));
    EXPECT_EQ(message, QStringLiteral("Devamsızlık bildirimi"));
    EXPECT_TRUE(ui.prompter().infos().contains(sentlog::MsgUndeliveredTaken.arg(3).arg(1).arg(2)));
    // One state question (delivered numbers), then the sending itself.
    ASSERT_EQ(ui.sim->journal().size(), before + 2);
    // The first new request is the state question and the last is the sending, so the states were
    // asked for before the list was made.
    EXPECT_EQ(ui.sim->journal()[before].query.value(QStringLiteral("durum")).toString(), QStringLiteral("3491"));
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get60.php")).fields, QStringLiteral("to")),
              QStringLiteral("05051112200\"103_Zeynep Şahin\";905551112299\"105_Elif Çelik\";"));
}
