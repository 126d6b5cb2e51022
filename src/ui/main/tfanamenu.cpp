// "Lumo SMS Gönderme Programı": the main menu: account services, the fly-out choosers, the credit and its
// blink timer.
// Logic: src/messaging/gateway.*, src/messaging/answers.*; test: tests/ui/main/mainwindow_test.cpp.
#include "ui/main/tfanamenu.h"
#include "ui/settings/tfyedek.h"

#include "ui/widgets/uihelpers.h"

#include "ui/main/quicksearchbox.h"

#include "ui/widgets/checklistpanel.h"
#include "ui/absence/tfmektup.h"
#include "ui/main/tform1.h"
#include "ui/imports/tfserbestex.h"
#include "ui/settings/tform2.h"
#include "ui/absence/tform32.h"
#include "ui/compose/tform64.h"
#include "ui/compose/tsmsform.h"

#include "core/context.h"
#include "core/installation.h"
#include "core/tableview.h"
#include "messaging/answers.h"
#include "messaging/gateway.h"

#include <QApplication>
#include <functional>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QCloseEvent>
#include <QVBoxLayout>

namespace lumo {

namespace {
const QString FlyStyle = QStringLiteral("QPushButton { text-align: left; padding: 6px; }");
const QString SettingsButtonName = QStringLiteral("SpeedButton4");
const QString SupportButtonName = QStringLiteral("SpeedButton15");

const QString CreditTip = QStringLiteral("Kalan sms adedinizde yanlışlık oldugunu düşünüyorsanız, herhangi bir sms "
                                         "gönderip tekrar bakın. Gönderilen smslerinizi İnteraktif bölümünden, "
                                         "raporlar kısmındanda görebilirsiniz.");
const QString PhoneAppHint = QStringLiteral("Başlıklı SMS'lerinizi cep telefonunuzdan da gönderebilirsiniz: üreticimizin "
                                            "cep telefonu uygulamasını kullanınız.");
// %1: the program the numbers are copied from.
const QString CopyPasteHelp = QStringLiteral(
    "Sms gönderim formu açılacak.\rLütfen %1 dosyanızı açarak, sms göndermek istediğiniz numaraları "
    "seçiniz(karalayınız)\rSms göndermek istediğiniz numaraları seçtikten sonra, üzerine sağ tıklayarak KOPYALA "
    "deyiniz.\rBu mesaa TAMAM dedikten sonra açılan SMS formunda, numara(lar) kutusuna sağ tıklayarak YAPIŞTIR "
    "deyiniz.\rMesajınızı yazarak gönderebilirsiniz.");
const QString TodaysAbsenceHelp = QStringLiteral(
    "Eokuldan bugunkü devamsızlık raporunu excel formatında alın.\rNumaralar sütununu seçerek kopyala "
    "deyiniz, ve ardından burda açılacak pencereye sağ tıklayıp YAPIŞTIR deyin, sms gönderin");

// The account fly-out's note, and the lead-in of the help before each web panel page.
const QString AccountPagesNote = QStringLiteral("Bu bölümde resmi internet sayfamıza yönlendirileceksiniz. Giriş yaptıktan "
                                                "sonra, işlemlerinizi yapabilirsiniz. Kullanıcı adı ve şifreniz SMS GÖNDERİM "
                                                "AYARLARI(solda) yazmaktadır.");
const QString ToWebPanel = QStringLiteral("Web panele yönlendiriliyorsunuz, açılan sayfada kullanıcı adı ve şifrenizle "
                                          "giriş yaparak, SMS PANELinden, ");
const QString CardOrderSteps = QStringLiteral(
    "YENİ SİPARİŞe giriniz.\r1. Siparişi verdikten sonra, Kredi kartı ile ödeme adımıyla devam ediniz.\r2. Kredi Kartı "
    "ile ödemeniz yapıldığı anda sms yüklenmiş ve kullanılabilir olacaktır(7gün/24saat).\r3. Kart sistemimiz 3 "
    "boyutlu olup bankanız tarafından cep telefonunuza gönderilen tek kullanımlık bir şifre ile yapılmaktadır.");
const QString TransferOrderSteps = QStringLiteral(
    "YENİ SİPARİŞe giriniz.\r1. Siparişi verdikten sonra, Havale/EFT ile ödeme adımıyla devam ediniz.\r2. Siparişiniz "
    "ödemenizin hesaplamızdan kontrolünden sonra yüklenecektir. Ödemelerinizde kullanıcı adınızı belirtmeniz işimizi "
    "kolaylaştırır.\r3. Havale/Eft nizin onaylanması bazen 12 saati bulabilir ve sadece mesai saatleri içinde "
    "onaylanabilir.\r4. İşlemi hızlandırmak için havale/eft yapıldıktan sonra ÖDEME BİLDİRİMİ yapabilirsiniz.");
const QString OriginatorSteps = QStringLiteral(
    "ORİGİNATÖR bölümüne giriniz.\rKullanmak istediğiniz başlıklar için ek belge istenebilir.");

// The look of the main menu's column of buttons.
void styleMenuButton(QPushButton *b)
{
    b->setMinimumHeight(32);
    b->setStyleSheet(FlyStyle);
}

// The column a fly-out's controls stand in (`flyOut` gives each a QVBoxLayout).
QBoxLayout *columnOf(QWidget *fly)
{
    return qobject_cast<QBoxLayout *>(fly->layout());
}
} // namespace

// ---------------------------------------------------------------------------------------------

TrayWindow::TrayWindow(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FTray"));
    setWindowTitle(QStringLiteral("İşl.Seçin"));
}

void TrayWindow::popupForm(QWidget *panel, QWidget *anchor, int mesafe, int ftipi, int ustmesafe)
{
    if (m_shown && m_shown != panel)
        letGo();
    if (panel->parentWidget() != this) {
        m_owner = panel->parentWidget();
        m_ownerPos = panel->pos();
        panel->setParent(this);
    }
    panel->move(0, 0);
    panel->show();
    m_shown = panel;
    setWindowFlag(Qt::FramelessWindowHint, ftipi == 1);
    resize(panel->sizeHint().expandedTo(panel->size()));
    const QPoint topRight = anchor->mapToGlobal(QPoint(anchor->width(), 0));
    move(topRight.x() + mesafe, topRight.y() + ustmesafe);
    show();
    // A long fly-out beside a low button would run off the bottom of a 768-pixel screen.
    keepOnScreen(this);
    raise();
}

void TrayWindow::letGo()
{
    if (m_shown) {
        m_shown->hide();
        if (m_owner && m_shown->parentWidget() == this) {
            m_shown->setParent(m_owner);
            m_shown->move(m_ownerPos);
        }
    }
    m_shown = nullptr;
    m_owner = nullptr;
}

void TrayWindow::hideAll()
{
    letGo();
    hide();
}

// ---------------------------------------------------------------------------------------------

TFAnaMenu::TFAnaMenu(AppContext &ctx, Gateway &gateway, QWidget *parent) : QWidget(parent), m_ctx(ctx), m_gateway(gateway)
{
    setObjectName(QStringLiteral("FAnaMenu"));
    setWindowTitle(program::LongName);
    m_tray = new TrayWindow(this);
    makeSettingsBlink();

    auto *column = new QVBoxLayout(this);
    column->setSpacing(4);
    buildMenuButtons(column);
    column->addStretch();
    buildCreditRows(column);
    buildFlyOuts();
    addBackupButton(column);
    placeOnScreen();
}

void TFAnaMenu::makeSettingsBlink()
{
    m_blink = new QTimer(this);
    m_blink->setObjectName(QStringLiteral("Timer2"));
    m_blink->setInterval(250);
    connect(m_blink, &QTimer::timeout, this, [this] {
        m_blinkWhite = !m_blinkWhite;
        if (m_settingsButton)
            m_settingsButton->setStyleSheet(m_blinkWhite ? QStringLiteral("color: white; background: #b03030;")
                                                         : QStringLiteral("color: black; background: #b03030;"));
    });
}

std::function<void()> TFAnaMenu::afterHidingTray(std::function<void()> job)
{
    return [this, job = std::move(job)] {
        hideTray();
        job();
    };
}

void TFAnaMenu::buildMenuButtons(QBoxLayout *column)
{
    // Read when clicked: the fly-outs are made after these buttons.
    const auto opens = [this](QWidget *const &fly) {
        return std::function<void(QWidget *)>([this, &fly](QWidget *self) { m_tray->popupForm(fly, self, 0, 1, 0); });
    };
    const QList<QPushButton *> buttons = addButtons(
        this, column, this,
        {
            {QStringLiteral("SMS Gönder >>  "), QStringLiteral("ColorButton1"), opens(m_fly1)},
            {QStringLiteral("Devamsızlık İşlemleri >> "), QStringLiteral("ColorButton2"), opens(m_fly2)},
            {QStringLiteral("Personele SMS Gönder >> "), QStringLiteral("ColorButton3"), opens(m_fly3)},
            {QStringLiteral("Gönderilen SMSler / Kalan sms"), QStringLiteral("ColorButton4"), afterHidingTray([this] {
                 if (m_sentLog)
                     m_sentLog->showModalFromMenu();
             })},
            {QStringLiteral("Öğrenci Listesi gör/düzenle"), QStringLiteral("Button12"),
             afterHidingTray([this] { showMainWindow(0); })},
            {QStringLiteral("Personel Listesi gör/düzenle"), QStringLiteral("Button13"), afterHidingTray([this] {
                 showMainWindow(1);
                 m_ctx.store.personel().setFiltered(false);
             })},
            {QStringLiteral("SMS Gönderim Ayarları"), SettingsButtonName, afterHidingTray([this] {
                 if (m_settings)
                     m_settings->showSmsTab();
             })},
            {QStringLiteral("Öğrenci Bilgilerini Al (e-okuldan)"), QStringLiteral("SpeedButton3"),
             afterHidingTray([this] { openPastedReport(TForm32::Flow::Students); })},
            {QStringLiteral("Dışardan Veri AL (excel)"), QStringLiteral("SpeedButton7"), afterHidingTray([this] {
                 if (m_main)
                     m_main->eokuldanBilgiAktar();
             })},
            {QStringLiteral("Gelişmiş arayüze geç"), QStringLiteral("SpeedButton2"), afterHidingTray([this] {
                 showMainWindow(0);
                 m_main->showSideBar();
             })},
            {QStringLiteral("Açılış Şifresi"), QStringLiteral("SpeedButton16"), afterHidingTray([this] {
                 if (m_settings)
                     m_settings->showPasswordTab();
             })},
            {QStringLiteral("CEPten başlıklı sms gönderin?"), QStringLiteral("SpeedButton26"),
             [this] { m_ctx.prompter.info(PhoneAppHint); }},
            {QStringLiteral("ABONE/SMS/FATURA/satın alma>>"), QStringLiteral("ColorButton5"), opens(m_fly4)},
            {QStringLiteral("Bize Ulaşın( DESTEK )"), SupportButtonName, [this] { openProductSite(); }},
        });
    for (QPushButton *b : buttons)
        styleMenuButton(b);
    m_settingsButton = findChild<QPushButton *>(SettingsButtonName, Qt::FindDirectChildrenOnly);
}

void TFAnaMenu::buildCreditRows(QBoxLayout *column)
{
    auto *creditTitle = new QLabel(QStringLiteral("Kalan SMS"), this);
    creditTitle->setToolTip(CreditTip);
    column->addWidget(creditTitle);

    auto *creditRow = new QHBoxLayout;
    m_credit = new QLabel(this);
    m_credit->setObjectName(QStringLiteral("Label_Kalan"));
    m_credit->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 16px;"));
    creditRow->addWidget(m_credit, 1);
    auto *refresh = new QPushButton(QStringLiteral("↻"), this);
    refresh->setObjectName(QStringLiteral("SpeedButton10"));
    refresh->setToolTip(QStringLiteral("Kalan SMS Kontörleriniz; Son kontör bakiyenizi yenilemek için tıklayınız..."));
    refresh->setAccessibleName(QStringLiteral("Kalan SMS bilgisini yenile"));
    connect(refresh, &QPushButton::clicked, this, [this] { creditQuery(true); });
    creditRow->addWidget(refresh);
    auto *update = new QPushButton(QStringLiteral("⟳"), this);
    update->setObjectName(QStringLiteral("SpeedButton19"));
    update->setToolTip(QStringLiteral("Güncel versiyon varmı kontrol et"));
    update->setAccessibleName(QStringLiteral("Güncel versiyon varmı kontrol et"));
    connect(update, &QPushButton::clicked, this, &TFAnaMenu::offerUpdate);
    creditRow->addWidget(update);
    column->addLayout(creditRow);

    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("Label_Versiyon"));
    column->addWidget(m_version);
    column->addWidget(new QLabel(QStringLiteral("v:08.03.2021"), this));
    // The two sites, as flat buttons.
    for (const QString &site : {setting::ProductSite, setting::SmsServiceSite}) {
        auto *strip = new QPushButton(m_ctx.settings->setting(site), this);
        strip->setFlat(true);
        connect(strip, &QPushButton::clicked, this, &TFAnaMenu::openProductSite);
        column->addWidget(strip);
    }
}

