/*
 * Drives the program's real windows through simulated clicks, keys and wheel events, then checks
 * labels, the database, written files and the messages the harness's prompter recorded. The main
 * window tests share a fixture that seeds a small school, shows the window and keeps a model
 * checker on the student grid until teardown. The plain tests build their own harness, or none,
 * because they need a different start: no account, a second user, a damaged database or a bare
 * widget. Where an action opens a modal window, whileModal gets the window, the steps to run while
 * it is up, and the action that opens it.
 */
#include "ui/uiharness.h"

#include "core/database.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "ui/widgets/checklistpanel.h"
#include "ui/widgets/gridmodel.h"
#include "ui/main/sidebar.h"
#include "ui/main/tflogin.h"
#include "ui/records/tfsabit.h"
#include "support/marking.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {
// The row numbers and counts in these tests rest on seedSchool: six students, 101 to 106, with
// 101, 102 and 106 in 9A, 103 and 104 in 10B, and 105 in 11C. Changing the seed means going
// through the expected values here.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() : ui(UiHarness::Options{true, {}, seedSchool, true}) {}
    void SetUp() override
    {
        ui.form1->show();
        QApplication::setActiveWindow(ui.form1.get());
        // The tests click at positions taken from the laid-out widgets, so the window has to be on
        // screen before a test body starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ui.form1.get()));
        // Qt's model checker watches the student grid through every test.
        modelCheck = std::make_unique<ModelCheck>(grid("DBGrid1")->model());
    }
    void TearDown() override
    {
        // The findings are copied out first, because the next line destroys the checker that holds
        // them. A finding fails whichever test was running, even if its own checks passed.
        const QStringList findings = modelCheck->findings();
        modelCheck.reset();
        EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
    }
    QTableView *grid(const char *name) { return child<QTableView>(ui.form1.get(), QString::fromLatin1(name)); }
    void clickCell(QTableView *g, int row, int column)
    {
        // visualRect answers in viewport coordinates, so the click must go to the viewport and not
        // to the view itself, whose origin includes the headers. The row must be scrolled into
        // view for the click to reach it.
        const QRect r = g->visualRect(g->model()->index(row, column));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    QString label(const char *name) { return child<QLabel>(ui.form1.get(), QString::fromLatin1(name))->text(); }
    QVariantList marked()
    {
        // Reads the marks from the database and not from the grid, so a mark on a row that the
        // current filter hides is still counted. The ordering by student number keeps the result
        // independent of the grid's sorting.
        return ui.store().contacts().firstColumn(QStringLiteral("SELECT ogrencino FROM teldefteri WHERE ") +
                                                 test::markedHere(ui.store().contacts(), QStringLiteral("teldefteri")) +
                                                 QStringLiteral(" ORDER BY 1"));
    }
    UiHarness ui;
    // Declared after ui, so that it would be destroyed before the model it watches.
    std::unique_ptr<ModelCheck> modelCheck;
};
} // namespace

TEST_F(MainWindowTest, StartsWithMarksClearedAndTheCountShown)
{
    // The first number counts marked rows, the one in parentheses the rows in the current view:
    // six here, three once a filter leaves three.
    EXPECT_EQ(label("Label1"), QStringLiteral("0 adet kayıt seçildi(6)..."));
    EXPECT_TRUE(ui.prompter().infos().isEmpty()) << ui.prompter().infos().join(u'|').toStdString();
    // The class menu: one item per class, then "Tüm Sınıflar".
    auto *classMenu = child<QMenu>(ui.form1.get(), QStringLiteral("SinifGrupSec"));
    QStringList items;
    for (QAction *a : classMenu->actions())
        items << a->text();
    // The order matters too: a plain text sort would put 10B before 9A.
    EXPECT_EQ(items, (QStringList{"9A", "10B", "11C", "Tüm Sınıflar"}));
}

