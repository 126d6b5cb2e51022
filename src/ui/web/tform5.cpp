// "TR": parents' phones from e-Okul pages in the embedded browser.
// Logic: src/imports/eokulphones.*; test: tests/ui/web/eokul_window_test.cpp.
#include "tform5.h"

#include "webpagedriver.h"

#include "core/context.h"
#include "core/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace lumo {

namespace {
const QString MsgNoHelpSite = QStringLiteral(
    "Yardım sayfasının adresi ayarlarda yok.\rAyarlara yardım sitesinin adresini (yardimSitesi) yazınız.");
const QString HelpPage = QStringLiteral("aktarim.htm");
} // namespace

// Builds the widgets without showing them; started() brings the panel up. The three calls
// started(), progressed()/skipped() and ended() then carry it through one run.
PhoneRunPanel::PhoneRunPanel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PhoneRunPanel"));
    setWindowTitle(QStringLiteral("e-Okul'dan Telefon Alma"));
    setModal(false);
    auto *lay = new QVBoxLayout(this);
    m_student = new QLabel(this);
    m_student->setObjectName(QStringLiteral("LabelOgrenci"));
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("LabelSayilar"));
    m_bar = new QProgressBar(this);
    m_bar->setAccessibleName(QStringLiteral("İlerleme"));
    auto *listLabel = new QLabel(QStringLiteral("Atlanan öğrenciler:"), this);
    m_skipped = new QListWidget(this);
    m_skipped->setObjectName(QStringLiteral("ListAtlananlar"));
    // A reason is a sentence: wrapped, never cut off behind a scroll bar.
    m_skipped->setWordWrap(true);
    m_skipped->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listLabel->setBuddy(m_skipped);
    m_stop = new QPushButton(QStringLiteral("Durdur"), this);
    m_stop->setObjectName(QStringLiteral("ButtonDurdur"));
    // One button with two roles, chosen by `m_running`. During a run it merely asks for a stop and
    // leaves the panel as it is; the panel changes when ended() arrives. After that the same
    // button hides the panel.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_running)
            Q_EMIT stopClicked();
        else
            hide();
    });
    for (QWidget *w : std::initializer_list<QWidget *>{m_student, m_counts, m_bar, listLabel, m_skipped})
        lay->addWidget(w);
    lay->addWidget(m_stop, 0, Qt::AlignRight);
    resize(460, 320);
}

void PhoneRunPanel::started(int total)
{
    m_running = true;
    m_skipped->clear();
    // QProgressBar shows a busy animation when minimum and maximum are both 0, so the maximum is
    // kept at 1 or more. With a total of 0 the range is 0 to 1 and the bar rests at 0.
    m_bar->setRange(0, std::max(total, 1));
    m_bar->setValue(0);
    m_student->setText(QString());
    m_counts->setText(QString());
    m_stop->setText(QStringLiteral("Durdur"));
    show();
    raise();
}

void PhoneRunPanel::progressed(const eokul::PhoneSteps::Tally &t)
{
    // The student's name is put in last, so a percent sign with a digit inside a name cannot be
    // taken for a placeholder by a later arg().
    m_student->setText(QStringLiteral("Öğrenci %1/%2: %3").arg(t.position).arg(t.total).arg(t.student));
    m_counts->setText(QStringLiteral("Alınan: %1   Atlanan: %2").arg(t.done).arg(t.skipped));
    // Skipped students count as progress too: with 12 taken and 3 skipped out of 30, the bar
    // stands at 15 of 30.
    m_bar->setValue(t.done + t.skipped);
}

void PhoneRunPanel::skipped(const QString &line)
{
    m_skipped->addItem(line);
    m_skipped->scrollToBottom();
}

// Turns the button into a close button and leaves the counts and the skipped list readable until
// the next started() clears them.
void PhoneRunPanel::ended(const QString &text)
{
    m_running = false;
    // The label takes the part before the first carriage return: "A\rB" shows "A", and a text
    // without one is shown whole.
    m_student->setText(text.section(u'\r', 0, 0));
    m_stop->setText(QStringLiteral("Kapat"));
}

