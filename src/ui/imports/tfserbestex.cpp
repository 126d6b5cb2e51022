// "Serbest Excel Kullanımı": one personalised SMS per row of any sheet.
// Logic: src/imports/serbestexcel.*; test: tests/ui/imports/serbestex_test.cpp.
#include "ui/imports/tfserbestex.h"

#include "ui/widgets/keysender.h"
#include "ui/compose/originators.h"
#include "ui/widgets/uihelpers.h"
#include "ui/widgets/sheetmodel.h"
#include "ui/main/tform1.h"

#include "core/context.h"
#include "core/errors.h"
#include "core/keys.h"
#include "core/values.h"
#include "messaging/gateway.h"
#include "messaging/messagefiles.h"
#include "messaging/sendrun.h"
#include "messaging/sentlog.h"
#include "messaging/testsend.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo {

namespace {
QLabel *text(const QString &t, QWidget *parent, bool wrap = true)
{
    auto *l = new QLabel(t, parent);
    l->setWordWrap(wrap);
    return l;
}

QComboBox *selector(const QString &objectName, const QString &label, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(objectName);
    c->setAccessibleName(label);
    c->setMaxVisibleItems(20);
    return c;
}

// A long option caption that wraps beside its radio button; a click on it chooses the option.
class OptionCaption : public QLabel {
public:
    OptionCaption(const QString &caption, QRadioButton *option, QWidget *parent) : QLabel(caption, parent), m_option(option)
    {
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override { m_option->click(); }

private:
    QRadioButton *m_option;
};

// A radio button whose long caption wraps with the page's width.
QRadioButton *wrappedOption(const QString &caption, const QString &objectName, QWidget *parent, QVBoxLayout *lay)
{
    auto *option = new QRadioButton(parent);
    option->setObjectName(objectName);
    option->setAccessibleName(caption);
    auto *row = new QHBoxLayout;
    row->addWidget(option, 0, Qt::AlignTop);
    row->addWidget(new OptionCaption(caption, option, parent), 1);
    lay->addLayout(row);
    return option;
}

// The item whose name (after its prefix) folds to the same text as `name`, or -1.
int findFolded(const QComboBox *c, const QString &name, const QString &prefix = {})
{
    for (int i = 0; i < c->count(); ++i)
        if (sameText(c->itemText(i), prefix + name))
            return i;
    return -1;
}
} // namespace

TFSerbestEx::TFSerbestEx(AppContext &ctx, Gateway &gateway, TForm1 *main, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_gateway(gateway), m_main(main)
{
    setObjectName(QStringLiteral("FSerbestEx"));
    setWindowTitle(serbest::Caption);
    setModal(true);
    m_model = new SheetModel(this);
    m_model->setFirstRowNumber(0);
    m_sendRun = new SendRun(gateway, ctx.store.mesajlar(), ctx.clock, ctx.prompter, this);
    m_sendChecks = makeSendChecks(ctx, main);
    m_sendRun->setChecks(m_sendChecks.get());

    auto *outer = new QHBoxLayout(this);
    auto *split = new QSplitter(this);
    outer->addWidget(split);
    m_pages = new QTabWidget(split);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setTabPosition(QTabWidget::South);
    m_pages->addTab(buildFilePage(), QStringLiteral("1 Dosya"));
    m_pages->addTab(buildSourcePage(), QStringLiteral("2 Kaynak"));
    m_pages->addTab(buildMatchingPage(), QStringLiteral("3 Eşleştir"));
    m_pages->addTab(buildNumberPage(true), QStringLiteral("4 Numara"));
    m_pages->addTab(buildNumberPage(false), QStringLiteral("5 Numara"));
    m_pages->addTab(buildMessagePage(), QStringLiteral("6 Mesaj"));
    m_grid = new QTableView(split);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setAccessibleName(QStringLiteral("Seçilen excel sayfası"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    // A row picked in the grid is the row the preview shows.
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex &i) { m_row->setValue(i.row()); });
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    m_pages->setMinimumWidth(430);
    resize(1000, 600);
    split->setSizes({480, 520});
    setPage(FilePage);
}

TFSerbestEx::~TFSerbestEx() = default;

// ---------------------------------------------------------------------------------------------
// Pages

QPushButton *TFSerbestEx::pageButton(QWidget *page, const QString &caption, const QString &objectName)
{
    auto *b = new QPushButton(caption, page);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

QPushButton *TFSerbestEx::addButtons(QVBoxLayout *lay, QWidget *page, const QString &backName, int backTo,
                                     const QString &nextName, const QString &nextCaption)
{
    auto *row = new QHBoxLayout;
    if (!backName.isEmpty()) {
        auto *back = pageButton(page, QStringLiteral("< << GERİ"), backName);
        connect(back, &QPushButton::clicked, this, [this, backTo] { setPage(backTo); });
        row->addWidget(back);
    }
    row->addStretch();
    auto *next = pageButton(page, nextCaption, nextName);
    row->addWidget(next);
    lay->addLayout(row);
    return next;
}

QWidget *TFSerbestEx::buildFilePage()
{
    auto *p = new QWidget(this);
    p->setObjectName(QStringLiteral("TabSheet1"));
    auto *lay = new QVBoxLayout(p);
    auto *title = text(QStringLiteral("Lütfen kullanmak istediğiniz excel dosyasını seçiniz."), p);
    lay->addWidget(title);
    auto *row = new QHBoxLayout;
    m_edit1 = new QLineEdit(p);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setReadOnly(true);
    title->setBuddy(m_edit1);
    auto *choose = pageButton(p, QStringLiteral("Dosya SEÇ"), QStringLiteral("Button1"));
    connect(choose, &QPushButton::clicked, this, &TFSerbestEx::Button1Click);
    row->addWidget(m_edit1, 1);
    row->addWidget(choose);
    lay->addLayout(row);
    // The sheet that is opened first, as the sample workbooks and their read-me name it.
    lay->addWidget(text(QStringLiteral("Seçilen excel dosyasındaki verilerin olduğu sayfanın ismi ") + serbest::DefaultSheet +
                            QStringLiteral(" olmalıdır"),
                        p));
    auto *samples = makeLinkLabel(QStringLiteral(
                                      "Örnek dosyaları görmek yada  excele veri girerek bildirim yapmak için tıklayınız."),
                                  QStringLiteral("Label5"), p, true);
    connect(samples, &QLabel::linkActivated, this, &TFSerbestEx::sampleFolderClick);
    lay->addWidget(samples);
    lay->addStretch();
    connect(addButtons(lay, p, {}, FilePage, QStringLiteral("BitBtn1")), &QPushButton::clicked, this,
            &TFSerbestEx::nextFromFile);
    return p;
}

QWidget *TFSerbestEx::buildSourcePage()
{
    auto *p = new QWidget(this);
    p->setObjectName(QStringLiteral("TabSheet2"));
    auto *lay = new QVBoxLayout(p);
    lay->addWidget(text(QStringLiteral("Mesajların gideceği telefon numaraları nereden alınsın? Numaralar açtığınız "
                                       "excel dosyasında olabilir ya da exceldeki bir sütun (örneğin öğrenci "
                                       "numarası) programdaki öğrencilerle eşleştirilerek programdan alınabilir."),
                        p));
    m_radioButton3 = wrappedOption(QStringLiteral(
                                       "SMS göndereceğim telefon numaraları açtığım dosyada var, ordan kullanılsın"),
                                   QStringLiteral("RadioButton3"), p, lay);
    auto *note3 = text(QStringLiteral("Bu durumda programdaki hiç bir bilgi(telefon, ad soyad, sınıf vs...) "
                                      "kullanılamayacaktır."),
                       p);
    note3->setIndent(20);
    lay->addWidget(note3);
    m_radioButton4 = wrappedOption(QStringLiteral("SMS göndereceğim numaralar açtığım excel dosyasında yok, exceldeki "
                                                  "bir sütun, programdaki bir sütunla eşleştirilerek bulunsun"),
                                   QStringLiteral("RadioButton4"), p, lay);
    m_radioButton4->setChecked(true);
    auto *note4 = text(QStringLiteral("Böylelikle programdaki her bilgiyi(telefon,ad soyad, sınıf vs..) mesaj "
                                      "içeriğinde de kullanabileceksiniz."),
                       p);
    note4->setIndent(20);
    lay->addWidget(note4);
    lay->addStretch();
    connect(addButtons(lay, p, QStringLiteral("BitBtn2"), FilePage, QStringLiteral("BitBtn3")), &QPushButton::clicked, this,
            &TFSerbestEx::nextFromSource);
    return p;
}

QWidget *TFSerbestEx::buildMatchingPage()
{
    auto *p = new QWidget(this);
    p->setObjectName(QStringLiteral("TabSheet3"));
    auto *lay = new QVBoxLayout(p);
    auto *grid = new QGridLayout;
    auto *programLabel = text(QStringLiteral("Programdaki alan"), p, false);
    m_comboBox1 = selector(QStringLiteral("ComboBox1"), programLabel->text(), p);
    programLabel->setBuddy(m_comboBox1);
    auto *sheetLabel = text(QStringLiteral("Eşleştirilecek alan(exceldeki)"), p, false);
    m_comboBox2 = selector(QStringLiteral("ComboBox2"), sheetLabel->text(), p);
    sheetLabel->setBuddy(m_comboBox2);
    m_comboBox3 = selector(QStringLiteral("ComboBox3"), QStringLiteral("İkinci eşleştirilecek alan(exceldeki)"), p);
    grid->addWidget(programLabel, 0, 0);
    grid->addWidget(sheetLabel, 0, 2);
    grid->addWidget(m_comboBox1, 1, 0);
    grid->addWidget(text(QStringLiteral("="), p, false), 1, 1);
    grid->addWidget(m_comboBox2, 1, 2);
    grid->addWidget(m_comboBox3, 2, 2);
    lay->addLayout(grid);
    // The sheet column of the same name as the program field, when there is one.
    connect(m_comboBox1, &QComboBox::currentTextChanged, this, [this](const QString &field) {
        const int i = findFolded(m_comboBox2, field);
        if (i >= 0)
            m_comboBox2->setCurrentIndex(i);
    });
    auto *mode = new QHBoxLayout;
    m_single = new QRadioButton(QStringLiteral("Tek alan"), p);
    m_single->setObjectName(QStringLiteral("RadioButton5"));
    m_single->setChecked(true);
    m_joined = new QRadioButton(QStringLiteral("2 alanı birleştir"), p);
    m_joined->setObjectName(QStringLiteral("RadioButton6"));
    m_spaceBetween = new QCheckBox(QStringLiteral("Aralarına boşluk koyarak"), p);
    m_spaceBetween->setObjectName(QStringLiteral("CheckBox2"));
    m_spaceBetween->setChecked(true);
    mode->addWidget(m_single);
    mode->addWidget(m_joined);
    mode->addWidget(m_spaceBetween);
    mode->addStretch();
    lay->addLayout(mode);
    auto showSecond = [this] {
        m_comboBox3->setVisible(m_joined->isChecked());
        m_spaceBetween->setVisible(m_joined->isChecked());
    };
    connect(m_joined, &QRadioButton::toggled, this, showSecond);
    showSecond();
    auto *warning = text(QStringLiteral("UYARI: Eşleştirilecek alanların BENZERSİZ olmalarına dikkat ediniz. tekrar eden "
                                        "kayıtlarda ilk kayıt esas alıncaktır. O Yüzden programdaki eşleştirilecek alan "
                                        "çoğunlukla OGRENCINO alanı olacaktır"),
                         p);
    warning->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    lay->addWidget(warning);
    lay->addStretch();
    connect(addButtons(lay, p, QStringLiteral("BitBtn4"), SourcePage, QStringLiteral("BitBtn5")), &QPushButton::clicked, this,
            &TFSerbestEx::nextFromMatching);
    return p;
}

QWidget *TFSerbestEx::buildNumberPage(bool matching)
{
    auto *p = new QWidget(this);
    p->setObjectName(matching ? QStringLiteral("TabSheet4") : QStringLiteral("TabSheet5"));
    auto *lay = new QVBoxLayout(p);
    lay->addWidget(text(QStringLiteral("Gönderilecek numaraların hangi sütunda yer aldığını belirtiniz."), p));
    auto *label = text(matching ? QStringLiteral("Programda ve Seçilen excel dosyasında yer alan sütunlar(alanlar)")
                                : QStringLiteral("Excelde yer alan sütunlar(alanlar)"),
                       p);
    lay->addWidget(label);
    QComboBox *c = selector(matching ? QStringLiteral("ComboBox4") : QStringLiteral("ComboBox5"), label->text(), p);
    label->setBuddy(c);
    lay->addWidget(c);
    auto *values = new QPlainTextEdit(p);
    values->setObjectName(matching ? QStringLiteral("Memo2") : QStringLiteral("Memo3"));
    values->setReadOnly(true);
    values->setAccessibleName(QStringLiteral("Seçilen sütunun ilk değerleri"));
    lay->addWidget(values, 1);
    (matching ? m_comboBox4 : m_comboBox5) = c;
    (matching ? m_numbers4 : m_numbers5) = values;
    connect(c, &QComboBox::currentTextChanged, this, &TFSerbestEx::ComboBox4Change);
    connect(addButtons(lay, p, matching ? QStringLiteral("BitBtn6") : QStringLiteral("BitBtn8"),
                       matching ? MatchingPage : SourcePage,
                       matching ? QStringLiteral("BitBtn7") : QStringLiteral("BitBtn9")),
            &QPushButton::clicked, this, &TFSerbestEx::nextFromNumber);
    return p;
}

// The originator, the sender line and its place, the message with its ready messages, what the
// placeholders do and a row's preview, the sending panel, the buttons.
QWidget *TFSerbestEx::buildMessagePage()
{
    auto *p = new QWidget(this);
    p->setObjectName(QStringLiteral("TabSheet6"));
    auto *lay = new QVBoxLayout(p);
    buildMessageHead(p, lay);
    buildMessageBox(p, lay);
    buildPreviewRows(p, lay);
    buildSendingPanel(p, lay);
    buildSendButtons(p, lay);
    return p;
}

void TFSerbestEx::buildMessageHead(QWidget *p, QVBoxLayout *lay)
{
    auto *head = new QGridLayout;
    auto *originLabel = text(QStringLiteral("Başlığınızı seçiniz"), p, false);
    m_originator = selector(QStringLiteral("ComboBox6"), originLabel->text(), p);
    m_originator->setEditable(true);
    originLabel->setBuddy(m_originator);
    auto *refresh = pageButton(p, QStringLiteral("↻"), QStringLiteral("SpeedButton1"));
    refresh->setToolTip(QStringLiteral("Kullanılabilir başlıkları yenile"));
    refresh->setAccessibleName(refresh->toolTip());
    connect(refresh, &QPushButton::clicked, this, &TFSerbestEx::refreshOriginators);
    refresh->setFixedWidth(32);
    head->setColumnStretch(1, 1);
    head->addWidget(originLabel, 0, 0);
    head->addWidget(m_originator, 0, 1);
    head->addWidget(refresh, 0, 2);
    m_addSignature = new QCheckBox(QStringLiteral("Aşağıdaki gönderen bilgisini mesaja ekle"), p);
    m_addSignature->setObjectName(QStringLiteral("CheckBox1"));
    m_atEnd = new QRadioButton(QStringLiteral("Sonuna"), p);
    m_atEnd->setObjectName(QStringLiteral("RadioButton1"));
    m_atEnd->setChecked(true);
    m_atFront = new QRadioButton(QStringLiteral("Önüne"), p);
    m_atFront->setObjectName(QStringLiteral("RadioButton2"));
    auto *place = new QHBoxLayout;
    place->addWidget(m_addSignature);
    place->addWidget(m_atEnd);
    place->addWidget(m_atFront);
    place->addStretch();
    head->addLayout(place, 1, 0, 1, 3);
    auto *signatureLabel = text(QStringLiteral("Gönderen"), p, false);
    m_signature = new QLineEdit(serbest::InitialSignature, p);
    m_signature->setObjectName(QStringLiteral("Edit2"));
    signatureLabel->setBuddy(m_signature);
    head->addWidget(signatureLabel, 2, 0);
    head->addWidget(m_signature, 2, 1, 1, 2);
    lay->addLayout(head);
}

void TFSerbestEx::buildMessageBox(QWidget *p, QVBoxLayout *lay)
{
    auto *messageBar = new QHBoxLayout;
    auto *messageLabel = text(QStringLiteral("Bildirim Mesajı"), p, false);
    auto *ready = pageButton(p, QStringLiteral("Hazır MEsajlar"), QStringLiteral("SpeedButton2"));
    messageBar->addWidget(messageLabel, 1);
    messageBar->addWidget(ready);
    lay->addLayout(messageBar);
    m_memo1 = new QPlainTextEdit(p);
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setPlainText(serbest::InitialTemplate.join(u'\n'));
    m_memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    m_memo1->setToolTip(QStringLiteral("Excelden yada programdan bir bilgi kullanmak için, mesaj metnine sağ tıklayınız."));
    messageLabel->setBuddy(m_memo1);
    lay->addWidget(m_memo1, 1);
    m_placeholderMenu = new QMenu(this);
    m_placeholderMenu->setObjectName(QStringLiteral("PopupMenu1"));
    connect(m_memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_placeholderMenu->popup(m_memo1->viewport()->mapToGlobal(at)); });
    m_readyMenu = new QMenu(this);
    connect(ready, &QPushButton::clicked, this, [this, ready] {
        fillReadyMenu();
        m_readyMenu->popup(ready->mapToGlobal(QPoint(0, ready->height())));
    });
}

// What the placeholders do, the long-message option, a sheet row's preview and what it costs.
void TFSerbestEx::buildPreviewRows(QWidget *p, QVBoxLayout *lay)
{
    lay->addWidget(
        text(QStringLiteral("Excelden yada programdan bir bilgi kullanmak için, mesaj metnine sağ tıklayınız."), p));
    lay->addWidget(text(QStringLiteral("<# #> karakterleri arasındaki veriler, belitilen excel dosyası sütunundan yada "
                                       "programdan alınarak değiştirilecektir."),
                        p));
    auto *longSms = new QCheckBox(QStringLiteral("Uzun Sms gönder(155+)"), p);
    longSms->setObjectName(QStringLiteral("CheckBox3"));
    longSms->setChecked(true);
    longSms->setEnabled(false);
    lay->addWidget(longSms);
    auto *previewRow = new QHBoxLayout;
    m_row = new QSpinBox(p);
    m_row->setObjectName(QStringLiteral("SpinEdit1"));
    m_row->setRange(0, 0);
    // Wide enough for a sheet's row numbers however many rows it has.
    m_row->setMinimumWidth(m_row->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 30);
    m_row->setAccessibleName(QStringLiteral("Önizlenecek satır"));
    auto *previewLink = makeLinkLabel(QStringLiteral(". satır önizlemesini görmek için tıklayınız"),
                                      QStringLiteral("Label12"), p, true);
    previewLink->setToolTip(QStringLiteral("Değişikliklerden sonraki, numaraya ulaşacak metni görmek için tıklayınız."));
    connect(previewLink, &QLabel::linkActivated, this, &TFSerbestEx::previewClick);
    previewRow->addWidget(m_row);
    previewRow->addWidget(previewLink, 1);
    lay->addLayout(previewRow);
    auto *note = text(QStringLiteral("Bu mesaj parametrik(içerdiği bilgiye göre değişen) ifadeler içerdiği için, sms "
                                     "gönderimlerinizde 153 karakteri geçen metinlerden, sms adedine göre kontör "
                                     "düşülecektir."),
                      p);
    note->setStyleSheet(QStringLiteral("color: #c00000;"));
    lay->addWidget(note);
}

void TFSerbestEx::buildSendingPanel(QWidget *p, QVBoxLayout *lay)
{
    m_sending = new QWidget(p);
    m_sending->setObjectName(QStringLiteral("Panel1"));
    m_sending->setStyleSheet(QStringLiteral("#Panel1 { background: #c00000; } QLabel { color: white; font-weight: bold; }"));
    m_sending->setAttribute(Qt::WA_StyledBackground);
    auto *sendingLay = new QHBoxLayout(m_sending);
    sendingLay->addWidget(text(QStringLiteral("Mesajlar gönderiliyor lütfen bekleyiniz....."), m_sending, false), 1);
    m_progress = new QProgressBar(m_sending);
    connect(m_sendRun, &SendRun::progress, this, [this](int done, int total) {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
    });
    sendingLay->addWidget(m_progress);
    m_sending->hide();
    lay->addWidget(m_sending);
}

void TFSerbestEx::buildSendButtons(QWidget *p, QVBoxLayout *lay)
{
    QPushButton *send = addButtons(lay, p, QStringLiteral("BitBtn10"), SourcePage, QStringLiteral("BitBtn11"),
                                   QStringLiteral("Bildirimleri GÖNDER "));
    send->setStyleSheet(QStringLiteral("font-weight: bold;"));
    send->setMinimumHeight(34);
    connect(send, &QPushButton::clicked, this, [this] { sendClick(); });
    auto *test = new QPushButton(testsend::Caption, p);
    test->setObjectName(QStringLiteral("Button_OnceBana"));
    test->setToolTip(QStringLiteral("İlk satırın mesajını okulun kendi telefonuna (testNumarasi) gönderir"));
    lay->addWidget(test, 0, Qt::AlignRight);
    connect(test, &QPushButton::clicked, this, [this] { sendClick(true); });
}

int TFSerbestEx::page() const
{
    return m_pages->currentIndex();
}

void TFSerbestEx::setPage(int page)
{
    // The tabs show where the user stands; the buttons move between pages, so no step is skipped.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->setTabEnabled(i, i == page);
    m_pages->setCurrentIndex(page);
}

void TFSerbestEx::showFirstPage()
{
    setPage(FilePage);
    exec();
}

bool TFSerbestEx::matchingPath() const
{
    return !m_radioButton3->isChecked();
}

bool TFSerbestEx::guarded(const std::function<void()> &job)
{
    return tellErrors(m_ctx.prompter, job);
}

std::unique_ptr<StudentBook> TFSerbestEx::readStudents(const QStringList &fields)
{
    return std::make_unique<StudentBook>(StudentBook::read(m_ctx.store.contacts(), fields));
}

// ---------------------------------------------------------------------------------------------
// Page 1: the sheet

void TFSerbestEx::Button1Click()
{
    const QString path = m_ctx.prompter.openFile(serbest::FileFilter, m_ctx.shell.documentsDir());
    if (path.isEmpty()) {
        m_ctx.prompter.info(serbest::MsgNoFile);
        return;
    }
    openSheet(path);
}

void TFSerbestEx::openSheet(const QString &path)
{
    m_edit1->setText(QDir::toNativeSeparators(path));
    m_model->setSheet(nullptr);
    m_sheet.reset();
    if (auto opened = openSerbestSheet(path, m_ctx.prompter))
        m_sheet = std::make_unique<OpenedSheet>(std::move(*opened));
    m_model->setSheet(m_sheet ? m_sheet->rows.get() : nullptr);
    fillSelectors();
}

void TFSerbestEx::fillSelectors()
{
    const QStringList columns = m_sheet ? m_sheet->rows->columnNames() : QStringList();
    const QStringList excel = m_sheet ? excelItems(*m_sheet->rows) : QStringList();
    const QSignalBlocker b4(m_comboBox4), b5(m_comboBox5);
    m_comboBox1->clear();
    m_comboBox2->clear();
    m_comboBox3->clear();
    m_comboBox2->addItems(columns);
    m_comboBox3->addItems(columns);
    m_comboBox1->addItems(schema::teldefteri.columnNames());
    m_comboBox4->clear();
    m_comboBox4->addItems(programItems() + excel);
    m_comboBox5->clear();
    m_comboBox5->addItems(excel);
    // Sensible first choices: the student's first phone, the sheet's phone-like column.
    m_comboBox4->setCurrentIndex(std::max(0, findFolded(m_comboBox4, QStringLiteral("Telefon1"), serbest::ProgramPrefix)));
    for (int i = 0; i < columns.size(); ++i) {
        const QString f = foldCase(columns[i]);
        if (f.contains(QStringLiteral("tel")) || f.contains(QStringLiteral("cep")) || f.contains(QStringLiteral("gsm"))) {
            m_comboBox5->setCurrentIndex(i);
            break;
        }
    }
    m_numbers4->clear();
    m_numbers5->clear();
    m_row->setRange(0, m_sheet ? std::max(0, m_sheet->rows->rowCount() - 1) : 0);
}

void TFSerbestEx::sampleFolderClick()
{
    const QString folder = m_ctx.folder().dataFile(serbest::SampleFolder);
    QDir().mkpath(folder);
    m_ctx.shell.openPath(folder);
}

void TFSerbestEx::nextFromFile()
{
    if (!m_sheet) {
        m_ctx.prompter.info(serbest::MsgNoFile);
        return;
    }
    setPage(SourcePage);
}

// ---------------------------------------------------------------------------------------------
// Pages 2 to 5: where the numbers come from

void TFSerbestEx::refreshOriginators()
{
    fillOriginators(m_originator, m_gateway, m_ctx);
}

void TFSerbestEx::nextFromSource()
{
    refreshOriginators();
    if (!matchingPath()) {
        setPage(FileNumberPage);
        ComboBox4Change();
        return;
    }
    m_comboBox1->setCurrentIndex(0);
    setPage(MatchingPage);
}

void TFSerbestEx::nextFromMatching()
{
    setPage(ProgramNumberPage);
    ComboBox4Change();
}

void TFSerbestEx::ComboBox4Change()
{
    QComboBox *c = page() == FileNumberPage ? m_comboBox5 : m_comboBox4;
    QPlainTextEdit *out = page() == FileNumberPage ? m_numbers5 : m_numbers4;
    out->clear();
    if (!m_sheet || c->currentText().isEmpty())
        return;
    guarded([&] {
        const auto book = isProgramItem(c->currentText()) ? readStudents({itemName(c->currentText())})
                                                          : std::make_unique<StudentBook>();
        out->setPlainText(numberPreview(c->currentText(), *m_sheet->rows, *book));
    });
}

void TFSerbestEx::nextFromNumber()
{
    buildPlaceholderMenu(page() == FileNumberPage ? m_comboBox5 : m_comboBox4);
    setPage(MessagePage);
}

// ---------------------------------------------------------------------------------------------
// Page 6: the message

void TFSerbestEx::buildPlaceholderMenu(const QComboBox *from)
{
    m_placeholderMenu->clear();
    for (int i = 0; i < from->count(); ++i) {
        const QString item = from->itemText(i);
        QAction *a = m_placeholderMenu->addAction(item);
        connect(a, &QAction::triggered, this, [this, item] { insertPlaceholder(item); });
    }
}

void TFSerbestEx::insertPlaceholder(const QString &item)
{
    // Typed at the caret; braces, "+", "^", "%" and "~" of a column name go in as characters.
    m_memo1->setFocus();
    sendKeys(keys::literal(placeholderOf(item)), m_ctx.prompter, m_memo1);
}

void TFSerbestEx::fillReadyMenu()
{
    const QString folder = m_ctx.folder().dataDir();
    lumo::fillReadyMenu(m_readyMenu, folder, this, [this, folder](const QString &caption) {
        guarded([&] { m_memo1->setPlainText(loadReadyMessage(folder, caption)); });
    });
}

SerbestOptions TFSerbestEx::options() const
{
    SerbestOptions o;
    const bool matching = matchingPath();
    o.path = matching ? SerbestOptions::Path::Matching : SerbestOptions::Path::File;
    o.programField = m_comboBox1->currentText();
    o.matchColumn = m_comboBox2->currentText();
    if (m_joined->isChecked()) {
        o.secondColumn = m_comboBox3->currentText();
        o.spaceBetween = m_spaceBetween->isChecked();
    }
    const QComboBox *numbers = matching ? m_comboBox4 : m_comboBox5;
    o.numberItem = numbers->currentText();
    for (int i = 0; i < numbers->count(); ++i)
        o.items << numbers->itemText(i);
    o.templateText = templateText(m_memo1->toPlainText());
    o.addSignature = m_addSignature->isChecked();
    o.signatureAtEnd = m_atEnd->isChecked();
    o.signature = m_signature->text();
    return o;
}

void TFSerbestEx::previewClick()
{
    if (!m_sheet) {
        m_ctx.prompter.info(serbest::MsgNoFile);
        return;
    }
    guarded([this] {
        const SerbestOptions o = options();
        const auto book = matchingPath() ? readStudents(studentFieldsFor(o)) : nullptr;
        previewSerbestRow(*m_sheet->rows, book.get(), o, m_row->value(), m_ctx.prompter);
    });
}

void TFSerbestEx::sendClick(bool test)
{
    // A click while the run's request is under way starts no second one.
    if (m_sendRun->running()) {
        m_ctx.prompter.info(sendrun::MsgBusy);
        return;
    }
    if (!m_sheet) {
        m_ctx.prompter.info(serbest::MsgNoFile);
        return;
    }
    SerbestRun run;
    const QString logMessage = templateText(m_memo1->toPlainText());
    if (!guarded([&] {
            const SerbestOptions o = options();
            const auto book = matchingPath() ? readStudents(studentFieldsFor(o)) : nullptr;
            run = buildSerbestRun(*m_sheet->rows, book.get(), o, m_ctx.prompter);
        }))
        return;
    if (run.stopped)
        return;
    if (run.count() == 0) {
        m_ctx.prompter.info(serbest::MsgNothingToSend);
        return;
    }
    std::optional<QString> testNumber;
    if (test) {
        testNumber = testsend::number(*m_ctx.settings, m_ctx.prompter);
        if (!testNumber)
            return;
    } else {
        if (const QString notice = run.notice(); !notice.isEmpty() && !m_ctx.prompter.ask(notice))
            return;
        if (!askBeforeRepeat(m_ctx.store, m_ctx.clock, m_ctx.prompter, logMessage, run.numbers))
            return;
    }

    m_progress->setRange(0, 0);
    m_sending->show();
    const ListSending sending = serbestSending(run, m_ctx.account, m_originator->currentText(), logMessage);
    const SendResult result = test ? testsend::firstOfList(*m_sendRun, sending, *testNumber, m_ctx.prompter)
                                   : m_sendRun->list(sending);
    m_sending->hide();
    if (result.credit && m_main)
        m_main->setCreditText(*result.credit);
}

} // namespace lumo