void TFAnaMenu::addBackupButton(QBoxLayout *column)
{
    // The way back after a wrong bulk delete or import: the program's own backups. Made after the
    // fly-outs, it comes last in the tab order though it stands above "Bize Ulaşın".
    auto *yedek = makeButton(QStringLiteral("Yedekten Geri Yükle"), QStringLiteral("ButtonYedek"), this);
    styleMenuButton(yedek);
    column->insertWidget(column->indexOf(findChild<QPushButton *>(SupportButtonName, Qt::FindDirectChildrenOnly)), yedek);
    connect(yedek, &QPushButton::clicked, this, afterHidingTray([this] { TFYedek(m_ctx, this).yedekleriGoster(); }));
}

void TFAnaMenu::placeOnScreen()
{
    // As narrow as the longest caption allows on this machine's font.
    const int width = std::max(230, sizeHint().width());
    setFixedWidth(width);
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 800);
    resize(width, std::min(680, screen.height() - 40));
    move(screen.left() + 20, screen.top() + (screen.height() - height()) / 2);
}

void TFAnaMenu::offerUpdate()
{
    if (!m_ctx.prompter.ask(QStringLiteral("Güncelleme programının doğru çalışması için program kapatılacak, devam "
                                           "etmek istyormusunuz"),
                            QStringLiteral("UYARI")))
        return;
    const QString page = m_ctx.settings->setting(setting::DownloadPage);
    if (!page.isEmpty())
        m_ctx.shell.openUrl(page);
    m_ctx.prompter.info(page.isEmpty() ? QStringLiteral("Güncelleme sayfasının adresi ayarlanmamış.")
                                       : QStringLiteral("Programın güncel sürümünün indirme sayfası tarayıcınızda "
                                                        "açıldı.\rGüncel sürümü indirip kurduktan sonra programı "
                                                        "yeniden başlatınız."));
}

