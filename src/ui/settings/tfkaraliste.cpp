// "Mesaj Almak İstemeyenler": the opt-out list: add, remove, import, export.
// Logic: src/messaging/stoplist.*, src/imports/stoplistfile.*; test:
// tests/ui/compose/sendchecks_window_test.cpp.
#include "ui/settings/tfkaraliste.h"

#include "ui/widgets/uihelpers.h"

#include "core/context.h"
#include "core/textfile.h"
#include "imports/stoplistfile.h"
#include "messaging/stoplist.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>

namespace lumo {

namespace {
inline const QString MsgRemove = QStringLiteral(
    "Seçilen %1 numara listeden çıkarılsın mı? Bu numaralara yeniden mesaj gidebilecek.");
inline const QString MsgNothingSelected = QStringLiteral("Listeden çıkarılacak numarayı seçiniz...");
inline const QString MsgChooseColumn = QStringLiteral("Numaraların bulunduğu sütunun adını yazınız (sütunlar: %1)");
inline const QString MsgExported = QStringLiteral("%1 numara %2 dosyasına kaydedildi.");

} // namespace

TFKaraListe::TFKaraListe(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("FKaraListe"));
    setWindowTitle(stoplist::Caption);
    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Bu numaralara hiçbir gönderimde mesaj gitmez; gönderim her seferinde kaç "
                                             "numaranın atlandığını söyler."),
                              this),
                   0, 0, 1, 4);
    auto *numberLabel = new QLabel(QStringLiteral("Numara"), this);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("Edit1"));
    numberLabel->setBuddy(m_number);
    auto *noteLabel = new QLabel(QStringLiteral("Açıklama"), this);
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("Edit2"));
    noteLabel->setBuddy(m_note);
    auto *add = makeButton(QStringLiteral("Ekle"), QStringLiteral("ButtonEkle"), this);
    lay->addWidget(numberLabel, 1, 0);
    lay->addWidget(m_number, 1, 1);
    lay->addWidget(noteLabel, 1, 2);
    lay->addWidget(m_note, 1, 3);
    lay->addWidget(add, 1, 4);

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Numara"), QStringLiteral("Eklendiği Tarih"), QStringLiteral("Açıklama")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(m_grid, 2, 0, 1, 5);

    auto *remove = makeButton(QStringLiteral("Listeden Çıkar"), QStringLiteral("ButtonCikar"), this);
    auto *import = makeButton(QStringLiteral("Dosyadan Al..."), QStringLiteral("ButtonAl"), this);
    auto *exportButton = makeButton(QStringLiteral("Dışa Aktar..."), QStringLiteral("ButtonAktar"), this);
    auto *close = makeButton(QStringLiteral("Kapat"), QStringLiteral("ButtonKapat"), this);
    lay->addWidget(remove, 3, 0);
    lay->addWidget(import, 3, 1);
    lay->addWidget(exportButton, 3, 2);
    lay->addWidget(close, 3, 4);
    connect(add, &QPushButton::clicked, this, &TFKaraListe::addNumber);
    connect(m_number, &QLineEdit::returnPressed, this, &TFKaraListe::addNumber);
    connect(remove, &QPushButton::clicked, this, &TFKaraListe::removeSelected);
    connect(import, &QPushButton::clicked, this, &TFKaraListe::importFile);
    connect(exportButton, &QPushButton::clicked, this, &TFKaraListe::exportFile);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 420);
    tellErrors(m_ctx.prompter, [this] { reload(); });
}

void TFKaraListe::edit(AppContext &ctx, QWidget *parent)
{
    TFKaraListe dlg(ctx, parent);
    dlg.exec();
}

void TFKaraListe::reload()
{
    const QList<StopEntry> entries = StopList(m_ctx.store.contacts()).entries();
    m_grid->setRowCount(int(entries.size()));
    for (int r = 0; r < entries.size(); ++r) {
        const StopEntry &e = entries[r];
        m_grid->setItem(r, 0, new QTableWidgetItem(e.numara));
        m_grid->setItem(r, 1, new QTableWidgetItem(e.tarih.toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
        m_grid->setItem(r, 2, new QTableWidgetItem(e.aciklama));
    }
}

void TFKaraListe::addNumber()
{
    tellErrors(m_ctx.prompter, [this] {
        const QString typed = m_number->text().trimmed();
        const QString key = stopKey(typed);
        switch (StopList(m_ctx.store.contacts()).add(typed, m_note->text().trimmed(), m_ctx.clock.now())) {
        case StopList::Added::Invalid:
            m_ctx.prompter.info(stoplist::MsgInvalid.arg(typed));
            return;
        case StopList::Added::Exists:
            m_ctx.prompter.info(stoplist::MsgExists.arg(key));
            return;
        case StopList::Added::Added:
            break;
        }
        m_number->clear();
        reload();
    });
}

void TFKaraListe::removeSelected()
{
    QSet<int> rows;
    for (const QModelIndex &i : m_grid->selectionModel()->selectedRows())
        rows.insert(i.row());
    if (rows.isEmpty()) {
        m_ctx.prompter.info(MsgNothingSelected);
        return;
    }
    if (!m_ctx.prompter.ask(MsgRemove.arg(rows.size()), stoplist::Caption))
        return;
    tellErrors(m_ctx.prompter, [&] {
        StopList list(m_ctx.store.contacts());
        for (const int r : rows)
            list.remove(m_grid->item(r, 0)->text());
        reload();
    });
}

void TFKaraListe::importFile()
{
    const QString path = m_ctx.prompter.openFile(QStringLiteral(
                                                     "Metin ve Excel dosyaları|*.txt;*.csv;*.xls;*.xlsx|Tüm dosyalar|*.*"),
                                                 m_ctx.anadizin());
    if (path.isEmpty())
        return;
    tellErrors(m_ctx.prompter, [&] {
        QString column;
        if (isWorkbookPath(path)) {
            const QStringList columns = stopListColumns(path);
            const auto chosen = m_ctx.prompter.input(stoplist::Caption,
                                                     MsgChooseColumn.arg(columns.join(QStringLiteral(", "))),
                                                     columns.value(0));
            if (!chosen)
                return;
            column = chosen->trimmed();
        }
        const QString note = m_note->text().trimmed().isEmpty() ? QFileInfo(path).fileName() : m_note->text().trimmed();
        const StopList::Imported r =
            StopList(m_ctx.store.contacts()).addAll(stopListNumbers(path, column), note, m_ctx.clock.now());
        reload();
        m_ctx.prompter.info(stoplist::importSummary(r.added, r.existing, r.invalid));
    });
}

void TFKaraListe::exportFile()
{
    const QString path = m_ctx.prompter.saveFile(QStringLiteral("Metin dosyası|*.txt"), m_ctx.anadizin(),
                                                 QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    tellErrors(m_ctx.prompter, [&] {
        const QStringList lines = StopList(m_ctx.store.contacts()).exportLines();
        textfile::writeLines(path, lines);
        m_ctx.prompter.info(MsgExported.arg(lines.size()).arg(QFileInfo(path).fileName()));
    });
}

} // namespace lumo
