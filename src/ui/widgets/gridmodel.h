#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStyledItemDelegate>
#include <QVector>
#include <functional>
#include <optional>

class QTableView;
class QWidget;

namespace lumo {

class TableView;

// A grid over a shared table view: it reads the view's rows page by page and never copies the
// table, so scrolling reads only what it shows.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString name;  // column of the table
        QString title; // grid title, when it differs
        bool bold = false;
        // A column shown beside the table's own: its text made from the row (name then only
        // labels it).
        std::function<QString(int row)> computed = {};
    };
    GridModel(TableView &view, QVector<Column> columns, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Marks out whole rows: a background colour and a tip for the rows `look` picks.
    struct RowLook {
        QColor background;
        QString toolTip;
    };
    void setRowLook(std::function<std::optional<RowLook>(int row)> look) { m_rowLook = std::move(look); }

    TableView &view() const { return m_view; }
    int tableColumn(int gridColumn) const { return m_tableColumns.value(gridColumn, -1); }
    int gridColumnOf(const QString &name) const;
    QString columnName(int gridColumn) const { return m_columns.value(gridColumn).name; }

    // Column looks of the title-click sort: a background colour and bold cells.
    void setColumnLook(int gridColumn, const QColor &background, bool bold);
    void clearColumnLooks();
    QColor columnBackground(int gridColumn) const { return m_looks.value(gridColumn).background; }

private:
    struct Look {
        QColor background;
        bool bold = false;
    };
    QHash<int, Look> m_looks;
    void reset();
    TableView &m_view;
    QVector<Column> m_columns;
    QVector<int> m_tableColumns;
    int m_rows = 0;
    std::function<std::optional<RowLook>(int row)> m_rowLook;
};

// A click on a column title of the student or staff grid: the view sorted by that column
// (`SiralamayiTersCevir`), the column painted 254,254,254 ascending or 214,230,248 descending,
// its cells bold. A click on `sec` does nothing. Throws DataError from the view.
void sortByTitle(QTableView *grid, GridModel *model, int gridColumn);
// A read-only grid over `model`: whole-row selection, the `sec` column drawn as tick boxes.
QTableView *makeDataGrid(QWidget *parent, GridModel *model, const QString &objectName);

// The row the user picks in `grid` becomes the view's current row.
void followGridRow(QTableView *grid, TableView &view);

// The absence list as the absence windows show it to be ticked: tick, number, name, class, date,
// type and amount, following the list's current row. The model is owned by `page`.
struct AbsenceGrid {
    GridModel *model;
    QTableView *grid;
};
AbsenceGrid makeAbsenceGrid(QWidget *page, TableView &absenceList, int classWidth);

// The `sec` cells: a ticked or an empty box picture, centred across the cell on its colour.
class TickDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace lumo
