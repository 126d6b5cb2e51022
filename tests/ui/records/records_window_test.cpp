// Record forms, bulk fixes, export and re-import, driven through the main window.
#include "ui/uiharness.h"

#include "contacts/records.h"
#include "contacts/tablefile.h"
#include "core/database.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "messaging/numbers.h"
#include "support/marking.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {
// LUMO_GRAB=folder: a picture of a form for a look by eye.
void lookAt(QWidget *window, const char *name)
{
    if (!qEnvironmentVariableIsSet("LUMO_GRAB"))
        return;
    QCoreApplication::processEvents(); // the layout as the user sees it
    window->grab().save(qEnvironmentVariable("LUMO_GRAB") + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

class RecordsWindowTest : public ::testing::Test {
protected:
    RecordsWindowTest() : ui(UiHarness::Options{false, {}, seedSchool, true}) {}
    void SetUp() override
    {
        ui.form1->show();
        QApplication::setActiveWindow(ui.form1.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ui.form1.get()));
        ui.prompter().clear();
    }
    QAction *action(const QString &text)
    {
        for (QAction *a : ui.form1->findChildren<QAction *>())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no command " << text.toStdString();
        static QAction none;
        return &none;
    }
    template <typename T>
    T *in(QWidget *form, const char *name)
    {
        return child<T>(form, QString::fromLatin1(name));
    }
    QVariantList column(const QString &sql) { return ui.store().contacts().firstColumn(sql); }
    QString label(const char *name) { return in<QLabel>(ui.form1.get(), name)->text(); }
    // Focus moves from one box of a form to another, as a Tab press would move it.
    void leave(QWidget *from, QWidget *to)
    {
        QApplication::setActiveWindow(from->window());
        from->setFocus(Qt::TabFocusReason);
        to->setFocus(Qt::TabFocusReason);
    }
    UiHarness ui;
};
} // namespace

TEST_F(RecordsWindowTest, EveryCommandOfRecordEditingIsEnabled)
{
    for (const char *text :
         {"Öğrenci Ekle", "Kişi Verilerini Excel Dosyası olarak Kaydet", "Personel Verilerini Excele Dosyası olarak kaydet",
          "Kaydedilmiş Kişi Verilerini Al", "Kaydedilmiş Personel verilerini al",
          "Numara Düzenle(Her ogrencinin telefon1 alanına cep telefonu numarasını aktarır )",
          "Seçilen Öğrencilerden yeni Grup oluştur", "Seçilen öğrencilerin sınıfını değiştir",
          "Öğrenci/Kişi Kayıtlarını Excel dosyasına girerek içeri aktarmak istiyorum",
          "Telefon numaralarının tekrarlarını kontrol et", "Değiştir/Güncelle", "Yeni Öğrenci Ekle"})
        EXPECT_TRUE(action(QString::fromUtf8(text))->isEnabled()) << text;
    for (QPushButton *b : ui.form1->findChildren<QPushButton *>()) {
        for (const QString &t : {QStringLiteral("Sil"), QStringLiteral("Yeni Ekle"), QStringLiteral("Düzelt/Değiştir"),
                                 QStringLiteral("Seçilenleri Sil"), QStringLiteral("Yeni Öğrenci Kişi Ekle"),
                                 QStringLiteral("Bilgi Değiştir/Düzelt"), QStringLiteral("Numaraları düzenle")}) {
            if (b->text() == t) {
                EXPECT_TRUE(b->isEnabled()) << t.toStdString();
            }
        }
    }
}