// The tabs' own style stays on the tab bar: a style sheet on the tab widget would put every
// widget of the four pages under Qt's style-sheet style, and each one added would be polished
// again (a third of the main window's making on a large school).
TEST_F(MainWindowTest, TabStyleStaysOnTheTabBar)
{
    auto *tabs = ui.form1->findChild<QTabWidget *>(QStringLiteral("TabControl1"));
    ASSERT_NE(tabs, nullptr);
    // The height shows that the tab style took effect. The two checks after it compare style
    // objects: under a style sheet set on an ancestor, Qt gives a widget a style object of its
    // own, and the pointers would differ from the application's.
    EXPECT_EQ(tabs->tabBar()->tabRect(0).height(), 36);
    EXPECT_EQ(grid("DBGrid1")->style(), QApplication::style());
    EXPECT_EQ(tabs->widget(0)->style(), QApplication::style());
}

TEST_F(MainWindowTest, ClickingTheTickCellTogglesTheMarkAndCounts)
{
    QTableView *g = grid("DBGrid1");
    // Row 2 is student 103, and column 0 holds the tick.
    clickCell(g, 2, 0);
    EXPECT_EQ(marked(), QVariantList{103});
    EXPECT_EQ(label("Label1"), QStringLiteral("1 adet kayıt seçildi(6)..."));
    // The tick cell reports its state through Qt::UserRole, so this checks that the model agrees
    // with the database.
    EXPECT_TRUE(g->model()->index(2, 0).data(Qt::UserRole).toBool());
    clickCell(g, 2, 2); // another column only moves the row
    EXPECT_EQ(marked(), QVariantList{103});
    clickCell(g, 2, 0);
    EXPECT_EQ(marked(), QVariantList{});
    EXPECT_EQ(label("Label1"), QStringLiteral("0 adet kayıt seçildi(6)..."));
}

TEST_F(MainWindowTest, SelectAllPictureMarksTheFilteredViewAndClears)
{
    // Leaves 103 and 104 from 10B and 105 from 11C. Marking everything must stop at these three
    // and leave the 9A students unmarked.
    ui.store().teldefteri().applyFilter(QStringLiteral("(sinifi='10B') or (sinifi='11C')"));
    auto *picture = child<QPushButton>(ui.form1.get(), QStringLiteral("Panel29"));
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_EQ(marked(), (QVariantList{103, 104, 105}));
    EXPECT_EQ(label("Label1"), QStringLiteral("3 adet kayıt seçildi(3)..."));
    EXPECT_TRUE(picture->text().startsWith(QStringLiteral("☑")));
    // The same button clears when the view is already marked, and the box at the start of its
    // caption shows which state it is in.
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_EQ(marked(), QVariantList{});
    EXPECT_TRUE(picture->text().startsWith(QStringLiteral("☐")));
}

TEST_F(MainWindowTest, ClassCheckListFiltersAndSendsToTheClass)
{
    QTest::mouseClick(child<QPushButton>(ui.form1.get(), QStringLiteral("SpeedButton_Sinif")), Qt::LeftButton);
    CheckListPanel *panel = ui.form1->checkListPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->items(), (QStringList{"9A", "10B", "11C"}));
    EXPECT_EQ(ui.sms->aciklama(), QStringLiteral("Sınıfa Sms"));
    // Ticking 9A filters the grid at once, without a confirming step: 101, 102 and 106 remain.
    // Filtering is not marking, so the count stays at 0.
    panel->list()->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(ui.store().teldefteri().rowCount(), 3);
    EXPECT_EQ(label("Label1"), QStringLiteral("0 adet kayıt seçildi(3)..."));

    // Declared outside the two lambdas, because the text is read while the SMS window is up and
    // compared after it has gone.
    QString handed;
    whileModal(
        ui.sms.get(), [&] { handed = child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo3"))->toPlainText(); },
        [&] { QTest::mouseClick(panel->sendButton(), Qt::LeftButton); });
    EXPECT_FALSE(panel->isVisible());
    // Three students are in the view but two arrive as recipients. The third is reported through
    // MsgBadNumbers with a count of 1. Each entry is the number, then the student number and name
    // in quotes, then a semicolon.
    EXPECT_EQ(handed, QStringLiteral("05321112233\"101_Ali Yılmaz\";5441112233\"102_Ayşe Kaya\";"));
    EXPECT_EQ(ui.prompter().infos(), QStringList{secim::MsgBadNumbers.arg(1)});
    EXPECT_EQ(ui.sms->orjinalgonderim(), handed);
    // The filter of before the sending is back.
    EXPECT_EQ(ui.store().teldefteri().filter(), QStringLiteral("((sinifi='9A'))"));
    EXPECT_TRUE(ui.form1->TimerYenile()->isActive());
}

