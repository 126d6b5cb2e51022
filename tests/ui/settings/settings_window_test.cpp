// The settings window as a new school meets it: the start-up's one message, the tab to fill,
// the addresses checked as they are typed, "Bağlantıyı Dene", and a first sending.
#include "ui/uiharness.h"

#include "core/database.h"
#include "core/serverdb.h"
#include "core/startup.h"
#include "support/pgcluster.h"
#include "messaging/connectioncheck.h"
#include "messaging/sentlog.h"
#include "messaging/testsend.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::test;

namespace {
// Leaves the gateway addresses unset; `account` decides whether the user's account is there
// already.
UiHarness::Options newInstallation(bool account)
{
    UiHarness::Options o;
    o.account = account;
    o.gatewaySettings = false;
    return o;
}

QString currentTab(TForm2 *w)
{
    auto *tabs = w->findChild<QTabWidget *>();
    // A text no caption matches, so a window without tabs fails the comparison instead of
    // crashing.
    return tabs ? tabs->tabText(tabs->currentIndex()) : QStringLiteral("<sekme yok>");
}

// As a user does: the tab by its caption first, then its controls.
void chooseTab(TForm2 *w, const QString &caption)
{
    // The caption must match exactly, double spaces included, and a hidden tab is passed over. A
    // miss is a non-fatal failure, so the test goes on with the tab it was on.
    auto *tabs = w->findChild<QTabWidget *>();
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption && tabs->isTabVisible(i)) {
            tabs->setCurrentIndex(i);
            return;
        }
    ADD_FAILURE() << "no visible tab " << caption.toStdString();
}

// Qt reports a button as visible only when its window is open and its tab is the current one, so
// call this inside whileModal and after the right tab is chosen.
QPushButton *button(QWidget *w, const QString &text)
{
    // The one on the tab shown: two tabs have a "Bağlantıyı Dene".
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}
} // namespace

TEST(FirstStart, TellsOnceWhatIsMissingAndOpensTheTabToFill)
{
    // The account comes first: with both missing, only the account is mentioned and its tab
    // opened; the addresses have their turn once an account exists.
    const struct {
        const char *name;
        bool account;
        bool gatewaySettings;
        QString message;
        QString tab;
    } cases[] = {
        {"nothing set", false, false, startup::MsgNoAccount, QStringLiteral("S M S  Gönderim Ayarları")},
        {"account only", true, false, startup::MsgNoGatewayAddress, QStringLiteral("Sunucu Adresleri")},
    };
    for (const auto &c : cases) {
        UiHarness::Options o = newInstallation(c.account);
        o.gatewaySettings = c.gatewaySettings;
        // A new harness for each case, since the start-up messages are gathered while it is built
        // and the setup window opens once in a run.
        UiHarness ui(o);
        // The one message, and no word about the internet from the windows that list originators.
        EXPECT_EQ(ui.prompter().infos(), QStringList{c.message}) << c.name;
        QString tab;
        whileModal(
            ui.form2.get(), [&] { tab = currentTab(ui.form2.get()); }, [&] { ui.form1->openFirstSetup(); });
        EXPECT_EQ(tab, c.tab) << c.name;
        // Once: a second call does not open it again.
        ui.form1->openFirstSetup();
        EXPECT_FALSE(ui.form2->isVisible()) << c.name;
    }
    // With the default options neither message may appear.
    UiHarness ready;
    EXPECT_FALSE(ready.prompter().infos().contains(startup::MsgNoAccount));
    EXPECT_FALSE(ready.prompter().infos().contains(startup::MsgNoGatewayAddress));
}

