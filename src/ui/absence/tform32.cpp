// "PDF Gonderimi": text copied out of e-Okul's PDF reports into the absence list and the phone book.
// Logic: src/absence/pastedtext.*, src/absence/pasteimport.*; test: tests/ui/absence/pasted_window_test.cpp.
#include "ui/absence/tform32.h"

#include "ui/widgets/uihelpers.h"

#include "ui/widgets/gridmodel.h"
#include "ui/absence/noticestep.h"
#include "ui/main/tform1.h"

#include "absence/absencetypes.h"
#include "absence/pasteimport.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/tableview.h"

#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo {

using namespace pasted;

namespace {
// Takes report text through a paste box and imports it in one of three flows: a day's absences,
// students with their parents, or absence totals. The constructor stores the flow's panel in
// m_aktifpanel, and SpeedButton21Click shows it once the pasted text has enough lines. The import
// buttons hand the box text to the import functions inside guarded(), which turns a DataError into
// a message. Absences land in m_list, are ticked in the grid, narrowed by class and sent through
// m_sender. Parents need m_marks from the line picker first, and a successful import closes the
// window.
QLabel *text(const QString &t, QWidget *parent, bool bold = false)
{
    auto *l = new QLabel(t, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    if (bold)
        l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return l;
}

// The object name also serves as a style selector: buildInstructions colours its panel through
// #Panel4.
QFrame *panel(const QString &objectName, QWidget *parent)
{
    auto *p = new QFrame(parent);
    p->setObjectName(objectName);
    p->setFrameShape(QFrame::StyledPanel);
    return p;
}

// Stands in the three preview labels until EditChange replaces it with a line of the box.
const QString PickHint = QStringLiteral("SOLdaki yukarı tuşu ile yazı yeşil olana kadar ilerleyiniz.");
} // namespace

TForm32::TForm32(AppContext &ctx, SendRun &sendRun, TForm1 *main, Flow flow, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_main(main), m_flow(flow),
      m_sender(ctx.store, *ctx.settings, ctx.prompter, ctx.clock, ctx.account, sendRun), m_list(ctx.store, *ctx.settings)
{
    setObjectName(QStringLiteral("Form32"));
    setWindowTitle(QStringLiteral("PDF Gonderimi"));
    setModal(true);
    // Closing must leave the object alive: ParentMethodClick sets m_studentListWanted just before
    // accept(), and the flag would be lost with the window.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Creates every control, so it must run before the step and the panels are touched below.
    buildUi();

    // Made anew each time: the saved ticks, "Sonuna", the account's sender text.
    if (const auto c = readChoiceFile(ctx.folder(), ChoiceFile::Pasted))
        m_step->setTicks(c->ticks);
    // Set after the saved ticks, so "Sonuna" is on whatever the choice file held.
    m_step->setSenderAtEnd(true);
    m_step->setSendTime(ctx.clock.now());
    m_step->follow(m_sender);
    connect(m_step, &NoticeStep::sendClicked, this, [this] { SpeedButton4Click(); });
    connect(m_step, &NoticeStep::testClicked, this, [this] { SpeedButton4Click(true); });

    m_panel4->show();
    m_panel7->hide();
    m_panel8->hide();
    m_panel10->hide();
    // In the absence and student flows the panel stays hidden until a long enough text is pasted.
    // The totals panel is shown at once, but a paste that is too short hides it as well.
    switch (flow) {
    case Flow::Absence:
        m_aktifpanel = m_panel7;
        break;
    case Flow::Students:
        m_memo1->clear();
        m_aktifpanel = m_panel8;
        break;
    case Flow::Totals:
        m_memo1->clear();
        m_panel10->show();
        m_aktifpanel = m_panel10;
        break;
    }
    resize(1120, 720);
}

TForm32::~TForm32() = default;

// ---------------------------------------------------------------------------------------------
// The controls

void TForm32::buildUi()
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(buildInstructions());
    left->addWidget(buildTopArea(), 1);
    outer->addLayout(left, 4);

    auto *right = new QVBoxLayout;
    right->addWidget(buildAbsencePanel());
    right->addWidget(buildParentPanel());
    right->addWidget(buildTotalsPanel());
    right->addWidget(buildTabs(), 1);
    // Fills the column while the tabs are hidden, so the flow panel stays at the top. Visible tabs
    // take the height through their stretch of 1.
    right->addStretch();
    outer->addLayout(right, 7);
}

// Holds the paste box and the class list import outside the flow panels, so both stay in place
// when SpeedButton21Click shows or hides those panels.
QWidget *TForm32::buildTopArea()
{
    m_topArea = new QWidget(this);
    auto *lay = new QVBoxLayout(m_topArea);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *note = text(QStringLiteral("Devam etmek için, Lütfen Önce aktarmak istediğiniz bilgileri yan tarafa "
                                     "yapıştırınız"),
                      m_topArea, true);
    lay->addWidget(note);
    auto *row = new QHBoxLayout;
    auto *paste = makeButton(QStringLiteral("Yapıştır >>"), QStringLiteral("SpeedButton21"), m_topArea);
    auto *empty = makeButton(QStringLiteral("Temizle"), QStringLiteral("SpeedButton20"), m_topArea);
    empty->setToolTip(QStringLiteral("Yapıştırılan bilgileri siler"));
    auto *help = makeButton(QStringLiteral("YARDIM"), QStringLiteral("SpeedButton22"), m_topArea);
    row->addWidget(paste);
    row->addWidget(empty);
    row->addStretch();
    row->addWidget(help);
    lay->addLayout(row);

    m_memo1 = new QPlainTextEdit(m_topArea);
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo1->setPlaceholderText(QStringLiteral("PDF raporundan seçilenleri, SAĞ tıklayarak YAPIŞTIRın."));
    m_memo1->setAccessibleName(note->text());
    // Replaces the editor's own context menu with the one built below. Its single item runs
    // SpeedButton21Click, so a right-click paste gets the same conversion and length check as the
    // button.
    m_memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(m_memo1);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *pasteItem = menu->addAction(QStringLiteral("PDF belgesinden kopyaladığım yazıları YAPIŞTIR >>"));
    // The position arrives in viewport coordinates because the editor is a scroll area, so the
    // viewport does the mapping to the screen.
    connect(m_memo1, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(m_memo1->viewport()->mapToGlobal(at)); });
    connect(pasteItem, &QAction::triggered, this, &TForm32::SpeedButton21Click);
    lay->addWidget(m_memo1, 1);

