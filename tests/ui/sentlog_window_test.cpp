/*
 * These tests drive the window of logged sendings against a simulated gateway and check what
 * reaches the database, the main window and the compose window. The fixture sends a message
 * through the gateway, then writes the log row by hand with the answered id, so a later status
 * query asks about a sending the simulator knows. The delivery delay chosen at construction
 * decides whether such a query finds the message delivered or still waiting. Rows go in by plain
 * SQL, so a test that reads them through the shared table view first needs that view reopened or
 * refreshed.
 */
#include "uiharness.h"

#include "core/tableview.h"
#include "messaging/answers.h"
#include "messaging/sentlog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {
class SentLogWindowTest : public ::testing::Test {
protected:
    // The options are built by a static method because they are needed while `ui` is still being
    // constructed.
    explicit SentLogWindowTest(double delay = 0) : ui(options(delay)) {}
    static UiHarness::Options options(double delay)
    {
        UiHarness::Options o{true, {}, seedSchool, true};
        o.sim.deliveryDelay = delay;
        return o;
    }
    // A sending made at the gateway, logged as the absence windows log theirs.
    QString logged(const QString &to, const QString &when, const QString &state)
    {
        // The state and time written to the log come from the caller, not from the gateway's
        // answer, so a test can log a sending as waiting or as made on another day.
        gateway::PlainSend r;
        r.kadi = QStringLiteral("okul");
        r.sf = QStringLiteral("gizli");
        r.msjj = QStringLiteral("Devamsızlık bildirimi");
        r.to = to;
        const QString id = answer::gatewayId(ui.gateway->send(r));
        ui.store().contacts().exec(QStringLiteral("INSERT INTO mesajlar (tarihsaat, mesaj, mesajadedi, durumu, pus_id, kime) "
                                                  "VALUES (?, ?, 2, ?, ?, ?)"),
                                   {when, r.msjj, state, id, to});
        return id;
    }
    UiHarness ui;
};

// The long delay keeps every sending of these tests undelivered for their whole run.
class SentLogWaitingTest : public SentLogWindowTest {
protected:
    SentLogWaitingTest() : SentLogWindowTest(3600) {}
};
} // namespace

TEST_F(SentLogWindowTest, RefreshClosesTodaysWaitingRowsAndStopsTheTimer)
{
    logged(QStringLiteral("05321112233;05051112200;"), QStringLiteral("2026-12-15 09:00:00"), durum::Waiting);
    // Yesterday's row must stay waiting: the refresh asks only about today's sendings.
    logged(QStringLiteral("05441112233;"), QStringLiteral("2026-12-14 09:00:00"), durum::Waiting);
    // Started by hand, so that finding it inactive later proves the refresh stopped it.
    ui.form1->TimerYenile()->start();
    ui.form64->durumuYenile();
    const auto rows = [&](const char *sql) { return ui.store().contacts().firstColumn(QString::fromLatin1(sql)); };
    EXPECT_EQ(rows("SELECT durumu FROM mesajlar ORDER BY id"), (QVariantList{durum::Closed, durum::Waiting}));
    EXPECT_EQ(rows("SELECT iletilen FROM mesajlar ORDER BY id").first(), 1);
    EXPECT_EQ(rows("SELECT kapali FROM mesajlar ORDER BY id").first(), 1);
    EXPECT_FALSE(ui.form1->TimerYenile()->isActive());
    EXPECT_FALSE(ui.form1->pendingLabel()->isVisibleTo(ui.form1.get()));
    // The log stays filtered to today's rows.
    EXPECT_EQ(ui.store().mesajlar().rowCount(), 1);
}

TEST_F(SentLogWaitingTest, StillWaitingRowsKeepTheLabel)
{
    logged(QStringLiteral("05321112233;"), QStringLiteral("2026-12-15 09:00:00"), durum::Waiting);
    // Only the first row counts as waiting, hence "1 adet" below although two rows are logged for
    // today.
    logged(QStringLiteral("05441112233;"), QStringLiteral("2026-12-15 09:30:00"), durum::AcceptedByHand);
    ui.form1->TimerYenile()->start();
    ui.form64->durumuYenile();
    EXPECT_EQ(ui.form1->pendingLabel()->text(), QStringLiteral("1 adet bekleyen SMS var..."));
    EXPECT_TRUE(ui.form1->pendingLabel()->isVisibleTo(ui.form1.get()));
    EXPECT_TRUE(ui.form1->TimerYenile()->isActive());
    // The checks of the window's buttons tell their answer, for the current row.
    ui.store().mesajlar().first();
    ui.form64->runCheck(DeliveryCheck::Waiting);
    EXPECT_EQ(ui.prompter().infos().last(), QStringLiteral("cevap:OLUMLU\r05321112233"));
    ui.form64->runCheck(DeliveryCheck::Delivered);
    // The same undelivered row answers yes to the waiting check, with its number after the
    // carriage return, and no to the delivered check, without a number.
    EXPECT_EQ(ui.prompter().infos().last(), QStringLiteral("cevap :OLUMSUZ"));
}

TEST_F(SentLogWindowTest, ResendPutsTheSelectedListsAndTheMessageIntoTheComposeWindow)
{
    logged(QStringLiteral("05321112233;"), QStringLiteral("2026-12-15 09:00:00"), durum::Accepted);
    logged(QStringLiteral("05441112233;"), QStringLiteral("2026-12-15 09:30:00"), durum::Accepted);
    TableView &log = ui.store().mesajlar();
    log.close();
    log.open();
    QTableView *grid = ui.form64->grid();
    grid->selectRow(1);
    // Adds row 0 to the selection without moving the current row, which selectRow has set to row
    // 1.
    grid->selectionModel()->select(grid->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QString numbers, message;
    whileModal(
        ui.sms.get(),
        [&] {
            numbers = child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo3"))->toPlainText();
            message = child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo1"))->toPlainText();
        },
        [&] { ui.form64->Button2Click(); });
    // Each list gets a semicolon in front and keeps its own closing one, which gives the double
    // semicolon where the two meet.
    EXPECT_EQ(numbers, QStringLiteral(";05441112233;;05321112233;"));
    EXPECT_EQ(message, QStringLiteral("Devamsızlık bildirimi"));
    // "Sil" deletes the current row at once.
    ui.form64->Button1Click();
    // Two rows were selected and one is left, so the deletion follows the current row and not the
    // selection.
    EXPECT_EQ(ui.store().contacts().scalar(QStringLiteral("SELECT count(*) FROM mesajlar")).toInt(), 1);
}
