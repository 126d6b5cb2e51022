// "Fexcel": e-Okul lists and any spreadsheet into the phone book; the mapping editor.
// Logic: src/imports/phonebookimport.*, src/imports/eslfile.*; test: tests/ui/imports/fexcel_test.cpp.
#include "ui/imports/tfexcel.h"
#include "ui/widgets/sheetmodel.h"

#include "ui/main/tform1.h"
#include "ui/widgets/uihelpers.h"

#include "core/context.h"
#include "core/errors.h"
#include "core/schema.h"
#include "imports/eslfile.h"
#include "imports/sheetreader.h"
#include "messaging/gateway.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumo {

namespace {
// Walks the user from the kind of report to a spreadsheet file and on to an import into the phone
// book. Button2Click stores the choice in m_kind, Button1Click opens a sheet to suit it, and
// sheetOpened shows the matching tab and fills the column lists. The transfer buttons go through
// runImport, which shows progress, reports the counts and refreshes the main window. m_sheet is
// shared by these steps and must be set before an import starts. The lines in m_mapList say which
// column goes to which field; they come from a file, from the selectors or from the editor.
const QString AbsenceKindText = QStringLiteral(
    "E-okul raporlarından öğrenci devamsızlık toplamları(aktif dönem) raporu dosyasının Excel(data only) formatında "
    "kayıt edilmiş hali olmalıdır\rDaha fazla bilgi için alttaki yardım yazısına tıklayınız");
// Caption and patterns alternate, split by "|", with ";" between the patterns of one entry. Both
// commands that open a workbook use this filter.
const QString ExcelFilter = QStringLiteral("Excel ve Calc Dosyaları|*.xls;*.xlsx;*.ods;*.fods|Tüm Dosyalar|*.*");
const QString NoSheet = QStringLiteral("Lütfen önce bilgilerin alınacağı Excel dosyasını seçiniz.");
// Above the column choosers of the free import's student and staff pages.
const QString FieldsHeading = QStringLiteral("Lütfen hangi alanlara, excel belgesideki hangi sütunların "
                                             "aktarılacağını(yanındaki açılır kutulardan) seçiniz.");
// Shared by the student and staff transfer buttons, as caption and as tooltip.
const QString TransferCaption = QStringLiteral(
    "Exceldeki Satırları Belittiğim sütunlar, belirttiğim alanlara geçecek şekilde AKTAR >> >");

// The object name is optional: labels that nothing needs to look up are left without one.
QLabel *wrapped(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// Turns red under the pointer, black when it leaves.
class HoverLink : public QObject {
public:
    using QObject::QObject;

protected:
    // The cast is unchecked, so this filter may be installed on a QLabel and on nothing else.
    // Returning false lets the event go on to the label and to its other filters.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *l = static_cast<QLabel *>(watched);
        if (event->type() == QEvent::Enter)
            l->setStyleSheet(QStringLiteral("color: red; text-decoration: underline;"));
        else if (event->type() == QEvent::Leave)
            l->setStyleSheet(QStringLiteral("color: black; text-decoration: underline;"));
        return false;
    }
};
} // namespace

// Builds the whole dialog once and then hides what the first step does not need. The order matters
// at the end: the mapping list can be filled only after buildFreeTab has created m_mapList. main
// may be null; afterImport checks for that.
TFexcel::TFexcel(AppContext &ctx, TForm1 *main, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("Fexcel"));
    setWindowTitle(QStringLiteral("Fexcel"));
    setModal(true);
    resize(1000, 760);

    auto *lay = new QVBoxLayout(this);
    m_choicePage = buildChoicePage();
    m_filePage = buildFilePage();
    lay->addWidget(m_choicePage);
    lay->addWidget(m_filePage);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    // The order of these four calls fixes the tab indexes 0 to 3 that sheetOpened uses for its
    // kinds. A tab inserted in between shifts the later ones, and the switch there has to follow.
    m_pages->addTab(buildAbsenceTab(), QStringLiteral("Toplam Devamsızlık Aktarma"));
    m_pages->addTab(buildRegistrationTab(), QStringLiteral("Excel Kayıt Formu Aktarımı"));
    m_pages->addTab(buildFreeTab(), QStringLiteral("Serbest Excel Formu"));
    m_pages->addTab(buildClassListTab(), QStringLiteral("Sınıf Listesi Aktarımı"));
    lay->addWidget(m_pages, 4);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setAccessibleName(QStringLiteral("Excel sayfasının satırları"));
    m_model = new SheetModel(this);
    m_grid->setModel(m_model);
    m_grid->horizontalHeader()->setDefaultSectionSize(120);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(m_grid, 2);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LabelSonuc"));
    lay->addWidget(m_status);

    m_filePage->hide();
    m_pages->hide();
    m_grid->hide();
    // The tabs start hidden one by one, not just their container, so that showing m_pages later
    // does not bring up a tab that does not fit the chosen kind.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->setTabVisible(i, false);

    // The initial content of the mapping list.
    if (const auto initial = esl::readIfExists(m_ctx.folder().dataFile(esl::InitialList))) {
        // Unlike loadMapping, a missing file is passed over without a message here, and the list
        // simply starts empty.
        setMappingList(initial->lines);
        m_mapEncoding = initial->encoding;
    }
}

TFexcel::~TFexcel() = default;

// ---------------------------------------------------------------------------------------------
// Building