    auto *lists = makeButton(QStringLiteral("Sınıf listelerini(Tüm okul) yapıtırdım, Ogrencileri Aktar"),
                             QStringLiteral("SpeedButton30"), m_topArea);
    lay->addWidget(lists);

    connect(paste, &QPushButton::clicked, this, &TForm32::SpeedButton21Click);
    connect(empty, &QPushButton::clicked, this, &TForm32::SpeedButton20Click);
    connect(help, &QPushButton::clicked, this, &TForm32::SpeedButton22Click);
    connect(lists, &QPushButton::clicked, this, &TForm32::SpeedButton30Click);
    return m_topArea;
}

QWidget *TForm32::buildInstructions()
{
    m_panel4 = panel(QStringLiteral("Panel4"), this);
    // The #Panel4 selector limits the background to the frame; a rule without it would pass to the
    // labels and the button inside.
    m_panel4->setStyleSheet(QStringLiteral("#Panel4 { background: #fffbe6; }"));
    auto *lay = new QVBoxLayout(m_panel4);
    lay->addWidget(text(QStringLiteral("NASIL AKTARILIR..."), m_panel4, true));
    const QString steps[] = {
        QStringLiteral("1. E-okuldan ilgili raporu PDF olarak açınız (rapor Excel olarak alınamıyorsa PDF yazıcısı ile "
                       "PDF dosyası olarak kaydedebilirsiniz)."),
        QStringLiteral("2. PDF belgesinin üzerine tıklayıp CTRL+A tuşlarıyla tüm yazıları seçiniz."),
        QStringLiteral("3. CTRL+C tuşlarıyla seçtiğiniz yazıları kopyalayınız."),
        QStringLiteral("4. Bu penceredeki kutuya SAĞ tıklayarak YAPIŞTIR deyiniz ya da \"Yapıştır >>\" düğmesine "
                       "basınız."),
    };
    for (const QString &s : steps)
        lay->addWidget(text(s, m_panel4));
    auto *printer = makeLinkLabel(QStringLiteral("PDF yazıcısı (Paperless Printer) programını indirmek için tıklayınız"),
                                  QStringLiteral("Label_PdfYazici"), m_panel4, true);
    auto *reader = makeLinkLabel(QStringLiteral("Foxit Reader PDF okuyucusunu indirmek için tıklayınız"),
                                 QStringLiteral("Label_Foxit"), m_panel4, true);
    auto *video = makeLinkLabel(QStringLiteral("Nasıl yapılır? Görüntülü anlatım için tıklayınız"),
                                QStringLiteral("Label_Video"), m_panel4, true);
    lay->addWidget(printer);
    lay->addWidget(reader);
    lay->addWidget(video);
    auto *done = makeButton(QStringLiteral("İşlemleri tamamladım, Açıklamaları GİZLE"), QStringLiteral("Button1"), m_panel4);
    lay->addWidget(done);
    // The three links pass only a setting name. openLink reads the address at the click, so a
    // changed setting works without rebuilding the window.
    connect(printer, &QLabel::linkActivated, this,
            [this] { openLink(setting::PdfPrinterPage, QStringLiteral("PDF yazıcısının indirme sayfasının")); });
    connect(reader, &QLabel::linkActivated, this,
            [this] { openLink(setting::PdfReaderPage, QStringLiteral("PDF okuyucusunun indirme sayfasının")); });
    connect(video, &QLabel::linkActivated, this,
            [this] { openLink(setting::PdfVideoPage, QStringLiteral("Görüntülü anlatım sayfasının")); });
    connect(done, &QPushButton::clicked, this, &TForm32::Button1Click);
    return m_panel4;
}

