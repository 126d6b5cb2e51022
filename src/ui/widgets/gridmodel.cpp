/*
 * Shows the rows of a shared table view in Qt grids and sends the user's row picks and title
 * clicks back to it. The model holds a row count, a map from grid column to table column, and
 * colours; cell values are fetched from the view whenever Qt asks for them. Signals of the view
 * drive every refresh, so code that changes the table need not know about the grid. The view is
 * held by reference and must outlive the model and the grids built on it.
 */
#include "ui/widgets/gridmodel.h"

#include "contacts/filterbuilder.h"
#include "core/tableview.h"
#include "core/values.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QStyle>
#include <QHeaderView>
#include <QTableView>

namespace lumo {

GridModel::GridModel(TableView &view, QVector<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_view(view), m_columns(std::move(columns))
{
    // Runs parallel to m_columns: entry i is the view's index for grid column i. The indices are
    // looked up once, here, so the view's column order must not change during the model's life.
    for (const Column &c : m_columns)
        m_tableColumns << view.columnIndex(c.name);
    m_rows = view.rowCount();
    // A changed set of rows is answered with a full reset, which also clears a grid's selection
    // and current cell.
    connect(&view, &TableView::rowsReset, this, &GridModel::reset);
    connect(&view, &TableView::rowRemoved, this, &GridModel::reset);
    connect(&view, &TableView::rowInserted, this, &GridModel::reset);
    // A change inside one row repaints just that row and keeps the selection. With 7 columns, row
    // 3 gives the range (3,0) to (3,6). The check uses the cached count because index() gives an
    // invalid index for a row outside it.
    connect(&view, &TableView::rowChanged, this, [this](int row) {
        if (row >= 0 && row < m_rows)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void GridModel::reset()
{
    // The count has to change between the begin and end calls, so that attached grids drop their
    // old indices before they see the new size.
    beginResetModel();
    m_rows = m_view.rowCount();
    endResetModel();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Ignores case, returns the first match, and gives -1 when no column has the name.
int GridModel::gridColumnOf(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const int tc = m_tableColumns.value(index.column(), -1);
    switch (role) {
    case Qt::DisplayRole: {
        // Computed text wins over the table, so the view is not read for such a cell.
        if (const auto &computed = m_columns[index.column()].computed)
            return computed(index.row());
        const QVariant v = m_view.valueAt(index.row(), tc);
        // A boolean gives no text; TickDelegate draws it from the UserRole value instead.
        if (v.typeId() == QMetaType::Bool)
            return {};
        return displayText(v);
    }
    case Qt::CheckStateRole:
        return {};
    case Qt::UserRole: // the raw value, for the tick pictures and for tests
        return m_view.valueAt(index.row(), tc);
    case Qt::BackgroundRole:
        // A row look takes precedence over a column look: a marked row keeps its colour even
        // across the sorted column.
        if (m_rowLook) {
            if (const auto look = m_rowLook(index.row()))
                return look->background;
        }
        if (const auto it = m_looks.constFind(index.column()); it != m_looks.constEnd() && it->background.isValid())
            return it->background;
        return {};
    case Qt::ToolTipRole:
        if (m_rowLook) {
            if (const auto look = m_rowLook(index.row()))
                return look->toolTip;
        }
        return {};
    case Qt::FontRole:
        // Bold comes from the column's own definition or from the sort look, whichever asks for
        // it.
        if (m_columns[index.column()].bold || m_looks.value(index.column()).bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return {};
    // value() returns a copy, which the const reference keeps alive; a section out of range gives
    // an empty column and so an empty title.
    const Column &c = m_columns.value(section);
    return c.title.isEmpty() ? c.name : c.title;
}

void GridModel::setColumnLook(int gridColumn, const QColor &background, bool bold)
{
    m_looks[gridColumn] = {background, bold};
    // Without rows there is no valid last index, so nothing is announced.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, gridColumn), index(m_rows - 1, gridColumn));
}

void GridModel::clearColumnLooks()
{
    m_looks.clear();
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

void sortByTitle(QTableView *grid, GridModel *model, int gridColumn)
{
    const QString column = model->columnName(gridColumn);
    if (column.isEmpty() || column.compare(u"sec", Qt::CaseInsensitive) == 0)
        return;
    grid->setCursor(Qt::BusyCursor);
    // The destructor restores the cursor on every way out, including an exception from the sort.
    struct Restore {
        QTableView *g;
        ~Restore() { g->unsetCursor(); }
    } restore{grid};
    // Cleared before the sort, so a sort that throws leaves no column marked as sorted.
    model->clearColumnLooks();
    const titlesort::Toggle t = titlesort::titleClick(model->view(), column);
    model->setColumnLook(gridColumn, t.descending ? QColor(214, 230, 248) : QColor(254, 254, 254), true);
}

QTableView *makeDataGrid(QWidget *parent, GridModel *model, const QString &objectName)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(objectName);
    // The model goes in first: the selection model that followGridRow connects to and the column
    // that gets its width below exist only after this call.
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setAlternatingRowColors(true);
    grid->setWordWrap(false);
    const int sec = model->gridColumnOf(QStringLiteral("sec"));
    if (sec >= 0) {
        // A view does not own its delegates, so the grid is made the parent to have it deleted.
        grid->setItemDelegateForColumn(sec, new TickDelegate(grid));
        grid->setColumnWidth(sec, 34);
    }
    return grid;
}

void followGridRow(QTableView *grid, TableView &view)
{
    // Works one way, from grid to view, and is tied to the present selection model; a grid given
    // another model needs this call again.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [&view](const QModelIndex &current) {
                         if (current.isValid() && view.isOpen() && current.row() != view.currentIndex())
                             view.setCurrentIndex(current.row());
                     });
}

void TickDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    painter->save();
    painter->fillRect(opt.rect, opt.state & QStyle::State_Selected ? opt.palette.highlight() : opt.palette.base());
    QStyleOptionButton box;
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    // The option has no rectangle yet, so only the indicator's width and height are used. In a
    // cell 34 wide starting at 0, the centre is 16 and a 16-pixel box starts at 8.
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, opt.widget);
    box.rect = QRect(opt.rect.center().x() - indicator.width() / 2, opt.rect.center().y() - indicator.height() / 2,
                     indicator.width(), indicator.height());
    box.state = QStyle::State_Enabled | (index.data(Qt::UserRole).toBool() ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
    painter->restore();
}

AbsenceGrid makeAbsenceGrid(QWidget *page, TableView &absenceList, int classWidth)
{
    auto *model = new GridModel(absenceList,
                                {{QStringLiteral("sec"), {}},
                                 {QStringLiteral("ogrencino"), {}},
                                 {QStringLiteral("adisoyadi"), {}},
                                 {QStringLiteral("sinifi"), {}},
                                 {QStringLiteral("tarihi"), {}},
                                 {QStringLiteral("turu"), {}},
                                 {QStringLiteral("miktari"), {}}},
                                page);
    QTableView *grid = makeDataGrid(page, model, QStringLiteral("DBGrid1"));
    const int widths[] = {34, 80, 190, classWidth, 85, 45, 55};
    // Starts at 1 because makeDataGrid has already sized `sec`; the other widths follow the order
    // of the columns above.
    for (int c = 1; c < 7; ++c)
        grid->setColumnWidth(c, widths[c]);
    followGridRow(grid, absenceList);
    return {model, grid};
}

} // namespace lumo