QWidget *TFexcel::buildChoicePage()
{
    // Creates the first step: the report options, the term options that belong to one of them, and
    // the button that leads on to the file page.
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("Panel9"));
    auto *lay = new QVBoxLayout(page);
    lay->addWidget(wrapped(QStringLiteral("Lütfen içeri aktarmak istediğiniz, rapor dosyasına ilişkin seçeneklerden "
                                          "uygun olanını seçiniz..."),
                           page));
    // The common parent makes these radio buttons exclude one another, since Qt groups them by
    // parent widget. An option created on another parent would stay checked beside them.
    auto radio = [page](const QString &caption, const QString &name) {
        auto *r = new QRadioButton(caption, page);
        r->setObjectName(name);
        return r;
    };
    m_rb10 = radio(QStringLiteral("LİSE Toplam devamsızlık Güncelleme"), QStringLiteral("RadioButton10"));
    m_rb2 = radio(QStringLiteral("İLKÖĞRETİM Toplam devamsızlık Güncelleme"), QStringLiteral("RadioButton2"));
    m_rb4 = radio(QStringLiteral("Programdaki doldurduğum excel dosyasından kayıt aktarmak istiyorum.(Özel servis -> "
                                 "excele girerek aktarım)"),
                  QStringLiteral("RadioButton4"));
    m_rb7 = radio(QStringLiteral("Herhangi bir excel dosyasından(Formatı önemsiz) aktarmak istiyorum. Öğrenci/Kişi ya da "
                                 "personel bilgilerini içeri aktarmak istiyorum. "),
                  QStringLiteral("RadioButton7"));
    m_rb7->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    m_classListOption = radio(QStringLiteral("E-okuldan aldığım Sınıf Listesi (Excel) dosyasından öğrencileri (numara, ad "
                                             "soyad, sınıf, cinsiyet) aktarmak istiyorum."),
                              QStringLiteral("RadioButtonSinifListesi"));
    m_rb2->hide(); // checked only by "Toplam devamsızlıkları güncelle"

    m_termPanel = new QWidget(page);
    m_termPanel->setObjectName(QStringLiteral("Panel10"));
    auto *term = new QVBoxLayout(m_termPanel);
    // The term options form a group of their own.
    m_rb8 = new QRadioButton(QStringLiteral("( I. DÖNEM ) E-okuldan aldığım devamsızlık bilgilerini (Öğrenci Devamsızlık "
                                            "Toplamları(I. Dönem)[IOK08001]) dosyasını aktarmak istiyorum."),
                             m_termPanel);
    m_rb8->setObjectName(QStringLiteral("RadioButton8"));
    m_rb9 = new QRadioButton(QStringLiteral("( II. DÖNEM) E-okuldan aldığım devamsızlık bilgilerini (Öğrenci Devamsızlık "
                                            "Toplamları(Aktif Dönem)[IOK08001]) dosyasını aktarmak istiyorum."),
                             m_termPanel);
    m_rb9->setObjectName(QStringLiteral("RadioButton9"));
    term->addWidget(m_rb8);
    term->addWidget(m_rb9);
    term->addWidget(
        wrapped(QStringLiteral(
                    "DİKKAT: Bu bölümde birinci dönem doyası seçilirse, toplamlar direk aktarılır(eskiler yok sayılarak "
                    "üzerine yazılır). İkinci dönem seçilirse, I. Dönem devamsızlığının üzerine eklenir(önceki "
                    "devamsızlıkla toplanır). II. dönem seçerseniz birinci dönem devamsızlık toplamlarını aktarmış "
                    "olmaya dikkat ediniz"),
                m_termPanel));
    term->addWidget(wrapped(QStringLiteral("Eğer İKİNCİ dönemdeyseniz? her seferinde toplam devamsızlıklar için birinci ve "
                                           "ikinci dönemi AYRI AYRI yükleyiniz."),
                            m_termPanel));
    m_termPanel->hide();

    lay->addWidget(m_rb10);
    lay->addWidget(m_rb2);
    lay->addWidget(m_termPanel);
    lay->addWidget(m_rb4);
    lay->addWidget(m_rb7);
    lay->addWidget(m_classListOption);
    m_helpLine = wrapped(QStringLiteral("..."), page, QStringLiteral("Label5"));
    m_helpLine->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lay->addWidget(m_helpLine);
    lay->addWidget(wrapped(QStringLiteral("Dosyanız Excel 97-2003 (.xls), Excel (.xlsx) ya da LibreOffice Calc (.ods) "
                                          "çalışma kitabı olmalıdır. Başka bir biçimdeki dosyayı açtıktan sonra FARKLI "
                                          "KAYDET diyerek kayıt türünden bunlardan birini seçerek kayıt ediniz"),
                           page));
    auto *next = makeButton(QStringLiteral("Devam >> >"), QStringLiteral("Button2"), page);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(next);
    lay->addLayout(row);

    connect(m_rb10, &QRadioButton::clicked, this, [this] {
        m_termPanel->hide();
        m_helpLine->setText(QStringLiteral("E-OKUL: Kurum İşlemleri->Devamsızlık işlemleri->Günlük Devamsızlık "
                                           "Girişi->Raporlar->Öğrenci devamsızlık toplamları(ÖĞRETİM YILI)(üstte)"));
    });
    // Uses toggled where the other options use clicked, because this button is hidden and gets
    // checked by setChecked in prepareChoicePage. That call emits toggled but not clicked, so with
    // clicked the term panel would stay closed.
    connect(m_rb2, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        // Preselects the first term, so BitBtn2Click finds a term even if the user touches neither
        // option.
        m_rb8->setChecked(true);
        m_termPanel->show();
    });
    // Picking another option puts the term choice out of sight but does not uncheck it. Code that
    // reads m_rb8 or m_rb9 therefore has to look at the main option first.
    for (QRadioButton *r : {m_rb4, m_rb7, m_classListOption})
        connect(r, &QRadioButton::clicked, m_termPanel, &QWidget::hide);
    connect(m_classListOption, &QRadioButton::clicked, this, [this] {
        m_helpLine->setText(
            QStringLiteral("E-OKUL: Kurum İşlemleri->Raporlar->Sınıf Listesi (Excel olarak kaydedilmiş hali)"));
    });
    connect(next, &QPushButton::clicked, this, &TFexcel::Button2Click);
    return page;
}

