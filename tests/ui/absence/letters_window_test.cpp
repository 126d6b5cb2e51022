#include "ui/uiharness.h"

#include "absence/letters.h"
#include "core/database.h"
#include "core/tableview.h"
#include "messaging/sentlog.h"
#include "ui/absence/noticestep.h"
#include "support/qtprint.h"
#include "support/marking.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {

// Unexcused totals around the letters' bounds; 104 has no phone, 106 no total at all.
void seedTotals(Database &db)
{
    seedSchool(db);
    const std::pair<int, QVariant> totals[] = {{101, 5.0},  {102, 9.5},  {103, 10.0},
                                               {104, 12.0}, {105, 15.0}, {106, QVariant()}};
    for (const auto &[no, total] : totals)
        db.exec(QStringLiteral("UPDATE teldefteri SET ozursuzDevamsizlik=? WHERE ogrencino=?"), {total, no});
}

class LettersWindowTest : public ::testing::Test {
protected:
    LettersWindowTest() : ui(UiHarness::Options{true, {}, seedTotals, true}) { w = ui.mektup.get(); }

    template <typename T>
    T *in(const char *name)
    {
        return child<T>(w, QString::fromLatin1(name));
    }
    // Chooses a letter (its default bounds) and lists it; the school numbers listed, in order.
    QStringList list(int letter)
    {
        in<QComboBox>("ComboBox1")->setCurrentIndex(letter);
        in<QPushButton>("SpeedButton2")->click();
        return listed();
    }
    QStringList listed()
    {
        QStringList out;
        TableView &t = ui.store().teldefteri();
        for (int r = 0; r < t.rowCount(); ++r)
            out << t.valueAt(r, t.columnIndex(u"ogrencino")).toString();
        return out;
    }
    int marked()
    {
        return ui.store()
            .contacts()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM teldefteri WHERE ") +
                    test::markedHere(ui.store().contacts(), QStringLiteral("teldefteri")))
            .toInt();
    }

    UiHarness ui;
    TFMektup *w;
};
} // namespace

TEST_F(LettersWindowTest, EachLetterListsItsRangeWithDefaultBounds)
{
    EXPECT_EQ(in<QSpinBox>("Edit1")->value(), 0);
    EXPECT_EQ(in<QSpinBox>("Edit2")->value(), 0);
    EXPECT_EQ(in<QSpinBox>("Edit2")->maximum(), 300);
    EXPECT_FALSE(in<QWidget>("Panel2")->isVisibleTo(w));
    in<QPushButton>("SpeedButton1")->click();
    EXPECT_TRUE(in<QWidget>("Panel2")->isVisibleTo(w));
    EXPECT_FALSE(in<QTabWidget>("PageControl1")->isVisibleTo(w));

    // 10 days is letter 2's, not letter 1's; an empty total is nobody's.
    const struct {
        int letter, lower, upper;
        QStringList numbers;
        const char *templateEnd;
    } cases[] = {
        {0, 5, 10, {QStringLiteral("101"), QStringLiteral("102")}, "1. uyarıdır, lütfen okulla görüşünüz."},
        {1, 10, 15, {QStringLiteral("103"), QStringLiteral("104")}, "2. uyarıdır, lütfen okula geliniz."},
        {2, 15, 300, {QStringLiteral("105")}, "3. uyarıdır, devamsızlık sınırı yakındır."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letter);
        ui.prompter().clear();
        EXPECT_EQ(list(c.letter), c.numbers);
        EXPECT_EQ(in<QSpinBox>("Edit1")->value(), c.lower);
        EXPECT_EQ(in<QSpinBox>("Edit2")->value(), c.upper);
        EXPECT_EQ(marked(), c.numbers.size());
        EXPECT_TRUE(ui.prompter().texts().isEmpty()) << ui.prompter().texts().join(u'|').toStdString();
        EXPECT_TRUE(w->noticeStep()->templateText().contains(QString::fromUtf8(c.templateEnd)));
        EXPECT_TRUE(in<QTabWidget>("PageControl1")->isVisibleTo(w));
        EXPECT_EQ(in<QTabWidget>("PageControl1")->currentIndex(), 0);
    }
    // Changed bounds list again; the range condition stays on the phone book.
    in<QSpinBox>("Edit1")->setValue(9);
    in<QSpinBox>("Edit2")->setValue(11);
    in<QPushButton>("SpeedButton2")->click();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("102"), QStringLiteral("103")}));
    EXPECT_EQ(ui.store().teldefteri().filter(), letterCondition(9, 11));
}