TEST_F(RecordsWindowTest, NewStudentsWithF12TakeThePresetClass)
{
    TFOgrenci *f = ui.ogrenci.get();
    in<QComboBox>(f, "ComboBox1")->setCurrentIndex(1); // "9B"
    bool continueShown = false;
    whileModal(
        f,
        [&] {
            continueShown = in<QPushButton>(f, "Button1")->isVisible();
            lookAt(f, "tfogrenci_new");
            QApplication::setActiveWindow(f);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(in<QComboBox>(f, "DBComboBox1")->currentText(), QStringLiteral("9B"));
                in<QLineEdit>(f, "DBEdit1")->setText(QString::number(201 + i));
                in<QLineEdit>(f, "DBEdit2")->setText(QStringLiteral("Yeni Öğrenci %1").arg(i));
                QTest::keyClick(f, Qt::Key_F12);
            }
            // The fourth row, started and left empty, goes with "KAPAT".
            in<QPushButton>(f, "Button3")->click();
        },
        [&] { in<QPushButton>(ui.form1.get(), "SpeedButton_Ekle")->click(); });
    EXPECT_TRUE(continueShown);
    EXPECT_EQ(column(QStringLiteral("SELECT ogrencino || ':' || Sinifi FROM teldefteri WHERE ogrencino > 200 ORDER BY 1")),
              (QVariantList{"201:9B", "202:9B", "203:9B"}));
    EXPECT_EQ(ui.store().teldefteri().rowCount(), 9);
    EXPECT_EQ(ui.store().teldefteri().state(), TableView::State::Browse);
    EXPECT_EQ(label("Label1"), QStringLiteral("0 adet kayıt seçildi(9)..."));
    EXPECT_TRUE(ui.prompter().texts().isEmpty()) << ui.prompter().texts().join(u'|').toStdString();
}

TEST_F(RecordsWindowTest, ThePresetClassChosenWhileEnteringIsTheEnteredStudentsClass)
{
    TFOgrenci *f = ui.ogrenci.get();
    auto *preset = in<QComboBox>(f, "ComboBox1");
    ASSERT_GE(preset->count(), 3);
    preset->setCurrentIndex(-1);
    const QString second = preset->itemText(1), third = preset->itemText(2);
    QString shownClass;
    whileModal(
        f,
        [&] {
            QApplication::setActiveWindow(f);
            in<QLineEdit>(f, "DBEdit1")->setText(QStringLiteral("301"));
            in<QLineEdit>(f, "DBEdit2")->setText(QStringLiteral("Sınıfı Sonradan Seçilen"));
            // Chosen by the keyboard, as a user does: the first item, then the second.
            preset->setFocus();
            QTest::keyClick(preset, Qt::Key_Down);
            QTest::keyClick(preset, Qt::Key_Down);
            shownClass = in<QComboBox>(f, "DBComboBox1")->currentText();
            QTest::keyClick(f, Qt::Key_F12);
            // The next one starts with it; changed again, this one takes the new choice.
            in<QLineEdit>(f, "DBEdit1")->setText(QStringLiteral("302"));
            in<QLineEdit>(f, "DBEdit2")->setText(QStringLiteral("Sonraki Öğrenci"));
            preset->setFocus();
            QTest::keyClick(preset, Qt::Key_Down);
            in<QPushButton>(f, "Button2")->click();
        },
        [&] { ui.form1->newStudent(); });
    EXPECT_EQ(shownClass, second);
    EXPECT_EQ(column(QStringLiteral("SELECT ogrencino || ':' || Sinifi FROM teldefteri WHERE ogrencino > 300 ORDER BY 1")),
              (QVariantList{QStringLiteral("301:") + second, QStringLiteral("302:") + third}));

    // A student being changed keeps its own class: the choice is for the next ones.
    TableView &students = ui.store().teldefteri();
    for (int i = 0; i < students.rowCount(); ++i)
        if (students.valueAt(i, 0).toInt() == 101)
            students.setCurrentIndex(i);
    ASSERT_EQ(students.text(u"ogrencino"), QStringLiteral("101"));
    whileModal(
        f,
        [&] {
            QApplication::setActiveWindow(f);
            preset->setFocus();
            QTest::keyClick(preset, Qt::Key_Up);
            in<QPushButton>(f, "Button2")->click();
        },
        [&] { ui.form1->changeStudent(); });
    EXPECT_EQ(preset->currentText(), second);
    EXPECT_EQ(column(QStringLiteral("SELECT Sinifi FROM teldefteri WHERE ogrencino=101")), QVariantList{"9A"});
    EXPECT_TRUE(ui.prompter().texts().isEmpty()) << ui.prompter().texts().join(u'|').toStdString();
}

