#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

namespace lumo {

class SheetRows;

// A read-only grid over a report sheet's rows, as the program reads them (the rows are read once
// when the sheet is set; a day report has a few thousand rows at most).
class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setSheet(SheetRows *sheet);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_headings;
    QVector<QStringList> m_rows;
};

} // namespace lumo
