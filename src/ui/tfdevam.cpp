/*
 * Leads the user through the daily absence notice: choose the report, confirm its date, then write
 * and send the messages. The panels for the later steps start hidden; SpeedButton3Click() opens
 * the report and shows the date and the grid, SpeedButton2Click() shows the notice step, and
 * SpeedButton4Click() sends. The steps share the sheet held by m_steps: the grid takes a copy of
 * its rows, while sending reads the sheet itself, so a report must have been opened before
 * anything can be sent.
 */
#include "tfdevam.h"

#include "noticestep.h"
#include "sheetmodel.h"
#include "tform1.h"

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

// buildUi() has to run before the saved choices are applied, because it creates m_edit1 and
// m_step, which receive them. m_sender is ready by then, being built in the initializer list.
TFdevam::TFdevam(AppContext &ctx, SendRun &sendRun, TForm1 *main, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_main(main),
      m_sender(ctx.store, *ctx.settings, ctx.prompter, ctx.clock, ctx.account, sendRun), m_steps(ctx.prompter)
{
    setObjectName(QStringLiteral("Fdevam"));
    setWindowTitle(QStringLiteral("Günlük Devamsızlık Bildirimi"));
    setModal(true);
    buildUi();
    // The choice file is optional. Without it the path box stays empty and the ticks keep the
    // defaults of the notice step; a file without a report path gives an empty box but still sets
    // the ticks.
    if (const auto c = readChoiceFile(ctx.folder(), ChoiceFile::InDay)) {
        m_edit1->setText(c->reportPath.value_or(QString()));
        m_step->setTicks(c->ticks);
    }
    m_step->setSenderAtEnd(ctx.settings->readRegistryBool(QStringLiteral("gond_ekle2")));
    connect(m_step, &NoticeStep::sendClicked, this, &TFdevam::SpeedButton4Click);
    m_step->follow(m_sender);
    resize(1000, 640);
}

TFdevam::~TFdevam() = default;

// Puts panels 1, 2 and 4 in the left column and panel 3 on the right, in a width ratio of 2 to 3.
// The click handlers are connected at the end, when every widget they use exists.
void TFdevam::buildUi()
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    outer->addLayout(left, 2);

    auto *panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto *p1 = new QVBoxLayout(panel1);
    auto *l1 = new QLabel(QStringLiteral("1. Devamsızlık Bildirim raporunu seçiniz"), panel1);
    l1->setStyleSheet(QStringLiteral("font-weight: bold;"));
    p1->addWidget(l1);
    auto *help = new QLabel(QStringLiteral("<a href=\"#\">Bildirimi nasıl yapacagınız konusunda yardım almak için "
                                           "tıklayınız</a>"),
                            panel1);
    help->setObjectName(QStringLiteral("Label_Yardim"));
    help->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    p1->addWidget(help);
    auto *fileRow = new QHBoxLayout;
    m_edit1 = new QLineEdit(panel1);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setAccessibleName(l1->text());
    l1->setBuddy(m_edit1);
    auto *browse = new QPushButton(QStringLiteral("..."), panel1);
    browse->setObjectName(QStringLiteral("SpeedButton1"));
    browse->setAccessibleName(QStringLiteral("Dosya seç"));
    fileRow->addWidget(m_edit1, 1);
    fileRow->addWidget(browse);
    p1->addLayout(fileRow);
    auto *note = new QLabel(QStringLiteral("E-okuldaki [ Gün içi devamsızlık raporu(aktif dönem) ], dosyasının "
                                           "kaydedilmiş hali olmalıdır."),
                            panel1);
    note->setWordWrap(true);
    p1->addWidget(note);
    auto *next1 = new QPushButton(QStringLiteral("Devam >> >"), panel1);
    next1->setObjectName(QStringLiteral("SpeedButton3"));
    p1->addWidget(next1);
    left->addWidget(panel1);

    m_panel2 = new QWidget(this);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    auto *p2 = new QVBoxLayout(m_panel2);
    auto *l2 = new QLabel(QStringLiteral("2. Tarihi Onaylayınız..."), m_panel2);
    l2->setStyleSheet(QStringLiteral("font-weight: bold;"));
    p2->addWidget(l2);
    m_edit2 = new QLineEdit(m_panel2);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    m_edit2->setReadOnly(true);
    l2->setBuddy(m_edit2);
    p2->addWidget(m_edit2);
    auto *confirm = new QPushButton(QStringLiteral("Tarihi Onaylıyorum >> >>"), m_panel2);
    confirm->setObjectName(QStringLiteral("SpeedButton2"));
    p2->addWidget(confirm);
    // Stays hidden until SpeedButton3Click() has opened a report, since there is no date to
    // confirm before that.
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
    // The model gets the dialog as its parent because setModel() does not take ownership of it.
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

// Shows the window with its panels as the last use left them; showFromStart() is the variant that
// goes back to step one.
void TFdevam::showModal()
{
    exec();
}

// Hides the panels of the later steps before showing the window. The path box keeps its text, so
// the same report can be opened again with one click.
void TFdevam::showFromStart()
{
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

// The file dialog starts in the folder of the path now in the box: "/raporlar/gun.xls" starts it
// in "/raporlar". An empty answer, as after a cancel, leaves the box unchanged.
void TFdevam::SpeedButton1Click()
{
    const QString path = m_ctx.prompter.openFile(absence::ExcelFilterInDay, QFileInfo(reportPath()).absolutePath());
    if (!path.isEmpty())
        m_edit1->setText(path);
}

// Opens the report named in the box. If that yields nothing, the method returns before the date,
// the header or the grid is changed and no further panel is shown.
void TFdevam::SpeedButton3Click()
{
    const auto opened = m_steps.open(reportPath());
    if (!opened)
        return;
    m_edit2->setText(opened->day);
    m_panel5->setText(absence::inDayHeader(opened->rows));
    m_model->setSheet(m_steps.sheet());
    // Column widths are measured from the model's contents, so this has to come after setSheet().
    m_grid->resizeColumnsToContents();
    m_panel2->show();
    m_panel4->show();
}

// Confirming only reveals the notice step. The date box is read-only and nothing is stored here.
void TFdevam::SpeedButton2Click()
{
    m_panel3->show();
}

// Runs the sending with the options ticked in the notice step. Without an opened sheet it does
// nothing, which also guards the dereference below.
void TFdevam::SpeedButton4Click()
{
    if (!m_steps.sheet())
        return;
    SheetNoticeSource source(*m_steps.sheet());
    NoticeSender::Request r;
    r.options = m_step->options(NoticeWindow::InDay);
    r.reportPath = reportPath();
    const NoticeSender::Outcome o = m_sender.run(source, r);
    // The recipient box is updated whatever the outcome, whereas the main window is told only when
    // the run was accepted and a main window was given.
    m_step->setRecipientBox(o.recipients);
    if (o.accepted && m_main)
        m_main->sendingAccepted(std::nullopt);
}

} // namespace lumo
