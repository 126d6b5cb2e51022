#include "ui/uiharness.h"

#include "contacts/filterbuilder.h"
#include "contacts/search.h"
#include "core/tableview.h"
#include "ui/widgets/checklistpanel.h"
#include "ui/main/filterbuilderpanel.h"
#include "ui/widgets/gridmodel.h"
#include "ui/main/quicksearchbox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {
class SearchWindowTest : public ::testing::Test {
protected:
    SearchWindowTest() : ui(UiHarness::Options{false, {}, seedSchool, true}) {}
    void SetUp() override
    {
        ui.form1->show();
        QApplication::setActiveWindow(ui.form1.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ui.form1.get()));
        ui.prompter().clear();
    }
    // Typing any letter, Turkish ones included (QTest types ASCII only).
    static void type(QWidget *w, const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    }
    TableView &students() { return ui.store().teldefteri(); }
    QList<qint64> numbers()
    {
        QList<qint64> out;
        for (int i = 0; i < students().rowCount(); ++i)
            out << students().valueAt(i, 0).toLongLong();
        return out;
    }
    QAction *action(const QString &text)
    {
        for (QAction *a : ui.form1->findChildren<QAction *>())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }
    template <typename T>
    T *in(QObject *parent, const char *name)
    {
        T *w = child<T>(parent, QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QString countLabel() { return in<QLabel>(ui.form1.get(), "Label1")->text(); }
    UiHarness ui;
};
} // namespace