void TFAnaMenu::openProductSite()
{
    m_ctx.shell.openUrl(m_ctx.settings->setting(setting::ProductSite));
}

QWidget *TFAnaMenu::flyOut(const QString &objectName)
{
    auto *w = new QWidget(m_tray);
    w->setObjectName(objectName);
    w->setStyleSheet(FlyStyle);
    new QVBoxLayout(w);
    w->hide();
    return w;
}

void TFAnaMenu::buildFlyOuts()
{
    buildSmsFlyOut();
    buildAbsenceFlyOut();
    buildStaffFlyOut();
    buildAccountFlyOut();
}

void TFAnaMenu::buildSmsFlyOut()
{
    m_fly1 = flyOut(QStringLiteral("Panel_Sms"));
    QBoxLayout *column = columnOf(m_fly1);
    const auto showSmsForm = [this] {
        if (m_sms)
            m_sms->showWithCurrentContent();
    };
    addButtons(m_fly1, column, this,
               {
                   {QStringLiteral("Telefon numarasına SMS gönder"), QStringLiteral("SpeedButton1"),
                    afterHidingTray(showSmsForm)},
                   {QStringLiteral("Öğrenci No ile SMS Gönder >> >"), QStringLiteral("Button2"),
                    afterHidingTray([this] { m_main->openCollectorByNumber(); })},
                   {QStringLiteral("SINIFA SMS Gönder >> >"), QStringLiteral("Button3"),
                    [this](QWidget *self) {
                        m_main->showTab(0);
                        m_main->openCheckList(CheckListKind::StudentClass, nullptr);
                        m_tray->popupForm(m_main->checkListPanel(), self, 0, 1, 0);
                    }},
                   {QStringLiteral("Tüm Okula SMS gönder"), QStringLiteral("SpeedButton5"), afterHidingTray([this] {
                        m_main->showTab(0);
                        m_ctx.store.teldefteri().setFiltered(false);
                        m_main->setStudentSelectAll(true, true);
                        m_main->secim().dizeyiHazirla(QStringLiteral("telefon1"),
                                                      [this](const QString &l) { m_sms->smsHazirla(l); });
                    })},
               });

    column->addWidget(new QLabel(QStringLiteral("..: Ara-Bul - Sms gönder"), m_fly1));
    static const char *const searchNames[] = {"Edit_MenuAraNo", "Edit_MenuAraAd", "Edit_MenuAraSube", "Edit_MenuAraSinif",
                                              "Edit_MenuAraTel"};
    for (int k = 0; k < quicksearch::KindCount; ++k)
        QuickSearchBox::addRow(column, quicksearch::Kind(k), true, quicksearch::initialHint(quicksearch::Kind(k)), m_fly1,
                               QString::fromLatin1(searchNames[k]), [this](QuickSearchBox *box) {
                                   if (!m_main)
                                       return;
                                   // Read first: hiding the fly-out takes the focus from the
                                   // box, which then shows its hint.
                                   const QString typed = box->typedText();
                                   hideTray();
                                   m_main->quickSearch(box->kind(), typed);
                                   showMainWindow(0, true);
                               });

    // The numbers come by the clipboard: the help says how, then the SMS form opens.
    const auto pasteFrom = [this, showSmsForm](const QString &program) {
        return afterHidingTray([this, showSmsForm, program] {
            m_ctx.prompter.info(CopyPasteHelp.arg(program));
            showSmsForm();
        });
    };
    addButtons(m_fly1, column, this,
               {
                   {QStringLiteral("EXCELden SMS Gönder"), QStringLiteral("SpeedButton18"),
                    pasteFrom(QStringLiteral("EXcel"))},
                   {QStringLiteral("WORDden SMS Gönder"), QStringLiteral("SpeedButton21"), pasteFrom(QStringLiteral("WORD"))},
                   {QStringLiteral("Yazılı,Not,Sınav, sonuç hitaplı sms"), QStringLiteral("SpeedButton22"),
                    [this] { openSerbestEx(); }},
               });
}