// Creates the second step: the button that opens the workbook, the hints, the help link and the
// context menu with the update by name. The page stays hidden until Button2Click has set the kind,
// which Button1Click needs to choose a sheet.
QWidget *TFexcel::buildFilePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("Panel1"));
    auto *lay = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    m_open = makeButton(QStringLiteral("1_ Bilgilerin alınacağı Excel dosyası seçiniz"), QStringLiteral("Button1"), page);
    connect(m_open, &QPushButton::clicked, this, &TFexcel::Button1Click);
    // The editor it toggles does not exist yet, as buildFreeTab creates it later. That works
    // because the handler reads m_mapEditor at the time of the click.
    QToolButton *toggle = mapEditorToggle(page, QStringLiteral("SpeedButton2"));
    top->addWidget(m_open);
    top->addStretch();
    top->addWidget(toggle);
    lay->addLayout(top);
    m_kindText = wrapped(QStringLiteral("Eklemek istediğiniz dosyanın bilgisini seçerek, dosyayı gösteriniz."), page,
                         QStringLiteral("Label3"));
    lay->addWidget(m_kindText);
    m_sheetHint = wrapped(QStringLiteral(
                              "Excel sayfasının adı Sayfa1 olmalıdır. Adı farklı ise bağlantı sağlanamadıgından Sayfa adı "
                              "istenecektir. Sayfa Adı excel belgesinde alt tarafta yazmaktadır. Sayfa1, Sayfa2, Sheet1, "
                              "Sheet2.... vb. Excel 97-2003 (.xls), Excel (.xlsx) ve LibreOffice Calc (.ods) çalışma "
                              "kitapları okunabilir. Dosyanız başka bir biçimdeyse dosyanızı açarak farklı kaydete tıklayın, "
                              "kayıt türü bölümünden bunlardan birini seçerek tekrar kaydedin ve o kaydettiğiniz dosyayı "
                              "seçin."),
                          page, QStringLiteral("Label27"));
    m_sheetHint->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lay->addWidget(m_sheetHint);
    auto *help = new QLabel(QStringLiteral("Dosya Aktarımı konusunda yardım almak için tıklayınız..."), page);
    help->setObjectName(QStringLiteral("Label7"));
    help->setStyleSheet(QStringLiteral("color: grey; text-decoration: underline;"));
    help->setCursor(Qt::PointingHandCursor);
    help->setFocusPolicy(Qt::StrongFocus);
    // The label is the filter's parent and so deletes it; the same holds for the Clickable below.
    help->installEventFilter(new HoverLink(help));
    help->setTextInteractionFlags(Qt::NoTextInteraction);
    lay->addWidget(help);
    // A click opens the help page (a label has no clicked signal).
    class Clickable : public QObject {
    public:
        Clickable(QObject *parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}

    protected:
        // Returns false like HoverLink, so neither filter keeps an event from the other or from
        // the label.
        bool eventFilter(QObject *, QEvent *e) override
        {
            // Reacts to the release of the mouse button without asking which button it was.
            if (e->type() == QEvent::MouseButtonRelease)
                m_f();
            return false;
        }

    private:
        std::function<void()> m_f;
    };
    help->installEventFilter(new Clickable(help, [this] {
        // The address is put together at the click, so a changed help site setting takes effect
        // without reopening the dialog.
        m_ctx.shell.openUrl(gateway::join(m_ctx.settings->setting(setting::HelpSite), QStringLiteral("/aktarim.htm")));
    }));

    m_updatePanel = new QWidget(page);
    m_updatePanel->setObjectName(QStringLiteral("Panel8"));
    auto *up = new QHBoxLayout(m_updatePanel);
    auto *upText = wrapped(QStringLiteral("Açılan excel belgesinde SAYFA1 olmalıdır. Adı Soyadı,Baba Adı,EV Tel,Ceptel "
                                          "sütunları olmalıdır. Bu sütunlara göre mevcut kayılar güncellenecektir."),
                           m_updatePanel);
    upText->setStyleSheet(QStringLiteral("color: red;"));
    m_updateButton = makeButton(QStringLiteral("Verileri Güncelle..."), QStringLiteral("Button6"), m_updatePanel);
    connect(m_updateButton, &QPushButton::clicked, this, &TFexcel::Button6Click);
    up->addWidget(upText, 1);
    up->addWidget(m_updateButton);
    // Button and panel are hidden separately because they appear at different times: the panel
    // when the command is chosen, the button after a sheet has been read.
    m_updateButton->hide();
    m_updatePanel->hide();
    lay->addWidget(m_updatePanel);

    page->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(page);
    QAction *byName = menu->addAction(QStringLiteral("Var olan Öğrenci Bilgilerini güncelle (Bu komut bir okul için özel "
                                                     "hazırlanmıştır)"));
    byName->setObjectName(QStringLiteral("VarolanrenciBilgilerinigncelle1"));
    connect(byName, &QAction::triggered, this, &TFexcel::VarolanrenciBilgilerinigncelle1Click);
    // The signal gives the position relative to the page, while popup expects screen coordinates.
    connect(page, &QWidget::customContextMenuRequested, this,
            [page, menu](const QPoint &at) { menu->popup(page->mapToGlobal(at)); });
    return page;
}

QWidget *TFexcel::buildAbsenceTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet1"));
    auto *lay = new QVBoxLayout(tab);
    m_replaceNames = new QCheckBox(QStringLiteral("Öğrenci isimlerini de yenileriyle değiştir."), tab);
    m_replaceNames->setObjectName(QStringLiteral("CheckBox1"));
    // Ticked at the start to agree with the mapping sheetOpened loads for this kind, the one with
    // names. The handler is tied to clicked, so setting the state in code loads no file.
    m_replaceNames->setChecked(true);
    connect(m_replaceNames, &QCheckBox::clicked, this, &TFexcel::CheckBox1Click);
    auto *go = makeButton(QStringLiteral("Devamsızlıkları Aktar"), QStringLiteral("BitBtn2"), tab);
    connect(go, &QPushButton::clicked, this, &TFexcel::BitBtn2Click);
    lay->addWidget(m_replaceNames);
    lay->addWidget(go, 0, Qt::AlignLeft);
    lay->addStretch();
    return tab;
}

QWidget *TFexcel::buildRegistrationTab()
{
    // Shares its layout with the class list tab; the two differ in texts, object names and the
    // method run by the button.
    return explainedButtonTab(QStringLiteral("TabSheet2"),
                              QStringLiteral("SMSKAYIT.XLS dosyasındaki bilgileri aktarmak için kullanılır. Formda "
                                             "numarası olan her öğrenci aktarılır: programda aynı numaralı öğrenci "
                                             "varsa bilgileri güncellenir, yoksa eklenir. Boş bırakılan hücreler "
                                             "programdaki bilgiyi değiştirmez."),
                              QStringLiteral("AKTAR"), QStringLiteral("SpeedButton4"), &TFexcel::SpeedButton4Click);
}

