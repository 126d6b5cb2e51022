// "Günlük Devamsızlık Bildirimi İlköğretim ve lise(Ayrıntılı rapordan)": one day of e-Okul's detailed
// absence report into the absence list, ticked and notified.
// Logic: src/absence/absencelist.*, src/absence/noticesender.*; test:
// tests/ui/absence/absence_window_test.cpp.
#include "ui/absence/tfdevamilk.h"

#include "ui/widgets/gridmodel.h"
#include "ui/absence/noticestep.h"
#include "ui/main/tform1.h"
#include "ui/widgets/uihelpers.h"

#include "absence/absencetypes.h"
#include "absence/noticesender.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/tableview.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo {

namespace {} // namespace

// m_steps is constructed from m_list, and members are initialised in the order the class declares
// them, so m_list must stay declared before m_steps.
TfDevamIlk::TfDevamIlk(AppContext &ctx, SendRun &sendRun, TForm1 *main, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_main(main),
      m_sender(ctx.store, *ctx.settings, ctx.prompter, ctx.clock, ctx.account, sendRun), m_list(ctx.store, *ctx.settings),
      m_steps(m_list, ctx.store.contacts(), ctx.prompter)
{
    setObjectName(QStringLiteral("fDevamIlk"));
    setWindowTitle(QStringLiteral("Günlük Devamsızlık Bildirimi İlköğretim ve lise(Ayrıntılı rapordan)"));
    setModal(true);
    buildUi();

    // Needs buildUi() to have run, since that creates both m_edit1 and m_step.
    m_edit1->setText(m_step->restoreChoices(ChoiceFile::Detailed, QStringLiteral("gond_ekle3")));
    connect(m_step, &NoticeStep::sendClicked, this, [this] { SpeedButton4Click(); });
    connect(m_step, &NoticeStep::testClicked, this, [this] { SpeedButton4Click(true); });
    m_step->follow(m_sender);
    // The first steps are small; the window grows when the list to tick comes (growTo).
    resize(sizeHint());
}

TfDevamIlk::~TfDevamIlk() = default;

// Puts the two small steps on the left and the header with the tabs on the right. The tabs are
// filled here but stay hidden until SpeedButton2Click has confirmed a day, so neither ticking nor
// sending can be reached before then.
void TfDevamIlk::buildUi()
{
    auto *outer = new QHBoxLayout(this);
    auto *steps = new QVBoxLayout;
    outer->addLayout(steps, 2);
    steps->addWidget(buildReportStep());
    steps->addWidget(buildDateStep());
    steps->addStretch();

    // The tabs: the list to tick, then the sending.
    auto *right = new QVBoxLayout;
    outer->addLayout(right, 5);
    m_panel5 = new QLabel(this);
    m_panel5->setObjectName(QStringLiteral("Panel5"));
    m_panel5->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    right->addWidget(m_panel5);
    m_pageControl1 = new QTabWidget(this);
    m_pageControl1->setObjectName(QStringLiteral("PageControl1"));
    right->addWidget(m_pageControl1, 1);
    right->addStretch(); // keeps the header at the top while the tabs are hidden
    m_pageControl1->addTab(buildTickPage(), QStringLiteral("Öğrenci Seçimi >> >"));

    // No save caption is given, so the template save button shows an icon. The one-SMS and
    // ask-each choices are not offered, and options() reports both as false.
    NoticeStep::Features f;
    f.typesNote = true;
    f.sendTime = true;
    f.sendCaption = QStringLiteral("4/4 Bildirimleri GÖNDER ");
    m_step = new NoticeStep(m_ctx, f, m_pageControl1);
    m_pageControl1->addTab(m_step, QStringLiteral("SMS Gönderimi >> >"));
    m_pageControl1->hide();
}

// Sets m_edit1, which reportPath() reads and the constructor fills, so it must run before either
// is used.
QWidget *TfDevamIlk::buildReportStep()
{
    const ReportFileStep step1 = makeReportFileStep(
        this,
        QStringLiteral("E-okuldaki [ Öğrenci devamsızlık Ayrıntılı -Devamsızlık raporu AYRINTILI ], dosyasının "
                       "kaydedilmiş hali olmalıdır."),
        QStringLiteral("1/4 Devam >> >"));
    m_panel1 = step1.panel;
    m_edit1 = step1.edit1;
    // This window's help link leads nowhere: plain grey text, not a link.
    step1.help->setText(QStringLiteral("Bildirimi nasıl yapacagınız konusunda yardım almak için tıklayınız"));
    step1.help->setTextFormat(Qt::PlainText);
    step1.help->setEnabled(false);
    connect(step1.browse, &QPushButton::clicked, this, &TfDevamIlk::SpeedButton1Click);
    connect(step1.next, &QPushButton::clicked, this, &TfDevamIlk::SpeedButton3Click);
    return m_panel1;
}

QWidget *TfDevamIlk::buildDateStep()
{
    m_panel2 = new QWidget(this);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    auto *p2 = new QVBoxLayout(m_panel2);
    QLabel *l2 = stepHeading(QStringLiteral("2. Devamsızlık tarihini seçiniz..."), m_panel2);
    p2->addWidget(l2);
    auto *dateRow = new QHBoxLayout;
    auto *back = makeButton(QStringLiteral("<"), QStringLiteral("SpeedButton9"), m_panel2);
    back->setAccessibleName(QStringLiteral("Bir gün geri"));
    m_dateTimePicker1 = new QDateEdit(m_panel2);
    m_dateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    // Fixes the month and day names to Turkish whatever the language of the system.
    m_dateTimePicker1->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    m_dateTimePicker1->setDisplayFormat(QStringLiteral("d MMMM yyyy dddd"));
    m_dateTimePicker1->setCalendarPopup(true);
    l2->setBuddy(m_dateTimePicker1);
    auto *forward = makeButton(QStringLiteral(">"), QStringLiteral("SpeedButton10"), m_panel2);
    forward->setAccessibleName(QStringLiteral("Bir gün ileri"));
    dateRow->addWidget(back);
    dateRow->addWidget(m_dateTimePicker1, 1);
    dateRow->addWidget(forward);
    p2->addLayout(dateRow);
    auto *confirm = makeButton(QStringLiteral("2/4 Tarihi Onaylıyorum >> >>"), QStringLiteral("SpeedButton2"), m_panel2);
    p2->addWidget(confirm);
    // Stays hidden until SpeedButton3Click has opened a report.
    m_panel2->hide();
    connect(back, &QPushButton::clicked, this, &TfDevamIlk::SpeedButton9Click);
    connect(forward, &QPushButton::clicked, this, &TfDevamIlk::SpeedButton10Click);
    connect(confirm, &QPushButton::clicked, this, &TfDevamIlk::SpeedButton2Click);
    return m_panel2;
}

QWidget *TfDevamIlk::buildTickPage()
{
    auto *page = new QWidget(m_pageControl1);
    auto *lay = new QVBoxLayout(page);
    lay->addWidget(new QLabel(QStringLiteral("Bildirmek istediğiniz devamsızlıkları seçiniz"), page));
    const AbsenceGrid absences = makeAbsenceGrid(page, m_ctx.store.devamBuffer(), 60);
    m_model = absences.model;
    m_grid = absences.grid;
    // The signal comes for a click on any cell; DBGrid1CellClick picks out those in the tick
    // column.
    connect(m_grid, &QTableView::clicked, this, &TfDevamIlk::DBGrid1CellClick);
    lay->addWidget(m_grid, 1);
    auto *filterRow = new QHBoxLayout;
    m_comboBox1 = new QComboBox(page);
    m_comboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Editable, so a class prefix other than the listed 1 to 14 can be typed as well.
    m_comboBox1->setEditable(true);
    for (int i = 1; i <= 14; ++i)
        m_comboBox1->addItem(QString::number(i));
    // Must follow the loop: adding the first item to an empty combo box makes it current and would
    // replace this prompt with "1".
    m_comboBox1->setEditText(QStringLiteral("Sınıf seçin"));
    m_comboBox1->setAccessibleName(QStringLiteral("Sınıf seçin"));
    m_comboBox1->setMinimumWidth(110);
    filterRow->addWidget(m_comboBox1);
    auto *filter = makeButton(QStringLiteral("Süz"), QStringLiteral("SpeedButton11"), page);
    filter->setToolTip(QStringLiteral("Yalnız seçilen sınıfla başlayan sınıfların devamsızlıklarını gösterir"));
    connect(filter, &QPushButton::clicked, this, &TfDevamIlk::SpeedButton11Click);
    filterRow->addWidget(filter);
    auto *unknown = makeButton(QStringLiteral("Sınıfı Tespit edilemeyenleri çıkart"), QStringLiteral("SpeedButton12"), page);
    connect(unknown, &QPushButton::clicked, this, &TfDevamIlk::SpeedButton12Click);
    filterRow->addWidget(unknown);
    filterRow->addStretch();
    auto *next3 = makeButton(QStringLiteral("3/4 Öğrenciler Seçildi, DEVAM >> >"), QStringLiteral("SpeedButton8"), page);
    connect(next3, &QPushButton::clicked, this, &TfDevamIlk::SpeedButton8Click);
    filterRow->addWidget(next3);
    lay->addLayout(filterRow);
    return page;
}

void TfDevamIlk::showModal()
{
    exec();
}

QString TfDevamIlk::reportPath() const
{
    return m_edit1->text().trimmed();
}

void TfDevamIlk::setHeader(const QString &text)
{
    m_panel5->setText(text);
}

QDate TfDevamIlk::chosenDay() const
{
    return m_dateTimePicker1->date();
}

void TfDevamIlk::setChosenDay(const QDate &day)
{
    m_dateTimePicker1->setDate(day);
}

void TfDevamIlk::SpeedButton1Click()
{
    // The dialog is given the folder of the present path to start from, and an empty answer keeps
    // that path.
    const QString path = m_ctx.prompter.openFile(absence::ExcelFilterDetailed, QFileInfo(reportPath()).absolutePath());
    if (!path.isEmpty())
        m_edit1->setText(path);
}

void TfDevamIlk::SpeedButton3Click()
{
    // Read once, so that the day the report is opened for and the day put in the date box are the
    // same, even around midnight.
    const QDate today = m_ctx.clock.today();
    const auto rows = m_steps.open(reportPath(), today);
    // On failure neither the date, the header nor the stored row count changes.
    if (!rows)
        return;
    m_dateTimePicker1->setDate(today);
    // Kept because the header is built again from this count after a tick, when the report is not
    // read again.
    m_dayRows = *rows;
    setHeader(absence::todayHeader(*rows));
    m_panel2->show();
}

void TfDevamIlk::SpeedButton9Click()
{
    // Goes through the date box, so the chosen day is kept in one place only. addDays carries over
    // months and years: one day back from 1 January is 31 December.
    m_dateTimePicker1->setDate(chosenDay().addDays(-1));
}

void TfDevamIlk::SpeedButton10Click()
{
    m_dateTimePicker1->setDate(chosenDay().addDays(1));
}

// Takes the chosen day into the list and, if that succeeds, opens the tabs on the tick page. It
// can be repeated with another day; the header and the row count then follow the new one.
void TfDevamIlk::SpeedButton2Click()
{
    // Runs before the confirmation, so the send time is set to the present moment even if
    // confirm() gives nothing. Confirming a day again also replaces a later send time the user had
    // entered.
    m_step->setSendTime(m_ctx.clock.now());
    const auto counts = m_steps.confirm(chosenDay());
    if (!counts)
        return;
    // Replaces the count stored by SpeedButton3Click with the one for the confirmed day, which
    // DBGrid1CellClick goes on using.
    m_dayRows = counts->sheetRows;
    setHeader(AbsenceList::rowsChosenText(m_dayRows));
    // The tick page is selected before the tabs appear, so a repeated confirmation does not open
    // on the sending page left from before.
    m_pageControl1->setCurrentIndex(0);
    m_pageControl1->show();
    growTo(this, QSize(980, 640));
}

void TfDevamIlk::DBGrid1CellClick(const QModelIndex &index)
{
    // The grid's column number is translated to the table's before the comparison, because the two
    // need not be the same. Clicks outside the "sec" column do nothing.
    if (!index.isValid() || m_model->tableColumn(index.column()) != m_list.view().columnIndex(u"sec"))
        return;
    try {
        m_list.toggle(index.row());
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
        // Leaves early so that a tick that could not be changed does not alter the header.
        return;
    }
    // Also puts the chosen-rows text back if opening a report again had replaced the header.
    setHeader(AbsenceList::rowsChosenText(m_dayRows));
}

void TfDevamIlk::SpeedButton11Click()
{
    try {
        // The filter runs first, as the argument, and the message then tells how many rows are
        // left. If it throws, the error text is shown in place of that count.
        m_ctx.prompter.info(AbsenceList::rowsLeftText(m_list.filterByClassPrefix(m_comboBox1->currentText())));
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
    }
}

void TfDevamIlk::SpeedButton12Click()
{
    try {
        // Works like the class filter: hide first, then report the rows left, or the error if the
        // list could not be changed.
        m_ctx.prompter.info(AbsenceList::rowsLeftText(m_list.hideUnknownClass()));
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
    }
}

void TfDevamIlk::SpeedButton8Click()
{
    // Only changes the tab; it does not check that a row is ticked.
    m_pageControl1->setCurrentWidget(m_step);
}

// Runs the real sending or the test from the absence list, not directly from the report's rows.
void TfDevamIlk::SpeedButton4Click(bool test)
{
    // The list is connected only if it is not open yet; && skips the attempt otherwise. If
    // connecting fails, nothing is sent.
    if (!m_list.isOpen() && !m_list.connect(m_ctx.prompter))
        return;
    ListNoticeSource source(m_list.view());
    std::optional<NoticeSender::Request> r = m_step->request(NoticeWindow::Detailed, test);
    // Stops here when a test was asked for and there is no test number.
    if (!r)
        return;
    // The step cannot fill in the report path, because the box belongs to this window.
    r->reportPath = reportPath();
    const NoticeSender::Outcome o = m_sender.run(source, *r);
    if (!test) // a test leaves the list and the template for the real sending
        m_step->setRecipientBox(o.recipients);
    // Runs for an accepted test as well and hands on the credit from the outcome. The main window
    // may be null.
    if (o.accepted && m_main)
        m_main->sendingAccepted(o.credit);
}

} // namespace lumo
