#pragma once

#include "database.h"
#include "errors.h"
#include "filter.h"
#include "schema.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QVariant>
#include <memory>
#include <vector>

namespace lumo {

// A save that found its row changed or deleted by another connection since the row was read:
// the row's version moved on. The view stays in its edit state with the values typed.
class RowConflict : public DataError {
public:
    enum class Kind { Changed, Deleted };
    RowConflict(Kind kind, QStringList changedThere);
    Kind kind() const { return m_kind; }
    // The columns whose values the other connection changed, in declared order.
    const QStringList &changedThere() const { return m_changedThere; }

private:
    Kind m_kind;
    QStringList m_changedThere;
};

// One open view of a table, shared by every window: current row, filter, sort order and edit
// state are the same for all of them. The view holds the keys of its rows in order and reads
// the rows themselves page by page, so a large table opens at once and a grid reads only what
// it shows.
class TableView : public QObject {
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };

    TableView(Database &db, const TableDef &table, QObject *parent = nullptr);
    ~TableView() override;

    const TableDef &table() const { return m_table; }
    QString tableName() const { return m_table.qname(); }
    Database &database() const { return m_db; }
    // The view's columns in declared order.
    QStringList columnNames() const { return m_table.columnNames(); }
    int columnIndex(QStringView name) const { return m_table.indexOf(name); }
    // The column's index; a column the table lacks is a DataError naming it.
    int requireColumn(QStringView name) const;

    // Open reads the rows (filtered when the filter is on, in the sort order); the first row is
    // current. Throws DataError.
    void open();
    void close();
    bool isOpen() const { return m_open; }
    // Re-reads the rows after a bulk statement, keeping filter, sort and the current row.
    void refresh();

    // Cursor.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_keys.empty(); }
    int rowCount() const;
    int currentIndex() const { return m_index; }
    void setCurrentIndex(int index);
    qint64 currentKey() const;
    // The row key at a position of the view (-1 outside it), for walks that write by key.
    qint64 keyAt(int index) const;
    // Finds the first row (in view order) whose column equals `value`: texts without regard to
    // letter case, whole value only. Makes it current.
    bool locate(const QString &column, const QVariant &value);
    // Makes the row with this key current when the view shows it.
    bool locateKey(qint64 key);

    // The current row's values (the pending values while editing).
    QVariant value(QStringView column) const; // null stays null
    QString text(QStringView column) const;   // null reads ""
    qint64 integer(QStringView column) const; // null reads 0
    double number(QStringView column) const;  // null reads 0
    bool boolean(QStringView column) const;   // null reads false
    QDateTime dateTime(QStringView column) const;
    bool isNull(QStringView column) const;
    void setValue(QStringView column, const QVariant &value); // edit or insert state only

    // Values by position, for grids.
    QVariant valueAt(int row, int column) const;
    // Every row of the view in its order in one statement, for whole-table work: the row
    // function gets the stored values of the columns in declared order (turn them with
    // Database::fromStorage) and returns false to stop.
    void scan(const std::function<bool(const SqlRow &)> &onRow) const;

    // Editing. On a versioned table (TableDef::versioned) post() changes an edited row only
    // when its version is still the one read with it, and throws RowConflict otherwise; a
    // change of the selection mark alone is no change of the record and is never refused.
    State state() const { return m_state; }
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void remove(); // the next row becomes current
    // The version the current row was read with; -1 for a table without versions.
    qint64 currentVersion() const;
    // Browse state: reads the current row anew from the database. False when another
    // connection deleted it: it leaves the view and the next row becomes current.
    bool refreshCurrent();
    // Edit state: post() whatever the row's version is now (the user chose to overwrite).
    // Throws RowConflict when the row is gone.
    void postOverwriting();
    // Edit state, the row deleted by another connection: adds it again with the edited values.
    void postAsNew();

    // Filter: the text is parsed when set; a text that does not parse throws DataError and
    // leaves the view as it was.
    void setFilter(const QString &text);
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }
    // Set text and switch on in one step (one re-read).
    void applyFilter(const QString &text);
    // The where clause of the current filter (empty when off or empty), for the bulk statements.
    filter::Sql activeFilterSql() const;

    // Sort: column names separated by ",", each optionally followed by " DESC". Texts sort in
    // Turkish alphabetical order, capitals with small letters.
    void setSort(const QString &text);
    // Filter text and sort in one re-read; the current row becomes the first. A text that does
    // not parse throws DataError and leaves the view as it was.
    void applyFilterAndSort(const QString &filterText, const QString &sortText);
    QString sort() const { return m_sortText; }

Q_SIGNALS:
    void rowsReset();            // the set of rows was read anew
    void rowChanged(int index);  // one row's values changed
    void rowRemoved(int index);  // a row left the view
    void rowInserted(int index); // a row joined the view
    void currentChanged(int index);
    void stateChanged();

private:
    struct Page;
    void requireOpen() const;
    void requireRow() const;
    void postIfEditing();
    void postRow(bool checkVersion);
    qint64 versionAt(int row) const;
    RowConflict conflictAt(qint64 key) const;
    void reload(qint64 keepKey);
    void invalidateCache();
    void dropPageOf(int row);
    void leaveRow(int gone);
    // A value the view wrote itself, put into its cached row instead of reading the page anew.
    void keepCachedValue(int row, int column, const QVariant &value);
    const Page &page(int pageIndex) const;
    bool keyMatchesFilter(qint64 key);
    void setIndexInternal(int index);
    QString orderClause() const;
    void buildSelectList();

    Database &m_db;
    const TableDef &m_table;
    QString m_key;
    QString m_selectList;
    QVariantList m_selectParams; // the select list's own parameters (the workstation's marks)
    bool m_open = false;
    std::vector<qint64> m_keys;
    bool m_keysAscending = true; // in table order and not disturbed since: locate may halve
    int m_index = -1;
    bool m_eof = true;
    bool m_bof = true;

    QString m_filterText;
    bool m_filtered = false;
    filter::Sql m_filterSql;
    QString m_sortText;
    struct SortPart {
        int column;
        bool descending;
    };
    std::vector<SortPart> m_sortParts;
    std::vector<SortPart> parseSort(const QString &text) const;

    bool m_versioned = false;
    qint64 m_editVersion = -1;
    QVariantList m_original; // the edited row as it was read

    State m_state = State::Browse;
    QVariantList m_buffer;
    std::vector<bool> m_changed;
    int m_insertPos = 0;

    mutable QHash<int, std::shared_ptr<Page>> m_pages;
    mutable std::vector<int> m_lru;
};

} // namespace lumo
