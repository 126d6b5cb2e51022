// "Yedekten Geri Yükle": lists the backups of "yedekler" (and of the second place) and restores one.
// Logic: src/core/backup.*; test: tests/ui/settings/restore_window_test.cpp.
#include "ui/settings/tfyedek.h"

#include "core/context.h"
#include "core/errors.h"
#include "core/settings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumo {

// Builds the window with an empty table: rows appear only once fill() runs, which
// yedekleriGoster() does before showing it. The second-place box is read from the settings here,
// once, so later calls of fill() leave the text typed into it alone. Child widgets have this
// dialog as their parent and are deleted with it.
TFYedek::TFYedek(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("FYedek"));
    setWindowTitle(backup::TitleRestore);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("Aciklama"));
    m_hint->setWordWrap(true);
    m_list = new QTableWidget(0, 7, this);
    m_list->setObjectName(QStringLiteral("Yedekler"));
    m_list->setAccessibleName(QStringLiteral("Yedekler: tarih, neden ve kayıt sayıları"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Tarih"), QStringLiteral("Neden"), QStringLiteral("Öğrenci"),
                                       QStringLiteral("Personel"), QStringLiteral("Grup"), QStringLiteral("Gönderim kaydı"),
                                       QStringLiteral("Yer")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Section 1, the reason, takes whatever width the other six columns leave over, overriding the
    // ResizeToContents set for all of them just before. It has to follow that call, which would
    // otherwise reset it.
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto *restore = new QPushButton(QStringLiteral("Geri Yükle"), this);
    restore->setObjectName(QStringLiteral("GeriYukle"));
    auto *now = new QPushButton(QStringLiteral("Şimdi Yedek Al"), this);
    now->setObjectName(QStringLiteral("YedekAl"));
    connect(now, &QPushButton::clicked, this, &TFYedek::YedekAlClick);
    m_secondPlace = new QLineEdit(m_ctx.settings->setting(setting::SecondBackupPlace), this);
    m_secondPlace->setObjectName(QStringLiteral("IkinciYer"));
    m_secondPlace->setPlaceholderText(QStringLiteral("örneğin /media/okul/USB ya da \\\\sunucu\\yedek"));
    auto *placeLabel = new QLabel(QStringLiteral("İkinci yedek yeri (USB bellek ya da ağ klasörü):"), this);
    placeLabel->setBuddy(m_secondPlace);
    auto *savePlace = new QPushButton(QStringLiteral("Kaydet"), this);
    savePlace->setObjectName(QStringLiteral("IkinciYerKaydet"));
    savePlace->setToolTip(QStringLiteral("Takılı olduğu her seferde her yedeğin bir kopyası buraya da yazılır."));
    connect(savePlace, &QPushButton::clicked, this, &TFYedek::IkinciYerKaydetClick);
    auto *place = new QHBoxLayout;
    place->addWidget(placeLabel);
    place->addWidget(m_secondPlace, 1);
    place->addWidget(savePlace);
    auto *close = new QPushButton(QStringLiteral("Kapat"), this);
    close->setObjectName(QStringLiteral("Kapat"));
    connect(restore, &QPushButton::clicked, this, &TFYedek::GeriYukleClick);
    // The signal carries a row and a column, but the slot takes no arguments and Qt drops them.
    // GeriYukleClick() asks the table for its current row instead, so one handler serves both the
    // button and the double click.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &TFYedek::GeriYukleClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(now);
    buttons->addStretch();
    buttons->addWidget(restore);
    buttons->addWidget(close);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_hint);
    lay->addWidget(m_list, 1);
    lay->addLayout(place);
    lay->addLayout(buttons);
    resize(900, 480);
}

