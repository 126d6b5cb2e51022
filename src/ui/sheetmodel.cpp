/*
 * Copies a report sheet's headings and rows into memory and serves them to a Qt table view.
 * setSheet() walks the sheet's cursor from first to last between beginResetModel() and
 * endResetModel(); the reading methods then use only the copy. A null sheet leaves an empty model.
 */
#include "sheetmodel.h"

#include "imports/sheetreader.h"

namespace lumo {

void SheetModel::setSheet(SheetRows *sheet)
{
    beginResetModel();
    m_headings.clear();
    m_rows.clear();
    if (sheet) {
        m_headings = sheet->columnNames();
        m_rows.reserve(sheet->rowCount());
        for (sheet->first(); !sheet->eof(); sheet->next()) {
            QStringList row;
            row.reserve(m_headings.size());
            // The sheet counts columns from 1, the copied row from 0: text(1) becomes row[0].
            for (int c = 1; c <= m_headings.size(); ++c)
                row << sheet->text(c);
            m_rows << row;
        }
        // The cursor belongs to the sheet, not to this copy, so it is put back on the first row.
        sheet->first();
    }
    endResetModel();
}

int SheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    // value() returns an empty result for an index out of range, where operator[] would not be
    // allowed.
    return m_rows.value(index.row()).value(index.column());
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_headings.value(section);
    return section + 1;
}

} // namespace lumo
