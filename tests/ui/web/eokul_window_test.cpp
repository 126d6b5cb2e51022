// The e-Okul phones window ("TR") in a real embedded browser against a small e-Okul served by the
// test. All cases run in one process so the browser engine starts once.
#include "ui/web/fakeeokul.h"
#include "ui/uiharness.h"

#include "core/tableview.h"
#include "ui/web/tform5.h"
#include "support/qtprint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <ostream>

namespace lumo::test {
namespace {

using eokul::PhoneSteps;

void seedStudents(Database &db, int count, bool withUnknown)
{
    for (int i = 1; i <= count; ++i)
        db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1, Telefon2, Telefon3) "
                               "VALUES (?,?,'9A',?,?,?)"),
                {100 + i, QStringLiteral("Öğrenci %1").arg(i), QStringLiteral("05320000%1").arg(100 + i),
                 QStringLiteral("eski"), i % 2 ? QVariant(QStringLiteral("0312 111 11 %1").arg(10 + i)) : QVariant()});
    if (withUnknown)
        db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1, Telefon2) "
                               "VALUES (999, 'Nakil Gelen', '9A', '05329990000', 'eski')"));
}

class EokulWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 1; i <= 20; ++i)
            site.students[100 + i] = {QStringLiteral("Öğrenci %1").arg(i),
                                      QStringLiteral("0(5%1) 444 %2 %2").arg(40 + i).arg(10 + i)};
        ASSERT_TRUE(site.start());
    }
    void makeWindows(int students, bool withUnknown)
    {
        UiHarness::Options o;
        o.withSimulator = false;
        o.seed = [=](Database &db) { seedStudents(db, students, withUnknown); };
        o.eokulWindow = [](AppContext &ctx, TForm1 *main) -> std::unique_ptr<QDialog> {
            return std::make_unique<TForm5>(ctx, main);
        };
        ui = std::make_unique<UiHarness>(o);
        form5 = static_cast<TForm5 *>(ui->windows.eokul.get());
        ui->store().teldefteri().setSort(QStringLiteral("ogrencino"));
        ui->prompter().clear(); // the compose window's notice that no gateway answered
    }
    void TearDown() override
    {
        form5 = nullptr;
        ui.reset();
    }
    template <typename T>
    T *control(const char *name)
    {
        return child<T>(form5, QString::fromLatin1(name));
    }
    QString text(qint64 no, const char *column)
    {
        return ui->store()
            .contacts()
            .firstColumn(QStringLiteral("SELECT %1 FROM teldefteri WHERE ogrencino=?").arg(QLatin1String(column)), {no})
            .value(0)
            .toString();
    }
    void script(const QString &js) { form5->browser()->page()->runJavaScript(js); }
    // The user opens e-Okul, reads the security code, logs in and opens a parents' page.
    void logInAndOpenPhonePage()
    {
        auto *edit3 = control<QLineEdit>("Edit3");
        auto *panel2 = control<QFrame>("Panel2");
        edit3->setText(site.loginPage());
        control<QPushButton>("SpeedButton3")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel2->isVisible(); }, 15000));
        EXPECT_EQ(form5->steps().lastStep(), PhoneSteps::Step::Open);
        ASSERT_TRUE(QTest::qWaitFor([&] { return site.codeImageLoads == 1; }, 10000));
        grab("eokul_login");
        EXPECT_TRUE(form5->codeBrowser()->url().toString().startsWith(site.url(QStringLiteral("/guvenlikkod.aspx?id="))));

        // A wrong code keeps the login phase and shows the new code.
        script(QStringLiteral("document.getElementById('txtKullaniciAd').value='%1';"
                              "document.getElementById('txtSifre').value='%2';"
                              "document.getElementById('txtGuvenlikKod').value='YANLIS';"
                              "document.getElementById('btnGiris').click();")
                   .arg(site.user, site.password));
        ASSERT_TRUE(QTest::qWaitFor([&] { return site.codeImageLoads == 2; }, 10000));
        EXPECT_TRUE(panel2->isVisible());

        script(QStringLiteral("document.getElementById('txtKullaniciAd').value='%1';"
                              "document.getElementById('txtSifre').value='%2';"
                              "document.getElementById('txtGuvenlikKod').value='%3';"
                              "document.getElementById('btnGiris').click();")
                   .arg(site.user, site.password, site.code));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel2->isVisible(); }, 10000));
        EXPECT_EQ(form5->steps().lastStep(), PhoneSteps::Step::None);

        // Any student's parents' page; from now on the address box follows the browser.
        script(QStringLiteral("document.getElementById('OGRMenu1_txtTC').value='105';"
                              "document.getElementById('OGRMenu1_btnAra').click();"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit3->text() == site.studentPage(); }, 10000))
            << edit3->text().toStdString();
        form5->browser()->setUrl(QUrl(site.phonePage()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit3->text() == site.phonePage(); }, 10000)) << edit3->text().toStdString();
        grab("eokul_phone_page");
    }
    // LUMO_GRAB=folder: pictures of the window for a look by eye.
    void grab(const char *name)
    {
        const QString folder = qEnvironmentVariable("LUMO_GRAB");
        if (folder.isEmpty())
            return;
        QTest::qWait(300); // the page paints after it completes
        form5->grab().save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png"));
    }
    std::pair<PhoneSteps::Ending, QString> waitForEnd(QSignalSpy &ended)
    {
        EXPECT_TRUE(ended.wait(90000));
        if (ended.isEmpty())
            return {PhoneSteps::Ending::Stopped, {}};
        return {ended.at(0).at(0).value<PhoneSteps::Ending>(), ended.at(0).at(1).toString()};
    }

    FakeEokul site;
    std::unique_ptr<UiHarness> ui;
    TForm5 *form5 = nullptr; // the program's, owned by `ui`
};

