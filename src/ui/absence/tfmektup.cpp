// "FMektup": absence letters to the students whose unexcused total lies in a letter's range.
// Logic: src/absence/letters.*; test: tests/ui/absence/letters_window_test.cpp.
#include "ui/absence/tfmektup.h"

#include "ui/absence/noticestep.h"
#include "ui/main/tform1.h"

#include "core/context.h"
#include "core/settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo {

// Walks the user through sending absence letters: confirm the date of the last totals, choose a
// letter and a day range, list the students, move to the message tab, send. m_letters does the
// listing and sending; the window passes it the control values and shows what comes back. The
// letter panel stays hidden until the date is confirmed, and the tabs until a listing succeeds.
// The student grid belongs to the main window, and showModal borrows it around exec.
TFMektup::TFMektup(AppContext &ctx, SendRun &sendRun, TForm1 *main, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_main(main),
      m_letters(ctx.store, main->secim(), *ctx.settings, ctx.prompter, ctx.account, sendRun)
{
    setObjectName(QStringLiteral("FMektup"));
    setWindowTitle(QStringLiteral("FMektup"));
    setModal(true);
    // Has to come first: it creates m_lastUpdate and m_step, which the lines below use.
    buildUi();
    // The date of the last totals import as it was when the program started.
    m_lastUpdate->setText(ctx.settings->readRegistry(QStringLiteral("sondevam")));
    connect(&m_letters, &AbsenceLetters::started, m_step, [this] { m_step->showSending(true); });
    connect(&m_letters, &AbsenceLetters::ended, m_step, [this] { m_step->showSending(false); });
    connect(&m_letters, &AbsenceLetters::progress, m_step, &NoticeStep::setProgress);
    // m_letters was built on the same sendRun, so the step's stop control acts on the run that
    // carries the letters.
    m_step->setStopTarget(sendRun);
    connect(m_step, &NoticeStep::sendClicked, this, &TFMektup::SpeedButton4Click);
    resize(1000, 680);
}

TFMektup::~TFMektup()
{
    // A lent grid is a child of the students page and would be deleted with it, so it goes back
    // before the child widgets are destroyed.
    giveGridBack();
}

void TFMektup::buildUi()
{
    auto *outer = new QVBoxLayout(this);

    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Son devamsızlık güncelleme tarihiniz:"), this));
    m_lastUpdate = new QLabel(this);
    m_lastUpdate->setObjectName(QStringLiteral("Label_SonDevam"));
    m_lastUpdate->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    head->addWidget(m_lastUpdate);
    auto *link = new QLabel(QStringLiteral("<a href=\"#\">Devamsızlıkları şimdi güncellemek için tıklayınız</a>"), this);
    link->setObjectName(QStringLiteral("Label_Guncelle"));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    head->addWidget(link);
    head->addStretch();
    auto *confirm = new QPushButton(QStringLiteral("1/4: Tarihi Onaylıyorum >>"), this);
    confirm->setObjectName(QStringLiteral("SpeedButton1"));
    head->addWidget(confirm);
    outer->addLayout(head);

    m_letterPanel = new QWidget(this);
    m_letterPanel->setObjectName(QStringLiteral("Panel2"));
    auto *lp = new QVBoxLayout(m_letterPanel);
    lp->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    auto *chooseLabel = new QLabel(QStringLiteral("Mektup Seçiniz:"), m_letterPanel);
    row->addWidget(chooseLabel);
    m_comboBox1 = new QComboBox(m_letterPanel);
    m_comboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Items keep the order of absenceLetters(), because the combo index is used as the index into
    // that list.
    for (const AbsenceLetter &l : absenceLetters())
        m_comboBox1->addItem(l.caption);
    // Adding the first item selects it. Clearing the selection makes picking the first letter a
    // real change, so ComboBox1Change fills in its range.
    m_comboBox1->setCurrentIndex(-1);
    chooseLabel->setBuddy(m_comboBox1);
    row->addWidget(m_comboBox1);
    row->addSpacing(16);
    auto *rangeLabel = new QLabel(QStringLiteral("Gün Aralığı"), m_letterPanel);
    row->addWidget(rangeLabel);
    auto bound = [&](const QString &name, const QString &accessible) {
        auto *b = new QSpinBox(m_letterPanel);
        b->setObjectName(name);
        b->setRange(0, absence::LetterBoundMax);
        b->setValue(0);
        b->setAccessibleName(accessible);
        return b;
    };
    m_edit1 = bound(QStringLiteral("Edit1"), QStringLiteral("Gün aralığının alt değeri"));
    m_edit2 = bound(QStringLiteral("Edit2"), QStringLiteral("Gün aralığının üst değeri"));
    rangeLabel->setBuddy(m_edit1);
    row->addWidget(m_edit1);
    row->addWidget(new QLabel(QStringLiteral("-"), m_letterPanel));
    row->addWidget(m_edit2);
    row->addStretch();
    auto *list = new QPushButton(QStringLiteral("2/4: Öğrencileri Listele"), m_letterPanel);
    list->setObjectName(QStringLiteral("SpeedButton2"));
    row->addWidget(list);
    lp->addLayout(row);
    auto *note = new QLabel(QStringLiteral("Gün aralığı birinci değerden büyük veya eşit, ikinci değerden küçük olacak "
                                           "şekildedir. Belirtilen seçimler varsayılan şekildedir. birinci ve ikinci "
                                           "değerleri değiştirerek tekrar listeletebilirsiniz."),
                            m_letterPanel);
    note->setWordWrap(true);
    lp->addWidget(note);
    m_letterPanel->hide();
    outer->addWidget(m_letterPanel);

    m_pageControl1 = new QTabWidget(this);
    m_pageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *studentsPage = new QWidget(m_pageControl1);
    m_gridHolder = new QVBoxLayout(studentsPage);
    auto *next = new QPushButton(QStringLiteral("3/4 Devam >>"), studentsPage);
    next->setObjectName(QStringLiteral("SpeedButton3"));
    m_gridHolder->addWidget(next, 0, Qt::AlignRight);
    m_pageControl1->addTab(studentsPage, QStringLiteral("Devamsız Öğrenciler"));

    NoticeStep::Features f;
    f.typesList = false;
    f.testSend = false;
    f.sendCaption = QStringLiteral("4/4: GÖNDER ");
    m_step = new NoticeStep(m_ctx, f, m_pageControl1);
    m_pageControl1->addTab(m_step, QStringLiteral("MEsaj Gönderimi"));
    m_pageControl1->hide();
    outer->addWidget(m_pageControl1, 1);
    // Takes up the free height while the tabs are hidden, so the controls stay at the top; once
    // shown, the tabs win it through their stretch of 1.
    outer->addStretch();

    connect(link, &QLabel::linkActivated, this, &TFMektup::updateLinkClicked);
    connect(confirm, &QPushButton::clicked, this, &TFMektup::SpeedButton1Click);
    connect(m_comboBox1, &QComboBox::currentIndexChanged, this, &TFMektup::ComboBox1Change);
    connect(list, &QPushButton::clicked, this, &TFMektup::SpeedButton2Click);
    connect(next, &QPushButton::clicked, this, &TFMektup::SpeedButton3Click);
}

void TFMektup::showModal()
{
    lendGrid();
    exec();
    giveGridBack();
}

void TFMektup::lendGrid()
{
    // Index 0 puts the grid above the "3/4 Devam >>" button, and stretch 1 gives it the spare
    // height. insertWidget also reparents the grid to this page.
    if (QTableView *grid = m_main ? m_main->lendStudentGrid() : nullptr)
        m_gridHolder->insertWidget(0, grid, 1);
}

void TFMektup::giveGridBack()
{
    if (m_main)
        m_main->takeBackStudentGrid();
}

void TFMektup::updateLinkClicked()
{
    // reject() only ends the exec loop; showModal goes on, and gives the grid back, after this
    // handler is done. The update call below therefore runs first.
    reject();
    if (m_main)
        m_main->toplamDevamsizliklariGuncelle();
}

void TFMektup::SpeedButton1Click()
{
    m_letterPanel->show();
}

void TFMektup::ComboBox1Change(int index)
{
    // The combo reports -1 when nothing is selected, which at() must not get.
    if (index < 0 || index >= absenceLetters().size())
        return;
    m_edit1->setValue(absenceLetters().at(index).lower);
    m_edit2->setValue(absenceLetters().at(index).upper);
}

void TFMektup::SpeedButton2Click()
{
    // The index is -1 here if no letter was chosen; list() gets it as it is, and an unlisted
    // result leaves the tabs untouched.
    const AbsenceLetters::Listing l = m_letters.list(m_comboBox1->currentIndex(), m_edit1->value(), m_edit2->value());
    if (!l.listed)
        return;
    // A listing without a text keeps what now stands in the template.
    if (l.templateText)
        m_step->setTemplateText(*l.templateText);
    m_pageControl1->setCurrentIndex(0);
    m_pageControl1->show();
}

void TFMektup::SpeedButton3Click()
{
    // Tab 1 is the notice step because buildUi adds it second.
    m_pageControl1->setCurrentIndex(1);
}

void TFMektup::SpeedButton4Click()
{
    // Sends the text as it now stands in the step, including edits made after listing.
    const AbsenceLetters::Outcome o = m_letters.send(m_step->templateText(), m_step->sender());
    m_step->setRecipientBox(o.recipients);
    if (o.accepted && m_main)
        m_main->sendingAccepted(std::nullopt);
}

} // namespace lumo