TEST_F(LettersWindowTest, WrongChoicesAreToldAndListNothing)
{
    ui.prompter().clear();
    in<QPushButton>("SpeedButton2")->click();
    EXPECT_EQ(ui.prompter().texts(), QStringList{absence::MsgChooseLetter});
    EXPECT_EQ(listed().size(), 6);

    in<QComboBox>("ComboBox1")->setCurrentIndex(0);
    for (const auto &[lower, upper] : {std::pair{12, 8}, std::pair{7, 7}}) {
        ui.prompter().clear();
        in<QSpinBox>("Edit1")->setValue(lower);
        in<QSpinBox>("Edit2")->setValue(upper);
        in<QPushButton>("SpeedButton2")->click();
        EXPECT_EQ(ui.prompter().texts(),
                  QStringList{QStringLiteral("Gün aralığının birinci değeri ikinci değerinden küçük olmalıdır, lütfen "
                                             "aralığı düzeltip tekrar listeleyiniz.")});
        EXPECT_EQ(listed().size(), 6);
        EXPECT_EQ(marked(), 0);
        EXPECT_FALSE(in<QTabWidget>("PageControl1")->isVisibleTo(w));
    }

    // A missing letter template: told, the box keeps its text, the students are still listed.
    QFile::remove(letterTemplatePath(ui.ctx->folder(), 2));
    w->noticeStep()->setTemplateText(QStringLiteral("Elle yazılan metin"));
    ui.prompter().clear();
    EXPECT_EQ(list(1), (QStringList{QStringLiteral("103"), QStringLiteral("104")}));
    EXPECT_EQ(ui.prompter().texts(),
              QStringList{QStringLiteral("Hazır mesaj bulunamadı, lütfen geçerli mektup seçtiğinizden emin olunuz.")});
    EXPECT_EQ(w->noticeStep()->templateText(), QStringLiteral("Elle yazılan metin"));
}

TEST_F(LettersWindowTest, LettersGoToTheSimulatorInOneRequestAndAreLogged)
{
    in<QPushButton>("SpeedButton1")->click();
    list(0);
    in<QPushButton>("SpeedButton3")->click();
    EXPECT_EQ(in<QTabWidget>("PageControl1")->currentIndex(), 1);
    const QString letterTemplate = w->noticeStep()->templateText();
    ui.prompter().clear();
    w->noticeStep()->sendButton()->click();

    const GatewaySim::Request r = ui.sim->last(QStringLiteral("/zzz_get62.php"));
    EXPECT_EQ(field(r.fields, QStringLiteral("ack")), QStringLiteral("devam bildirim"));
    EXPECT_EQ(field(r.fields, QStringLiteral("tur")), QStringLiteral("nn"));
    EXPECT_EQ(field(r.fields, QStringLiteral("ilktarih")), QStringLiteral("<yok>"));
    EXPECT_EQ(field(r.fields, QStringLiteral("msjj")),
              QStringLiteral("Sayın Velimiz; öğrenciniz Ali Yılmaz özürsüz 5 gün devamsızlık yapmıştır. 1. uyarıdır, "
                             "lütfen okulla görüşünüz. ATATÜRK AL|"
                             "Sayın Velimiz; öğrenciniz Ayşe Kaya özürsüz 9,5 gün devamsızlık yapmıştır. 1. uyarıdır, "
                             "lütfen okulla görüşünüz. ATATÜRK AL|"));
    const QString to = QStringLiteral("#05321112233 \"101,Ali Yılmaz\"#5441112233 \"102,Ayşe Kaya\"");
    EXPECT_EQ(field(r.fields, QStringLiteral("to")), to);

    TableView &log = ui.lastLog();
    EXPECT_EQ(log.text(u"kime"), to);
    EXPECT_EQ(log.text(u"mesaj"), letterTemplate);
    EXPECT_EQ(log.integer(u"mesajadedi"), 1);
    EXPECT_EQ(log.text(u"durumu"), durum::Waiting);
    EXPECT_FALSE(log.text(u"pus_id").isEmpty());
    EXPECT_EQ(ui.ctx->settings->readRegistry(QStringLiteral("gond_ekle2")), QStringLiteral("-1"));
    EXPECT_FALSE(w->noticeStep()->sending());
}