TEST_F(SearchWindowTest, EveryCommandThatOpensTheseIsEnabled)
{
    for (const char *text : {"Adına göre Ara...", "Numarasına Göre Ara", "Gelişmiş kayıt süzme", "Ada Göre Ara",
                             "Öğrenci Numarası ile Ara", "Telefon Numarası Ara", "Gelişmiş Arama(Süzgeç)"}) {
        if (QAction *a = action(QString::fromUtf8(text))) {
            EXPECT_TRUE(a->isEnabled()) << text;
        }
    }
    EXPECT_EQ(action(QStringLiteral("Adına göre Ara..."))->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(action(QStringLiteral("Numarasına Göre Ara"))->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_TRUE(in<QPushButton>(ui.form1.get(), "SpeedButton_Suzgec")->isEnabled());
    for (const char *box : {"Edit_AraNo", "Edit_AraAd", "Edit_AraSube", "Edit_AraSinif", "Edit_AraTel"})
        EXPECT_TRUE(in<QLineEdit>(ui.form1.get(), box)->isEnabled()) << box;
    for (const char *box : {"Edit_MenuAraNo", "Edit_MenuAraAd", "Edit_MenuAraSube", "Edit_MenuAraSinif", "Edit_MenuAraTel"})
        EXPECT_TRUE(in<QLineEdit>(ui.menu.get()->tray(), box)) << box;
}

TEST_F(SearchWindowTest, BuilderShowsItsTextAppliesItAndReportsErrors)
{
    FilterBuilderPanel *b = ui.form1->filterBuilder();
    EXPECT_TRUE(b->isHidden());
    action(QStringLiteral("Gelişmiş kayıt süzme"))->trigger();
    EXPECT_FALSE(b->isHidden());
    EXPECT_EQ(b->height(), 155);
    auto *field1 = in<QComboBox>(b, "ComboBox_Alan1");
    EXPECT_EQ(field1->currentText(), QStringLiteral("Seçiniz..."));
    EXPECT_EQ(field1->itemText(0), QStringLiteral("ogrencino"));
    EXPECT_EQ(in<QToolButton>(b, "SpeedButton_Farkli1")->toolTip(), filterbuilder::HintDistinct);
    EXPECT_EQ(in<QToolButton>(b, "SpeedButton_Kaldir2")->toolTip(), filterbuilder::HintRemove);

    // Row 1: class 9A, joined by VE to row 2: names containing "ı".
    field1->setCurrentText(QStringLiteral("Sinifi"));
    in<QLineEdit>(b, "Edit_Deger1")->setText(QStringLiteral("9a"));
    EXPECT_FALSE(b->rowShown(2));
    QTest::mouseClick(in<QRadioButton>(b, "RadioButton_Ve1"), Qt::LeftButton);
    EXPECT_TRUE(b->rowShown(2));
    in<QComboBox>(b, "ComboBox_Alan2")->setCurrentText(QStringLiteral("AdiSoyadi"));
    in<QComboBox>(b, "ComboBox_Islem2")->setCurrentIndex(6); // "İçeren" is row 2's seventh caption
    in<QLineEdit>(b, "Edit_Deger2")->setText(QStringLiteral("I"));
    QTest::mouseClick(in<QPushButton>(b, "SpeedButton_Uygula"), Qt::LeftButton);
    EXPECT_EQ(ui.prompter().infos(), QStringList{QStringLiteral("((Sinifi='9a')) and ((AdiSoyadi like '%I%'))")});
    EXPECT_EQ(numbers(), (QList<qint64>{101, 106})); // Yılmaz and Işık: I, ı and i are one letter
    EXPECT_EQ(countLabel(), QStringLiteral("0 adet kayıt seçildi(2)..."));

    // Row 2 removed: row 1 alone; a number column with letters is the builder's error.
    QTest::mouseClick(in<QToolButton>(b, "SpeedButton_Kaldir2"), Qt::LeftButton);
    EXPECT_FALSE(b->rowShown(2));
    field1->setCurrentText(QStringLiteral("ogrencino"));
    in<QLineEdit>(b, "Edit_Deger1")->setText(QStringLiteral("10a"));
    ui.prompter().clear();
    QTest::mouseClick(in<QPushButton>(b, "SpeedButton_Uygula"), Qt::LeftButton);
    EXPECT_EQ(ui.prompter().infos(), (QStringList{QStringLiteral("((ogrencino='10a'))"), filterbuilder::MsgApplyError}));
    EXPECT_EQ(numbers(), (QList<qint64>{101, 106}));

    // Row 1's remove button hides the whole builder; the rows are kept.
    QTest::mouseClick(in<QToolButton>(b, "SpeedButton_Kaldir1"), Qt::LeftButton);
    EXPECT_TRUE(b->isHidden());
    QTest::mouseClick(in<QPushButton>(ui.form1.get(), "SpeedButton_Suzgec"), Qt::LeftButton);
    EXPECT_FALSE(b->isHidden());
    EXPECT_EQ(in<QLineEdit>(b, "Edit_Deger1")->text(), QStringLiteral("10a"));
}

TEST_F(SearchWindowTest, DistinctValuesAreShownForReadingOnly)
{
    action(QStringLiteral("Gelişmiş kayıt süzme"))->trigger();
    FilterBuilderPanel *b = ui.form1->filterBuilder();
    CheckListPanel *panel = ui.form1->checkListPanel();
    // No field chosen: only the header changes.
    QTest::mouseClick(in<QToolButton>(b, "SpeedButton_Farkli1"), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    in<QComboBox>(b, "ComboBox_Alan1")->setCurrentIndex(2); // Sinifi
    QTest::mouseClick(in<QToolButton>(b, "SpeedButton_Farkli1"), Qt::LeftButton);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->items(), (QStringList{"9A", "10B", "11C"}));
    EXPECT_TRUE(panel->findChild<QLabel *>()->text().contains(QStringLiteral("Sinifi alanı farklı değerleri")));
    panel->list()->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(students().rowCount(), 6); // ticking filters nothing
    EXPECT_TRUE(ui.prompter().infos().isEmpty());
}

TEST_F(SearchWindowTest, QuickSearchBoxesHintRewriteAndFilter)
{
    auto *no = in<QuickSearchBox>(ui.form1.get(), "Edit_AraNo");
    auto *name = in<QuickSearchBox>(ui.form1.get(), "Edit_AraAd");
    ui.form1->showSideBar();
    EXPECT_EQ(no->text(), QStringLiteral("ÖğrenciNO(lar)128,210,"));
    no->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(no->text(), QString());
    QTest::keyClicks(no, QStringLiteral("101,105,"));
    QTest::keyClick(no, Qt::Key_Return);
    EXPECT_EQ(no->text(), QStringLiteral("101;105;"));
    EXPECT_EQ(numbers(), (QList<qint64>{101, 105}));
    EXPECT_EQ(countLabel(), QStringLiteral("0 adet kayıt seçildi(2)..."));
    // The search button takes no focus; leaving the box puts the hint back.
    name->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(no->text(), QStringLiteral("ÖğrenciNo(lar)126,210,"));
    type(name, QStringLiteral("ışık"));
    QTest::mouseClick(in<QToolButton>(ui.form1.get(), "Edit_AraAd_Bul"), Qt::LeftButton);
    EXPECT_EQ(numbers(), (QList<qint64>{106}));
    EXPECT_EQ(students().filter(), QStringLiteral("adisoyadi like '%ışık%'"));

    ui.form1->quickSearch(quicksearch::Kind::Grade, QStringLiteral("1,"));
    EXPECT_EQ(ui.form1->quickSearchBox(quicksearch::Kind::Grade)->text(), QStringLiteral("1;"));
    EXPECT_EQ(numbers(), (QList<qint64>{103, 104, 105}));
    // A part that is no number: the engine's message, the rows stay.
    ui.form1->quickSearch(quicksearch::Kind::Number, QStringLiteral("101,abc"));
    EXPECT_EQ(ui.prompter().infos().size(), 1);
    EXPECT_TRUE(ui.prompter().infos().value(0).contains(QStringLiteral("tür uyuşmazlığı")));
    EXPECT_EQ(numbers(), (QList<qint64>{103, 104, 105}));

    // "Tüm Kayıtlar" switches the filter off and keeps its text.
    QTest::mouseClick(in<QPushButton>(ui.form1.get(), "SpeedButton_TumKayitlar"), Qt::LeftButton);
    EXPECT_EQ(students().rowCount(), 6);
    EXPECT_EQ(students().filter(), QStringLiteral("(sinifi like '1%')"));
}

TEST_F(SearchWindowTest, MainMenuSearchRunsTheMainWindowsSearch)
{
    auto *box = in<QuickSearchBox>(ui.menu->tray(), "Edit_MenuAraSube");
    box->setText(QStringLiteral("10b,11c"));
    QTest::mouseClick(in<QToolButton>(ui.menu->tray(), "Edit_MenuAraSube_Bul"), Qt::LeftButton);
    EXPECT_EQ(ui.form1->quickSearchBox(quicksearch::Kind::Branch)->text(), QStringLiteral("10b;11c"));
    EXPECT_EQ(numbers(), (QList<qint64>{103, 104, 105}));
    EXPECT_TRUE(ui.form1->isVisible());
    EXPECT_EQ(ui.form1->currentTab(), 0);
}

TEST_F(SearchWindowTest, OnlyTheMainMenusQuickSearchShowsTheMainWindowModally)
{
    auto search = [&] {
        in<QuickSearchBox>(ui.menu->tray(), "Edit_MenuAraSinif")->setText(QStringLiteral("10"));
        QTest::mouseClick(in<QToolButton>(ui.menu->tray(), "Edit_MenuAraSinif_Bul"), Qt::LeftButton);
        return ui.form1->isVisible() && ui.store().teldefteri().filter() == QStringLiteral("(sinifi like '10%')");
    };
    auto modalAfterSearch = [&] {
        ui.form1->close();
        return search() && ui.form1->windowModality() == Qt::ApplicationModal &&
            QApplication::activeModalWidget() == ui.form1.get();
    };
    // Open beside the main menu: searched from it, it stays so.
    EXPECT_TRUE(search());
    EXPECT_EQ(ui.form1->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Closed: the search opens it modally.
    EXPECT_TRUE(modalAfterSearch());

    // Closed, then opened by the main menu's other commands: beside the main menu again.
    const std::pair<const char *, std::function<void()>> openers[] = {
        {"Button12", [&] { QTest::mouseClick(in<QPushButton>(ui.menu.get(), "Button12"), Qt::LeftButton); }},
        {"Button13", [&] { QTest::mouseClick(in<QPushButton>(ui.menu.get(), "Button13"), Qt::LeftButton); }},
        {"SpeedButton2", [&] { QTest::mouseClick(in<QPushButton>(ui.menu.get(), "SpeedButton2"), Qt::LeftButton); }},
        // The collector shows a hidden main window itself.
        {"collector",
         [&] {
             ui.biriktir->setLines({QStringLiteral("101")});
             ui.form1->openCollectorByNumber();
             QTest::mouseClick(in<QPushButton>(ui.biriktir.get(), "SpeedButton_Bul"), Qt::LeftButton);
         }},
    };
    for (const auto &[opener, open] : openers) {
        ui.form1->close();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << opener;
        open();
        EXPECT_TRUE(ui.form1->isVisible()) << opener;
        EXPECT_EQ(ui.form1->windowModality(), Qt::NonModal) << opener;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << opener;
        EXPECT_TRUE(modalAfterSearch()) << opener;
    }
    ui.form1->close();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SearchWindowTest, TitleClicksSortAndPaintTheColumn)
{
    auto *grid = in<QTableView>(ui.form1.get(), "DBGrid1");
    auto *model = static_cast<GridModel *>(grid->model());
    const int nameColumn = model->gridColumnOf(QStringLiteral("AdiSoyadi"));
    auto click = [&](int section) {
        QHeaderView *h = grid->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2));
    };
    click(nameColumn);
    EXPECT_EQ(numbers(), (QList<qint64>{101, 102, 105, 104, 106, 103}));
    EXPECT_EQ(model->columnBackground(nameColumn), QColor(254, 254, 254));
    EXPECT_TRUE(model->index(0, nameColumn).data(Qt::FontRole).value<QFont>().bold());
    click(nameColumn);
    EXPECT_EQ(numbers(), (QList<qint64>{103, 106, 104, 105, 102, 101}));
    EXPECT_EQ(model->columnBackground(nameColumn), QColor(214, 230, 248));
    click(nameColumn);
    EXPECT_EQ(numbers(), (QList<qint64>{101, 102, 105, 104, 106, 103}));
    EXPECT_EQ(model->columnBackground(nameColumn), QColor(254, 254, 254));
    // Another title sorts by that column alone; the first one is painted back.
    click(model->gridColumnOf(QStringLiteral("ogrencino")));
    EXPECT_EQ(students().sort(), QStringLiteral("ogrencino"));
    EXPECT_FALSE(model->columnBackground(nameColumn).isValid());
    click(model->gridColumnOf(QStringLiteral("sec")));
    EXPECT_EQ(students().sort(), QStringLiteral("ogrencino"));

    // The staff grid sorts too.
    ui.form1->showTab(1);
    auto *staff = in<QTableView>(ui.form1.get(), "DBGrid2");
    QHeaderView *h = staff->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
    EXPECT_EQ(ui.store().personel().sort(), QStringLiteral("AdiSoyadi"));
    EXPECT_EQ(ui.store().personel().valueAt(0, 0).toString(), QStringLiteral("Nur Hoca"));
}

TEST_F(SearchWindowTest, SearchWindowFiltersAsTheUserTypesAndConfirms)
{
    students().applyFilter(QStringLiteral("(sinifi='10B')"));
    TFAra *w = ui.ara.get();
    whileModal(
        w,
        [&] {
            QApplication::setActiveWindow(w);
            QApplication::processEvents();
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Gelişmiş Arama"));
            EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
            auto *fields = in<QComboBox>(w, "ComboBox2");
            auto *ops = in<QComboBox>(w, "ComboBox3");
            auto *value = in<QLineEdit>(w, "Edit1");
            auto *grid = in<QTableView>(w, "DBGrid1");
            EXPECT_EQ(fields->currentText(), QStringLiteral("AdiSoyadi"));
            EXPECT_EQ(fields->itemText(fields->count() - 1), QStringLiteral("#TELEFON NUMARALARI"));
            EXPECT_EQ(ops->currentText(), QStringLiteral("Başlayan"));
            EXPECT_EQ(students().rowCount(), 6); // the previous filter is removed
            EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("AdiSoyadi"));
            EXPECT_EQ(QApplication::focusWidget(), value);
            QTest::keyClicks(value, QStringLiteral("a"));
            EXPECT_EQ(numbers(), (QList<qint64>{101, 102}));
            QTest::keyClicks(value, QStringLiteral("y"));
            EXPECT_EQ(numbers(), (QList<qint64>{102}));
            ops->setCurrentText(QStringLiteral("İçeren"));
            Q_EMIT ops->activated(ops->currentIndex());
            EXPECT_EQ(numbers(), (QList<qint64>{102}));
            value->setText(QStringLiteral("ı"));
            EXPECT_EQ(numbers(), (QList<qint64>{101, 105, 106, 103})); // i and ı as one letter
            // Down to the grid; a letter typed there lands in the box.
            QTest::keyClick(value, Qt::Key_Down);
            EXPECT_EQ(QApplication::focusWidget(), grid);
            QTest::keyClick(grid, Qt::Key_Down);
            type(grid, QStringLiteral("ş"));
            EXPECT_EQ(QApplication::focusWidget(), value);
            EXPECT_EQ(value->text(), QStringLiteral("ış"));
            EXPECT_EQ(numbers(), (QList<qint64>{106}));
            QTest::keyClick(value, Qt::Key_Return);
        },
        [&] { ui.form1->openSearch(QStringLiteral("AdiSoyadi")); });
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->bulunan(), QStringLiteral("Ömer Işık"));
    EXPECT_EQ(students().integer(u"ogrencino"), 106);
    EXPECT_EQ(students().filter(), QStringLiteral("AdiSoyadi like '%ış%'")); // stays in the main list
    EXPECT_EQ(in<QTableView>(ui.form1.get(), "DBGrid1")->currentIndex().row(), 0);
    EXPECT_TRUE(ui.prompter().infos().isEmpty());
}