TEST_F(MainWindowTest, TheMainWindowsChoosersWorkAfterTheMenusFlyOutChooser)
{
    // "SINIFA SMS Gönder >> >" shows the main window's chooser in the menu's tray...
    auto *toClass = child<QPushButton>(ui.menu.get(), QStringLiteral("Button3"));
    ASSERT_NE(toClass, nullptr);
    toClass->click();
    // The menu and the main window share one panel object, which moves between them. The pointer
    // therefore stays valid for the whole test, and window() tells where the panel is at the
    // moment.
    CheckListPanel *panel = ui.form1->checkListPanel();
    EXPECT_EQ(panel->window(), ui.menu->tray());
    EXPECT_EQ(panel->items(), (QStringList{"9A", "10B", "11C"}));
    // ...and the menu puts it away (a click on its background).
    ui.menu->hideTray();
    EXPECT_FALSE(ui.menu->tray()->isVisible());
    // Every chooser of the main window shows in the main window again.
    for (const char *opener : {"SpeedButton_Sinif", "SpeedButton_Devam"}) {
        QTest::mouseClick(child<QPushButton>(ui.form1.get(), QString::fromLatin1(opener)), Qt::LeftButton);
        EXPECT_EQ(panel->window(), ui.form1.get()) << opener;
        EXPECT_TRUE(panel->isVisible()) << opener;
        EXPECT_FALSE(panel->items().isEmpty()) << opener;
    }
    // Also while the tray still shows it.
    toClass->click();
    // The tray is deliberately not hidden this time. Opening the staff chooser has to pull the
    // panel out of the tray and also hide the tray, which would otherwise stay behind empty.
    ui.form1->showTab(1);
    ui.form1->openCheckList(CheckListKind::StaffBranch, nullptr);
    EXPECT_EQ(panel->window(), ui.form1.get());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(ui.menu->tray()->isVisible());
}

TEST_F(MainWindowTest, CheckListSendOnTheOthersTabIsAnInternalError)
{
    ui.form1->showTab(3);
    ui.form1->openCheckList(CheckListKind::OthersGroup, nullptr);
    // No whileModal here: on this tab the send button ends in a message and opens no SMS window.
    // Comparing the whole list also proves that nothing else was reported.
    QTest::mouseClick(ui.form1->checkListPanel()->sendButton(), Qt::LeftButton);
    EXPECT_EQ(ui.prompter().infos(), QStringList{secim::MsgInternal456673});
}

TEST_F(MainWindowTest, TabChangeOpensOnlyTheShownView)
{
    // Each change of tab must close the view being left as well as open the new one, so the checks
    // look at both sides of the change.
    ui.form1->showTab(1);
    EXPECT_TRUE(ui.store().personel().isOpen());
    EXPECT_EQ(label("Label8"), QStringLiteral("0 adet kayıt seçildi(2)..."));
    ui.form1->showTab(2);
    EXPECT_FALSE(ui.store().personel().isOpen());
    EXPECT_TRUE(ui.store().gruplar().isOpen());
    ui.form1->showTab(0);
    EXPECT_FALSE(ui.store().gruplar().isOpen());
    EXPECT_TRUE(ui.store().teldefteri().isOpen());
}

