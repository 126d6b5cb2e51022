// "Ayarlar...": the SMS account, the data's place, the outside services' addresses, the opening password.
// Logic: src/core/settings.*, src/core/serverdb.*, src/messaging/connectioncheck.*; test:
// tests/ui/settings/settings_window_test.cpp.
#include "ui/settings/tform2.h"

#include "ui/main/tform1.h"
#include "ui/widgets/uihelpers.h"

#include "contacts/login.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/startup.h"
#include "core/tableview.h"
#include "core/settings.h"
#include "core/serverdb.h"
#include "core/textfile.h"
#include "messaging/connectioncheck.h"
#include "messaging/gateway.h"
#include "messaging/testsend.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumo {

namespace {

// One line-edit row of a form: its caption, the member that keeps the box, its object name and how
// it shows what is typed.
struct BoxRow {
    const char *caption;
    QLineEdit *TForm2::*box;
    const char *objectName;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    const char *placeholder = nullptr;
};

// Makes the boxes of `rows` in `parent`, top to bottom, each a row of `form`.
void addBoxRows(TForm2 &window, QWidget *parent, QFormLayout *form, std::initializer_list<BoxRow> rows)
{
    for (const BoxRow &r : rows) {
        auto *box = new QLineEdit(parent);
        box->setObjectName(QString::fromLatin1(r.objectName));
        box->setEchoMode(r.echo);
        if (r.placeholder)
            box->setPlaceholderText(QString::fromUtf8(r.placeholder));
        window.*r.box = box;
        form->addRow(QString::fromUtf8(r.caption), box);
    }
}

// A row with `left` at its start and `right` at its end.
QHBoxLayout *endsRow(QWidget *left, QWidget *right)
{
    auto *row = new QHBoxLayout;
    row->addWidget(left);
    row->addStretch();
    row->addWidget(right);
    return row;
}

// A wrapped explanation under a tab's controls.
QLabel *helpText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TForm2::TForm2(AppContext &ctx, TForm1 *main, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Ayarlar..."));
    auto *lay = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    lay->addWidget(m_tabs);
    m_tabs->addTab(buildSmsTab(), QStringLiteral("S M S  Gönderim Ayarları"));
    m_tabs->addTab(buildServicesTab(), QStringLiteral("Sunucu Adresleri"));
    m_tabs->addTab(buildDatabaseTab(), QStringLiteral("Veri Tabanı"));
    m_tabs->addTab(buildPasswordTab(), QStringLiteral("Program Açılışında şifre sorulsun, şifre ile açılsın."));
    resize(sizeHint().expandedTo(QSize(520, 380)));
    fillSmsTab();
    fillServicesTab();
    fillDatabaseTab();
}

QWidget *TForm2::buildSmsTab()
{
    auto *sms = new QWidget(m_tabs);
    auto *smsLay = new QVBoxLayout(sms);
    const auto [group, showWeb] = buildAccountGroup(sms);
    smsLay->addWidget(group);
    auto *save = makeButton(QStringLiteral("AYARLARI KAYDET"), QStringLiteral("Button1"), sms);
    connect(save, &QPushButton::clicked, this, &TForm2::AYARLARIKAYDETClick);
    smsLay->addLayout(endsRow(showWeb, save));
    smsLay->addWidget(helpText(QStringLiteral("SMS hizmetinden aldığınız kullanıcı adını ve şifreyi yazınız. Gönderen "
                                              "tanımı, mesajın sonuna ya da önüne eklenebilecek kısa imzadır."),
                               sms));
    addSignUpButtons(sms, smsLay);
    smsLay->addStretch();
    return sms;
}

std::pair<QGroupBox *, QToolButton *> TForm2::buildAccountGroup(QWidget *tab)
{
    auto *group = new QGroupBox(QStringLiteral("[ SMS Tanım ]"), tab);
    auto *form = new QFormLayout(group);
    addBoxRows(*this, group, form,
               {
                   {"Kullanıcı Adı", &TForm2::m_user, "Edit1"},
                   {"Şifre", &TForm2::m_password, "Edit2", QLineEdit::Password},
                   {"Gönderen Tanımı", &TForm2::m_sender, "Edit3"},
               });
    // The web address stays hidden until its "…" button (under the group) shows it.
    m_web = new QLineEdit(group);
    m_web->setObjectName(QStringLiteral("Edit4"));
    m_web->setEchoMode(QLineEdit::Password);
    auto *webLabel = new QLabel(QStringLiteral("Web :"), group);
    webLabel->setBuddy(m_web);
    auto *showWeb = new QToolButton(group);
    showWeb->setText(QStringLiteral("…"));
    showWeb->setAutoRaise(true);
    showWeb->setAccessibleName(QStringLiteral("Web adresi kutusunu göster"));
    // Where "Önce bana gönder" sends the first message before a whole list goes.
    m_testNumber = new QLineEdit(group);
    m_testNumber->setObjectName(QStringLiteral("Edit20"));
    m_testNumber->setPlaceholderText(QStringLiteral("05XX XXX XX XX"));
    m_testNumber->setToolTip(QStringLiteral("\"Önce bana gönder\" ile deneme mesajlarının gideceği cep telefonu"));
    form->addRow(QStringLiteral("Deneme numarası"), m_testNumber);
    auto *webRow = new QHBoxLayout;
    webRow->addWidget(m_web, 1);
    form->addRow(webLabel, webRow);
    webLabel->hide();
    m_web->hide();
    connect(showWeb, &QToolButton::clicked, this, [this, webLabel] {
        m_web->setVisible(!m_web->isVisible());
        webLabel->setVisible(m_web->isVisible());
    });
    return {group, showWeb};
}

void TForm2::addSignUpButtons(QWidget *tab, QVBoxLayout *column)
{
    const QList<QPushButton *> made = addButtons(
        tab, column, this,
        {
            {QStringLiteral("Henüz üye adınız yoksa, WEBden almak için tıklayınız"),
             {},
             [this] {
                 m_ctx.shell.openUrl(
                     gateway::join(m_ctx.settings->setting(setting::ProductSite), QStringLiteral("/kullaniciekle.php")));
             }},
            {QStringLiteral("Yeni Kullanıcı"),
             {},
             [this] {
                 m_ctx.prompter.info(QStringLiteral("Web sayfamıza yönlendiriliyorsunuz, Yeni Abone yada Üye kayıt "
                                                    "adımını takip ediniz\rKayıt olmaz iseniz sms gönderemeyeceksiniz."));
                 m_ctx.shell.openUrl(m_ctx.settings->setting(setting::ProductSite));
             }},
        });
    made.first()->setFlat(true); // the first reads as a line of text
}

// Outside services' addresses: settings a school must be able to reach without a command line.
QWidget *TForm2::buildServicesTab()
{
    auto *services = new QWidget(m_tabs);
    auto *servicesLay = new QVBoxLayout(services);
    auto *servicesForm = new QFormLayout;
    servicesForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const struct {
        const QString &setting;
        const char *caption;
        const char *objectName;
    } addressRows[] = {
        {setting::GatewayUrl, "SMS sunucusu:", "Edit8"},    {setting::StatusUrl, "İletim durumu adresi:", "Edit9"},
        {setting::WebPanel, "Web paneli:", "Edit10"},       {setting::SmsServiceSite, "SMS hizmetinin sitesi:", "Edit11"},
        {setting::MakerSite, "Rapor sayfaları:", "Edit12"}, {setting::ProductSite, "Ürün sitesi:", "Edit13"},
        {setting::HelpSite, "Yardım sitesi:", "Edit14"},
    };
    for (const auto &r : addressRows) {
        auto *box = new QLineEdit(services);
        box->setObjectName(QString::fromLatin1(r.objectName));
        box->setPlaceholderText(QStringLiteral("https://"));
        auto *label = new QLabel(QString::fromUtf8(r.caption), services);
        label->setBuddy(box);
        auto *problem = new QLabel(services);
        problem->setObjectName(QString::fromLatin1(r.objectName) + QStringLiteral("Sorun"));
        problem->setWordWrap(true);
        problem->setStyleSheet(QStringLiteral("color: #b00020;"));
        problem->hide();
        auto *cell = new QVBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(box);
        cell->addWidget(problem);
        servicesForm->addRow(label, cell);
        const AddressRow row{r.setting, box, problem};
        m_addresses << row;
        connect(box, &QLineEdit::editingFinished, this, [this, row] { checkAddress(row); });
    }
    servicesLay->addLayout(servicesForm);
    servicesLay->addWidget(helpText(QStringLiteral("Adresleri SMS hizmet sağlayıcınız verir. \"Bağlantıyı Dene\" SMS "
                                                   "sunucusuna kalan kontörü sorar; kullanıcı adı ve şifre \"S M S  "
                                                   "Gönderim Ayarları\" sekmesinden alınır."),
                                    services));
    auto *tryButton = makeButton(QStringLiteral("Bağlantıyı Dene"), QStringLiteral("Button3"), services);
    connect(tryButton, &QPushButton::clicked, this, &TForm2::BaglantiyiDeneClick);
    auto *saveAddresses = makeButton(QStringLiteral("ADRESLERİ KAYDET"), QStringLiteral("Button4"), services);
    connect(saveAddresses, &QPushButton::clicked, this, &TForm2::AdresleriKaydetClick);
    servicesLay->addLayout(endsRow(tryButton, saveAddresses));
    servicesLay->addStretch();
    return services;
}

// Where this PC keeps its data: its own files, or the school's server shared by its PCs.
QWidget *TForm2::buildDatabaseTab()
{
    auto *dbTab = new QWidget(m_tabs);
    auto *dbLay = new QVBoxLayout(dbTab);
    m_dbLocal = new QRadioButton(QStringLiteral("Bu bilgisayarda (SQLite)"), dbTab);
    m_dbLocal->setObjectName(QStringLiteral("RadioButton1"));
    m_dbServer = new QRadioButton(QStringLiteral("Okul sunucusunda (PostgreSQL)"), dbTab);
    m_dbServer->setObjectName(QStringLiteral("RadioButton2"));
    dbLay->addWidget(m_dbLocal);
    dbLay->addWidget(m_dbServer);
    m_dbFields = new QWidget(dbTab);
    auto *dbForm = new QFormLayout(m_dbFields);
    dbForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    addBoxRows(*this, m_dbFields, dbForm,
               {
                   {"Sunucu:", &TForm2::m_dbHost, "Edit15", QLineEdit::Normal, "192.168.1.10"},
                   {"Port:", &TForm2::m_dbPort, "Edit16", QLineEdit::Normal, "5432"},
                   {"Veri tabanı:", &TForm2::m_dbName, "Edit17"},
                   {"Kullanıcı:", &TForm2::m_dbUser, "Edit18"},
                   {"Şifre:", &TForm2::m_dbPassword, "Edit19", QLineEdit::Password,
                    "boş bırakılırsa kayıtlı şifre kullanılır"},
               });
    m_dbSsl = new QComboBox(m_dbFields);
    m_dbSsl->setObjectName(QStringLiteral("ComboBox1"));
    m_dbSsl->addItems(serverdb::sslModes());
    dbForm->addRow(QStringLiteral("TLS (sslmode):"), m_dbSsl);
    dbLay->addWidget(m_dbFields);
    dbLay->addWidget(helpText(QStringLiteral("Okulun bütün bilgisayarları aynı rehberi ve gönderim kayıtlarını "
                                             "kullanacaksa sunucuyu seçiniz. Başka bir bilgisayardaki sunucu için TLS "
                                             "en az \"require\" olmalıdır. Değişiklik program yeniden açıldığında "
                                             "geçerli olur."),
                              dbTab));
    auto *dbTry = makeButton(QStringLiteral("Bağlantıyı Dene"), QStringLiteral("Button5"), dbTab);
    connect(dbTry, &QPushButton::clicked, this, &TForm2::VeriTabaniDeneClick);
    auto *dbSave = makeButton(QStringLiteral("VERİ TABANI AYARINI KAYDET"), QStringLiteral("Button6"), dbTab);
    connect(dbSave, &QPushButton::clicked, this, &TForm2::VeriTabaniKaydetClick);
    dbLay->addLayout(endsRow(dbTry, dbSave));
    dbLay->addStretch();
    connect(m_dbServer, &QRadioButton::toggled, m_dbFields, &QWidget::setEnabled);
    // The TLS mode follows the host while the user has not chosen another one.
    connect(m_dbHost, &QLineEdit::editingFinished, this, [this] {
        const QString wanted = serverdb::defaultSslMode(m_dbHost->text());
        const QString current = m_dbSsl->currentText();
        if (current == u"prefer" || current == u"require")
            m_dbSsl->setCurrentText(wanted);
    });
    return dbTab;
}

QWidget *TForm2::buildPasswordTab()
{
    auto *pw = new QWidget(m_tabs);
    auto *pwLay = new QVBoxLayout(pw);
    m_userCaption = new QLabel(pw);
    pwLay->addWidget(m_userCaption);
    auto *pwForm = new QFormLayout;
    addBoxRows(*this, pw, pwForm,
               {
                   {"Kullanıcı adı", &TForm2::m_newUser, "Edit5"},
                   {"Yeni Şifre:", &TForm2::m_newPassword, "Edit6", QLineEdit::Password},
                   {"Yeni Şifre(Tekrar):", &TForm2::m_repeat, "Edit7", QLineEdit::Password},
               });
    pwLay->addLayout(pwForm);
    auto *change = makeButton(QStringLiteral("Değiştir"), QStringLiteral("Button2"), pw);
    connect(change, &QPushButton::clicked, this, &TForm2::DegistirClick);
    pwLay->addWidget(change, 0, Qt::AlignRight);
    pwLay->addWidget(helpText(QStringLiteral("Bu bölüme şifre yazarak, programı sizden başka yetkili olmayan kişilerin "
                                             "açmasını ve SMS göndermesini engelleyebilirsiniz. Yazacağınız kullanıcı "
                                             "adı ve şifre programın açılışında sizden istenecektir. Lütfen not alınız"),
                              pw));
    pwLay->addStretch();
    return pw;
}

namespace {
constexpr int SmsTab = 0;
constexpr int ServicesTab = 1;
constexpr int DatabaseTab = 2;
constexpr int PasswordTab = 3;

std::optional<ServerAddress> typedServer(QRadioButton *server, QLineEdit *host, QLineEdit *port, QLineEdit *name,
                                         QLineEdit *user, QComboBox *ssl)
{
    if (!server->isChecked())
        return std::nullopt;
    ServerAddress a;
    a.host = host->text().trimmed();
    bool ok = true;
    a.port = port->text().trimmed().isEmpty() ? 5432 : port->text().trimmed().toInt(&ok);
    if (!ok)
        a.port = 0;
    a.database = name->text().trimmed();
    a.user = user->text().trimmed();
    a.sslMode = ssl->currentText();
    return a;
}
} // namespace

void TForm2::fillDatabaseTab()
{
    const auto server = serverdb::currentServer(*m_ctx.settings);
    m_dbServer->setChecked(server.has_value());
    m_dbLocal->setChecked(!server);
    m_dbFields->setEnabled(server.has_value());
    m_dbHost->setText(server ? server->host : QString());
    m_dbPort->setText(server ? QString::number(server->port) : QString());
    m_dbName->setText(server ? server->database : QString());
    m_dbUser->setText(server ? server->user : QString());
    m_dbSsl->setCurrentText(server ? server->sslMode : QStringLiteral("require"));
    // The stored password is never shown back.
    m_dbPassword->clear();
}

void TForm2::VeriTabaniDeneClick()
{
    const auto server = typedServer(m_dbServer, m_dbHost, m_dbPort, m_dbName, m_dbUser, m_dbSsl);
    if (!server) {
        m_ctx.prompter.info(QStringLiteral("\"Bu bilgisayarda (SQLite)\" seçili: veriler bu bilgisayarın kendi "
                                           "dosyalarında, denenecek bir sunucu yok."),
                            QStringLiteral("Bağlantıyı Dene"));
        return;
    }
    const QString password = m_dbPassword->text().isEmpty() ? m_ctx.settings->setting(setting::DatabasePassword)
                                                            : m_dbPassword->text();
    m_ctx.prompter.info(serverdb::tryServer(*server, password).message, QStringLiteral("Bağlantıyı Dene"));
}

void TForm2::VeriTabaniKaydetClick()
{
    const auto server = typedServer(m_dbServer, m_dbHost, m_dbPort, m_dbName, m_dbUser, m_dbSsl);
    if (server)
        if (const QString problem = serverdb::addressProblem(*server); !problem.isEmpty()) {
            m_ctx.prompter.info(problem);
            return;
        }
    try {
        serverdb::saveChoice(*m_ctx.settings, server, m_dbPassword->text());
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
        return;
    } catch (const FileError &e) {
        m_ctx.prompter.info(e.message());
        return;
    }
    m_dbPassword->clear();
    m_ctx.prompter.info(serverdb::MsgSavedNextStart);
}

void TForm2::fillServicesTab()
{
    for (const AddressRow &row : m_addresses) {
        row.box->setText(m_ctx.settings->setting(row.setting));
        row.problem->clear();
        row.problem->hide();
    }
}

void TForm2::checkAddress(const AddressRow &row)
{
    const QString problem = connection::addressProblem(row.box->text());
    row.problem->setText(problem);
    row.problem->setVisible(!problem.isEmpty());
    row.box->setAccessibleDescription(problem);
}

QLineEdit *TForm2::addressBox(const QString &settingName) const
{
    for (const AddressRow &row : m_addresses)
        if (row.setting == settingName)
            return row.box;
    return nullptr;
}

QString TForm2::addressProblemShown(const QString &settingName) const
{
    for (const AddressRow &row : m_addresses)
        if (row.setting == settingName)
            return row.problem->isVisible() ? row.problem->text() : QString();
    return {};
}

void TForm2::showTabs(bool account, int current)
{
    m_tabs->setTabVisible(SmsTab, account);
    m_tabs->setTabVisible(ServicesTab, account);
    m_tabs->setTabVisible(DatabaseTab, account);
    m_tabs->setTabVisible(PasswordTab, !account);
    m_tabs->setCurrentIndex(current);
}

void TForm2::BaglantiyiDeneClick()
{
    for (const AddressRow &row : m_addresses)
        checkAddress(row);
    const QString user = m_user->text().isEmpty() ? m_ctx.account.kullaniciAdi : m_user->text();
    const QString password = m_password->text().isEmpty() ? m_ctx.account.sifre : m_password->text();
    HttpClient http(HttpClient::timeoutSetting(*m_ctx.settings));
    QLineEdit *gatewayBox = addressBox(setting::GatewayUrl);
    const connection::Outcome outcome = connection::tryGateway(http, gatewayBox->text(), user, password);
    m_ctx.prompter.info(outcome.message, QStringLiteral("Bağlantıyı Dene"));
}

void TForm2::AdresleriKaydetClick()
{
    QStringList problems;
    for (const AddressRow &row : m_addresses) {
        checkAddress(row);
        if (row.problem->isVisible())
            problems << row.box->objectName();
    }
    if (!problems.isEmpty()) {
        m_ctx.prompter.info(QStringLiteral("Kırmızı yazıyla gösterilen adresleri düzeltiniz; adresler kaydedilmedi."));
        return;
    }
    for (const AddressRow &row : m_addresses)
        m_ctx.settings->setSetting(row.setting, row.box->text().trimmed());
    m_ctx.prompter.info(QStringLiteral("Adresler kaydedildi."));
}

void TForm2::fillSmsTab()
{
    // The web-address box is never filled: a save stores what it holds.
    m_user->setText(m_ctx.account.kullaniciAdi);
    m_password->setText(m_ctx.account.sifre);
    m_sender->setText(m_ctx.account.gonderen);
    m_testNumber->setText(m_ctx.settings->setting(setting::TestNumber));
}

void TForm2::showSmsTab()
{
    showTabs(true, SmsTab);
    fillSmsTab();
    fillServicesTab();
    fillDatabaseTab();
    exec();
}

void TForm2::showServicesTab()
{
    showTabs(true, ServicesTab);
    fillSmsTab();
    fillServicesTab();
    fillDatabaseTab();
    exec();
}

void TForm2::showPasswordTab()
{
    showTabs(false, PasswordTab);
    m_userCaption->setText(QStringLiteral("Kullanıcı adı : ") + m_ctx.account.kadi);
    m_newUser->setText(m_ctx.account.kadi);
    m_user->clear();
    m_password->clear();
    exec();
}

void TForm2::AYARLARIKAYDETClick()
{
    if (const QString refusal = startup::accountWriteRefusal(*m_ctx.settings); !refusal.isEmpty()) {
        m_ctx.prompter.info(refusal);
        return;
    }
    // Written as people write numbers: the spaces, dashes and brackets go.
    QString testNumber = m_testNumber->text();
    testNumber.remove(QRegularExpression(QStringLiteral("[\\s()\\-]")));
    if (!testNumber.isEmpty()) {
        if (const QString problem = testsend::numberProblem(testNumber); !problem.isEmpty()) {
            m_ctx.prompter.info(problem);
            return;
        }
    }
    m_ctx.settings->setSetting(setting::TestNumber, testNumber);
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
        a.satir = k.currentKey();
    } catch (const DataError &e) {
        k.cancel();
        m_ctx.prompter.info(e.message());
        return;
    }
    if (m_main)
        m_main->updateUserPanel();
    m_ctx.prompter.info(QStringLiteral("Değişiklikler kaydedildi, artık sms gönderebilirsiniz."));
    accept();
}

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
