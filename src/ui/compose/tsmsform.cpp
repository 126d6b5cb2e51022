// "SMS Gönderme Formu": composes and sends one or a personalised message to a recipient list.
// Logic: src/messaging/composechecks.*, src/messaging/sendrun.*; test: tests/ui/compose/compose_test.cpp.
#include "ui/compose/tsmsform.h"

#include "ui/widgets/keysender.h"
#include "ui/compose/originators.h"
#include "ui/widgets/uihelpers.h"
#include "ui/compose/tfgrupsec.h"
#include "ui/main/tform1.h"

#include "contacts/birthdays.h"
#include "contacts/personalised.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/keys.h"
#include "core/store.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "messaging/answers.h"
#include "messaging/batches.h"
#include "messaging/composechecks.h"
#include "messaging/gateway.h"
#include "messaging/messagefiles.h"
#include "messaging/numbers.h"
#include "messaging/sendrun.h"
#include "messaging/sentlog.h"
#include "messaging/testsend.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumo {

namespace compose {
// `showWaiting` and the sending methods put this in the status label before a request goes out.
// `showResult` and `testClick` then replace it with `MsgAnswered`, or with an empty text when no
// part was accepted or refused.
inline const QString MsgWaiting = QStringLiteral("Lütfen bekleyin. Cevap bekleniyor.");
inline const QString MsgAnswered = QStringLiteral("Sunucudan bir cevap alındı.");
inline const QString MsgHelp = QStringLiteral(
    "Telefon numaraları Word yada Excel yada herhangi başka bir programdan kopyalanarak, YAPIŞTIRılabilir.\rHerhangi "
    "başka bir programdan KOPYALA dediğiniz metni, aşağıya sağ tıklayarak YAPIŞTIR deyiniz..");
inline const QString MsgEmptyGroupName = QStringLiteral("Yeni grup adı boş bırakılamaz...");
inline const QString MsgGroupCancelled = QStringLiteral(
    "Geçersiz numaralar tespit edildiğinden, liste güncellenerek işlem iptal edildi.\rListeyi kontrol ederek tekrar "
    "deneyiniz");
inline const QString HelpText = QStringLiteral(
    "SMS gönderilecek numaraları aralarına herhangi bir karakter koyarak (boşluk, tire-, noktalı virgül, virgül, "
    "enter(alt alta) yazabilirsiniz. Yazdıktan sonra başka bir kutuya geçtiğinizde numaralar otomatik olarak "
    "düzenlenecektir. Elinizle yazarken satır sonlarında numaraları bölmeyin. numaraları 505xxxXXxx, 0505xxxXXxx, "
    "90505xxxXXxx şekillerinden istediğinizi kullanarak yazabilirsiniz. Her 3üde geçerli numaralar olacaktır. "
    "Geçersiz numaralar otomatik olarak çıkartılacak ve size bildirilecektir. Numaralar Word, Excel, İnternet, Tablo, "
    "Metin, vs.. herhangi bir programdan kopyalanıp yapıştırılarak alınabilir. Başlıklı gönderim için sağlayıcınızla "
    "görüşün, tanımlanmış olması gerekir. İleri bir tarihte ulaşması için yukarıdan tarih seçebilirsiniz.");
} // namespace compose

namespace {
// An empty `hint` or `accessibleName` leaves the button without that property, so callers with a
// readable caption can pass neither. Parenting to `parent` gives the button its owner, even before
// a layout takes it.
QPushButton *smallButton(QWidget *parent, const QString &caption, const QString &objectName, const QString &hint,
                         const QString &accessibleName = {})
{
    auto *b = makeButton(caption, objectName, parent);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    if (!accessibleName.isEmpty())
        b->setAccessibleName(accessibleName);
    return b;
}

// A button of the bar over a box; a sign for a caption needs a name for screen readers.
struct BarButton {
    // `addBarButtons` reads the caption, object name and click handler from `command`. The two
    // texts after it default to empty, which `smallButton` takes as "not set".
    Command command;
    QString hint = {};
    QString accessibleName = {};
};

// `buttons` added to `bar` left to right, each a `smallButton` whose click runs in `parent`.
QList<QPushButton *> addBarButtons(QWidget *parent, QBoxLayout *bar, const QList<BarButton> &buttons)
{
    // The buttons come back in the order of `buttons`, so a caller can reach one by its place, as
    // `buildMessage` does with `last()` to hide the second history button.
    QList<QPushButton *> made;
    for (const BarButton &b : buttons) {
        QPushButton *button = smallButton(parent, b.command.caption, b.command.objectName, b.hint, b.accessibleName);
        connectCommand(button, parent, b.command);
        bar->addWidget(button);
        made << button;
    }
    return made;
}
} // namespace

// Builds the window once, then fills it from the account, the data folder and the settings. The
// window is meant to be shown repeatedly: `smsHazirla` resets what belongs to a single showing,
// while the message, the history and the option boxes stay as the last use left them.
TsmsForm::TsmsForm(AppContext &ctx, Gateway &gateway, TForm1 *main, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_gateway(gateway), m_main(main)
{
    setObjectName(QStringLiteral("smsForm"));
    setWindowTitle(QStringLiteral("SMS Gönderme Formu"));
    // The request's own time-out replaces the window's timer, so no timer can report a lost
    // answer while the answer is still on its way.
    m_sendRun = new SendRun(gateway, ctx.store.mesajlar(), ctx.clock, ctx.prompter, this);
    m_checks = std::make_unique<ComposeChecks>(ctx.store, ctx.clock, ctx.prompter);
    m_sendChecks = makeSendChecks(ctx, main);
    // `m_sendRun` gets only a plain pointer; the window keeps ownership through `m_sendChecks`.
    // Replacing or resetting `m_sendChecks` later would need another `setChecks` call.
    m_sendRun->setChecks(m_sendChecks.get());
    m_groupChooser = new TFGrupSec(ctx.store.gruplar(), this);
    // The order matters: the sending panel connects its progress bar and stop button to
    // `m_sendRun`, so the run exists before the layout, and `buildMenus` attaches to the number
    // and message boxes, so it follows. The definition's `textChanged` is connected only after
    // both, because `Memo1Change` reads the count label and option boxes that `buildUi` makes.
    buildUi();
    buildMenus();
    // The sender definition is part of the text sent, so the count follows it too.
    connect(m_edit3, &QLineEdit::textChanged, this, &TsmsForm::Memo1Change);

    // Creation steps.
    m_edit3->setText(m_ctx.account.gonderen);
    fillReadyMenu();
    if (auto note = readNote(m_ctx.folder())) {
        m_memo2->setPlainText(*note);
        // Remembers the text as the box gives it back, not as the file held it. The box turns line
        // breaks into plain newlines, so comparing with the raw file text could find a difference
        // nobody made, and `saveOnClose` would write the note again for nothing.
        m_writtenNote = m_memo2->toPlainText();
    }
    if (auto history = readHistory(m_ctx.folder())) {
        m_gecmis = *history;
        m_writtenHistory = m_gecmis;
        fillHistoryMenu();
    }
    // Adds its submenu to `m_messageMenu`, so it has to run after `buildMenus`.
    buildPlaceholderMenu();
    // One stored flag drives both buttons: true ticks "Sonuna" (definition at the end), false
    // ticks "Önüne" (in front). `rememberHeaderChoice` writes the flag back from `m_radioButton1`
    // alone.
    const bool sonuna = m_ctx.settings->readRegistryBool(QStringLiteral("gond_ekle1"));
    m_radioButton1->setChecked(sonuna);
    m_radioButton2->setChecked(!sonuna);
    m_radioButton3->setChecked(m_ctx.settings->readRegistryBool(QStringLiteral("gond_ekle2")));
    m_dateTimePicker1->setDateTime(m_ctx.clock.now());
    // Has to follow `setDateTime`: a changed date fires `dateTimeChanged`, whose handler enables
    // this button. Disabled means that the time shown is still the "now" set by the program.
    m_speedButton11->setEnabled(false);
    SpeedButton12Click();
}

TsmsForm::~TsmsForm() = default;

// ---------------------------------------------------------------------------------------------
// Layout

// The window's bands top to bottom; the help text beside them when asked for.
void TsmsForm::buildUi()
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    outer->addLayout(left, 1);
    buildHeader(left);
    buildNumbers(left);
    buildCountRow(left);
    buildMessage(left);
    buildOptions(left);
    buildSendRow(left);
    buildStatusRow(left);
    buildSendingPanel(left);
    // The note file's text: kept with the window, never shown.
    m_memo2 = new QPlainTextEdit(this);
    m_memo2->setObjectName(QStringLiteral("Memo2"));
    m_memo2->hide();
    buildHelpLabel(outer);
    resize(560, 600);
}

