/*
 * Shows and saves the SMS account and changes the opening password. One dialog holds both pages,
 * and each opener shows its own page, hides the other by index and runs the dialog modally. The
 * boxes are filled from the account in AppContext, which is also what AYARLARIKAYDETClick()
 * updates before writing the user's row in the database. DegistirClick() leaves the checks and the
 * storing of a new password to Login.
 */
#include "tform2.h"

#include "tform1.h"

#include "contacts/login.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/startup.h"
#include "core/tableview.h"
#include "messaging/gateway.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumo {

// Builds both pages, connects their buttons and fills the account boxes. The password page gets
// its user name only in showPasswordTab().
TForm2::TForm2(AppContext &ctx, TForm1 *main, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Ayarlar..."));
    auto *lay = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    lay->addWidget(m_tabs);

    // SMS tab.
    auto *sms = new QWidget(m_tabs);
    auto *smsLay = new QVBoxLayout(sms);
    auto *group = new QGroupBox(QStringLiteral("[ SMS Tanım ]"), sms);
    auto *form = new QFormLayout(group);
    m_user = new QLineEdit(group);
    m_user->setObjectName(QStringLiteral("Edit1"));
    m_password = new QLineEdit(group);
    m_password->setObjectName(QStringLiteral("Edit2"));
    m_password->setEchoMode(QLineEdit::Password);
    m_sender = new QLineEdit(group);
    m_sender->setObjectName(QStringLiteral("Edit3"));
    m_web = new QLineEdit(group);
    m_web->setObjectName(QStringLiteral("Edit4"));
    m_web->setEchoMode(QLineEdit::Password);
    // The label is created by hand, not by addRow(), because the toggle below needs a pointer to
    // it to show and hide it along with its box.
    auto *webLabel = new QLabel(QStringLiteral("Web :"), group);
    webLabel->setBuddy(m_web);
    auto *showWeb = new QToolButton(group);
    showWeb->setText(QStringLiteral("…"));
    showWeb->setAutoRaise(true);
    showWeb->setAccessibleName(QStringLiteral("Web adresi kutusunu göster"));
    form->addRow(QStringLiteral("Kullanıcı Adı"), m_user);
    form->addRow(QStringLiteral("Şifre"), m_password);
    form->addRow(QStringLiteral("Gönderen Tanımı"), m_sender);
    auto *webRow = new QHBoxLayout;
    webRow->addWidget(m_web, 1);
    form->addRow(webLabel, webRow);
    webLabel->hide();
    m_web->hide();
    // The label takes its state from the box after the box has been switched, so the two cannot
    // get out of step: a hidden box becomes visible, isVisible() then gives true, and the label
    // follows.
    connect(showWeb, &QToolButton::clicked, this, [this, webLabel] {
        m_web->setVisible(!m_web->isVisible());
        webLabel->setVisible(m_web->isVisible());
    });
    smsLay->addWidget(group);
    auto *save = new QPushButton(QStringLiteral("AYARLARI KAYDET"), sms);
    save->setObjectName(QStringLiteral("Button1"));
    connect(save, &QPushButton::clicked, this, &TForm2::AYARLARIKAYDETClick);
    auto *saveRow = new QHBoxLayout;
    // The button was created as a child of the group box; adding it to this row moves it to the
    // page, so it sits beside the save button outside the frame.
    saveRow->addWidget(showWeb);
    saveRow->addStretch();
    saveRow->addWidget(save);
    smsLay->addLayout(saveRow);
    auto *explain = new QLabel(QStringLiteral("SMS hizmetinden aldığınız kullanıcı adını ve şifreyi yazınız. Gönderen "
                                              "tanımı, mesajın sonuna ya da önüne eklenebilecek kısa imzadır."),
                               sms);
    explain->setWordWrap(true);
    smsLay->addWidget(explain);
    auto *strip = new QPushButton(QStringLiteral("Henüz üye adınız yoksa, WEBden almak için tıklayınız"), sms);
    strip->setFlat(true);
    connect(strip, &QPushButton::clicked, this, [this] {
        // The site address is read from the settings at the click, not when the window is built,
        // so a changed setting counts at once.
        m_ctx.shell.openUrl(
            gateway::join(m_ctx.settings->setting(setting::ProductSite), QStringLiteral("/kullaniciekle.php")));
    });
    auto *newUser = new QPushButton(QStringLiteral("Yeni Kullanıcı"), sms);
    connect(newUser, &QPushButton::clicked, this, [this] {
        m_ctx.prompter.info(QStringLiteral("Web sayfamıza yönlendiriliyorsunuz, Yeni Abone yada Üye kayıt adımını takip "
                                           "ediniz\rKayıt olmaz iseniz sms gönderemeyeceksiniz."));
        m_ctx.shell.openUrl(m_ctx.settings->setting(setting::ProductSite));
    });
    smsLay->addWidget(strip);
    smsLay->addWidget(newUser);
    smsLay->addStretch();
    // Added first, so this page has index 0 and the password page index 1. showSmsTab() and
    // showPasswordTab() use these numbers, and a page inserted before them would shift both.
    m_tabs->addTab(sms, QStringLiteral("S M S  Gönderim Ayarları"));

    // Opening-password tab.
    auto *pw = new QWidget(m_tabs);
    auto *pwLay = new QVBoxLayout(pw);
    m_userCaption = new QLabel(pw);
    pwLay->addWidget(m_userCaption);
    auto *pwForm = new QFormLayout;
    m_newUser = new QLineEdit(pw);
    m_newUser->setObjectName(QStringLiteral("Edit5"));
    m_newPassword = new QLineEdit(pw);
    m_newPassword->setObjectName(QStringLiteral("Edit6"));
    m_newPassword->setEchoMode(QLineEdit::Password);
    m_repeat = new QLineEdit(pw);
    m_repeat->setObjectName(QStringLiteral("Edit7"));
    m_repeat->setEchoMode(QLineEdit::Password);
    pwForm->addRow(QStringLiteral("Kullanıcı adı"), m_newUser);
    pwForm->addRow(QStringLiteral("Yeni Şifre:"), m_newPassword);
    pwForm->addRow(QStringLiteral("Yeni Şifre(Tekrar):"), m_repeat);
    pwLay->addLayout(pwForm);
    auto *change = new QPushButton(QStringLiteral("Değiştir"), pw);
    change->setObjectName(QStringLiteral("Button2"));
    connect(change, &QPushButton::clicked, this, &TForm2::DegistirClick);
    pwLay->addWidget(change, 0, Qt::AlignRight);
    auto *help = new QLabel(QStringLiteral("Bu bölüme şifre yazarak, programı sizden başka yetkili olmayan kişilerin "
                                           "açmasını ve SMS göndermesini engelleyebilirsiniz. Yazacağınız kullanıcı adı "
                                           "ve şifre programın açılışında sizden istenecektir. Lütfen not alınız"),
                            pw);
    help->setWordWrap(true);
    pwLay->addWidget(help);
    pwLay->addStretch();
    m_tabs->addTab(pw, QStringLiteral("Program Açılışında şifre sorulsun, şifre ile açılsın."));
    resize(460, 360);
    fillSmsTab();
}