// Lays out the controls and connects the buttons, but leaves `m_browserHolder` and `m_panel2` with
// empty layouts. makeBrowser() puts the web views into them later, so the view, driver and steps
// pointers are null until then.
TForm5::TForm5(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("TR"));
    setModal(true);
    resize(980, 680);

    auto *top = new QWidget(this);
    auto *grid = new QGridLayout(top);
    grid->setContentsMargins(4, 4, 4, 4);
    auto *instruction = new QLabel(QStringLiteral("Eokul adresini yazarak, 1 AÇ düğmesine basıp. Herhangi bir öğrencinin "
                                                  "telefon (Anne ya da Baba) bilgisini açınız. 2) ile devam ediniz"),
                                   top);
    instruction->setWordWrap(true);
    m_checkBox2 = new QCheckBox(top);
    m_checkBox2->setObjectName(QStringLiteral("CheckBox2"));
    m_checkBox2->setAccessibleName(QStringLiteral("İşlem sırasında pencere açık kalsın"));
    // The box has no caption, so its accessible name serves as the tooltip as well.
    m_checkBox2->setToolTip(m_checkBox2->accessibleName());
    m_edit3 = new QLineEdit(QStringLiteral("web adresi giriniz."), top);
    m_edit3->setObjectName(QStringLiteral("Edit3"));
    m_edit3->setAccessibleName(QStringLiteral("web adresi"));
    instruction->setBuddy(m_edit3);
    m_speedButton3 = new QPushButton(QStringLiteral("1) Aç"), top);
    m_speedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    m_comboBox1 = new QComboBox(top);
    m_comboBox1->setObjectName(QStringLiteral("ComboBox1"));
    m_comboBox1->setAccessibleName(QStringLiteral("Aktarılacak telefon"));
    // The order matters: SpeedButton4Click() derives the phone column from the index, so a
    // reordered or inserted entry would send the numbers to another column.
    m_comboBox1->addItems({QStringLiteral("1. Telefon Numarasına"), QStringLiteral("2. Telefon Numarasıına"),
                           QStringLiteral("3. Telefon Numarasına")});
    m_comboBox1->setCurrentIndex(0);
    m_checkBox1 = new QCheckBox(QStringLiteral("EN Baştan/Konumlandığım öğrenciden itibaren AL"), top);
    m_checkBox1->setObjectName(QStringLiteral("CheckBox1"));
    m_checkBox1->setChecked(true);
    m_speedButton4 = new QPushButton(QStringLiteral("2) Telefon numarasını ekrana getirdim, tüm öğrencilerin num. AL"), top);
    m_speedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    m_speedButton6 = new QPushButton(QStringLiteral("Yardım"), top);
    m_speedButton6->setObjectName(QStringLiteral("SpeedButton6"));

    // The security code of the login page, shown but not clickable.
    m_panel2 = new QFrame(top);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    m_panel2->setStyleSheet(QStringLiteral("#Panel2 { border: 2px solid red; }"));
    m_panel2->setFixedSize(184, 64);
    m_panel2->setAccessibleName(QStringLiteral("Güvenlik kodu"));
    new QVBoxLayout(m_panel2);
    m_panel2->layout()->setContentsMargins(2, 2, 2, 2);
    m_panel2->hide();

    grid->addWidget(instruction, 0, 0, 1, 6);
    grid->addWidget(m_checkBox2, 0, 6, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_edit3, 1, 0, 1, 2);
    grid->addWidget(m_speedButton3, 1, 2);
    grid->addWidget(m_comboBox1, 1, 3);
    grid->addWidget(m_checkBox1, 1, 4, 1, 2);
    grid->addWidget(m_speedButton4, 2, 0, 1, 3);
    grid->addWidget(m_speedButton6, 2, 3);
    // The security code frame spans rows 1 and 2 of the last column; while hidden it takes no room
    // in the grid.
    grid->addWidget(m_panel2, 1, 6, 2, 1, Qt::AlignRight);
    grid->setColumnStretch(0, 1);

    m_browserHolder = new QWidget(this);
    auto *holder = new QVBoxLayout(m_browserHolder);
    holder->setContentsMargins(0, 0, 0, 0);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(top);
    lay->addWidget(m_browserHolder, 1);

    m_runPanel = new PhoneRunPanel(this);

    connect(m_speedButton3, &QPushButton::clicked, this, &TForm5::SpeedButton3Click);
    connect(m_speedButton4, &QPushButton::clicked, this, &TForm5::SpeedButton4Click);
    connect(m_speedButton6, &QPushButton::clicked, this, &TForm5::SpeedButton6Click);
}

// Deletes the users before what they use: the steps hold the driver, the driver holds the view and
// its page, and each page is a child of its view and goes with it. If the window was never shown
// and steps() never called, the pointers are null and the deletes do nothing.
TForm5::~TForm5()
{
    // The pages go before the profile they use.
    delete m_steps;
    delete m_driver;
    delete m_webBrowser1;
    delete m_codeBrowser;
    delete m_profile;
}

void TForm5::showEvent(QShowEvent *event)
{
    makeBrowser();
    QDialog::showEvent(event);
}

// Lets a caller use the steps before the window has been shown; the reference stays valid as long
// as the window exists.
eokul::PhoneSteps &TForm5::steps()
{
    makeBrowser();
    return *m_steps;
}