void TsmsForm::buildHeader(QVBoxLayout *column)
{
    auto *header = new QGridLayout;
    addOriginRow(header);
    addSenderRow(header);
    addDeliveryRow(header);
    column->addLayout(header);
    // Under the delivery time, which it explains, while the window sends on birthdays.
    m_birthdayNote = new QLabel(birthdays::Note, this);
    m_birthdayNote->setObjectName(QStringLiteral("Label_DogumGunu"));
    m_birthdayNote->setWordWrap(true);
    m_birthdayNote->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    m_birthdayNote->hide();
    column->addWidget(m_birthdayNote);
}

void TsmsForm::addOriginRow(QGridLayout *header)
{
    auto *originLabel = new QLabel(QStringLiteral("Başlığınızı seçiniz"), this);
    m_comboBox1 = new QComboBox(this);
    m_comboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Editable, so a header that is not in the fetched list can be typed in. `plainRequest` takes
    // `currentText()`, which covers a picked and a typed value alike.
    m_comboBox1->setEditable(true);
    originLabel->setBuddy(m_comboBox1);
    auto *refresh = smallButton(this, QStringLiteral("↻"), QStringLiteral("SpeedButton12"),
                                QStringLiteral("Kullanılabilir başlıkları yenile"),
                                QStringLiteral("Kullanılabilir başlıkları yenile"));
    connect(refresh, &QPushButton::clicked, this, &TsmsForm::SpeedButton12Click);
    header->addWidget(originLabel, 0, 0);
    header->addWidget(m_comboBox1, 0, 1);
    header->addWidget(refresh, 0, 2);
}

void TsmsForm::addSenderRow(QGridLayout *header)
{
    m_checkBox1 = new QCheckBox(QStringLiteral("Gönderen tanımını mesaja ekle"), this);
    m_checkBox1->setObjectName(QStringLiteral("CheckBox1"));
    m_checkBox1->setChecked(true);
    // `clicked` reports the user's own clicks, not `setChecked`, so ticking the box in the line
    // above starts no count while the window is still half built.
    connect(m_checkBox1, &QCheckBox::clicked, this, &TsmsForm::Memo1Change);
    m_edit3 = new QLineEdit(this);
    m_edit3->setObjectName(QStringLiteral("Edit3"));
    m_edit3->setAccessibleName(QStringLiteral("Gönderen tanımı"));
    m_radioButton1 = new QRadioButton(QStringLiteral("Sonuna"), this);
    m_radioButton1->setObjectName(QStringLiteral("RadioButton1"));
    m_radioButton2 = new QRadioButton(QStringLiteral("Önüne"), this);
    m_radioButton2->setObjectName(QStringLiteral("RadioButton2"));
    header->addWidget(m_checkBox1, 1, 0);
    header->addWidget(m_edit3, 1, 1);
    auto *placeRow = new QHBoxLayout;
    placeRow->addWidget(m_radioButton1);
    placeRow->addWidget(m_radioButton2);
    header->addLayout(placeRow, 1, 2);
}

void TsmsForm::addDeliveryRow(QGridLayout *header)
{
    auto *timeLabel = new QLabel(QStringLiteral("İletim Zamanı"), this);
    timeLabel->setToolTip(QStringLiteral("İleri tarihli gonderimler için"));
    m_dateTimePicker1 = new QDateTimeEdit(this);
    m_dateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    m_dateTimePicker1->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    m_dateTimePicker1->setDisplayFormat(QStringLiteral("dd MMMM yyyy dddd HH:mm"));
    m_dateTimePicker1->setCalendarPopup(true);
    m_dateTimePicker1->setToolTip(QStringLiteral("İleri tarihli gonderimler için"));
    timeLabel->setBuddy(m_dateTimePicker1);
    m_speedButton11 = new QPushButton(QStringLiteral("Hemen G."), this);
    m_speedButton11->setObjectName(QStringLiteral("SpeedButton11"));
    m_speedButton11->setToolTip(QStringLiteral("Gönderim tarihini sıfırla, hemen gönderime ayarla"));
    // Fires for changes made by the program as well as by the user. Code that sets the time to
    // "now" therefore disables the button again afterwards, as the click handler below, the
    // constructor and `smsHazirla` do.
    connect(m_dateTimePicker1, &QDateTimeEdit::dateTimeChanged, this, [this] { m_speedButton11->setEnabled(true); });
    connect(m_speedButton11, &QPushButton::clicked, this, [this] {
        m_dateTimePicker1->setDateTime(m_ctx.clock.now());
        m_speedButton11->setEnabled(false);
    });
    header->addWidget(timeLabel, 2, 0);
    header->addWidget(m_dateTimePicker1, 2, 1);
    header->addWidget(m_speedButton11, 2, 2);
}