void TFAnaMenu::buildAbsenceFlyOut()
{
    m_fly2 = flyOut(QStringLiteral("Panel_Devam"));
    addButtons(m_fly2, columnOf(m_fly2), this,
               {
                   {QStringLiteral("Günlük Devamsızlık Bildir GEÇMİŞ+BUGÜN(E-okuldan)"), QStringLiteral("Button7"),
                    [this] { openPastedReport(TForm32::Flow::Absence); }},
                   {QStringLiteral("Günlük devamsızlıkları bildir(Ayrntlı)"), QStringLiteral("Button_Ayrintili"),
                    afterHidingTray([this] { m_main->openDetailedAbsence(); })},
                   {QStringLiteral("Günlük dev. bildir(Gün içi dev. rap.)"), QStringLiteral("Button_GunIci"),
                    afterHidingTray([this] { m_main->openInDayAbsence(); })},
                   {QStringLiteral("Günlük Devamsızlık Bildir BUGÜN(E-okuldan)"), QStringLiteral("Button20"),
                    afterHidingTray([this] {
                        m_ctx.prompter.info(TodaysAbsenceHelp);
                        m_main->openCollectorByNumber();
                    })},
                   {QStringLiteral("Devamsızlık Toplamlarını Güncelle(e-okuldan)"), QStringLiteral("Button8"),
                    [this] { openPastedReport(TForm32::Flow::Totals); }},
                   {QStringLiteral("Yazılı,NOT,Sınav vs.. Excel dosyasından bildirim"), QStringLiteral("Button5"),
                    [this] { openSerbestEx(); }},
                   {QStringLiteral("Devamsızlık Mektubu(BETA)"), QStringLiteral("Button_Mektup"), afterHidingTray([this] {
                        if (m_letters)
                            m_letters->showModal();
                    })},
               });
}

