// "G ö n d e r i l e n   M e s a j l a r . . .": the sent log: resend, delete, delivery states, resend to
// the undelivered.
// Logic: src/messaging/sentlog.*, src/messaging/sentlogview.*; test:
// tests/ui/compose/sentlog_window_test.cpp.
#include "ui/compose/tform64.h"

#include "ui/widgets/gridmodel.h"
#include "ui/main/tform1.h"
#include "ui/compose/tsmsform.h"
#include "ui/widgets/uihelpers.h"

#include "core/context.h"
#include "core/errors.h"
#include "core/tableview.h"
#include "core/textfile.h"
#include "messaging/gateway.h"
#include "messaging/sentlog.h"
#include "messaging/sentlogview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace lumo {

TForm64::TForm64(AppContext &ctx, Gateway &gateway, TForm1 *main, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_gateway(gateway), m_main(main)
{
    setObjectName(QStringLiteral("Form64"));
    setWindowTitle(QStringLiteral("G ö n d e r i l e n   M e s a j l a r . . ."));
    TableView &log = ctx.store.mesajlar();
    m_checks = new DeliveryChecks(gateway, log, this);
    m_checks->onStatus = [this](const QString &s) { setStatus(s); };
    m_checks->onRowSaved = [this, &log] {
        if (isVisible() && log.isOpen())
            log.refresh();
    };

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(buildSearchRow());
    lay->addLayout(buildGridRow(log), 1);
    lay->addWidget(buildOutcomeNote(log));
    lay->addLayout(buildButtonBar(log));
    lay->addLayout(buildStatusRow());
    resize(980, 520);

    // The main window's timer asks at every tick; a tick during a check waits for it.
    connect(m_main->TimerYenile(), &QTimer::timeout, this, [this] { m_checks->whenFree([this] { durumuYenile(); }); });
}

// The search over the text, the recipients and the date.
QHBoxLayout *TForm64::buildSearchRow()
{
    auto *searchRow = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("Ara (mesaj, alıcı ya da gün, örn. 29.12.2026):"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("EditAra"));
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    connect(m_search, &QLineEdit::returnPressed, this, &TForm64::search);
    auto *searchTimer = new QTimer(this);
    searchTimer->setSingleShot(true);
    searchTimer->setInterval(300);
    connect(m_search, &QLineEdit::textEdited, searchTimer, qOverload<>(&QTimer::start));
    connect(searchTimer, &QTimer::timeout, this, &TForm64::search);
    return searchRow;
}

// The log's grid with the note on choosing several rows beside it.
QHBoxLayout *TForm64::buildGridRow(TableView &log)
{
    buildGrid(log);
    auto *top = new QHBoxLayout;
    top->addWidget(m_grid, 1);
    auto *note = new QLabel(QStringLiteral("Birden fazla kayıt seçmek için Ctrl tuşunu basılı tutarak tıklayınız"), this);
    note->setWordWrap(true);
    note->setFixedWidth(130);
    top->addWidget(note);
    return top;
}

void TForm64::buildGrid(TableView &log)
{
    const int kimeCol = log.columnIndex(u"kime");
    const int durumuCol = log.columnIndex(u"durumu");
    const int iletilenCol = log.columnIndex(u"iletilen");
    const int hataliCol = log.columnIndex(u"hatali");
    const int kapaliCol = log.columnIndex(u"kapali");
    auto counts = [&log, kimeCol, durumuCol, iletilenCol, hataliCol, kapaliCol](int row) {
        return sentlog::stateCounts(log.valueAt(row, durumuCol).toString(),
                                    sentlog::loggedRecipientCount(log.valueAt(row, kimeCol).toString()),
                                    log.valueAt(row, iletilenCol).toInt(), log.valueAt(row, hataliCol).toInt(),
                                    log.valueAt(row, kapaliCol).toInt());
    };
    m_model = new GridModel(log,
                            {{QStringLiteral("id"), {}},
                             {QStringLiteral("tarihsaat"), {}},
                             {QStringLiteral("durumu"), {}},
                             {QStringLiteral("mesajadedi"), QStringLiteral("KisiSayisi")},
                             {QStringLiteral("kime"), {}},
                             {QStringLiteral("mesaj"), {}},
                             {QStringLiteral("pus_id"), {}},
                             {QStringLiteral("durumu"), {}},
                             {QStringLiteral("alicilar"), QStringLiteral("Alıcılar ve durumları"), false, counts}},
                            this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setColumnWidth(1, 140);
    m_grid->setColumnWidth(2, 180);
    m_grid->setColumnWidth(4, 220);
    m_grid->setColumnWidth(5, 260);
    m_grid->setColumnWidth(8, 220);
    followGridRow(m_grid, log);
    // Rows whose answer never came stand out, and say how to find out before sending again.
    const int pusIdCol = log.columnIndex(u"pus_id");
    m_model->setRowLook([&log, durumuCol, pusIdCol](int row) -> std::optional<GridModel::RowLook> {
        if (!outcomeUnknown(log.valueAt(row, durumuCol).toString(), log.valueAt(row, pusIdCol).toString()))
            return std::nullopt;
        return GridModel::RowLook{QColor(0xFF, 0xD8, 0x80), textfile::toLf(sentlog::MsgOutcomeUnknownRow)};
    });
}

// Under the grid while the current row's outcome is unknown.
QLabel *TForm64::buildOutcomeNote(TableView &log)
{
    m_unknownNote = new QLabel(textfile::toLf(sentlog::MsgOutcomeUnknownRow), this);
    m_unknownNote->setObjectName(QStringLiteral("OutcomeUnknownNote"));
    m_unknownNote->setWordWrap(true);
    m_unknownNote->setStyleSheet(QStringLiteral("QLabel { background: #FFD880; color: #5A3A00; padding: 4px; }"));
    m_unknownNote->hide();
    connect(&log, &TableView::currentChanged, this, &TForm64::showCurrentRowNote);
    connect(&log, &TableView::rowsReset, this, &TForm64::showCurrentRowNote);
    connect(&log, &TableView::rowChanged, this, &TForm64::showCurrentRowNote);
    return m_unknownNote;
}

QHBoxLayout *TForm64::buildButtonBar(TableView &log)
{
    auto *bar = new QHBoxLayout;
    const QList<QPushButton *> made = addButtons(
        this, bar, this,
        {
            {QStringLiteral("Sil"), QStringLiteral("Button1"), [this] { Button1Click(); }},
            {QStringLiteral("Seçilen kişilere Tekrar Gönder"), QStringLiteral("Button2"), [this] { Button2Click(); }},
            {sentlog::ResendUndeliveredCaption, QStringLiteral("Button_Iletilmeyenler"), [this] { resendUndelivered(); }},
            {QStringLiteral("Durumu Yenile"), QStringLiteral("SpeedButton4"), [this] { durumuYenile(); }},
            {QStringLiteral("Webde görmek için tıklayınız"), QStringLiteral("SpeedButton5"),
             [this] { m_main->openSentReport(); }},
            {QStringLiteral("Smlerin İletim durumunu izle"), QStringLiteral("SpeedButton6"),
             [this, &log] {
                 m_main->openSentReport();
                 m_ctx.shell.openUrl(gateway::messageStatePage(m_ctx.settings->setting(setting::MakerSite),
                                                               log.text(u"pus_id"), m_ctx.account.kullaniciAdi,
                                                               gateway::kk(m_ctx.account.kullaniciAdi, *m_ctx.settings)));
             }},
            {QStringLiteral("İletilmişmi?"), QStringLiteral("Button3"), [this] { runCheck(DeliveryCheck::Delivered); }},
            {QStringLiteral("Bekliyormu?"), QStringLiteral("SpeedButton1"), [this] { runCheck(DeliveryCheck::Waiting); }},
            {QStringLiteral("Numara Kapalımı?"), QStringLiteral("SpeedButton2"), [this] { runCheck(DeliveryCheck::Closed); }},
            {QStringLiteral("Numara geçersiz yada hatalı mı?"), QStringLiteral("SpeedButton3"),
             [this] { runCheck(DeliveryCheck::Failed); }},
        });
    // Enter in the search box searches; it must not press "Sil", the dialog's first button.
    for (QPushButton *b : made)
        b->setAutoDefault(false);
    made.last()->hide();
    bar->addStretch();
    return bar;
}

QHBoxLayout *TForm64::buildStatusRow()
{
    auto *status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("Durum"), this));
    m_label7 = new QLabel(this);
    m_label7->setObjectName(QStringLiteral("Label7"));
    status->addWidget(m_label7, 1);
    return status;
}