void TsmsForm::buildNumbers(QVBoxLayout *column)
{
    auto *bar = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Telefon numara(lar)ı (herhangi bir ayraç ile)"), this);
    bar->addWidget(title, 1);
    addBarButtons(this, bar,
                  {
                      {{QStringLiteral("Telefon Numarası İşlemleri"), QStringLiteral("SpeedButton7"),
                        [this](QWidget *self) { m_numbersMenu->popup(self->mapToGlobal(QPoint(0, 30))); }}},
                      {{QStringLiteral("✕"), QStringLiteral("SpeedButton8"), [this] { m_memo3->clear(); }},
                       QStringLiteral("Mesajı Temizle"),
                       QStringLiteral("Numaraları temizle")},
                  });
    auto *help = new QToolButton(this);
    help->setObjectName(QStringLiteral("Image1"));
    help->setText(QStringLiteral("?"));
    help->setAccessibleName(QStringLiteral("Yardım"));
    connect(help, &QToolButton::clicked, this, [this] { m_ctx.prompter.info(compose::MsgHelp); });
    bar->addWidget(help);
    column->addLayout(bar);
    m_memo3 = new QPlainTextEdit(this);
    m_memo3->setObjectName(QStringLiteral("Memo3"));
    m_memo3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo3->setContextMenuPolicy(Qt::CustomContextMenu);
    // Routes the box's events through `eventFilter`, which checks the list when the focus leaves
    // the box.
    m_memo3->installEventFilter(this);
    m_memo3->setMaximumHeight(110);
    title->setBuddy(m_memo3);
    column->addWidget(m_memo3);
}

void TsmsForm::buildCountRow(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Gönderilecek Adet"), this);
    title->setToolTip(QStringLiteral("Gönderilecek toplam telefon numarası adedi"));
    m_label12 = new QLabel(this);
    m_label12->setObjectName(QStringLiteral("Label12"));
    m_label12->setToolTip(QStringLiteral("Gönderilecek toplam telefon numarası adedi"));
    row->addWidget(title);
    row->addWidget(m_label12, 1);
    column->addLayout(row);
}

void TsmsForm::buildMessage(QVBoxLayout *column)
{
    auto *bar = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("SMS içeriği:"), this);
    bar->addWidget(title, 1);
    addBarButtons(this, bar,
                  {
                      {{QStringLiteral("Hazır Mesajlar"), QStringLiteral("SpeedButton1"),
                        [this](QWidget *self) { m_readyMenu->popup(self->mapToGlobal(QPoint(0, 30))); }}},
                      {{QStringLiteral("Kaydet"), QStringLiteral("SpeedButton2"), [this] { saveReady(); }},
                       QStringLiteral("Mesajı hazır mesaj olarak kaydet")},
                      {{QStringLiteral("✕"), QStringLiteral("SpeedButton3"), [this] { m_memo1->clear(); }},
                       QStringLiteral("Mesajı Temizle"),
                       QStringLiteral("Mesajı Temizle")},
                  });
    // Held down rather than clicked.
    m_previewButton = new QPushButton(QStringLiteral("Önizle"), this);
    m_previewButton->setObjectName(QStringLiteral("SpeedButton5"));
    m_previewButton->setFlat(true);
    m_previewButton->setToolTip(QStringLiteral("Basılı tutunca mesajın seçili öğrenciye göre halini gösterir"));
    connect(m_previewButton, &QPushButton::pressed, this, &TsmsForm::previewPressed);
    connect(m_previewButton, &QPushButton::released, this, &TsmsForm::previewReleased);
    bar->addWidget(m_previewButton);
    const QList<QPushButton *> history =
        addBarButtons(this, bar,
                      {
                          {{QStringLiteral("Önceki Msjlar"), QStringLiteral("SpeedButton9"),
                            [this](QWidget *self) { m_historyMenu->popup(self->mapToGlobal(QPoint(0, 24))); }},
                           QStringLiteral("Önceki Mesaj")},
                          {{QStringLiteral("Önceki Mesaj"), QStringLiteral("SpeedButton4"), [this] { SpeedButton4Click(); }},
                           QStringLiteral("Önceki Mesaj")},
                      });
    // `SpeedButton4` is made and connected but not shown; it is the last entry of the list above,
    // so a button added after it would be hidden in its place.
    history.last()->hide();
    column->addLayout(bar);
    m_memo1 = new QPlainTextEdit(this);
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    title->setBuddy(m_memo1);
    connect(m_memo1, &QPlainTextEdit::textChanged, this, &TsmsForm::Memo1Change);
    column->addWidget(m_memo1, 1);
}

// Every option box; the last one leads the send row.
void TsmsForm::buildOptions(QVBoxLayout *column)
{
    m_label9 = new QLabel(QStringLiteral("160"), this);
    m_label9->setObjectName(QStringLiteral("Label9"));
    m_label9->setToolTip(QStringLiteral("Kalak karakter adedi"));
    m_label9->setAutoFillBackground(true);
    m_checkBox2 = new QCheckBox(QStringLiteral("Uzun Sms gönder(155+)"), this);
    m_checkBox2->setObjectName(QStringLiteral("CheckBox2"));
    // `toggled` is enough here, because `Memo1Change` only reads this box. `m_checkBox3` below
    // uses `clicked` instead: `Memo1Change` sets that box from the text, and with `toggled` this
    // would run the handler and edit the message again.
    connect(m_checkBox2, &QCheckBox::toggled, this, &TsmsForm::Memo1Change);
    m_checkBox3 = new QCheckBox(QStringLiteral("Cayma hakkı ekle(-45)"), this);
    m_checkBox3->setObjectName(QStringLiteral("CheckBox3"));
    connect(m_checkBox3, &QCheckBox::clicked, this, [this](bool on) {
        setMessage(setOptOut(message(), on));
        Memo1Change();
    });
    m_checkBox4 = new QCheckBox(QStringLiteral("Türkçe karakterli(151)"), this);
    m_checkBox4->setObjectName(QStringLiteral("CheckBox4"));
    m_radioButton3 = new QRadioButton(QStringLiteral("Başlıklı gönder"), this);
    m_radioButton3->setObjectName(QStringLiteral("RadioButton3"));
    // Radio buttons with the same parent exclude each other by default. Without this line, ticking
    // this one from the settings would untick "Sonuna" or "Önüne", which share the window as
    // parent.
    m_radioButton3->setAutoExclusive(false);
    m_radioButton3->setEnabled(false);
    // Hidden and disabled, but still in use: the constructor sets it from `gond_ekle2`,
    // `plainRequest` passes it on as `headerMarked`, and `rememberHeaderChoice` stores it again.
    m_radioButton3->hide();
    auto *row = new QHBoxLayout;
    row->addWidget(m_label9, 1);
    row->addWidget(m_checkBox2);
    row->addWidget(m_checkBox3);
    column->addLayout(row);
}

