#pragma once

#include <QAbstractTableModel>

namespace lumo {

class SheetRows;

// A read-only grid over an open sheet: the column names as titles, cells as the program reads
// them. Reads only the cells shown, so a large sheet opens at once.
class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The sheet shown (nullptr: none); it must outlive its use here.
    void setSheet(const SheetRows *rows);
    // The number the first row's title shows: 1 for a report grid, 0 where a row number typed
    // elsewhere in the window counts from 0.
    void setFirstRowNumber(int number) { m_firstRowNumber = number; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const SheetRows *m_rows = nullptr;
    int m_firstRowNumber = 1;
};

} // namespace lumo