TEST_F(RecordsWindowTest, StudentFormRefusalsAndWarnings)
{
    TFOgrenci *f = ui.ogrenci.get();
    // A school number that exists: the message, the row cancelled, the form closed.
    bool closedByItself = false;
    whileModal(
        f,
        [&] {
            in<QLineEdit>(f, "DBEdit1")->setText(QStringLiteral("101"));
            in<QPushButton>(f, "Button2")->click();
            closedByItself = !f->isVisible();
        },
        [&] { ui.form1->newStudent(); });
    EXPECT_TRUE(closedByItself);
    EXPECT_EQ(ui.prompter().infos(), QStringList{kayit::MsgSaveFailed});
    EXPECT_EQ(ui.store().teldefteri().rowCount(), 6);
    EXPECT_EQ(ui.store().teldefteri().state(), TableView::State::Browse);

    // A value its box cannot take keeps the form open on that box; the mended row is saved.
    ui.prompter().clear();
    bool stayedOpen = false;
    whileModal(
        f,
        [&] {
            in<QLineEdit>(f, "DBEdit1")->setText(QStringLiteral("207"));
            in<QLineEdit>(f, "DBEdit2")->setText(QStringLiteral("Deniz Ak"));
            in<QLineEdit>(f, "DBEdit7")->setText(QStringLiteral("31.02.2012"));
            in<QPushButton>(f, "Button2")->click();
            stayedOpen = f->isVisible();
            in<QLineEdit>(f, "DBEdit7")->setText(QStringLiteral("29.02.2012"));
            // Leaving a phone box with a landline warns and keeps the cleaned text.
            QLineEdit *phone = in<QLineEdit>(f, "DBEdit3");
            phone->setText(QStringLiteral("0312 444 55 66"));
            leave(phone, in<QLineEdit>(f, "DBEdit4"));
            EXPECT_EQ(phone->text(), QStringLiteral("03124445566"));
            in<QPushButton>(f, "Button2")->click();
        },
        [&] { ui.form1->newStudent(); });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(ui.prompter().infos(),
              (QStringList{QStringLiteral("\"31.02.2012\" değeri dogumgunu alanına yazılamaz (tarih bekleniyor)."),
                           kayit::MsgNotMobile}));
    EXPECT_EQ(column(QStringLiteral("SELECT AdiSoyadi || '|' || dogumgunu || '|' || Telefon1 FROM teldefteri WHERE "
                                    "ogrencino=207")),
              QVariantList{"Deniz Ak|2012-02-29 00:00:00|03124445566"});
}

TEST_F(RecordsWindowTest, ChangingAStudentFromTheGridAndClosingWithoutSaving)
{
    TFOgrenci *f = ui.ogrenci.get();
    QTableView *grid = in<QTableView>(ui.form1.get(), "DBGrid1");
    const QRect cell = grid->visualRect(grid->model()->index(1, 2));
    QString shownName;
    bool continueShown = true;
    whileModal(
        f,
        [&] {
            shownName = in<QLineEdit>(f, "DBEdit2")->text();
            lookAt(f, "tfogrenci_change");
            continueShown = in<QPushButton>(f, "Button1")->isVisible();
            in<QLineEdit>(f, "DBEdit6")->setText(QStringLiteral("ikiz"));
            in<QPushButton>(f, "Button2")->click();
        },
        [&] {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        });
    EXPECT_EQ(shownName, QStringLiteral("Ayşe Kaya"));
    EXPECT_FALSE(continueShown);
    EXPECT_EQ(column(QStringLiteral("SELECT Aciklama FROM teldefteri WHERE ogrencino=102")), QVariantList{"ikiz"});

    whileModal(
        f,
        [&] {
            in<QLineEdit>(f, "DBEdit2")->setText(QStringLiteral("Başka Ad"));
            in<QPushButton>(f, "Button3")->click();
        },
        [&] { action(QStringLiteral("Değiştir/Güncelle"))->trigger(); });
    EXPECT_EQ(column(QStringLiteral("SELECT AdiSoyadi FROM teldefteri WHERE ogrencino=102")), QVariantList{"Ayşe Kaya"});
    EXPECT_EQ(ui.store().teldefteri().state(), TableView::State::Browse);
}