// Builds the profile, both views, the driver and the steps once, and wires the steps to the window
// and the run panel. `m_steps` is set after the others it depends on, so it can stand as the mark
// that all of them exist.
void TForm5::makeBrowser()
{
    if (m_steps)
        return;
    // Off the record: the e-Okul session lives in memory only and ends with the program.
    m_profile = new QWebEngineProfile(this);
    m_webBrowser1 = new QWebEngineView(m_browserHolder);
    m_webBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    m_webBrowser1->setAccessibleName(QStringLiteral("e-Okul sayfası"));
    m_page = new QuietWebPage(m_profile, m_webBrowser1);
    m_webBrowser1->setPage(m_page);
    m_browserHolder->layout()->addWidget(m_webBrowser1);

    m_codeBrowser = new QWebEngineView(m_panel2);
    m_codeBrowser->setObjectName(QStringLiteral("CodeBrowser"));
    // The code view gets its own page on the same profile, so its request carries the cookies of
    // the login page's session.
    m_codeBrowser->setPage(new QWebEnginePage(m_profile, m_codeBrowser));
    m_codeBrowser->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_codeBrowser->setFocusPolicy(Qt::NoFocus);
    m_panel2->layout()->addWidget(m_codeBrowser);

    m_driver = new WebPageDriver(m_webBrowser1, m_page, this);
    m_steps = new eokul::PhoneSteps(*m_driver, m_ctx.store.teldefteri(), m_ctx.prompter, this);
    connect(m_steps, &eokul::PhoneSteps::addressShown, m_edit3, &QLineEdit::setText);
    connect(m_steps, &eokul::PhoneSteps::securityCodeShown, this, [this](const QString &address) {
        m_codeBrowser->setUrl(QUrl(address));
        m_panel2->show();
    });
    connect(m_steps, &eokul::PhoneSteps::securityCodeHidden, m_panel2, &QWidget::hide);
    connect(m_steps, &eokul::PhoneSteps::progressed, m_runPanel, &PhoneRunPanel::progressed);
    connect(m_steps, &eokul::PhoneSteps::studentSkipped, m_runPanel, &PhoneRunPanel::skipped);
    // The kind of ending is not looked at here: the panel shows the message and the run button,
    // switched off by SpeedButton4Click(), becomes usable again.
    connect(m_steps, &eokul::PhoneSteps::runEnded, this, [this](eokul::PhoneSteps::Ending, const QString &message) {
        m_runPanel->ended(message);
        m_speedButton4->setEnabled(true);
    });
    // The panel's button goes straight to the steps; the panel itself turns to its ended state
    // through runEnded above.
    connect(m_runPanel, &PhoneRunPanel::stopClicked, m_steps, &eokul::PhoneSteps::stop);
}

void TForm5::SpeedButton3Click()
{
    steps().open(m_edit3->text());
}

// Starts a run over the student list. The checks come before anything is changed, so a run already
// under way or a "no" to the question leaves the window and its settings as they were.
void TForm5::SpeedButton4Click()
{
    eokul::PhoneSteps &s = steps();
    if (s.running())
        return;
    // An empty question means there is nothing to ask and the run goes ahead; otherwise the user
    // must agree first.
    const QString question = eokul::addressQuestion(m_edit3->text(), m_ctx.settings->setting(setting::EokulHost));
    if (!question.isEmpty() && !m_ctx.prompter.ask(question))
        return;
    // accept() is used because reject() is overridden to stop a run. Closing this way hides the
    // dialog while its browser and steps live on.
    if (!m_checkBox2->isChecked())
        accept(); // the run goes on with the window closed
    // toInt() gives 0 for an empty or non-numeric setting, and 0 or less falls back to 60: "45"
    // gives 45 seconds, "abc" gives 60.
    const int seconds = m_ctx.settings->setting(setting::EokulTimeout).toInt();
    s.setStepTimeout(std::chrono::seconds(seconds > 0 ? seconds : 60));
    // Switched off before run(), so that a runEnded arriving while run() is still working switches
    // it on again and is not undone afterwards.
    m_speedButton4->setEnabled(false);
    // The combo index counts from 0 and the phone columns from 1: the first entry, index 0, is
    // passed as 1.
    s.run(m_comboBox1->currentIndex() + 1, m_checkBox1->isChecked(), m_edit3->text());
    m_runPanel->started(s.tally().total);
}

void TForm5::SpeedButton6Click()
{
    QString site = m_ctx.settings->setting(setting::HelpSite).trimmed();
    if (site.isEmpty()) {
        m_ctx.prompter.info(MsgNoHelpSite);
        return;
    }
    // Adds the missing slash, so that "site/yardim" and "site/yardim/" both lead to
    // "site/yardim/aktarim.htm".
    if (!site.endsWith(u'/'))
        site += u'/';
    m_ctx.shell.openUrl(site + HelpPage);
}

// QDialog also comes here for the Esc key and the window's close box. The pointer is tested
// directly, since steps() would create a browser just to find that nothing is running.
void TForm5::reject()
{
    if (m_steps && m_steps->running())
        m_steps->stop();
    QDialog::reject();
}

} // namespace lumo