void TsmsForm::buildSendRow(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->addWidget(m_checkBox4);
    row->addStretch();
    m_bitBtn1 = new QPushButton(QStringLiteral("G Ö N D E R"), this);
    m_bitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    m_bitBtn1->setMinimumHeight(36);
    m_bitBtn1->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // In a dialog a push button is an auto-default button unless told otherwise, so Enter in a
    // one-line box such as the sender definition could press it and send. The test button below is
    // set the same way.
    m_bitBtn1->setAutoDefault(false);
    connect(m_bitBtn1, &QPushButton::clicked, this, &TsmsForm::BitBtn1Click);
    row->addWidget(m_bitBtn1);
    auto *test = new QPushButton(testsend::Caption, this);
    test->setObjectName(QStringLiteral("Button_OnceBana"));
    test->setToolTip(QStringLiteral("İlk alıcının mesajını okulun kendi telefonuna (testNumarasi) gönderir"));
    test->setAutoDefault(false);
    connect(test, &QPushButton::clicked, this, &TsmsForm::testClick);
    row->addWidget(test);
    column->addLayout(row);
}

void TsmsForm::buildStatusRow(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Bilgi:"), this));
    m_label7 = new QLabel(this);
    m_label7->setObjectName(QStringLiteral("Label7"));
    row->addWidget(m_label7, 1);
    auto *widen = new QPushButton(QStringLiteral(">>"), this);
    widen->setObjectName(QStringLiteral("SpeedButton6"));
    widen->setAccessibleName(QStringLiteral("Numara yazma yardımını göster"));
    // The window grows or shrinks with the help text, so the bands keep their width: from 560 to
    // 710 when it is shown, and back to 560 when it is hidden. The visibility is read again after
    // the change to choose the sign.
    connect(widen, &QPushButton::clicked, this, [this] {
        m_label1->setVisible(!m_label1->isVisible());
        resize(width() + (m_label1->isVisible() ? 150 : -150), height());
    });
    row->addWidget(widen);
    column->addLayout(row);
}