void TFAnaMenu::buildStaffFlyOut()
{
    m_fly3 = flyOut(QStringLiteral("Panel_Personel"));
    // A chooser of the staff list, shown beside its button.
    const auto chooseBy = [this](CheckListKind kind) {
        return std::function<void(QWidget *)>([this, kind](QWidget *self) {
            m_main->showTab(1);
            m_ctx.store.personel().setFiltered(false);
            m_main->openCheckList(kind, nullptr);
            m_tray->popupForm(m_main->checkListPanel(), self, 0, 1, 0);
        });
    };
    addButtons(m_fly3, columnOf(m_fly3), this,
               {
                   {QStringLiteral("Tümüne"), {}, afterHidingTray([this] {
                        m_main->showTab(1);
                        m_ctx.store.personel().setFiltered(false);
                        m_main->secim().tumunuSec(m_ctx.store.personel());
                        m_main->secim().dizeyiHazirla2(QStringLiteral("telefonlar"),
                                                       [this](const QString &l) { m_sms->smsHazirla(l); });
                    })},
                   {QStringLiteral("Branşına Göre >>"), {}, chooseBy(CheckListKind::StaffBranch)},
                   {QStringLiteral("Sınıfına göre >>"), {}, chooseBy(CheckListKind::StaffClass)},
                   {QStringLiteral("Görevine göre >>"), {}, chooseBy(CheckListKind::StaffDuty)},
               });
}