TForm64::~TForm64() = default;

void TForm64::showCurrentRowNote()
{
    try {
        m_unknownNote->setVisible(currentOutcomeUnknown(m_ctx.store.mesajlar()));
    } catch (const DataError &) {
        m_unknownNote->hide(); // a note, not worth a message of its own
    }
}

void TForm64::setStatus(const QString &text)
{
    m_label7->setText(text);
}

void TForm64::reopen()
{
    TableView &log = m_ctx.store.mesajlar();
    try {
        log.close();
        log.open();
        log.last();
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
    }
}

void TForm64::showModalFromMenu()
{
    reopen();
    exec();
}

void TForm64::showFromMainWindow()
{
    if (!m_ctx.store.mesajlar().isOpen())
        reopen();
    exec();
}

void TForm64::durumuYenile()
{
    if (m_checks->busy()) {
        m_checks->whenFree([this] { durumuYenile(); });
        return;
    }
    m_checks->setAccount(m_ctx.account.kullaniciAdi, m_ctx.account.sifre);
    try {
        const PendingResult r = m_checks->durumuYenile(m_ctx.clock);
        m_main->setPendingLabel(r.label, r.showLabel);
        if (r.stopTimer)
            m_main->TimerYenile()->stop();
    } catch (const TransportError &e) {
        m_ctx.prompter.info(e.message());
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
    }
}