TEST_F(MainWindowTest, StaffSelectAllBoxAndStaffSending)
{
    ui.form1->showTab(1);
    // One click on the box marks both staff members, where the student tab uses a button with a
    // drawn box.
    QTest::mouseClick(child<QCheckBox>(ui.form1.get(), QStringLiteral("CheckBox4")), Qt::LeftButton);
    EXPECT_EQ(label("Label8"), QStringLiteral("2 adet kayıt seçildi(2)..."));
    QString handed;
    whileModal(
        ui.sms.get(), [&] { handed = child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo3"))->toPlainText(); },
        [&] {
            QTest::mouseClick(child<QPushButton>(ui.form1.get(), QStringLiteral("SpeedButton_PersonelSms")), Qt::LeftButton);
        });
    // Two marked people give three recipients, because Veli Hoca has two numbers and each becomes
    // an entry of its own under the same name.
    EXPECT_EQ(handed,
              QStringLiteral("05321110000\"Per:Veli Hoca\";05441110000\"Per:Veli Hoca\";05051110000\"Per:Nur Hoca\";"));
}

TEST_F(MainWindowTest, GroupTabSendsTheGroupsNumbers)
{
    ui.form1->showTab(2);
    // The group is taken from the selected row, with no tick needed. Its numbers are handed over
    // without the quoted name that students and staff get.
    grid("DBGrid3")->selectRow(1);
    QString handed;
    whileModal(
        ui.sms.get(), [&] { handed = ui.sms->orjinalgonderim(); },
        [&] {
            QTest::mouseClick(child<QPushButton>(ui.form1.get(), QStringLiteral("SpeedButton_GrupSms")), Qt::LeftButton);
        });
    EXPECT_EQ(handed, QStringLiteral("05321119999;"));
}

TEST_F(MainWindowTest, F12ShowsTheSideBarWithTheMenuHidden)
{
    auto *splitter = child<QSplitter>(ui.form1.get(), QStringLiteral("Splitter1"));
    // Collapses the first pane to 0, so the width checked below can come from F12 alone.
    splitter->setSizes({0, 900});
    QTest::keyClick(ui.form1.get(), Qt::Key_F12);
    // 180 pixels at least, wider when this machine's font needs it for the side bar's captions
    // (the hidden window's splitter shares out what it has).
    EXPECT_GE(splitter->sizes().value(0), 180);
    EXPECT_GE(ui.form1->sideBarWidth(), 180);
}

TEST_F(MainWindowTest, WheelStepMovesOneRow)
{
    WheelToArrows wheel;
    // Installed on the application, the filter sees the event before the grid's viewport does and
    // can turn it into a row step. Without it the wheel would scroll the grid and leave the
    // current row alone.
    qApp->installEventFilter(&wheel);
    QTableView *g = grid("DBGrid1");
    g->setFocus();
    g->setCurrentIndex(g->model()->index(2, 1));
    // Qt gives wheel angles in eighths of a degree, so -120 is 15 degrees, one notch of a common
    // mouse wheel towards the user. It must move exactly one row, from 2 to 3.
    QWheelEvent down(QPointF(10, 10), g->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->viewport(), &down);
    EXPECT_EQ(g->currentIndex().row(), 3);
    // The store's view has to follow the grid, as it keeps a current row of its own.
    EXPECT_EQ(ui.store().teldefteri().currentIndex(), 3);
    QWheelEvent up(QPointF(10, 10), g->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->viewport(), &up);
    EXPECT_EQ(g->currentIndex().row(), 2);
    qApp->removeEventFilter(&wheel);
}

TEST_F(MainWindowTest, ShowSelectedToggle)
{
    // Two marks among six students: the toggle first narrows the view to those 2 rows and then
    // brings back all 6.
    clickCell(grid("DBGrid1"), 0, 0);
    clickCell(grid("DBGrid1"), 4, 0);
    auto *toggle = child<QPushButton>(ui.form1.get(), QStringLiteral("SpeedButton23"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(ui.store().teldefteri().rowCount(), 2);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(ui.store().teldefteri().rowCount(), 6);
}

TEST_F(MainWindowTest, ClosingHidesAndKeepsTheCredit)
{
    // Credit set on the main window must reach the menu straight away, and must be in buff.txt
    // once the window is closed. Closing hides the window without destroying it, which is why
    // form1 can still be asked afterwards.
    ui.form1->setCreditText(QStringLiteral("4321"));
    EXPECT_EQ(ui.menu->creditText(), QStringLiteral("4321"));
    ui.form1->close();
    EXPECT_FALSE(ui.form1->isVisible());
    EXPECT_EQ(textfile::readLines(ui.ctx->folder().file(QStringLiteral("buff.txt"))), QStringList{"4321"});
}

TEST(ListEditor, SavesWithoutEmptyLines)
{
    // A line is dropped when it has no characters at all. The line of two spaces is kept as it
    // stands, since nothing is trimmed.
    EXPECT_EQ(listLinesToSave(QStringLiteral("9A\n\n  \n10B\n")), (QStringList{"9A", "  ", "10B"}));
    EXPECT_TRUE(listLinesToSave(QStringLiteral("\n\n")).isEmpty());
    UiHarness ui(UiHarness::Options{false, {}, {}, true});
    TFSabit editor(*ui.ctx, QStringLiteral("siniflar.mts"), QStringLiteral("Talimat"));
    EXPECT_TRUE(editor.listBox()->toPlainText().startsWith(QStringLiteral("9A\n9B")));
    // Covers the path through the editor to the file: the blank line is gone, and the Turkish
    // letters must read back unchanged.
    editor.listBox()->setPlainText(QStringLiteral("Hazırlık\n\n12Ş"));
    editor.KAYDETClick();
    EXPECT_EQ(textfile::readLines(ui.ctx->folder().dataFile(QStringLiteral("siniflar.mts"))),
              (QStringList{"Hazırlık", "12Ş"}));
}

TEST(StartUp, NoAccountShowsTheMessage)
{
    // The last option is false here, where the main window fixture passes true and expects a start
    // without messages.
    UiHarness ui(UiHarness::Options{false, {}, {}, false});
    EXPECT_TRUE(ui.prompter().infos().contains(startup::MsgNoAccount));
}

TEST(SettingsWindow, SavesTheAccountIntoTheUsersRow)
{
    UiHarness ui(UiHarness::Options{false, {}, {}, false});
    whileModal(
        ui.form2.get(),
        [&] {
            ui.form2->userBox()->setText(QStringLiteral("okul9"));
            ui.form2->passwordBox()->setText(QStringLiteral("s9"));
            ui.form2->senderBox()->setText(QStringLiteral("LİSE"));
            ui.form2->AYARLARIKAYDETClick();
        },
        [&] { ui.form2->showSmsTab(); });
    // last() and not the whole list, because starting without an account has already put a message
    // there.
    EXPECT_EQ(ui.prompter().infos().last(), QStringLiteral("Değişiklikler kaydedildi, artık sms gönderebilirsiniz."));
    EXPECT_EQ(ui.ctx->account.kullaniciAdi, QStringLiteral("okul9"));
    Database &db = ui.store().contacts();
    // Joining with || gives NULL as soon as one part is NULL, so weburl is wrapped in coalesce.
    // The other three columns are left bare: a missing one would spoil the whole string and fail
    // the comparison.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT nilosms_kullaniciAdi || '/' || nilosms_sifresi || '/' || Gonderen || '/' || "
                                       "coalesce(weburl, '') FROM kullanicilar"))
                  .toString(),
              QStringLiteral("okul9/s9/LİSE/"));
    // Saving must update the existing row and not add a second one.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM kullanicilar")).toInt(), 1);
}

