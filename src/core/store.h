#pragma once

#include "database.h"
#include "filter.h"
#include "schema.h"
#include "tableview.h"

#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace lumo {

// The contact database, the absence list database and one shared view per table.
class Store {
public:
    // `connectionPrefix` names the Qt SQL connections, so that a second Store (another
    // workstation in a test, a copy) can stand beside the program's own.
    explicit Store(const QString &connectionPrefix = QStringLiteral("lumo"));
    ~Store();

    // Whose selection marks the contact database reads and writes (`Marks`); set before any
    // view opens.
    void setWorkstation(const QString &id);
    const QString &workstation() const { return m_contacts->workstation(); }

    Database &contacts() { return *m_contacts; }
    Database &absence() { return *m_absence; }
    Database &databaseFor(const TableDef &table) { return table.file == DatabaseFile::Absence ? *m_absence : *m_contacts; }

    // The one view of each table (created closed on first use).
    TableView &view(const TableDef &table);
    TableView &teldefteri() { return view(schema::teldefteri); }
    TableView &teldefteri2() { return view(schema::teldefteri2); }
    TableView &personel() { return view(schema::personel); }
    TableView &diger() { return view(schema::diger); }
    TableView &gruplar() { return view(schema::gruplar); }
    TableView &mesajlar() { return view(schema::mesajlar); }
    TableView &kullanicilar() { return view(schema::kullanicilar); }
    TableView &devamBuffer() { return view(schema::devamBuffer); }
    // The views that are open now.
    std::vector<TableView *> openViews() const;

private:
    std::unique_ptr<Database> m_contacts;
    std::unique_ptr<Database> m_absence;
    std::map<const TableDef *, std::unique_ptr<TableView>> m_views;
};

// The program's fixed statements, each a named operation over bound parameters.
namespace statements {
// "select distinct(column) from table": each value once, as text, one empty value standing for
// every empty (null or "") row; class names in school order (9A before 10A).
QStringList distinctValues(Database &db, const TableDef &table, const QString &column);
// The marks of the connection's workstation (`Marks`), for a table with a `sec` column.
// The marked rows of the table.
int countMarked(Database &db, const TableDef &table);
// Unmarks every row; returns how many were marked.
int clearMarks(Database &db, const TableDef &table);
// Marks every row; returns how many were not marked.
int markAll(Database &db, const TableDef &table);
// Marks the rows matching the filter; returns how many were not marked.
int markWhere(Database &db, const TableDef &table, const filter::Sql &where);
// The rows of a view: through its filter when it is filtered with a non-empty text, else all.
int markView(TableView &view);
} // namespace statements

// Entries of a recipient list: the count of ";", plus one when the text is not empty and does
// not end with ";".
int telAdedi(const QString &list);

} // namespace lumo