TEST(SettingsWindow, AnAddressIsCheckedWhenTheFocusLeavesItsBox)
{
    UiHarness ui(newInstallation(true));
    TForm2 *w = ui.form2.get();
    // Filled while the window is open and compared after it has closed.
    QString shown, afterFix;
    whileModal(
        w,
        [&] {
            // Focus events reach only the active window, and the check of an address hangs on the
            // box losing focus.
            w->activateWindow();
            QApplication::setActiveWindow(w);
            QLineEdit *gatewayBox = w->addressBox(setting::GatewayUrl);
            ASSERT_NE(gatewayBox, nullptr);
            gatewayBox->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(gatewayBox, QStringLiteral("okul:gizli@sms.ornek.com.tr"));
            EXPECT_EQ(w->addressProblemShown(setting::GatewayUrl), QString()) << "checked before the box was left";
            QTest::keyClick(gatewayBox, Qt::Key_Tab);
            // Had the focus stayed, a missing problem text would say nothing about the check.
            EXPECT_NE(QApplication::focusWidget(), gatewayBox) << "the focus did not move";
            shown = w->addressProblemShown(setting::GatewayUrl);
            grabIfAsked(w, "settings_services_problem");
            gatewayBox->setFocus(Qt::TabFocusReason);
            // The new typing replaces the bad address instead of being added to it.
            gatewayBox->selectAll();
            QTest::keyClicks(gatewayBox, QStringLiteral("https://sms.ornek.com.tr"));
            QTest::keyClick(gatewayBox, Qt::Key_Tab);
            afterFix = w->addressProblemShown(setting::GatewayUrl);
            // A bad address is never saved.
            w->addressBox(setting::HelpSite)->setText(QStringLiteral("yardim.ornek.com.tr"));
            ui.prompter().clear();
            w->AdresleriKaydetClick();
        },
        [&] { w->showServicesTab(); });
    EXPECT_EQ(shown, connection::MsgAddressScheme);
    EXPECT_EQ(afterFix, QString());
    EXPECT_EQ(ui.prompter().infos(),
              QStringList{QStringLiteral("Kırmızı yazıyla gösterilen adresleri düzeltiniz; adresler kaydedilmedi.")});
    // The gateway address was good by then but is not saved either: one bad address holds back all
    // of them.
    EXPECT_EQ(ui.ctx->settings->setting(setting::GatewayUrl), QString());
}

TEST(SettingsWindow, NewInstallationSendsAfterTheSettingsWindowAloneIsFilled)
{
    UiHarness ui(newInstallation(false));
    TForm2 *w = ui.form2.get();
    QString wrongPassword, connected;
    whileModal(
        w,
        [&] {
            // Nothing is saved yet; the connection is tried with what stands in the boxes, on
            // whichever tab they are.
            w->userBox()->setText(QStringLiteral("okul"));
            w->passwordBox()->setText(QStringLiteral("yanlis"));
            w->senderBox()->setText(QStringLiteral("LİSE"));
            chooseTab(w, QStringLiteral("Sunucu Adresleri"));
            w->addressBox(setting::GatewayUrl)->setText(ui.sim->baseUrl());
            w->addressBox(setting::StatusUrl)->setText(ui.sim->statusUrl());
            ui.prompter().clear();
            QTest::mouseClick(button(w, QStringLiteral("Bağlantıyı Dene")), Qt::LeftButton);
            // An empty string if no message came, so the comparison below fails instead of reading
            // past the end.
            wrongPassword = ui.prompter().infos().value(0);
            // The password box is on the tab now hidden, which does not matter for setting its
            // text.
            w->passwordBox()->setText(QStringLiteral("gizli"));
            ui.prompter().clear();
            QTest::mouseClick(button(w, QStringLiteral("Bağlantıyı Dene")), Qt::LeftButton);
            connected = ui.prompter().infos().value(0);
            grabIfAsked(w, "settings_sms_tab");
            // Each tab has its own save button: the addresses are saved here, the account on the
            // next tab.
            QTest::mouseClick(button(w, QStringLiteral("ADRESLERİ KAYDET")), Qt::LeftButton);
            chooseTab(w, QStringLiteral("S M S  Gönderim Ayarları"));
            QTest::mouseClick(button(w, QStringLiteral("AYARLARI KAYDET")), Qt::LeftButton);
        },
        [&] { w->showSmsTab(); });
    EXPECT_EQ(wrongPassword, connection::MsgPasswordRefused.arg(QStringLiteral("3401 Hatalı kullanıcı adı ya da şifre")));
    // The refusal may quote the gateway's answer but never the password that was typed.
    EXPECT_FALSE(wrongPassword.contains(QStringLiteral("yanlis")));
    // The simulator's credit before anything is sent.
    EXPECT_EQ(connected, connection::MsgConnected.arg(QStringLiteral("1000")));
    EXPECT_EQ(ui.ctx->settings->setting(setting::GatewayUrl), ui.sim->baseUrl());
    EXPECT_EQ(ui.ctx->settings->setting(setting::StatusUrl), ui.sim->statusUrl());

    // The program's one gateway takes the saved address at once: no restart, no command line.
    whileModal(
        ui.sms.get(),
        [&] {
            child<QCheckBox>(ui.sms.get(), QStringLiteral("CheckBox1"))->setChecked(false);
            child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo1"))->setPlainText(QStringLiteral("Ilk mesajimiz"));
            // Cleared just before the click, so that the last message checked below belongs to
            // this sending.
            ui.prompter().clear();
            QTest::mouseClick(child<QPushButton>(ui.sms.get(), QStringLiteral("BitBtn1")), Qt::LeftButton);
        },
        [&] { ui.sms->smsHazirla(QStringLiteral("05321112233;")); });
    // Read from the request the simulator received, which proves that the sending went to the
    // saved address.
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get60.php")).fields, QStringLiteral("msjj")),
              QStringLiteral("Ilk mesajimiz"));
    // One message to one number takes one from 1000, and neither connection trial cost anything.
    EXPECT_EQ(ui.sim->credit(), 999);
    ASSERT_FALSE(ui.prompter().infos().isEmpty());
    EXPECT_TRUE(ui.prompter().infos().last().startsWith(sentlog::MsgSent)) << ui.prompter().infos().join(u'|').toStdString();
}