QWidget *TForm32::buildAbsencePanel()
{
    m_panel7 = panel(QStringLiteral("Panel7"), this);
    auto *lay = new QVBoxLayout(m_panel7);
    lay->addWidget(text(QStringLiteral("Lütfen yan tarafa bilgileri yapıştırarak, devamsızlıklarını bildireceğiniz günü "
                                       "seçip devam deyiniz. Düğmelerden okulunuza uygun olana tıklayınız"),
                        m_panel7));
    m_dateTimePicker1 = new QDateEdit(m_ctx.clock.today(), m_panel7);
    m_dateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    // Month and day names stay Turkish whatever the system locale is.
    m_dateTimePicker1->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    m_dateTimePicker1->setDisplayFormat(QStringLiteral("dd MMMM yyyy dddd"));
    m_dateTimePicker1->setCalendarPopup(true);
    m_dateTimePicker1->setAccessibleName(QStringLiteral("Devamsızlıkları bildirilecek gün"));
    lay->addWidget(m_dateTimePicker1);
    auto *row = new QHBoxLayout;
    auto *a = makeButton(QStringLiteral("Devamsızlıkları Aktar >> >"), QStringLiteral("SpeedButton10"), m_panel7);
    auto *b = makeButton(QStringLiteral("Devamsızlıkları aktar(lise)"), QStringLiteral("SpeedButton15"), m_panel7);
    auto *c = makeButton(QStringLiteral("Devamsızlıkları aktar 2018(2)"), QStringLiteral("SpeedButton28"), m_panel7);
    row->addWidget(a);
    row->addWidget(b);
    row->addWidget(c);
    lay->addLayout(row);

    auto *label40 = makeLinkLabel(QStringLiteral("Tanımlar"), QStringLiteral("Label40"), m_panel7, true);
    lay->addWidget(label40);
    m_markers = new QWidget(m_panel7);
    m_markers->setObjectName(QStringLiteral("Panel_Tanimlar"));
    auto *g = new QGridLayout(m_markers);
    g->setContentsMargins(0, 0, 0, 0);
    // Adds one caption and edit field as row r of the grid and returns the field, so that
    // importAbsences can read it later.
    auto marker = [&](int r, const QString &caption, const QString &name, const QString &value) {
        auto *l = new QLabel(caption, m_markers);
        auto *e = new QLineEdit(value, m_markers);
        e->setObjectName(name);
        l->setBuddy(e);
        g->addWidget(l, r, 0);
        g->addWidget(e, r, 1);
        return e;
    };
    // The fields start with the default markers. Their text is read at each import, also while the
    // section is hidden, so an edit stays in force after "Tanımlar" is closed.
    const Markers defaults;
    m_edit6 = marker(0, QStringLiteral("Tire işareti"), QStringLiteral("Edit6"), defaults.dash);
    m_edit8 = marker(1, QStringLiteral("Sınıf bilgisi"), QStringLiteral("Edit8"), defaults.classMark);
    m_edit7 = marker(2, QStringLiteral("Sayfa başı (blok sonu)"), QStringLiteral("Edit7"), defaults.blockEnd);
    m_markers->hide();
    lay->addWidget(m_markers);

    connect(a, &QPushButton::clicked, this, &TForm32::SpeedButton10Click);
    connect(b, &QPushButton::clicked, this, &TForm32::SpeedButton15Click);
    connect(c, &QPushButton::clicked, this, &TForm32::SpeedButton28Click);
    connect(label40, &QLabel::linkActivated, this, &TForm32::Label40Click);
    return m_panel7;
}

// The line picker and the method buttons share this panel. The buttons start hidden, and
// SpeedButton27Click swaps the two once the picked lines are accepted.
QWidget *TForm32::buildParentPanel()
{
    m_panel8 = panel(QStringLiteral("Panel8"), this);
    auto *lay = new QVBoxLayout(m_panel8);
    lay->addWidget(buildLinePicker());
    lay->addWidget(buildParentMethods());
    auto *helpButton = makeButton(QStringLiteral("Yöntemler hakkında yardım"), QStringLiteral("SpeedButton14"), m_panel8);
    connect(helpButton, &QPushButton::clicked, this, &TForm32::SpeedButton14Click);
    lay->addWidget(helpButton);
    lay->addWidget(buildMethodsHelp());
    return m_panel8;
}