#ifdef Q_OS_UNIX
TEST(SettingsWindow, AnAccountPasswordIsNotWrittenThroughATemplateOthersMayChange)
{
    UiHarness ui(UiHarness::Options{false, {}, {}, false});
    const QString bag0 = ui.ctx->folder().file(QStringLiteral("bag0.vtb"));
    // setPermissions replaces the whole set, so the present permissions are read and the write bit
    // for others is added to them.
    ASSERT_TRUE(QFile::setPermissions(bag0, QFile::permissions(bag0) | QFileDevice::WriteOther));
    // Drops the start-up messages, so that the size check below counts what the save itself
    // reports.
    ui.prompter().clear();
    whileModal(
        ui.form2.get(),
        [&] {
            ui.form2->userBox()->setText(QStringLiteral("okul9"));
            ui.form2->passwordBox()->setText(QStringLiteral("s9"));
            ui.form2->AYARLARIKAYDETClick();
        },
        [&] { ui.form2->showSmsTab(); });
    ASSERT_EQ(ui.prompter().infos().size(), 1);
    EXPECT_EQ(ui.prompter().infos().first(), startup::accountWriteRefusal(*ui.ctx->settings));
    EXPECT_TRUE(ui.prompter().infos().first().contains(QStringLiteral("\rchmod go-w '") + bag0 + u'\''));
    // A refused save must leave the password neither in the account in memory nor in the user's
    // row, which is read next.
    EXPECT_TRUE(ui.ctx->account.sifre.isEmpty());
    EXPECT_EQ(
        ui.store().contacts().scalar(QStringLiteral("SELECT coalesce(nilosms_sifresi, '') FROM kullanicilar")).toString(),
        QString());
}
#endif

