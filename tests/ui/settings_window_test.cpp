// The settings window as a new school meets it: the start-up's one message, the tab to fill,
// the addresses checked as they are typed, "Bağlantıyı Dene", and a first sending.
#include "uiharness.h"

#include "core/startup.h"
#include "messaging/connectioncheck.h"
#include "messaging/sentlog.h"

#include <QApplication>
#include <QCheckBox>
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
    return tabs ? tabs->tabText(tabs->currentIndex()) : QStringLiteral("<sekme yok>");
}

// As a user does: the tab by its caption first, then its controls.
void chooseTab(TForm2 *w, const QString &caption)
{
    auto *tabs = w->findChild<QTabWidget *>();
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption && tabs->isTabVisible(i)) {
            tabs->setCurrentIndex(i);
            return;
        }
    ADD_FAILURE() << "no visible tab " << caption.toStdString();
}

QPushButton *button(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}
} // namespace

TEST(FirstStart, TellsOnceWhatIsMissingAndOpensTheTabToFill)
{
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
        UiHarness ui(o);
        // The one message, and no word about the internet from the windows that list originators.
        EXPECT_EQ(ui.prompter().infos(), QStringList{c.message}) << c.name;
        QString tab;
        whileModal(ui.form2.get(), [&] { tab = currentTab(ui.form2.get()); }, [&] { ui.form1->openFirstSetup(); });
        EXPECT_EQ(tab, c.tab) << c.name;
        // Once: a second call does not open it again.
        ui.form1->openFirstSetup();
        EXPECT_FALSE(ui.form2->isVisible()) << c.name;
    }
    UiHarness ready;
    EXPECT_FALSE(ready.prompter().infos().contains(startup::MsgNoAccount));
    EXPECT_FALSE(ready.prompter().infos().contains(startup::MsgNoGatewayAddress));
}

TEST(SettingsWindow, AnAddressIsCheckedWhenTheFocusLeavesItsBox)
{
    UiHarness ui(newInstallation(true));
    TForm2 *w = ui.form2.get();
    QString shown, afterFix;
    whileModal(
        w,
        [&] {
            w->activateWindow();
            QApplication::setActiveWindow(w);
            QLineEdit *gatewayBox = w->addressBox(setting::GatewayUrl);
            ASSERT_NE(gatewayBox, nullptr);
            gatewayBox->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(gatewayBox, QStringLiteral("okul:gizli@sms.ornek.com.tr"));
            EXPECT_EQ(w->addressProblemShown(setting::GatewayUrl), QString()) << "checked before the box was left";
            QTest::keyClick(gatewayBox, Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), gatewayBox) << "the focus did not move";
            shown = w->addressProblemShown(setting::GatewayUrl);
            grabIfAsked(w, "settings_services_problem");
            gatewayBox->setFocus(Qt::TabFocusReason);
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
            w->userBox()->setText(QStringLiteral("okul"));
            w->passwordBox()->setText(QStringLiteral("yanlis"));
            w->senderBox()->setText(QStringLiteral("LİSE"));
            chooseTab(w, QStringLiteral("Sunucu Adresleri"));
            w->addressBox(setting::GatewayUrl)->setText(ui.sim->baseUrl());
            w->addressBox(setting::StatusUrl)->setText(ui.sim->statusUrl());
            ui.prompter().clear();
            QTest::mouseClick(button(w, QStringLiteral("Bağlantıyı Dene")), Qt::LeftButton);
            wrongPassword = ui.prompter().infos().value(0);
            w->passwordBox()->setText(QStringLiteral("gizli"));
            ui.prompter().clear();
            QTest::mouseClick(button(w, QStringLiteral("Bağlantıyı Dene")), Qt::LeftButton);
            connected = ui.prompter().infos().value(0);
            grabIfAsked(w, "settings_sms_tab");
            QTest::mouseClick(button(w, QStringLiteral("ADRESLERİ KAYDET")), Qt::LeftButton);
            chooseTab(w, QStringLiteral("S M S  Gönderim Ayarları"));
            QTest::mouseClick(button(w, QStringLiteral("AYARLARI KAYDET")), Qt::LeftButton);
        },
        [&] { w->showSmsTab(); });
    EXPECT_EQ(wrongPassword, connection::MsgPasswordRefused.arg(QStringLiteral("3401 Hatalı kullanıcı adı ya da şifre")));
    EXPECT_FALSE(wrongPassword.contains(QStringLiteral("yanlis")));
    EXPECT_EQ(connected, connection::MsgConnected.arg(QStringLiteral("1000")));
    EXPECT_EQ(ui.ctx->settings->setting(setting::GatewayUrl), ui.sim->baseUrl());
    EXPECT_EQ(ui.ctx->settings->setting(setting::StatusUrl), ui.sim->statusUrl());

    // The program's one gateway takes the saved address at once: no restart, no command line.
    whileModal(
        ui.sms.get(),
        [&] {
            child<QCheckBox>(ui.sms.get(), QStringLiteral("CheckBox1"))->setChecked(false);
            child<QPlainTextEdit>(ui.sms.get(), QStringLiteral("Memo1"))->setPlainText(QStringLiteral("Ilk mesajimiz"));
            ui.prompter().clear();
            QTest::mouseClick(child<QPushButton>(ui.sms.get(), QStringLiteral("BitBtn1")), Qt::LeftButton);
        },
        [&] { ui.sms->smsHazirla(QStringLiteral("05321112233;")); });
    EXPECT_EQ(field(ui.sim->last(QStringLiteral("/zzz_get60.php")).fields, QStringLiteral("msjj")), QStringLiteral("Ilk mesajimiz"));
    EXPECT_EQ(ui.sim->credit(), 999);
    ASSERT_FALSE(ui.prompter().infos().isEmpty());
    EXPECT_TRUE(ui.prompter().infos().last().startsWith(sentlog::MsgSent)) << ui.prompter().infos().join(u'|').toStdString();
}