// A PC pointed at the school's server from the window alone: the typed server tried over TLS,
// saved as the connection template this PC starts with, and shown again without its password.
TEST(SettingsWindow, APcIsPointedAtTheSchoolServerAndBack)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "the test cluster runs on Unix only";
#endif
    PgCluster &server = PgCluster::withTls();
    // A database made for this test alone and dropped at its end.
    const ConnectionSettings school = server.createSchoolDatabase();
    {
        // The block ends the life of this set-up connection before the window makes its own.
        Database db(QStringLiteral("ui_init"));
        ServerAddress a{QStringLiteral("127.0.0.1"), server.port(), school.database, PgCluster::TlsUser,
                        QStringLiteral("require")};
        db.open(serverdb::connectionFor(a, PgCluster::TlsPassword));
        // The tables must exist beforehand, because the trial below also reports whether they are
        // complete.
        serverdb::initSchema(db);
    }
    UiHarness ui;
    TForm2 *w = ui.form2.get();
    QString tlsAtFirst, wrongPassword, connected;
    whileModal(
        w,
        [&] {
            chooseTab(w, QStringLiteral("Veri Tabanı"));
            // A PC starts on its local data, and the second radio button switches it to the
            // server.
            EXPECT_TRUE(child<QRadioButton>(w, QStringLiteral("RadioButton1"))->isChecked());
            child<QRadioButton>(w, QStringLiteral("RadioButton2"))->setChecked(true);
            auto *host = child<QLineEdit>(w, QStringLiteral("Edit15"));
            host->setText(QStringLiteral("okul-sunucu.local"));
            // Setting the text from code does not emit editingFinished, so it is emitted by hand
            // to let the window react to the host.
            Q_EMIT host->editingFinished();
            // For a host other than this PC the window proposes TLS on its own.
            tlsAtFirst = child<QComboBox>(w, QStringLiteral("ComboBox1"))->currentText();
            host->setText(QStringLiteral("127.0.0.1"));
            Q_EMIT host->editingFinished();
            // Chosen explicitly, so the trial does not depend on what the window proposes for the
            // loopback address.
            child<QComboBox>(w, QStringLiteral("ComboBox1"))->setCurrentText(QStringLiteral("require"));
            child<QLineEdit>(w, QStringLiteral("Edit16"))->setText(QString::number(server.port()));
            child<QLineEdit>(w, QStringLiteral("Edit17"))->setText(school.database);
            child<QLineEdit>(w, QStringLiteral("Edit18"))->setText(PgCluster::TlsUser);
            child<QLineEdit>(w, QStringLiteral("Edit19"))->setText(QStringLiteral("yanlis"));
            ui.prompter().clear();
            // Button5 tries the typed server and Button6 saves it.
            QTest::mouseClick(child<QPushButton>(w, QStringLiteral("Button5")), Qt::LeftButton);
            wrongPassword = ui.prompter().infos().value(0);
            child<QLineEdit>(w, QStringLiteral("Edit19"))->setText(PgCluster::TlsPassword);
            ui.prompter().clear();
            QTest::mouseClick(child<QPushButton>(w, QStringLiteral("Button5")), Qt::LeftButton);
            connected = ui.prompter().infos().value(0);
            // Leaves only the message of the save for the check after the window closes.
            ui.prompter().clear();
            QTest::mouseClick(child<QPushButton>(w, QStringLiteral("Button6")), Qt::LeftButton);
            // The save has been done by then, so closing with reject does not take it back.
            w->reject();
        },
        [&] { w->showServicesTab(); });
    EXPECT_EQ(tlsAtFirst, QStringLiteral("require"));
    // Only the beginning is fixed here; the whole text goes into the failure output.
    EXPECT_TRUE(wrongPassword.startsWith(QStringLiteral("Sunucu okul kullanıcısının şifresini kabul etmedi.")))
        << wrongPassword.toStdString();
    EXPECT_EQ(connected,
              QStringLiteral("Bağlantı başarılı: 127.0.0.1 sunucusundaki %1 veri tabanına okul "
                             "kullanıcısıyla bağlanıldı (TLS ile şifreli); programın tabloları tamam.")
                  .arg(school.database));
    EXPECT_EQ(ui.prompter().infos(), QStringList{serverdb::MsgSavedNextStart});

    // The next start opens the server through the saved template.
    Store next{QStringLiteral("lumo_next_start")}; // beside the running program's own connections
    // The connection text is made from the saved settings just as a start of the program does it,
    // so the password must have been stored with them.
    next.contacts().open(ConnectionSettings::parse(startup::connectionText(*ui.ctx->settings, ui.prompter())));
    EXPECT_EQ(next.contacts().dialect(), Dialect::Postgres);
    // The server is asked about this very session, so TLS is proved by its own record and not by
    // the program's setting.
    EXPECT_TRUE(next.contacts().scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool());
    // PostgreSQL refuses a plain drop of a database while a session is connected to it.
    next.contacts().close();

    // Shown again: the server's values, never its password.
    QString password, database;
    whileModal(
        w,
        [&] {
            // Both boxes are read before the switch back to local data, while they still show the
            // server.
            password = child<QLineEdit>(w, QStringLiteral("Edit19"))->text();
            database = child<QLineEdit>(w, QStringLiteral("Edit17"))->text();
            child<QRadioButton>(w, QStringLiteral("RadioButton1"))->setChecked(true);
            QTest::mouseClick(child<QPushButton>(w, QStringLiteral("Button6")), Qt::LeftButton);
            w->reject();
        },
        [&] { w->showServicesTab(); });
    EXPECT_TRUE(password.isEmpty());
    // The database name shows that the boxes were filled from the saved server, so the empty
    // password is deliberate and not the sign of an empty form.
    EXPECT_EQ(database, school.database);
    // Saving with the first radio button checked leaves no server in the settings.
    EXPECT_FALSE(serverdb::currentServer(*ui.ctx->settings));
    server.dropDatabase(school.database);
}