QWidget *TFexcel::buildClassListTab()
{
    return explainedButtonTab(QStringLiteral("TabSheetSinifListesi"),
                              QStringLiteral("e-Okul'un Sınıf Listesi raporundaki her sınıfın öğrencileri aktarılır: "
                                             "sınıf başlığındaki sınıf (örneğin 10. Sınıf / A Şubesi → 10A), öğrenci "
                                             "no, adı soyadı ve cinsiyeti. Programda aynı numaralı öğrenci varsa "
                                             "bilgileri güncellenir, yoksa eklenir; telefon bilgileri değiştirilmez."),
                              QStringLiteral("ÖĞRENCİLERİ AKTAR"), QStringLiteral("SinifListesiAktar"),
                              &TFexcel::ClassListClick);
}

// The click handler arrives as a pointer to a member function and is connected to this dialog, so
// a further tab of this form needs just its texts and one method.
QWidget *TFexcel::explainedButtonTab(const QString &objectName, const QString &explanation, const QString &caption,
                                     const QString &buttonName, void (TFexcel::*click)())
{
    auto *tab = new QWidget(this);
    tab->setObjectName(objectName);
    auto *lay = new QVBoxLayout(tab);
    lay->addWidget(wrapped(explanation, tab));
    auto *go = makeButton(caption, buttonName, tab);
    connect(go, &QPushButton::clicked, this, click);
    lay->addWidget(go, 0, Qt::AlignLeft);
    lay->addStretch();
    return tab;
}

// Creates one column chooser that shows sample values of the column just picked. The same
// m_preview label serves the student and the staff choosers.
QComboBox *TFexcel::selector(QWidget *parent, const QString &name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    // Together with the policy below, this sizes the box for about 12 characters instead of its
    // longest entry, so a long column heading cannot widen the page.
    c->setMinimumContentsLength(12);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The signal activated comes from a choice by the user and not from code, so fillSelectors can
    // clear and refill the boxes without setting off previews. m_preview is read at that time too,
    // which is why it may be created after the choosers.
    connect(c, &QComboBox::activated, this, [this, c] {
        guarded([&] {
            if (m_sheet)
                m_preview->setText(freeimport::preview(*m_sheet, c->currentText()));
        });
    });
    return c;
}

QWidget *TFexcel::buildFreeTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet3"));
    auto *outer = new QHBoxLayout(tab);
    // The selectors scroll when the window is small.
    auto *scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Without a horizontal bar the contents have to fit the width, so long texts wrap and the
    // transfer button gives up its size hint.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *leftSide = new QWidget(scroll);
    auto *left = new QVBoxLayout(leftSide);
    scroll->setWidget(leftSide);
    outer->addWidget(scroll, 3);
    left->addWidget(buildTargetPanel(leftSide));
    left->addWidget(buildStudentPage(leftSide));
    left->addWidget(buildStaffPage(leftSide));
    left->addStretch();

    // The constructor and loadMapping write into the list made here, whichever kind is chosen, so
    // it must exist even if the free tab is not used.
    m_mapEditor = buildMappingEditor();
    outer->addWidget(m_mapEditor, 2);
    m_mapEditor->hide();
    return tab;
}

// Asks whether the rows go to students or to staff; Button3Click then replaces this panel with the
// matching page.
QWidget *TFexcel::buildTargetPanel(QWidget *parent)
{
    m_targetPanel = new QWidget(parent);
    m_targetPanel->setObjectName(QStringLiteral("Panel4"));
    auto *tp = new QVBoxLayout(m_targetPanel);
    // Pairs each option with the member that will hold it, so one loop can create the buttons and
    // store them. The captions contain Turkish letters and are read as UTF-8, the object names are
    // plain ASCII.
    const struct {
        const char *caption;
        const char *objectName;
        QRadioButton *TFexcel::*option;
    } targets[] = {
        {"Excel dosyasındaki verileri, KİŞİ/ÖĞRENCİ tablosuna aktarmak istiyorum.", "RadioButton11", &TFexcel::m_rb11},
        {"Excel dosyasındaki verileri, PERSONEL tablosuna aktarmak istiyorum.", "RadioButton12", &TFexcel::m_rb12},
    };
    for (const auto &t : targets) {
        auto *option = new QRadioButton(QString::fromUtf8(t.caption), m_targetPanel);
        option->setObjectName(QString::fromLatin1(t.objectName));
        tp->addWidget(option);
        this->*t.option = option;
    }
    // Has to come after the loop, which is what sets m_rb11. With a default in place, Button3Click
    // needs no case for "nothing chosen".
    m_rb11->setChecked(true);
    auto *cont = makeButton(QStringLiteral("DEVAM >> >"), QStringLiteral("Button3"), m_targetPanel);
    connect(cont, &QPushButton::clicked, this, &TFexcel::Button3Click);
    tp->addWidget(cont, 0, Qt::AlignLeft);
    return m_targetPanel;
}