void TFAnaMenu::buildAccountFlyOut()
{
    m_fly4 = flyOut(QStringLiteral("Panel_Abone"));
    QBoxLayout *column = columnOf(m_fly4);
    auto *note = new QLabel(AccountPagesNote, m_fly4);
    note->setWordWrap(true);
    note->setMaximumWidth(300);
    column->addWidget(note);
    // The web panel's login page, with where to go after logging in.
    const auto inWebPanel = [this](const QString &where) {
        return [this, where] {
            openAccountPage(ToWebPanel + where,
                            gateway::join(m_ctx.settings->setting(setting::WebPanel),
                                          QStringLiteral("/default.asp?sayfa=giris")));
        };
    };
    const auto productSite = [this] { openProductSite(); };
    addButtons(
        m_fly4, column, this,
        {
            {QStringLiteral("ABONE BİLGİLERİM\nFatura Bilgilerini düzenle/Değiştir\nEmail/kayıtlı telefon..."),
             QStringLiteral("SpeedButton20"), inWebPanel(QStringLiteral("ABONE BİLGİLERİMe giriniz."))},
            {QStringLiteral("SMS SATIN AL (Kredi Kartı, online)"), QStringLiteral("Button17"), inWebPanel(CardOrderSteps)},
            {QStringLiteral("SMS SİPARİŞİ( havale / EFT)"), QStringLiteral("Button4"), inWebPanel(TransferOrderSteps)},
            {QStringLiteral("Hesap Numaralarımız"), QStringLiteral("SpeedButton23"),
             [this] { m_ctx.shell.openUrl(m_ctx.settings->setting(setting::BankAccountsPage)); }},
            {QStringLiteral("Ödemenizi Bildirin"), QStringLiteral("SpeedButton24"),
             [this] {
                 m_ctx.shell.openUrl(
                     gateway::join(m_gateway.baseUrl(),
                                   QStringLiteral("/destek.php?ackk=Od_Bldr__") +
                                       QString::fromUtf8(QUrl::toPercentEncoding(m_ctx.account.kullaniciAdi)) +
                                       QStringLiteral("%20----SmsboxEokul_v") + QString::number(program::Version)));
             }},
            {QStringLiteral("Originatör/Başlık Talepleriniz"), QStringLiteral("Button10"), inWebPanel(OriginatorSteps)},
            {QStringLiteral("Kesilmiş Faturalarınız/Fatura geçmişi"), QStringLiteral("Button18"),
             inWebPanel(QStringLiteral("SİPARİŞLERİM bölümüne giriniz."))},
            {m_ctx.settings->setting(setting::ProductSite) + QStringLiteral(" destek"), QStringLiteral("Button14"),
             productSite},
            {QStringLiteral("Yeni Abone / Kaydol"), QStringLiteral("Button19"), productSite},
        });
}

void TFAnaMenu::openSerbestEx()
{
    hideTray();
    if (m_serbestEx)
        m_serbestEx->showFirstPage();
}

void TFAnaMenu::openAccountPage(const QString &message, const QString &url)
{
    m_ctx.prompter.info(message);
    m_ctx.shell.openUrl(url);
}