TEST(SettingsWindow, SavesIntoTheLoggedInUsersOwnRowAfterARename)
{
    UiHarness ui(UiHarness::Options{false,
                                    {},
                                    [](Database &db) {
                                        // Adds a second user with no password of their own, which
                                        // is why the login below succeeds with an empty one.
                                        db.exec(
                                            QStringLiteral("INSERT INTO kullanicilar (\"KAdi\", \"nilosms_kullaniciAdi\") "
                                                           "VALUES ('ogretmen', 'okul2')"));
                                    },
                                    true});
    // The second user logs in, then renames themselves on the password page.
    Login login(ui.store(), *ui.ctx->settings, ui.prompter());
    ui.store().kullanicilar().refresh();
    ASSERT_EQ(login.tamam(QStringLiteral("ogretmen"), QString(), ui.ctx->account), Login::Result::LoggedIn);
    ui.form2->newUserBox()->setText(QStringLiteral("müdür yardımcısı"));
    ui.form2->newPasswordBox()->setText(QStringLiteral("y1"));
    ui.form2->repeatBox()->setText(QStringLiteral("y1"));
    // From here on the row's KAdi is no longer the name typed at login. A save that looked the row
    // up by "ogretmen" would miss it, and one that took the first row would overwrite the other
    // user's account.
    ui.form2->DegistirClick();
    whileModal(
        ui.form2.get(),
        [&] {
            ui.form2->userBox()->setText(QStringLiteral("okul7"));
            ui.form2->AYARLARIKAYDETClick();
        },
        [&] { ui.form2->showSmsTab(); });
    // Ordered by rowid, the first user comes first and must still have "okul", while the renamed
    // second user has "okul7".
    EXPECT_EQ(ui.store().contacts().firstColumn(QStringLiteral("SELECT \"KAdi\" || '/' || \"nilosms_kullaniciAdi\" FROM "
                                                               "kullanicilar ORDER BY rowid")),
              (QVariantList{QStringLiteral("mudur/okul"), QStringLiteral("müdür yardımcısı/okul7")}));
}

TEST(StartUp, ACorruptDatabaseIsReportedAndTheProgramGoesOn)
{
    UiHarness::Options o{false, {}, {}, true};
    // Fills the database file with 8192 'x' bytes before the windows are made, so opening it fails
    // during start-up. A failing ASSERT in here leaves the lambda and not the test.
    o.beforeWindows = [](const ProgramFolder &folder) {
        QFile f(folder.contactDatabase());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(8192, 'x'));
    };
    // Declared outside the macro because ASSERT_NO_THROW puts its statement in a block of its own,
    // and the harness has to outlive that block.
    std::unique_ptr<UiHarness> ui;
    ASSERT_NO_THROW(ui = std::make_unique<UiHarness>(o));
    const QStringList infos = ui->prompter().infos();
    ASSERT_FALSE(infos.isEmpty());
    EXPECT_EQ(infos.first(), startup::MsgCannotOpen);
    EXPECT_TRUE(infos.contains(startup::MsgStillClosed));
    // No login without a database; the main menu and the main window open and say what fails.
    TFLogin login(*ui->ctx);
    // Starts as true so that the check for false can pass only if login() returned and assigned
    // it.
    bool required = true;
    EXPECT_NO_THROW(required = login.login().required());
    EXPECT_FALSE(required);
    ui->prompter().clear();
    EXPECT_NO_THROW(ui->menu->show());
    EXPECT_NO_THROW(ui->form1->show());
    EXPECT_NO_THROW(ui->form1->showTab(1));
    // Lets queued events, such as the first painting of the windows, run inside the test, where a
    // failure in them would show.
    QApplication::processEvents();
}