void TsmsForm::buildSendingPanel(QVBoxLayout *column)
{
    m_panel1 = new QWidget(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setAutoFillBackground(true);
    m_panel1->setStyleSheet(QStringLiteral("#Panel1 { background: #c00000; } QLabel { color: white; font-weight: bold; }"));
    auto *panelLay = new QHBoxLayout(m_panel1);
    panelLay->addWidget(new QLabel(QStringLiteral("Mesaj gönderiliyor lütfen bekleyiniz....."), m_panel1), 1);
    auto *progress = new QProgressBar(m_panel1);
    progress->setObjectName(QStringLiteral("ProgressBar1"));
    progress->setValue(60);
    connect(m_sendRun, &SendRun::progress, progress, [progress](int done, int total) {
        // A range of 0 to 0 turns a progress bar into an endless busy sign. With `total` 0 the
        // range becomes 0 to 1 and the bar stays an ordinary one.
        progress->setRange(0, std::max(total, 1));
        progress->setValue(done);
    });
    panelLay->addWidget(progress);
    panelLay->addWidget(makeStopButton(*m_sendRun, m_panel1));
    auto *x = new QPushButton(QStringLiteral("X"), m_panel1);
    x->setObjectName(QStringLiteral("SpeedButton13"));
    // Hides the panel only. The run is not told, so a sending under way goes on; stopping is the
    // job of the button before this one.
    connect(x, &QPushButton::clicked, m_panel1, &QWidget::hide);
    panelLay->addWidget(x);
    m_panel1->hide();
    column->addWidget(m_panel1);
}

// Beside the bands, shown and hidden by ">>" of the status row.
void TsmsForm::buildHelpLabel(QBoxLayout *outer)
{
    m_label1 = new QLabel(compose::HelpText, this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    m_label1->setFixedWidth(140);
    m_label1->hide();
    outer->addWidget(m_label1);
}

// Runs after `buildUi`, because the context menus attach to `m_memo3` and `m_memo1`. The ready and
// history menus stay empty here and are filled by `fillReadyMenu` and `fillHistoryMenu`.
void TsmsForm::buildMenus()
{
    m_readyMenu = new QMenu(QStringLiteral("Hazır Mesajlar"), this);
    m_historyMenu = new QMenu(QStringLiteral("Önceki Msjlar"), this);

    m_numbersMenu = new QMenu(this);
    connect(m_numbersMenu->addAction(QStringLiteral("Kes")), &QAction::triggered, this, [this] {
        // A text cursor returns the selection with U+2029 between paragraphs instead of a newline.
        // Left as it is, other programs would get that character where they expect a line break.
        m_ctx.clipboard.setText(m_memo3->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
        m_memo3->textCursor().removeSelectedText();
    });
    connect(m_numbersMenu->addAction(QStringLiteral("Kopyala")), &QAction::triggered, this, [this] {
        m_ctx.clipboard.setText(m_memo3->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
    });
    connect(m_numbersMenu->addAction(
                QStringLiteral("YAPIŞTIR | başka programlardan kopyalanan numaraları (word,excel, int...)")),
            &QAction::triggered, this, [this] { pasteNumbers(false); });
    connect(m_numbersMenu->addAction(
                QStringLiteral("YAPIŞTIR 2 | başka programlardan kopyalanan numaraları (word,excel, int...)")),
            &QAction::triggered, this, [this] { pasteNumbers(true); });
    m_numbersMenu->addSeparator();
    connect(m_numbersMenu->addAction(QStringLiteral("Numaraları Var olan bir gruptan AL")), &QAction::triggered, this,
            &TsmsForm::takeFromGroup);
    m_numbersMenu->addSeparator();
    connect(m_numbersMenu->addAction(QStringLiteral("Bu Numaraları Yeni Grup Olarak Kaydet")), &QAction::triggered, this,
            &TsmsForm::saveAsNewGroup);
    connect(m_numbersMenu->addAction(QStringLiteral("Bu Numaraları Varolan Bir Gruba Ekle")), &QAction::triggered, this,
            &TsmsForm::addToGroup);
    connect(m_memo3, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_numbersMenu->popup(m_memo3->viewport()->mapToGlobal(p)); });

    m_messageMenu = new QMenu(this);
    m_messageMenu->addAction(QStringLiteral("Kes"))->setEnabled(false);
    m_messageMenu->addAction(QStringLiteral("Kopyala"))->setEnabled(false);
    // Appends the clipboard as a new paragraph at the end of the message, wherever the cursor
    // stands, and does not replace a selection.
    connect(m_messageMenu->addAction(QStringLiteral("Yapıştır")), &QAction::triggered, this,
            [this] { m_memo1->appendPlainText(m_ctx.clipboard.text()); });
    connect(m_memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_messageMenu->popup(m_memo1->viewport()->mapToGlobal(p)); });
}

// The column names of the two tables serve both as menu captions and as placeholder names, so a
// new column in the schema appears here by itself. The staff fields start disabled;
// `enableFieldMenus` changes which of the two submenus can be used.
void TsmsForm::buildPlaceholderMenu()
{
    QMenu *hitap = m_messageMenu->addMenu(QStringLiteral("Hitap Ekle(KAyıtlı bilgilerden)"));
    connect(hitap->addAction(QStringLiteral("DÜN")), &QAction::triggered, this,
            [this] { insertPlaceholder(QStringLiteral("DÜN")); });
    connect(hitap->addAction(QStringLiteral("BUGÜN")), &QAction::triggered, this,
            [this] { insertPlaceholder(QStringLiteral("BUGÜN")); });
    m_studentFields = hitap->addMenu(QStringLiteral("Öğrenci Bilgisi"));
    for (const QString &f : schema::teldefteri.columnNames())
        connect(m_studentFields->addAction(f), &QAction::triggered, this, [this, f] { insertPlaceholder(f); });
    m_staffFields = hitap->addMenu(QStringLiteral("Personel Bilgisi"));
    for (const QString &f : schema::personel.columnNames())
        connect(m_staffFields->addAction(f), &QAction::triggered, this, [this, f] { insertPlaceholder(f); });
    m_staffFields->setEnabled(false);
}

// The submenus exist only after `buildPlaceholderMenu` has run; the null checks let a call before
// that pass without effect.
void TsmsForm::enableFieldMenus(bool students, bool staff)
{
    if (m_studentFields)
        m_studentFields->setEnabled(students);
    if (m_staffFields)
        m_staffFields->setEnabled(staff);
}

// Types the marked name into the message box, so the focus goes there first. `PlaceholderOpen` is
// also what `BitBtn1Click` and `testClick` look for to decide that a message is personalised.
void TsmsForm::insertPlaceholder(const QString &name)
{
    m_memo1->setFocus();
    sendKeys(keys::literal(textrules::PlaceholderOpen + name + textrules::PlaceholderClose), m_ctx.prompter, m_memo1);
}

void TsmsForm::fillReadyMenu()
{
    const QString folder = m_ctx.folder().dataDir();
    // The `lumo::` is needed, since inside the class the plain name means this method. `folder` is
    // captured by value because the callback runs at a later click, long after this method has
    // returned.
    lumo::fillReadyMenu(m_readyMenu, folder, this, [this, folder](const QString &caption) {
        requireFile([&] { setMessage(loadReadyMessage(folder, caption)); });
    });
}

void TsmsForm::saveReady()
{
    requireFile([this] {
        // An empty result means that nothing was saved, so the menu is built again only when there
        // is a new entry to show.
        if (!saveReadyMessage(m_ctx.folder(), message(), m_ctx.prompter).isEmpty())
            fillReadyMenu();
    });
}

void TsmsForm::fillHistoryMenu()
{
    m_historyMenu->clear();
    for (const QString &text : ayir(m_gecmis)) {
        // A menu entry is one line of at most 80 characters, so line breaks become spaces:
        // "A\r\nB" shows as A, two spaces, B. The action captures the full text, and choosing it
        // puts back the whole message with its breaks.
        QAction *a = m_historyMenu->addAction(QString(text).replace(u'\r', u' ').replace(u'\n', u' ').left(80));
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, [this, text] { setMessage(text); });
    }
}

// Runs a job that may fail on a file and leaves telling the user to `tellErrors`. Callers here
// ignore the returned bool, so what follows a call does not depend on whether the file was
// written.
bool TsmsForm::requireFile(const std::function<void()> &job)
{
    return tellErrors(m_ctx.prompter, job);
}

// ---------------------------------------------------------------------------------------------
// Boxes

QString TsmsForm::numbers() const
{
    return m_memo3->toPlainText();
}

void TsmsForm::setNumbers(const QString &text)
{
    // A long list is costly to lay out again: only a changed text is put back.
    if (m_memo3->toPlainText() != text)
        m_memo3->setPlainText(text);
}

// Gives the text with "\r\n" for each line break, the form that is counted, sent, compared and
// kept in the history. "A\nB" is 3 characters in the box and 4 here, so lengths have to be taken
// from this method and not from the box.
QString TsmsForm::message() const
{
    QString t = m_memo1->toPlainText();
    t.replace(u'\n', QStringLiteral("\r\n"));
    return t;
}

void TsmsForm::setMessage(const QString &text)
{
    m_memo1->setPlainText(shownLineBreaks(text));
}

void TsmsForm::loadMessageFile(const QString &path)
{
    requireFile([this, &path] { setMessage(textfile::read(path).text); });
}

// Runs on each change of the message or the sender definition and on the option boxes that affect
// the count. It cuts an overlong text, then shows the count and sets the opt-out box from what the
// text contains.
void TsmsForm::Memo1Change()
{
    // `setMessage` below changes the box and so brings control back here. The flag makes that
    // inner call return at once; without it the cut text would be counted twice and its warning
    // could show twice.
    if (m_inChange)
        return;
    m_inChange = true;
    // The box holds at most 612 characters, line breaks counted as two.
    QString text = message();
    if (text.size() > textrules::LongLimit) {
        text = text.left(textrules::LongLimit);
        // The cut can fall between the two characters of a line break. If the 612th character is a
        // "\r", its "\n" is lost, so the "\r" goes too and 611 characters remain instead of half a
        // break.
        if (text.endsWith(u'\r'))
            text.chop(1);
        setMessage(text);
        // Putting a new text in the box moves the cursor to the start. Someone typing at the limit
        // would otherwise go on at the top of the message.
        m_memo1->moveCursor(QTextCursor::End);
    }
    const CountDisplay d = countDisplay(text, m_edit3->text(), m_checkBox1->isChecked(), m_checkBox2->isChecked());
    m_label9->setText(d.label);
    QPalette pal = m_label9->palette();
    pal.setColor(QPalette::Window, d.highlight ? QColor(255, 220, 120) : palette().color(QPalette::Window));
    m_label9->setPalette(pal);
    // The id of the last sending, set by `showResult`, belongs to the text that was sent; a change
    // makes it a different message, so the id is dropped.
    m_sonsmsno = 0;
    m_checkBox3->setChecked(d.optOut);
    // Cleared before the warning is shown, so that a change of the text while the prompter is
    // running is still counted.
    m_inChange = false;
    if (!d.warning.isEmpty())
        m_ctx.prompter.info(d.warning);
}

int TsmsForm::secilenAdet() const
{
    return m_main ? m_main->secim().secilenAdet : 0;
}

// Puts the list through the box check and shows the result in the box and the count label. A null
// `from` means the box's present text; any other value is checked instead of it and replaces it.
// Returns true when numbers were dropped, which `saveAsNewGroup` takes as a reason to stop.
bool TsmsForm::normaliseAndValidate(bool showChangedMessage, const QString &from)
{
    const NumbersCheck c = m_checks->numbersBox(from.isNull() ? numbers() : from, secilenAdet(), showChangedMessage);
    m_label12->setText(c.label);
    setNumbers(c.list);
    return c.dropped;
}

void TsmsForm::numbersCheck()
{
    normaliseAndValidate(true);
}

// Checks the numbers when the focus leaves their box. Opening a menu is left out because the check
// may put a new text in the box, which would lose the selection that "Kes" and "Kopyala" work on.
// The event still goes to the base class, so the box handles its loss of focus as usual.
bool TsmsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_memo3 && event->type() == QEvent::FocusOut) {
        auto *fe = static_cast<QFocusEvent *>(event);
        // A menu of the box itself is no leaving.
        if (fe->reason() != Qt::PopupFocusReason)
            numbersCheck();
    }
    return QDialog::eventFilter(watched, event);
}

