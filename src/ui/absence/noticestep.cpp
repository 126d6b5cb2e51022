/*
 * Builds the sending form that the absence windows share and turns its controls into a sending
 * request. The constructor assembles the sections a window asks for in its Features; optional
 * check boxes and send-time boxes that were not asked for stay null, and the methods that read
 * them allow for that. A window restores its earlier choices, calls follow() with its sender, and
 * on sendClicked or testClicked takes a snapshot of the form through request(). The sender's
 * started, progress and ended signals then drive a panel that covers the form during the run.
 * Template text is kept with plain line feeds in the box and handed out with CR LF.
 */
#include "ui/absence/noticestep.h"

#include "ui/widgets/uihelpers.h"

#include "absence/noticesender.h"

#include "core/context.h"
#include "core/errors.h"
#include "core/textfile.h"
#include "messaging/messagefiles.h"
#include "messaging/testsend.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace lumo {

namespace {
// Keeps a panel laid over the whole of its parent.
class Cover : public QObject {
public:
    // The panel must already have a parent, because the filter is installed on that parent. The
    // panel also owns this object, so the filter goes away together with it and nobody has to keep
    // the pointer.
    Cover(QWidget *panel) : QObject(panel), m_panel(panel) { panel->parentWidget()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The parent already has its new size when this event arrives, so its rect() can be copied
        // straight to the panel.
        if (e->type() == QEvent::Resize)
            m_panel->setGeometry(m_panel->parentWidget()->rect());
        // Returning false lets the parent go on to handle its own resize; true would swallow the
        // event.
        return false;
    }

private:
    QWidget *m_panel;
};
} // namespace

QLabel *stepHeading(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return l;
}

// Only builds the widgets; nothing is connected here. The caller has to place the panel in its
// layout and connect help, browse and next itself. The struct holds plain pointers to widgets that
// belong to the panel, so they live as long as it does.
ReportFileStep makeReportFileStep(QWidget *parent, const QString &note, const QString &nextCaption)
{
    ReportFileStep s;
    s.panel = new QWidget(parent);
    s.panel->setObjectName(QStringLiteral("Panel1"));
    auto *lay = new QVBoxLayout(s.panel);
    QLabel *heading = stepHeading(QStringLiteral("1. Devamsızlık Bildirim raporunu seçiniz"), s.panel);
    lay->addWidget(heading);
    // The "#" target is a dummy: its purpose is to make the label emit linkActivated, which the
    // window can connect to.
    s.help = new QLabel(QStringLiteral("<a href=\"#\">Bildirimi nasıl yapacagınız konusunda yardım almak için "
                                       "tıklayınız</a>"),
                        s.panel);
    s.help->setObjectName(QStringLiteral("Label_Yardim"));
    s.help->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lay->addWidget(s.help);
    auto *row = new QHBoxLayout;
    s.edit1 = new QLineEdit(s.panel);
    s.edit1->setObjectName(QStringLiteral("Edit1"));
    s.edit1->setAccessibleName(heading->text());
    heading->setBuddy(s.edit1);
    s.browse = new QPushButton(QStringLiteral("..."), s.panel);
    s.browse->setObjectName(QStringLiteral("SpeedButton1"));
    s.browse->setAccessibleName(QStringLiteral("Dosya seç"));
    row->addWidget(s.edit1, 1);
    row->addWidget(s.browse);
    lay->addLayout(row);
    auto *noteLabel = new QLabel(note, s.panel);
    noteLabel->setWordWrap(true);
    lay->addWidget(noteLabel);
    s.next = new QPushButton(nextCaption, s.panel);
    s.next->setObjectName(QStringLiteral("SpeedButton3"));
    lay->addWidget(s.next);
    return s;
}