// Builds the twelve student choosers in two groups that end up in one list, m_studentSelectors:
// seven from the form above and five from the optional part.
QWidget *TFexcel::buildStudentPage(QWidget *parent)
{
    auto *students = new QGroupBox(QStringLiteral("Kişi/Öğrenci Bilgilerine Aktarma"), parent);
    students->setObjectName(QStringLiteral("GroupBoxOgrenci"));
    m_studentPage = students;
    auto *sl = new QVBoxLayout(students);
    sl->addWidget(wrapped(FieldsHeading, students));
    auto *form = new QFormLayout;
    // The order of these rows is part of the logic. choices passes the selections on by position,
    // and they are matched with freeimport::studentTargets(), so a new row needs its counterpart
    // at the same place there. The student number must stay first, since fillSelectors and
    // SpeedButton6Click reach it through front().
    addSelectors(form, students,
                 {{"Öğrenci Numarası : ", "ComboBox1"},
                  {"Adı Soyadı : ", "ComboBox2"},
                  {"Sınıfı :", "ComboBox3"},
                  {"Açıklama : ", "ComboBox4"},
                  {"Telefon1 : ", "ComboBox5"},
                  {"Telefon2 : ", "ComboBox6"},
                  {"Telefon3 : ", "ComboBox7"}},
                 m_studentSelectors);
    sl->addLayout(form);
    auto *more = new QCheckBox(QStringLiteral("Daha fazla seçenek"), students);
    more->setObjectName(QStringLiteral("CheckBox4"));
    sl->addWidget(more);
    m_moreSelectors = new QWidget(students);
    auto *moreForm = new QFormLayout(m_moreSelectors);
    moreForm->setContentsMargins(0, 0, 0, 0);
    // Appends to the same list as the first group, so "Toplam Devamsızlık" takes index 7, right
    // after "Telefon3" at index 6. Swapping the two calls would shift the positions.
    addSelectors(moreForm, m_moreSelectors,
                 {{"Toplam Devamsızlık : ", "ComboBox8"},
                  {"Özürlü Devamsızlık : ", "ComboBox9"},
                  {"ÖzürsüDevamsızlık : ", "ComboBox10"},
                  {"Doğum günü : ", "ComboBox11"},
                  {"Cinsiyet : ", "ComboBox12"}},
                 m_studentSelectors);
    // Hiding is purely visual: a column picked here still goes into the transfer after the check
    // box has been cleared again.
    m_moreSelectors->hide();
    connect(more, &QCheckBox::toggled, m_moreSelectors, &QWidget::setVisible);
    sl->addWidget(m_moreSelectors);
    m_replaceStudents = new QCheckBox(QStringLiteral("Öğrenci kişi numarası aynı olanları yenisi ile değiştir"), students);
    m_replaceStudents->setObjectName(QStringLiteral("CheckBox3"));
    sl->addWidget(m_replaceStudents);
    sl->addLayout(studentTransferRow(students));
    sl->addWidget(wrapped(QStringLiteral("YÖNERGE: Excelden aktarmak istediğiniz sütun isimlerini ve programın hangi "
                                         "alanına aktarılacağını seçiniz. Öğrenci numarası excel belgesinde yoksa "
                                         "\"Otomatik Sayı\" seçiniz. Aynı alana birden fazla sütun eşleştirme bölümünden "
                                         "eklenirse, dolu olan ilk sütun aktarılır."),
                          students));
    m_preview = wrapped(QStringLiteral("..."), students, QStringLiteral("StaticText6"));
    m_preview->setToolTip(QStringLiteral("En son seçtiğiniz alanın birkaç verisi"));
    m_preview->setFrameShape(QFrame::StyledPanel);
    sl->addWidget(m_preview);
    students->hide();
    return students;
}

QHBoxLayout *TFexcel::studentTransferRow(QWidget *page)
{
    // Gets the stretch in this row, so it fills the width the small toggle leaves over.
    QPushButton *go = transferButton(page, QStringLiteral("SpeedButton6"), &TFexcel::SpeedButton6Click);
    auto *row = new QHBoxLayout;
    row->addWidget(go, 1);
    row->addWidget(mapEditorToggle(page, QStringLiteral("SpeedButton8")));
    return row;
}

// Used on the file page and on the student page; both buttons act on the one mapping editor.
QToolButton *TFexcel::mapEditorToggle(QWidget *parent, const QString &objectName)
{
    auto *toggle = new QToolButton(parent);
    toggle->setObjectName(objectName);
    toggle->setAutoRaise(true);
    toggle->setText(QStringLiteral("⇆"));
    toggle->setAccessibleName(QStringLiteral("Eşleştirme bölümünü göster/gizle"));
    toggle->setToolTip(QStringLiteral("Eşleştirme bölümünü göster/gizle"));
    connect(toggle, &QToolButton::clicked, this, [this] { m_mapEditor->setVisible(!m_mapEditor->isVisible()); });
    return toggle;
}

// The staff counterpart of buildStudentPage. Its five rows are matched by position with
// freeimport::staffTargets(), and rows count as the same person by name, as there is no number to
// go by.
QWidget *TFexcel::buildStaffPage(QWidget *parent)
{
    auto *staff = new QGroupBox(QStringLiteral("Personel Bilgilerine Aktarma"), parent);
    staff->setObjectName(QStringLiteral("GroupBoxPersonel"));
    m_staffPage = staff;
    auto *pl = new QVBoxLayout(staff);
    pl->addWidget(wrapped(FieldsHeading, staff));
    auto *form = new QFormLayout;
    addSelectors(form, staff,
                 {{"Adı Soyadı : ", "ComboBox13"},
                  {"Branşı : ", "ComboBox14"},
                  {"Görevi : ", "ComboBox15"},
                  {"Sınıfı : ", "ComboBox16"},
                  {"Telefon(lar) : ", "ComboBox17"}},
                 m_staffSelectors);
    pl->addLayout(form);
    m_replaceStaff = new QCheckBox(QStringLiteral("Adı Soyadı aynı olanları yenisi ile değiştir"), staff);
    m_replaceStaff->setObjectName(QStringLiteral("CheckBox5"));
    pl->addWidget(m_replaceStaff);
    pl->addWidget(transferButton(staff, QStringLiteral("SpeedButton7"), &TFexcel::SpeedButton7Click));
    pl->addStretch();
    staff->hide();
    return staff;
}

// Adds one labelled chooser per row and appends it to `into`. It does not clear the list, which
// lets buildStudentPage fill one list with two calls.
void TFexcel::addSelectors(QFormLayout *form, QWidget *parent, std::initializer_list<SelectorRow> rows,
                           QList<QComboBox *> &into)
{
    for (const SelectorRow &r : rows) {
        QComboBox *c = selector(parent, QString::fromLatin1(r.objectName));
        form->addRow(QString::fromUtf8(r.caption), c);
        into << c;
    }
}

// The sheet need not be open when the button is pressed: transfer checks it before the import
// begins.
QPushButton *TFexcel::transferButton(QWidget *page, const QString &objectName, void (TFexcel::*click)())
{
    auto *go = makeButton(TransferCaption, objectName, page);
    // The long caption may be cut on a small window; the hint carries it whole.
    go->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    go->setToolTip(TransferCaption);
    connect(go, &QPushButton::clicked, this, click);
    return go;
}