QWidget *TForm32::buildLinePicker()
{
    m_panel12 = new QWidget(m_panel8);
    m_panel12->setObjectName(QStringLiteral("Panel12"));
    auto *p12 = new QVBoxLayout(m_panel12);
    p12->setContentsMargins(0, 0, 0, 0);
    p12->addWidget(text(QStringLiteral("? satırların yanındaki yukarı aşağı tuşlarıyla Etiketler YEŞİL olana kadar "
                                       "ilerleyiniz. 3üde yeşil olunca devam düğmesi aktif olacaktır. Eğer hiç "
                                       "olmuyorsa rapor dosyasının doğru olduğundan emin olunuz.(Kurum işl->Raporlar->"
                                       "Veli Bilgileri rap.)"),
                        m_panel12));
    auto *g = new QGridLayout;
    const LinePick defaults;
    // The position in this table is the box number used everywhere else: 0 for T.C., 1 for Şubesi,
    // 2 for Veli. EditChange hands it to pickMatches, and lineCheck fills LinePick in the same
    // order, so the rows cannot be reordered alone.
    const struct {
        const char *caption;
        const char *objectName;
        int start;
    } lines[] = {
        {"T.C. yazan satır no?", "Edit1", defaults.tc},
        {"Şubesi yazan satır no?", "Edit2", defaults.sube},
        {"Veli Adı Soyadı yazan satır no?", "Edit4", defaults.veli},
    };
    for (int k = 0; k < 3; ++k) {
        auto *l = new QLabel(QString::fromUtf8(lines[k].caption), m_panel12);
        m_pick[k] = new QSpinBox(m_panel12);
        m_pick[k]->setObjectName(QString::fromLatin1(lines[k].objectName));
        // Values count lines from 0, as EditChange uses them directly as a list index: 0 is the
        // first line of the box and 4 the fifth.
        m_pick[k]->setRange(0, 100);
        m_pick[k]->setValue(lines[k].start);
        l->setBuddy(m_pick[k]);
        m_preview[k] = new QLabel(PickHint, m_panel12);
        m_preview[k]->setObjectName(QStringLiteral("Label_Satir%1").arg(k + 1));
        // The label shows a raw line of the report, so anything in it that looks like markup must
        // stay literal.
        m_preview[k]->setTextFormat(Qt::PlainText);
        m_preview[k]->setMinimumWidth(260);
        g->addWidget(l, k, 0);
        g->addWidget(m_pick[k], k, 1);
        g->addWidget(m_preview[k], k, 2);
        // Connected last: setValue above would otherwise call EditChange before the preview label
        // of this row exists. The lambda copies k, as the loop variable is gone by the time it
        // runs.
        connect(m_pick[k], &QSpinBox::valueChanged, this, [this, k] { EditChange(k); });
    }
    g->setColumnStretch(2, 1);
    p12->addLayout(g);
    auto *next = makeButton(QStringLiteral("Devam >>"), QStringLiteral("SpeedButton27"), m_panel12);
    connect(next, &QPushButton::clicked, this, &TForm32::SpeedButton27Click);
    p12->addWidget(next);
    return m_panel12;
}

QWidget *TForm32::buildParentMethods()
{
    m_panel11 = new QWidget(m_panel8);
    m_panel11->setObjectName(QStringLiteral("Panel11"));
    auto *p11 = new QVBoxLayout(m_panel11);
    p11->setContentsMargins(0, 0, 0, 0);
    p11->addWidget(text(QStringLiteral("Düğmelerin sadece birinin çalışması yeterli olacaktır. Tek tek deneyerek "
                                       "başarılı olandan sonra pencereyi kapatınız, öğrenci listesi aktartılmış "
                                       "olacaktır."),
                        m_panel11));
    auto *methods = new QGridLayout;
    struct Method {
        const char *caption, *name;
        ParentMethod method;
    } const list[] = {
        {"Veli Bilgilerini Aktar (yöntem 1)", "SpeedButton9", ParentMethod::M1},
        {"Veli Bilgilerini Aktar(yöntem 2)", "SpeedButton12", ParentMethod::M2},
        {"Veli Bilg. Aktar(Yöntem 3)", "Button3", ParentMethod::M3},
        {"Veli Bilg. Aktar (Yöntem 4)", "Button6", ParentMethod::M4},
        {"Veli Bilgilerini Aktar 2004", "SpeedButton25", ParentMethod::M2004},
    };
    // Running cell number of a grid two columns wide: row at / 2, column at % 2. The five methods
    // take cells 0 to 4, ending at row 2, column 0, and the manual list button gets cell 5, at row
    // 2, column 1.
    int at = 0;
    for (const Method &m : list) {
        auto *b = makeButton(QString::fromUtf8(m.caption), QString::fromLatin1(m.name), m_panel11);
        methods->addWidget(b, at / 2, at % 2);
        ++at;
        // Copied so that the lambda holds its own value; m refers to the local table, which no
        // longer exists when the button is clicked.
        const ParentMethod method = m.method;
        connect(b, &QPushButton::clicked, this, [this, method] { ParentMethodClick(method); });
    }
    auto *manual = makeButton(QStringLiteral("Sınıf Listesi Aktar(Manuel liste)"), QStringLiteral("Button7"), m_panel11);
    connect(manual, &QPushButton::clicked, this, &TForm32::Button7Click);
    methods->addWidget(manual, at / 2, at % 2);
    p11->addLayout(methods);
    // Stays hidden until SpeedButton27Click has accepted the picked lines.
    m_panel11->hide();
    return m_panel11;
}