void TForm2::fillSmsTab()
{
    // The web-address box is never filled: a save stores what it holds.
    m_user->setText(m_ctx.account.kullaniciAdi);
    m_password->setText(m_ctx.account.sifre);
    m_sender->setText(m_ctx.account.gonderen);
}

// The wanted page is made visible before the other is hidden, so one tab is visible throughout.
// The boxes are refilled on each showing, which discards text typed earlier but not saved.
void TForm2::showSmsTab()
{
    m_tabs->setTabVisible(0, true);
    m_tabs->setTabVisible(1, false);
    m_tabs->setCurrentIndex(0);
    fillSmsTab();
    exec();
}

// Offers the present user name as the starting value for the new one. The account boxes on the
// hidden page are emptied; nothing is lost, since showSmsTab() fills them again from the account.
void TForm2::showPasswordTab()
{
    m_tabs->setTabVisible(1, true);
    m_tabs->setTabVisible(0, false);
    m_tabs->setCurrentIndex(1);
    m_userCaption->setText(QStringLiteral("Kullanıcı adı : ") + m_ctx.account.kadi);
    m_newUser->setText(m_ctx.account.kadi);
    m_user->clear();
    m_password->clear();
    exec();
}

// Saves the account boxes in memory and in the user's row. A refusal from accountWriteRefusal()
// ends it before either is touched; an empty text means that writing is allowed.
void TForm2::AYARLARIKAYDETClick()
{
    if (const QString refusal = startup::accountWriteRefusal(*m_ctx.settings); !refusal.isEmpty()) {
        m_ctx.prompter.info(refusal);
        return;
    }
    AccountValues &a = m_ctx.account;
    a.gonderen = m_sender->text();
    a.kullaniciAdi = m_user->text();
    a.sifre = m_password->text();
    a.weburl = m_web->text();
    TableView &k = m_ctx.store.kullanicilar();
    try {
        if (!k.isOpen())
            k.open();
        // The user's own row, found by its key: a renamed user never writes over another row.
        k.setFiltered(false);
        // The key decides between changing and adding. If a.satir names an existing row, that row
        // is edited and its KAdi stays as it is; if not, a row is appended and KAdi has to be set,
        // as nothing else here ties the new row to the user.
        if (k.locateKey(a.satir)) {
            k.edit();
        } else {
            k.append();
            k.setValue(u"KAdi", a.kadi);
        }
        k.setValue(u"Gonderen", a.gonderen);
        k.setValue(u"nilosms_kullaniciAdi", a.kullaniciAdi);
        k.setValue(u"nilosms_sifresi", a.sifre);
        k.setValue(u"weburl", a.weburl);
        k.post();
        // Read back after post() because an appended row has a key of its own by then. With it in
        // a.satir, the next save finds that row and edits it instead of appending another.
        a.satir = k.currentKey();
    } catch (const DataError &e) {
        // Drops the half-finished edit or append, so the shared table is not left in the middle of
        // a change. The return skips the success message and accept(), which keeps the window open
        // with the typed text.
        k.cancel();
        m_ctx.prompter.info(e.message());
        return;
    }
    // The main window pointer may be null; when there is one, its user panel is refreshed from the
    // values just saved.
    if (m_main)
        m_main->updateUserPanel();
    m_ctx.prompter.info(QStringLiteral("Değişiklikler kaydedildi, artık sms gönderebilirsiniz."));
    accept();
}

// Passes the present user name along with the new name, the new password and its repetition, so
// Login knows which user is meant even when the name changes. A DataError is shown as a message.
// The window is not closed here in either case, so a rejected entry can be corrected on the spot.
void TForm2::DegistirClick()
{
    Login login(m_ctx.store, *m_ctx.settings, m_ctx.prompter);
    try {
        login.changePassword(m_ctx.account.kadi, m_newUser->text(), m_newPassword->text(), m_repeat->text());
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
    }
}

} // namespace lumo
