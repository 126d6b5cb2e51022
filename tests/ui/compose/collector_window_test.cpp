/*
 * Drives the phone collector, a window with one text box and two modes: collecting numbers from
 * the student list, and finding students by school number. Panel2 belongs to the first mode and
 * Panel3 to the second. Sending from either mode opens the compose window as a modal dialog, so
 * the tests read its numbers box while it is open. The marks and the filter on the student table
 * are shared with the main window and show whom the collector picked.
 */
#include "ui/uiharness.h"

#include "core/tableview.h"
#include "messaging/collector.h"
#include "support/marking.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {
class CollectorWindowTest : public ::testing::Test {
protected:
    CollectorWindowTest() : ui(UiHarness::Options{true, {}, seedSchool, true}) {}
    TfBiriktir *w() { return ui.biriktir.get(); }
    QPlainTextEdit *box() { return child<QPlainTextEdit>(w(), QStringLiteral("Memo1")); }
    QWidget *panel(const char *name) { return child<QWidget>(w(), QString::fromLatin1(name)); }
    // QTest would deliver a click to a disabled button without any effect, so the enabled state is
    // checked first to give a clear failure.
    void click(QObject *parent, const char *name)
    {
        auto *b = child<QPushButton>(parent, QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Sorted by school number, so the result does not depend on the order in which the students
    // were marked.
    QVariantList marked()
    {
        return ui.store().contacts().firstColumn(QStringLiteral("SELECT ogrencino FROM teldefteri WHERE ") +
                                                 test::markedHere(ui.store().contacts(), QStringLiteral("teldefteri")) +
                                                 QStringLiteral(" ORDER BY 1"));
    }
    // The compose window's numbers box while it is open after `open`.
    QString composeNumbersAfter(const std::function<void()> &open)
    {
        // Stays as it is when the compose window does not open, which keeps that case apart from a
        // window with an empty box.
        QString numbers = QStringLiteral("<not opened>");
        whileModal(
            ui.sms.get(), [&] { numbers = child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo3"))->toPlainText(); },
            open);
        return numbers;
    }
    UiHarness ui;
};
} // namespace

// Rows count from 0, so the first click adds Ayşe from row 1, and the second adds a selection that
// has her in it again.
TEST_F(CollectorWindowTest, AddingFromTheMainWindowTakesTheMultiSelectedRowsOnce)
{
    ui.form1->show();
    auto *grid = child<QTableView>(ui.form1.get(), QStringLiteral("DBGrid1"));
    // One row: the current one.
    grid->setCurrentIndex(grid->model()->index(1, 2));
    click(ui.form1.get(), "SpeedButton_Biriktir");
    EXPECT_TRUE(w()->isVisible());
    EXPECT_TRUE(w()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w()->windowTitle(), QStringLiteral("Telefon Biriktir..."));
    EXPECT_FALSE(panel("Panel3")->isVisible());
    EXPECT_TRUE(panel("Panel2")->isVisible());
    EXPECT_EQ(box()->toPlainText(), QStringLiteral("5441112233 // Ayşe Kaya"));

    // Several rows, in the order they were picked; the row already there is told.
    auto *sel = grid->selectionModel();
    sel->clearSelection();
    // Select without Clear adds each row to the selection and keeps the order 4, 0, 1. Elif and
    // Ali are appended in that order, while Ayşe from row 1 is already listed and is reported
    // instead of repeated.
    for (int row : {4, 0, 1})
        sel->select(grid->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    click(w(), "SpeedButton_Ekle");
    EXPECT_EQ(collector::lines(box()->toPlainText()),
              (QStringList{QStringLiteral("5441112233 // Ayşe Kaya"), QStringLiteral("905551112299 // Elif Çelik"),
                           QStringLiteral("05321112233 // Ali Yılmaz")}));
    EXPECT_EQ(ui.prompter().infos(), QStringList{collector::MsgAlreadyListed});

    click(w(), "SpeedButton_Temizle");
    EXPECT_TRUE(box()->toPlainText().isEmpty());
}

// The box may mix collected lines, bare school numbers and typed phones. All are turned into
// phones before the compose window opens.
TEST_F(CollectorWindowTest, SendingToAllHandsTheCollectedNumbersToTheComposeWindow)
{
    ui.form1->openCollectorByNumber();
    ui.form1->addToCollector(); // back to collecting, with the current student
    ASSERT_TRUE(panel("Panel2")->isVisible());
    box()->appendPlainText(QStringLiteral("103\n0544 111 22 33"));
    const QString numbers = composeNumbersAfter([&] { click(w(), "SpeedButton_Tumune"); });
    // Ali's collected phone, then the phone found for school number 103, then the typed one with
    // its spaces removed.
    EXPECT_EQ(numbers, QStringLiteral("05321112233;05051112200;05441112233;"));
    // The box is rewritten too: the bare 103 now stands as a phone with the number and name as its
    // note.
    EXPECT_EQ(collector::lines(box()->toPlainText())[1], QStringLiteral("05051112200 // 103,Zeynep Şahin"));

    // An unknown school number is marked and nothing opens.
    box()->appendPlainText(QStringLiteral("999"));
    ui.prompter().clear();
    // One unknown number holds back the whole sending, although the three lines before it are
    // good.
    EXPECT_EQ(composeNumbersAfter([&] { click(w(), "SpeedButton_Tumune"); }), QStringLiteral("<not opened>"));
    EXPECT_EQ(ui.prompter().infos(), QStringList{collector::MsgListChanged});
    EXPECT_EQ(collector::lines(box()->toPlainText()).last(), QStringLiteral(" // kayıtlı değil? OgrNo:999"));
}

TEST_F(CollectorWindowTest, SchoolNumbersFromTheMainMenuSelectAndSend)
{
    ui.menu->show();
    click(ui.menu.get(), "Button2");
    EXPECT_TRUE(w()->isVisible());
    EXPECT_TRUE(panel("Panel3")->isVisible());
    EXPECT_FALSE(panel("Panel2")->isVisible());
    // Pasted from a spreadsheet through the box's menu.
    ui.fx.clipboard.setText(QStringLiteral("101\r\n105\r\nAli\r\n\r\n777\r\n"));
    auto *menu = child<QMenu>(box(), QStringLiteral("PopupMenu1"));
    // The action is triggered by its caption, since opening the popup would block the test.
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("YAPIŞTIR"))
            a->trigger();
    // The unknown 777 is reported but does not stop the sending to the two students who were
    // found.
    const QString numbers = composeNumbersAfter([&] { click(w(), "SpeedButton_SmsGonder"); });
    EXPECT_EQ(ui.prompter().infos().value(0),
              QStringLiteral("\r777 numaralı öğrenciler bulunamadı(1 öge), lütfen öğrenci listesinde var olduğundan emin "
                             "olunuz.\r2 numara, eşleştirildi ve seçildi."));
    EXPECT_EQ(numbers, QStringLiteral("05321112233\"101_Ali Yılmaz\";905551112299\"105_Elif Çelik\";"));
    EXPECT_EQ(marked(), (QVariantList{101, 105}));
    // The collector makes way for the main window, which comes up on its first tab.
    EXPECT_FALSE(w()->isVisible());
    EXPECT_TRUE(ui.form1->isVisible());
    EXPECT_EQ(ui.form1->currentTab(), 0);
    // The found students stay the student view's rows.
    EXPECT_EQ(ui.store().teldefteri().filter(), QStringLiteral("(ogrencino=101) or (ogrencino=105)"));
}

// Two ways to match nobody: a box without any number, and numbers that no student has. Both must
// leave the marks, the filter and the collector window as they were, and open nothing.
TEST_F(CollectorWindowTest, SchoolNumbersThatMatchNobodySelectNobody)
{
    ui.form1->openCollectorByNumber();
    const struct {
        QString box;
        QString told;
    } cases[] = {
        {QStringLiteral("Ali\nVeli\n"), collector::MsgNothingMatched},
        {QStringLiteral("888\n999"),
         QStringLiteral("\r888\r999 numaralı öğrenciler bulunamadı(2 öge), lütfen öğrenci "
                        "listesinde var olduğundan emin olunuz.\r0 numara, eşleştirildi ve "
                        "seçildi.")},
    };
    for (const auto &c : cases) {
        ui.prompter().clear();
        box()->setPlainText(c.box);
        EXPECT_EQ(composeNumbersAfter([&] { click(w(), "SpeedButton_SmsGonder"); }), QStringLiteral("<not opened>"));
        EXPECT_EQ(ui.prompter().infos(), QStringList{c.told});
        EXPECT_EQ(marked(), QVariantList{});
        EXPECT_TRUE(w()->isVisible());
        EXPECT_FALSE(ui.store().teldefteri().isFiltered());
    }
    ui.prompter().clear();
    // The box still holds 888 and 999 from the last case. Finding nobody must not bring up the
    // main window either.
    click(w(), "SpeedButton_Bul");
    EXPECT_EQ(marked(), QVariantList{});
    EXPECT_FALSE(ui.form1->isVisible());
}

// The same lookup as for sending, but it ends at the main window with the students marked and
// opens no compose window.
TEST_F(CollectorWindowTest, FindingNumberedStudentsShowsTheMainWindowWithThemMarked)
{
    ui.menu->show();
    child<QPushButton>(ui.menu.get(), QStringLiteral("Button20"))->click();
    EXPECT_EQ(ui.prompter().infos(),
              QStringList{QStringLiteral("Eokuldan bugunkü devamsızlık raporunu excel formatında alın.\rNumaralar "
                                         "sütununu seçerek kopyala deyiniz, ve ardından burda açılacak pencereye sağ "
                                         "tıklayıp YAPIŞTIR deyin, sms gönderin")});
    EXPECT_TRUE(panel("Panel3")->isVisible());
    box()->setPlainText(QStringLiteral("102\n103"));
    ui.prompter().clear();
    click(w(), "SpeedButton_Bul");
    EXPECT_TRUE(ui.prompter().infos().isEmpty());
    EXPECT_EQ(marked(), (QVariantList{102, 103}));
    EXPECT_TRUE(ui.form1->isVisible());
    EXPECT_FALSE(w()->isVisible());
}

// Both ways into collecting have to leave the school number mode and keep what is in the box.
TEST_F(CollectorWindowTest, CollectingCommandOpensTheCollectorForCollecting)
{
    ui.form1->show();
    ui.form1->showSideBar();
    QAction *menuItem = nullptr;
    for (QAction *a : ui.form1->findChildren<QAction *>())
        if (a->text() == QStringLiteral("Telefon Numarası Biriktir..."))
            menuItem = a;
    ASSERT_NE(menuItem, nullptr) << "no command Telefon Numarası Biriktir...";
    const std::pair<const char *, std::function<void()>> openers[] = {
        {"side bar button", [&] { click(ui.form1.get(), "SpeedButton_TelBiriktir"); }},
        {"S M S menu", [&] { menuItem->trigger(); }},
    };
    // Each round goes back to the other mode first; otherwise the second opener would pass on the
    // state the first one left.
    for (const auto &[where, open] : openers) {
        // Last set up for sending by school number, with a number in the box.
        ui.form1->openCollectorByNumber();
        box()->setPlainText(QStringLiteral("101"));
        // Closing hides the window but keeps its text, so the 101 expected below has to survive
        // both the closing and the change of mode.
        w()->close();
        open();
        EXPECT_TRUE(w()->isVisible()) << where;
        EXPECT_TRUE(panel("Panel2")->isVisible()) << where;
        EXPECT_FALSE(panel("Panel3")->isVisible()) << where;
        EXPECT_EQ(box()->toPlainText(), QStringLiteral("101")) << where;
    }
}