TEST_F(RecordsWindowTest, StaffAndOtherContactForms)
{
    ui.form1->showTab(1);
    TFPersonel *p = ui.personel.get();
    whileModal(
        p,
        [&] {
            in<QLineEdit>(p, "DBEdit1")->setText(QStringLiteral("Ece Hoca"));
            in<QComboBox>(p, "DBComboBox1")->setCurrentText(QStringLiteral("Kimya"));
            QLineEdit *phones = in<QLineEdit>(p, "DBEdit2");
            phones->setText(QStringLiteral("0532 111 00 01, 0544 111 00 01"));
            leave(phones, in<QLineEdit>(p, "DBEdit1"));
            EXPECT_EQ(phones->text(), QStringLiteral("05321110001;05441110001"));
            lookAt(p, "tfpersonel");
            in<QPushButton>(p, "Button1")->click();
        },
        [&] { ui.form1->addRecord(ContactTab::Staff); });
    EXPECT_EQ(column(QStringLiteral("SELECT Bransi || '|' || Telefonlar FROM personel WHERE AdiSoyadi='Ece Hoca'")),
              QVariantList{"Kimya|05321110001;05441110001"});
    EXPECT_EQ(label("Label8"), QStringLiteral("0 adet kayıt seçildi(3)..."));
    EXPECT_TRUE(ui.prompter().texts().isEmpty());

    // Others: invalid numbers are dropped on leaving the box, and a save waits for a second try.
    ui.form1->showTab(3);
    TFDiger *d = ui.diger.get();
    bool waited = false;
    whileModal(
        d,
        [&] {
            in<QLineEdit>(d, "DBEdit1")->setText(QStringLiteral("Servisçi 2"));
            QPlainTextEdit *phones = in<QPlainTextEdit>(d, "DBMemo1");
            phones->setPlainText(QStringLiteral("05321119998\n12345"));
            in<QPushButton>(d, "Button1")->click();
            waited = d->isVisible();
            EXPECT_EQ(phones->toPlainText(), QStringLiteral("05321119998;"));
            lookAt(d, "tfdiger");
            in<QPushButton>(d, "Button1")->click();
        },
        [&] { ui.form1->addRecord(ContactTab::Others); });
    EXPECT_TRUE(waited);
    EXPECT_EQ(ui.prompter().infos(),
              (QStringList{QStringLiteral("12345") + numbers::MsgInvalidSuffix, kayit::MsgListUpdated}));
    EXPECT_EQ(column(QStringLiteral("SELECT Telefonlar FROM diger WHERE adisoyadi='Servisçi 2'")),
              QVariantList{"05321119998;"});
}