// Builds the editor in which the column and field pairs can be seen, added to, saved and used as
// they stand. Here one field can be given several columns, which the choosers cannot express.
QWidget *TFexcel::buildMappingEditor()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel5"));
    auto *lay = new QVBoxLayout(panel);
    lay->addWidget(wrapped(QStringLiteral("Lütfen Excel tablosu sütunları ile bizim tabloyu eşleştiriniz."), panel));
    m_mapList = new QListWidget(panel);
    giveRowsRoom(m_mapList);
    m_mapList->setObjectName(QStringLiteral("ListBox1"));
    m_mapList->setAccessibleName(QStringLiteral("Eşleştirme listesi"));
    lay->addWidget(m_mapList, 1);
    auto *pick = new QHBoxLayout;
    // This box and the field box next to it stay empty until a sheet is opened; EkleClick does
    // nothing while either has no selection.
    m_mapColumns = new QComboBox(panel);
    m_mapColumns->setObjectName(QStringLiteral("ComboBox18"));
    m_mapColumns->setAccessibleName(QStringLiteral("Excel sütunu"));
    m_mapFields = new QComboBox(panel);
    m_mapFields->setObjectName(QStringLiteral("ComboBox19"));
    m_mapFields->setAccessibleName(QStringLiteral("Programdaki alan"));
    pick->addWidget(m_mapColumns, 1);
    pick->addWidget(new QLabel(QStringLiteral("="), panel));
    pick->addWidget(m_mapFields, 1);
    lay->addLayout(pick);
    auto *buttons = new QHBoxLayout;
    auto *add = makeButton(QStringLiteral("Ekle"), QStringLiteral("Button4"), panel);
    connect(add, &QPushButton::clicked, this, &TFexcel::EkleClick);
    auto *remove = makeButton(QStringLiteral("Çıkart"), QStringLiteral("Button5"), panel);
    remove->setEnabled(false); // has no action
    auto *save = makeButton(QStringLiteral("Kaydet..."), QStringLiteral("SpeedButton5"), panel);
    save->setToolTip(QStringLiteral("Eşleştirme listesini dosyaya kaydet"));
    connect(save, &QPushButton::clicked, this, &TFexcel::SaveMappingClick);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(save);
    lay->addLayout(buttons);
    auto *go = makeButton(QStringLiteral("KAYITLARI AKTAR"), QStringLiteral("SpeedButton3"), panel);
    // Transfers the lines of the list as they are, without rebuilding them from the choosers, so
    // lines added by hand take part.
    connect(go, &QPushButton::clicked, this, &TFexcel::SpeedButton3Click);
    lay->addWidget(go);
    return panel;
}

// ---------------------------------------------------------------------------------------------

void TFexcel::guarded(const std::function<void()> &job)
{
    // Common route for work that may throw, such as opening a workbook or writing a file. An
    // exception skips the rest of the job, so steps that must follow in either case belong after
    // the call, as in runImport.
    tellErrors(m_ctx.prompter, job);
}

// The list widget itself is the store of the mapping, with no second copy to keep in step. The
// lines are returned in the order shown.
QStringList TFexcel::mappingList() const
{
    QStringList lines;
    for (int i = 0; i < m_mapList->count(); ++i)
        lines << m_mapList->item(i)->text();
    return lines;
}

// Replaces the whole list, including lines the user added by hand.
void TFexcel::setMappingList(const QStringList &lines)
{
    m_mapList->clear();
    m_mapList->addItems(lines);
}

// Loads a mapping from the data folder into the editor. If the file is missing, the list and its
// encoding stay as they were and false is returned; `code` serves no purpose beyond that message.
bool TFexcel::loadMapping(const QString &file, const QString &code)
{
    const auto list = esl::readIfExists(m_ctx.folder().dataFile(file));
    if (!list) {
        m_ctx.prompter.info(importmsg::missingDataFile(code));
        return false;
    }
    setMappingList(list->lines);
    // Kept with the lines so that SaveMappingClick writes in the encoding of the list loaded last.
    m_mapEncoding = list->encoding;
    return true;
}

// Brings the dialog back to its first step, since it may be shown again after an earlier import.
// The sheet of that run is not dropped, just hidden along with its grid.
void TFexcel::prepareChoicePage(bool primaryTotals)
{
    m_pages->hide();
    m_grid->hide();
    m_filePage->hide();
    // Selects the option the user cannot see; its toggled handler opens the term panel and picks
    // the first term.
    if (primaryTotals)
        m_rb2->setChecked(true);
    m_choicePage->show();
}

void TFexcel::eokuldanBilgiAktar()
{
    // The pages must be set before exec, which does not return until the dialog is closed.
    prepareChoicePage(false);
    exec();
}

void TFexcel::toplamDevamsizliklariGuncelle()
{
    prepareChoicePage(true);
    exec();
}

// Turns the chosen option into m_kind, on which the choice of sheet, tab and mapping file depends
// later. With no option checked it leaves the page open and m_kind unchanged.
void TFexcel::Button2Click()
{
    // The kind follows the four options of the page; the term options only give the term.
    if (m_rb2->isChecked() || m_rb10->isChecked()) {
        m_kind = Kind::AbsenceTotals;
        // The text contains a \r as line break, hence the conversion before the label gets it.
        m_kindText->setText(shownLineBreaks(AbsenceKindText));
    } else if (m_rb4->isChecked()) {
        m_kind = Kind::Registration;
    } else if (m_rb7->isChecked()) {
        m_kind = Kind::Free;
    } else if (m_classListOption->isChecked()) {
        m_kind = Kind::ClassList;
    } else {
        m_ctx.prompter.info(QStringLiteral("Lütfen devam etmek için size uygun bir seçeneği seçiniz..."));
        return;
    }
    m_choicePage->hide();
    m_filePage->show();
    m_open->show();
    m_sheetHint->show();
    m_kindText->show();
}

// Opens the workbook and hands over to sheetOpened. Cancelling the dialog changes nothing, and the
// folder is remembered even if the file then turns out to be unreadable.
void TFexcel::Button1Click()
{
    const QString path = m_ctx.prompter.openFile(ExcelFilter, m_lastDir);
    if (path.isEmpty())
        return;
    m_lastDir = QFileInfo(path).absolutePath();
    guarded([&] {
        const auto workbook = Workbook::open(path);
        // If opening or choosing the sheet throws, the assignment does not take place and the
        // previous sheet stays in use. The workbook goes away at the end of this block, so the
        // sheet must be usable without it.
        m_sheet = m_kind == Kind::ClassList ? openClassListSheet(*workbook) : openImportSheet(*workbook, m_ctx.prompter);
        sheetOpened();
    });
}

