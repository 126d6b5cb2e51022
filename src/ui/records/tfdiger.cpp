// "Kayıt Ekleme/Değiştirme": new and changed other contacts.
// Logic: src/contacts/records.*; test: tests/ui/records/records_window_test.cpp.
#include "ui/records/tfdiger.h"

#include "core/context.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lumo {

TFDiger::TFDiger(AppContext &ctx, QWidget *parent) : PhoneListForm(ctx, ctx.store.diger(), parent)
{
    setObjectName(QStringLiteral("FDiger"));
    setWindowTitle(QStringLiteral("Kayıt Ekleme/Değiştirme"));
    auto *grid = new QGridLayout;
    auto *name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("DBEdit1"));
    grid->addWidget(label(QStringLiteral("Adı Soyadı"), name), 0, 0);
    grid->addWidget(name, 0, 1, 1, 2);
    bind(name, QStringLiteral("adisoyadi"));
    auto *group = new QComboBox(this);
    group->setObjectName(QStringLiteral("DBComboBox1"));
    group->setEditable(true);
    fillFromList(group, QStringLiteral("gruplar.mts"));
    QPushButton *edit = listButton(group, QStringLiteral("gruplar.mts"),
                                   QStringLiteral("KAyıt esnasında açılan gruplar listesinde görülmesini istediğiniz "
                                                  "ögeleri yazınız. Her satır bir ögedir."));
    edit->setObjectName(QStringLiteral("SpeedButton1"));
    grid->addWidget(label(QStringLiteral("Grup Adı :"), group), 1, 0);
    grid->addWidget(group, 1, 1);
    grid->addWidget(edit, 1, 2);
    bind(group, QStringLiteral("grubu"));
    addPhoneBox(grid, 2, 3, 2);
    saveCancelLayout(grid, [this] { KAYDETClick(); });
    resize(440, 360);
}

} // namespace lumo