QWidget *TForm32::buildMethodsHelp()
{
    // One sample line of each method.
    m_methodsHelp = panel(QStringLiteral("Panel_Yardim"), m_panel8);
    auto *h = new QVBoxLayout(m_methodsHelp);
    h->addWidget(text(QStringLiteral("Yöntemleri sırayla deneyiniz; biri mutlaka çalışacaktır. Hiçbiri bilgileri "
                                     "okuyamıyorsa Foxit Reader programını kurup raporu onunla açarak yeniden "
                                     "kopyalayınız. Her yöntemin okuyabildiği satır örneği:"),
                      m_methodsHelp));
    const QString samples[] = {
        QStringLiteral("Yöntem 1) 12**1 AH*** YIL*** BabaME*** YIL*** 0532 *** ** **"),
        QStringLiteral("Yöntem 2) 12** 1 AH*** YIL*** BabaME*** YIL*** 0532 *** ** **"),
        QStringLiteral("Yöntem 3) 12**1 AH*** YIL*** BabaME*** YIL*** 0532 *** ** **"),
        QStringLiteral("Yöntem 4) 1 12** AH*** YIL*** BabaME*** YIL*** 0532 *** ** **"),
        QStringLiteral("Yöntem 5) 12** AH*** YIL*** 9A ME*** YIL*** 0532 *** ** ** 0312 *** ** **"),
    };
    for (const QString &s : samples)
        h->addWidget(text(s, m_methodsHelp));
    m_methodsHelp->hide();
    return m_methodsHelp;
}

// The two buttons read the same report text and differ only in the TotalsKind they pass on to
// importTotals.
QWidget *TForm32::buildTotalsPanel()
{
    m_panel10 = panel(QStringLiteral("Panel10"), this);
    auto *lay = new QVBoxLayout(m_panel10);
    lay->addWidget(text(QStringLiteral("Eokul->Kurum işlemleri->raporlar ->Toplam devamsızlık raporu"), m_panel10, true));
    lay->addWidget(text(QStringLiteral("Lütfen yan tarafa bilgileri yapıştırarak, devamsızlıklarını bildireceğiniz "
                                       "günü seçip devam deyiniz."),
                        m_panel10));
    auto *row = new QHBoxLayout;
    auto *full = makeButton(QStringLiteral("Toplam Devamsızlıkları Güncelle >> >"), QStringLiteral("SpeedButton16"),
                            m_panel10);
    auto *two = makeButton(QStringLiteral("2014 >>"), QStringLiteral("SpeedButton24"), m_panel10);
    row->addWidget(full);
    row->addWidget(two);
    lay->addLayout(row);
    connect(full, &QPushButton::clicked, this, &TForm32::SpeedButton16Click);
    connect(two, &QPushButton::clicked, this, &TForm32::SpeedButton24Click);
    return m_panel10;
}