TEST(ModelCheck, WhatQtsCheckerFindsIsCollected)
{
    // A model that gives a different parent than the one it was asked under.
    class Broken : public QAbstractListModel {
    public:
        int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 2; }
        QVariant data(const QModelIndex &, int) const override { return {}; }
        // Answers with the row below the one asked for: a request for row 0 gives row 1, which
        // disagrees with index(0, 0).
        QModelIndex sibling(int row, int column, const QModelIndex &) const override { return createIndex(row + 1, column); }
    } broken;
    // The checker already runs its tests when it is attached, so findings are there without any
    // change to the model. They are collected and do not fail the test by themselves.
    ModelCheck check(&broken);
    EXPECT_FALSE(check.findings().isEmpty());
}

TEST(ControlLookup, AMissingControlFailsTheTestWithItsName)
{
    QWidget form;
    form.setObjectName(QStringLiteral("TFOrnek"));
    auto *button = new QPushButton(&form);
    button->setObjectName(QStringLiteral("SpeedButton1"));
    EXPECT_EQ(child<QPushButton>(&form, QStringLiteral("SpeedButton1")), button);
    try {
        child<QPushButton>(&form, QStringLiteral("SpeedButton2"));
        // Reached only when the lookup returned instead of throwing, a case the catch block alone
        // would let pass unnoticed.
        ADD_FAILURE() << "a missing control was not reported";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "no QPushButton named \"SpeedButton2\" in QWidget \"TFOrnek\"");
    }
    EXPECT_THROW(child<QLabel>(&form, QStringLiteral("SpeedButton1")), std::runtime_error); // a button, not a label
}

// The side bar's groups open to what their captions need in this font, and opening one that does
// not fit closes others first, so no caption is cut off (the dots of İ, Ö, Ü above all).
TEST_F(MainWindowTest, SideBarGroupsOpenUncutAndFitTheBar)
{
    // A low window, so that the side bar is short of height and opening a group can force others
    // to close.
    ui.form1->resize(1366, 650);
    QTest::keyClick(ui.form1.get(), Qt::Key_F12);
    auto *bar = child<QWidget>(ui.form1.get(), QStringLiteral("Panel_Yan"));
    // Finds a group by its caption. The return type is spelled out because the lambda returns both
    // a SideGroup pointer and nullptr, which could not be deduced to one type.
    auto group = [bar](const QString &title) -> SideGroup * {
        for (SideGroup *g : bar->findChildren<SideGroup *>())
            if (g->titleButton()->text() == title)
                return g;
        ADD_FAILURE() << "no side-bar group " << title.toStdString();
        return nullptr;
    };
    for (const QString &title : {QStringLiteral("..: Ara-Bul"), QStringLiteral("Kullanıcı Paneli")}) {
        SideGroup *g = group(title);
        ASSERT_NE(g, nullptr);
        QTest::mouseClick(g->titleButton(), Qt::LeftButton);
        // The layout is redone through posted events, so sizes read before this could still be
        // those from before the click.
        QApplication::processEvents();
        EXPECT_TRUE(g->isOpen()) << title.toStdString();
        // Looks at every group that is open now, not just the one clicked, since a group left open
        // earlier may be the one squeezed or pushed past the end of the bar.
        for (SideGroup *open : bar->findChildren<SideGroup *>()) {
            if (!open->isOpen())
                continue;
            EXPECT_LE(open->geometry().bottom(), bar->height()) << open->titleButton()->text().toStdString();
            for (QWidget *w : open->findChildren<QWidget *>()) {
                // Skips hidden widgets, line edits and the group's direct children. What remains
                // must be at least as tall as its size hint, or its caption would be cut.
                if (w->isVisible() && !qobject_cast<QLineEdit *>(w) && w->parentWidget() != open) {
                    EXPECT_GE(w->height(), w->sizeHint().height())
                        << open->titleButton()->text().toStdString() << ": " << w->objectName().toStdString() << " "
                        << w->metaObject()->className();
                }
            }
        }
    }
}