// Adapts the dialog to a sheet just opened. m_sheet must not be null and m_kind must already be
// set.
void TFexcel::sheetOpened()
{
    // Comes first because the model is given a bare pointer while m_sheet holds the sheet. After
    // m_sheet has been replaced, the view must not go on with the old pointer.
    m_model->setSheet(m_sheet.get());
    m_pages->show();
    // Hides the tab of an earlier kind, so that a second file of another kind does not leave two
    // tabs open.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->setTabVisible(i, false);
    // Both boxes are refilled from scratch; without clearing, a second file would leave the
    // columns of the first one on offer.
    m_mapColumns->clear();
    m_mapColumns->addItems(m_sheet->columnNames());
    m_mapFields->clear();
    m_mapFields->addItems(schema::teldefteri.columnNames());
    switch (m_kind) {
    case Kind::AbsenceTotals:
        // The result is not checked: if the mapping file is missing, the user has been told and
        // the tab opens all the same.
        loadMapping(esl::AbsenceWithNames, QStringLiteral("8995500"));
        m_pages->setTabVisible(0, true);
        m_pages->setCurrentIndex(0);
        break;
    case Kind::Registration:
        loadMapping(esl::Registration, QStringLiteral("89900"));
        m_pages->setTabVisible(1, true);
        m_pages->setCurrentIndex(1);
        break;
    case Kind::Free:
        // No mapping file is loaded for this kind. The lines come from the choosers or from the
        // editor, which may still hold the initial list.
        m_pages->setTabVisible(2, true);
        m_pages->setCurrentIndex(2);
        fillSelectors();
        break;
    case Kind::ClassList:
        m_pages->setTabVisible(3, true);
        m_pages->setCurrentIndex(3);
        break;
    case Kind::None:
        break;
    }
    m_ctx.prompter.info(importmsg::willImport(m_sheet->rowCount()));
    m_grid->show();
}

// Offers the columns of the new sheet in the student and staff choosers alike, as the target may
// not have been decided yet.
void TFexcel::fillSelectors()
{
    const QStringList columns = m_sheet->columnNames();
    for (QComboBox *c : m_studentSelectors + m_staffSelectors) {
        c->clear();
        c->addItems(columns);
        // Filling an empty combo box selects its first entry. Without this reset, untouched fields
        // would count as chosen and receive the first column.
        c->setCurrentIndex(-1);
    }
    // Goes to the student number alone and stands after the real columns: with 5 columns (0 to 4)
    // it gets index 5. It counts as a selection, so it passes the check in SpeedButton6Click.
    m_studentSelectors.front()->addItem(esl::AutoNumber);
}

// Swaps the mapping shown in the editor to match the box. The absence import itself is not given
// that list; it gets the state of the box from BitBtn2Click.
void TFexcel::CheckBox1Click(bool checked)
{
    if (checked)
        loadMapping(esl::AbsenceWithNames, QStringLiteral("89009"));
    else
        loadMapping(esl::AbsenceWithoutNames, QStringLiteral("3900"));
}

// Guards the import buttons, because runImport and the jobs dereference m_sheet without a check of
// their own.
bool TFexcel::requireSheet()
{
    if (m_sheet)
        return true;
    m_ctx.prompter.info(NoSheet);
    return false;
}

// Runs one import from start to finish in this call: progress window, job, result line, refresh of
// the main window. Call requireSheet first. As the job has ended when this returns, it may capture
// local variables of the caller by reference.
void TFexcel::runImport(const std::function<ImportResult(PhoneBookImport &)> &job)
{
    QProgressDialog progress(QStringLiteral("Kayıtlar aktarılıyor..."), QStringLiteral("Durdur"), 0,
                             std::max(1, m_sheet->rowCount()), this);
    progress.setObjectName(QStringLiteral("AktarimIlerleme"));
    progress.setWindowTitle(QStringLiteral("Aktarım"));
    // For a modal progress dialog, setValue also processes pending events. That is how the
    // "Durdur" button gets its click while the import keeps this thread busy.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    // With automatic closing and resetting, the dialog would vanish as soon as the value reached
    // the maximum, although the job may still be working. It is closed by hand below instead.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    PhoneBookImport import(m_ctx.store, *m_ctx.settings, m_ctx.prompter, m_ctx.clock);
    // Measures the time since the last redraw. At 50 ms this gives at most about 20 redraws a
    // second, plus the one at done == total, so a run of 300 rows that ends within 50 ms is drawn
    // just once, as "300 / 300".
    QElapsedTimer shownAt;
    shownAt.start();
    import.setProgress([&](int done, int total) {
        // The dialog is drawn a few times a second, not for every row.
        if (done == total || shownAt.elapsed() >= 50) {
            progress.setLabelText(QStringLiteral("%1 / %2 satır işlendi...").arg(done).arg(total));
    progress.setValue(done);
    shownAt.restart();
}
// Ends the progress callback, outside the redraw condition, so the answer is given on calls
// without a redraw too. It turns false once "Durdur" has been pressed.
return !progress.wasCanceled();
} // namespace lumo
);
guarded([&] {
    // Whatever job throws leaves this block at once, and the mapping and the status line then keep
    // their previous contents.
    const ImportResult r = job(import);
    progress.close();
    // Shows the mapping the import reports as used. An empty one means there is nothing to show,
    // and the editor keeps its lines.
    if (!r.mapping.isEmpty())
        setMappingList(r.mapping);
    // With 12 saved, 5 added and 1 failed this reads "Kaydedilen: 12, eklenen: 5, aktarılamayan:
    // 1"; a stopped run gets the note in brackets at the end.
    m_status->setText(QStringLiteral("Kaydedilen: %1, eklenen: %2, aktarılamayan: %3%4")
                          .arg(r.saved)
                          .arg(r.added)
                          .arg(r.failed)
                          .arg(r.cancelled ? QStringLiteral(" (aktarım durduruldu)") : QString()));
});
// Needed for the case in which an exception skipped the close inside the block; after a normal run
// it has no further effect.
progress.close();
// Stands outside the guarded block so that a stopped or failed import refreshes the main window as
// well, since some rows may have been stored by then.
afterImport();
}

// Updates what the main window shows from the phone book. Without a main window there is nothing
// to refresh.
void TFexcel::afterImport()
{
    if (!m_main)
        return;
    m_main->showLastAbsenceDate();
    m_main->secim().label1iYenile();
}