QWidget *TForm32::buildTabs()
{
    m_pageControl1 = new QTabWidget(this);
    m_pageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto *page1 = new QWidget(m_pageControl1);
    auto *t1 = new QVBoxLayout(page1);
    t1->addWidget(text(QStringLiteral("Bildirmek istediğiniz devamsızlıkları seçiniz"), page1, true));
    // The grid shows the store's devamBuffer, and m_list was constructed on the same store.
    // DBGrid1CellClick relies on this pairing when it passes a grid row straight to m_list.
    const AbsenceGrid absences = makeAbsenceGrid(page1, m_ctx.store.devamBuffer(), 90);
    m_model = absences.model;
    m_grid = absences.grid;
    t1->addWidget(m_grid, 1);
    auto *row = new QHBoxLayout;
    m_label2 = new QLabel(page1);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto *fewer = makeButton(QStringLiteral("Daha az kişi(sınıfa göre)"), QStringLiteral("SpeedButton11"), page1);
    auto *next = makeButton(QStringLiteral("3/4 Öğrenciler Seçildi, DEVAM >> >"), QStringLiteral("SpeedButton8"), page1);
    row->addWidget(m_label2, 1);
    row->addWidget(fewer);
    row->addWidget(next);
    t1->addLayout(row);

    // The class checklist, in a small panel over the list.
    m_classPanel = panel(QStringLiteral("Panel_Siniflar"), page1);
    // Without a filled background the grid would show through the panel.
    m_classPanel->setAutoFillBackground(true);
    auto *cp = new QVBoxLayout(m_classPanel);
    m_checkListBox2 = new QListWidget(m_classPanel);
    giveRowsRoom(m_checkListBox2);
    m_checkListBox2->setObjectName(QStringLiteral("CheckListBox2"));
    m_checkListBox2->setAccessibleName(QStringLiteral("Gösterilecek sınıflar"));
    cp->addWidget(m_checkListBox2);
    auto *ok = makeButton(QStringLiteral("Tamam"), QStringLiteral("Button_Tamam"), m_classPanel);
    cp->addWidget(ok);
    m_classPanel->resize(200, 260);
    m_classPanel->hide();
    m_pageControl1->addTab(page1, QStringLiteral("Öğrenci Seçimi >> >"));

    NoticeStep::Features f;
    f.typesNote = true;
    f.oneSmsChoice = true;
    f.sendTime = true;
    f.saveCaption = QStringLiteral("Şablnu Kaydet");
    f.sendCaption = QStringLiteral("4/4 Bildirimleri GÖNDER ");
    f.templateName = QStringLiteral("Memo2");
    // Kept as a member because sending reads the template, the ticks and the send time from it
    // through request().
    m_step = new NoticeStep(m_ctx, f, m_pageControl1);
    m_pageControl1->addTab(m_step, QStringLiteral("SMS Gönderimi >> >"));
    m_pageControl1->hide();

    connect(m_grid, &QTableView::clicked, this, &TForm32::DBGrid1CellClick);
    connect(fewer, &QPushButton::clicked, this, &TForm32::SpeedButton11Click);
    connect(next, &QPushButton::clicked, this, &TForm32::SpeedButton8Click);
    // itemChanged fires for every change to an item, also those made by code, so whoever fills the
    // list has to block its signals.
    connect(m_checkListBox2, &QListWidget::itemChanged, this, &TForm32::CheckListBox2ClickCheck);
    connect(ok, &QPushButton::clicked, m_classPanel, &QWidget::hide);
    return m_pageControl1;
}

// ---------------------------------------------------------------------------------------------
// State

QDate TForm32::chosenDay() const
{
    return m_dateTimePicker1->date();
}

void TForm32::setChosenDay(const QDate &day)
{
    m_dateTimePicker1->setDate(day);
}

QString TForm32::boxText() const
{
    return m_memo1->toPlainText();
}

void TForm32::setBoxText(const QString &t)
{
    m_memo1->setPlainText(t);
}

// Rewrites the box with normalised spaces but returns the text as it was before, and that is what
// the importers receive. The box is written only if something changed. A second call without a new
// paste returns the text already rewritten by the first.
QString TForm32::normaliseBox()
{
    const QString raw = boxText();
    const QString normal = normaliseSpaces(raw);
    if (normal != raw)
        setBoxText(normal);
    return raw;
}

// Runs one step and reports whether it finished. Only DataError is caught and shown; other
// exceptions pass through. Nothing is rolled back here, so work done by the step before it threw
// remains.
bool TForm32::guarded(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
        return false;
    }
}

// The what argument must end in the Turkish genitive, since the message is built by appending to
// it: "PDF okuyucusunun indirme sayfasının" becomes "PDF okuyucusunun indirme sayfasının adresi
// ayarlanmamış."
void TForm32::openLink(const QString &name, const QString &what)
{
    const QString url = m_ctx.settings->setting(name);
    if (url.isEmpty())
        m_ctx.prompter.info(what + QStringLiteral(" adresi ayarlanmamış."));
    else
        m_ctx.shell.openUrl(url);
}

// ---------------------------------------------------------------------------------------------
// Paste box and instructions

void TForm32::SpeedButton21Click()
{
    const QString clip = m_ctx.clipboard.text();
    // An empty clipboard changes nothing: the box and the panels keep their state.
    if (clip.isEmpty()) {
        m_ctx.prompter.info(MsgNotCopied);
        return;
    }
    QList<int> glyphs;
    // Replaces the whole box instead of inserting at the cursor, so line numbers always count from
    // the start of this paste. Glyphs reported by fromClipboard are kept for the note further
    // down.
    setBoxText(fromClipboard(clip, &glyphs));
    // A new text needs its lines picked again, so the picker returns even if an earlier paste had
    // already passed it.
    m_panel12->show();
    // Too short a text stays in the box to be looked at, but the flow's panel is hidden, which
    // takes its import buttons away until a longer paste arrives.
    if (splitLines(boxText()).size() < MinimumLines) {
        if (m_aktifpanel)
            m_aktifpanel->hide();
        m_ctx.prompter.info(MsgTooShort);
        return;
    }
    if (m_aktifpanel)
        m_aktifpanel->show();
    if (m_aktifpanel != m_panel8)
        m_panel8->hide();
    if (!glyphs.isEmpty())
        m_ctx.prompter.info(glyphNote(glyphs));
    // Tries the current line numbers at once. If they fit, the method buttons appear without a
    // further click; if not, the picker stays with its coloured previews.
    SpeedButton27Click();
}