// The ready-messages button is made with the template box, but its menu comes last, so the pointer
// is carried through the constructor in a local variable.
NoticeStep::NoticeStep(AppContext &ctx, const Features &f, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    auto *outer = new QHBoxLayout(this);
    // With the list shown, the columns share spare width 2 to 3. Without it the left column gets
    // stretch 0, so the right one takes the spare width.
    outer->addLayout(buildTypesColumn(f), f.typesList ? 2 : 0);

    // Template, sender and choices.
    auto *right = new QVBoxLayout;
    QPushButton *ready = addTemplateBox(right, f);
    addSenderRows(right);
    addChoices(right, f);
    if (f.sendTime)
        right->addWidget(buildSendTimeBox());
    addSendButtons(right, f);
    // This box is in no layout and stays hidden; it serves as a text store for setRecipientBox()
    // and recipientBox().
    m_memo3 = new QPlainTextEdit(this);
    m_memo3->setObjectName(QStringLiteral("Memo3"));
    m_memo3->hide();
    outer->addLayout(right, 3);

    buildSendingPanel();

    m_readyMenu = new QMenu(this);
    m_readyMenu->setObjectName(QStringLiteral("PopupMenu_Hazir"));
    fillReadyMenu(m_readyMenu, templateFolder(), this, [this](const QString &caption) { loadTemplate(caption); });
    // popup() expects screen coordinates, hence mapToGlobal; the menu opens 30 pixels below the
    // button's top edge.
    connect(ready, &QPushButton::clicked, this, [this, ready] { m_readyMenu->popup(ready->mapToGlobal(QPoint(0, 30))); });
}

// The list is created even when the window has no use for it and is then merely hidden. That is
// why types() and setTicks() can use m_types without a null test.
QVBoxLayout *NoticeStep::buildTypesColumn(const Features &f)
{
    auto *left = new QVBoxLayout;
    auto *typesLabel = new QLabel(QStringLiteral("3. Bildirilecek devamsızlık türlerini seçiniz"), this);
    typesLabel->setWordWrap(true);
    left->addWidget(typesLabel);
    if (f.typesNote) {
        auto *note = new QLabel(QStringLiteral("Seçilen devamsızlık türlerine göre bildirim yapılacaktır. İstediğinizi "
                                               "ekleyip çıkarabilirsini<. örneğin geç gelenleri bildirmemek için "
                                               "ilgili kutuyu boşaltınız"),
                                this);
        note->setWordWrap(true);
        // The caption contains a "<", which automatic format detection could take for markup, so
        // plain text is forced.
        note->setTextFormat(Qt::PlainText);
        left->addWidget(note);
    }
    m_types = new QListWidget(this);
    m_types->setObjectName(QStringLiteral("CheckListBox1"));
    m_types->setAccessibleName(typesLabel->text());
    giveRowsRoom(m_types);
    // Sized from the first standard item plus 40 pixels for the check box and the frame, so
    // standardItems() must not be empty.
    m_types->setMinimumWidth(m_types->fontMetrics().horizontalAdvance(AbsenceTypes::standardItems().first()) + 40);
    for (const QString &item : AbsenceTypes::standardItems()) {
        auto *i = new QListWidgetItem(item, m_types);
        // Leaving out the selectable and editable flags means that the tick is all a user can
        // change. Items are appended in the order of standardItems(), and types() and setTicks()
        // use the row number as the index of the type, so the rows must not be sorted or
        // rearranged.
        i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        i->setCheckState(Qt::Unchecked);
    }
    left->addWidget(m_types, 1);
    if (!f.typesList) {
        typesLabel->hide();
        m_types->hide();
    }
    return left;
}

