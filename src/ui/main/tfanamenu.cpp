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
    m_blink = new QTimer(this);
    m_blink->setObjectName(QStringLiteral("Timer2"));
    m_blink->setInterval(250);
    connect(m_blink, &QTimer::timeout, this, [this] {
        m_blinkWhite = !m_blinkWhite;
        if (m_settingsButton)
            m_settingsButton->setStyleSheet(m_blinkWhite ? QStringLiteral("color: white; background: #b03030;")
                                                         : QStringLiteral("color: black; background: #b03030;"));
    });

    auto *lay = new QVBoxLayout(this);
    lay->setSpacing(4);
    auto *c1 = menuButton(QStringLiteral("SMS Gönder >>  "), QStringLiteral("ColorButton1"));
    auto *c2 = menuButton(QStringLiteral("Devamsızlık İşlemleri >> "), QStringLiteral("ColorButton2"));
    auto *c3 = menuButton(QStringLiteral("Personele SMS Gönder >> "), QStringLiteral("ColorButton3"));
    auto *c4 = menuButton(QStringLiteral("Gönderilen SMSler / Kalan sms"), QStringLiteral("ColorButton4"));
    auto *b12 = menuButton(QStringLiteral("Öğrenci Listesi gör/düzenle"), QStringLiteral("Button12"));
    auto *b13 = menuButton(QStringLiteral("Personel Listesi gör/düzenle"), QStringLiteral("Button13"));
    m_settingsButton = menuButton(QStringLiteral("SMS Gönderim Ayarları"), QStringLiteral("SpeedButton4"));
    auto *s3 = menuButton(QStringLiteral("Öğrenci Bilgilerini Al (e-okuldan)"), QStringLiteral("SpeedButton3"));
    auto *s7 = menuButton(QStringLiteral("Dışardan Veri AL (excel)"), QStringLiteral("SpeedButton7"));
    auto *s2 = menuButton(QStringLiteral("Gelişmiş arayüze geç"), QStringLiteral("SpeedButton2"));
    auto *s16 = menuButton(QStringLiteral("Açılış Şifresi"), QStringLiteral("SpeedButton16"));
    auto *s26 = menuButton(QStringLiteral("CEPten başlıklı sms gönderin?"), QStringLiteral("SpeedButton26"));
    auto *c5 = menuButton(QStringLiteral("ABONE/SMS/FATURA/satın alma>>"), QStringLiteral("ColorButton5"));
    auto *s15 = menuButton(QStringLiteral("Bize Ulaşın( DESTEK )"), QStringLiteral("SpeedButton15"));

    auto *creditTitle = new QLabel(QStringLiteral("Kalan SMS"), this);
    creditTitle->setToolTip(QStringLiteral("Kalan sms adedinizde yanlışlık oldugunu düşünüyorsanız, herhangi bir sms "
                                           "gönderip tekrar bakın. Gönderilen smslerinizi İnteraktif bölümünden, "
                                           "raporlar kısmındanda görebilirsiniz."));
    m_credit = new QLabel(this);
    m_credit->setObjectName(QStringLiteral("Label_Kalan"));
    m_credit->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 16px;"));
    auto *refresh = new QPushButton(QStringLiteral("↻"), this);
    refresh->setObjectName(QStringLiteral("SpeedButton10"));
    refresh->setToolTip(QStringLiteral("Kalan SMS Kontörleriniz; Son kontör bakiyenizi yenilemek için tıklayınız..."));
    refresh->setAccessibleName(QStringLiteral("Kalan SMS bilgisini yenile"));
    auto *update = new QPushButton(QStringLiteral("⟳"), this);
    update->setObjectName(QStringLiteral("SpeedButton19"));
    update->setToolTip(QStringLiteral("Güncel versiyon varmı kontrol et"));
    update->setAccessibleName(QStringLiteral("Güncel versiyon varmı kontrol et"));
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("Label_Versiyon"));
    auto *fixed = new QLabel(QStringLiteral("v:08.03.2021"), this);
    auto *strip1 = new QPushButton(m_ctx.settings->setting(setting::ProductSite), this);
    auto *strip2 = new QPushButton(m_ctx.settings->setting(setting::SmsServiceSite), this);
    for (QPushButton *s : {strip1, strip2}) {
        s->setFlat(true);
        connect(s, &QPushButton::clicked, this,
                [this] { m_ctx.shell.openUrl(m_ctx.settings->setting(setting::ProductSite)); });
    }

    for (QWidget *w :
         std::initializer_list<QWidget *>{c1, c2, c3, c4, b12, b13, m_settingsButton, s3, s7, s2, s16, s26, c5, s15})
        lay->addWidget(w);
    lay->addStretch();
    lay->addWidget(creditTitle);
    auto *creditRow = new QHBoxLayout;
    creditRow->addWidget(m_credit, 1);
    creditRow->addWidget(refresh);
    creditRow->addWidget(update);
    lay->addLayout(creditRow);
    lay->addWidget(m_version);
    lay->addWidget(fixed);
    lay->addWidget(strip1);
    lay->addWidget(strip2);

    buildFlyOuts();
    connect(c1, &QPushButton::clicked, this, [this, c1] { m_tray->popupForm(m_fly1, c1, 0, 1, 0); });
    connect(c2, &QPushButton::clicked, this, [this, c2] { m_tray->popupForm(m_fly2, c2, 0, 1, 0); });
    connect(c3, &QPushButton::clicked, this, [this, c3] { m_tray->popupForm(m_fly3, c3, 0, 1, 0); });
    connect(c5, &QPushButton::clicked, this, [this, c5] { m_tray->popupForm(m_fly4, c5, 0, 1, 0); });
    // These buttons first close any fly-out.
    const auto afterHidingTray = [this](QPushButton *button, std::function<void()> job) {
        connect(button, &QPushButton::clicked, this, [this, job] {
            hideTray();
            job();
        });
    };
    afterHidingTray(c4, [this] {
        if (m_sentLog)
            m_sentLog->showModalFromMenu();
    });
    afterHidingTray(b12, [this] { showMainWindow(0); });
    afterHidingTray(s7, [this] {
        if (m_main)
            m_main->eokuldanBilgiAktar();
    });
    afterHidingTray(s3, [this] { openPastedReport(TForm32::Flow::Students); });
    afterHidingTray(b13, [this] {
        showMainWindow(1);
        m_ctx.store.personel().setFiltered(false);
    });
    afterHidingTray(s2, [this] {
        showMainWindow(0);
        m_main->showSideBar();
    });
    afterHidingTray(m_settingsButton, [this] {
        if (m_settings)
            m_settings->showSmsTab();
    });
    afterHidingTray(s16, [this] {
        if (m_settings)
            m_settings->showPasswordTab();
    });
    connect(s26, &QPushButton::clicked, this, [this] {
        m_ctx.prompter.info(QStringLiteral("Başlıklı SMS'lerinizi cep telefonunuzdan da gönderebilirsiniz: üreticimizin "
                                           "cep telefonu uygulamasını kullanınız."));
    });
    connect(s15, &QPushButton::clicked, this, [this] { m_ctx.shell.openUrl(m_ctx.settings->setting(setting::ProductSite)); });
    connect(refresh, &QPushButton::clicked, this, [this] { creditQuery(true); });
    connect(update, &QPushButton::clicked, this, [this] {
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
    });

    // The way back after a wrong bulk delete or import: the program's own backups.
    auto *yedek = menuButton(QStringLiteral("Yedekten Geri Yükle"), QStringLiteral("ButtonYedek"));
    lay->insertWidget(lay->indexOf(s15), yedek);
    afterHidingTray(yedek, [this] { TFYedek(m_ctx, this).yedekleriGoster(); });

    // As narrow as the longest caption allows on this machine's font.
    const int width = std::max(230, sizeHint().width());
    setFixedWidth(width);
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 800);
    resize(width, std::min(680, screen.height() - 40));
    move(screen.left() + 20, screen.top() + (screen.height() - height()) / 2);
}