void TForm32::SpeedButton20Click()
{
    // Empties only the box. Rows already imported, m_marks and the visible panels stay as they
    // are.
    m_memo1->clear();
}

void TForm32::SpeedButton22Click()
{
    m_panel4->setVisible(!m_panel4->isVisible());
}

void TForm32::Button1Click()
{
    m_panel4->hide();
}

void TForm32::Label40Click()
{
    m_markers->setVisible(!m_markers->isVisible());
}

// ---------------------------------------------------------------------------------------------
// One day's absences

void TForm32::importAbsences(Layout layout)
{
    // The box is hidden while the import works on it. The scope guard brings it back on every way
    // out, including the early return and an exception that guarded() lets through.
    m_memo1->hide();
    const auto showBox = qScopeGuard([this] { m_memo1->show(); });
    const QString raw = normaliseBox();
    // The initialiser order is dash, class mark, block end, hence Edit6, Edit8, Edit7. All three
    // are strings, so swapping two would still compile and hand over the wrong markers.
    const Markers markers{m_edit6->text(), m_edit8->text(), m_edit7->text()};
    // Each import resets the send time to the present, replacing a time set in the step before.
    m_step->setSendTime(m_ctx.clock.now());
    PasteOutcome o;
    // The result of guarded() is not needed: after a DataError o keeps its initial value, and the
    // check for stored rows ends the import in that case too.
    guarded([&] { o = importPastedAbsences(raw, layout, chosenDay(), markers, m_list, m_ctx.prompter); });
    if (o.stored == 0)
        return;
    m_label2->setText(QString::number(m_list.visibleCount()) + MsgListed);
    // Returns to the list even if the message tab was open from an earlier import, since the new
    // rows have to be ticked first.
    m_pageControl1->setCurrentIndex(0);
    m_pageControl1->show();
}

void TForm32::SpeedButton10Click()
{
    importAbsences(Layout::A);
}

void TForm32::SpeedButton15Click()
{
    importAbsences(Layout::B);
}

void TForm32::SpeedButton28Click()
{
    importAbsences(Layout::C);
}

void TForm32::DBGrid1CellClick(const QModelIndex &index)
{
    // Only a click in the "sec" column ticks a row. The grid column is first translated to the
    // table's column, because the numbers of shown columns need not match those of the table.
    if (!index.isValid() || m_model->tableColumn(index.column()) != m_list.view().columnIndex(u"sec"))
        return;
    // If the toggle fails, the message has been shown and the count keeps its last value.
    if (!guarded([&] { m_list.toggle(index.row()); }))
        return;
    m_label2->setText(AbsenceList::rowsChosenText(m_list.visibleCount()));
}

void TForm32::SpeedButton11Click()
{
    // Clearing and filling the list would emit itemChanged and run CheckListBox2ClickCheck on a
    // half-built list. The block lasts until the end of this method.
    const QSignalBlocker block(m_checkListBox2);
    m_checkListBox2->clear();
    QStringList classes;
    if (!guarded([&] { classes = m_list.classes(); }))
        return;
    for (const QString &c : std::as_const(classes)) {
        auto *item = new QListWidgetItem(c, m_checkListBox2);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Every opening starts with no class ticked. The rows in the grid are not filtered anew
        // until the user changes a box.
        item->setCheckState(Qt::Unchecked);
    }
    // The grid and the panel are both children of the same page, so the grid's geometry can be
    // used directly: a grid at (9, 40) puts the panel at (29, 60).
    m_classPanel->move(m_grid->geometry().topLeft() + QPoint(20, 20));
    m_classPanel->show();
    m_classPanel->raise();
}

void TForm32::CheckListBox2ClickCheck()
{
    // Collects all ticks anew at each change, so the filter never depends on which item was
    // clicked. Unticking the last class passes an empty list.
    QStringList ticked;
    for (int i = 0; i < m_checkListBox2->count(); ++i)
        if (m_checkListBox2->item(i)->checkState() == Qt::Checked)
            ticked << m_checkListBox2->item(i)->text();
    guarded([&] { m_list.filterByClasses(ticked); });
}

void TForm32::SpeedButton8Click()
{
    m_pageControl1->setCurrentWidget(m_step);
}