TEST_F(LettersWindowTest, BadPhonesArePassedOverAndLongLettersSendNothing)
{
    list(1); // 103 and 104, who has no phone
    ui.prompter().clear();
    w->noticeStep()->sendButton()->click();
    EXPECT_TRUE(ui.prompter().texts().contains(
        QStringLiteral("Mehmet Öz adlı öğrencinin telefonu(telefon1) geçerli bir numara değil, o nedenle ona gönderim "
                       "yapılamayacak...")));
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get62.php")).fields, QStringLiteral("to")),
              QStringLiteral("#05051112200 \"103,Zeynep Şahin\""));

    // Nobody in the range: told, nothing sent.
    const auto requests = ui.sim->journal().size();
    in<QSpinBox>("Edit1")->setValue(200);
    in<QSpinBox>("Edit2")->setValue(300);
    in<QPushButton>("SpeedButton2")->click();
    ui.prompter().clear();
    w->noticeStep()->sendButton()->click();
    EXPECT_EQ(ui.prompter().texts(),
              QStringList{QStringLiteral("Listede telefonu geçerli öğrenci yok, mektup gönderilmedi.")});
    EXPECT_EQ(ui.sim->journal().size(), requests);
    in<QSpinBox>("Edit1")->setValue(10);
    in<QSpinBox>("Edit2")->setValue(15);
    in<QPushButton>("SpeedButton2")->click();

    const qint64 lastLog = ui.lastLog().integer(u"id");
    w->noticeStep()->setTemplateText(QString(150, u'x') + QStringLiteral(" <# AdiSoyadi #>"));
    ui.prompter().clear();
    w->noticeStep()->sendButton()->click();
    EXPECT_EQ(ui.prompter().texts().last(),
              QStringLiteral("Mesaj uzunlugu cok fazla, lütfen 153 karakterden fazla yazmayınız"));
    EXPECT_EQ(ui.sim->journal().size(), requests);
    EXPECT_EQ(ui.lastLog().integer(u"id"), lastLog);
    EXPECT_FALSE(w->noticeStep()->sending());
}

TEST_F(LettersWindowTest, TheMenuCommandOpensTheWindowWithTheStudentGrid)
{
    auto *command = child<QPushButton>(ui.menu.get(), QStringLiteral("Button_Mektup"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QStringLiteral("Devamsızlık Mektubu(BETA)"));
    EXPECT_TRUE(command->isEnabled());
    auto *grid = child<QTableView>(ui.form1.get(), QStringLiteral("DBGrid1"));
    ASSERT_NE(grid, nullptr);
    bool inWindow = false;
    whileModal(
        w, [&] { inWindow = w->isVisible() && w->isAncestorOf(grid); }, [&] { command->click(); });
    EXPECT_TRUE(inWindow);
    EXPECT_FALSE(w->isAncestorOf(grid));
    EXPECT_TRUE(ui.form1->isAncestorOf(grid));
    EXPECT_EQ(child<QLabel>(w, QStringLiteral("Label_SonDevam"))->text(),
              ui.ctx->settings->readRegistry(QStringLiteral("sondevam")));
    if (qEnvironmentVariableIsSet("LUMO_GRAB")) {
        in<QPushButton>("SpeedButton1")->click();
        list(0);
        whileModal(
            w, [&] { w->grab().save(qEnvironmentVariable("LUMO_GRAB") + QStringLiteral("/mektup_ogrenciler.png")); },
            [&] { w->showModal(); });
        in<QPushButton>("SpeedButton3")->click();
        whileModal(
            w, [&] { w->grab().save(qEnvironmentVariable("LUMO_GRAB") + QStringLiteral("/mektup_mesaj.png")); },
            [&] { w->showModal(); });
    }
}