QPushButton *TFAnaMenu::menuButton(const QString &caption, const QString &objectName)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(objectName);
    b->setMinimumHeight(32);
    b->setStyleSheet(FlyStyle);
    return b;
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
    auto add = [](QWidget *fly, const QString &caption, const QString &objectName = {}) {
        auto *b = new QPushButton(caption, fly);
        if (!objectName.isEmpty())
            b->setObjectName(objectName);
        fly->layout()->addWidget(b);
        return b;
    };
    // Fly-out 1: SMS.
    m_fly1 = flyOut(QStringLiteral("Panel_Sms"));
    connect(add(m_fly1, QStringLiteral("Telefon numarasına SMS gönder"), QStringLiteral("SpeedButton1")),
            &QPushButton::clicked, this, [this] {
                hideTray();
                if (m_sms)
                    m_sms->showWithCurrentContent();
            });
    connect(add(m_fly1, QStringLiteral("Öğrenci No ile SMS Gönder >> >"), QStringLiteral("Button2")), &QPushButton::clicked,
            this, [this] {
                hideTray();
                m_main->openCollectorByNumber();
            });
    auto *toClass = add(m_fly1, QStringLiteral("SINIFA SMS Gönder >> >"), QStringLiteral("Button3"));
    connect(toClass, &QPushButton::clicked, this, [this, toClass] {
        m_main->showTab(0);
        m_main->openCheckList(CheckListKind::StudentClass, nullptr);
        m_tray->popupForm(m_main->checkListPanel(), toClass, 0, 1, 0);
    });
    connect(add(m_fly1, QStringLiteral("Tüm Okula SMS gönder"), QStringLiteral("SpeedButton5")), &QPushButton::clicked, this,
            [this] {
                hideTray();
                m_main->showTab(0);
                m_ctx.store.teldefteri().setFiltered(false);
                m_main->setStudentSelectAll(true, true);
                m_main->secim().dizeyiHazirla(QStringLiteral("telefon1"), [this](const QString &l) { m_sms->smsHazirla(l); });
            });
    auto *searchTitle = new QLabel(QStringLiteral("..: Ara-Bul - Sms gönder"), m_fly1);
    m_fly1->layout()->addWidget(searchTitle);
    static const char *const searchNames[] = {"Edit_MenuAraNo", "Edit_MenuAraAd", "Edit_MenuAraSube", "Edit_MenuAraSinif",
                                              "Edit_MenuAraTel"};
    for (int k = 0; k < quicksearch::KindCount; ++k)
        QuickSearchBox::addRow(qobject_cast<QBoxLayout *>(m_fly1->layout()), quicksearch::Kind(k), true,
                               quicksearch::initialHint(quicksearch::Kind(k)), m_fly1, QString::fromLatin1(searchNames[k]),
                               [this](QuickSearchBox *box) {
                                   if (!m_main)
                                       return;
                                   // Read first: hiding the fly-out takes the focus from the
                                   // box, which then shows its hint.
                                   const QString typed = box->typedText();
                                   hideTray();
                                   m_main->quickSearch(box->kind(), typed);
                                   showMainWindow(0, true);
                               });
    const QString copyHelp = QStringLiteral(
        "Sms gönderim formu açılacak.\rLütfen %1 dosyanızı açarak, sms göndermek istediğiniz numaraları "
        "seçiniz(karalayınız)\rSms göndermek istediğiniz numaraları seçtikten sonra, üzerine sağ tıklayarak KOPYALA "
        "deyiniz.\rBu mesaa TAMAM dedikten sonra açılan SMS formunda, numara(lar) kutusuna sağ tıklayarak YAPIŞTIR "
        "deyiniz.\rMesajınızı yazarak gönderebilirsiniz.");
    connect(add(m_fly1, QStringLiteral("EXCELden SMS Gönder"), QStringLiteral("SpeedButton18")), &QPushButton::clicked, this,
            [this, copyHelp] {
                hideTray();
                m_ctx.prompter.info(copyHelp.arg(QStringLiteral("EXcel")));
                if (m_sms)
                    m_sms->showWithCurrentContent();
            });
    connect(add(m_fly1, QStringLiteral("WORDden SMS Gönder"), QStringLiteral("SpeedButton21")), &QPushButton::clicked, this,
            [this, copyHelp] {
                hideTray();
                m_ctx.prompter.info(copyHelp.arg(QStringLiteral("WORD")));
                if (m_sms)
                    m_sms->showWithCurrentContent();
            });
    connect(add(m_fly1, QStringLiteral("Yazılı,Not,Sınav, sonuç hitaplı sms"), QStringLiteral("SpeedButton22")),
            &QPushButton::clicked, this, &TFAnaMenu::openSerbestEx);

    // Fly-out 2: absence.
    m_fly2 = flyOut(QStringLiteral("Panel_Devam"));
    connect(add(m_fly2, QStringLiteral("Günlük Devamsızlık Bildir GEÇMİŞ+BUGÜN(E-okuldan)"), QStringLiteral("Button7")),
            &QPushButton::clicked, this, [this] { openPastedReport(TForm32::Flow::Absence); });
    connect(add(m_fly2, QStringLiteral("Günlük devamsızlıkları bildir(Ayrntlı)"), QStringLiteral("Button_Ayrintili")),
            &QPushButton::clicked, this, [this] {
                hideTray();
                m_main->openDetailedAbsence();
            });
    connect(add(m_fly2, QStringLiteral("Günlük dev. bildir(Gün içi dev. rap.)"), QStringLiteral("Button_GunIci")),
            &QPushButton::clicked, this, [this] {
                hideTray();
                m_main->openInDayAbsence();
            });
    connect(add(m_fly2, QStringLiteral("Günlük Devamsızlık Bildir BUGÜN(E-okuldan)"), QStringLiteral("Button20")),
            &QPushButton::clicked, this, [this] {
                hideTray();
                m_ctx.prompter.info(QStringLiteral(
                    "Eokuldan bugunkü devamsızlık raporunu excel formatında alın.\rNumaralar sütununu seçerek kopyala "
                    "deyiniz, ve ardından burda açılacak pencereye sağ tıklayıp YAPIŞTIR deyin, sms gönderin"));
                m_main->openCollectorByNumber();
            });
    connect(add(m_fly2, QStringLiteral("Devamsızlık Toplamlarını Güncelle(e-okuldan)"), QStringLiteral("Button8")),
            &QPushButton::clicked, this, [this] { openPastedReport(TForm32::Flow::Totals); });
    connect(add(m_fly2, QStringLiteral("Yazılı,NOT,Sınav vs.. Excel dosyasından bildirim"), QStringLiteral("Button5")),
            &QPushButton::clicked, this, &TFAnaMenu::openSerbestEx);
    connect(add(m_fly2, QStringLiteral("Devamsızlık Mektubu(BETA)"), QStringLiteral("Button_Mektup")), &QPushButton::clicked,
            this, [this] {
                hideTray();
                if (m_letters)
                    m_letters->showModal();
            });

    // Fly-out 3: staff.
    m_fly3 = flyOut(QStringLiteral("Panel_Personel"));
    connect(add(m_fly3, QStringLiteral("Tümüne")), &QPushButton::clicked, this, [this] {
        hideTray();
        m_main->showTab(1);
        m_ctx.store.personel().setFiltered(false);
        m_main->secim().tumunuSec(m_ctx.store.personel());
        m_main->secim().dizeyiHazirla2(QStringLiteral("telefonlar"), [this](const QString &l) { m_sms->smsHazirla(l); });
    });
    const std::pair<QString, CheckListKind> staffChoosers[] = {
        {QStringLiteral("Branşına Göre >>"), CheckListKind::StaffBranch},
        {QStringLiteral("Sınıfına göre >>"), CheckListKind::StaffClass},
        {QStringLiteral("Görevine göre >>"), CheckListKind::StaffDuty}};
    for (const auto &[caption, kind] : staffChoosers) {
        auto *b = add(m_fly3, caption);
        connect(b, &QPushButton::clicked, this, [this, b, kind = kind] {
            m_main->showTab(1);
            m_ctx.store.personel().setFiltered(false);
            m_main->openCheckList(kind, nullptr);
            m_tray->popupForm(m_main->checkListPanel(), b, 0, 1, 0);
        });
    }

    // Fly-out 4: account pages.
    m_fly4 = flyOut(QStringLiteral("Panel_Abone"));
    auto *note = new QLabel(QStringLiteral("Bu bölümde resmi internet sayfamıza yönlendirileceksiniz. Giriş yaptıktan "
                                           "sonra, işlemlerinizi yapabilirsiniz. Kullanıcı adı ve şifreniz SMS GÖNDERİM "
                                           "AYARLARI(solda) yazmaktadır."),
                            m_fly4);
    note->setWordWrap(true);
    note->setMaximumWidth(300);
    m_fly4->layout()->addWidget(note);
    const QString panelLogin = QStringLiteral("/default.asp?sayfa=giris");
    auto webPanel = [this, panelLogin] { return gateway::join(m_ctx.settings->setting(setting::WebPanel), panelLogin); };
    const QString toPanel = QStringLiteral("Web panele yönlendiriliyorsunuz, açılan sayfada kullanıcı adı ve şifrenizle "
                                           "giriş yaparak, SMS PANELinden, ");
    connect(add(m_fly4, QStringLiteral("ABONE BİLGİLERİM\nFatura Bilgilerini düzenle/Değiştir\nEmail/kayıtlı telefon..."),
                QStringLiteral("SpeedButton20")),
            &QPushButton::clicked, this, [this, toPanel, webPanel] {
                openAccountPage(toPanel + QStringLiteral("ABONE BİLGİLERİMe giriniz."), webPanel());
            });
    connect(add(m_fly4, QStringLiteral("SMS SATIN AL (Kredi Kartı, online)"), QStringLiteral("Button17")),
            &QPushButton::clicked, this, [this, toPanel, webPanel] {
                openAccountPage(toPanel +
                                    QStringLiteral(
                                        "YENİ SİPARİŞe giriniz.\r1. Siparişi verdikten sonra, Kredi kartı ile ödeme "
                                        "adımıyla devam ediniz.\r2. Kredi Kartı ile ödemeniz yapıldığı anda sms "
                                        "yüklenmiş ve kullanılabilir olacaktır(7gün/24saat).\r3. Kart sistemimiz 3 "
                                        "boyutlu olup bankanız tarafından cep telefonunuza gönderilen tek "
                                        "kullanımlık bir şifre ile yapılmaktadır."),
                                webPanel());
            });
    connect(add(m_fly4, QStringLiteral("SMS SİPARİŞİ( havale / EFT)"), QStringLiteral("Button4")), &QPushButton::clicked,
            this, [this, toPanel, webPanel] {
                openAccountPage(toPanel +
                                    QStringLiteral(
                                        "YENİ SİPARİŞe giriniz.\r1. Siparişi verdikten sonra, Havale/EFT ile ödeme adımıyla "
                                        "devam ediniz.\r2. Siparişiniz ödemenizin hesaplamızdan kontrolünden sonra "
                                        "yüklenecektir. Ödemelerinizde kullanıcı adınızı belirtmeniz işimizi "
                                        "kolaylaştırır.\r3. Havale/Eft nizin onaylanması bazen 12 saati bulabilir ve sadece "
                                        "mesai saatleri içinde onaylanabilir.\r4. İşlemi hızlandırmak için havale/eft "
                                        "yapıldıktan sonra ÖDEME BİLDİRİMİ yapabilirsiniz."),
                                webPanel());
            });
    connect(add(m_fly4, QStringLiteral("Hesap Numaralarımız"), QStringLiteral("SpeedButton23")), &QPushButton::clicked, this,
            [this] { m_ctx.shell.openUrl(m_ctx.settings->setting(setting::BankAccountsPage)); });
    connect(add(m_fly4, QStringLiteral("Ödemenizi Bildirin"), QStringLiteral("SpeedButton24")), &QPushButton::clicked, this,
            [this] {
                m_ctx.shell.openUrl(gateway::join(m_gateway.baseUrl(),
                                                  QStringLiteral("/destek.php?ackk=Od_Bldr__") +
                                                      QString::fromUtf8(QUrl::toPercentEncoding(m_ctx.account.kullaniciAdi)) +
                                                      QStringLiteral("%20----SmsboxEokul_v") +
                                                      QString::number(program::Version)));
            });
    connect(add(m_fly4, QStringLiteral("Originatör/Başlık Talepleriniz"), QStringLiteral("Button10")), &QPushButton::clicked,
            this, [this, toPanel, webPanel] {
                openAccountPage(toPanel +
                                    QStringLiteral("ORİGİNATÖR bölümüne giriniz.\rKullanmak istediğiniz başlıklar "
                                                   "için ek belge istenebilir."),
                                webPanel());
            });
    connect(add(m_fly4, QStringLiteral("Kesilmiş Faturalarınız/Fatura geçmişi"), QStringLiteral("Button18")),
            &QPushButton::clicked, this, [this, toPanel, webPanel] {
                openAccountPage(toPanel + QStringLiteral("SİPARİŞLERİM bölümüne giriniz."), webPanel());
            });
    connect(add(m_fly4, m_ctx.settings->setting(setting::ProductSite) + QStringLiteral(" destek"),
                QStringLiteral("Button14")),
            &QPushButton::clicked, this, [this] { m_ctx.shell.openUrl(m_ctx.settings->setting(setting::ProductSite)); });
    connect(add(m_fly4, QStringLiteral("Yeni Abone / Kaydol"), QStringLiteral("Button19")), &QPushButton::clicked, this,
            [this] { m_ctx.shell.openUrl(m_ctx.settings->setting(setting::ProductSite)); });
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