void TForm32::SpeedButton4Click(bool test)
{
    // An import normally leaves the list open. Otherwise it is connected here, and sending stops
    // if that fails.
    if (!m_list.isOpen() && !m_list.connect(m_ctx.prompter))
        return;
    ListNoticeSource source(m_list.view());
    // An empty request ends the action before anything is sent or changed. The window kind and the
    // test flag are passed in because the step serves several windows.
    std::optional<NoticeSender::Request> r = m_step->request(NoticeWindow::Pasted, test);
    if (!r)
        return;
    const NoticeSender::Outcome o = m_sender.run(source, *r);
    if (!test) // a test leaves the list and the template for the real sending
        m_step->setRecipientBox(o.recipients);
    // Runs for an accepted test as well, unlike the steps after it. An accepted real sending then
    // clears the template and asks for the credit; a refused one that was requested only asks for
    // the credit.
    if (o.accepted && m_main)
        m_main->sendingAccepted(o.credit);
    if (test || !o.requested)
        return;
    // The template goes once the notices are on their way (the sent log keeps it); after a
    // refused or unanswered request it stays for the next try.
    if (o.accepted)
        m_step->setTemplateText(QString());
    // The callback is optional, so it is tested before the call.
    if (m_creditQuery)
        m_creditQuery();
}

// ---------------------------------------------------------------------------------------------
// Students for the phone book

void TForm32::SpeedButton30Click()
{
    // normaliseBox() is called inside the guarded step, before the import. The window stays open
    // afterwards, so other imports can follow from the same text.
    guarded([&] { importClassLists(normaliseBox(), m_ctx.store, m_ctx.prompter); });
}

void TForm32::EditChange(int box)
{
    // value() returns an empty string for a line past the end: with 20 lines, number 50 gives an
    // empty preview instead of failing.
    const QString line = splitLines(boxText()).value(m_pick[box]->value());
    // Each box has its own test, so a line that is green for one can be red for another. Only the
    // preview changes here; m_marks is set in lineCheck.
    const bool green = pickMatches(line, box);
    m_preview[box]->setText(line);
    m_preview[box]->setStyleSheet(green ? QStringLiteral("color: white; background: #2e7d32;")
                                        : QStringLiteral("color: white; background: #c62828;"));
}

bool TForm32::lineCheck()
{
    // Editing or replacing the text does not refresh the previews, so all three are redrawn from
    // the current box first.
    for (int k = 0; k < 3; ++k)
        EditChange(k);
    // Overwrites the old marks even when the pick fails. ParentMethodClick then finds them empty
    // and cannot use marks taken from an earlier text.
    m_marks = marksFromPick(splitLines(boxText()), LinePick{m_pick[0]->value(), m_pick[1]->value(), m_pick[2]->value()});
    return m_marks.has_value();
}

void TForm32::SpeedButton27Click()
{
    // On failure the picker remains open for another try. On success it gives way to the method
    // buttons, which depend on the marks just stored.
    if (!lineCheck()) {
        m_ctx.prompter.info(MsgPickNotGreen);
        return;
    }
    m_panel11->show();
    m_panel12->hide();
}

void TForm32::SpeedButton14Click()
{
    m_methodsHelp->setVisible(!m_methodsHelp->isVisible());
}

void TForm32::ParentMethodClick(ParentMethod method)
{
    // The methods need the marks of an accepted pick, and without them *m_marks below would be
    // undefined.
    if (!m_marks) {
        m_ctx.prompter.info(MsgPickNotGreen);
        return;
    }
    // Both branches yield the box text as it stands; the difference is that M2004 leaves the box
    // alone, while the other methods also rewrite it with normalised spaces.
    const QString raw = method == ParentMethod::M2004 ? boxText() : normaliseBox();
    PasteOutcome o;
    // An error or a result of zero keeps the window open, so the user can try the next method on
    // the same text.
    if (!guarded([&] { o = importParents(raw, method, *m_marks, m_ctx.store, m_ctx.prompter); }) || o.counted == 0)
        return;
    // Set before accept(), which ends the dialog, so the wish is already recorded when control
    // returns to the code that opened it.
    m_studentListWanted = true;
    accept();
}

void TForm32::Button7Click()
{
    // Needs no line marks, although its button appears only after the picker has been passed, and
    // it leaves the window open whatever the result.
    guarded([&] { importManualList(normaliseBox(), m_ctx.store, m_ctx.prompter); });
}

// ---------------------------------------------------------------------------------------------
// Absence totals

void TForm32::importTotals(TotalsKind kind)
{
    // The lumo:: prefix is required: inside the class the plain name finds this member, which
    // takes one argument. The year is the clock's current year at the click, not one read from the
    // window.
    guarded([&] { lumo::importTotals(normaliseBox(), kind, m_ctx.clock.today().year(), m_ctx.store, m_ctx.prompter); });
}

void TForm32::SpeedButton16Click()
{
    importTotals(TotalsKind::Full);
}

void TForm32::SpeedButton24Click()
{
    importTotals(TotalsKind::TwoNumbers);
}

} // namespace lumo