void TsmsForm::pasteNumbers(bool second)
{
    // The ";" keeps the last number in the box and the first pasted one from running together into
    // one long number.
    setNumbers(numbers() + u';' + m_ctx.clipboard.text());
    if (second) {
        QString t = numbers();
        // The second way of pasting joins numbers written in groups: "505 111 22 33" becomes one
        // run of digits. It needs another separator than a space between the numbers, or they
        // would be joined as well.
        t.remove(u' ');
        setNumbers(t);
        normaliseAndValidate(true);
        return;
    }
    // This and the two boxes like it below show the length of the text in characters, after
    // pasting, after normalising and after validating. Two ten-digit numbers with one separator
    // between them give 21, not 2.
    m_ctx.prompter.info(QString::number(numbers().size()));
    const NormalisedList n = yazimiGecerlihalegetir(numbers());
    m_label12->setText(n.label);
    setNumbers(n.list);
    m_ctx.prompter.info(QString::number(numbers().size()));
    const ValidatedList v = gecerlinolar(n.list, secilenAdet(), m_ctx.prompter);
    // With `leftUnchanged` set, the validated list is not used, and the box and label keep the
    // normalised result from above.
    if (!v.leftUnchanged) {
        m_label12->setText(v.label);
        setNumbers(v.list);
    }
    m_ctx.prompter.info(QString::number(numbers().size()));
    if (v.gecersizVar)
        m_ctx.prompter.info(compose::MsgNumbersDropped);
}

void TsmsForm::SpeedButton12Click()
{
    fillOriginators(m_comboBox1, m_gateway, m_ctx);
}

void TsmsForm::SpeedButton4Click()
{
    if (auto last = readLastMessage(m_ctx.folder()))
        setMessage(*last);
}

// Keeps the message in `m_ms` before filling it, so a failed fill loses nothing. Showing the
// filled text runs `Memo1Change`: the count follows the filled length, and a result over the limit
// is cut in the box, while `m_ms` stays whole for `previewReleased`.
void TsmsForm::previewPressed()
{
    m_ms = message();
    try {
        setMessage(hitapDoldur(m_ms, m_ctx.store.teldefteri(), m_ctx.clock));
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
    }
}