void TFAnaMenu::setWindows(TForm1 *main, TsmsForm *sms, TForm64 *sentLog)
{
    m_main = main;
    m_sms = sms;
    m_sentLog = sentLog;
}

void TFAnaMenu::setCreditText(const QString &text)
{
    m_credit->setText(text);
}

QString TFAnaMenu::creditText() const
{
    return m_credit->text();
}

void TFAnaMenu::startSettingsBlink()
{
    m_settingsButton->setStyleSheet(QStringLiteral("color: white; background: #b03030;"));
    m_blink->start();
}

void TFAnaMenu::hideTray()
{
    m_tray->hideAll();
    if (m_main) {
        m_main->checkListPanel()->hide();
    }
}

void TFAnaMenu::openPastedReport(TForm32::Flow flow)
{
    hideTray();
    if (!m_sms)
        return;
    // Made anew for each opening and gone when closed.
    TForm32 w(m_ctx, m_sms->sendRun(), m_main, flow, this);
    w.setCreditQuery([this] { creditQuery(false); });
    w.exec();
    if (w.studentListWanted())
        showMainWindow(0);
}

void TFAnaMenu::showMainWindow(int tab, bool modal)
{
    if (!m_main)
        return;
    m_main->showTab(tab);
    // Only the quick searches show it modally, as it opens: Qt takes a modality at a showing, and
    // an open main window stays as it is (hiding and showing it again at once can lose it with
    // some window managers).
    if (!m_main->isVisible())
        m_main->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    m_main->show();
    m_main->raise();
    m_main->activateWindow();
}

void TFAnaMenu::creditQuery(bool pressed)
{
    const QString user = m_ctx.account.kullaniciAdi;
    if (user.isEmpty()) {
        if (pressed)
            m_ctx.prompter.info(QStringLiteral("kullanıcı adı girilmemiş, kalan sms bilgisini alabilmek için SMS GÖNDERİM "
                                               "AYARLARI(üstte)na kullanıcı adınızı ve şifrenizi giriniz.\rKullanıcı "
                                               "adı ve şifreniz yok ise ") +
                                m_ctx.settings->setting(setting::ProductSite) +
                                QStringLiteral(" sitesinden edinebilirsiniz."));
        return;
    }
    QString a;
    try {
        a = m_gateway.credit(user);
    } catch (const TransportError &) {
        m_ctx.prompter.info(
            QStringLiteral("kalan sms adediniz alınamadı, lütfen internet bağlantınızın olduğundan emin olun"));
        return;
    }
    const auto credit = answer::creditBalance(a);
    if (!credit) {
        m_ctx.prompter.info(QStringLiteral("KALAN SMS bilgisi alınamadı(hataNO:754859)!!!"));
        return;
    }
    m_credit->setText(*credit);
    m_credit->setToolTip(QStringLiteral("Hala ") + *credit +
                         QStringLiteral(" adet sms gönderebilirsiniz. Yeni SMS KONTOR siparişi için interaktif düğmesini "
                                        "kullanınız."));
    if (m_main)
        m_main->setCreditText(*credit);
    bool ok = false;
    const qint64 n = credit->trimmed().toLongLong(&ok);
    if (!ok) {
        m_ctx.prompter.info(QStringLiteral("Kalan SMS bilgisi alınamadı !!!INTERAKTIF bölümünden deneyiniz"));
        return;
    }
    if (n < 250)
        m_ctx.prompter.info(QStringLiteral("Kontörünüz azalmış, ilk penceredeki, ABONE/SMS... düğmesinden yeni kontor "
                                           "sipariş edebilir/satın alabilirsiniz(online)"));
}

void TFAnaMenu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_version->setText(QStringLiteral("Versiyonu:") + QString::number(program::Version));
    // Silent when no user name is set; asked after the window has painted.
    QTimer::singleShot(0, this, [this] { creditQuery(false); });
}

void TFAnaMenu::mousePressEvent(QMouseEvent *event)
{
    hideTray();
    if (m_main)
        m_main->classPanel()->hide();
    QWidget::mousePressEvent(event);
}

void TFAnaMenu::closeEvent(QCloseEvent *event)
{
    // The program ends with the main menu.
    QWidget::closeEvent(event);
    m_tray->hideAll();
    QCoreApplication::quit();
}

void TFAnaMenu::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_tray->hide();
    QWidget::changeEvent(event);
}

} // namespace lumo
