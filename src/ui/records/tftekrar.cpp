// "Telefon Numarası Tekrarları": mobile numbers on more than one student record; marks them.
// Logic: src/contacts/selection.*; test: tests/ui/records/records_window_test.cpp.
#include "ui/records/tftekrar.h"

#include "contacts/selection.h"
#include "core/context.h"
#include "core/errors.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumo {

TFTekrar::TFTekrar(AppContext &ctx, Secim &secim, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_secim(secim)
{
    setObjectName(QStringLiteral("FTekrar"));
    setWindowTitle(QStringLiteral("Telefon Numarası Tekrarları"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("Label1"));
    m_summary->setWordWrap(true);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("TreeView1"));
    m_list->setAccessibleName(QStringLiteral("Tekrarlanan numaralar ve kayıtları"));
    m_list->setHeaderLabels({QStringLiteral("Telefon"), QStringLiteral("OgrNo"), QStringLiteral("Adı Soyadı"),
                             QStringLiteral("Sınıfı"), QStringLiteral("Alan"), QStringLiteral("Yazılışı")});
    m_list->setRootIsDecorated(true);
    m_list->setUniformRowHeights(true);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto *mark = new QPushButton(QStringLiteral("Listelenenleri Seç"), this);
    mark->setObjectName(QStringLiteral("Button1"));
    mark->setToolTip(QStringLiteral("Öğrenci işaretleri temizlenir, listedeki kayıtlar işaretlenir; ana ekranda "
                                    "\"Seçili kayıtları göster\" ile görebilirsiniz."));
    auto *close = new QPushButton(QStringLiteral("Kapat"), this);
    close->setObjectName(QStringLiteral("Button2"));
    connect(mark, &QPushButton::clicked, this, &TFTekrar::SecClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mark);
    buttons->addWidget(close);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_summary);
    lay->addWidget(m_list, 1);
    lay->addLayout(buttons);
    resize(760, 460);
}

void TFTekrar::tekrarlariGoster()
{
    m_repeats = kayit::telefonTekrarlari(m_ctx.store.contacts());
    if (m_repeats.isEmpty()) {
        m_ctx.prompter.info(kayit::MsgNoRepeats);
        return;
    }
    m_list->clear();
    int records = 0;
    for (const kayit::RepeatedNumber &r : std::as_const(m_repeats)) {
        auto *top = new QTreeWidgetItem(m_list, {r.number + QStringLiteral(" (%1 kayıt)").arg(r.holders.size())});
        for (const kayit::NumberHolder &h : r.holders)
            new QTreeWidgetItem(top, {QString(), QString::number(h.ogrencino), h.adiSoyadi, h.sinifi, h.column, h.written});
        records += int(r.holders.size());
    }
    m_list->expandAll();
    m_summary->setText(QStringLiteral("%1 cep telefonu numarası birden fazla öğrenci kaydında geçiyor (%2 kayıt). "
                                      "Kardeşlerin velisi aynı olabilir; yanlış yazılmış numaraları düzeltiniz.")
                           .arg(m_repeats.size())
                           .arg(records));
    exec();
}

void TFTekrar::SecClick()
{
    try {
        kayit::tekrarlananlariIsaretle(m_ctx.store.teldefteri(), m_repeats);
        m_secim.label1iYenile();
    } catch (const DataError &e) {
        m_ctx.prompter.info(e.message());
        return;
    }
    accept();
}

} // namespace lumo
