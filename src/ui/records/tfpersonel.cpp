// "Personel Formu": new and changed staff.
// Logic: src/contacts/records.*; test: tests/ui/records/records_window_test.cpp.
#include "ui/records/tfpersonel.h"

#include "contacts/records.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/tableview.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lumo {

TFPersonel::TFPersonel(AppContext &ctx, QWidget *parent) : RecordForm(ctx, ctx.store.personel(), parent)
{
    setObjectName(QStringLiteral("FPersonel"));
    setWindowTitle(QStringLiteral("Personel Formu"));
    auto *grid = new QGridLayout;
    auto *name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("DBEdit1"));
    grid->addWidget(label(QStringLiteral("Adı Soyadı"), name), 0, 0);
    grid->addWidget(name, 0, 1, 1, 2);
    bind(name, QStringLiteral("AdiSoyadi"));
    const struct {
        const char16_t *caption, *column, *file, *list;
    } lists[] = {{u"Branşı", u"Bransi", u"branslar.mts", u"branşlar"},
                 {u"Görevi", u"Gorevi", u"gorevler.mts", u"görevler"},
                 {u"Sınıfı", u"Sinifi", u"siniflar.mts", u"sınıflar"}};
    int row = 1;
    for (const auto &l : lists) {
        auto *box = new QComboBox(this);
        box->setObjectName(QStringLiteral("DBComboBox%1").arg(row));
        box->setEditable(true);
        const QString file = QString::fromUtf16(l.file);
        fillFromList(box, file);
        QPushButton *edit = listButton(box, file,
                                       QStringLiteral("KAyıt esnasında açılan %1 listesinde görülmesini istediğiniz "
                                                      "ögeleri yazınız. Her satır bir ögedir.")
                                           .arg(QString::fromUtf16(l.list)));
        edit->setObjectName(QStringLiteral("SpeedButton%1").arg(row));
        grid->addWidget(label(QString::fromUtf16(l.caption), box), row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(edit, row, 2);
        bind(box, QString::fromUtf16(l.column));
        ++row;
    }
    m_phones = new QLineEdit(this);
    m_phones->setObjectName(QStringLiteral("DBEdit2"));
    grid->addWidget(label(QStringLiteral("Telefonlar"), m_phones), row, 0);
    grid->addWidget(m_phones, row, 1, 1, 2);
    bind(m_phones, QStringLiteral("Telefonlar"));
    onLeave(m_phones, [this] { TelefonlarExit(); });

    saveCancelLayout(grid, [this] { KAYDETClick(); });
    resize(420, 230);
}

void TFPersonel::TelefonlarExit()
{
    if (!m_phones->text().isEmpty())
        m_phones->setText(kayit::personelTelefonlari(m_phones->text()));
}

void TFPersonel::KAYDETClick()
{
    if (!saveBoxes())
        return;
    const auto outcome = postRow();
    if (!outcome || *outcome == kayit::SaveOutcome::TheirsKept)
        return;
    accept();
}

} // namespace lumo
