// "GRUP Düzenleme...": new and changed number groups.
// Logic: src/contacts/records.*; test: tests/ui/records/records_window_test.cpp.
#include "ui/records/tfgrup.h"

#include "core/context.h"
#include "core/store.h"
#include "core/tableview.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace lumo {

TFGrup::TFGrup(AppContext &ctx, QWidget *parent) : PhoneListForm(ctx, ctx.store.gruplar(), parent)
{
    setObjectName(QStringLiteral("FGrup"));
    setWindowTitle(QStringLiteral("GRUP Düzenleme..."));
    auto *grid = new QGridLayout;
    auto *name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("DBEdit1"));
    grid->addWidget(label(QStringLiteral("Grubun Adı"), name), 0, 0);
    grid->addWidget(name, 0, 1);
    bind(name, QStringLiteral("Grupadi"));
    addPhoneBox(grid, 1, 3, 1);
    auto *remark = new QPlainTextEdit(this);
    remark->setObjectName(QStringLiteral("DBMemo2"));
    remark->setTabChangesFocus(true);
    remark->setMaximumHeight(70);
    grid->addWidget(label(QStringLiteral("Açıklama"), remark), 2, 0, Qt::AlignTop);
    grid->addWidget(remark, 2, 1);
    bind(remark, QStringLiteral("Aciklamalar"));
    saveCancelLayout(grid, [this] { KAYDETClick(); });
    resize(460, 420);
}

void TFGrup::beforePost(const QString &list)
{
    m_view.setValue(u"telAdedi", telAdedi(list));
}

} // namespace lumo