QPushButton *NoticeStep::addTemplateBox(QVBoxLayout *column, const Features &f)
{
    auto *memoRow = new QHBoxLayout;
    auto *memoLabel = new QLabel(QStringLiteral("Bildirim Mesajı"), this);
    memoRow->addWidget(memoLabel);
    memoRow->addStretch();
    auto *ready = new QPushButton(QStringLiteral("Hazır MEsajlar"), this);
    ready->setObjectName(QStringLiteral("SpeedButton_Hazir"));
    memoRow->addWidget(ready);
    auto *save = new QPushButton(f.saveCaption, this);
    save->setObjectName(QStringLiteral("SpeedButton_Kaydet"));
    // Without a caption the button shows only an icon, so the accessible name has to stand in for
    // the text.
    if (f.saveCaption.isEmpty()) {
        save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
        save->setAccessibleName(QStringLiteral("Şablonu kaydet"));
    }
    save->setToolTip(QStringLiteral("Bildirim mesajını hazır mesaj olarak kaydeder"));
    connect(save, &QPushButton::clicked, this, &NoticeStep::saveTemplate);
    memoRow->addWidget(save);
    column->addLayout(memoRow);
    m_memo1 = new QPlainTextEdit(this);
    m_memo1->setObjectName(f.templateName);
    // The default text goes into the box with single line feeds; templateText() puts the CR LF
    // pairs back when it is read.
    m_memo1->setPlainText(QString(absence::DefaultTemplate).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    memoLabel->setBuddy(m_memo1);
    column->addWidget(m_memo1, 1);
    return ready;
}

void NoticeStep::addSenderRows(QVBoxLayout *column)
{
    m_addSender = new QCheckBox(QStringLiteral("Aşağıdaki gönderen bilgisini mesaja ekle"), this);
    m_addSender->setObjectName(QStringLiteral("CheckBox1"));
    m_addSender->setChecked(true);
    column->addWidget(m_addSender);
    auto *senderRow = new QHBoxLayout;
    // The account's sender text is only the starting value. Later edits stay in this box and are
    // read from it by sender().
    m_edit3 = new QLineEdit(m_ctx.account.gonderen, this);
    m_edit3->setObjectName(QStringLiteral("Edit3"));
    m_edit3->setAccessibleName(QStringLiteral("Gönderen bilgisi"));
    m_atEnd = new QRadioButton(QStringLiteral("Sonuna"), this);
    m_atEnd->setObjectName(QStringLiteral("RadioButton1"));
    m_atStart = new QRadioButton(QStringLiteral("Önüne"), this);
    m_atStart->setObjectName(QStringLiteral("RadioButton2"));
    // Both radio buttons have the same parent, so Qt makes them exclusive: checking one clears the
    // other. Moving one to another parent would break setSenderAtEnd() and senderAtEnd().
    m_atEnd->setChecked(true);
    senderRow->addWidget(m_edit3, 1);
    senderRow->addWidget(m_atEnd);
    senderRow->addWidget(m_atStart);
    column->addLayout(senderRow);
}

void NoticeStep::addChoices(QVBoxLayout *column, const Features &f)
{
    // Each row ties a feature flag to the member that receives the box. A row that is not shown
    // leaves its member null, which options() reads as "off".
    const struct {
        bool shown;
        const char *caption;
        const char *objectName;
        QCheckBox *NoticeStep::*box;
    } choices[] = {
        {f.oneSmsChoice, "1 SMS uzunluğunu geçerse(153 karakter) gönderme", "CheckBox3", &NoticeStep::m_oneSms},
        {f.askEachChoice, "Gidecek öğrenciler tek tek sorulsun", "CheckBox2", &NoticeStep::m_askEach},
    };
    for (const auto &c : choices) {
        if (!c.shown)
            continue;
        // The captions are narrow literals with Turkish letters and need UTF-8 decoding; the
        // object names are plain ASCII.
        auto *box = new QCheckBox(QString::fromUtf8(c.caption), this);
        box->setObjectName(QString::fromLatin1(c.objectName));
        column->addWidget(box);
        this->*c.box = box;
    }
}

// Sets m_date and m_time together, so sendTime() and setSendTime() need to test only m_date.
QGroupBox *NoticeStep::buildSendTimeBox()
{
    auto *box = new QGroupBox(QStringLiteral("Gönderim Zamanı(İleri tarihli gonderimler için)"), this);
    auto *g = new QGridLayout(box);
    m_date = new QDateEdit(box);
    m_date->setObjectName(QStringLiteral("DateTimePicker2"));
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_date->setCalendarPopup(true);
    m_date->setAccessibleName(QStringLiteral("Gönderim tarihi"));
    m_time = new QTimeEdit(box);
    m_time->setObjectName(QStringLiteral("DateTimePicker3"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_time->setAccessibleName(QStringLiteral("Gönderim saati"));
    g->addWidget(m_date, 0, 0);
    g->addWidget(m_time, 0, 1);
    auto *note = new QLabel(QStringLiteral("Hemen gidecek mesajlar için bu alanı değiştirmeyiniz."), box);
    note->setWordWrap(true);
    g->addWidget(note, 1, 0, 1, 2);
    return box;
}

void NoticeStep::addSendButtons(QVBoxLayout *column, const Features &f)
{
    m_send = new QPushButton(f.sendCaption, this);
    m_send->setObjectName(QStringLiteral("SpeedButton4"));
    m_send->setMinimumHeight(36);
    // The click is passed on as a signal of the step, because the window, not the step, owns the
    // sender and decides what to run.
    connect(m_send, &QPushButton::clicked, this, &NoticeStep::sendClicked);
    column->addWidget(m_send);
    if (f.testSend) {
        auto *test = new QPushButton(testsend::Caption, this);
        test->setObjectName(QStringLiteral("Button_OnceBana"));
        test->setToolTip(QStringLiteral("İlk öğrencinin mesajını okulun kendi telefonuna (testNumarasi) gönderir"));
        column->addWidget(test);
        connect(test, &QPushButton::clicked, this, &NoticeStep::testClicked);
    }
}

void NoticeStep::buildSendingPanel()
{
    // Over the whole step while a run works.
    m_sendingPanel = new QWidget(this);
    m_sendingPanel->setObjectName(QStringLiteral("Panel_Gonderiliyor"));
    // A child widget does not paint its own background by default, and the form would show through
    // the panel.
    m_sendingPanel->setAutoFillBackground(true);
    auto *sp = new QVBoxLayout(m_sendingPanel);
    sp->addStretch();
    auto *wait = new QLabel(QStringLiteral("Mesaj gönderiliyor lütfen bekleyiniz....."), m_sendingPanel);
    wait->setAlignment(Qt::AlignCenter);
    wait->setStyleSheet(QStringLiteral("font-weight: bold;"));
    sp->addWidget(wait);
    m_progress = new QProgressBar(m_sendingPanel);
    // A range of 0 to 0 makes the bar a busy indicator until the first setProgress() call gives it
    // a total.
    m_progress->setRange(0, 0);
    sp->addWidget(m_progress);
    // This closing stretch must stay the last item, since setStopTarget() inserts the stop button
    // just before it.
    sp->addStretch();
    new Cover(m_sendingPanel);
    m_sendingPanel->hide();
}

QString NoticeStep::templateFolder() const
{
    return m_ctx.folder().file(QStringLiteral("veriler/devambildirim"));
}

void NoticeStep::loadTemplate(const QString &caption)
{
    try {
        // If loading throws, the assignment is never reached and the box keeps its present text.
        // The error is caught here because Qt does not support exceptions that leave a slot.
        setTemplateText(loadReadyMessage(templateFolder(), caption));
    } catch (const FileError &e) {
        m_ctx.prompter.info(e.message());
    }
}

void NoticeStep::saveTemplate()
{
    try {
        saveMessageFile(templateFolder(), templateText(), m_ctx.prompter);
    } catch (const FileError &e) {
        m_ctx.prompter.info(e.message());
    }
}

QString NoticeStep::restoreChoices(const ChoiceFile &file, const QString &senderSetting)
{
    // Done before the choice file is read, so the sender position is restored even when there is
    // no such file and the method returns early.
    setSenderAtEnd(m_ctx.settings->readRegistryBool(senderSetting));
    const auto c = readChoiceFile(m_ctx.folder(), file);
    if (!c)
        return {};
    setTicks(c->ticks);
    return c->reportPath.value_or(QString());
}

AbsenceTypes NoticeStep::types() const
{
    AbsenceTypes t;
    for (int i = 0; i < m_types->count(); ++i)
        t.setTicked(i, m_types->item(i)->checkState() == Qt::Checked);
    return t;
}

void NoticeStep::setTicks(const std::array<std::optional<bool>, 16> &ticks)
{
    // Bounded by both the rows and the 16 slots. For example, true, no value, false ticks row 0,
    // leaves row 1 as it was and clears row 2.
    for (int i = 0; i < m_types->count() && i < int(ticks.size()); ++i)
        if (ticks[size_t(i)])
            m_types->item(i)->setCheckState(*ticks[size_t(i)] ? Qt::Checked : Qt::Unchecked);
}

QString NoticeStep::templateText() const
{
    return textfile::toCrLf(m_memo1->toPlainText());
}

void NoticeStep::setTemplateText(const QString &text)
{
    // setPlainText also clears the undo history, so the replaced text cannot be brought back with
    // undo.
    m_memo1->setPlainText(shownLineBreaks(text));
}

SenderText NoticeStep::sender() const
{
    // The values are matched by position with the fields of SenderText. The text is handed over
    // even when the box to add it is not ticked.
    return {m_addSender->isChecked(), m_edit3->text(), m_atEnd->isChecked()};
}

// Checks the wanted button instead of clearing the other, because an exclusive group does not let
// its checked button be cleared.
void NoticeStep::setSenderAtEnd(bool atEnd)
{
    (atEnd ? m_atEnd : m_atStart)->setChecked(true);
}

bool NoticeStep::senderAtEnd() const
{
    return m_atEnd->isChecked();
}

NoticeOptions NoticeStep::options(NoticeWindow window) const
{
    NoticeOptions o;
    o.window = window;
    o.templateText = templateText();
    o.types = types();
    o.sender = sender();
    // A null pointer means the window does not offer this choice, and the option is then false.
    o.oneSmsOnly = m_oneSms && m_oneSms->isChecked();
    o.askEach = m_askEach && m_askEach->isChecked();
    return o;
}

// Asks for the test number first, so without one nothing is built and the caller must stop. The
// report path is not filled in here, as only the window knows it; the caller sets it before
// running.
std::optional<NoticeSender::Request> NoticeStep::request(NoticeWindow window, bool test) const
{
    NoticeSender::Request r;
    if (test) {
        const std::optional<QString> number = testsend::number(*m_ctx.settings, m_ctx.prompter);
        if (!number)
            return std::nullopt;
        r.testNumber = *number;
    }
    r.options = options(window);
    r.sendAt = sendTime();
    return r;
}

QDateTime NoticeStep::sendTime() const
{
    // Without the send-time boxes the result is a null QDateTime.
    if (!m_date)
        return {};
    return QDateTime(m_date->date(), m_time->time());
}

void NoticeStep::setSendTime(const QDateTime &when)
{
    if (!m_date)
        return;
    m_date->setDate(when.date());
    m_time->setTime(when.time());
}

// Only the first call has an effect: the panel has one stop button, bound to the run given then.
void NoticeStep::setStopTarget(SendRun &run)
{
    if (m_stop)
        return;
    m_stop = makeStopButton(run, m_sendingPanel);
    // The cast holds because buildSendingPanel() gives the panel a QVBoxLayout; a change of layout
    // there must be followed here.
    auto *lay = static_cast<QVBoxLayout *>(m_sendingPanel->layout());
    // The layout holds stretch, label, bar and stretch, four items, so the button goes in at index
    // 3, between the bar and the closing stretch.
    lay->insertWidget(lay->count() - 1, m_stop, 0, Qt::AlignHCenter);
}

// Call it once for a sender, since a second call would connect the signals again. With the step as
// context object the connections end when it is destroyed.
void NoticeStep::follow(NoticeSender &sender)
{
    setStopTarget(sender.sendRun());
    connect(&sender, &NoticeSender::started, this, [this] { showSending(true); });
    connect(&sender, &NoticeSender::ended, this, [this] { showSending(false); });
    connect(&sender, &NoticeSender::progress, this, &NoticeStep::setProgress);
}

void NoticeStep::showSending(bool on)
{
    if (on) {
        // Cover reacts only to resizes of the step, so the size is also set here. The bar goes
        // back to busy, or it would open with the last run's progress.
        m_sendingPanel->setGeometry(rect());
        m_progress->setRange(0, 0);
        m_sendingPanel->show();
        m_sendingPanel->raise();
    } else {
        m_sendingPanel->hide();
    }
}

bool NoticeStep::sending() const
{
    // isVisible() also depends on the windows above, so this is false while the enclosing window
    // is hidden, even after showSending(true).
    return m_sendingPanel->isVisible();
}

void NoticeStep::setProgress(int done, int total)
{
    // A total of 0 would give the range 0 to 0 and turn the bar back into a busy indicator; with
    // the minimum of 1, progress 0 of 0 shows an empty bar.
    m_progress->setRange(0, std::max(total, 1));
    m_progress->setValue(done);
}

void NoticeStep::setRecipientBox(const QString &text)
{
    m_memo3->setPlainText(text);
}

QString NoticeStep::recipientBox() const
{
    return m_memo3->toPlainText();
}

} // namespace lumo
