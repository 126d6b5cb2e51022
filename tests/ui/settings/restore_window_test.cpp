// "Yedekten Geri Yükle" of the main menu: the list of backups and the restore of the chosen one.
#include "ui/uiharness.h"

#include "contacts/records.h"
#include "core/backup.h"
#include "core/settings.h"
#include "core/tableview.h"
#include "ui/settings/tfyedek.h"
#include "support/marking.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace lumo;
using namespace lumo::test;

namespace {
// Clicks the main menu's command and runs `inside` on the window it opens.
void throughTheMenu(UiHarness &ui, const std::function<void(TFYedek &)> &inside)
{
    auto *button = child<QPushButton>(ui.menu.get(), QStringLiteral("ButtonYedek"));
    ASSERT_NE(button, nullptr) << "ButtonYedek";
    EXPECT_EQ(button->text(), QStringLiteral("Yedekten Geri Yükle"));
    bool opened = false;
    // Queued before the click, because the click does not return while the modal window is open;
    // the timer then fires inside that window's own event loop.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TFYedek *>(QApplication::activeModalWidget());
        if (!w)
            return;
        opened = true;
        inside(*w);
        // A window left open by `inside`, for example after a failed ASSERT that only leaves the
        // lambda, would keep the click from returning.
        if (w->isVisible())
            w->reject();
    });
    button->click();
    // If no window opened, the timer is still pending here and holds references to locals, so it
    // has to run before the function ends.
    QApplication::processEvents();
    EXPECT_TRUE(opened) << "TFYedek did not open";
}
} // namespace

TEST(RestoreWindow, ListsTheBackupsAndBringsBackAWronglyDeletedClass)
{
    UiHarness ui(UiHarness::Options{false, {}, seedSchool});
    Store &store = ui.store();
    // No backup yet: the window says so, and takes one on demand into the second place too.
    const QString stick = ui.fx.path(QStringLiteral("usb"));
    QDir().mkpath(stick);
    // Drops the start-up messages, so that the count of one below covers the backup alone.
    ui.prompter().clear();
    throughTheMenu(ui, [&](TFYedek &w) {
        EXPECT_EQ(w.list()->rowCount(), 0);
        EXPECT_EQ(child<QLabel>(&w, QStringLiteral("Aciklama"))->text(), backup::MsgNoBackups);
        w.secondPlaceBox()->setText(stick);
        // The second place is saved before the backup is taken, since the copy there is checked
        // below.
        child<QPushButton>(&w, QStringLiteral("IkinciYerKaydet"))->click();
        child<QPushButton>(&w, QStringLiteral("YedekAl"))->click();
        // The copy in the second place does not add a row of its own.
        EXPECT_EQ(w.list()->rowCount(), 1);
        EXPECT_EQ(w.list()->item(0, 1)->text(), QStringLiteral("Elle alınan"));
    });
    EXPECT_EQ(ui.ctx->settings->setting(setting::SecondBackupPlace), stick);
    ASSERT_EQ(ui.prompter().infos().size(), 1);
    EXPECT_TRUE(ui.prompter().infos().first().startsWith(QStringLiteral("Yedek alındı ve denetlendi: 15 Aralık 2026")));
    EXPECT_EQ(QDir(stick + u'/' + backup::SecondPlaceFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    ui.prompter().clear();
    // The clock moves only by hand. From 10:00 it goes to 10:01 for the daily backup, 11:01 for
    // the deletion and 11:11 for the restore, which gives each backup its own time.
    ui.fx.clock.current = ui.fx.clock.current.addSecs(60);

    backup::Backups backups(store, *ui.ctx->settings, ui.ctx->clock, ui.prompter());
    // With the hook in place the deletion below takes its own backup first, and that is the one
    // restored.
    backups.installBeforeChangeHook();
    backups.daily();
    const int school = store.teldefteri().rowCount();
    ui.fx.clock.current = ui.fx.clock.current.addSecs(3600);
    test::setMarks(store.contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("Sinifi = '9A'"));
    // The marks were set by SQL behind the view's back, so it must read them again before the
    // deletion looks for marked students.
    store.teldefteri().refresh();
    ui.prompter().queueAsk(true);
    const int deleted = kayit::seciliOgrencileriSil(store.teldefteri(), ui.prompter());
    // Without a student in 9A the rest of the test would prove nothing.
    ASSERT_GT(deleted, 0);
    ASSERT_EQ(store.teldefteri().rowCount(), school - deleted);
    ui.prompter().clear();

    ui.fx.clock.current = ui.fx.clock.current.addSecs(600);
    throughTheMenu(ui, [&](TFYedek &w) {
        QTableWidget *list = w.list();
        // Newest first: before the deletion, daily, taken by hand.
        ASSERT_EQ(list->rowCount(), 3);
        auto cell = [&](int r, int c) { return list->item(r, c)->text(); };
        EXPECT_EQ(cell(0, 1), QStringLiteral("İşlem öncesi: Seçilen %1 öğrenciyi silme").arg(deleted));
        EXPECT_EQ(cell(0, 0), QStringLiteral("15 Aralık 2026 Salı 11:01"));
        // The full number of students shows that the backup was made before the rows were removed.
        EXPECT_EQ(cell(0, 2), QString::number(school));
        EXPECT_EQ(cell(1, 1), QStringLiteral("Günlük"));
        EXPECT_EQ(cell(1, 6), QStringLiteral("Bu bilgisayar"));
        EXPECT_EQ(cell(2, 1), QStringLiteral("Elle alınan"));
        grabIfAsked(&w, "tfyedek");
        list->selectRow(0);
        ui.prompter().queueAsk(true);
        child<QPushButton>(&w, QStringLiteral("GeriYukle"))->click();
        // A successful restore closes the window by itself.
        EXPECT_FALSE(w.isVisible());
    });

    const QStringList texts = ui.prompter().texts();
    // One question and one message; the size is asserted because both are read by index.
    ASSERT_EQ(texts.size(), 2) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts[0],
              backup::AskRestore.arg(QStringLiteral("15 Aralık 2026 Salı 11:01"),
                                     QStringLiteral("İşlem öncesi: Seçilen %1 öğrenciyi silme").arg(deleted),
                                     QStringLiteral("öğrenci %1, personel 2, grup 2, gönderim kaydı 0").arg(school)));
    // The restore first backs up the state it is about to replace, at 11:11, and names that backup
    // in its message.
    EXPECT_EQ(texts[1], backup::MsgRestored.arg(QStringLiteral("15 Aralık 2026 Salı 11:11 Geri yükleme öncesi")));
    // The shared student view, and with it the main window's grid, shows the class again.
    ASSERT_TRUE(store.teldefteri().isOpen());
    EXPECT_EQ(store.teldefteri().rowCount(), school);
    EXPECT_EQ(backups.list().first().kind, backup::Kind::BeforeRestore);
    // That last backup holds the school without the class, so the restore itself can be undone.
    EXPECT_EQ(backups.list().first().counts.students, school - deleted);
}