TEST_F(EokulWindowTest, WalksTwentyStudentsIntoTelefon2AndSkipsTheOneEOkulDoesNotKnow)
{
    makeWindows(20, true);
    // The main window opens the window for 16 students or more.
    auto *open = child<QPushButton>(ui->form1.get(), QStringLiteral("SpeedButton_Eokul"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isEnabled());
    bool shown = false;
    std::unique_ptr<QSignalSpy> ended;
    whileModal(
        form5,
        [&] {
            shown = form5->isVisible() && form5->windowTitle() == u"TR";
            EXPECT_NE(form5->browser(), nullptr); // made when the window first shows
            ASSERT_NO_FATAL_FAILURE(logInAndOpenPhonePage());
            control<QComboBox>("ComboBox1")->setCurrentIndex(1);
            EXPECT_TRUE(control<QCheckBox>("CheckBox1")->isChecked());
            EXPECT_FALSE(control<QCheckBox>("CheckBox2")->isChecked());
            ui->prompter().clear();
            ended = std::make_unique<QSignalSpy>(&form5->steps(), &PhoneSteps::runEnded);
            ui->prompter().queueAsk(true); // the test's e-Okul is plain http on 127.0.0.1
            control<QPushButton>("SpeedButton4")->click();
            // The run goes on with the window closed.
            EXPECT_FALSE(form5->isVisible());
            EXPECT_TRUE(form5->runPanel()->isVisible());
        },
        [&] { open->click(); });
    EXPECT_TRUE(shown);
    ASSERT_TRUE(ended);
    const auto [ending, message] = waitForEnd(*ended);
    EXPECT_EQ(ending, PhoneSteps::Ending::Completed);
    const QString skipped = QStringLiteral("999 Nakil Gelen: e-Okul bu numarayla öğrenci göstermedi (telefon "
                                           "sayfasında başka bir öğrenci var) (e-Okul: Öğrenci bulunamadı!)");
    EXPECT_EQ(message, eokul::MsgDone + QStringLiteral("\r20 öğrencinin telefonu alındı, 1 öğrenci atlandı:\r") + skipped);
    EXPECT_EQ(ui->prompter().infos(), QStringList{message});
    for (int i = 1; i <= 20; ++i) {
        const qint64 no = 100 + i;
        EXPECT_EQ(text(no, "Telefon2"), site.students[no].mobile) << no;
        EXPECT_EQ(text(no, "Telefon1"), QStringLiteral("05320000%1").arg(no));
        EXPECT_EQ(text(no, "Telefon3"), i % 2 ? QStringLiteral("0312 111 11 %1").arg(10 + i) : QString());
    }
    EXPECT_EQ(text(999, "Telefon2"), QStringLiteral("eski"));
    EXPECT_EQ(text(999, "Telefon1"), QStringLiteral("05329990000"));

    auto *list = child<QListWidget>(form5->runPanel(), QStringLiteral("ListAtlananlar"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), skipped);
    EXPECT_EQ(child<QPushButton>(form5->runPanel(), QStringLiteral("ButtonDurdur"))->text(), u"Kapat");
    if (qEnvironmentVariableIsSet("LUMO_GRAB"))
        form5->runPanel()->grab().save(qEnvironmentVariable("LUMO_GRAB") + QStringLiteral("/eokul_run_panel.png"));
}

TEST_F(EokulWindowTest, AnAddressOtherThanEokulIsAskedAboutAndOnlyWhatThePageShowsIsTaken)
{
    makeWindows(20, false);
    form5->show();
    ASSERT_NO_FATAL_FAILURE(logInAndOpenPhonePage());
    control<QCheckBox>("CheckBox2")->setChecked(true);
    control<QComboBox>("ComboBox1")->setCurrentIndex(1);
    // Boxes the page hides, one way or another, and a number its script writes over the HTML's.
    site.hiddenPhoneBox = {{102, QStringLiteral("type=\"hidden\"")},
                           {104, QStringLiteral("style=\"display:none\"")},
                           {106, QStringLiteral("style=\"visibility:hidden\"")},
                           {108, QStringLiteral("style=\"opacity:0\"")},
                           {110, QStringLiteral("style=\"position:absolute;left:-5000px\"")}};
    site.scriptedPhone = {{103, QStringLiteral("05559999999")}};

    // Not https and not the e-Okul host: asked first; "Hayır" leaves everything as it was.
    ui->prompter().clear();
    control<QPushButton>("SpeedButton4")->click();
    const QString question = eokul::MsgAddressAsk.arg(site.phonePage(),
                                                      eokul::MsgAddressNotHttps + u'\r' +
                                                          eokul::MsgAddressOtherHost.arg(u"e-okul.meb.gov.tr"));
    ASSERT_EQ(ui->prompter().records().size(), 1u);
    EXPECT_EQ(ui->prompter().records()[0].kind, TestPrompter::Kind::Ask);
    EXPECT_EQ(ui->prompter().records()[0].text, question);
    EXPECT_FALSE(form5->steps().running());
    EXPECT_EQ(form5->steps().lastStep(), PhoneSteps::Step::None);
    EXPECT_EQ(text(101, "Telefon2"), QStringLiteral("eski"));

    // The host the school set, still over http: asked about http alone; "Evet" runs.
    ui->ctx->settings->setSetting(setting::EokulHost, QUrl(site.phonePage()).host());
    ui->prompter().clear();
    ui->prompter().queueAsk(true);
    QSignalSpy ended(&form5->steps(), &PhoneSteps::runEnded);
    control<QPushButton>("SpeedButton4")->click();
    const auto [ending, message] = waitForEnd(ended);
    EXPECT_EQ(ui->prompter().records().front().text, eokul::MsgAddressAsk.arg(site.phonePage(), eokul::MsgAddressNotHttps));
    EXPECT_EQ(ending, PhoneSteps::Ending::Completed) << message.toStdString();
    QStringList skipped;
    for (qint64 no : {102, 104, 106, 108, 110})
        skipped << QStringLiteral("%1 Öğrenci %2: ").arg(no).arg(no - 100) + eokul::SkipHiddenPhoneBox;
    EXPECT_EQ(form5->steps().skippedStudents(), skipped);
    for (qint64 no = 101; no <= 120; ++no)
        EXPECT_EQ(text(no, "Telefon2"), site.hiddenPhoneBox.contains(no) ? QStringLiteral("eski") : site.students[no].mobile)
            << no;
}

TEST_F(EokulWindowTest, FifteenStudentsAreNotEnoughToOpenTheWindow)
{
    makeWindows(15, false);
    child<QPushButton>(ui->form1.get(), QStringLiteral("SpeedButton_Eokul"))->click();
    EXPECT_EQ(ui->prompter().infos(), QStringList{eokul::MsgTooFewStudents});
    EXPECT_FALSE(form5->isVisible());
    EXPECT_EQ(form5->browser(), nullptr);
}

TEST_F(EokulWindowTest, APageThatNeverLoadsEndsInATimeOutAndClosingStopsARun)
{
    makeWindows(20, false);
    ui->ctx->settings->setSetting(setting::EokulTimeout, QStringLiteral("2"));
    form5->show();
    ASSERT_NO_FATAL_FAILURE(logInAndOpenPhonePage());
    control<QCheckBox>("CheckBox2")->setChecked(true); // the window stays open during the run
    control<QComboBox>("ComboBox1")->setCurrentIndex(1);

    // The parents' page of the fourth student never comes.
    site.hangOnPhonePage = {104};
    ui->prompter().clear();
    {
        QSignalSpy ended(&form5->steps(), &PhoneSteps::runEnded);
        ui->prompter().queueAsk(true);
        control<QPushButton>("SpeedButton4")->click();
        EXPECT_TRUE(form5->isVisible());
        const auto [ending, message] = waitForEnd(ended);
        EXPECT_EQ(ending, PhoneSteps::Ending::Failed);
        const QString expected = eokul::MsgRunTimeout.arg(2) + u'\r' +
            eokul::MsgRunStoppedAt.arg(104).arg(QStringLiteral("Öğrenci 4"));
        EXPECT_EQ(message, expected);
        EXPECT_EQ(ui->prompter().infos(), QStringList{expected});
        EXPECT_EQ(text(103, "Telefon2"), site.students[103].mobile);
        EXPECT_EQ(text(104, "Telefon2"), QStringLiteral("eski"));
        EXPECT_EQ(ui->store().teldefteri().integer(u"ogrencino"), 104);
    }

    // Going on from that student once the site answers again; the user closes the window
    // mid-run: the run stops there, what was taken stays.
    site.hangOnPhonePage.clear();
    auto *edit3 = control<QLineEdit>("Edit3");
    edit3->clear();
    form5->browser()->setUrl(QUrl(site.phonePage()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit3->text() == site.phonePage(); }, 10000));
    control<QCheckBox>("CheckBox1")->setChecked(false);
    ui->prompter().clear();
    QSignalSpy ended(&form5->steps(), &PhoneSteps::runEnded);
    QObject::connect(&form5->steps(), &PhoneSteps::progressed, form5, [this](const PhoneSteps::Tally &t) {
        if (t.done == 3 && form5->isVisible())
            form5->close();
    });
    ui->prompter().queueAsk(true);
    control<QPushButton>("SpeedButton4")->click();
    const auto [ending, message] = waitForEnd(ended);
    EXPECT_EQ(ending, PhoneSteps::Ending::Stopped) << message.toStdString();
    EXPECT_EQ(ui->prompter().infos(), QStringList());
    EXPECT_EQ(form5->steps().nextStep(), PhoneSteps::Step::None);
    for (qint64 no = 101; no <= 120; ++no)
        EXPECT_EQ(text(no, "Telefon2"), no <= 106 ? site.students[no].mobile : QStringLiteral("eski")) << no;
}

TEST_F(EokulWindowTest, HelpOpensThePageOfTheHelpSite)
{
    makeWindows(16, false);
    control<QPushButton>("SpeedButton6")->click();
    EXPECT_EQ(ui->prompter().infos(),
              QStringList{QStringLiteral("Yardım sayfasının adresi ayarlarda yok.\rAyarlara yardım sitesinin adresini "
                                         "(yardimSitesi) yazınız.")});
    ui->ctx->settings->setSetting(setting::HelpSite, QStringLiteral("https://destek.example/yardim"));
    control<QPushButton>("SpeedButton6")->click();
    EXPECT_EQ(ui->fx.shell.opened, QStringList{QStringLiteral("https://destek.example/yardim/aktarim.htm")});
}

} // namespace
} // namespace lumo::test
