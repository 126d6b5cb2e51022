/*
 * Answers Qt item views straight from the sheet reader at each call and keeps no copy of the
 * cells. Without a sheet the grid has 0 rows and 0 columns.
 */
#include "ui/widgets/sheetmodel.h"

#include "imports/sheetreader.h"

namespace lumo {

void SheetModel::setSheet(const SheetRows *rows)
{
    // The pointer changes inside the reset so that attached views drop their indexes into the old
    // rows.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int SheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rows ? 0 : m_rows->rowCount();
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rows ? 0 : m_rows->columnCount();
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    if (!m_rows || !index.isValid() || role != Qt::DisplayRole)
        return {};
    // Model columns count from 0 and sheet columns from 1, so column 0 reads cell 1.
    return m_rows->cellAtRow(index.row(), index.column() + 1).toText();
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_rows || role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_rows->columnNames().value(section);
    // With the default first number 1, section 0 is titled 1.
    return section + m_firstRowNumber;
}

} // namespace lumo
