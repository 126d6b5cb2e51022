// "Günlük Devamsızlık Bildirimi": notices sent straight from the rows of e-Okul's in-day absence report.
// Logic: src/absence/noticesender.*, src/absence/dailyimport.*; test:
// tests/ui/absence/absence_window_test.cpp.
#include "ui/absence/tfdevam.h"

#include "ui/absence/noticestep.h"
#include "ui/widgets/sheetmodel.h"
#include "ui/main/tform1.h"

#include "absence/absencetypes.h"
#include "core/context.h"
#include "core/settings.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo {

TFdevam::TFdevam(AppContext &ctx, SendRun &sendRun, TForm1 *main, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_main(main),
      m_sender(ctx.store, *ctx.settings, ctx.prompter, ctx.clock, ctx.account, sendRun), m_steps(ctx.prompter)
{
    setObjectName(QStringLiteral("Fdevam"));
    setWindowTitle(QStringLiteral("Günlük Devamsızlık Bildirimi"));
    setModal(true);
    // Has to come before the lines below, which use the m_edit1 and m_step it creates.
    buildUi();
    m_edit1->setText(m_step->restoreChoices(ChoiceFile::InDay, QStringLiteral("gond_ekle2")));
    // The lambda is needed for the default argument: a plain click must arrive as test = false,
    // and the test button below passes true to the same handler.
    connect(m_step, &NoticeStep::sendClicked, this, [this] { SpeedButton4Click(); });
    connect(m_step, &NoticeStep::testClicked, this, [this] { SpeedButton4Click(true); });
    m_step->follow(m_sender);
    resize(1000, 640);
}

TFdevam::~TFdevam() = default;

// Lays out the steps with panels 2, 4 and 3 hidden. SpeedButton3Click reveals the date and the row
// list once a report is open, and SpeedButton2Click then reveals the sending step, so the order of
// work is kept by what is visible.
void TFdevam::buildUi()
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    outer->addLayout(left, 2);

    const ReportFileStep step1 = makeReportFileStep(
        this,
        QStringLiteral("E-okuldaki [ Gün içi devamsızlık raporu(aktif dönem) ], dosyasının kaydedilmiş hali olmalıdır."),
        QStringLiteral("Devam >> >"));
    m_edit1 = step1.edit1;
    auto *help = step1.help;
    auto *browse = step1.browse;
    auto *next1 = step1.next;
    left->addWidget(step1.panel);

    m_panel2 = new QWidget(this);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    auto *p2 = new QVBoxLayout(m_panel2);
    QLabel *l2 = stepHeading(QStringLiteral("2. Tarihi Onaylayınız..."), m_panel2);
    p2->addWidget(l2);
    m_edit2 = new QLineEdit(m_panel2);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    // The day comes from the opened report; the user confirms it here but cannot change it.
    m_edit2->setReadOnly(true);
    l2->setBuddy(m_edit2);
    p2->addWidget(m_edit2);
    auto *confirm = new QPushButton(QStringLiteral("Tarihi Onaylıyorum >> >>"), m_panel2);
    confirm->setObjectName(QStringLiteral("SpeedButton2"));
    p2->addWidget(confirm);
    m_panel2->hide();
    left->addWidget(m_panel2);

    m_panel4 = new QWidget(this);
    m_panel4->setObjectName(QStringLiteral("Panel4"));
    auto *p4 = new QVBoxLayout(m_panel4);
    m_panel5 = new QLabel(m_panel4);
    m_panel5->setObjectName(QStringLiteral("Panel5"));
    m_panel5->setStyleSheet(QStringLiteral("font-weight: bold;"));
    p4->addWidget(m_panel5);
    p4->addWidget(new QLabel(QStringLiteral("Listedeki Öğrenciler"), m_panel4));
    m_model = new SheetModel(this);
    m_grid = new QTableView(m_panel4);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->setAccessibleName(QStringLiteral("Listedeki Öğrenciler"));
    p4->addWidget(m_grid, 1);
    m_panel4->hide();
    left->addWidget(m_panel4, 1);

    m_panel3 = new QWidget(this);
    m_panel3->setObjectName(QStringLiteral("Panel3"));
    auto *p3 = new QVBoxLayout(m_panel3);
    NoticeStep::Features f;
    // The absence-type list and the test button stay on by default. sendTime stays off, so
    // requests from this window carry a null send time.
    f.oneSmsChoice = true;
    f.askEachChoice = true;
    f.saveCaption = QStringLiteral("Şablnu kaydet");
    f.sendCaption = QStringLiteral("Bildirim SMSlerini GÖNDER ");
    m_step = new NoticeStep(m_ctx, f, m_panel3);
    p3->addWidget(m_step);
    m_panel3->hide();
    outer->addWidget(m_panel3, 3);

    connect(help, &QLabel::linkActivated, this, &TFdevam::helpClicked);
    connect(browse, &QPushButton::clicked, this, &TFdevam::SpeedButton1Click);
    connect(next1, &QPushButton::clicked, this, &TFdevam::SpeedButton3Click);
    connect(confirm, &QPushButton::clicked, this, &TFdevam::SpeedButton2Click);
}