TEST_F(SearchWindowTest, SearchWindowOperatorsKeysAndRefusals)
{
    TFAra *w = ui.ara.get();
    whileModal(
        w,
        [&] {
            auto *fields = in<QComboBox>(w, "ComboBox2");
            auto *ops = in<QComboBox>(w, "ComboBox3");
            auto *value = in<QLineEdit>(w, "Edit1");
            EXPECT_EQ(fields->currentText(), QStringLiteral("ogrencino"));
            EXPECT_EQ(ops->currentText(), QStringLiteral("="));
            ops->setCurrentText(QStringLiteral("<>"));
            QTest::keyClicks(value, QStringLiteral("103"));
            EXPECT_EQ(numbers(), (QList<qint64>{106, 105, 104, 102, 101}));
            ops->setCurrentText(QStringLiteral(">"));
            Q_EMIT ops->activated(ops->currentIndex());
            EXPECT_EQ(numbers(), (QList<qint64>{104, 105, 106}));
            // Letters against a number: the data layer's message, the rows stay.
            QTest::keyClicks(value, QStringLiteral("x"));
            EXPECT_EQ(ui.prompter().infos().size(), 1);
            EXPECT_EQ(numbers(), (QList<qint64>{104, 105, 106}));
            value->clear();
            EXPECT_EQ(students().rowCount(), 6);
            EXPECT_FALSE(students().isFiltered());
            // Nothing in the grid: confirming keeps the window open.
            ui.prompter().clear();
            ops->setCurrentText(QStringLiteral("="));
            value->setText(QStringLiteral("999"));
            QTest::keyClick(value, Qt::Key_Return);
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(ui.prompter().infos(), QStringList{search::MsgNotFound});
            EXPECT_EQ(w->bulunamayan(), QStringLiteral("999"));
            // F3 and F2 choose the name and the number; the arrows never reach the last entry.
            QTest::keyClick(value, Qt::Key_F3);
            EXPECT_EQ(fields->currentText(), QStringLiteral("AdiSoyadi"));
            EXPECT_EQ(ops->currentText(), QStringLiteral("Başlayan"));
            QTest::keyClick(value, Qt::Key_F2);
            EXPECT_EQ(fields->currentText(), QStringLiteral("ogrencino"));
            auto *prev = in<QToolButton>(w, "UpDown1_Onceki");
            auto *next = in<QToolButton>(w, "UpDown1_Sonraki");
            QTest::mouseClick(prev, Qt::LeftButton);
            EXPECT_EQ(fields->currentIndex(), 0);
            fields->setCurrentIndex(fields->count() - 2);
            QTest::mouseClick(next, Qt::LeftButton);
            EXPECT_EQ(fields->currentIndex(), 0);
            // The phone entry searches the three phone fields.
            fields->setCurrentIndex(fields->count() - 1);
            Q_EMIT fields->activated(fields->count() - 1);
            EXPECT_EQ(ops->currentText(), QStringLiteral("Başlayan"));
            value->setText(QStringLiteral("0312"));
            EXPECT_EQ(numbers(), (QList<qint64>{106}));
            EXPECT_EQ(in<QTableView>(w, "DBGrid1")->model()->headerData(0, Qt::Horizontal).toString(),
                      QStringLiteral("Telefon1"));
            QTest::keyClick(value, Qt::Key_Escape);
            EXPECT_FALSE(w->isVisible());
        },
        [&] { ui.form1->openSearch(QStringLiteral("OgrenciNo")); });
    EXPECT_EQ(w->result(), QDialog::Rejected);
}

TEST_F(SearchWindowTest, PhoneSearchFromTheSearchMenu)
{
    ui.prompter().queueInput(QStringLiteral("+90 (312) 444 55 66"));
    action(QStringLiteral("Telefon Numarası Ara"))->trigger();
    EXPECT_EQ(numbers(), (QList<qint64>{106}));
    EXPECT_EQ(countLabel(), QStringLiteral("0 adet kayıt seçildi(1)..."));
    ui.prompter().queueInput(QStringLiteral("0599 000"));
    action(QStringLiteral("Telefon Numarası Ara"))->trigger();
    EXPECT_EQ(ui.prompter().infos(), QStringList{search::MsgPhoneNotFound});
    EXPECT_EQ(numbers(), (QList<qint64>{106}));
    ui.prompter().queueInput(std::nullopt);
    action(QStringLiteral("Telefon Numarası Ara"))->trigger();
    EXPECT_EQ(ui.prompter().infos().size(), 1);
}
