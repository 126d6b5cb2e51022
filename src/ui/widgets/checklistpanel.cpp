/*
 * Shows a list of tickable lines with a send and a cancel button, and passes user actions on as
 * signals without acting on them. The panel starts hidden and its owner fills and shows it. Ticks
 * are kept in the list items themselves, so replacing the items loses them.
 */
#include "ui/widgets/checklistpanel.h"
#include "ui/widgets/uihelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumo {

CheckListPanel::CheckListPanel(const QString &header, const QString &cancelCaption, QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    // Qt style sheets write the namespace separator as two hyphens; naming this class keeps the
    // border off the child widgets.
    setStyleSheet(QStringLiteral("lumo--CheckListPanel { background: #fff8dc; border: 1px solid #8a7a4a; }"));
    auto *lay = new QVBoxLayout(this);
    m_header = new QLabel(header, this);
    m_header->setWordWrap(true);
    m_header->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_list = new QListWidget(this);
    giveRowsRoom(m_list);
    m_list->setObjectName(QStringLiteral("CheckListBox1"));
    m_list->setAccessibleName(header);
    m_send = new QPushButton(QStringLiteral("SMS Gönder >>"), this);
    m_cancel = new QPushButton(cancelCaption, this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_send);
    buttons->addWidget(m_cancel);
    lay->addWidget(m_header);
    lay->addWidget(m_list, 1);
    lay->addLayout(buttons);
    resize(230, 300);
    connect(m_list, &QListWidget::itemChanged, this, [this] {
        if (!m_filling)
            Q_EMIT ticksChanged();
    });
    connect(m_send, &QPushButton::clicked, this, &CheckListPanel::sendClicked);
    connect(m_cancel, &QPushButton::clicked, this, &CheckListPanel::cancelClicked);
    hide();
}

void CheckListPanel::setHeader(const QString &text)
{
    m_header->setText(text);
}

void CheckListPanel::setItems(const QStringList &items)
{
    // Each item is already in the list when its flags and tick are set, which fires itemChanged;
    // the flag keeps ticksChanged for later changes.
    m_filling = true;
    m_list->clear();
    for (const QString &i : items) {
        auto *item = new QListWidgetItem(i, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // Without a check state the item would show no box.
        item->setCheckState(Qt::Unchecked);
    }
    m_filling = false;
}

QStringList CheckListPanel::items() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

// Same order as items(): with "A" and "B" listed and "B" ticked, the result is false, true.
QList<bool> CheckListPanel::ticks() const
{
    QList<bool> out;
    for (int i = 0; i < m_list->count(); ++i)
        out << (m_list->item(i)->checkState() == Qt::Checked);
    return out;
}

} // namespace lumo