TEST(SettingsWindow, TheTestNumberIsKeptOnlyWhenItIsAMobileNumber)
{
    // Spaces, brackets and hyphens are dropped, so both spellings of the first number are kept as
    // the same eleven digits. An empty box clears the number, while a number too short is refused
    // and the old one stays.
    const struct {
        const char *typed;
        QString kept; // the setting afterwards
        bool saved;   // the account saved with it
    } cases[] = {
        {"0532 111 22 33", QStringLiteral("05321112233"), true},
        {"(0532) 111-22-33", QStringLiteral("05321112233"), true},
        {"", QString(), true},
        {"053", QStringLiteral("05449998877"), false},
    };
    for (const auto &c : cases) {
        UiHarness ui(newInstallation(true));
        // An older number is stored first, so that a refused entry, which keeps it, can be told
        // from a cleared one.
        ui.ctx->settings->setSetting(setting::TestNumber, QStringLiteral("05449998877"));
        TForm2 *w = ui.form2.get();
        whileModal(
            w,
            [&] {
                EXPECT_EQ(w->testNumberBox()->text(), QStringLiteral("05449998877")) << c.typed;
                w->testNumberBox()->setText(QString::fromUtf8(c.typed));
                // Serves as the mark of a saved account: the sender reaches the account only if
                // the save goes through.
                w->senderBox()->setText(QStringLiteral("LİSE"));
                ui.prompter().clear();
                QTest::mouseClick(button(w, QStringLiteral("AYARLARI KAYDET")), Qt::LeftButton);
            },
            [&] { w->showSmsTab(); });
        EXPECT_EQ(ui.ctx->settings->setting(setting::TestNumber), c.kept) << c.typed;
        // A bad test number stops the whole save, so the account keeps its old sender too.
        EXPECT_EQ(ui.ctx->account.gonderen == QStringLiteral("LİSE"), c.saved) << c.typed;
        if (!c.saved) {
            // The message quotes the typed text, written out here because "053" is the only
            // refused case; another refused row would need its own text.
            EXPECT_EQ(ui.prompter().infos(), QStringList{testsend::MsgBadNumber.arg(QStringLiteral("053"))});
        }
    }
}