// Opens the window with the panels just as they were left, unlike showFromStart().
void TFdevam::showModal()
{
    exec();
}

void TFdevam::showFromStart()
{
    // The panels are hidden before exec(), which returns only when the dialog closes. Only the
    // visibility is reset: the path, the ticks and the template text stay.
    m_panel2->hide();
    m_panel3->hide();
    m_panel4->hide();
    exec();
}

QString TFdevam::reportPath() const
{
    return m_edit1->text().trimmed();
}

void TFdevam::helpClicked()
{
    m_ctx.shell.openUrl(m_ctx.settings->setting(setting::HelpSite));
}

void TFdevam::SpeedButton1Click()
{
    // The dialog is given the folder of the path now in the box to start from. An empty result
    // leaves that path in place.
    const QString path = m_ctx.prompter.openFile(absence::ExcelFilterInDay, QFileInfo(reportPath()).absolutePath());
    if (!path.isEmpty())
        m_edit1->setText(path);
}

void TFdevam::SpeedButton3Click()
{
    // When no report could be opened, the method leaves before touching the window, so the day,
    // header and list shown earlier remain.
    const auto opened = m_steps.open(reportPath());
    if (!opened)
        return;
    m_edit2->setText(opened->day);
    m_panel5->setText(absence::inDayHeader(opened->rows));
    // The sheet must be set after open() has read it and before the columns are sized, because
    // their widths are measured from its contents.
    m_model->setSheet(m_steps.sheet());
    m_grid->resizeColumnsToContents();
    m_panel2->show();
    m_panel4->show();
}

void TFdevam::SpeedButton2Click()
{
    m_panel3->show();
}

// Shared by the real sending and the test. Both use the sheet opened by SpeedButton3Click, and
// without one nothing happens.
void TFdevam::SpeedButton4Click(bool test)
{
    if (!m_steps.sheet())
        return;
    SheetNoticeSource source(*m_steps.sheet());
    std::optional<NoticeSender::Request> r = m_step->request(NoticeWindow::InDay, test);
    // None comes back when a test was asked for but no test number was given.
    if (!r)
        return;
    // request() knows nothing of this window's report box, so the path is added here, before the
    // run.
    r->reportPath = reportPath();
    const NoticeSender::Outcome o = m_sender.run(source, *r);
    if (!test) // a test leaves the list and the template for the real sending
        m_step->setRecipientBox(o.recipients);
    // An accepted test is reported too. The main window is optional, and this window passes no
    // credit figure on.
    if (o.accepted && m_main)
        m_main->sendingAccepted(std::nullopt);
}

} // namespace lumo