void TFexcel::BitBtn2Click()
{
    if (!requireSheet())
        return;
    // m_rb10 is tested first because the term options keep their state while hidden. If the first
    // term was preselected and the user then switches to m_rb10, m_rb8 is still checked, yet
    // HighSchool is the right answer.
    const AbsenceVariant variant = m_rb10->isChecked() ? AbsenceVariant::HighSchool
        : m_rb8->isChecked()                           ? AbsenceVariant::FirstTerm
                                                       : AbsenceVariant::SecondTerm;
    runImport([&](PhoneBookImport &i) { return i.absenceTotals(*m_sheet, variant, m_replaceNames->isChecked()); });
}

void TFexcel::SpeedButton4Click()
{
    if (!requireSheet())
        return;
    // Passes the lines as they stand in the editor, so changes made there after the file was
    // loaded are used.
    const QStringList list = mappingList();
    runImport([&](PhoneBookImport &i) { return i.registration(*m_sheet, list); });
}

void TFexcel::ClassListClick()
{
    if (!requireSheet())
        return;
    // Takes neither a mapping nor options: the layout of the class list is left to the import.
    runImport([&](PhoneBookImport &i) { return i.classList(*m_sheet); });
}

// Shows one of the two pages. This does not yet set m_staffTarget; the transfer button of the page
// does that.
void TFexcel::Button3Click()
{
    m_studentPage->setVisible(m_rb11->isChecked());
    m_staffPage->setVisible(!m_rb11->isChecked());
    m_targetPanel->hide();
}

namespace {
// Returns one entry per chooser, an empty string where nothing is selected. The blanks hold the
// places: with just the first and third of twelve chosen, the result still has 12 entries and the
// class stays at index 2.
QStringList choices(const QList<QComboBox *> &selectors)
{
    QStringList out;
    for (QComboBox *c : selectors)
        out << (c->currentIndex() >= 0 ? c->currentText() : QString());
    return out;
}
} // namespace

// Builds the mapping from the student choosers, shows it to the user and starts the transfer.
void TFexcel::SpeedButton6Click()
{
    // Index -1 means nothing was picked, which is also the state before a sheet is opened. The
    // number is compulsory for students, with the automatic number as the way out.
    if (m_studentSelectors.front()->currentIndex() < 0) {
        m_ctx.prompter.info(importmsg::NoStudentNumber);
        return;
    }
    m_staffTarget = false;
    // Overwrites the editor, so lines added by hand are lost here. To use them, start from the
    // editor's own button.
    setMappingList(freeimport::buildList(choices(m_studentSelectors), freeimport::studentTargets()));
    m_ctx.prompter.info(mappingList().join(u'\r'));
    transfer();
}

// Does the same for staff, but demands no particular column and does not show the mapping
// beforehand.
void TFexcel::SpeedButton7Click()
{
    m_staffTarget = true;
    setMappingList(freeimport::buildList(choices(m_staffSelectors), freeimport::staffTargets()));
    transfer();
}

// Sets no target of its own: m_staffTarget keeps the value from the last student or staff
// transfer, so after a staff transfer the edited list goes to staff again.
void TFexcel::SpeedButton3Click()
{
    transfer();
}

// Common end of the three free transfers. The mapping list and m_staffTarget must be set before it
// is called.
void TFexcel::transfer()
{
    if (!requireSheet())
        return;
    const QStringList list = mappingList();
    const FreeTarget target = m_staffTarget ? FreeTarget::Staff : FreeTarget::Students;
    // Each target has its own check box: students are replaced by equal number, staff by equal
    // name.
    const bool replace = m_staffTarget ? m_replaceStaff->isChecked() : m_replaceStudents->isChecked();
    runImport([&](PhoneBookImport &i) { return i.freeTransfer(*m_sheet, list, target, replace); });
}

// Adds a pair at the end of the list. Nothing stops a field from appearing twice, and for such
// lines the order counts: the first filled column is taken, as the instructions on the student
// page say.
void TFexcel::EkleClick()
{
    if (m_mapColumns->currentIndex() < 0 || m_mapFields->currentIndex() < 0)
        return;
    m_mapList->addItem(esl::join(m_mapColumns->currentText(), m_mapFields->currentText()));
}

void TFexcel::SaveMappingClick()
{
    const QString path = m_ctx.prompter.saveFile(QStringLiteral("Eşleştirme Dosyaları|*.esl|Tüm Dosyalar|*.*"),
                                                 m_ctx.folder().dataDir(), QStringLiteral("esl"));
    if (path.isEmpty())
        return;
    // Writes the lines in the order shown, with the encoding remembered from the last list that
    // was loaded.
    guarded([&] { esl::write(path, {mappingList(), m_mapEncoding}); });
}

// A separate way in from the context menu that goes past m_kind and the tabs. It puts the sheet
// into the same m_sheet as Button1Click, and Button6Click carries out the update.
void TFexcel::VarolanrenciBilgilerinigncelle1Click()
{
    // Shown before the file is asked for, so the user can read which columns are required; it
    // stays open if the dialog is cancelled.
    m_updatePanel->show();
    const QString path = m_ctx.prompter.openFile(ExcelFilter, m_lastDir);
    if (path.isEmpty())
        return;
    m_lastDir = QFileInfo(path).absolutePath();
    guarded([&] {
        // The sheet name is fixed here and the user is not asked for another. The workbook is a
        // temporary that ends with this statement, while the sheet lives on in m_sheet.
        m_sheet = Workbook::open(path)->sheet(QStringLiteral("Sayfa1"));
        m_model->setSheet(m_sheet.get());
        m_mapColumns->clear();
        m_mapColumns->addItems(m_sheet->columnNames());
        m_mapFields->clear();
        m_mapFields->addItems(schema::teldefteri.columnNames());
        m_ctx.prompter.info(importmsg::rowsRead(m_sheet->rowCount()));
        // Last in the block, so an error while reading does not bring up the button.
        m_updateButton->show();
    });
}

void TFexcel::Button6Click()
{
    if (!requireSheet())
        return;
    // Uses neither the mapping list nor the replace boxes; the columns expected are the ones named
    // in the panel's text.
    runImport([&](PhoneBookImport &i) { return i.updateByName(*m_sheet); });
}

} // namespace lumo