void TForm64::runCheck(DeliveryCheck which)
{
    m_checks->setAccount(m_ctx.account.kullaniciAdi, m_ctx.account.sifre);
    m_checks->whenFree([this, which] {
        try {
            const QString answer = m_checks->check(which);
            TableView &log = m_ctx.store.mesajlar();
            const QString kime = log.isOpen() && !log.eof() ? log.text(u"kime") : QString();
            m_ctx.prompter.info(sentlog::answerWithNames(answer, kime));
        } catch (const TransportError &e) {
            m_ctx.prompter.info(e.message());
        } catch (const DataError &e) {
            m_ctx.prompter.info(e.message());
        }
    });
}

void TForm64::search()
{
    TableView &log = m_ctx.store.mesajlar();
    try {
        if (!log.isOpen())
            log.open();
        const QString f = sentlog::searchFilter(m_search->text());
        log.setFilter(f);
        log.setFiltered(!f.isEmpty());
        log.last();
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
    }
}

void TForm64::Button1Click()
{
    TableView &log = m_ctx.store.mesajlar();
    try {
        if (log.isOpen() && !log.isEmpty())
            log.remove();
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
    }
}

void TForm64::Button2Click()
{
    TableView &log = m_ctx.store.mesajlar();
    QStringList kime;
    int unknown = 0;
    const int kimeColumn = log.columnIndex(u"kime");
    const int durumuColumn = log.columnIndex(u"durumu");
    const int pusIdColumn = log.columnIndex(u"pus_id");
    for (const QModelIndex &i : m_grid->selectionModel()->selectedRows()) {
        kime << log.valueAt(i.row(), kimeColumn).toString();
        if (outcomeUnknown(log.valueAt(i.row(), durumuColumn).toString(), log.valueAt(i.row(), pusIdColumn).toString()))
            ++unknown;
    }
    if (!m_sms)
        return;
    // Sending again what the gateway may already have sent would charge it twice.
    if (unknown > 0 && !m_ctx.prompter.ask(sentlog::MsgResendOutcomeUnknown.arg(unknown)))
        return;
    m_sms->setResend(resendList(kime), log.text(u"mesaj"));
    m_sms->showWithCurrentContent();
}

void TForm64::resendUndelivered()
{
    TableView &log = m_ctx.store.mesajlar();
    if (!m_sms || !log.isOpen() || log.eof())
        return;
    const QString pusId = log.text(u"pus_id");
    const auto taken = sentlog::undelivered(
        log.text(u"kime"), log.text(u"mesaj"), log.text(u"durumu"), pusId,
        [&] {
            return m_gateway.deliveryState(m_ctx.account.kullaniciAdi, m_ctx.account.sifre, pusId, gateway::StateDelivered);
        },
        m_ctx.prompter);
    if (!taken)
        return;
    // A new sending through the compose window, so it meets every check of one.
    m_sms->setResend(taken->numbers, taken->message);
    m_sms->showWithCurrentContent();
}

} // namespace lumo