void TsmsForm::previewReleased()
{
    setMessage(m_ms);
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

int TsmsForm::smsHazirla(const QString &no, bool onBirthdays)
{
    if (m_main)
        m_main->TimerYenile()->stop();
    m_sonsmsno = 0;
    // The list as the caller gave it. `personalisedSend` compares it with the box and refuses to
    // go on if the numbers were changed since.
    m_orjinalgonderim = no;
    m_dateTimePicker1->setDateTime(m_ctx.clock.now());
    m_speedButton11->setEnabled(false);
    setBirthdayMode(onBirthdays);
    // The box gets the checked list at once: a list of 5,000 is laid out once, not twice (and
    // not at all when the same list comes again).
    if (no.isEmpty()) {
        // An empty list cannot go through the other branch: if it is null, `normaliseAndValidate`
        // would read the box instead and keep the numbers of the previous showing. Clearing the
        // box first rules that out.
        setNumbers(no);
        numbersCheck();
    } else {
        normaliseAndValidate(true, no);
    }
    exec();
    // The window object is used again, so the birthday display is undone here; otherwise a later
    // `showWithCurrentContent` would still open in birthday mode.
    setBirthdayMode(false);
    if (m_main)
        m_main->TimerYenile()->start();
    return 0;
}

// `m_birthdays` sends `BitBtn1Click` down the birthday path, and the rest makes the window match
// it. The "now" button is hidden and the calendar closed, as neither a date nor the present moment
// has a meaning there.
void TsmsForm::setBirthdayMode(bool on)
{
    m_birthdays = on;
    m_birthdayNote->setVisible(on);
    m_speedButton11->setVisible(!on);
    // Only the time of day counts: the day is each student's birthday.
    m_dateTimePicker1->setDisplayFormat(on ? QStringLiteral("HH:mm") : QStringLiteral("dd MMMM yyyy dddd HH:mm"));
    m_dateTimePicker1->setCalendarPopup(!on);
    if (on)
        m_dateTimePicker1->setTime(birthdays::DefaultTime);
}

// Fills both boxes without opening the window; `showWithCurrentContent` then shows them as they
// are, without the resets of `smsHazirla`.
void TsmsForm::setResend(const QString &numbersText, const QString &messageText)
{
    setNumbers(numbersText);
    setMessage(messageText);
}

void TsmsForm::showWithCurrentContent()
{
    exec();
}

void TsmsForm::saveOnClose()
{
    requireFile([this] {
        const QString note = m_memo2->toPlainText();
        if (m_writtenNote != note) {
            writeNote(m_ctx.folder(), note);
            // Set only after the write has returned. A write that throws leaves the old value, so
            // the next close tries again; it also skips `saveHistory` for this close.
            m_writtenNote = note;
        }
        saveHistory();
    });
}

void TsmsForm::saveHistory()
{
    // Each write waits for the disk (a saved file is synced): what the file holds already is
    // not written again, as at the close after a sending.
    if (m_writtenHistory == m_gecmis)
        return;
    writeHistory(m_ctx.folder(), m_gecmis);
    m_writtenHistory = m_gecmis;
}

// Closing by the window's frame, by Escape or by `reject()` all end in `done`, so saving here
// covers each of them.
void TsmsForm::done(int r)
{
    saveOnClose();
    QDialog::done(r);
}

// The base class turns the close into `reject()`, which leads to `done` and its saving. Saving
// here as well would do the work twice.
void TsmsForm::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Sending

void TsmsForm::showSending(bool on)
{
    m_panel1->setVisible(on);
}

void TsmsForm::showWaiting()
{
    showSending(true);
    setStatus(compose::MsgWaiting);
}

void TsmsForm::setStatus(const QString &text)
{
    m_label7->setText(text);
}

// Gives the delivery time in the form the request needs, or an empty text when `ilktarih` returns
// none. For a scheduled sending it also tells the user the time, so callers ask for it once per
// sending.
QString TsmsForm::deliveryPart()
{
    const QDateTime when = m_dateTimePicker1->dateTime();
    const auto part = gateway::ilktarih(when, m_ctx.clock);
    if (part)
        m_ctx.prompter.info(gateway::scheduledMessage(when));
    return part.value_or(QString());
}

// Runs the checks in order and then takes one of three ways: birthday, personalised or plain. A
// check that fails returns before a request is made. Birthday mode is tested before the
// placeholders, so it also takes messages that contain them.
void TsmsForm::BitBtn1Click()
{
    // A click while a sending is under way (its request's event loop) starts no second one.
    if (!m_checks->idle(*m_sendRun))
        return;
    m_cevaplandi = true;
    if (!m_checks->account(m_ctx.account))
        return;
    numbersCheck();
    if (!m_checkBox4->isChecked()) {
        const QString replaced = degis(message());
        // Without the Turkish option, letters are replaced first. The new text goes into the box
        // and the click ends there, so the user sees what will be sent; the next click finds
        // nothing left to replace and goes on.
        if (replaced != message()) {
            setMessage(replaced);
            m_ctx.prompter.info(textrules::MsgLettersReplaced);
            return;
        }
    }
    // Done before the remaining checks and written at once, so the message is in the history even
    // if the password or the list stops the sending.
    m_gecmis = addToHistory(m_gecmis, message());
    requireFile([this] { saveHistory(); });
    if (m_birthdays) {
        birthdaySend();
        return;
    }
    if (message().contains(textrules::PlaceholderOpen)) {
        personalisedSend();
        return;
    }
    if (!keepLastMessageAndCheckPassword())
        return;
    // The last argument asks for the definition in front: with "Sonuna" ticked it is false and the
    // definition goes at the end. The box keeps the message without it, so a second click does not
    // add it twice.
    const QString text = withSenderDefinition(message(), m_edit3->text(), m_checkBox1->isChecked(),
                                              !m_radioButton1->isChecked());

    const NumbersCheck v = m_checks->beforeSend(numbers(), secilenAdet());
    if (!v.label.isEmpty())
        m_label12->setText(v.label);
    // The checked list goes back into the box even when the check failed, so the user sees which
    // numbers are left.
    setNumbers(v.list);
    if (!v.ok || !m_checks->notRepeated(message(), v.list))
        return;
    // Comes after the checks, because it may tell the user about a scheduled time, which would
    // mislead if the sending were then refused.
    const QString ilktarih = deliveryPart();

    showSending(true);
    setStatus(compose::MsgWaiting);
    // The run gets the text with the sender definition in the request, and the message as typed
    // beside it.
    showResult(m_sendRun->plain(plainRequest(text, v.list, ilktarih), message()));
    rememberHeaderChoice();
}

// Writes the message to disk first, because a failed password check closes the window.
// `SpeedButton4Click` can read it back. Returns false once the window is closing, and the caller
// must then stop.
bool TsmsForm::keepLastMessageAndCheckPassword()
{
    requireFile([this] { writeLastMessage(m_ctx.folder(), message()); });
    if (m_checks->password(m_ctx.account))
        return true;
    showSending(false);
    reject();
    return false;
}

// Sends a text in which each recipient gets values of their own. The walk over the main window's
// rows gives both the numbers and the values, so the box serves only as a check on them.
void TsmsForm::personalisedSend()
{
    if (m_cevaplandi && numbers() != m_orjinalgonderim) {
        m_ctx.prompter.info(personalised::MsgNumbersChanged);
        return;
    }
    if (!keepLastMessageAndCheckPassword())
        return;
    showSending(true);
    CodedMessage coded;
    PersonalisedWalk walk;
    if (!walkPersonalised(coded, walk))
        return;
    const QString ilktarih = deliveryPart();
    // The values belong to the numbers by their place in the walk, so the box must hold exactly
    // the same text. The same two numbers in the other order are refused too, as are numbers added
    // by hand.
    if (walk.to != numbers()) {
        m_ctx.prompter.info(personalised::MsgListsDiffer);
        return;
    }
    if (!m_checks->notRepeated(message(), walk.to)) {
        showSending(false);
        return;
    }
    setStatus(compose::MsgWaiting);
    showResult(m_sendRun->personalised(personalisedRequest(walk.text, walk.to, ilktarih, coded), walk.values, message()));
}

// Codes the message, then collects numbers and values from the list of the main window's open tab:
// 0 for students, 1 for staff. Returns false after a coding error, a `DataError` or a stopped
// walk; the error itself has been shown by then.
bool TsmsForm::walkPersonalised(CodedMessage &coded, PersonalisedWalk &walk)
{
    // The option buttons do not apply here: the definition goes at the end.
    const QString text = withSenderDefinition(message(), m_edit3->text(), m_checkBox1->isChecked(), false);
    coded = hitapKodla(text, m_ctx.clock);
    if (!coded.ok) {
        m_ctx.prompter.info(coded.error);
        return false;
    }
    // Needed for the case that no walk runs: with another tab, or no main window (`tab` is -1),
    // `walk` keeps this text and its initial `to`. The walks below replace the whole struct.
    walk.text = coded.text;
    const int tab = m_main ? m_main->currentTab() : -1;
    try {
        if (tab == 0)
            walk = walkStudents(m_ctx.store.teldefteri(), m_main->secim().aktiftelefon, coded.text, coded.alanAdlari,
                                m_ctx.prompter);
        else if (tab == 1)
            walk = walkStaff(m_ctx.store.personel(), coded.text, coded.alanAdlari, m_ctx.prompter);
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
        return false;
    }
    return !walk.stopped;
}

// Sends one message to the number from the settings. Unlike `BitBtn1Click` it adds nothing to the
// history, does not check the list in the box, and leaves the window open when the password check
// fails.
void TsmsForm::testClick()
{
    if (!m_checks->idle(*m_sendRun) || !m_checks->account(m_ctx.account))
        return;
    if (message().trimmed().isEmpty()) {
        m_ctx.prompter.info(testsend::MsgNothing, testsend::Title);
        return;
    }
    QString text;
    if (message().contains(textrules::PlaceholderOpen)) {
        CodedMessage coded;
        PersonalisedWalk walk;
        if (!walkPersonalised(coded, walk))
            return;
        if (walk.to.isEmpty()) {
            m_ctx.prompter.info(testsend::MsgNothing, testsend::Title);
            return;
        }
        // Index 0 is the first recipient of the walk, so the test shows that person's values
        // filled into the text.
        text = testsend::filledFor(walk.text, walk.values, 0);
    } else {
        text = withSenderDefinition(message(), m_edit3->text(), m_checkBox1->isChecked(), !m_radioButton1->isChecked());
    }
    const std::optional<QString> number = testsend::number(*m_ctx.settings, m_ctx.prompter);
    if (!number || !m_checks->password(m_ctx.account))
        return;
    showSending(true);
    setStatus(compose::MsgWaiting);
    // The recipient is passed separately, and the empty `ilktarih` leaves out the delivery time,
    // even when a later time is set in the window.
    const SendResult r = testsend::plain(*m_sendRun, plainRequest(text, {}, {}), *number, message());
    // The list, its sending id and the window stay as they were for the real sending.
    if (m_main && r.anyAccepted())
        m_main->sendingAccepted(r.credit);
    setStatus(r.count(PartState::Accepted) + r.count(PartState::Refused) > 0 ? compose::MsgAnswered : QString());
    showSending(false);
}

// Collects the account, the option boxes and the chosen header in one request. Text, recipients
// and time are parameters, because the real sending and the test give different ones.
gateway::PlainSend TsmsForm::plainRequest(const QString &text, const QString &to, const QString &ilktarih) const
{
    gateway::PlainSend r;
    r.kadi = m_ctx.account.kullaniciAdi;
    r.sf = m_ctx.account.sifre;
    r.gonderen = m_comboBox1->currentText();
    r.ack = m_aciklama;
    r.optOut = m_checkBox3->isChecked();
    r.msjj = text;
    r.ilktarih = ilktarih;
    r.headerMarked = m_radioButton3->isChecked();
    r.turkish = m_checkBox4->isChecked();
    r.to = to;
    return r;
}

// Here `gonderen` comes from the account; `m_comboBox1` and the opt-out, Turkish and header boxes
// are not read. `nameList` has to come from the same coding as `text`, since it names the fields
// the text refers to.
gateway::PersonalisedSend TsmsForm::personalisedRequest(const QString &text, const QString &to, const QString &ilktarih,
                                                        const CodedMessage &coded) const
{
    gateway::PersonalisedSend r;
    r.kadi = m_ctx.account.kullaniciAdi;
    r.sf = m_ctx.account.sifre;
    r.gonderen = m_ctx.account.kadi;
    r.msjj = text;
    r.to = to;
    r.ilktarih = ilktarih;
    r.nameList = coded.nameList();
    return r;
}

void TsmsForm::rememberHeaderChoice()
{
    m_ctx.settings->writeRegistryBool(QStringLiteral("gond_ekle1"), m_radioButton1->isChecked());
    m_ctx.settings->writeRegistryBool(QStringLiteral("gond_ekle2"), m_radioButton3->isChecked());
}

// A refused part counts as an answer too: with 0 accepted and 1 refused, the status says that an
// answer came, but the main window is not told of a sending. With neither, the status is cleared.
void TsmsForm::showResult(const SendResult &result)
{
    m_sonsmsno = result.lastLogId();
    if (m_main && result.anyAccepted())
        m_main->sendingAccepted(result.credit);
    const bool answered = result.count(PartState::Accepted) + result.count(PartState::Refused) > 0;
    setStatus(answered ? compose::MsgAnswered : QString());
    showSending(false);
}

// ---------------------------------------------------------------------------------------------
// Groups

void TsmsForm::saveAsNewGroup()
{
    const auto name = m_ctx.prompter.input(QStringLiteral("Yeni Grup"),
                                           QStringLiteral("Oluşturulacak yeni grubun adını giriniz?"));
    // No value means the user cancelled, which passes silently; an empty name was confirmed and
    // gets a message.
    if (!name)
        return;
    if (name->isEmpty()) {
        m_ctx.prompter.info(compose::MsgEmptyGroupName);
        return;
    }
    // When numbers are dropped nothing is saved, but the box already holds the shortened list, so
    // the user can look at it and save again.
    if (normaliseAndValidate(false)) {
        m_ctx.prompter.info(compose::MsgGroupCancelled);
        return;
    }
    TableView &g = m_ctx.store.gruplar();
    try {
        if (!g.isOpen())
            g.open();
        g.append();
        g.setValue(u"Grupadi", *name);
        g.setValue(u"Telefonlar", numbers());
        g.setValue(u"telAdedi", telAdedi(numbers()));
        g.post();
    } catch (const DataError &e) {
        // Gives up the half-filled new row, so that it is not left pending in the table that other
        // windows share.
        g.cancel();
        m_ctx.prompter.info(e.message());
        return;
    }
    m_ctx.prompter.info(m_label12->text() + QStringLiteral(" telefon numarası, Yeni grup olarak kaydedildi, "));
}

// Merges the box into the group that `choose` left as the table's current row; the number box
// itself is not changed.
void TsmsForm::addToGroup()
{
    if (!m_groupChooser->choose(QStringLiteral("Numaraların ekleneceği grubu seçerek, TAMAM deniyiz.")))
        return;
    TableView &g = m_ctx.store.gruplar();
    try {
        // Old and new numbers are checked together as one list, before `edit()`, so the row is not
        // in edit state while the prompter may be asking.
        const NormalisedList n = yazimiGecerlihalegetir(g.text(u"Telefonlar") + u';' + numbers());
        const ValidatedList v = gecerlinolar(n.list, secilenAdet(), m_ctx.prompter);
        const QString list = v.leftUnchanged ? n.list : v.list;
        g.edit();
        g.setValue(u"Telefonlar", list);
        // Counted from the merged list being stored, so the row's count and its numbers stay in
        // step.
        g.setValue(u"telAdedi", telAdedi(list));
        g.post();
        m_ctx.prompter.info(QStringLiteral("Numaralar ") + g.text(u"Grupadi") +
                            QStringLiteral(" grubuna eklendi, grupta toplam ") + g.text(u"telAdedi") +
                            QStringLiteral(" adet numara oldu"));
    } catch (const DataError &e) {
        g.cancel();
        m_ctx.prompter.info(e.message());
    }
}

void TsmsForm::takeFromGroup()
{
    if (!m_groupChooser->choose(QStringLiteral("Numaralarını seçmek istediğiniz gruba tıklayarak TAMAM deniyiz.")))
        return;
    // Replaces the box's list rather than adding to it. The group's text goes in as stored; it is
    // checked when the focus next leaves the box, or at the latest when sending.
    setNumbers(m_ctx.store.gruplar().text(u"Telefonlar"));
}

} // namespace lumo
