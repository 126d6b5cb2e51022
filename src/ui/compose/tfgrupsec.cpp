// "Grup Seçim Ekranı": picks a number group for the compose window.
// Logic: the shared view of table gruplar (src/core/tableview.*); test: tests/ui/compose/compose_test.cpp.
#include "ui/compose/tfgrupsec.h"

#include "ui/widgets/gridmodel.h"

#include "core/tableview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace lumo {

TFGrupSec::TFGrupSec(TableView &gruplar, QWidget *parent) : QDialog(parent), m_gruplar(gruplar)
{
    setObjectName(QStringLiteral("FGrupSec"));
    setWindowTitle(QStringLiteral("Grup Seçim Ekranı"));
    auto *lay = new QVBoxLayout(this);
    auto *searchRow = new QHBoxLayout;
    auto *search = new QLineEdit(this);
    search->setAccessibleName(QStringLiteral("Ara"));
    auto *find = new QPushButton(QStringLiteral("Ara"), this);
    // The search box has no action.
    search->setEnabled(false);
    find->setEnabled(false);
    searchRow->addWidget(search, 1);
    searchRow->addWidget(find);
    lay->addLayout(searchRow);

    auto *model = new GridModel(gruplar,
                                {{QStringLiteral("Grupadi"), {}},
                                 {QStringLiteral("telAdedi"), {}},
                                 {QStringLiteral("Aciklamalar"), {}},
                                 {QStringLiteral("Telefonlar"), {}}},
                                this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setColumnWidth(0, 160);
    m_grid->setColumnWidth(3, 300);
    followGridRow(m_grid, gruplar);
    lay->addWidget(m_grid, 1);
    m_instruction = new QLabel(this);
    m_instruction->setWordWrap(true);
    lay->addWidget(m_instruction);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("T A M A M"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto *cancel = new QPushButton(QStringLiteral("İPTAL"), this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 400);
}

bool TFGrupSec::choose(const QString &instruction)
{
    m_instruction->setText(instruction);
    if (!m_gruplar.isOpen())
        m_gruplar.open();
    if (m_gruplar.currentIndex() >= 0)
        m_grid->selectRow(m_gruplar.currentIndex());
    return exec() == QDialog::Accepted && !m_gruplar.isEmpty();
}

} // namespace lumo