// Reads the backups afresh and rebuilds the table from them. Table row r stands for m_backups[r],
// and GeriYukleClick() relies on that, so the table must not be sorted or filtered without also
// mapping its rows back to the list.
void TFYedek::fill()
{
    m_backups = backup::Backups(m_ctx.store, *m_ctx.settings, m_ctx.clock, m_ctx.prompter).list();
    m_list->setRowCount(int(m_backups.size()));
    // A negative count is shown as a question mark, not as a number: -1 gives "?", while 0 gives
    // "0" and 250 gives "250".
    auto count = [](qint64 n) { return n < 0 ? QStringLiteral("?") : QString::number(n); };
    for (int r = 0; r < m_backups.size(); ++r) {
        const backup::Info &b = m_backups[r];
        const QStringList cells{backup::whenText(b.made),
                                b.why(),
                                count(b.counts.students),
                                count(b.counts.staff),
                                count(b.counts.groups),
                                count(b.counts.sentLog),
                                b.secondPlace ? QStringLiteral("İkinci yer") : QStringLiteral("Bu bilgisayar")};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Columns 2 to 5 hold the four counts and are right-aligned so their digits line up;
            // date, reason and place keep the default alignment.
            if (c >= 2 && c <= 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces, so repeated
            // calls of fill() do not pile up items.
            m_list->setItem(r, c, item);
        }
    }
    // Selecting the first row gives "Geri Yükle" a target at once. With no backups there is no
    // current row, and GeriYukleClick() answers with its request to choose one.
    if (!m_backups.isEmpty())
        m_list->selectRow(0);
    m_hint->setText(m_backups.isEmpty() ? backup::MsgNoBackups : backup::HintRestore);
}

// When backups are not available for the store, the user gets a message and the window is neither
// filled nor shown. Otherwise the list is filled before exec(), which blocks until the window
// closes.
void TFYedek::yedekleriGoster()
{
    if (!backup::Backups(m_ctx.store, *m_ctx.settings, m_ctx.clock, m_ctx.prompter).available()) {
        m_ctx.prompter.info(backup::MsgPostgres, backup::TitleRestore);
        return;
    }
    fill();
    exec();
}

// The list is refreshed before the message, so the new backup can already be seen behind it. If
// make() throws, fill() is skipped, the table keeps its rows and the error text is shown; the
// window stays open either way.
void TFYedek::YedekAlClick()
{
    try {
        const backup::Info made =
            backup::Backups(m_ctx.store, *m_ctx.settings, m_ctx.clock, m_ctx.prompter).make(backup::Kind::Manual);
        fill();
        m_ctx.prompter.info(backup::MsgMade.arg(backup::whenText(made.made), made.countsText()), backup::TitleRestore);
    } catch (const FileError &e) {
        m_ctx.prompter.info(e.message(), backup::TitleRestore);
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message(), backup::TitleRestore);
    }
}

// Surrounding blanks are cut before the path is stored. The list is then read again, because it
// also shows backups from the second place and that place may just have changed.
void TFYedek::IkinciYerKaydetClick()
{
    m_ctx.settings->setSetting(setting::SecondBackupPlace, m_secondPlace->text().trimmed());
    fill();
}

// Restores the backup of the current row after a question. Without a valid row, or when the user
// declines, it returns with the window still open and nothing touched.
void TFYedek::GeriYukleClick()
{
    // currentRow() is -1 when no cell is current, which is why the lower bound is checked as well
    // as the upper one.
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_backups.size()) {
        m_ctx.prompter.info(backup::MsgChooseFirst, backup::TitleRestore);
        return;
    }
    // A copy, not a reference into m_backups, so the entry named in the question is the one
    // restored even if the list is refilled meanwhile.
    const backup::Info chosen = m_backups[row];
    if (!m_ctx.prompter.ask(backup::AskRestore.arg(backup::whenText(chosen.made), chosen.why(), chosen.countsText()),
                            backup::TitleRestore))
        return;
    try {
        // The result is optional. When set, it describes the backup of the state that was just
        // replaced, and the message names its time and reason. When empty, the message says
        // instead that the damaged files were kept separately.
        const auto present = backup::Backups(m_ctx.store, *m_ctx.settings, m_ctx.clock, m_ctx.prompter).restore(chosen.path);
        QString told = backup::MsgRestored.arg(present ? backup::whenText(present->made) + u' ' + present->why()
                                                       : QStringLiteral("(bozuk dosyalar ayrıca saklandı)"));
        // The database did not open at start (it was damaged): the windows open it at the next start.
        if (!m_ctx.store.contacts().isOpen())
            told += u'\r' + backup::MsgRestartAfterRestore;
        m_ctx.prompter.info(told, backup::TitleRestore);
    } catch (const FileError &e) {
        m_ctx.prompter.info(e.message(), backup::TitleRestore);
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message(), backup::TitleRestore);
    }
    // Reached after a success and after a caught error alike, so the window closes once a restore
    // has been tried.
    accept();
}

} // namespace lumo