TEST_F(RecordsWindowTest, GroupFromMarkedStudentsIsSavedAtTheFirstKaydet)
{
    test::setMarks(ui.store().contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino IN (101, 104, 105)"));
    ui.store().teldefteri().refresh();
    TFGrup *g = ui.grup.get();
    QString shown;
    whileModal(
        g,
        [&] {
            shown = in<QPlainTextEdit>(g, "DBMemo1")->toPlainText();
            lookAt(g, "tfgrup");
            in<QLineEdit>(g, "DBEdit1")->setText(QStringLiteral("Seçilenler"));
            in<QPushButton>(g, "Button1")->click();
        },
        [&] { action(QStringLiteral("Seçilen Öğrencilerden yeni Grup oluştur"))->trigger(); });
    EXPECT_EQ(shown, QStringLiteral("05321112233;;905551112299;"));
    EXPECT_EQ(column(QStringLiteral("SELECT Telefonlar || '|' || telAdedi FROM gruplar WHERE Grupadi='Seçilenler'")),
              QVariantList{"05321112233;905551112299;|2"});
    EXPECT_EQ(ui.form1->currentTab(), 2);
    EXPECT_TRUE(ui.prompter().texts().isEmpty());
}

TEST_F(RecordsWindowTest, DeletingAsksFirst)
{
    in<QPushButton>(ui.form1.get(), "SpeedButton_Sil")->click();
    EXPECT_EQ(ui.prompter().infos(), QStringList{kayit::MsgSelectFirst});

    test::setMarks(ui.store().contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino IN (101, 106)"));
    ui.store().teldefteri().refresh();
    ui.prompter().clear();
    ui.prompter().queueAsk(true);
    in<QPushButton>(ui.form1.get(), "SpeedButton_Sil")->click();
    EXPECT_EQ(ui.prompter().texts(), QStringList{kayit::AskDeleteStudents.arg(2)});
    EXPECT_EQ(column(QStringLiteral("SELECT ogrencino FROM teldefteri ORDER BY 1")), (QVariantList{102, 103, 104, 105}));
    EXPECT_EQ(label("Label1"), QStringLiteral("0 adet kayıt seçildi(4)..."));

    ui.form1->showTab(2);
    ui.prompter().clear();
    ui.prompter().queueAsk(true);
    ui.form1->deleteRecords(ContactTab::Groups);
    EXPECT_EQ(ui.prompter().texts(), QStringList{kayit::AskDeleteCurrent.arg(QStringLiteral("Veliler"))});
    EXPECT_EQ(column(QStringLiteral("SELECT Grupadi FROM gruplar")), QVariantList{"Servis"});
}

TEST_F(RecordsWindowTest, ClassChangeAndNumberFixFromTheMenu)
{
    test::setMarks(ui.store().contacts(), QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino IN (102, 106)"));
    ui.prompter().queueInput(QStringLiteral("10A"));
    action(QStringLiteral("Seçilen öğrencilerin sınıfını değiştir"))->trigger();
    EXPECT_EQ(column(QStringLiteral("SELECT ogrencino FROM teldefteri WHERE Sinifi='10A' ORDER BY 1")),
              (QVariantList{102, 106}));
    auto *classMenu = child<QMenu>(ui.form1.get(), QStringLiteral("SinifGrupSec"));
    QStringList classes;
    for (QAction *a : classMenu->actions())
        classes << a->text();
    EXPECT_TRUE(classes.contains(QStringLiteral("10A")));

    ui.store().contacts().exec(QStringLiteral("UPDATE teldefteri SET Telefon2='05441112299' WHERE ogrencino=104"));
    ui.prompter().clear();
    action(QStringLiteral("Numara Düzenle(Her ogrencinin telefon1 alanına cep telefonu numarasını aktarır )"))->trigger();
    EXPECT_EQ(column(QStringLiteral("SELECT Telefon1 FROM teldefteri WHERE ogrencino=104")), QVariantList{"05441112299"});
    EXPECT_EQ(ui.prompter().infos(),
              QStringList{QStringLiteral("1 öğrencinin cep telefonu numarası Telefon1 alanına aktarıldı.")});
}

TEST_F(RecordsWindowTest, ExportEmptyReimportRestoresEveryFieldInEachEncoding)
{
    Database &db = ui.store().contacts();
    db.exec(QStringLiteral("UPDATE teldefteri SET Aciklama='not; iki', dogumgunu='2010-05-04 00:00:00', "
                           "ozurluDevamsizlik=1.5, Cinsiyeti='Erkek', EkNot='ek' WHERE ogrencino=106"));
    test::setMarks(db, QStringLiteral("teldefteri"), true, QStringLiteral("ogrencino=106"));
    db.exec(QStringLiteral("UPDATE personel SET Sinifi='9A' WHERE AdiSoyadi='Nur Hoca'"));
    test::setMarks(db, QStringLiteral("personel"), true, QStringLiteral("AdiSoyadi='Nur Hoca'"));
    auto dump = [&](const QString &table) {
        QStringList cols;
        for (const ColumnDef &c : schema::find(table)->columns)
            cols << QStringLiteral("CASE WHEN \"%1\" IS NULL OR \"%1\" = '' THEN '-' ELSE quote(\"%1\") END").arg(c.qname());
        return db.firstColumn(QStringLiteral("SELECT ") + cols.join(QStringLiteral(" || '|' || ")) +
                              QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY rowid"));
    };
    const struct {
        QString table, save, load;
    } tables[] = {{QStringLiteral("teldefteri"), QStringLiteral("Kişi Verilerini Excel Dosyası olarak Kaydet"),
                   QStringLiteral("Kaydedilmiş Kişi Verilerini Al")},
                  {QStringLiteral("personel"), QStringLiteral("Personel Verilerini Excele Dosyası olarak kaydet"),
                   QStringLiteral("Kaydedilmiş Personel verilerini al")}};
    for (const auto &t : tables) {
        TableView &view = ui.store().view(*schema::find(t.table));
        if (view.isOpen())
            view.refresh();
        const QVariantList before = dump(t.table);
        const QString path = ui.fx.path(t.table + QStringLiteral(".csv"));
        ui.prompter().clear();
        ui.prompter().queueFile(path);
        action(t.save)->trigger();
        EXPECT_EQ(ui.prompter().infos(), QStringList{tablefile::MsgSaved});
        const QString text = textfile::read(path).text;
        for (const auto enc : {textfile::Encoding::Windows1254, textfile::Encoding::Utf8Bom, textfile::Encoding::Utf16LE,
                               textfile::Encoding::Utf16BE}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(textfile::encode(text, enc));
            f.close();
            db.exec(QStringLiteral("DELETE FROM ") + t.table);
            view.refresh();
            ui.prompter().clear();
            ui.prompter().queueFile(path);
            action(t.load)->trigger();
            EXPECT_EQ(ui.prompter().infos(), QStringList{tablefile::MsgReceived.arg(before.size())});
            EXPECT_EQ(dump(t.table), before) << t.table.toStdString() << " encoding " << int(enc);
        }
    }
    EXPECT_EQ(label("Label1"), QStringLiteral("1 adet kayıt seçildi(6)..."));
}

TEST_F(RecordsWindowTest, RegistrationFormOpensWithTheDesktopsProgram)
{
    // The installation brings the form; a folder that lost it is told so instead.
    const QString form = ui.fx.folder().dataFile(QStringLiteral("SMSKayit.xls"));
    QFile::remove(form);
    action(QStringLiteral("Öğrenci/Kişi Kayıtlarını Excel dosyasına girerek içeri aktarmak istiyorum"))->trigger();
    ASSERT_EQ(ui.prompter().infos().size(), 2);
    EXPECT_TRUE(ui.prompter().infos()[0].startsWith(QStringLiteral("Excel dosyası açılacak!!!")));
    EXPECT_TRUE(ui.prompter().infos()[1].contains(QStringLiteral("SMSKayit.xls")));
    EXPECT_TRUE(ui.fx.shell.opened.isEmpty());

    QFile f(form);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ui.prompter().clear();
    action(QStringLiteral("Öğrenci/Kişi Kayıtlarını Excel dosyasına girerek içeri aktarmak istiyorum"))->trigger();
    EXPECT_EQ(ui.prompter().infos().size(), 1);
    EXPECT_EQ(ui.fx.shell.opened, QStringList{form});
}

TEST_F(RecordsWindowTest, RepeatedNumbersAreListedAndMarked)
{
    action(QStringLiteral("Telefon numaralarının tekrarlarını kontrol et"))->trigger();
    EXPECT_EQ(ui.prompter().infos(), QStringList{kayit::MsgNoRepeats});

    ui.store().contacts().exec(QStringLiteral("UPDATE teldefteri SET Telefon2='5321112233' WHERE ogrencino=103"));
    TFTekrar *t = ui.tekrar.get();
    int numbers = 0, holders = 0;
    whileModal(
        t,
        [&] {
            numbers = t->list()->topLevelItemCount();
            holders = numbers ? t->list()->topLevelItem(0)->childCount() : 0;
            t->list()->expandAll();
            lookAt(t, "tftekrar");
            in<QPushButton>(t, "Button1")->click();
        },
        [&] { action(QStringLiteral("Telefon numaralarının tekrarlarını kontrol et"))->trigger(); });
    EXPECT_EQ(numbers, 1);
    EXPECT_EQ(holders, 2);
    EXPECT_EQ(column(QStringLiteral("SELECT ogrencino FROM teldefteri WHERE ") +
                     test::markedHere(ui.store().contacts(), QStringLiteral("teldefteri")) + QStringLiteral(" ORDER BY 1")),
              (QVariantList{101, 103}));
    EXPECT_EQ(label("Label1"), QStringLiteral("2 adet kayıt seçildi(6)..."));
}

TEST_F(RecordsWindowTest, LeavingTheGridWithAPendingChangeAsks)
{
    QTableView *grid = in<QTableView>(ui.form1.get(), "DBGrid1");
    grid->setFocus(Qt::MouseFocusReason);
    TableView &v = ui.store().teldefteri();
    v.first();
    v.edit();
    v.setValue(u"Aciklama", QStringLiteral("bekleyen"));
    ui.prompter().queueAsk(true);
    in<QPushButton>(ui.form1.get(), "SpeedButton_Ara")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(ui.prompter().texts(), QStringList{kayit::AskPending});
    EXPECT_EQ(v.state(), TableView::State::Browse);
    EXPECT_EQ(column(QStringLiteral("SELECT Aciklama FROM teldefteri WHERE ogrencino=101")), QVariantList{"bekleyen"});
}

TEST_F(RecordsWindowTest, AStudentChangedOnAnotherPcWhileTheFormIsOpenAsksBeforeItIsSaved)
{
    // The other PC: a second connection to the same contact database.
    Database otherPc(QStringLiteral("lumo_ui_ikinci_pc"));
    otherPc.open(ui.store().contacts().settings());
    TFOgrenci *f = ui.ogrenci.get();
    ASSERT_TRUE(ui.store().teldefteri().locate(QStringLiteral("ogrencino"), 102));
    bool stayedOpen = false;
    QString classShown, noteShown;
    whileModal(
        f,
        [&] {
            otherPc.exec(QStringLiteral("UPDATE teldefteri SET \"Sinifi\"='12Z'") +
                         otherPc.rowVersionBump(schema::teldefteri) + QStringLiteral(" WHERE ogrencino=102"));
            in<QComboBox>(f, "DBComboBox1")->setCurrentText(QStringLiteral("9C"));
            ui.prompter().queueAsk(false); // keep the other PC's work
            in<QPushButton>(f, "Button2")->click();
            stayedOpen = f->isVisible();
            classShown = in<QComboBox>(f, "DBComboBox1")->currentText();
            in<QPushButton>(f, "Button3")->click();
        },
        [&] { action(QStringLiteral("Değiştir/Güncelle"))->trigger(); });
    EXPECT_EQ(ui.prompter().texts(),
              QStringList{kayit::AskChangedElsewhere.arg(kayit::FieldsChangedThere.arg(QStringLiteral("Sinifi")))});
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(classShown, QStringLiteral("12Z"));
    EXPECT_EQ(column(QStringLiteral("SELECT \"Sinifi\" FROM teldefteri WHERE ogrencino=102")), QVariantList{"12Z"});
    EXPECT_EQ(ui.store().teldefteri().state(), TableView::State::Browse);
}
